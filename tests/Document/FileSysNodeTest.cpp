// Folder tree nodes over a temporary folder: listing, sorting, merging rescans,
// volume roots and the folder operations with their notifications.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsTrash.h"
#include "Settings/PreferencesNative.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

namespace {

// Takes the place of the native services, so a refused rename can be counted instead of heard. The
// count grows by one for each alert and is not reset within a test.
struct CountingNative : AppNativeSeam {
  int alerts = 0;
  void PlayAlertSound() override { ++alerts; }
};

// Collects the notifications posted while it is in scope. The observer captures this object, so
// the destructor has to take it off the list before seen is destroyed. The vector is declared
// ahead of id because members are initialised in that order, and the observer must find it ready.
struct Recorder {
  std::vector<FileSysNodeNotification> seen;
  int id = FileSysNodeNotifications::AddObserver([this](const FileSysNodeNotification& n) { seen.push_back(n); });
  ~Recorder() { FileSysNodeNotifications::RemoveObserver(id); }
};

// Creates missing folders on the way too, which "/keep/inner" below relies on. An mtime of 0
// leaves the time the file system gave. The assertion leaves only this helper, so the calling test
// goes on after a failure.
void MakeFolder(const std::string& path, int64_t mtime = 0) {
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(path + "/")) << path;
  if (mtime) DiskUtils::SetModificationDate(path, mtime);
}

// Asks for each index in the given order and uses the answer unchecked. The sort therefore has to
// be one the node knows, since childAtIndex gives null for others.
std::vector<std::string> Names(FileSysNode& node, int sort) {
  std::vector<std::string> names;
  for (long i = 0; i < static_cast<long>(node.childrenCount()); ++i) names.push_back(node.childAtIndex(i, sort)->itemName());
  return names;
}

// A folder tree node for `dir` under a parent node, so that its children sort.
class NodeTest : public ::testing::Test {
 protected:
  // The services get the address of this fixture's counter, so TearDown must clear it before the
  // fixture is destroyed.
  void SetUp() override {
    dir = sktest::MakeTempDir("tree");
    sktest::SetProgramService(&ProgramServices::native, &native);
    DiskUtils::SetPlayTrashSound(false);
  }
  void TearDown() override { sktest::SetProgramService(&ProgramServices::native, nullptr); }
  // The parent owns the node, and the pointer returned lives only as long as the parent does. A
  // second call in the same test would replace the parent and destroy the first tree with it.
  FileSysNode* MakeNode() {
    parent = std::make_unique<FileSysNode>("parent", PathUtilsParent(dir), 0);
    return parent->addChild(std::make_unique<FileSysNode>("tree", dir, 0));
  }
  // Cuts at the last slash, so "/tmp/tree" gives "/tmp". The path must not end in a slash, or the
  // same folder would come back.
  static std::string PathUtilsParent(const std::string& path) { return path.substr(0, path.rfind('/')); }

  std::string dir;
  CountingNative native;
  std::unique_ptr<FileSysNode> parent;
};

}  // namespace

// Ten entries are made and five are listed. The dot folder, the two package folders, the plain
// file and the symbolic link drop out.
TEST_F(NodeTest, ListsVisibleFoldersSortedByNameAndDate) {
  // The dates run in another order than the names, so a mix-up of the two sorts cannot go
  // unnoticed.
  MakeFolder(dir + "/beta", 3000);
  MakeFolder(dir + "/Alpha", 1000);
  MakeFolder(dir + "/gamma10", 2000);
  MakeFolder(dir + "/Gamma9", 4000);
  MakeFolder(dir + "/usr", 500);  // hidden only at the top of a volume
  MakeFolder(dir + "/.hidden");
  MakeFolder(dir + "/Tool.app");
  MakeFolder(dir + "/Notes.RTFD");
  sktest::WriteFile(dir + "/photo.jpg", "x");
  // The link leads to a folder that is itself listed, so only its being a link can keep it out.
  ASSERT_EQ(symlink((dir + "/beta").c_str(), (dir + "/link").c_str()), 0);

  FileSysNode* node = MakeNode();
  node->scanForSubdirectoriesOneLevelDeep();
  // Names compare without regard to case and with digits read as numbers. By plain characters
  // "gamma10" would come before "Gamma9", as 1 sorts before 9; by bytes "Gamma9" would come before
  // "beta".
  EXPECT_EQ(Names(*node, FileSysNode::kNameAscending),
            (std::vector<std::string>{"Alpha", "beta", "Gamma9", "gamma10", "usr"}));
  EXPECT_EQ(Names(*node, FileSysNode::kNameDescending),
            (std::vector<std::string>{"usr", "gamma10", "Gamma9", "beta", "Alpha"}));
  EXPECT_EQ(Names(*node, FileSysNode::kDateAscending),
            (std::vector<std::string>{"usr", "Alpha", "gamma10", "beta", "Gamma9"}));
  EXPECT_EQ(Names(*node, FileSysNode::kDateDescending),
            (std::vector<std::string>{"Gamma9", "beta", "gamma10", "Alpha", "usr"}));
  // The index counts within the order asked for: place 1 is "gamma10" descending but "beta"
  // ascending.
  EXPECT_EQ(node->childAtIndex(1, FileSysNode::kNameDescending)->itemName(), "gamma10");
  // With five children the valid places are 0 to 4. One past the end, a negative place and an
  // unknown sort all give null.
  EXPECT_EQ(node->childAtIndex(5, FileSysNode::kNameAscending), nullptr);
  EXPECT_EQ(node->childAtIndex(-1, FileSysNode::kNameAscending), nullptr);
  EXPECT_EQ(node->childAtIndex(0, 7), nullptr);
  EXPECT_EQ(node->childAtIndex(0, 0)->parentNode(), node);

  // A node without a parent keeps the listing order and answers in it for any sort.
  FileSysNode root("tree", dir, 0);
  root.scanForSubdirectoriesOneLevelDeep();
  ASSERT_EQ(root.childrenCount(), 5u);
  // The listing order depends on the file system, so the two answers are compared with each other
  // and not with a name.
  EXPECT_EQ(root.childAtIndex(0, FileSysNode::kDateDescending), root.childAtIndex(0, FileSysNode::kNameAscending));
}

// A slash cannot stand in a file name on disk, so the colon stored there is shown as one. The path
// keeps the colon, since file calls need the name as it is on disk.
TEST_F(NodeTest, ColonInPathShowsAsSlash) {
  MakeFolder(dir + "/a:b");
  FileSysNode* node = MakeNode();
  node->scanForSubdirectoriesOneLevelDeep();
  ASSERT_EQ(node->childrenCount(), 1u);
  EXPECT_EQ(node->childAtIndex(0, 0)->itemName(), "a/b");
  EXPECT_EQ(node->childAtIndex(0, 0)->pathName(), dir + "/a:b");
}

TEST(FileSysNodePaths, VolumeRootsAndIgnoredFolders) {
  struct RootCase {
    const char* path;
    bool root;
  };
  // The depth decides: one name below /Volumes or /mnt, two below /media or /run/media, where the
  // user's folder comes first. A closing slash changes nothing, and an empty path is no root.
  for (const RootCase& c : std::vector<RootCase>{{"/", true},
                                                 {"/Volumes/Disk", true},
                                                 {"/Volumes/Disk/", true},
                                                 {"/Volumes", false},
                                                 {"/Volumes/Disk/Photos", false},
                                                 {"/Network", true},
                                                 {"/media/me/CARD", true},
                                                 {"/run/media/me/CARD/", true},
                                                 {"/mnt/usb", true},
                                                 {"/home/me", false},
                                                 {"", false}})
    EXPECT_EQ(FileSysNode::pathIsRootVolume(c.path), c.root) << c.path;

  struct IgnoreCase {
    const char* path;
    const char* parent;
    const char* name;
    bool ignored;
  };
  FileSysNode node;
  // A listed name such as "usr" counts only at the top of a volume, so the one in /home/me stays
  // visible. The last two rows name a parent that does not hold the path, and both are still
  // ignored.
  for (const IgnoreCase& c : std::vector<IgnoreCase>{{"/usr", "/", "usr", true},
                                                     {"/Volumes", "/", "Volumes", true},
                                                     {"/Photos", "/", "Photos", false},
                                                     {"/Volumes/Disk/tmp", "/Volumes/Disk", "tmp", true},
                                                     {"/media/me/CARD/Trash", "/media/me/CARD", "Trash", true},
                                                     {"/home/me/usr", "/home/me", "usr", false},
                                                     {"/home/me/Usr", "/home/me", "Usr", false},
                                                     {"/.dot", "/somewhere", ".dot", true},
                                                     {"/var", "/somewhere", "var", true}})
    EXPECT_EQ(node.shouldIgnorePath(c.path, c.parent, c.name), c.ignored) << c.path;
  // Pins the length of the list, so a name added to it or taken out has to be matched here.
  EXPECT_EQ(FileSysNode::IgnoreList().size(), 27u);
}

// Pointers to nodes are held across rescans here, so a folder that is still there must keep its
// very node and not get an equal new one.
TEST_F(NodeTest, RescanKeepsOldNodesAndNoticesChanges) {
  MakeFolder(dir + "/keep/inner");
  MakeFolder(dir + "/other");
  FileSysNode* node = MakeNode();
  node->scanForSubdirectoriesOneLevelDeep();
  FileSysNode* keep = node->childWithPath(dir + "/KEEP");  // lookups ignore case
  ASSERT_NE(keep, nullptr);
  keep->scanForSubdirectoriesOneLevelDeep();  // an expanded branch
  ASSERT_EQ(keep->childrenCount(), 1u);

  // False means that nothing was added or removed. The same node with its one child shows that the
  // merge kept the expanded branch.
  EXPECT_FALSE(node->rescanForChildren());
  EXPECT_EQ(node->childWithPath(dir + "/keep"), keep);
  EXPECT_EQ(keep->childrenCount(), 1u);  // not listed again, still there

  // The same folder in other letter case: the old node stays.
  ASSERT_TRUE(DiskUtils::Rename(dir + "/other", dir + "/OTHER"));
  // Fetched before the rescan, so the comparison after it shows whether the node was replaced. A
  // change of letter case alone is not reported as a change.
  FileSysNode* other = node->childAtIndex(1, 0);
  EXPECT_FALSE(node->rescanForChildren());
  EXPECT_EQ(node->childAtIndex(1, 0), other);

  MakeFolder(dir + "/new");
  EXPECT_TRUE(node->rescanForChildren());
  EXPECT_EQ(node->childrenCount(), 3u);
  EXPECT_EQ(node->childWithPath(dir + "/keep"), keep);

  ASSERT_TRUE(DiskUtils::DeleteDirectory(dir + "/new"));
  // The node of the deleted folder leaves the tree here, so a pointer to it must not be used after
  // this call.
  EXPECT_TRUE(node->rescanForChildren());
  EXPECT_EQ(node->childrenCount(), 2u);
  EXPECT_EQ(node->indexOfChildWithPath(dir + "/new"), -1);

  // Refresh also rescans expanded branches.
  MakeFolder(dir + "/keep/second");
  // Unlike rescanForChildren, this goes down into keep, which rises from one child to two.
  node->refresh();
  EXPECT_EQ(keep->childrenCount(), 2u);

  // One level ahead: only the children are listed again.
  EXPECT_FALSE(node->rescanChildrenForChildren(GetFavoritesNavigatorSettings()));
  // The call above found nothing because refresh had already taken in "second". This folder is new
  // one level below the node, which is what the next call reports.
  MakeFolder(dir + "/keep/third");
  EXPECT_TRUE(node->rescanChildrenForChildren(GetFavoritesNavigatorSettings()));
}

// Going offline drops the children though the folder is still on disk, and rescans then find no
// change. Coming back online lists the folder again without a scan being asked for.
TEST_F(NodeTest, OfflineEmptiesAndOnlineRefills) {
  MakeFolder(dir + "/one");
  FileSysNode* node = MakeNode();
  node->scanForSubdirectoriesOneLevelDeep();
  node->setOffline(true);
  EXPECT_EQ(node->childrenCount(), 0u);
  EXPECT_FALSE(node->rescanForChildren());
  EXPECT_FALSE(node->rescanChildrenForChildren(GetFavoritesNavigatorSettings()));
  node->setOffline(false);
  EXPECT_EQ(node->childrenCount(), 1u);
}

// None of these folders exist on disk, so only the tree's own bookkeeping is at work. The path is
// what makes a child a duplicate: "dup" has another name and date and is still refused with null.
TEST_F(NodeTest, ChildrenBookkeeping) {
  FileSysNode* node = MakeNode();
  FileSysNode* b = node->addChild(std::make_unique<FileSysNode>("b", dir + "/b", 2));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(node->addChild(std::make_unique<FileSysNode>("dup", dir + "/b", 9)), nullptr);
  // The place 1 given here does not decide where the child is shown. By name "a" comes first,
  // while by date "b" does, with 2 against 5.
  FileSysNode* a = node->insertChild(std::make_unique<FileSysNode>("a", dir + "/a", 5), 1);
  EXPECT_EQ(node->childAtIndex(0, 0), a);  // sorted at once
  EXPECT_EQ(node->childAtIndex(0, FileSysNode::kDateAscending), b);
  b->addChild(std::make_unique<FileSysNode>("deep", dir + "/b/deep", 0));
  // The search starts at the parent and reaches down through the tree and "b" to "deep", three
  // levels below.
  std::vector<FileSysNode*> found;
  parent->findNodesWithPath(dir + "/b/deep", found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(parent->childLikeNode(found[0]), found[0]);
  EXPECT_EQ(parent->childLikeNode(nullptr), nullptr);

  // Removal hands the node over to the caller, so it stays alive for the comparison. In descending
  // date order "a" stood first with 5; "b" taking that place afterwards shows the sorted orders
  // follow the removal.
  std::unique_ptr<FileSysNode> removed = node->removeChildAtIndex(node->indexOfChildWithPath(dir + "/a"));
  EXPECT_EQ(removed.get(), a);
  EXPECT_EQ(node->removeChildAtIndex(5), nullptr);
  EXPECT_EQ(node->childAtIndex(0, FileSysNode::kDateDescending), b);
  EXPECT_TRUE(node->expandable());
}

TEST_F(NodeTest, RenameMovesTheFolderAndTells) {
  MakeFolder(dir + "/old");
  MakeFolder(dir + "/taken");
  FileSysNode* node = MakeNode();
  node->scanForSubdirectoriesOneLevelDeep();
  FileSysNode* old = node->childWithPath(dir + "/old");
  ASSERT_NE(old, nullptr);
  // Watching starts before the refused renames, so an empty record proves that a refusal tells
  // nobody.
  Recorder recorder;

  EXPECT_FALSE(old->renameTo("old"));  // its own name: refused silently
  EXPECT_EQ(native.alerts, 0);
  // A name in use and ".." each sound one alert, taking the count from 0 to 1 and then 2. The
  // node's own name leaves it alone.
  EXPECT_FALSE(old->renameTo("taken"));
  EXPECT_EQ(native.alerts, 1);
  EXPECT_FALSE(old->renameTo(".."));
  EXPECT_EQ(native.alerts, 2);
  EXPECT_TRUE(recorder.seen.empty());

  // The node stays the same object and only its path changes. The notification carries both paths,
  // so a listener that knows the folder by the old one can still find it.
  ASSERT_TRUE(old->renameTo("new"));
  EXPECT_TRUE(DiskUtils::IsDirectory(dir + "/new"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/old"));
  EXPECT_EQ(old->pathName(), dir + "/new");
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].name, VT_NodeRenamed);
  EXPECT_EQ(recorder.seen[0].node, old);
  EXPECT_EQ(recorder.seen[0].oldPath, dir + "/old");
  EXPECT_EQ(recorder.seen[0].newPath, dir + "/new");

  // A typed slash stays inside the parent folder.
  ASSERT_TRUE(old->renameTo("x/y"));
  EXPECT_EQ(old->pathName(), dir + "/x:y");
  EXPECT_EQ(old->itemName(), "x/y");
}

TEST_F(NodeTest, NewFolderTakesTheFirstFreeName) {
  MakeFolder(dir + "/Untitled Folder");
  MakeFolder(dir + "/Untitled Folder 1");
  FileSysNode* node = MakeNode();
  node->scanForSubdirectoriesOneLevelDeep();
  Recorder recorder;
  // The plain name is taken and so is the one with 1, which leaves 2 as the first free number.
  FileSysNode* created = node->addUntitledFolder();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->itemName(), "Untitled Folder 2");
  EXPECT_TRUE(DiskUtils::IsDirectory(dir + "/Untitled Folder 2"));
  EXPECT_EQ(created->parentNode(), node);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].name, VT_NodeFolderCreated);
  // Here node is the folder that was asked and newNode the one made in it, whereas a rename
  // reports the renamed node itself.
  EXPECT_EQ(recorder.seen[0].node, node);
  EXPECT_EQ(recorder.seen[0].newNode, created);
  EXPECT_EQ(recorder.seen[0].newPath, dir + "/Untitled Folder 2");

  // A folder that cannot be written to gives no node after its 1000 tries.
  if (geteuid() != 0) {
    // The superuser is not held back by permission bits, hence the check above. Write permission
    // is given back afterwards, without which the folder could not be emptied later.
    chmod(dir.c_str(), 0555);
    FileSysNode locked("tree", dir, 0);
    EXPECT_EQ(locked.addUntitledFolder(), nullptr);
    chmod(dir.c_str(), 0755);
  }
}

TEST_F(NodeTest, TrashPostsOncePerPathInOrder) {
  MakeFolder(dir + "/doomed");
  Recorder recorder;
  // The missing path neither fails the call nor goes without its notification, so listeners hear
  // of each path in the order given.
  EXPECT_TRUE(FileSysNode::moveFilesToTrash({dir + "/doomed", dir + "/never-there"}));
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0].name, VT_PathMovedToTrash);
  EXPECT_EQ(recorder.seen[0].path, dir + "/doomed");
  EXPECT_EQ(recorder.seen[1].path, dir + "/never-there");
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/doomed"));
}

// The node answers with the label set on it even if the file system cannot store one. Only when
// the label is found on disk is a second node expected to read it from there.
TEST_F(NodeTest, LabelIsKeptWhateverTheWrite) {
  MakeFolder(dir + "/labelled");
  FileSysNode node("labelled", dir + "/labelled", 0);
  node.setLabelColor(3);
  EXPECT_EQ(node.labelColor(), 3);
  bool icon = false;
  int label = 0;
  if (DiskUtils::GetFolderIconAndLabel(dir + "/labelled", &icon, &label) && label == 3) {
    FileSysNode again("labelled", dir + "/labelled", 0);
    EXPECT_EQ(again.labelColor(), 3);
  }
}

TEST(FileSysNodeLooksTest, VolumeRootsTakeTheirOwnIcon) {
  struct Looks : FileSysNodeLooks {
    std::shared_ptr<FileSysNodeIcon> own = std::make_shared<FileSysNodeIcon>();
    std::shared_ptr<FileSysNodeIcon> generic = std::make_shared<FileSysNodeIcon>();
    std::vector<std::string> asked;
    std::shared_ptr<FileSysNodeIcon> WorkspaceIcon(const std::string& path) override {
      asked.push_back(path);
      return own;
    }
    std::shared_ptr<FileSysNodeIcon> GenericFolderIcon() override { return generic; }
  } looks;
  // The looks are a local object known by its address, so they must be taken out again before the
  // test ends.
  SetFileSysNodeLooks(&looks);
  FileSysNode root("Computer", "/", 0);
  EXPECT_TRUE(root.isRootVolume());
  EXPECT_EQ(root.getIcon(), looks.own);
  FileSysNode plain("me", sktest::MakeTempDir("plain"), 0);
  EXPECT_FALSE(plain.isRootVolume());
  EXPECT_EQ(plain.getIcon(), looks.generic);
  // One question for "/" alone: the plain folder took the generic icon without asking for its own.
  EXPECT_EQ(looks.asked, (std::vector<std::string>{"/"}));
  SetFileSysNodeLooks(nullptr);
  // The same node gave an icon a moment ago, so the answer follows the looks in force and is not
  // kept in the node.
  EXPECT_EQ(plain.getIcon(), nullptr);
}
