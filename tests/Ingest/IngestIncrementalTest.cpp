// Incremental ingest records: the marker, the record file and its lookups.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Foundation/AppFolders.h"
#include "Ingest/IngestIncremental.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the incremental records through real files: a marker on the card holds a GUID, and that
// GUID names the record file under the cache's ingest/incremental folder. SetUp on the data reads
// or creates the marker and loads the records, addRecord adds to them, save writes them out, and
// alreadyCopied answers from them. Each test gets a fresh cache and card folder. The cache path is
// set outside the fixture object, so it has to be set before any data is used and is reset in
// TearDown.
class IncrementalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slash matters because the tests append "ingest/incremental/" straight to this string.
    cache = sktest::MakeTempDir("cache") + "/";
    SKLibUtils::SetDiskCachePath(cache);
    card = sktest::MakeTempDir("card");
  }
  void TearDown() override { SKLibUtils::SetDiskCachePath(""); }
  std::string cache, card;
};

TEST_F(IncrementalTest, TheFirstRunWritesAGUIDMarkerAndTheRecordsComeBack) {
  IncrementalIngestData data;
  data.SetUp({card}, 0, true);
  const std::string marker = sktest::ReadFile(card + "/.skingest.dat");
  EXPECT_TRUE(IsIngestGUID(marker)) << marker;
  EXPECT_EQ(marker.find('\n'), std::string::npos);
  data.addRecord(card, "/DCIM/IMG_0001.JPG", 1234, 1700000000);
  data.addRecord(card, "/DCIM/bad\tname.JPG", 1, 1);  // cannot be written as a line
  data.save(card, 0, true);
  EXPECT_EQ(sktest::ReadFile(cache + "ingest/incremental/" + marker), "/DCIM/IMG_0001.JPG\t1234\t1700000000\n");

  IncrementalIngestData again;
  again.SetUp({card}, 0, true);
  // The second run has to keep the marker: a new GUID would name another record file, and the
  // earlier records would not be found.
  EXPECT_EQ(sktest::ReadFile(card + "/.skingest.dat"), marker);
  EXPECT_TRUE(again.alreadyCopied(card, "/DCIM/IMG_0001.JPG", 1234, 1700000000));
  // An hour's shift, a case-only rename or a new size copy again.
  EXPECT_FALSE(again.alreadyCopied(card, "/DCIM/IMG_0001.JPG", 1234, 1700003600));
  // 1699996400 is 1700000000 - 3600, so the shift is tested in both directions.
  EXPECT_FALSE(again.alreadyCopied(card, "/DCIM/IMG_0001.JPG", 1234, 1699996400));
  EXPECT_FALSE(again.alreadyCopied(card, "/dcim/img_0001.jpg", 1234, 1700000000));
  EXPECT_FALSE(again.alreadyCopied(card, "/DCIM/IMG_0001.JPG", 1235, 1700000000));
}

TEST_F(IncrementalTest, MalformedLinesAreIgnored) {
  const std::string id = "{01234567-89AB-cdef-0123-456789ABCDEF}";
  // Blanks and the newline around the GUID are dropped, since the record file below is named by
  // the bare id and is still found.
  sktest::WriteFile(card + "/.skingest.dat", "  " + id + "\n");
  fs::create_directories(cache + "ingest/incremental");
  sktest::WriteFile(cache + "ingest/incremental/" + id,
                    "/a\t1\t2\r\n\n   \n/two\tfields\n/b\tx\t5\n\t3\t4\n/c\t7\t8");
  IncrementalIngestData data;
  data.SetUp({card}, 0, true);
  EXPECT_TRUE(data.alreadyCopied(card, "/a", 1, 2));
  EXPECT_TRUE(data.alreadyCopied(card, "/b", 0, 5));  // a size that is no number reads as 0
  EXPECT_TRUE(data.alreadyCopied(card, "/c", 7, 8));
  EXPECT_FALSE(data.alreadyCopied(card, "/two", 0, 0));
  // The three are /a (its line ends in \r), /b and /c (no newline at the end); the empty, blank,
  // two-field and pathless lines add nothing.
  EXPECT_EQ(data.Find(card)->records.size(), 3u);
}

TEST_F(IncrementalTest, AMarkerThatIsNoGUIDIsReplacedNeverUsedAsAName) {
  sktest::WriteFile(card + "/.skingest.dat", "../../evil");
  IncrementalIngestData data;
  data.SetUp({card}, 0, true);
  data.addRecord(card, "/x", 1, 1);
  data.save(card, 0, true);
  EXPECT_TRUE(IsIngestGUID(sktest::ReadFile(card + "/.skingest.dat")));
  // Used as a name, the marker would give ingest/incremental/../../evil, which resolves to evil
  // directly in the cache folder.
  EXPECT_FALSE(fs::exists(fs::path(cache) / "evil"));
  // The first parent_path only drops the trailing slash of the cache path, the second goes up to
  // the folder that contains the cache.
  EXPECT_FALSE(fs::exists(fs::path(cache).parent_path().parent_path() / "evil"));
}

TEST_F(IncrementalTest, AnUnreadableRecordFileOrAReadOnlyCardCopiesInFull) {
  const std::string id = "{01234567-89AB-cdef-0123-456789ABCDEF}";
  sktest::WriteFile(card + "/.skingest.dat", id);
  fs::create_directories(cache + "ingest/incremental/" + id);  // a folder cannot be read as a file
  IncrementalIngestData data;
  data.SetUp({card}, 0, true);
  EXPECT_FALSE(data.alreadyCopied(card, "/a", 1, 2));

  if (geteuid() == 0) SK_SKIP_ENVIRONMENT("root writes into read-only folders");
  const std::string readOnly = sktest::MakeTempDir("ro");
  ::chmod(readOnly.c_str(), 0555);
  IncrementalIngestData disabled;
  disabled.SetUp({readOnly}, 0, true);
  // With no marker on the card there is no GUID to name a record file, so this fixed id takes its
  // place and added records are not matched.
  EXPECT_EQ(disabled.Find(readOnly)->id, "disabled");
  disabled.addRecord(readOnly, "/a", 1, 2);
  EXPECT_FALSE(disabled.alreadyCopied(readOnly, "/a", 1, 2));
  ::chmod(readOnly.c_str(), 0755);
}

TEST_F(IncrementalTest, SavingReplacesTheRecordFileThroughAWorkFile) {
  IncrementalIngestData data;
  data.SetUp({card}, 0, false);
  data.addRecord(card, "/a", 1, 2);
  data.save(card, 0, false);
  const std::string file = data.Find(card)->RecordFilePath();
  const ino_t before = fs::status(file).type() == fs::file_type::regular ? 0 : 1;
  struct stat st1 {};
  ::stat(file.c_str(), &st1);
  data.addRecord(card, "/b", 3, 4);
  data.save(card, 0, false);
  struct stat st2 {};
  ::stat(file.c_str(), &st2);
  EXPECT_EQ(before, 0u);
  // The old file still holds its inode while the work file is created, so the two numbers cannot
  // be equal.
  EXPECT_NE(st1.st_ino, st2.st_ino);  // renamed into place, never rewritten in place
  for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos);
}

}  // namespace
