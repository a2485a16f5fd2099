// An ingest that finds the sort cache damaged: the cache is moved aside and filled
// again from the copies, while the copies and the incremental record are what an
// ingest with a whole cache makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The files under `root` by relative path, with their bytes.
std::map<std::string, std::string> FilesUnder(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = sktest::ReadFile(e.path().string());
  return files;
}

// The one sort cache file a run of sktool made under the test's home.
std::string FindSortCache() {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(sktest::TempRoot()))
    if (e.path().filename() == "SKSortCache_2.db") found.push_back(e.path().string());
  return found.size() == 1 ? found[0] : "";
}

TEST(IngestDamagedSortCache, TheCopiesAndTheRecordAreThoseOfAWholeCache) {
  const std::string sktool = sktest::SktoolPath();
  // A first ingest of a card makes the cache, with rows on many pages, and the
  // copies a whole cache gives of such a card.
  const std::string first = sktest::MakeTempDir("first-card");
  ASSERT_EQ(sktest::Run({sktool, "make-card", first, "60"}).exitCode, 0);
  const std::string earlier = sktest::MakeTempDir("earlier");
  const sktest::RunResult made = sktest::Run({sktool, "ingest", "--src", first, "--primary", earlier});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  const std::map<std::string, std::string> copies = FilesUnder(earlier);
  ASSERT_GE(copies.size(), 60u);
  const std::string db = FindSortCache();
  ASSERT_FALSE(db.empty()) << "no sort cache, or more than one, under " << sktest::TempRoot();
  const std::string cacheFolder = fs::path(db).parent_path().string();

  // Its pages after the first turned to garbage, as a broken disk or a power loss leaves them.
  std::string bytes = sktest::ReadFile(db);
  ASSERT_GT(bytes.size(), 4 * 4096u);
  std::mt19937 random(7);
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random() & 0xFF);
  sktest::WriteFile(db, bytes);
  std::map<std::string, std::string> others = FilesUnder(cacheFolder);
  for (auto it = others.begin(); it != others.end();)
    it = it->first.rfind("SKSortCache_2.db", 0) == 0 || fs::path(it->first).extension() == ".log" ? others.erase(it)
                                                                                                   : std::next(it);
  // The same card again, as a second one: the record of the first is left alone.
  const std::string card = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktool, "make-card", card, "60"}).exitCode, 0);
  const std::map<std::string, std::string> photos = FilesUnder(card);
  const std::string primary = sktest::MakeTempDir("primary"), secondary = sktest::MakeTempDir("secondary");
  const std::vector<std::string> ingest = {sktool, "ingest", "--src", card, "--primary", primary,
                                           "--secondary", secondary, "--incremental"};
  const sktest::RunResult run = sktest::Run(ingest);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Ingest complete."), std::string::npos) << run.out;

  // The damaged file is kept aside as it was, named in the log; a whole new one
  // holds the copies' rows.
  ASSERT_TRUE(fs::exists(db + ".damaged"));
  EXPECT_TRUE(sktest::ReadFile(db + ".damaged") == bytes);
  std::string log;
  for (const auto& e : fs::directory_iterator(cacheFolder))
    if (e.path().extension() == ".log") log += sktest::ReadFile(e.path().string());
  EXPECT_NE(log.find("was damaged"), std::string::npos) << log;
  EXPECT_NE(log.find("'" + db + ".damaged'"), std::string::npos) << log;
  const sktest::RunResult check = sktest::Run({"sqlite3", db, "PRAGMA integrity_check"});
  EXPECT_EQ(check.out, "ok\n") << check.err;

  // The copies a whole cache gave, in each destination; the card as it was, with
  // its incremental marker added.
  std::map<std::string, std::string> cardAfter = FilesUnder(card);
  EXPECT_EQ(cardAfter.erase(".skingest.dat"), 1u);
  EXPECT_TRUE(cardAfter == photos);
  EXPECT_TRUE(FilesUnder(primary) == copies);
  EXPECT_TRUE(FilesUnder(secondary) == copies);

  // The cache folder's other files (the incremental record among them) are not the
  // rebuild's: only the record of this card came in.
  std::map<std::string, std::string> after = FilesUnder(cacheFolder);
  for (const auto& [name, content] : others) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_TRUE(after[name] == content) << name;
  }

  // The sheet's sort data of a copy is its own, read again from the photo.
  const std::string copy = primary + "/" + copies.begin()->first;
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  const sktest::RunResult row = sktest::Run({sktool, "sortcache", "get", copy});
  ASSERT_EQ(row.exitCode, 0) << row.out << row.err;
  EXPECT_NE(row.out.find("FileSize: " + std::to_string(st.st_size) + "\n"), std::string::npos) << row.out;
  EXPECT_NE(row.out.find("ModificationTime: " + std::to_string(st.st_mtime) + "\n"), std::string::npos) << row.out;

  // The record is right: the same card again copies nothing.
  const sktest::RunResult again = sktest::Run(ingest);
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_TRUE(FilesUnder(primary) == copies) << again.out;
  EXPECT_TRUE(FilesUnder(secondary) == copies) << again.out;
}

}  // namespace
