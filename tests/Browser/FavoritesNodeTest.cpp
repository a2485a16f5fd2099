// A folder favourite finds its folder after a rename in its parent, falls back to
// its stored path when the folder is gone, and names the empty node as such.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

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
