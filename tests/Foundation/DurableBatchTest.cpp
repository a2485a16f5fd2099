// A batch of copies: names taken only at the commit, never over a file, and a
// photo whose rename fails keeps no final name and leaves no work file.
#include "Foundation/DurableBatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  std::string path = sktest::MakeTempDir("batch");
  std::string at(const std::string& name) const { return path + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const { sktest::WriteFile(at(name), bytes); }
  bool has(const std::string& name) const { return fs::exists(at(name)); }
};

TEST(DurableBatch, ANameIsTakenOnlyAtTheCommitAndOnlyOnce) {
  Folder f;
  f.put(".tmp_a.JPG", "a");
  f.put(".tmp_b.JPG", "b");
  f.put("TAKEN.JPG", "old");
  DurableBatch batch;
  EXPECT_EQ(batch.QueueRename(f.at(".tmp_a.JPG"), f.at("IMG_1.JPG"), false), 0);
  // Queued: taken for the next copy, but not on the disk before the flush.
  EXPECT_TRUE(batch.IsQueued(f.at("IMG_1.JPG")));
  EXPECT_FALSE(f.has("IMG_1.JPG"));
  EXPECT_EQ(batch.QueueRename(f.at(".tmp_b.JPG"), f.at("IMG_1.JPG"), false), EEXIST);
  EXPECT_EQ(batch.QueueRename(f.at(".tmp_b.JPG"), f.at("TAKEN.JPG"), false), EEXIST);
  EXPECT_EQ(batch.QueueRename(f.at(".tmp_b.JPG"), f.at("IMG_2.JPG"), false), 0);
  std::vector<bool> heard;
  batch.EndGroup([&](bool ok) { heard.push_back(ok); });
  EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
  EXPECT_EQ(heard, std::vector<bool>{true});
  EXPECT_EQ(sktest::ReadFile(f.at("IMG_1.JPG")), "a");
  EXPECT_EQ(sktest::ReadFile(f.at("IMG_2.JPG")), "b");
  EXPECT_EQ(sktest::ReadFile(f.at("TAKEN.JPG")), "old");
  EXPECT_FALSE(f.has(".tmp_a.JPG"));
  EXPECT_FALSE(batch.IsQueued(f.at("IMG_1.JPG")));
}

// A name taken by someone else between the queue and the commit: that photo alone
// fails, its other file goes back and away, the photos beside it are named.
TEST(DurableBatch, AFailedRenameUndoesItsPhotoAlone) {
  Folder f;
  for (const char* name : {".tmp_1.JPG", ".tmp_1.CR2", ".tmp_2.JPG", ".tmp_3.JPG"}) f.put(name, name);
  DurableBatch batch;
  std::vector<bool> heard;
  auto group = [&](std::vector<std::pair<std::string, std::string>> renames) {
    for (auto& [from, to] : renames) ASSERT_EQ(batch.QueueRename(f.at(from), f.at(to), false), 0) << to;
    batch.EndGroup([&](bool ok) { heard.push_back(ok); });
  };
  group({{".tmp_1.JPG", "A.JPG"}, {".tmp_1.CR2", "A.CR2"}});
  group({{".tmp_2.JPG", "B.JPG"}});
  group({{".tmp_3.JPG", "C.JPG"}});
  f.put("A.CR2", "someone else's");
  EXPECT_FALSE(batch.Commit());
  EXPECT_NE(batch.LastFailure().find("A.CR2"), std::string::npos) << batch.LastFailure();
  EXPECT_EQ(heard, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(f.has("A.JPG"));
  EXPECT_EQ(sktest::ReadFile(f.at("A.CR2")), "someone else's");
  EXPECT_FALSE(f.has(".tmp_1.JPG"));
  EXPECT_FALSE(f.has(".tmp_1.CR2"));
  EXPECT_EQ(sktest::ReadFile(f.at("B.JPG")), ".tmp_2.JPG");
  EXPECT_EQ(sktest::ReadFile(f.at("C.JPG")), ".tmp_3.JPG");
}

TEST(DurableBatch, TheFirstBatchesGrowToTheLimit) {
  Folder f;
  DurableBatch batch(DurableBatch::Limits{5, 1ull << 40});
  std::vector<size_t> sizes;
  int n = 0;
  for (int round = 0; round < 5; ++round) {
    size_t queued = 0;
    while (!batch.Full()) {
      const std::string work = ".tmp_" + std::to_string(++n) + ".JPG";
      f.put(work, "x");
      ASSERT_EQ(batch.QueueRename(f.at(work), f.at("IMG_" + std::to_string(n) + ".JPG"), false), 0);
      batch.EndGroup(nullptr);
      ++queued;
    }
    sizes.push_back(queued);
    ASSERT_TRUE(batch.Commit());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 4, 5, 5}));
  for (int i = 1; i <= n; ++i) EXPECT_TRUE(f.has("IMG_" + std::to_string(i) + ".JPG")) << i;
}

// While a batch defers, the thread's current batch is it; outside, none.
TEST(DurableBatch, DeferringIsForTheScopeOnly) {
  DurableBatch batch;
  EXPECT_EQ(DurableBatch::Current(), nullptr);
  {
    DurableBatch::Deferring deferring(&batch);
    EXPECT_EQ(DurableBatch::Current(), &batch);
    {
      DurableBatch::Deferring none(nullptr);
      EXPECT_EQ(DurableBatch::Current(), nullptr);
    }
    EXPECT_EQ(DurableBatch::Current(), &batch);
  }
  EXPECT_EQ(DurableBatch::Current(), nullptr);
}

// A sent batch lands while the next one fills: its names stay taken until it has
// landed, its callbacks are heard on the owner's thread at the next send or
// commit, and a failure of it is told then, naming the file.
TEST(DurableBatch, ASentBatchKeepsItsNamesAndIsHeardOnTheOwnersThread) {
  Folder f;
  for (const char* name : {".tmp_1.JPG", ".tmp_2.JPG", ".tmp_3.JPG", ".tmp_4.JPG"}) f.put(name, name);
  DurableBatch batch(DurableBatch::Limits{1, 1ull << 40});  // no small first batches
  const std::thread::id owner = std::this_thread::get_id();
  std::vector<std::pair<std::string, bool>> heard;
  bool onOwner = true;
  auto group = [&](const std::string& from, const std::string& to) {
    ASSERT_EQ(batch.QueueRename(f.at(from), f.at(to), false), 0) << to;
    batch.EndGroup([&, to](bool ok) {
      onOwner = onOwner && std::this_thread::get_id() == owner;
      heard.emplace_back(to, ok);
    });
  };
  group(".tmp_1.JPG", "A.JPG");
  EXPECT_TRUE(batch.Send());
  EXPECT_TRUE(heard.empty());
  // Taken while in flight, whether or not it has landed yet.
  EXPECT_TRUE(batch.IsQueued(f.at("A.JPG")));
  EXPECT_EQ(batch.QueueRename(f.at(".tmp_2.JPG"), f.at("A.JPG"), false), EEXIST);
  group(".tmp_2.JPG", "B.JPG");
  // Sending the second hears the first.
  EXPECT_TRUE(batch.Send()) << batch.LastFailure();
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"A.JPG", true}}));
  EXPECT_FALSE(batch.IsQueued(f.at("A.JPG")));
  EXPECT_EQ(sktest::ReadFile(f.at("A.JPG")), ".tmp_1.JPG");
  group(".tmp_3.JPG", "D.JPG");
  ASSERT_EQ(batch.QueueRename(f.at(".tmp_4.JPG"), f.at("E.JPG"), false), 0);
  ::unlink(f.at(".tmp_4.JPG").c_str());  // vanishes before its flush
  batch.EndGroup([&](bool ok) { heard.emplace_back("E.JPG", ok); });
  EXPECT_TRUE(batch.Send());
  // The failed batch is told at the commit that follows, which lands all that is left.
  EXPECT_FALSE(batch.Commit());
  EXPECT_NE(batch.LastFailure().find(".tmp_4.JPG"), std::string::npos) << batch.LastFailure();
  EXPECT_TRUE(onOwner);
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{
                       {"A.JPG", true}, {"B.JPG", true}, {"D.JPG", false}, {"E.JPG", false}}));
  EXPECT_EQ(sktest::ReadFile(f.at("B.JPG")), ".tmp_2.JPG");
  EXPECT_FALSE(f.has("D.JPG"));
  EXPECT_FALSE(f.has(".tmp_3.JPG"));
  EXPECT_TRUE(batch.Empty());
}

// What must be on the disk before a batch's names (the ingest's journal) is asked
// for once per landing, by a commit or a send, before any of its names is taken;
// never by a poll or for an empty batch.
TEST(DurableBatch, WhatGoesBeforeTheNamesIsAskedOncePerLanding) {
  Folder f;
  DurableBatch batch(DurableBatch::Limits{1, 1ull << 40});  // no small first batches
  std::vector<std::string> asked;  // per call, the names on the disk then
  batch.SetBeforeLanding([&] {
    std::string taken;
    for (const char* name : {"A.JPG", "B.JPG", "C.JPG", "D.JPG"})
      if (f.has(name)) taken += name;
    asked.push_back(taken);
  });
  auto photo = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      f.put(".tmp_" + name, name);
      ASSERT_EQ(batch.QueueRename(f.at(".tmp_" + name), f.at(name), false), 0) << name;
    }
    batch.EndGroup(nullptr);
  };
  EXPECT_TRUE(batch.Commit());  // nothing to land
  EXPECT_TRUE(asked.empty());
  photo({"A.JPG", "B.JPG"});
  EXPECT_TRUE(batch.Poll());
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
  EXPECT_EQ(asked, std::vector<std::string>{""});
  photo({"C.JPG"});
  EXPECT_TRUE(batch.Send());
  photo({"D.JPG"});
  EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
  // The commit waits for the batch in flight first: C is named when D's turn is asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"", "A.JPGB.JPG", "A.JPGB.JPGC.JPG"}));
  EXPECT_TRUE(f.has("D.JPG"));
  batch.SetBeforeLanding(nullptr);
  photo({"E.JPG"});
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(asked.size(), 3u);
}

// A batch destroyed with one in flight lands it and the rest before it goes.
TEST(DurableBatch, ABatchInFlightLandsBeforeTheBatchGoes) {
  Folder f;
  f.put(".tmp_1.JPG", "1");
  f.put(".tmp_2.JPG", "2");
  std::vector<bool> heard;
  {
    DurableBatch batch(DurableBatch::Limits{1, 1ull << 40});
    ASSERT_EQ(batch.QueueRename(f.at(".tmp_1.JPG"), f.at("A.JPG"), false), 0);
    batch.EndGroup([&](bool ok) { heard.push_back(ok); });
    EXPECT_TRUE(batch.Send());
    ASSERT_EQ(batch.QueueRename(f.at(".tmp_2.JPG"), f.at("B.JPG"), false), 0);
    batch.EndGroup([&](bool ok) { heard.push_back(ok); });
  }
  EXPECT_EQ(heard, (std::vector<bool>{true, true}));
  EXPECT_EQ(sktest::ReadFile(f.at("A.JPG")), "1");
  EXPECT_EQ(sktest::ReadFile(f.at("B.JPG")), "2");
}

// The small first batches land when sent; a later one lands in the background and
// Poll tells it once it has, without waiting for the next send.
TEST(DurableBatch, TheFirstBatchesLandAtOnceAndALaterOneIsToldWhenItHasLanded) {
  Folder f;
  DurableBatch batch(DurableBatch::Limits{2, 1ull << 40});
  std::vector<std::string> heard;
  auto one = [&](const std::string& name) {
    f.put(".tmp_" + name, name);
    ASSERT_EQ(batch.QueueRename(f.at(".tmp_" + name), f.at(name), false), 0);
    batch.EndGroup([&, name](bool ok) {
      if (ok) heard.push_back(name);
    });
  };
  one("A.JPG");
  ASSERT_TRUE(batch.Full());
  EXPECT_TRUE(batch.Send());
  EXPECT_EQ(heard, std::vector<std::string>{"A.JPG"});
  EXPECT_TRUE(f.has("A.JPG"));
  one("B.JPG");
  one("C.JPG");
  ASSERT_TRUE(batch.Full());
  EXPECT_TRUE(batch.Send());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (heard.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    EXPECT_TRUE(batch.Poll());
    std::this_thread::yield();
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"A.JPG", "B.JPG", "C.JPG"}));
  EXPECT_EQ(sktest::ReadFile(f.at("C.JPG")), "C.JPG");
  EXPECT_FALSE(batch.IsQueued(f.at("C.JPG")));
}

// Two batches may be in flight: a send does not wait for a batch still landing
// (here one whose work file is a pipe, whose flush waits for a writer), the one
// after it lands meanwhile, and both are told in the order sent; a third send
// waits for the oldest.
TEST(DurableBatch, TwoBatchesLandAtOnceAndAreToldInTheOrderSent) {
  Folder f;
  ASSERT_EQ(::mkfifo(f.at(".tmp_A.JPG").c_str(), 0644), 0);
  f.put(".tmp_B.JPG", "B");
  f.put(".tmp_C.JPG", "C");
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false, released = false;
  // Holds the first batch's flush until told (or a deadline passes).
  std::thread writer([&] {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
      released = true;
    }
    // Opened once the flush has it open for reading (never blocks when it has not).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const int fd = ::open(f.at(".tmp_A.JPG").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::yield();
    }
  });
  std::vector<std::string> heard;
  {
    DurableBatch batch(DurableBatch::Limits{1, 1ull << 40, 2});
    auto one = [&](const std::string& name) {
      ASSERT_EQ(batch.QueueRename(f.at(".tmp_" + name), f.at(name), false), 0) << name;
      batch.EndGroup([&, name](bool ok) { heard.push_back(name + (ok ? "" : " failed")); });
    };
    one("A.JPG");
    EXPECT_TRUE(batch.Send());
    one("B.JPG");
    EXPECT_TRUE(batch.Send());
    {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_FALSE(released) << "the second send waited for the first batch to land";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!f.has("B.JPG") && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(sktest::ReadFile(f.at("B.JPG")), "B") << "the second batch did not land while the first was landing";
    EXPECT_TRUE(batch.Poll());
    EXPECT_TRUE(heard.empty()) << "a batch was told before the one sent before it";
    EXPECT_TRUE(batch.IsQueued(f.at("A.JPG")));
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    changed.notify_all();
    // The second batch's file has its name, but its folder may still be flushing:
    // wait until both have landed (told in order), then send the third.
    const auto landed = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (heard.size() < 2 && std::chrono::steady_clock::now() < landed) {
      EXPECT_TRUE(batch.Poll()) << batch.LastFailure();
      std::this_thread::yield();
    }
    one("C.JPG");
    EXPECT_TRUE(batch.Send()) << batch.LastFailure();
    EXPECT_EQ(heard, (std::vector<std::string>{"A.JPG", "B.JPG"}));
    EXPECT_FALSE(batch.IsQueued(f.at("A.JPG")));
    EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
  }
  writer.join();
  EXPECT_EQ(heard, (std::vector<std::string>{"A.JPG", "B.JPG", "C.JPG"}));
  EXPECT_TRUE(fs::is_fifo(f.at("A.JPG")));
  EXPECT_FALSE(f.has(".tmp_A.JPG"));
  EXPECT_EQ(sktest::ReadFile(f.at("C.JPG")), "C");
}

// Two threads copying into one batch at once (an ingest's two destinations): each
// name goes to one of them, never to both, and every copy of both lands whole.
TEST(DurableBatch, TwoThreadsCopyingIntoOneBatchEachTakeANameOnce) {
  Folder f;
  constexpr int kNames = 300;
  for (int i = 0; i < kNames; ++i)
    for (const char* side : {"a", "b"}) f.put(".tmp_" + std::string(side) + std::to_string(i), side);
  DurableBatch batch(DurableBatch::Limits{1u << 20, 1ull << 40});
  std::vector<int> won[2], lost[2];
  auto copier = [&](int side) {
    DurableBatch::Deferring deferring(&batch);
    const std::string mine = side ? "b" : "a";
    for (int i = 0; i < kNames; ++i) {
      const std::string work = f.at(".tmp_" + mine + std::to_string(i));
      const int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_TRUE(DurableBatch::Current()->DeferSync(fd));
      ::close(fd);
      const int taken = batch.QueueRename(work, f.at("IMG_" + std::to_string(i) + ".JPG"), false);
      if (taken == 0) {
        won[side].push_back(i);
      } else {
        EXPECT_EQ(taken, EEXIST);
        lost[side].push_back(i);
        EXPECT_EQ(batch.QueueRename(work, f.at("IMG_" + std::to_string(i) + "_" + mine + ".JPG"), false), 0);
      }
    }
  };
  std::thread a(copier, 0), b(copier, 1);
  a.join();
  b.join();
  EXPECT_EQ(won[0].size() + won[1].size(), static_cast<size_t>(kNames));
  EXPECT_EQ(lost[0].size() + lost[1].size(), static_cast<size_t>(kNames));
  int told = 0;
  batch.EndGroup([&](bool ok) {
    EXPECT_TRUE(ok);
    ++told;
  });
  ASSERT_TRUE(batch.Commit()) << batch.LastFailure();
  EXPECT_EQ(told, 1);
  for (int side = 0; side < 2; ++side) {
    const std::string mine = side ? "b" : "a";
    for (int i : won[side]) EXPECT_EQ(sktest::ReadFile(f.at("IMG_" + std::to_string(i) + ".JPG")), mine) << i;
    for (int i : lost[side])
      EXPECT_EQ(sktest::ReadFile(f.at("IMG_" + std::to_string(i) + "_" + mine + ".JPG")), mine) << i;
  }
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(f.path)) {
    EXPECT_NE(e.path().filename().string().rfind(".tmp_", 0), 0u) << e.path();
    ++files;
  }
  EXPECT_EQ(files, 2u * kNames);
}

}  // namespace

TEST(DurableBatch, AFoldersNameLimitIsAskedOnceForTheBatchsLife) {
  DurableBatch batch;
  int asked = 0;
  auto ask = [&asked](size_t limit) {
    return [&asked, limit] {
      ++asked;
      return limit;
    };
  };
  EXPECT_EQ(batch.NameLimit("/photos/a", ask(255)), 255u);
  EXPECT_EQ(batch.NameLimit("/photos/a", ask(1)), 255u);
  EXPECT_EQ(batch.NameLimit("/photos/b", ask(143)), 143u);
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(batch.NameLimit("/photos/a", ask(1)), 255u);
  EXPECT_EQ(asked, 2);
}

namespace {

// The process's flush kind for one test's life.
struct FlushKindScope {
  DurableBatch::Flush old = DurableBatch::FlushKind();
  explicit FlushKindScope(DurableBatch::Flush kind) { DurableBatch::SetFlushKind(kind); }
  ~FlushKindScope() { DurableBatch::SetFlushKind(old); }
};

const struct {
  const char* name;
  DurableBatch::Flush kind;
} kFlushKinds[] = {
    {"each file", DurableBatch::Flush::kFiles},
    {"whole file system", DurableBatch::Flush::kFileSystem},
    {"whole where local", DurableBatch::Flush::kLocalFileSystem},
};

}  // namespace

// However a batch is flushed, its copies in two folders and a file the file layer
// kept open take their names; a work file gone before the flush fails the batch,
// naming it, and leaves no final name.
TEST(DurableBatch, EveryWayOfFlushingNamesTheCopiesAndNoticesAVanishedOne) {
  for (const auto& c : kFlushKinds) {
    SCOPED_TRACE(c.name);
    FlushKindScope scope(c.kind);
    Folder a, b;
    a.put(".tmp_1.JPG", "1");
    a.put(".tmp_2.JPG", "2");
    b.put(".tmp_3.JPG", "3");
    b.put("kept.xmp", "x");
    {
      DurableBatch batch;
      const int kept = ::open(b.at("kept.xmp").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(kept, 0);
      EXPECT_TRUE(batch.DeferSync(kept));
      ::close(kept);
      std::vector<bool> heard;
      for (auto [folder, from, to] : {std::tuple{&a, ".tmp_1.JPG", "A.JPG"}, std::tuple{&a, ".tmp_2.JPG", "B.JPG"},
                                      std::tuple{&b, ".tmp_3.JPG", "C.JPG"}}) {
        ASSERT_EQ(batch.QueueRename(folder->at(from), folder->at(to), false), 0) << to;
        batch.EndGroup([&](bool ok) { heard.push_back(ok); });
      }
      EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
      EXPECT_EQ(heard, (std::vector<bool>{true, true, true}));
      EXPECT_EQ(sktest::ReadFile(a.at("A.JPG")), "1");
      EXPECT_EQ(sktest::ReadFile(a.at("B.JPG")), "2");
      EXPECT_EQ(sktest::ReadFile(b.at("C.JPG")), "3");
      EXPECT_TRUE(batch.Empty());
    }
    a.put(".tmp_4.JPG", "4");
    b.put(".tmp_5.JPG", "5");
    DurableBatch batch;
    ASSERT_EQ(batch.QueueRename(a.at(".tmp_4.JPG"), a.at("D.JPG"), false), 0);
    ASSERT_EQ(batch.QueueRename(b.at(".tmp_5.JPG"), b.at("E.JPG"), false), 0);
    ::unlink(b.at(".tmp_5.JPG").c_str());
    bool told = true;
    batch.EndGroup([&](bool ok) { told = ok; });
    EXPECT_FALSE(batch.Commit());
    EXPECT_FALSE(told);
    EXPECT_NE(batch.LastFailure().find(".tmp_5.JPG"), std::string::npos) << batch.LastFailure();
    EXPECT_FALSE(a.has("D.JPG"));
    EXPECT_FALSE(b.has("E.JPG"));
    EXPECT_FALSE(a.has(".tmp_4.JPG"));
  }
}

// A local file system is flushed whole by default; a file system of the kernel's
// own (as a network one would be) is flushed file by file.
TEST(DurableBatch, TheWholeFileSystemIsFlushedWhereTheKindSaysSo) {
  const std::string local = sktest::MakeTempDir("flush");
  const struct {
    DurableBatch::Flush kind;
    std::string folder;
    bool whole;
  } cases[] = {
      {DurableBatch::Flush::kLocalFileSystem, local, true},
      {DurableBatch::Flush::kLocalFileSystem, "/proc", false},
      {DurableBatch::Flush::kLocalFileSystem, "/sys", false},
      {DurableBatch::Flush::kLocalFileSystem, local + "/missing", false},
      {DurableBatch::Flush::kFileSystem, "/proc", true},
      {DurableBatch::Flush::kFiles, local, false},
  };
  EXPECT_EQ(DurableBatch::FlushKind(), DurableBatch::Flush::kLocalFileSystem);
  for (const auto& c : cases) {
    FlushKindScope scope(c.kind);
    EXPECT_EQ(DurableBatch::FlushesWholeFileSystem(c.folder), c.whole)
        << c.folder << " under kind " << static_cast<int>(c.kind);
  }
}

// A file handed over to go first (the ingest's journal of names) is flushed by
// the batch's landing, on the lander's thread, and closed; whether it reached the
// disk is told on the owner's thread. One that cannot be flushed is told so, and
// the batch's copies, flushed themselves, still take their names. A batch holding
// only such a file is not empty: its commit lands it.
TEST(DurableBatch, AFileThatGoesFirstIsFlushedByTheLandingAndToldOnTheOwnersThread) {
  const struct {
    const char* name;
    DurableBatch::Flush kind;
    bool flushable;  // false: a descriptor no flush can take
    bool sent;
    bool told;
  } cases[] = {
      {"each file, committed", DurableBatch::Flush::kFiles, true, false, true},
      {"each file, sent", DurableBatch::Flush::kFiles, true, true, true},
      {"each file, not flushable", DurableBatch::Flush::kFiles, false, false, false},
      {"whole file system, sent", DurableBatch::Flush::kFileSystem, true, true, true},
      // The file system's one flush answers for every file on it.
      {"whole file system, not flushable", DurableBatch::Flush::kFileSystem, false, false, true},
      {"whole where local, sent", DurableBatch::Flush::kLocalFileSystem, true, true, true},
  };
  const std::thread::id owner = std::this_thread::get_id();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlushKindScope scope(c.kind);
    Folder f;
    f.put("journal", "copy\tA.JPG\n");
    f.put(".tmp_1.JPG", "1");
    f.put(".tmp_2.JPG", "2");
    DurableBatch batch(DurableBatch::Limits{1, 1ull << 40});  // no small first batches
    std::vector<std::pair<bool, bool>> told;                  // (flushed, on the owner's thread)
    auto handOver = [&] {
      const int fd = ::open(f.at("journal").c_str(), (c.flushable ? O_RDONLY : O_PATH) | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      struct stat before {};
      EXPECT_EQ(::fstat(fd, &before), 0);
      batch.FlushFirst(fd, [&told, owner](bool ok) { told.emplace_back(ok, std::this_thread::get_id() == owner); });
      EXPECT_FALSE(batch.Empty());
      return std::make_pair(fd, before.st_ino);
    };
    auto closed = [](std::pair<int, ino_t> handed) {
      struct stat now {};
      return ::fstat(handed.first, &now) != 0 || now.st_ino != handed.second;
    };
    // Handed over by the action that runs as the batch begins to land, as the ingest does.
    std::pair<int, ino_t> handed{-1, 0};
    batch.SetBeforeLanding([&] { handed = handOver(); });
    ASSERT_EQ(batch.QueueRename(f.at(".tmp_1.JPG"), f.at("A.JPG"), false), 0);
    bool named = false;
    batch.EndGroup([&](bool ok) { named = ok; });
    EXPECT_TRUE(c.sent ? batch.Send() : batch.Commit()) << batch.LastFailure();
    EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
    EXPECT_TRUE(named);
    EXPECT_EQ(sktest::ReadFile(f.at("A.JPG")), "1");
    EXPECT_EQ(told, (std::vector<std::pair<bool, bool>>{{c.told, true}}));
    EXPECT_TRUE(closed(handed));
    // Alone in the batch, without a copy beside it: no file system is flushed whole.
    batch.SetBeforeLanding(nullptr);
    told.clear();
    handed = handOver();
    EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
    EXPECT_EQ(told, (std::vector<std::pair<bool, bool>>{{c.flushable, true}}));
    EXPECT_TRUE(closed(handed));
    EXPECT_TRUE(batch.Empty());
  }
}

// A batch flushed with its whole file system leaves its new names to the next
// batch's flush: its photos are told only once a later batch has landed (a flush
// begun after its names were given), and the last batch's photos at the commit,
// which flushes their folders. A batch flushed file by file flushes its folders
// itself and is told as it lands. Either way photos are told in the order sent.
TEST(DurableBatch, ABatchsNamesAreFlushedByTheNextBatchOrTheCommit) {
  const struct {
    const char* name;
    DurableBatch::Flush kind;
    bool carried;  // told one batch later
  } cases[] = {
      {"whole file system", DurableBatch::Flush::kFileSystem, true},
      {"each file", DurableBatch::Flush::kFiles, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlushKindScope scope(c.kind);
    Folder f;
    DurableBatch batch(DurableBatch::Limits{1, 1ull << 40});  // no small first batches
    std::vector<std::string> heard;
    int n = 0;
    // A batch of four photos, sent; returns its first name.
    auto send = [&] {
      std::string first;
      for (int i = 0; i < 4; ++i) {
        const std::string name = "IMG_" + std::to_string(++n) + ".JPG";
        f.put(".tmp_" + name, name);
        EXPECT_EQ(batch.QueueRename(f.at(".tmp_" + name), f.at(name), false), 0) << name;
        batch.EndGroup([&heard, name](bool ok) { heard.push_back(name + (ok ? "" : " failed")); });
        if (first.empty()) first = f.at(name);
      }
      EXPECT_TRUE(batch.Send()) << batch.LastFailure();
      return first;
    };
    // Polls until the batch of `first` has landed and been taken in.
    auto landed = [&](const std::string& first) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (batch.IsQueued(first) && std::chrono::steady_clock::now() < deadline) {
        EXPECT_TRUE(batch.Poll()) << batch.LastFailure();
        std::this_thread::yield();
      }
      ASSERT_FALSE(batch.IsQueued(first));
      EXPECT_TRUE(batch.Poll());
    };
    const std::vector<std::string> firstFour = {"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG", "IMG_4.JPG"};
    const std::string one = send();
    landed(one);
    EXPECT_TRUE(f.has("IMG_4.JPG"));
    EXPECT_EQ(heard, c.carried ? std::vector<std::string>{} : firstFour);
    const std::string two = send();
    landed(two);
    // The second batch's flush began after the first's names: the first is told.
    std::vector<std::string> eight = firstFour;
    for (const char* name : {"IMG_5.JPG", "IMG_6.JPG", "IMG_7.JPG", "IMG_8.JPG"}) eight.push_back(name);
    EXPECT_EQ(heard, c.carried ? firstFour : eight);
    EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
    EXPECT_EQ(heard, eight);
    EXPECT_TRUE(batch.Empty());
    for (const std::string& name : eight) EXPECT_EQ(sktest::ReadFile(f.at(name)), name);
  }
}

namespace {

size_t OpenFiles() {
  size_t open = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) ++open;
  return open;
}

}  // namespace

// Small copies fill a batch by their bytes, not by a count of a few dozen: past its
// first small batches one takes hundreds of them, and where it flushes their whole
// file system it keeps one or two of their files open, not each. A batch flushed
// file by file keeps each open, and is full at a bounded number of them.
TEST(DurableBatch, SmallCopiesFillABatchByTheirBytesWithFewFilesKeptOpen) {
  const struct {
    const char* name;
    DurableBatch::Flush kind;
    size_t held;      // copies the batch takes before it is full (300: not full yet)
    size_t keptMost;  // its open files at most, beyond those before
  } cases[] = {
      {"whole file system", DurableBatch::Flush::kFileSystem, 300, 8},
      {"whole where local", DurableBatch::Flush::kLocalFileSystem, 300, 8},
      {"each file", DurableBatch::Flush::kFiles, 64, 64 + 8},
  };
  const std::string bytes(1000, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlushKindScope scope(c.kind);
    Folder f;
    DurableBatch batch;  // the default limits
    int n = 0;
    // One small copy as the file layer makes it: written, its flush deferred, its name queued.
    auto copy = [&] {
      const std::string work = f.at(".tmp_" + std::to_string(++n) + ".JPG");
      sktest::WriteFile(work, bytes);
      const int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_TRUE(batch.DeferSync(fd));
      ::close(fd);
      EXPECT_EQ(batch.QueueRename(work, f.at("IMG_" + std::to_string(n) + ".JPG"), false), 0);
      batch.EndGroup(nullptr);
    };
    // Past the first small batches.
    for (int i = 0; i < 10; ++i) {
      copy();
      ASSERT_TRUE(batch.Commit()) << batch.LastFailure();
    }
    const size_t before = OpenFiles();
    size_t held = 0;
    while (!batch.Full() && held < 300) {
      copy();
      ++held;
    }
    EXPECT_EQ(held, c.held);
    // The disk is started on each file by a helper that closes its own descriptor
    // once it has: waited for, for a bounded time.
    size_t open = OpenFiles();
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         open > before + c.keptMost && std::chrono::steady_clock::now() < until; open = OpenFiles())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(open, before + c.keptMost);
    EXPECT_TRUE(batch.Commit()) << batch.LastFailure();
    for (int i = 1; i <= n; ++i) EXPECT_EQ(sktest::ReadFile(f.at("IMG_" + std::to_string(i) + ".JPG")), bytes) << i;
  }
}
