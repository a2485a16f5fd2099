// The folder navigator pane over a temp folder tree: rows, expansion, clicks and
// their open requests, the contextual menu, renaming, new folders, the Trash and
// drops onto folder rows.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Browser/FileSysNavigatorViewData.h"
#include "Browser/NavigatorNotifications.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "GtkTestSupport.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

struct KeysHeld : AppNativeSeam {
  uint16_t word = 0;
  uint16_t ReadModifierWord() override { return word; }
};

// Records the open requests of every kind.
struct Requests {
  Requests() {
    for (const char* name : {VT_NavigatorNodeOpenInNew, VT_NavigatorNodeOpenReplacing, VT_NavigatorNodeOpenExisting,
                             VT_NavigatorNodeOpenRecursiveInNew, VT_NavigatorNodeOpenRecursiveReplacing})
      ids.push_back(SKNotificationCenter::AddObserver(name, nullptr, [this](const std::string& n, const void* object) {
        const auto* request = static_cast<const NavigatorOpenRequest*>(object);
        names.push_back(n);
        nodes.push_back(request ? request->node : nullptr);
        paths.push_back(request ? request->path : "");
        windows.push_back(request ? request->window : nullptr);
      }));
  }
  ~Requests() {
    for (int id : ids) SKNotificationCenter::RemoveObserver(id);
  }
  std::vector<int> ids;
  std::vector<std::string> names, paths;
  std::vector<FileSysNode*> nodes;
  std::vector<void*> windows;
};

std::vector<std::string> Titles(Gtk::Menu& menu) {
  std::vector<std::string> titles;
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(item->get_label());
  return titles;
}

bool Has(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

class NavigatorViewTest : public sktest::GtkReady, public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    vol = sktest::MakeTempDir("Vol");
    for (const char* dir : {"/alpha", "/alpha/inner", "/beta"}) ASSERT_TRUE(std::filesystem::create_directories(vol + dir));
    FileSysNavigatorViewData::Sources sources;
    sources.volumes = [this] { return std::vector<NavigatorPlace>{{"Vol", vol}}; };
    sources.sidebarItems = [](std::vector<NavigatorPlace>& items) {
      items.clear();
      return true;
    };
    model = new FileSysNavigatorViewData(sources);
    pane = std::make_unique<FileSysNavigatorPane>();
    window.set_default_size(300, 400);
    window.add(*pane);
    window.show_all();
    sktest::PumpEvents(50);
  }
  void TearDown() override {
    window.remove();
    pane.reset();
    FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
  }
  FileSysNavigatorView& view() { return pane->view(); }
  FileSysNavigatorViewDataSource& source() { return pane->dataSource(); }
  FileSysNode* row(const std::string& name) {
    for (int r = 0; r < view().numberOfRows(); ++r)
      if (FileSysNode* node = view().itemAtRow(r); node && node->itemName() == name) return node;
    return nullptr;
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int r = 0; r < view().numberOfRows(); ++r) names.push_back(source().objectValueForItem(view().itemAtRow(r)));
    return names;
  }
  // A real click of the first button on the row, as the mouse gives it.
  void Click(FileSysNode* node, bool twice) {
    const int r = view().rowForItem(node);
    ASSERT_GE(r, 0);
    const Gdk::Rectangle area = view().rectOfRow(r);
    std::vector<GdkEventType> types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
    if (twice) types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE};
    for (GdkEventType type : types) {
      GdkEvent* event = gdk_event_new(type);
      GdkWindow* bin = view().get_bin_window()->gobj();
      event->button.window = GDK_WINDOW(g_object_ref(bin));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      event->button.button = 1;
      event->button.x = area.get_x() + area.get_width() / 2.0;
      event->button.y = area.get_y() + area.get_height() / 2.0;
      GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
      if (seat && gdk_seat_get_pointer(seat)) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
      gtk_widget_event(GTK_WIDGET(view().gobj()), event);
      gdk_event_free(event);
    }
    sktest::PumpEvents();
  }

  std::string vol;
  FileSysNavigatorViewData* model = nullptr;
  Gtk::Window window;
  std::unique_ptr<FileSysNavigatorPane> pane;
};

}  // namespace

TEST_F(NavigatorViewTest, RowsExpandAndShowNames) {
  ASSERT_EQ(view().numberOfRows(), 1);
  FileSysNode* top = view().itemAtRow(0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->pathName(), vol);
  EXPECT_TRUE(source().isItemExpandable(top));
  view().expandItem(top);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Vol", "alpha", "beta"}));
  EXPECT_EQ(view().levelForRow(1), 1);
  view().expandItem(row("alpha"));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Vol", "alpha", "inner", "beta"}));

  // Name descending reorders the sub-folders, keeps the selection, and never the top level.
  view().selectRow(view().rowForItem(row("beta")));
  pane->sortPopup().set_active_id("1");
  EXPECT_EQ(source().sortType(), 1);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Vol", "beta", "alpha", "inner"}));
  EXPECT_EQ(view().itemAtRow(view().selectedRow())->itemName(), "beta");
  EXPECT_EQ(source().selectedPath(), vol + "/beta/");
  view().deselectAll();
  EXPECT_EQ(source().selectedPath(), "");

  // A reload from the model keeps the open rows open.
  model->propagateChanges();
  EXPECT_EQ(view().numberOfRows(), 4);
}

TEST_F(NavigatorViewTest, ClicksPostTheOpenRequestWithTheNode) {
  view().expandItem(view().itemAtRow(0));
  FileSysNode* alpha = row("alpha");
  ASSERT_NE(alpha, nullptr);
  Requests requests;

  // Style 0: a single click only selects, a double click opens in a new sheet.
  GetLaunchingSettings().openContactSheetStyle = 0;
  Click(alpha, false);
  EXPECT_TRUE(requests.names.empty());
  Click(alpha, true);
  ASSERT_EQ(requests.names.size(), 1u);
  EXPECT_EQ(requests.names[0], VT_NavigatorNodeOpenInNew);
  EXPECT_EQ(requests.nodes[0], alpha);
  EXPECT_EQ(requests.paths[0], vol + "/alpha");
  EXPECT_EQ(requests.windows[0], static_cast<Gtk::Window*>(&window));

  // Style 3: a single click replaces; with Option held it adds to the sheet.
  GetLaunchingSettings().openContactSheetStyle = 3;
  Click(alpha, false);
  ASSERT_EQ(requests.names.size(), 2u);
  EXPECT_EQ(requests.names[1], VT_NavigatorNodeOpenReplacing);
  KeysHeld keys;
  keys.word = AppUtils::kOptionKeyBit;
  sktest::SetProgramService(&ProgramServices::native, &keys);
  source().singleClick(alpha);
  sktest::SetProgramService(&ProgramServices::native, nullptr);
  ASSERT_EQ(requests.names.size(), 3u);
  EXPECT_EQ(requests.names[2], VT_NavigatorNodeOpenExisting);

  // Offline nodes and clicks on no row do nothing.
  source().singleClick(nullptr);
  alpha->setOffline(true);
  source().singleClick(alpha);
  EXPECT_EQ(requests.names.size(), 3u);
}

TEST_F(NavigatorViewTest, ContextMenuFollowsTheNode) {
  FileSysNode* top = view().itemAtRow(0);
  view().expandItem(top);
  std::unique_ptr<Gtk::Menu> topMenu(source().contextMenuForItem(top));
  const std::vector<std::string> topTitles = Titles(*topMenu);
  EXPECT_EQ(topTitles.front(), "Color Label");
  EXPECT_TRUE(Has(topTitles, "Open Folder and Subfolders in new Contact Sheet"));
  EXPECT_FALSE(Has(topTitles, "Rename"));
  EXPECT_FALSE(Has(topTitles, "Move to Trash"));
  EXPECT_FALSE(Has(topTitles, "Copy selected items here"));
  EXPECT_EQ(topTitles.back(), "Preferences...");

  std::unique_ptr<Gtk::Menu> subMenu(source().contextMenuForItem(row("beta")));
  const std::vector<std::string> sub = Titles(*subMenu);
  EXPECT_TRUE(Has(sub, "Rename"));
  EXPECT_TRUE(Has(sub, "Move to Trash"));
  EXPECT_FALSE(Has(sub, "Eject"));
  EXPECT_FALSE(Has(sub, "Unmount"));
  // beta has no sub-folders.
  EXPECT_FALSE(Has(sub, "Open Folder and Subfolders in new Contact Sheet"));

  // The open items post with the item's node.
  Requests requests;
  for (Gtk::Widget* child : subMenu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "Open in current Contact Sheet")
      item->activate();
  ASSERT_EQ(requests.names.size(), 1u);
  EXPECT_EQ(requests.names[0], VT_NavigatorNodeOpenExisting);
  EXPECT_EQ(requests.paths[0], vol + "/beta");
}

TEST_F(NavigatorViewTest, RenameNewFolderAndTrash) {
  view().expandItem(view().itemAtRow(0));
  // Rename commits through the node: the folder is renamed and stays selected.
  source().setObjectValueForItem("gamma", row("beta"));
  EXPECT_TRUE(DiskUtils::IsDirectory(vol + "/gamma"));
  EXPECT_FALSE(DiskUtils::PathExists(vol + "/beta"));
  ASSERT_NE(row("gamma"), nullptr);
  EXPECT_EQ(view().itemAtRow(view().selectedRow()), row("gamma"));

  // New Folder makes "Untitled Folder" and starts renaming it 0.1 s later.
  source().newFolder(view().itemAtRow(0));
  EXPECT_TRUE(DiskUtils::IsDirectory(vol + "/Untitled Folder"));
  ASSERT_NE(row("Untitled Folder"), nullptr);
  sktest::PumpEvents(200);
  ASSERT_TRUE(view().isEditing());
  // Tab abandons the navigator's edit.
  auto* entry = dynamic_cast<Gtk::Entry*>(window.get_focus());
  ASSERT_NE(entry, nullptr);
  entry->set_text("Shoot");
  view().endEditing(SKEditEnd::kTab);
  EXPECT_FALSE(view().isEditing());
  EXPECT_TRUE(DiskUtils::IsDirectory(vol + "/Untitled Folder"));
  // Return commits it.
  source().beginEditRow(view().rowForItem(row("Untitled Folder")));
  entry = dynamic_cast<Gtk::Entry*>(window.get_focus());
  ASSERT_NE(entry, nullptr);
  // The row editor is the inline editor: its colours, and "/" and ":" refused whole.
  EXPECT_NE(dynamic_cast<InlineTextView*>(entry), nullptr);
  EXPECT_TRUE(entry->get_style_context()->has_class("sk-inline-text"));
  int beeps = 0;
  SKSetBeeper([&] { ++beeps; });
  for (const char* refused : {"Sh/oot", "Sh:oot"}) {
    entry->set_text("");
    int position = 0;
    entry->insert_text(refused, -1, position);
    EXPECT_EQ(entry->get_text(), "") << refused;
  }
  EXPECT_EQ(beeps, 2);
  SKSetBeeper(nullptr);
  entry->set_text("Shoot");
  entry->activate();
  sktest::PumpEvents();
  EXPECT_TRUE(DiskUtils::IsDirectory(vol + "/Shoot"));
  EXPECT_FALSE(DiskUtils::PathExists(vol + "/Untitled Folder"));

  // Move to Trash takes the folder away and its row with it.
  source().moveItemToTrash(row("Shoot"));
  EXPECT_FALSE(DiskUtils::PathExists(vol + "/Shoot"));
  model->propagateChanges();
  EXPECT_EQ(row("Shoot"), nullptr);
}

TEST_F(NavigatorViewTest, DropsOntoFolderRowsFollowTheCopyRules) {
  view().expandItem(view().itemAtRow(0));
  view().expandItem(row("alpha"));
  FileSysNode* alpha = row("alpha");
  FileSysNode* inner = row("inner");
  const std::string outside = sktest::MakeTempDir("photos");
  sktest::WriteFile(outside + "/a.jpg", "photo");
  sktest::WriteFile(vol + "/alpha/in.jpg", "here");
  Gtk::EventBox grid;  // a drag source of the program that is no pane

  auto drop = [&](std::vector<std::string> paths, Gtk::Widget* from) {
    SKOutlineDrop d;
    d.paths = std::move(paths);
    d.source = from;
    d.sourceMask = kNavigatorDragCopy;
    return d;
  };
  // Refused: onto itself, onto its own sub-folder, into the folder it is in,
  // two folders at once, drops between rows and drops from other applications.
  EXPECT_EQ(source().validateDrop(drop({vol + "/alpha"}, &grid), alpha, -1), kNavigatorDragNone);
  EXPECT_EQ(source().validateDrop(drop({vol + "/alpha"}, &grid), inner, -1), kNavigatorDragNone);
  EXPECT_EQ(source().validateDrop(drop({vol + "/alpha/in.jpg"}, &grid), alpha, -1), kNavigatorDragNone);
  EXPECT_EQ(source().validateDrop(drop({vol + "/alpha", vol + "/beta"}, &grid), row("Vol"), -1), kNavigatorDragNone);
  EXPECT_EQ(source().validateDrop(drop({outside + "/a.jpg"}, &grid), alpha, 0), kNavigatorDragNone);
  EXPECT_EQ(source().validateDrop(drop({outside + "/a.jpg"}, nullptr), alpha, -1), kNavigatorDragNone);
  // A sibling whose name starts like the folder is no sub-folder of it.
  ASSERT_TRUE(std::filesystem::create_directories(vol + "/alphabet"));
  EXPECT_EQ(source().validateDrop(drop({vol + "/alphabet"}, &grid), alpha, -1), kNavigatorDragCopy);

  // A file from the grid is copied into the folder through the copy worker.
  EXPECT_EQ(source().validateDrop(drop({outside + "/a.jpg"}, &grid), alpha, -1), kNavigatorDragCopy);
  EXPECT_TRUE(source().acceptDrop(drop({outside + "/a.jpg"}, &grid), alpha, -1));
  EXPECT_EQ(sktest::ReadFile(vol + "/alpha/a.jpg"), "photo");
  EXPECT_TRUE(DiskUtils::PathExists(outside + "/a.jpg"));
  EXPECT_FALSE(source().acceptDrop(drop({outside + "/a.jpg"}, nullptr), alpha, -1));
}
