/*
 * Checks that ImageLoadGate lets loads share the gate while an exclusive holder waits for them to
 * finish and then keeps new ones out. Loads enter through SharedHold or the AcquireShared and
 * ReleaseShared pair, and LockExclusive ties an exclusive hold to an ExclusiveHolder whose scope
 * ends it. Each test runs the side that must block on a second thread and watches an atomic flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "KIV/KIVLoadGate.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the condition holds.
template <typename F>
bool Eventually(F condition) {
  // 500 rounds of 10 ms give a condition about five seconds, so a stuck gate fails the test.
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

void LoadThatThrows(ImageLoadGate& gate) {
  ImageLoadGate::SharedHold hold(gate);
  throw std::runtime_error("decoder failed");
}

}  // namespace

TEST(LoadGate, ExclusiveHoldKeepsNewLoadsOutUntilReleased) {
  ImageLoadGate gate;
  std::atomic<bool> loadRan{false};
  // Declared outside the holder's block because it can be joined only after the holder is gone.
  std::thread loader;
  {
    ImageLoadGate::ExclusiveHolder holder;
    ImageLoadGate::LockExclusive(holder, gate);  // no load running: at once
    EXPECT_TRUE(holder.IsHeld());
    loader = std::thread([&] {
      ImageLoadGate::SharedHold hold(gate);
      loadRan = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(loadRan.load());
    // The holder's own thread may load meanwhile.
    {
      ImageLoadGate::SharedHold own(gate);
      // The count is 1, not 2: the load waiting on the other thread is not counted until it gets
      // in.
      EXPECT_EQ(gate.GetLoadCount(), 1);
    }
  }
  EXPECT_TRUE(Eventually([&] { return loadRan.load(); }));
  loader.join();
  EXPECT_EQ(gate.GetLoadCount(), 0);
}

TEST(LoadGate, ExclusiveWaitsForEveryRunningLoad) {
  ImageLoadGate gate;
  ImageLoadGate::AcquireShared(gate);
  ImageLoadGate::AcquireShared(gate);
  std::atomic<bool> writing{false};
  std::thread writer([&] {
    ImageLoadGate::ExclusiveHolder holder;
    ImageLoadGate::LockExclusive(holder, gate);
    writing = true;
    EXPECT_EQ(gate.GetLoadCount(), 0);
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(writing.load());
  ImageLoadGate::ReleaseShared(gate);
  std::this_thread::sleep_for(50ms);
  // One of the two loads is still running, so a single release must not admit the writer.
  EXPECT_FALSE(writing.load());
  ImageLoadGate::ReleaseShared(gate);
  EXPECT_TRUE(Eventually([&] { return writing.load(); }));
  writer.join();
}

TEST(LoadGate, LoadThatThrowsStillReleases) {
  ImageLoadGate gate;
  EXPECT_THROW(LoadThatThrows(gate), std::runtime_error);
  EXPECT_EQ(gate.GetLoadCount(), 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    ImageLoadGate::ExclusiveHolder holder;
    ImageLoadGate::LockExclusive(holder, gate);
    done = true;
  });
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
  writer.join();

  // An exception inside the exclusive holder's scope releases it too.
  try {
    ImageLoadGate::ExclusiveHolder holder;
    ImageLoadGate::LockExclusive(holder, GetImageLoadGate());
    throw std::runtime_error("write failed");
  } catch (const std::runtime_error&) {
  }
  std::atomic<bool> loaded{false};
  std::thread loader([&] {
    ImageLoadGate::SharedHold hold(GetImageLoadGate());
    loaded = true;
  });
  EXPECT_TRUE(Eventually([&] { return loaded.load(); }));
  loader.join();
}
