// The keywords worker: add and replace rules, the progress texts, code replacements
// over the whole record, photos that cannot be updated or throw counted and passed
// over; and sktool keywords-apply on copies of real photos, read back with exiftool.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "IPTCDialogs/KeywordsWorker.h"
#include "Settings/SettingsStore.h"
#include "TestSupport.h"
#include "Variables/CodeReplacement.h"

namespace {

// Photos in memory: their records by cell, some refusing updates or throwing.
class FakePhotosWorker : public KeywordsWorker {
 public:
  using KeywordsWorker::KeywordsWorker;
  // Keyed by the cell numbers handed to the worker. The operator[] used below creates an empty
  // record for a cell that was not seeded, so a test has to fill in just what it checks.
  std::map<uint32_t, IPTCRec> photos;
  // Each set marks cells that fail at a different stage: before loading, while loading, and on
  // saving. They start empty, so a fresh worker updates every photo.
  std::set<uint32_t> readOnly, throwing, failingSave;

 protected:
  bool CanUpdate(uint32_t cell) override { return !readOnly.count(cell); }
  std::string WhyCannotUpdate(uint32_t) override { return "it is locked"; }
  // The throw comes before the record is copied, so a throwing cell leaves both the map and the
  // caller's record untouched. The exception's text, "disk gone", has to come back in the worker's
  // failure message.
  bool Load(uint32_t cell, IPTCRec* rec) override {
    if (throwing.count(cell)) throw std::runtime_error("disk gone");
    *rec = photos[cell];
    return true;
  }
  // A refused save returns before the assignment, so the map keeps the record as it was loaded.
  // This lets a test tell a reported failure from a change that slipped through.
  bool Save(uint32_t cell, IPTCRec* rec) override {
    if (failingSave.count(cell)) return false;
    photos[cell] = *rec;
    return true;
  }
};

// Reads the keywords back as one string, with the pieces joined. The tests compare that string, so
// blanks between pieces count: "a, b" and "a,b" are different results.
std::string Keywords(const IPTCRec& rec) {
  std::string text;
  IPTCGetDataSet(&rec, kIPTCKeywords, 1, false, text);
  return text;
}

// Builds a record that holds nothing but keywords, given as one text in which the field separator
// divides the pieces.
IPTCRec WithKeywords(const std::string& text) {
  IPTCRec rec;
  IPTCSetDataSet(&rec, kIPTCKeywords, 1, text);
  return rec;
}

// The field separator and the loaded code replacements are shared by the whole process. The
// fixture pins the separator to a comma, which the expected texts below rely on, and puts the
// shared state back after each test.
class KeywordsWorkerTest : public testing::Test {
 protected:
  void SetUp() override { m_separator = IPTCSetFieldSeparator(','); }
  // Runs even when an ASSERT ends a test early, so neither a changed separator nor loaded codes
  // reach the next test.
  void TearDown() override {
    IPTCSetFieldSeparator(m_separator);
    CodeReplacement::Clear();
  }
  char m_separator = ',';
};

// NewKeywords works on strings alone, so the rules can be checked without a photo. In the first
// case "a,b" gives a and b, and "b, c" gives b and " c". The second b is dropped, and " c" keeps
// its blank behind the joining ", ", hence the two blanks in "a, b,  c". When add is false the
// existing text plays no part in the result.
TEST_F(KeywordsWorkerTest, AddKeepsExistingPiecesAndAppendsNewOnesOnce) {
  struct Case {
    const char* what;
    std::string existing, text;
    bool add;
    std::string expected;
  } cases[] = {
      {"add to a,b: pieces untrimmed", "a,b", "b, c", true, "a, b,  c"},
      {"add nothing: re-joined", "a,b", "", true, "a, b"},
      {"a piece twice in the text: once", "", "x,x", true, "x"},
      {"case-sensitive", "A", "a", true, "A, a"},
      {"replace", "a,b", "q", false, "q"},
      {"replace with nothing empties", "a,b", "", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KeywordsWorker::NewKeywords(c.existing, c.text, c.add), c.expected) << c.what;
}

// Five photos go through one worker and three of them fail, each in its own way: cell 1 may not be
// updated, cell 2 throws while loading and cell 3 cannot be saved. Cells 0 and 4 stand before and
// after the failures and must still get "sea".
TEST_F(KeywordsWorkerTest, EveryPhotoAdvancesAndFailuresAreCountedAndReported) {
  const std::vector<uint32_t> cells = {0, 1, 2, 3, 4};
  FakePhotosWorker worker(SettingsStore::Current(), nullptr, cells, "sea", true);
  for (uint32_t c : cells) worker.photos[c] = WithKeywords("boat");
  worker.readOnly = {1};
  worker.throwing = {2};
  worker.failingSave = {3};
  std::vector<std::string> messages;
  std::string message;
  // The limit of 10 ends the loop if the worker never reports that it is done. The count of 5
  // asserted below then fails instead of the test hanging.
  while (!worker.IsDone() && messages.size() < 10) {
    // The message is taken before the step, so it carries the number of photos finished so far: 0
    // for the first and 4 for the last, never 5.
    worker.GetProgressMessage(message);
    messages.push_back(message);
    // DoWork answers true for the failing photos as well. A failure shows in Failures and
    // FailureMessage, not in the return value.
    EXPECT_TRUE(worker.DoWork());
  }
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages.front(), "Setting Keywords on 0 of 5");
  EXPECT_EQ(messages.back(), "Setting Keywords on 4 of 5");
  EXPECT_EQ(worker.GetPercentComplete(), 100);
  // The percentage counts photos passed, not photos written, so it reaches 100 with three
  // failures. The message numbers photos from 1, which makes cell 1 "photo 2".
  EXPECT_EQ(worker.Failures(), 3u);
  // Each photo left as it was is named, with why.
  EXPECT_EQ(worker.FailureMessage(),
            "3 of 5 photos could not be updated.\n"
            "photo 2: it is locked\n"
            "photo 3: its update stopped on an unexpected error: disk gone\n"
            "photo 4: it could not be written");
  EXPECT_EQ(Keywords(worker.photos[0]), "boat, sea");
  EXPECT_EQ(Keywords(worker.photos[1]), "boat");
  EXPECT_EQ(Keywords(worker.photos[4]), "boat, sea");
}

// The replacement is not limited to the keywords being set: a caption that was already in the
// record has its code expanded in the same step. With add false and no earlier keywords, "\jd\"
// becomes exactly "John".
TEST_F(KeywordsWorkerTest, CodeReplacementsRunOverTheWholeRecord) {
  const std::string dir = sktest::MakeTempDir("codes");
  // One code per line, with the code and its replacement divided by a tab. In the texts the code
  // stands between backslashes.
  sktest::WriteFile(dir + "/codes.txt", "jd\tJohn\n");
  CodeReplacement::Clear();
  CodeReplacement::LoadCodeFile(dir + "/codes.txt");
  const std::vector<uint32_t> cells = {0};
  FakePhotosWorker worker(SettingsStore::Current(), nullptr, cells, "\\jd\\", false);
  worker.photos[0].caption = "by \\jd\\";
  // One call is enough because there is one cell, and the percentage goes straight to 100.
  worker.DoWork();
  EXPECT_EQ(worker.photos[0].caption, "by John");
  EXPECT_EQ(Keywords(worker.photos[0]), "John");
  EXPECT_EQ(worker.FailureMessage(), "");
  EXPECT_EQ(worker.GetPercentComplete(), 100);
}

// Runs the real sktool as a child process. The variables set here are inherited by that child, so
// it finds empty settings and cache folders instead of those of the user running the tests.
class KeywordsApplySktool : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sktest::MakeTempDir("cache").c_str(), 1);
  }
  // Copies of the two sample photos holding the keywords a and b.
  bool Photos(std::vector<std::string>& paths) {
    // A new folder for each call, because copy_file throws when its target already exists.
    const std::string dir = sktest::MakeTempDir("photos");
    for (const char* name : {"Nikon_D90.jpg", "Pentax_istD.jpg"}) {
      const std::string source = sktest::TestDataPath(std::string("jpeg/exif/") + name);
      // Ends early when a sample is not there. Callers assert the result and print the name of the
      // missing file, so paths may then be incomplete.
      if (source.empty()) return false;
      paths.push_back(dir + "/" + name);
      std::filesystem::copy_file(source, paths.back());
    }
    // One exiftool run writes both copies. Naming the tag twice stores two separate keywords, and
    // -overwrite_original keeps backup files out of the folder.
    std::vector<std::string> argv = {"exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=a", "-IPTC:Keywords=b"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    return sktest::Run(argv).exitCode == 0;
  }
  // The option -s3 prints the bare value and -sep joins the list with ", ". A photo with a and b
  // gives "a, b\n", and one without the tag gives an empty string, with no line break.
  static std::string Stored(const std::string& path) {
    return sktest::Run({"exiftool", "-s3", "-sep", ", ", "-IPTC:Keywords", path}).out;
  }
};

// Both photos start with a and b, so adding "b, c" must not store b twice. Here the blank before c
// is gone once the photo is written, unlike in the worker's own text.
TEST_F(KeywordsApplySktool, AddGivesDistinctKeywordsAndReplaceWithNothingEmpties) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::vector<std::string> paths;
  ASSERT_TRUE(Photos(paths)) << sktest::LastMissingTestData();
  std::vector<std::string> argv = {sktest::SktoolPath(), "keywords-apply", "--add", "b, c"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  sktest::RunResult r = sktest::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const std::string& path : paths) EXPECT_EQ(Stored(path), "a, b, c\n") << path;

  // The empty string is passed as an argument of its own and means no keywords at all. The second
  // photo is not named in this run, so its keywords from the first run must still be there.
  argv = {sktest::SktoolPath(), "keywords-apply", "--replace", "", paths[0]};
  r = sktest::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Stored(paths[0]), "");
  EXPECT_EQ(Stored(paths[1]), "a, b, c\n");
}

TEST_F(KeywordsApplySktool, AReadOnlyPhotoIsCountedAndTheOthersAreWritten) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // Permission bits do not stop root from writing, so the expected failure would not happen.
  if (geteuid() == 0) SK_SKIP_ENVIRONMENT("root writes read-only files");
  std::vector<std::string> paths;
  ASSERT_TRUE(Photos(paths)) << sktest::LastMissingTestData();
  // Replaces the whole mode with owner read. The photo can still be read, which the check of its
  // stored keywords needs.
  std::filesystem::permissions(paths[0], std::filesystem::perms::owner_read);
  std::vector<std::string> argv = {sktest::SktoolPath(), "keywords-apply", "--replace", "z"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const sktest::RunResult r = sktest::Run(argv);
  // One failed photo is enough for exit code 1, even though the other photo was written.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("1 of 2 photos could not be updated."), std::string::npos) << r.out << r.err;
  EXPECT_EQ(Stored(paths[0]), "a, b\n");
  EXPECT_EQ(Stored(paths[1]), "z\n");
}

// Both files may be written, yet updating them has to fail because of their content. The output
// must give the reason, and the file must keep every byte.
TEST_F(KeywordsApplySktool, APhotoItCannotReadIsNamedWithWhyAndLeftAsItWas) {
  // A JPEG cut inside its EXIF, and one that holds metadata and no picture.
  struct Case {
    const char* source;
    size_t cutAt;  // 0: whole
    const char* said;
  };
  const Case cases[] = {
      {"jpeg/exif/Nikon_D90.jpg", 3000,
       "1 of 1 photos could not be updated.\n\"cut.jpg\": the file could not be read: the file ends inside its EXIF data"},
      {"jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg", 0,
       "1 of 1 photos could not be updated.\n\"cut.jpg\": \"cut.jpg\" was left unchanged: it has no image data, only "
       "metadata; its metadata was not changed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = sktest::TestDataPath(c.source);
    if (source.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
    const std::string path = sktest::MakeTempDir("cut") + "/cut.jpg";
    // A cut of 0 turns into npos, which makes substr return the whole file. A cut of 3000 keeps
    // the first 3000 bytes.
    sktest::WriteFile(path, sktest::ReadFile(source).substr(0, c.cutAt ? c.cutAt : std::string::npos));
    // Gives the owner read and write access, so a refusal cannot come from the file's mode.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string bytes = sktest::ReadFile(path);
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "keywords-apply", "--add", "z", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out << r.err;
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print the bytes of both files.
    EXPECT_TRUE(sktest::ReadFile(path) == bytes);
  }
}

}  // namespace
