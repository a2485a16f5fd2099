// Reading ahead of a copy: the items after the one being copied are read on
// helper threads, never one the owner has claimed, never more than the depth
// ahead, and the helper stops when the owner is done.
#include "Foundation/ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// What the helper did, as the owner can check it.
struct Log {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<size_t> read;
  std::vector<size_t> faults;  // items read while or after the owner had them
  long claimed = -1;
  size_t furthestAhead = 0;

  void Read(size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    if (static_cast<long>(i) <= claimed || read.count(i)) faults.push_back(i);
    else furthestAhead = std::max(furthestAhead, i - static_cast<size_t>(claimed + 1));
    read.insert(i);
    changed.notify_all();
  }
  void Claimed(size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    claimed = static_cast<long>(i);
  }
  // Waits (at most a few seconds) until the helper has read item i.
  bool WaitForRead(size_t i) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return read.count(i) > 0; });
  }
};

TEST(ReadAhead, TheNextItemsAreReadWhileTheOwnerWorksAndNoneTwiceOrAfterItsClaim) {
  constexpr size_t kCount = 40, kDepth = 3;
  Log log;
  {
    ReadAhead ahead(kCount, kDepth, [&](size_t i) { log.Read(i); });
    for (size_t i = 0; i < kCount; ++i) {
      ahead.Claim(i);
      log.Claimed(i);
      // While the owner holds this item, the helper reads the next one.
      if (i + 1 < kCount) {
        ASSERT_TRUE(log.WaitForRead(i + 1)) << "item " << i + 1 << " was never read ahead";
      }
    }
  }
  EXPECT_TRUE(log.faults.empty()) << "the helper read item " << log.faults.front() << " the owner had claimed";
  // The log hears of a claim just after the helper does: one more than the depth.
  EXPECT_LE(log.furthestAhead, kDepth) << "the helper ran further ahead than it may";
  for (size_t i = 1; i < kCount; ++i) EXPECT_TRUE(log.read.count(i)) << "item " << i;
}

TEST(ReadAhead, ClaimWaitsUntilTheHelperHasLeftTheItem) {
  std::atomic<bool> started{false}, ownerCalling{false}, claimed{false}, claimedDuringRead{false};
  std::thread owner;
  {
    ReadAhead ahead(3, 2, [&](size_t i) {
      if (i != 0) return;
      started = true;
      // The owner claims this item meanwhile; it must not get it before the read ends.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!ownerCalling && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      const auto watch = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (std::chrono::steady_clock::now() < watch)
        if (claimed) claimedDuringRead = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!started && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(started) << "the helper never started the first item";
    owner = std::thread([&] {
      ownerCalling = true;
      ahead.Claim(0);
      claimed = true;
    });
    owner.join();
  }
  EXPECT_TRUE(claimed);
  EXPECT_FALSE(claimedDuringRead) << "the owner got the item while the helper was still reading it";
}

TEST(ReadAhead, AnOwnerThatStopsEarlyEndsTheHelperWithoutReadingTheRest) {
  constexpr size_t kCount = 1000, kDepth = 2;
  Log log;
  {
    ReadAhead ahead(kCount, kDepth, [&](size_t i) { log.Read(i); });
    ahead.Claim(0);
    log.Claimed(0);
    ASSERT_TRUE(log.WaitForRead(kDepth));
  }
  // Gone with the scope, having read no further than the depth allowed.
  EXPECT_LE(log.read.size(), kDepth + 1);
  EXPECT_TRUE(log.faults.empty());
}

// A pool of helpers reads several items at once, yet no item twice, none the
// owner has claimed, none further ahead than the depth; each knows which it is.
TEST(ReadAhead, APoolReadsSeveralItemsAtOnceButNoneTwiceOrAfterItsClaim) {
  constexpr size_t kCount = 200, kDepth = 4, kThreads = 3;
  Log log;
  std::mutex mutex;
  std::condition_variable changed;
  size_t inFlight = 0, mostInFlight = 0, started = 0;
  std::set<size_t> workers;
  {
    ReadAhead ahead(
        kCount, kDepth,
        [&](size_t i) {
          log.Read(i);
          std::unique_lock<std::mutex> lock(mutex);
          workers.insert(ReadAhead::Worker());
          mostInFlight = std::max(mostInFlight, ++inFlight);
          changed.notify_all();
          // The first reads wait for each other: only a pool reads them together. (The
          // first reads, not the first items: the owner may claim item 0 before any
          // helper starts it.)
          if (started++ < kThreads)
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return mostInFlight >= kThreads; });
          --inFlight;
        },
        kThreads);
    for (size_t i = 0; i < kCount; ++i) {
      ahead.Claim(i);
      log.Claimed(i);
      if (i + 1 < kCount) {
        ASSERT_TRUE(log.WaitForRead(i + 1)) << "item " << i + 1 << " was never read ahead";
      }
    }
  }
  EXPECT_EQ(mostInFlight, kThreads) << "the helpers did not read at once";
  EXPECT_EQ(workers, (std::set<size_t>{0, 1, 2}));
  EXPECT_TRUE(log.faults.empty()) << "a helper read item " << log.faults.front() << " twice or after its claim";
  EXPECT_LE(log.furthestAhead, kDepth) << "the helpers ran further ahead than they may";
  for (size_t i = 1; i < kCount; ++i) EXPECT_TRUE(log.read.count(i)) << "item " << i;
}

// A claim waits for every helper on an item up to it, not only for one of them.
TEST(ReadAhead, ClaimWaitsUntilEveryHelperHasLeftTheItemsUpToIt) {
  constexpr size_t kThreads = 3;
  std::mutex mutex;
  std::condition_variable changed;
  std::set<size_t> reading;
  size_t mostInFlight = 0;
  bool ownerCalling = false;
  std::set<size_t> readingAtClaim;
  {
    ReadAhead ahead(
        kThreads + 1, kThreads,
        [&](size_t i) {
          std::unique_lock<std::mutex> lock(mutex);
          reading.insert(i);
          mostInFlight = std::max(mostInFlight, reading.size());
          changed.notify_all();
          // All three are read while the owner claims the last of them; they end one
          // after another, the first item last.
          changed.wait_for(lock, std::chrono::seconds(10), [&] { return ownerCalling; });
          lock.unlock();
          const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(40 * (kThreads - i));
          while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
          lock.lock();
          reading.erase(i);
          changed.notify_all();
        },
        kThreads);
    {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return mostInFlight == kThreads; }))
          << "the helpers never read the first items together";
      ownerCalling = true;
      changed.notify_all();
    }
    ahead.Claim(kThreads - 1);
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i : reading)
      if (i < kThreads) readingAtClaim.insert(i);  // the item after them may be read by now
  }
  EXPECT_TRUE(readingAtClaim.empty()) << "the owner got its items while item " << *readingAtClaim.begin()
                                      << " was still being read";
}

}  // namespace
