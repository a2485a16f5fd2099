// A folder favourite finds its folder after a rename in its parent and after a move
// anywhere on its volume, falls back to its stored path when the folder is gone, and
// names the empty node as such.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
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
  for (const Step& step : steps) {
    ASSERT_TRUE(DiskUtils::Rename(root + step.from, root + step.to)) << step.from;
    EXPECT_EQ(node.pathName(), root + step.now) << step.from << " -> " << step.to;
  }
  // A folder that is only named like it is another folder.
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(root + "/Jobs/2024/Shoot/"));
  EXPECT_EQ(node.pathName(), root + "/Jobs/2024/Wedding");
  EXPECT_EQ(node.cachedPathName(), root + "/Jobs/2024/Shoot");
}
