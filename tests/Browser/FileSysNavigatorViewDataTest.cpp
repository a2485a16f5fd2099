// The navigator's top level: volumes then sidebar folders, what the sidebar may
// not add, volumes coming and going (driven through the model's own entry points,
// since a test cannot mount anything), renames, new folders and the Trash.
#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Browser/FileSysNavigatorViewData.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Settings/SKNotificationCenter.h"
#include "TestSupport.h"

namespace {

using sktest::MakeTempDir;

// Counts the posts of one notification for as long as it exists. The observer captures this, so a
// Counter must not be copied or moved. Where it is created matters: before Make it also counts the
// post made while the model is built, after Make it does not.
struct Counter {
  explicit Counter(const char* name) {
    id = SKNotificationCenter::AddObserver(name, [this](const std::string&) { ++count; });
  }
  ~Counter() { SKNotificationCenter::RemoveObserver(id); }
  int id;
  int count = 0;
};

// Ordinary temporary folders serve as volumes and sidebar entries. The model asks for both lists
// through callbacks into the fixture, so a test changes the members and then calls the model's
// entry points.
class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    volA = MakeTempDir("VolA");
    volB = MakeTempDir("VolB");
    volumes = {{"Volume A", volA}, {"Volume B", volB}};
  }
  // Ends the shared model while the lists its callbacks read are still alive.
  void TearDown() override { FileSysNavigatorViewData::sharedNavigatorViewDataTerminate(); }

  // Does not end an earlier model. A test that needs a second one calls
  // sharedNavigatorViewDataTerminate first.
  FileSysNavigatorViewData* Make(bool showSidebar = true) {
    FileSysNavigatorViewData::Sources sources;
    sources.volumes = [this] { return volumes; };
    // The list is filled in even when the result is false, so the unreadable case shows that the
    // model goes by the result and not by what it finds in the list.
    sources.sidebarItems = [this](std::vector<NavigatorPlace>& items) {
      items = sidebar;
      return sidebarReadable;
    };
    sources.showSidebarItems = showSidebar;
    return new FileSysNavigatorViewData(sources);
  }
  // Asks for descending names on purpose. The top level has to ignore that, so the paths come back
  // in the model's own order.
  static std::vector<std::string> TopPaths(FileSysNavigatorViewData* model) {
    std::vector<std::string> paths;
    FileSysNode* root = model->rootNode();
    for (size_t i = 0; i < root->childrenCount(); ++i)
      paths.push_back(root->childAtIndex(static_cast<long>(i), FileSysNode::kNameDescending)->pathName());
    return paths;
  }

  std::string volA, volB;
  std::vector<NavigatorPlace> volumes;
  std::vector<NavigatorPlace> sidebar;
  bool sidebarReadable = true;
};

TEST_F(NavigatorTest, VolumesThenSidebarInListOrderWhateverTheSort) {
  const std::string zeta = MakeTempDir("zeta"), alpha = MakeTempDir("alpha");
  // The third entry has a new name but the path of Volume A. Items are told apart by path, so it
  // is not shown twice.
  sidebar = {{"Zeta", zeta}, {"Alpha", alpha}, {"Again A", volA}};
  Counter changed(VTNavigatorViewDataChanged);
  FileSysNavigatorViewData* model = Make();
  EXPECT_EQ(FileSysNavigatorViewData::sharedInstanceIfAny(), model);
  // Sorted by descending name, zeta would come first; it stays behind both volumes and ahead of
  // alpha, as listed.
  EXPECT_EQ(TopPaths(model), (std::vector<std::string>{volA, volB, zeta, alpha}));
  EXPECT_EQ(model->rootNode()->childAtIndex(0, 0)->itemName(), "Volume A");
  // Building the model posts a single change, however many items it adds.
  EXPECT_EQ(changed.count, 1);
}

TEST_F(NavigatorTest, SidebarOffOrUnreadableGivesVolumesOnly) {
  sidebar = {{"Extra", MakeTempDir("extra")}};
  EXPECT_EQ(TopPaths(Make(false)), (std::vector<std::string>{volA, volB}));
  FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
  sidebarReadable = false;
  EXPECT_EQ(TopPaths(Make(true)), (std::vector<std::string>{volA, volB}));
}

TEST_F(NavigatorTest, SidebarSkipsWhatIsNoFolderOrNotShown) {
  const std::string base = MakeTempDir("items");
  const std::string ok = base + "/Photos";
  for (const char* name : {"/Photos/", "/Tool.app/", "/Notes.RTFD/", "/Find.cannedSearch/"})
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(base + name));
  sktest::WriteFile(base + "/plain.txt", "x");
  // The entries fail for different reasons: folders that are really packages, a plain file, a path
  // that does not exist and one on a volume that is not mounted. Photos comes last, so it also
  // shows that a rejected entry does not end the reading.
  sidebar = {{"App", base + "/Tool.app"},
             {"Rtfd", base + "/Notes.RTFD"},
             {"Canned", base + "/Find.cannedSearch"},
             {"File", base + "/plain.txt"},
             {"Missing", base + "/gone"},
             {"Unmounted", "/Volumes/NoSuchCard/DCIM"},
             {"", base},
             {"Photos", ok}};
  EXPECT_EQ(TopPaths(Make()), (std::vector<std::string>{volA, volB, ok}));
}

TEST_F(NavigatorTest, MountAppendsOnlyNewVolumes) {
  FileSysNavigatorViewData* model = Make(false);
  Counter changed(VTNavigatorViewDataChanged);
  // Both volumes are already shown, so nothing is added and nothing is posted.
  model->volumeMounted();
  EXPECT_EQ(changed.count, 0);
  const std::string volC = MakeTempDir("VolC");
  // Put at the front of the volume list, yet expected last: a mount adds the new volume at the end
  // and leaves the items already shown in place.
  volumes.insert(volumes.begin(), {"Volume C", volC});
  model->volumeMounted();
  EXPECT_EQ(changed.count, 1);
  EXPECT_EQ(TopPaths(model), (std::vector<std::string>{volA, volB, volC}));
}

TEST_F(NavigatorTest, UnmountDropsEveryItemWhoseFolderWent) {
  const std::string side = MakeTempDir("side");
  sidebar = {{"Side", side}};
  FileSysNavigatorViewData* model = Make();
  Counter changed(VTNavigatorViewDataChanged);
  // All folders still exist, so the call changes nothing and stays silent.
  model->volumeUnmounted();
  EXPECT_EQ(changed.count, 0);
  // The volumes list still names both folders. The model has to find out from the disk that they
  // are gone.
  ASSERT_TRUE(DiskUtils::DeleteDirectory(volA));
  ASSERT_TRUE(DiskUtils::DeleteDirectory(volB));
  model->volumeUnmounted();
  // Two items are dropped in one pass with one post.
  EXPECT_EQ(changed.count, 1);
  EXPECT_EQ(TopPaths(model), (std::vector<std::string>{side}));
}

TEST_F(NavigatorTest, VolumeNotificationsActAfterADelayAndNotAfterTermination) {
  FileSysNavigatorViewData* model = Make(false);
  const std::string volC = MakeTempDir("VolC");
  volumes.push_back({"Volume C", volC});
  SKNotificationCenter::PostNotification("VT_VolumeMounted");
  // The notification only schedules the work, so the third volume is not there yet.
  EXPECT_EQ(model->rootNode()->childrenCount(), 2u);
  // Waits for the delayed update by running the main loop in steps of 2 ms. It stops as soon as
  // the volume appears and gives up after 30000 rounds, about a minute, so a slow machine does not
  // fail the test.
  for (int i = 0; i < 30000 && model->rootNode()->childrenCount() == 2; ++i) {
    g_usleep(2000);
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_EQ(model->rootNode()->childrenCount(), 3u);

  SKNotificationCenter::PostNotification("VT_VolumeUnmounted");
  // Ends the model while the unmount work is still waiting. Running the main loop afterwards shows
  // whether that work was dropped; if not, it would call into a deleted model.
  FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
  g_usleep(20000);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(FileSysNavigatorViewData::sharedInstanceIfAny(), nullptr);
}

TEST_F(NavigatorTest, RenamesReReadTheParentOrRenameTheTopLevelItem) {
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(volA + "/Shoot/"));
  const std::string side = MakeTempDir("Side");
  sidebar = {{"Side", side}};
  FileSysNavigatorViewData* model = Make();
  Counter changed(VTNavigatorViewDataChanged);

  // A folder shown below a volume, renamed from another tree.
  FileSysNode other("Shoot", volA + "/Shoot", 0);
  // The renamed node belongs to no model, so the navigator has to recognise the path and read the
  // parent folder again.
  ASSERT_TRUE(other.renameTo("Shoot 2"));
  FileSysNode* volumeNode = model->rootNode()->childAtIndex(0, 0);
  // Exactly one child means the old name was replaced and not left beside the new one.
  ASSERT_EQ(volumeNode->childrenCount(), 1u);
  EXPECT_EQ(volumeNode->childAtIndex(0, 0)->pathName(), volA + "/Shoot 2");
  EXPECT_EQ(changed.count, 1);

  // A top-level sidebar folder renamed elsewhere: renamed in place.
  FileSysNode sideNode("Side", side, 0);
  ASSERT_TRUE(sideNode.renameTo("Side Renamed"));
  const std::string renamed = PathUtils::GetParentPath(side) + "Side Renamed";
  // The renamed item keeps its third place, with its path and name both updated.
  EXPECT_EQ(TopPaths(model), (std::vector<std::string>{volA, volB, renamed}));
  EXPECT_EQ(model->rootNode()->childAtIndex(2, 0)->itemName(), "Side Renamed");

  // Not shown anywhere: nothing.
  const std::string elsewhere = MakeTempDir("elsewhere");
  FileSysNode stray("elsewhere", elsewhere, 0);
  ASSERT_TRUE(stray.renameTo("elsewhere2"));
  // The two counted posts are those for Shoot and Side; the stray rename adds none.
  EXPECT_EQ(changed.count, 2);
}

TEST_F(NavigatorTest, NewFolderAndTrash) {
  const std::string side = MakeTempDir("Side");
  sidebar = {{"Side", side}};
  FileSysNavigatorViewData* model = Make();
  FileSysNode volumeNode("Volume A", volA, 0);
  // Creates the folder through a node outside the model. The volume node shown in the navigator
  // has to pick up the new child.
  ASSERT_NE(volumeNode.addUntitledFolder(), nullptr);
  FileSysNode* shown = model->rootNode()->childAtIndex(0, 0);
  ASSERT_EQ(shown->childrenCount(), 1u);
  EXPECT_EQ(shown->childAtIndex(0, 0)->itemName(), "Untitled Folder");

  // Created only now, so the post for the new folder is not counted.
  Counter changed(VTNavigatorViewDataChanged);
  model->handlePathTrashed("");
  model->handlePathTrashed("/no/such/path");
  EXPECT_EQ(changed.count, 0);
  // The folder has to be off the disk first, because the model reads the parent again and would
  // otherwise find it still there.
  ASSERT_TRUE(DiskUtils::DeleteDirectory(volA + "/Untitled Folder"));
  model->handlePathTrashed(volA + "/Untitled Folder");
  EXPECT_EQ(shown->childrenCount(), 0u);
  // This folder still exists on disk. A top-level item is dropped because its path was reported as
  // trashed, without checking the disk.
  model->handlePathTrashed(side);
  EXPECT_EQ(TopPaths(model), (std::vector<std::string>{volA, volB}));
  EXPECT_EQ(changed.count, 2);
}

TEST_F(NavigatorTest, RefreshPostsInOrder) {
  FileSysNavigatorViewData* model = Make(false);
  std::vector<std::string> seen;
  std::vector<int> ids;
  for (const char* name :
       {VTNavigatorViewPrepareRefreshVisible, VTNavigatorViewRefreshVisible, VTNavigatorViewDataChanged})
    ids.push_back(SKNotificationCenter::AddObserver(name, [&](const std::string& n) { seen.push_back(n); }));
  // The three observers write into one list, which records the order across different
  // notifications: prepare, refresh, then data changed.
  model->refresh();
  for (int id : ids) SKNotificationCenter::RemoveObserver(id);
  EXPECT_EQ(seen, (std::vector<std::string>{VTNavigatorViewPrepareRefreshVisible, VTNavigatorViewRefreshVisible,
                                            VTNavigatorViewDataChanged}));
}

TEST(NavigatorSidebar, HomeThenLocalBookmarks) {
  const std::string photos = sktest::MakeTempDir("Photos");
  const std::string plain = sktest::MakeTempDir("base") + "/Plain";
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(plain + "/"));
  const std::string config = g_get_user_config_dir();
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(config + "/gtk-3.0/"));
  // The bookmarks file holds URIs, not paths. g_filename_to_uri returns a new string that has to
  // be released with g_free.
  gchar* photosURI = g_filename_to_uri(photos.c_str(), nullptr, nullptr);
  gchar* plainURI = g_filename_to_uri(plain.c_str(), nullptr, nullptr);
  // Each line is a URI, optionally followed by a space and a label. The first has a label, the
  // second is not a local file and is left out, and the third has no label and takes its folder's
  // name, Plain.
  sktest::WriteFile(config + "/gtk-3.0/bookmarks",
                    std::string(photosURI) + " My Photos\nsftp://host/x Remote\n" + plainURI + "\n");
  g_free(photosURI);
  g_free(plainURI);
  std::vector<NavigatorPlace> items;
  ASSERT_TRUE(FileSysNavigatorViewData::ReadDesktopSidebarItems(items));
  // Home always comes first and the two local bookmarks follow in file order.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].path, g_get_home_dir());
  EXPECT_EQ(items[1].displayName, "My Photos");
  EXPECT_EQ(items[1].path, photos);
  EXPECT_EQ(items[2].displayName, "Plain");
}

}  // namespace
