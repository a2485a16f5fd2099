// The shared menus and drops of the navigator and the favourites pane: the
// colour-label submenu, swatches, the drag operation with keys and drag sources,
// and dropping files through the replace questions onto a folder.
#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/ThreadedWorker.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Browser/NavigatorFavoritesCommon.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

namespace {

// Stands in for the owner of the menu: it notes the name of each colour chosen and the node it was
// for, so a test can check the order of calls as well as their content.
struct RecordingTarget : NavigatorColorLabelTarget {
  std::vector<std::string> calls;
  FileSysNode* lastNode = nullptr;
  void Note(const char* name, FileSysNode* node) {
    calls.push_back(name);
    lastNode = node;
  }
  void setNodeLabelColor(FileSysNode* n, int label) override {
    // Indexed by the stored label number, 0 to 7, which is not the menu order: label 5 is Yellow,
    // but Yellow is the fourth menu item.
    static const char* const kNames[] = {"None", "Gray", "Green", "Purple", "Blue", "Yellow", "Red", "Orange"};
    Note(kNames[label], n);
  }
};

// Searches the widget depth first and returns the first label text that isn't empty, so it works
// whether the label is the item's direct child or sits deeper beside an image. Returns "" when
// there is none.
std::string ItemText(Gtk::Widget* widget) {
  if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label->get_text();
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children()) {
      std::string text = ItemText(child);
      if (!text.empty()) return text;
    }
  return "";
}

bool HasImage(Gtk::Widget* widget) {
  if (dynamic_cast<Gtk::Image*>(widget)) return true;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (HasImage(child)) return true;
  return false;
}

// Replaces the keyboard for the drag tests; a word of 0 means no modifier is down.
struct KeysHeld : AppNativeSeam {
  uint16_t word = 0;
  uint16_t ReadModifierWord() override { return word; }
};

// Both a widget and a drag source. It offers copy alone, for local drags and others alike.
struct CopyOnlySource : Gtk::EventBox, NavigatorDragSource {
  unsigned draggingSourceOperationMaskForLocal(bool) override { return kNavigatorDragCopy; }
};

struct NavigatorCommonTest : sktest::GtkReady, ::testing::Test {};

}  // namespace

TEST_F(NavigatorCommonTest, ColorLabelMenuOrderTitlesChecksAndActions) {
  const std::string dir = sktest::MakeTempDir("labelled");
  FileSysNode node("labelled", dir, 0);
  // Label 5 is Yellow, so the item at index 3 must be the checked one.
  node.setLabelColor(5);
  RecordingTarget target;
  Gtk::Menu* menu = NavigatorFavoritesCommon::colorLabelMenuForNode(&node, &target);
  std::vector<Gtk::Widget*> items = menu->get_children();
  ASSERT_EQ(items.size(), 8u);
  std::vector<std::string> titles;
  for (Gtk::Widget* item : items) titles.push_back(ItemText(item));
  EXPECT_EQ(titles, (std::vector<std::string>{"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));
  for (size_t i = 0; i < items.size(); ++i) {
    auto* check = dynamic_cast<Gtk::CheckMenuItem*>(items[i]);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->get_active(), i == 3) << titles[i];
    // "None" has no colour to show, so the first item is the one without a swatch.
    EXPECT_EQ(HasImage(items[i]), i != 0) << titles[i];
    EXPECT_EQ(NavigatorFavoritesCommon::representedNode(check), &node);
  }
  // In GTK, setting a check item active also emits its activate signal, so checking the current
  // label while building could easily have sent a colour change.
  EXPECT_TRUE(target.calls.empty());  // building the menu sends nothing
  // Activating an item runs its action without opening the menu. Index 2 is Orange and index 0 is
  // None, which proves that each position sends its own label number.
  static_cast<Gtk::MenuItem*>(items[2])->activate();
  static_cast<Gtk::MenuItem*>(items[0])->activate();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"Orange", "None"}));
  EXPECT_EQ(target.lastNode, &node);
  // The menu is not attached to anything here, so the test frees it.
  delete menu;
}

TEST_F(NavigatorCommonTest, ContextualItemCarriesTitleActionAndNode) {
  Gtk::Menu menu;
  FileSysNode node("n", "/tmp", 0);
  FileSysNode* got = nullptr;
  Gtk::MenuItem* item = NavigatorFavoritesCommon::addContextualMenu(
      menu, "Open in New Tab", [&](FileSysNode* n) { got = n; }, &node);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->get_label(), "Open in New Tab");
  EXPECT_EQ(menu.get_children().size(), 1u);
  // The callback receives the node as its argument, so got can equal &node only if the item kept
  // the node it was created with.
  item->activate();
  EXPECT_EQ(got, &node);
}

TEST_F(NavigatorCommonTest, SwatchIsFilledAndFramed) {
  Glib::RefPtr<Gdk::Pixbuf> swatch =
      NavigatorFavoritesCommon::colorClassImageWithColor(252 / 255.0, 99 / 255.0, 89 / 255.0);
  ASSERT_TRUE(swatch);
  ASSERT_EQ(swatch->get_width(), 22);
  ASSERT_EQ(swatch->get_height(), 18);
  const guint8* pixels = swatch->get_pixels();
  // Rows may be padded, so the offset uses the row stride and not width times channels.
  auto at = [&](int x, int y) { return pixels + y * swatch->get_rowstride() + x * swatch->get_n_channels(); };
  EXPECT_EQ(at(10, 9)[0], 252);
  EXPECT_EQ(at(10, 9)[1], 99);
  EXPECT_EQ(at(10, 9)[2], 89);
  // Two opposite corners and a point on the top and left edges: the frame must be opaque black all
  // round them, while the centre keeps the fill colour.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{21, 17}, std::pair{10, 0}, std::pair{0, 9}}) {
    EXPECT_EQ(at(x, y)[0], 0) << x << "," << y;
    EXPECT_EQ(at(x, y)[3], 255) << x << "," << y;
  }
}

TEST_F(NavigatorCommonTest, DragOperationFollowsKeysVolumeAndSource) {
  KeysHeld keys;
  sktest::SetProgramService(&ProgramServices::native, &keys);
  const std::string dir = sktest::MakeTempDir("drop");
  sktest::WriteFile(dir + "/a.jpg", "a");
  const std::vector<std::string> paths = {dir + "/a.jpg"};
  const unsigned both = kNavigatorDragCopy | kNavigatorDragMove;
  // No key is held and the file and folder share one temporary place, so the result is a move.
  EXPECT_EQ(NavigatorFavoritesCommon::operationForDragSourceMask(both, nullptr, paths, dir), kNavigatorDragMove);
  keys.word = AppUtils::kOptionKeyBit;
  EXPECT_EQ(NavigatorFavoritesCommon::operationForDragSourceMask(both, nullptr, paths, dir), kNavigatorDragCopy);
  keys.word = AppUtils::kCommandKeyBit;
  CopyOnlySource source;
  // The caller's mask allows both operations, but the source permits only copy, and that limit
  // wins even with Command held.
  EXPECT_EQ(NavigatorFavoritesCommon::operationForDragSourceMask(both, &source, paths, dir), kNavigatorDragCopy);
  // keys is local to this test, so the override must go before it does.
  sktest::SetProgramService(&ProgramServices::native, nullptr);

  // A link has no counterpart in the navigator's mask and is dropped; copy and move remain.
  EXPECT_EQ(NavigatorFavoritesCommon::maskForActions(Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK), both);
  EXPECT_EQ(NavigatorFavoritesCommon::actionForOperation(kNavigatorDragMove), Gdk::ACTION_MOVE);
  EXPECT_EQ(NavigatorFavoritesCommon::actionForOperation(kNavigatorDragNone), Gdk::DragAction(0));
}

TEST_F(NavigatorCommonTest, DroppedFilesGoThroughTheQuestions) {
  const std::string src = sktest::MakeTempDir("src"), dst = sktest::MakeTempDir("dst");
  sktest::WriteFile(src + "/a.jpg", "new a");
  sktest::WriteFile(src + "/b.jpg", "new b");
  // The one name that exists on both sides, so a.jpg raises the question and b.jpg does not.
  sktest::WriteFile(dst + "/a.jpg", "old a");
  const std::vector<std::string> files = {src + "/a.jpg", src + "/b.jpg"};

  // Stop: nothing is copied, and the drop is not reported as failed.
  sktest::WhenModal([](Gtk::Window& window) { sktest::ClickButton(window, "Stop"); });
  // The answer was arranged beforehand because this call runs the dialog and returns only once it
  // is closed.
  EXPECT_TRUE(NavigatorFavoritesCommon::dragCopyMoveFiles(files, dst, kNavigatorDragCopy));
  EXPECT_EQ(sktest::ReadFile(dst + "/a.jpg"), "old a");
  // Stop ends the whole run: b.jpg is not copied either, although nothing stood in its way.
  EXPECT_FALSE(DiskUtils::PathExists(dst + "/b.jpg"));

  // Replace: the agreed file is replaced, the other copied, the sources moved away.
  sktest::WhenModal([](Gtk::Window& window) { sktest::ClickButton(window, "Replace"); });
  // Can use the same files again, since the stopped copy left both sources in place.
  EXPECT_TRUE(NavigatorFavoritesCommon::dragCopyMoveFiles(files, dst, kNavigatorDragMove));
  EXPECT_EQ(sktest::ReadFile(dst + "/a.jpg"), "new a");
  EXPECT_EQ(sktest::ReadFile(dst + "/b.jpg"), "new b");
  EXPECT_FALSE(DiskUtils::PathExists(src + "/a.jpg"));
  // The run must leave the busy state and close its dialogs, or later tests would start from a
  // blocked application.
  EXPECT_FALSE(AppUtils::IsBusy());
  EXPECT_EQ(SKModal::Depth(), 0);
}
