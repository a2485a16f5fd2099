// Purging the whole sort cache as a job behind the window-less progress poll.
#include <gtest/gtest.h>

#include "Foundation/ProcessUtils.h"
#include "Settings/SKSortCache.h"
#include "Settings/SKSortCachePurgeJob.h"
#include "TestSupport.h"

// Stores one row in a fresh temporary cache, purges everything through the progress call, and
// checks that the row is gone and that the call took at least two seconds.
TEST(SKSortCachePurgeJob, EmptiesTheCacheAndShowsForAtLeastTwoSeconds) {
  std::string folder = sktest::MakeTempDir("sortcache") + "/";
  SKSortCache::InitSortCache(folder);
  SKSortCache::SetSortInfoFor("/photos/a.jpg", SKSortCacheInfo(1, 2, 3));
  SKSortCacheInfo info;
  // Without this hit, the miss after the purge would prove nothing.
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/photos/a.jpg", info));
  double start = GetTimeSeconds();
  EXPECT_EQ(SKSortCache::PurgeAllEntriesWithProgress(), 0);
  EXPECT_GE(GetTimeSeconds() - start, 2.0);
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/photos/a.jpg", info));
  SKSortCache::TerminateSortCache();
}
