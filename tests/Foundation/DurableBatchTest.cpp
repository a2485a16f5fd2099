// A batch of copies: names taken only at the commit, never over a file, and a
// photo whose rename fails keeps no final name and leaves no work file.
#include "Foundation/DurableBatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

}  // namespace
