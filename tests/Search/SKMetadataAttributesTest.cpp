/*
 * Checks the search attributes of photo files at three levels: read straight from a file, answered
 * by the attribute cache, and packed into a blob. Camera files are compared with a table of
 * exiftool's answers, and a copy rewritten by exiftool shows that new text fields reach both the
 * attributes and a parsed query. The cache tests use the read count to tell a remembered answer
 * from a fresh one, first in memory, then through a store file that several caches open.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "KIV/KIV.h"
#include "Search/SKMetadataAttributes.h"
#include "TestSupport.h"

namespace {

class SKMetadataAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
};

// Gives the first value's text, or "-" when the attribute is absent or has no values. Makes are
// compared without a guard, so a "-" in the table expects the reader to find nothing.
std::string Text(const SKItemAttributes& item, const char* name) {
  auto it = item.find(name);
  return it == item.end() || it->second.empty() ? "-" : it->second.front().text;
}
std::string Number(const SKItemAttributes& item, const char* name) {
  auto it = item.find(name);
  if (it == item.end() || it->second.empty()) return "-";
  // The cast drops the fraction, since std::to_string on a double would give "6.000000" where the
  // table has "6". It suits whole numbers; 0.004 would come out as "0".
  return std::to_string(static_cast<long long>(it->second.front().number));
}
// Seconds since 2001 back to exiftool's local "YYYY:MM:DD HH:MM:SS".
std::string LocalDate(const SKItemAttributes& item) {
  auto it = item.find("kMDItemContentCreationDate");
  if (it == item.end()) return "-";
  const time_t t = static_cast<time_t>(it->second.front().number) + kSKAbsoluteTimeOffset;
  struct tm tm;
  localtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y:%m:%d %H:%M:%S", &tm);
  return buffer;
}

TEST_F(SKMetadataAttributesTest, CameraFilesAgreeWithExiftool) {
  const std::vector<sktest::ExpectedRow> rows = sktest::ExpectedTable();
  if (rows.empty()) SK_MISSING("expected.tsv of the camera files");
  // Counts the rows really compared, so a table whose rows are all filtered out fails at the end
  // instead of passing unchecked.
  int compared = 0;
  for (const sktest::ExpectedRow& row : rows) {
    // Real camera JPEGs; the makernote stubs are structure tests of another program.
    if (row.file.rfind("jpeg/exif/", 0) != 0 || row.fileType != "JPEG") continue;
    const std::string path = sktest::TestDataPath(row.file);
    SKItemAttributes item;
    ASSERT_TRUE(SKReadMetadataAttributes(path, item)) << row.file;
    ++compared;
    EXPECT_EQ(Text(item, "kMDItemAcquisitionMake"), row.make) << row.file;
    // exiftool shows the model's NUL-separated variants; the readers keep the first.
    if (row.file != "jpeg/exif/Olympus_E-20.jpg") {
      EXPECT_EQ(Text(item, "kMDItemAcquisitionModel"), row.model) << row.file;
    }
    // Without a valid EXIF date the grid's capture time is the file's; the Reconyx
    // date lives in its maker note only.
    if (row.dateTimeOriginal != "-" && row.dateTimeOriginal.rfind("0000", 0) != 0 &&
        row.file != "jpeg/exif/Reconyx_HC500.jpg") {
      EXPECT_EQ(LocalDate(item), row.dateTimeOriginal) << row.file;
    }
    EXPECT_EQ(Number(item, "kMDItemOrientation"), row.orientation) << row.file;
    if (row.width != "-") {
      EXPECT_EQ(Number(item, "kMDItemPixelWidth"), row.width) << row.file;
    }
    if (row.height != "-") {
      EXPECT_EQ(Number(item, "kMDItemPixelHeight"), row.height) << row.file;
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(Number(item, "kMDItemFSSize"), std::to_string(st.st_size)) << row.file;
    EXPECT_EQ(Text(item, "kMDItemContentTypeTree"), "public.image") << row.file;
  }
  EXPECT_GT(compared, 20);
}

// exiftool writes the IIM fields beside a packet holding only the headline: both reach
// the search attributes.
TEST_F(SKMetadataAttributesTest, MetadataWrittenByExiftoolIsSeen) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string path = sktest::CopyTestData("jpeg/exif/Canon_EOS_350D.jpg", "written.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  // Declaring UTF-8 in CodedCharacterSet and passing the same charset for IPTC keeps the bytes of
  // the accented letters and their label in agreement. Naming Keywords twice sets a list of two
  // that replaces what the photo had, so a size of exactly 2 can be expected below.
  const auto run = sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=UTF8",
                                "-IPTC:CodedCharacterSet=UTF8", "-IPTC:Caption-Abstract=Élan at the Café",
                                "-IPTC:Keywords=red", "-IPTC:Keywords=blue sky", "-IPTC:City=Zürich",
                                "-IPTC:By-line=O'Brien", "-XMP-photoshop:Headline=Dawn patrol",
                                "-IPTC:ObjectName=obj-1", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SKItemAttributes item;
  ASSERT_TRUE(SKReadMetadataAttributes(path, item));
  EXPECT_EQ(Text(item, "kMDItemDescription"), "Élan at the Café");
  EXPECT_EQ(Text(item, "kMDItemCity"), "Zürich");
  EXPECT_EQ(Text(item, "kMDItemAuthors"), "O'Brien");
  EXPECT_EQ(Text(item, "kMDItemTitle"), "obj-1");
  EXPECT_EQ(Text(item, "kMDItemHeadline"), "Dawn patrol");
  ASSERT_EQ(item["kMDItemKeywords"].size(), 2u);
  EXPECT_EQ(item["kMDItemKeywords"][1].text, "blue sky");
  EXPECT_EQ(Text(item, "kMDItemFSName"), "written.jpg");
  EXPECT_EQ(Number(item, "kMDItemFSTypeCode"), std::to_string(KIVFourCC("JPEG")));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(Number(item, "kMDItemContentModificationDate"), std::to_string(st.st_mtime - 978307200));
  // The clauses are joined by &&, so one miss fails the match. '*elan*'cd finds "Élan" by folding
  // case and accent, 'blue*'w finds the second keyword, and 'dawn*'cd needs the headline, which
  // was written to XMP and not to IPTC. No clause uses $time, so 0 will do as the current time.
  auto query = SKParseQuery("kMDItemDescription == '*elan*'cd && kMDItemKeywords == 'blue*'w && "
                            "kMDItemTextContent == 'dawn*'cd && kMDItemCity == 'Zürich'");
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(SKQueryMatches(*query, item, 0));
}

TEST_F(SKMetadataAttributesTest, TheCacheReadsAFileAgainOnlyWhenItChanged) {
  const std::string path = sktest::CopyTestData("jpeg/iptc/iptc-staff-photographer-example.jpg", "cached.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string damaged = sktest::MakeTempDir("damaged") + "/x.jpg";
  sktest::WriteFile(damaged, std::string("\xff\xd8\xff", 3));
  SKAttributeCache cache;
  SKItemAttributes item;
  EXPECT_EQ(cache.Get(path, item), SKAttributeCache::Answer::kRead);
  EXPECT_EQ(cache.Get(path, item), SKAttributeCache::Answer::kCached);
  EXPECT_EQ(Text(item, "kMDItemCity"), "Watseka");
  EXPECT_EQ(cache.Get(damaged, item), SKAttributeCache::Answer::kNotPhoto);
  EXPECT_EQ(cache.Get(damaged, item), SKAttributeCache::Answer::kNotPhoto);
  // Four calls, two reads: one for the photo, one for the damaged file. A refusal is remembered
  // just like a success.
  EXPECT_EQ(cache.ReadCount(), 2u);
  // A new modification time: read again.
  struct utimbuf times = {1000000000, 1000000000};
  // Bytes and size stay as they were; the changed file time alone must make the cached answer
  // stale.
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  EXPECT_EQ(cache.Get(path, item), SKAttributeCache::Answer::kRead);
  EXPECT_EQ(cache.ReadCount(), 3u);
  EXPECT_EQ(cache.Get(sktest::TempRoot() + "/none.jpg", item), SKAttributeCache::Answer::kMissing);
}

TEST_F(SKMetadataAttributesTest, DamagedFilesAreRefusedWithoutHarm) {
  const std::string folder = sktest::TestDataPath("damaged");
  SK_SKIP_WITHOUT_TESTDATA(folder);
  int refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SKItemAttributes item;
    // Accepting a file is no failure here. The test asks for at least one refusal and for the loop
    // to get through the folder without crashing.
    if (!SKReadMetadataAttributes(entry.path().string(), item)) ++refused;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

TEST_F(SKMetadataAttributesTest, TheStoreKeepsAnswersAcrossRuns) {
  const std::string path = sktest::CopyTestData("jpeg/iptc/iptc-staff-photographer-example.jpg", "stored.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string damaged = sktest::MakeTempDir("stored-damaged") + "/x.jpg";
  sktest::WriteFile(damaged, std::string("\xff\xd8\xff", 3));
  const std::string store = sktest::MakeTempDir("store") + "/SKSearchAttributes.db";
  SKItemAttributes first, second;
  {
    // This cache is destroyed at the closing brace, before the next one opens the store, so what
    // the next one knows must come from the file.
    SKAttributeCache cache;
    ASSERT_TRUE(cache.OpenStore(store));
    EXPECT_EQ(cache.Get(path, first), SKAttributeCache::Answer::kRead);
    EXPECT_EQ(cache.Get(damaged, first), SKAttributeCache::Answer::kNotPhoto);
    // Asked again so that first ends up with the photo's attributes, not whatever the refused file
    // left in it; the blob comparison below relies on this.
    EXPECT_EQ(cache.Get(path, first), SKAttributeCache::Answer::kCached);
  }
  SKAttributeCache later;
  ASSERT_TRUE(later.OpenStore(store));
  EXPECT_EQ(later.Get(path, second), SKAttributeCache::Answer::kCached);
  EXPECT_EQ(later.Get(damaged, second), SKAttributeCache::Answer::kNotPhoto);
  EXPECT_EQ(later.ReadCount(), 0u);
  later.Get(path, second);
  EXPECT_EQ(SKEncodeAttributes(second), SKEncodeAttributes(first));
  // A changed file is read again.
  struct utimbuf times = {1000000000, 1000000000};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  SKAttributeCache third;
  ASSERT_TRUE(third.OpenStore(store));
  EXPECT_EQ(third.Get(path, second), SKAttributeCache::Answer::kRead);
  EXPECT_FALSE(third.OpenStore(sktest::TempRoot() + "/no/such/folder/x.db"));
}

TEST(SKAttributeBlob, MalformedBlobsAreRefused) {
  SKItemAttributes item;
  item["kMDItemKeywords"] = {SKAttributeValue::Text("red"), SKAttributeValue::Text("")};
  item["kMDItemFSSize"] = {SKAttributeValue::Number(3221225472.0)};
  const std::string blob = SKEncodeAttributes(item);
  SKItemAttributes back;
  ASSERT_TRUE(SKDecodeAttributes(blob, back));
  EXPECT_EQ(SKEncodeAttributes(back), blob);
  // Each proper prefix must be refused, the empty one included, and so must one extra byte: the
  // decoder has to end exactly at the last byte.
  for (size_t cut = 0; cut < blob.size(); ++cut) EXPECT_FALSE(SKDecodeAttributes(blob.substr(0, cut), back)) << cut;
  EXPECT_FALSE(SKDecodeAttributes(blob + "x", back));
  std::string wrongKind = blob;
  // No name or text in this item has a capital N, so the first one found is the kind mark of the
  // number. Adding an attribute such as kMDItemFSName could make the search hit its name instead.
  wrongKind[wrongKind.find('N')] = 'Q';
  EXPECT_FALSE(SKDecodeAttributes(wrongKind, back));
}

}  // namespace
