// A folder favourite finds its folder after a rename in its parent and after a move
// anywhere on its volume, never takes a new folder that got a deleted folder's inode
// for its own, falls back to its stored path when the folder is gone, and names the
// empty node as such.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include <string>
#include <thread>
#include <vector>

#include "Browser/FavoritesNode.h"
#include "Foundation/DiskUtils.h"
#include "TestSupport.h"

TEST(FavoritesNode, FollowsARenameAndFallsBackToTheStoredPath) {
  const std::string root = sktest::MakeTempDir("favorites");
  const std::string folder = root + "/Shoot", renamed = root + "/Shoot 2024", other = root + "/Other";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  FavoritesNode node;
  node.internalSetWithName("Shoot", folder, 0);
  EXPECT_TRUE(node.hasAlias());
  EXPECT_EQ(node.pathName(), folder);

  ASSERT_TRUE(DiskUtils::Rename(folder, renamed));
  EXPECT_EQ(node.pathName(), renamed);
  EXPECT_EQ(node.cachedPathName(), folder);
  EXPECT_EQ(node.description(), renamed);
  // A new folder under the old name is another folder: the alias still names the renamed one.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(node.pathName(), renamed);
  ASSERT_TRUE(DiskUtils::DeleteDirectory(folder));

  ASSERT_TRUE(DiskUtils::DeleteDirectory(renamed));
  EXPECT_EQ(node.pathName(), folder);

  // Set again: the alias follows the new path.
  node.internalSetWithName("Other", other, 0);
  EXPECT_EQ(node.pathName(), other);
}

TEST(FavoritesNode, WithoutAliasAndPathItSaysSo) {
  FavoritesNode empty;
  EXPECT_FALSE(empty.hasAlias());
  EXPECT_EQ(empty.pathName(), "INVALID PATH NAME--NO ALIAS AND NO PATH");
  FavoritesNode offline;
  offline.internalSetWithName("Card", "/media/nobody/NO_SUCH_CARD/DCIM", 0);
  EXPECT_FALSE(offline.hasAlias());
  EXPECT_EQ(offline.pathName(), "/media/nobody/NO_SUCH_CARD/DCIM");
}

// Each step moves the folder (or a folder above it) somewhere else on the volume; the
// favourite names the folder where it is now.
TEST(FavoritesNode, FollowsAMoveAnywhereOnTheVolume) {
  const std::string root = sktest::MakeTempDir("favorites move");
  for (const char* dir : {"/Jobs/2024/Shoot", "/Archive/Old", "/Other"})
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(root + dir + "/")) << dir;
  FavoritesNode node;
  node.internalSetWithName("Shoot", root + "/Jobs/2024/Shoot", 0);
  ASSERT_TRUE(node.hasAlias());
  struct Step {
    const char* from;
    const char* to;
    const char* now;  // where the favourite's folder is after the step
  };
  const std::vector<Step> steps = {
      {"/Jobs/2024/Shoot", "/Archive/Old/Shoot", "/Archive/Old/Shoot"},  // into another branch
      {"/Archive/Old/Shoot", "/Other/Wedding", "/Other/Wedding"},        // moved and renamed
      {"/Other", "/Clients", "/Clients/Wedding"},                        // its parent renamed
      {"/Clients/Wedding", "/Wedding", "/Wedding"},                      // up to the top
      {"/Wedding", "/Jobs/2024/Wedding", "/Jobs/2024/Wedding"},          // down again
  };
  if (!node.aliasKnowsBirthTime()) SK_SKIP_ENVIRONMENT("the temporary folder's file system keeps no birth times");
  for (const Step& step : steps) {
    ASSERT_TRUE(DiskUtils::Rename(root + step.from, root + step.to)) << step.from;
    EXPECT_EQ(node.pathName(), root + step.now) << step.from << " -> " << step.to;
  }
  // A folder that is only named like it is another folder.
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(root + "/Jobs/2024/Shoot/"));
  EXPECT_EQ(node.pathName(), root + "/Jobs/2024/Wedding");
  EXPECT_EQ(node.cachedPathName(), root + "/Jobs/2024/Shoot");
}

namespace {

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Makes `path` a new folder with `inode`, the inode of a folder deleted just before:
// new folders are made and removed until the file system hands that inode out again
// (ext4 may hold a freed inode back), for a few tenths of a second at most.
bool MakeFolderWithInode(const std::string& path, ino_t inode) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::mkdir(path.c_str(), 0755) != 0) return false;
    if (InodeOf(path) == inode) return true;
    ::rmdir(path.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Aliases made while it lives are made as on a file system without birth times.
struct NamesOnly {
  explicit NamesOnly(bool on) { FavoritesNode::IgnoreBirthTimesForTesting(on); }
  ~NamesOnly() { FavoritesNode::IgnoreBirthTimesForTesting(false); }
};

}  // namespace

// The favourite's folder is deleted and a new, unrelated folder elsewhere on the
// volume is given its inode: the favourite does not open that folder but falls back
// to its stored path, with birth times and, where the file system has none, names.
TEST(FavoritesNode, ANewFolderWithADeletedFolderInodeIsNotTheFavourite) {
  struct Case {
    bool namesOnly;
    const char* newFolder;  // made after the favourite's folder is gone, with its inode
  };
  // Beside it and further down its old parent's tree, where the file system hands out
  // the inodes of the parent's folders.
  for (const Case& c : {Case{false, "/Jobs/Unrelated"}, Case{false, "/Jobs/Archive/Shoot"},
                        Case{true, "/Jobs/Archive/Unrelated"}}) {
    NamesOnly namesOnly(c.namesOnly);
    const std::string root = sktest::MakeDiskTempDir("favorites reuse");
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(root + "/Jobs/Archive/"));
    const std::string folder = root + "/Jobs/Shoot";
    // Another process's new folder may take the freed inode first: the favourite is
    // made anew over a new folder until the file system hands its inode on.
    bool reused = false;
    for (int attempt = 0; attempt < 20 && !reused; ++attempt) {
      ASSERT_TRUE(DiskUtils::CreateDirectoryPath(folder + "/"));
      FavoritesNode node;
      node.internalSetWithName("Shoot", folder, 0);
      if (!c.namesOnly && !node.aliasKnowsBirthTime())
        SK_SKIP_ENVIRONMENT("the temporary folder's file system keeps no birth times");
      EXPECT_EQ(node.aliasKnowsBirthTime(), !c.namesOnly);
      const ino_t inode = InodeOf(folder);
      ASSERT_TRUE(DiskUtils::DeleteDirectory(folder));
      if (!MakeFolderWithInode(root + c.newFolder, inode)) continue;
      reused = true;
      EXPECT_EQ(node.pathName(), folder) << c.newFolder << (c.namesOnly ? " by name" : " by birth time");
    }
    EXPECT_TRUE(reused) << "in 20 tries the file system never gave a deleted folder's inode to the next new one";
  }
}

// Where the file system keeps no birth times the folder's name is its second identity:
// a rename in its parent and a move that keeps the name are followed, a move under
// another name is not.
TEST(FavoritesNode, WithoutBirthTimesItFollowsByName) {
  NamesOnly namesOnly(true);
  struct Case {
    const char* to;
    const char* found;  // what the favourite names after the move
  };
  for (const Case& c : {Case{"/Jobs/Shoot 2024", "/Jobs/Shoot 2024"}, Case{"/Archive/Shoot", "/Archive/Shoot"},
                        Case{"/Archive/Wedding", "/Jobs/Shoot"}}) {
    const std::string root = sktest::MakeTempDir("favorites by name");
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(root + "/Jobs/Shoot/"));
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(root + "/Archive/"));
    FavoritesNode node;
    node.internalSetWithName("Shoot", root + "/Jobs/Shoot", 0);
    EXPECT_FALSE(node.aliasKnowsBirthTime());
    ASSERT_TRUE(DiskUtils::Rename(root + "/Jobs/Shoot", root + c.to));
    EXPECT_EQ(node.pathName(), root + c.found) << c.to;
  }
}
