// ThreadSafeQueue: order, exceptions, time-outs and many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/ThreadSafeQueue.h"

TEST(ThreadSafeQueue, FirstInFirstOut) {
  ThreadSafeQueue<std::string> q;
  EXPECT_TRUE(q.empty());
  q.add("a");
  q.add("b");
  EXPECT_FALSE(q.empty());
  std::string out;
  q.remove(out);
  EXPECT_EQ(out, "a");
  // The element is already queued, so a time-out of 0 is no obstacle: wait_remove hands it over
  // without waiting and without throwing.
  q.wait_remove(out, 0);
  EXPECT_EQ(out, "b");
  EXPECT_TRUE(q.empty());
}

TEST(ThreadSafeQueue, RemoveOnEmptyThrows) {
  ThreadSafeQueue<int> q;
  int out = 7;
  try {
    q.remove(out);
    // FAIL returns from the test function, so the check of out after the handlers is reached only
    // by way of the expected exception.
    FAIL() << "no exception";
  } catch (const ThreadSafeQueueTimeout&) {
    // Handlers are tried in order, so a time-out is caught here first even if its type shares a
    // base with the one below.
    FAIL() << "a time-out is not what remove throws";
  } catch (const ThreadSafeQueueException& e) {
    EXPECT_STREQ(e.what(), "ThreadSafeQueue: remove called on empty queue");
    EXPECT_EQ(e.GetMessage(), "ThreadSafeQueue: remove called on empty queue");
  }
  EXPECT_EQ(out, 7);
}

TEST(ThreadSafeQueue, TimeOutsOnAnEmptyQueue) {
  ThreadSafeQueue<int> q;
  // 0 gives up at once and 20 waits a little. -5 shows that a negative value does not by itself
  // mean waiting without limit, as -1 does in the cases below.
  for (int timeout : {0, 20, -5}) {
    int out = 7;
    try {
      q.wait_remove(out, timeout);
      FAIL() << "no time-out for " << timeout;
    } catch (const ThreadSafeQueueTimeout& e) {
      EXPECT_STREQ(e.what(), "ThreadSafeQueue: wait_remove timeout expired");
      const DynWindowException& base = e;  // callers may catch the base
      EXPECT_EQ(base.GetMessage(), "ThreadSafeQueue: wait_remove timeout expired");
    }
    EXPECT_EQ(out, 7);
  }
}

TEST(ThreadSafeQueue, WaitWithoutTimeOutGetsALaterElement) {
  ThreadSafeQueue<int> q;
  std::thread producer([&q] {
    // The pause normally lets the main thread reach the wait while the queue is still empty; the
    // result is the same if the add comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.add(42);
  });
  int out = 0;
  q.wait_remove(out, -1);
  EXPECT_EQ(out, 42);
  producer.join();

  std::thread again([&q] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    q.add(43);
  });
  q.wait_remove(out, 60000);  // a long time-out that the add ends early
  EXPECT_EQ(out, 43);
  again.join();
}

TEST(ThreadSafeQueue, DeadlineArithmetic) {
  struct Case {
    time_t sec;
    long nsec;
    int ms;
    time_t wantSec;
    long wantNsec;
  };
  // In the second row 1500 ms is 1 s and 500000000 ns. Added to 5 s 500000000 ns that makes 6 s
  // and 1000000000 ns, which carries to 7 s and 0 ns. The -1 row borrows instead: 5 s less 1000000
  // ns is 4 s and 999000000 ns.
  const Case cases[] = {
      {5, 999000000, 1, 6, 0},           // nanoseconds add up to exactly one second
      {5, 500000000, 1500, 7, 0},
      {0, 0, 2500, 2, 500000000},
      {10, 999999999, 999, 11, 998999999},
      {5, 0, -1, 4, 999000000},          // negative: a deadline in the past, still normalised
      {5, 0, 0, 5, 0},
  };
  for (const Case& c : cases) {
    struct timespec start = {c.sec, c.nsec}, out = {};
    AddMillisecondsToTimespec(start, c.ms, out);
    EXPECT_EQ(out.tv_sec, c.wantSec) << c.ms;
    EXPECT_EQ(out.tv_nsec, c.wantNsec) << c.ms;
  }
  struct timespec now, deadline;
  clock_gettime(CLOCK_REALTIME, &now);
  MakeAbsoluteTimeout(3000, deadline);
  // now is read before the deadline is made, so the deadline should lie about 3 s on; the bound of
  // 2 leaves slack.
  EXPECT_GE(deadline.tv_sec, now.tv_sec + 2);
  // The POSIX timed waits refuse a timespec whose nanoseconds reach a full second.
  EXPECT_LT(deadline.tv_nsec, 1000000000);
}

TEST(ThreadSafeQueue, ManyProducersAndConsumers) {
  ThreadSafeQueue<int> q;
  constexpr int kProducers = 4, kEach = 1000;
  std::atomic<long> sum{0};
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&q, p] {
      // Producer p adds p * 1000 + 1 to p * 1000 + 1000. Together the four cover 1 to 4000 once
      // each, and 0 stays free as the stop marker.
      for (int i = 1; i <= kEach; ++i) q.add(p * kEach + i);
    });
  for (int c = 0; c < 4; ++c)
    threads.emplace_back([&] {
      for (;;) {
        int v;
        q.wait_remove(v, -1);
        if (v == 0) return;  // stop marker
        sum += v;
        ++taken;
      }
    });
  // The producers are joined before the markers go in. First in, first out then puts the markers
  // behind the last value, so no consumer stops while values are left.
  for (int p = 0; p < kProducers; ++p) threads[size_t(p)].join();
  // A consumer returns on the first marker it takes, so there has to be one for each; with fewer,
  // a join below would wait forever.
  for (int c = 0; c < 4; ++c) q.add(0);
  for (size_t t = kProducers; t < threads.size(); ++t) threads[t].join();
  long n = kProducers * kEach;
  EXPECT_EQ(taken.load(), n);
  // The sum of 1 to 4000 is 8002000. Count and sum together show that nothing was lost or handed
  // out twice.
  EXPECT_EQ(sum.load(), n * (n + 1) / 2);
}
