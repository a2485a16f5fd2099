// The favourites pane over temp folders: the favourites in list order with their
// sub-folders, opening, reordering and adding by drops between favourites, drops
// onto a folder row through the copy rules, the Trash and the menu; a click on a
// favourite whose folder was moved elsewhere on its volume opens it where it is now,
// and one whose folder was deleted never opens a new folder that got its inode.
#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <sys/stat.h>


#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Browser/FavoritesNode.h"
#include "Browser/FavoritesViewData.h"
#include "Browser/NavigatorNotifications.h"
#include "Document/FileSysNode.h"
#include "Foundation/DiskUtils.h"
#include "GtkTestSupport.h"
#include "GuiWalkSupport.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/FavoritesView.h"
#include "Source_GTK/Browser/FavoritesViewDataSource.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

class FavoritesViewTest : public sktest::GtkReady, public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    // One case needs a freed inode handed out again, which a memory file system never does.
    base = sktest::MakeDiskTempDir("fav");
    for (const char* dir : {"/One", "/One/Sub", "/Two", "/Three", "/New1", "/New2", "/New3"})
      ASSERT_TRUE(std::filesystem::create_directories(base + dir));
    prefs.reset(CPreferences::CreateXMLPreferences());
    prefs->SetStringArray(kFavoritePathsKey, {base + "/One", base + "/Two", base + "/Three"});
    FavoritesViewData::Sources sources;
    sources.preferences = prefs.get();
    sources.preferencesFolder = sktest::MakeTempDir("prefs") + "/";
    sources.volumes = [] { return std::vector<NavigatorPlace>(); };
    model = new FavoritesViewData(sources);
    pane = std::make_unique<FavoritesPane>();
    window.set_default_size(300, 400);
    window.add(*pane);
    window.show_all();
    sktest::PumpEvents(50);
  }
  void TearDown() override {
    window.remove();
    pane.reset();
    delete FavoritesViewData::sharedInstanceIfAny();
  }
  FavoritesView& view() { return pane->view(); }
  FavoritesViewDataSource& source() { return pane->dataSource(); }
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int r = 0; r < view().numberOfRows(); ++r) names.push_back(view().itemAtRow(r)->itemName());
    return names;
  }
  std::vector<std::string> Stored() {
    std::vector<std::string> paths;
    prefs->GetStringArray(kFavoritePathsKey, paths);
    return paths;
  }
  FileSysNode* row(const std::string& name) {
    for (int r = 0; r < view().numberOfRows(); ++r)
      if (FileSysNode* node = view().itemAtRow(r); node && node->itemName() == name) return node;
    return nullptr;
  }
  SKOutlineDrop Drop(std::vector<std::string> paths, Gtk::Widget* from, unsigned mask) {
    SKOutlineDrop drop;
    drop.paths = std::move(paths);
    drop.source = from;
    drop.sourceMask = mask;
    return drop;
  }

  std::string base;
  std::unique_ptr<CPreferences> prefs;
  FavoritesViewData* model = nullptr;
  Gtk::Window window;
  std::unique_ptr<FavoritesPane> pane;
};

}  // namespace

TEST_F(FavoritesViewTest, ListsTheFavouritesInOrderWithTheirSubFolders) {
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"One", "Two", "Three"}));
  view().expandItem(row("One"));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"One", "Sub", "Two", "Three"}));
  // A sort changes the sub-folders only, never the favourites' order.
  pane->sortPopup().set_active_id("1");
  EXPECT_EQ(source().sortType(), 1u);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"One", "Sub", "Two", "Three"}));
}

TEST_F(FavoritesViewTest, ClicksOpenFolderFavourites) {
  std::vector<std::string> names;
  const int id = SKNotificationCenter::AddObserver(VT_NavigatorNodeOpenInNew, nullptr,
                                                   [&](const std::string&, const void* object) {
                                                     names.push_back(static_cast<const NavigatorOpenRequest*>(object)->path);
                                                   });
  GetLaunchingSettings().openContactSheetStyle = 2;
  source().doubleClick(row("Two"));
  EXPECT_TRUE(names.empty());
  source().singleClick(row("Two"));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], base + "/Two");

  // A favourite whose folder has gone says so and opens nothing.
  std::filesystem::remove(base + "/Three");
  bool asked = false;
  sktest::WhenModal([&](Gtk::Window& alert) {
    asked = true;
    sktest::ClickButton(alert, "OK");
  });
  source().userLaunchActionWithNode(row("Three"), true);
  EXPECT_TRUE(asked);
  EXPECT_EQ(names.size(), 1u);
  SKNotificationCenter::RemoveObserver(id);
}

namespace {

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

// With the real pointer: "Two" moved into another favourite's sub-folder under another
// name opens there; "Three" deleted and a new folder elsewhere given its inode says the
// favourite's folder is gone and opens nothing.
TEST_F(FavoritesViewTest, AClickFollowsAMovedFolderButNotANewFolderWithADeletedOnesInode) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::vector<std::string> opened;
  const int id = SKNotificationCenter::AddObserver(VT_NavigatorNodeOpenInNew, nullptr,
                                                   [&](const std::string&, const void* object) {
                                                     opened.push_back(static_cast<const NavigatorOpenRequest*>(object)->path);
                                                   });
  GetLaunchingSettings().openContactSheetStyle = 2;
  ASSERT_TRUE(sktest::WaitFor([&] { return !sktest::XidOf(window).empty() && window.is_visible(); }, 10));
  sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(window)});
  auto rowOf = [&](const std::string& name) {
    for (int r = 0; r < view().numberOfRows(); ++r)
      if (view().itemAtRow(r)->itemName() == name) return r;
    return -1;
  };

  ASSERT_TRUE(DiskUtils::Rename(base + "/Two", base + "/One/Sub/Two moved"));
  ASSERT_GE(rowOf("Two"), 0);
  ASSERT_TRUE(sktest::ClickTreeRow(view(), rowOf("Two"), 1, 0));
  EXPECT_TRUE(sktest::WaitFor([&] { return !opened.empty(); }, 10));
  EXPECT_EQ(opened, (std::vector<std::string>{base + "/One/Sub/Two moved"}));

  const std::string stranger = base + "/Stranger";
  // "Stranger" is made and removed until the file system hands the deleted folder's
  // inode out again (ext4 may hold a freed inode back). Another process's new folder
  // may take it first: "Three" is then made anew, its favourite aliased to it again.
  bool reused = false;
  for (int attempt = 0; attempt < 20 && !reused; ++attempt) {
    if (attempt > 0) {
      ASSERT_TRUE(DiskUtils::CreateDirectoryPath(base + "/Three/"));
      ASSERT_GE(rowOf("Three"), 0);
      auto* favourite = dynamic_cast<FavoritesNode*>(view().itemAtRow(rowOf("Three")));
      ASSERT_NE(favourite, nullptr);
      favourite->internalSetWithName("Three", base + "/Three", 0);
    }
    const ino_t inode = InodeOf(base + "/Three");
    ASSERT_TRUE(DiskUtils::DeleteDirectory(base + "/Three"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!reused && std::chrono::steady_clock::now() < deadline) {
      ASSERT_EQ(::mkdir(stranger.c_str(), 0755), 0);
      reused = InodeOf(stranger) == inode;
      if (!reused) {
        ::rmdir(stranger.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  EXPECT_TRUE(reused) << "in 20 tries the file system never gave the deleted folder's inode to the next new one";
  if (reused) {
    ASSERT_GE(rowOf("Three"), 0);
    std::vector<std::string> asked;
    sktest::WhenModal([&](Gtk::Window& alert) {
      if (auto* box = dynamic_cast<Gtk::MessageDialog*>(&alert)) asked.push_back(box->property_secondary_text().get_value());
      sktest::ClickButton(alert, "OK");
    });
    ASSERT_TRUE(sktest::ClickTreeRow(view(), rowOf("Three"), 1, 0));
    EXPECT_TRUE(sktest::WaitFor([&] { return !asked.empty(); }, 30));
    EXPECT_EQ(asked, (std::vector<std::string>{"The location specified by the Favorite no longer exists."}));
    EXPECT_EQ(opened.size(), 1u);
  }
  SKNotificationCenter::RemoveObserver(id);
}

TEST_F(FavoritesViewTest, DropsBetweenFavouritesReorderAndAdd) {
  const unsigned fromPane = view().draggingSourceOperationMaskForLocal(true);
  // Right above or below itself changes nothing.
  EXPECT_EQ(source().validateDrop(Drop({base + "/One"}, &view(), fromPane), nullptr, 1), kOutlineDragGeneric);
  EXPECT_FALSE(source().acceptDrop(Drop({base + "/One"}, &view(), fromPane), nullptr, 0));
  EXPECT_FALSE(source().acceptDrop(Drop({base + "/One"}, &view(), fromPane), nullptr, 1));
  // Below the next favourite moves it down by one place.
  EXPECT_TRUE(source().acceptDrop(Drop({base + "/One"}, &view(), fromPane), nullptr, 2));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Two", "One", "Three"}));
  EXPECT_EQ(Stored(), (std::vector<std::string>{base + "/Two", base + "/One", base + "/Three"}));

  // A folder that is a favourite already is refused; new ones dropped at 0 land reversed.
  Gtk::EventBox finder;
  EXPECT_EQ(source().validateDrop(Drop({base + "/Two"}, nullptr, kNavigatorDragCopy), nullptr, 0), kNavigatorDragNone);
  const std::vector<std::string> fresh = {base + "/New1", base + "/New2", base + "/New3"};
  EXPECT_EQ(source().validateDrop(Drop(fresh, nullptr, kNavigatorDragCopy), nullptr, 0), kNavigatorDragCopy);
  EXPECT_TRUE(source().acceptDrop(Drop(fresh, nullptr, kNavigatorDragCopy), nullptr, 0));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"New3", "New2", "New1", "Two", "One", "Three"}));
  EXPECT_EQ(Stored().size(), 6u);
}

TEST_F(FavoritesViewTest, DropsOntoAFolderRowFollowTheCopyRules) {
  view().expandItem(row("One"));
  const std::string photos = sktest::MakeTempDir("photos");
  sktest::WriteFile(photos + "/p.jpg", "photo");
  sktest::WriteFile(base + "/One/in.jpg", "in");
  Gtk::EventBox grid;
  // Onto its own sub-folder, a file into its own folder, between sub-folders: refused.
  EXPECT_EQ(source().validateDrop(Drop({base + "/One"}, &grid, kNavigatorDragCopy), row("Sub"), -1), kNavigatorDragNone);
  EXPECT_EQ(source().validateDrop(Drop({base + "/One/in.jpg"}, &grid, kNavigatorDragCopy), row("One"), -1),
            kNavigatorDragNone);
  EXPECT_EQ(source().validateDrop(Drop({photos + "/p.jpg"}, &grid, kNavigatorDragCopy), row("One"), 0),
            kNavigatorDragNone);
  // From another application (no source) it is judged like any other drop, and copies.
  EXPECT_EQ(source().validateDrop(Drop({photos + "/p.jpg"}, nullptr, kNavigatorDragCopy), row("Sub"), -1),
            kNavigatorDragCopy);
  EXPECT_TRUE(source().acceptDrop(Drop({photos + "/p.jpg"}, nullptr, kNavigatorDragCopy), row("Sub"), -1));
  EXPECT_EQ(sktest::ReadFile(base + "/One/Sub/p.jpg"), "photo");
}

TEST_F(FavoritesViewTest, TrashRemovesFavouritesAndTrashesSubFolders) {
  view().expandItem(row("One"));
  // A favourite dragged to the Trash stops being a favourite; its folder stays.
  std::vector<std::string> paths;
  ASSERT_TRUE(source().writeItems({row("Two")}, paths));
  source().moveDraggedItemToTrash();
  EXPECT_EQ(row("Two"), nullptr);
  EXPECT_TRUE(DiskUtils::IsDirectory(base + "/Two"));
  // A sub-folder goes to the Trash.
  paths.clear();
  ASSERT_TRUE(source().writeItems({row("Sub")}, paths));
  source().moveDraggedItemToTrash();
  EXPECT_FALSE(DiskUtils::PathExists(base + "/One/Sub"));
  EXPECT_FALSE(source().writeItems({}, paths));
}

TEST_F(FavoritesViewTest, MenusOfFavouritesAndSubFolders) {
  view().expandItem(row("One"));
  auto titles = [](Gtk::Menu* menu) {
    std::unique_ptr<Gtk::Menu> owned(menu);
    std::vector<std::string> out;
    for (Gtk::Widget* child : owned->get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) out.push_back(item->get_label());
    return out;
  };
  const auto favourite = titles(source().contextMenuForItem(row("One")));
  EXPECT_NE(std::find(favourite.begin(), favourite.end(), "Remove"), favourite.end());
  EXPECT_EQ(std::find(favourite.begin(), favourite.end(), "Move to Trash"), favourite.end());
  const auto sub = titles(source().contextMenuForItem(row("Sub")));
  EXPECT_NE(std::find(sub.begin(), sub.end(), "Move to Trash"), sub.end());
  EXPECT_EQ(std::find(sub.begin(), sub.end(), "Remove"), sub.end());
  FileSysNode* three = row("Three");
  three->setOffline(true);
  EXPECT_EQ(titles(source().contextMenuForItem(three)), (std::vector<std::string>{"Remove", "Preferences..."}));
}
