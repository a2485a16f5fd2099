/*
 * Pins how a file is copied or moved to a name that is free in its destination. MakeUniqueName is
 * first tested alone against a table of numbering styles; the fixture tests then run FileCopyEx on
 * real folders, with and without an image record, as the record decides which of two routes a copy
 * takes. Some tests replace the copy services to force a failure, and must put them back before
 * the replacement object goes out of scope. Where a copy may differ from its source in bytes, its
 * tags and decoded pixels are compared through external programs instead.
 */
#include "Output/CopyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SKSortCache.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sorts the names because a directory iterator promises no order. Names with a leading period are
// listed too, so a work file left behind makes a comparison fail.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct UniqueCase {
  const char* what;
  int style;
  // Matters for styles 2 and 4: when false, the bare name is passed over and numbering starts at
  // once, so a free "A.jpg" still becomes "A1.jpg" or "A01.jpg". When true, the bare name is tried
  // first.
  bool final;
  std::vector<std::string> taken;  // names on disk
  std::string name;
  // Extensions that must be free under the same base name as well. With "CR2" here, an existing
  // A2.CR2 rules out A2.jpg, and the search goes on to A3.jpg.
  std::vector<std::string> companions;
  std::string expected;  // "" = no name found
};

TEST(CopyFileUniqueName, FollowsTheResolutionStyle) {
  // A.jpg and AA.jpg to AZ.jpg, 27 names in all, so that style 0 has no single letter left to add.
  std::vector<std::string> aToZ{"A.jpg"};
  for (char c = 'A'; c <= 'Z'; ++c) aToZ.push_back(std::string("A") + c + ".jpg");
  // Style 1 stops at 99. With A.jpg and A1.jpg to A99.jpg taken it must give up rather than go on
  // to A100.jpg.
  std::vector<std::string> all99{"A.jpg"};
  for (int i = 1; i <= 99; ++i) all99.push_back("A" + std::to_string(i) + ".jpg");
  std::vector<std::string> oneToNine{"A.jpg"};
  for (int i = 1; i <= 9; ++i) oneToNine.push_back("A" + std::to_string(i) + ".jpg");
  // 251 characters and the four of ".jpg" make exactly 255 bytes, the longest name that passes.
  // One more is refused, and so is this name when it is taken, since the added digit would make it
  // 256.
  const std::string long255 = std::string(251, 'x') + ".jpg";
  const std::string long256 = std::string(252, 'x') + ".jpg";
  // The counter goes in front of the extension. A name without a dot, or with just a leading one,
  // counts as having no extension, so the digit goes to its end: "README1" and ".hidden1".
  const std::vector<UniqueCase> cases{
      {"style 0 free", 0, false, {}, "A.jpg", {}, "A.jpg"},
      {"style 0 taken", 0, false, {"A.jpg"}, "A.jpg", {}, "AA.jpg"},
      {"style 0 Z exhausted", 0, false, aToZ, "A.jpg", {}, ""},
      {"style 1 taken twice", 1, false, {"A.jpg", "A1.jpg"}, "A.jpg", {}, "A2.jpg"},
      {"style 1 companion blocks", 1, false, {"A.jpg", "A1.jpg", "A2.CR2"}, "A.jpg", {"CR2"}, "A3.jpg"},
      {"style 1 nine to ten", 1, false, oneToNine, "A.jpg", {}, "A10.jpg"},
      {"style 1 99 exhausted", 1, false, all99, "A.jpg", {}, ""},
      {"style 2 not final pre-numbers", 2, false, {}, "A.jpg", {}, "A1.jpg"},
      {"style 2 final tries the name", 2, true, {}, "A.jpg", {}, "A.jpg"},
      {"style 3 two digits", 3, false, {"A.jpg"}, "A.jpg", {}, "A01.jpg"},
      {"style 3 after 09", 3, false, {"A.jpg", "A01.jpg", "A02.jpg", "A03.jpg", "A04.jpg", "A05.jpg", "A06.jpg",
                                      "A07.jpg", "A08.jpg", "A09.jpg"}, "A.jpg", {}, "A10.jpg"},
      {"style 4 not final pre-numbers", 4, false, {}, "A.jpg", {}, "A01.jpg"},
      {"style 4 final", 4, true, {"A.jpg"}, "A.jpg", {}, "A01.jpg"},
      {"other style acts as 1", 7, false, {"A.jpg"}, "A.jpg", {}, "A1.jpg"},
      {"no dot", 1, false, {"README"}, "README", {}, "README1"},
      {"only a leading dot", 1, false, {".hidden"}, ".hidden", {}, ".hidden1"},
      {"255 bytes pass", 1, false, {}, long255, {}, long255},
      {"256 bytes are refused", 1, false, {}, long256, {}, ""},
      {"a counter past 255 bytes is refused", 1, false, {long255}, long255, {}, ""},
  };
  for (const UniqueCase& c : cases) {
    const std::string folder = sktest::MakeTempDir("unique");
    for (const std::string& name : c.taken) sktest::WriteFile(folder + "/" + name, "x");
    std::string name = c.name;
    // The empty third argument is the list of reserved names. Without entries there, the files in
    // the folder decide what is taken.
    const bool found = CopyFile::MakeUniqueName(folder, name, {}, c.companions, c.final, c.style);
    // On failure the content of name is not looked at; false alone stands for the empty entry in
    // the table.
    EXPECT_EQ(found ? name : std::string(), c.expected) << c.what;
  }
}

TEST(CopyFileUniqueName, AReservedListStandsInForTheDisk) {
  const std::string folder = sktest::MakeTempDir("reserved");
  sktest::WriteFile(folder + "/A.jpg", "on disk, not reserved");
  std::string name = "A.jpg";
  // Once reserved names are given, the disk no longer counts: A.jpg exists in the folder and is
  // still handed out.
  ASSERT_TRUE(CopyFile::MakeUniqueName(folder, name, {folder + "/B.jpg"}, {}, false, 1));
  EXPECT_EQ(name, "A.jpg");
  name = "B.jpg";
  // B.jpg is reserved, and B1.jpg falls out because its companion B1.CR2 is reserved, which leaves
  // B2.jpg as the first free name.
  ASSERT_TRUE(CopyFile::MakeUniqueName(folder, name, {folder + "/B.jpg", folder + "/B1.CR2"}, {"CR2"}, false, 1));
  EXPECT_EQ(name, "B2.jpg");
}

class CopyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    // With style 1 a taken name gets a plain number, which the names expected in the tests below
    // rely on.
    GetFileHandlingSettings().renameResolutionStyle = 1;
  }
  // A record of a copy of a small JPEG; the caller closes it.
  static KIVImageInfoRec* Describe(const std::string& path) {
    KIVImageInfoRec* rec = nullptr;
    KIVPrefs prefs;
    // The description has to exist before the image information can be read into it. If either
    // step fails the caller gets null, so each test checks the result before using it.
    if (KIVGetDescription(&prefs, path.c_str(), kKIVJPEGType, &rec) != 0 || KIVGetImageInfo(&prefs, rec, 1) != 0)
      return nullptr;
    KIVCheckForAttachedFiles(rec, nullptr);
    return rec;
  }
  KIVPrefs prefs;
};

TEST_F(CopyFileTest, EightThreadsCopyingOneNameGetEightFiles) {
  const std::string source = sktest::MakeTempDir("src") + "/IMG_1.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  const std::string dest = sktest::MakeTempDir("dst");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
  std::vector<std::string> names(8);
  // Integers rather than vector<bool>, whose elements share storage: here each thread writes an
  // element of its own, so no lock is needed.
  std::vector<int> results(8, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop changes it while the threads run. Odd
    // threads use the one shared record and even ones none, so the two routes also compete with
    // each other for names.
    threads.emplace_back([&, i] {
      CopyFile::Request request;
      request.sourcePath = source;
      request.destinationFolder = dest;
      request.info = i % 2 ? rec : nullptr;  // both routes
      results[i] = CopyFile::FileCopyEx(&prefs, request, names[i]);
    });
  }
  // The names and results may be read only after all threads have ended.
  for (auto& t : threads) t.join();
  std::set<std::string> distinct(names.begin(), names.end());
  // If finding a free name and claiming it were two separate steps, two threads could settle on
  // the same name and one copy would replace the other. Eight different names and eight files show
  // that this did not happen.
  EXPECT_EQ(distinct.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(results[i]) << i;
  const auto listing = Listing(dest);
  EXPECT_EQ(listing.size(), 8u);
  for (const std::string& name : listing) {
    EXPECT_FALSE(CopyFile::IsTemporaryName(name)) << name;
    // Every file must also be complete, not just present under its own name.
    EXPECT_EQ(sktest::ReadFile(dest + "/" + name), sktest::ReadFile(source)) << name;
  }
  KIVCloseImage(&rec);
}

// The final rename fails once the temporary copy exists.
class FailingRename : public CopyFileServices {
 public:
  // Reports an error without touching the work file, so it is left to FileCopyEx to remove it.
  int RenameWorkFile(const std::string&, const std::string&, bool) override { return EACCES; }
};

TEST_F(CopyFileTest, AFailedRenameLeavesAMovedSourceWhereItWasAndNothingHidden) {
  FailingRename failing;
  // The replacement applies to every copy from here on, until the call with null below takes it
  // out again.
  CCachedImageSetServices(&failing);
  const std::string folder = sktest::MakeTempDir("src");
  const std::string source = folder + "/IMG_2.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  sktest::WriteFile(folder + "/IMG_2.WAV", "RIFF");
  const std::string bytes = sktest::ReadFile(source);
  const std::string dest = sktest::MakeTempDir("dst");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
  // The move comes first: the copy in the second round works only if the failed move left the
  // source in place.
  for (bool move : {true, false}) {
    CopyFile::Request request;
    request.sourcePath = source;
    request.destinationFolder = dest;
    request.info = rec;
    request.move = move;
    request.copyWavFiles = true;
    std::string name;
    EXPECT_FALSE(CopyFile::FileCopyEx(&prefs, request, name)) << move;
    EXPECT_EQ(sktest::ReadFile(source), bytes) << move;
    // The sound note must stay too. Had it been moved ahead of the photo, the failure would have
    // parted the two.
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"IMG_2.JPG", "IMG_2.WAV"})) << move;
    EXPECT_TRUE(Listing(dest).empty()) << move;
  }
  CCachedImageSetServices(nullptr);
  KIVCloseImage(&rec);
}

TEST_F(CopyFileTest, ImageMoveTakesTheSoundNoteAlongUnderTheUniqueName) {
  const std::string folder = sktest::MakeTempDir("src");
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), folder + "/IMG_3.JPG");
  sktest::WriteFile(folder + "/IMG_3.WAV", "RIFF");
  const std::string dest = sktest::MakeTempDir("dst");
  // Takes the name the photo would get, so that the move has to choose another.
  sktest::WriteFile(dest + "/IMG_3.JPG", "someone else's");
  KIVImageInfoRec* rec = Describe(folder + "/IMG_3.JPG");
  ASSERT_NE(rec, nullptr);
  CopyFile::Request request;
  request.sourcePath = folder + "/IMG_3.JPG";
  request.destinationFolder = dest;
  request.info = rec;
  request.move = true;
  request.copyWavFiles = true;
  std::string name;
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, name));
  // The number is appended to the whole base name: "IMG_3" and 1 give "IMG_31", not "IMG_4". The
  // sound note takes the same base, although IMG_3.WAV itself was free.
  EXPECT_EQ(name, "IMG_31.JPG");
  EXPECT_EQ(Listing(dest), (std::vector<std::string>{"IMG_3.JPG", "IMG_31.JPG", "IMG_31.WAV"}));
  EXPECT_TRUE(Listing(folder).empty());
  EXPECT_EQ(sktest::ReadFile(dest + "/IMG_3.JPG"), "someone else's");
  EXPECT_FALSE(fs::exists(request.sourcePath));
  KIVCloseImage(&rec);
}

TEST_F(CopyFileTest, TheCopyEntersTheSortCacheWithTheSourcesLabelsAndItsOwnFileData) {
  // A fresh folder for the sort cache, so that no entry from an earlier run can be found.
  SKSortCache::InitSortCache(sktest::MakeTempDir("sort"));
  const std::string source = sktest::MakeTempDir("src") + "/IMG_5.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  const std::string dest = sktest::MakeTempDir("dst");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
  // The labels are set in the record alone and not in the source file, so the values found in the
  // cache must have come from the record.
  rec->colorClass = 2;
  rec->rating = 4;
  rec->tag = true;
  CopyFile::Request request;
  request.sourcePath = source;
  request.destinationFolder = dest;
  request.info = rec;
  std::string name;
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, name));
  const std::string copy = dest + "/" + name;
  SKSortCacheInfo info;
  ASSERT_TRUE(SKSortCache::GetSortInfoFor(copy, info));
  EXPECT_EQ(info.ColorClass, 2);
  EXPECT_EQ(info.Rating, 4);
  EXPECT_EQ(info.Tag, 1);
  int64_t capture = 0;
  // A photo without a usable capture date is expected in the cache with time 0.
  if (!rec->captureDate.ToTime(capture)) capture = 0;
  EXPECT_EQ(info.CaptureTime, capture);
  struct stat st {};
  // Size and time are compared with those of the copy itself, as the entry has to match the new
  // file and not the source.
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(info.FileSize, static_cast<uint64_t>(st.st_size));
  EXPECT_EQ(info.ModificationTime, static_cast<int64_t>(st.st_mtime));
  EXPECT_EQ(info.ExtraFileSize, 0u) << "a JPEG has no sidecar";
  // The plain route (no image record) enters nothing: nothing is known to sort by.
  request.info = nullptr;
  std::string plain;
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, plain));
  SKSortCacheInfo none;
  EXPECT_FALSE(SKSortCache::GetSortInfoFor(dest + "/" + plain, none));
  KIVCloseImage(&rec);
}

TEST_F(CopyFileTest, OverwriteReplacesOnlyOnTheImageRoute) {
  const std::string source = sktest::MakeTempDir("src") + "/IMG_4.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  const std::string dest = sktest::MakeTempDir("dst");
  sktest::WriteFile(dest + "/IMG_4.JPG", "old");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
  CopyFile::Request request;
  request.sourcePath = source;
  request.destinationFolder = dest;
  request.overwrite = true;
  std::string plain;
  // Without a record the overwrite flag has no effect: the taken name is kept and the copy becomes
  // "IMG_41.JPG". The old file is thus still there for the second half of the test.
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, plain));
  EXPECT_EQ(plain, "IMG_41.JPG");
  request.info = rec;
  std::string image;
  // The same request, now with a record, replaces the old file under its own name.
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, image));
  EXPECT_EQ(image, "IMG_4.JPG");
  EXPECT_EQ(sktest::ReadFile(dest + "/IMG_4.JPG"), sktest::ReadFile(source));
  KIVCloseImage(&rec);
}

// A file the image library only lists (a proxy record) is renamed by the template
// too, keeping its own extension, whether copied or moved, and so is a photo without
// a record; a file of no photo type keeps its name.
TEST_F(CopyFileTest, ARenameAppliesToFilesWithoutAnImageRecord) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  // Makes the new names end in capitals: "memo.wav" turns into "C_memo.WAV". That name is already
  // taken in the destination, so the number follows and gives "C_memo1.WAV".
  GetFileHandlingSettings().useUppercaseExtensions = true;
  for (const bool move : {false, true}) {
    // Both folders are new in each round, so a copy left by the first cannot change the name
    // chosen in the second.
    const std::string folder = sktest::MakeTempDir("src"), dest = sktest::MakeTempDir("dst");
    sktest::WriteFile(folder + "/memo.wav", "RIFF");
    sktest::WriteFile(dest + "/C_memo.WAV", "taken");
    CopyFile::Request request;
    request.sourcePath = folder + "/memo.wav";
    request.destinationFolder = dest;
    request.rename = true;
    request.renameTemplate = "C_{filenamebase}";
    request.move = move;
    KIVImageInfoRec* proxy = nullptr;
    ASSERT_EQ(KIVGetDescription(&prefs, request.sourcePath.c_str(), kKIVProxyType, &proxy), 0);
    request.info = proxy;
    std::string name;
    ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, name)) << move;
    KIVCloseImage(&proxy);
    EXPECT_EQ(name, "C_memo1.WAV") << move;
    EXPECT_EQ(Listing(dest), (std::vector<std::string>{"C_memo.WAV", "C_memo1.WAV"})) << move;
    EXPECT_EQ(sktest::ReadFile(dest + "/C_memo1.WAV"), "RIFF") << move;
    EXPECT_EQ(sktest::ReadFile(dest + "/C_memo.WAV"), "taken") << move;
    // The source must be gone after a move and still there after a copy.
    EXPECT_EQ(fs::exists(request.sourcePath), !move) << move;
  }
  const std::string folder = sktest::MakeTempDir("src"), dest = sktest::MakeTempDir("dst");
  sktest::WriteFile(folder + "/NOTES.TXT", "notes");
  CopyFile::Request request;
  request.sourcePath = folder + "/NOTES.TXT";
  request.destinationFolder = dest;
  request.rename = true;
  request.renameTemplate = "C_{filenamebase}";
  std::string name;
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, name));
  // The content is not a picture, so the extension alone has to make this a photo that the
  // template renames.
  sktest::WriteFile(folder + "/cut.jpg", "not a photo");
  request.sourcePath = folder + "/cut.jpg";
  std::string photo;
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, photo));
  EXPECT_EQ(Listing(dest), (std::vector<std::string>{"C_cut.JPG", "NOTES.TXT"}));
}

TEST_F(CopyFileTest, ANameOverTheFileSystemLimitIsRefusedBeforeCopying) {
  const std::string source = sktest::MakeTempDir("src") + "/IMG_5.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  const std::string dest = sktest::MakeTempDir("dst");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
  CopyFile::Request request;
  request.sourcePath = source;
  request.destinationFolder = dest;
  request.info = rec;
  for (size_t length : {size_t{255}, size_t{256}}) {
    // A name passed in is the one wanted for the copy; the other tests pass an empty string and
    // get the source's name. The four characters taken off make room for ".JPG", so the name has
    // exactly the given length.
    std::string name = std::string(length - 4, 'n') + ".JPG";
    EXPECT_EQ(CopyFile::FileCopyEx(&prefs, request, name), length == 255) << length;
  }
  // The one file is from the first round. The refused name left nothing behind, not even a work
  // file.
  EXPECT_EQ(Listing(dest).size(), 1u);
  KIVCloseImage(&rec);
}

// What exiftool reads of a file, one "-Group:Tag=value" line each, less the file
// system's data, the reader's own and the colour profile's tags.
std::string TagsBesideTheProfile(const std::string& path) {
  // Tags that occur twice are kept, each with its specific group, and values are printed raw. A
  // tag that was lost, doubled or moved to another group therefore changes the text, and no
  // rounding for display can hide a difference.
  std::istringstream in(sktest::ExiftoolOutput({"-a", "-G1", "-n", "-struct", "-args", "-all", path}));
  std::string line, out;
  while (std::getline(in, line))
    // (Where a later image of the file starts moves with the profile put in front of it.)
    if (line.rfind("-System:", 0) != 0 && line.rfind("-ExifTool:", 0) != 0 && line.rfind("-ICC", 0) != 0 &&
        !(line.rfind("-MPImage", 0) == 0 && line.find(":MPImageStart=") != std::string::npos))
      out += line + "\n";
  return out;
}

// Gives an empty string for a file without a profile, which is how UntouchedCameraJPEGs picks its
// files.
std::string ProfileTags(const std::string& path) { return sktest::ExiftoolOutput({"-ICC_Profile:all", path}); }

// The decoded pixels.
std::string Pixels(const std::string& path) { return sktest::Run({"djpeg", "-pnm", path}).out; }

// The further images of the file (a multi-picture file's), as stored.
std::string LaterImages(const std::string& path) {
  return sktest::Run({"exiftool", "-b", "-a", "-MPImage2", "-MPImage3", path}).out;
}

// The camera JPEGs of the test data the library takes as untouched and that hold no
// colour profile, each copied into `folder`.
std::vector<std::string> UntouchedCameraJPEGs(const std::string& folder) {
  std::vector<std::string> paths;
  const std::string root = sktest::TestDataPath("jpeg");
  // Without the test data the list is empty, and the calling test skips itself.
  if (root.empty() || !fs::is_directory(root)) return paths;
  std::vector<fs::path> all;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && (e.path().extension() == ".jpg" || e.path().extension() == ".JPG"))
      all.push_back(e.path());
  std::sort(all.begin(), all.end());
  for (const fs::path& from : all) {
    // The name of the parent folder goes in front, because photos from different folders may share
    // a file name and copy_file throws when the target exists.
    const std::string path = folder + "/" + from.parent_path().filename().string() + "_" + from.filename().string();
    fs::copy_file(from, path);
    // copy_file carries the permissions over, so a copy of read-only test data would be read-only
    // as well.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    KIVImageInfoRec* rec = nullptr;
    KIVPrefs prefs;
    const bool read =
        KIVGetDescription(&prefs, path.c_str(), kKIVJPEGType, &rec) == 0 && KIVGetImageInfo(&prefs, rec, 1) == 0;
    // The local information is asked for only when both reads succeeded.
    const bool untouched = read && KIVGetLocalImageInfo(rec)->isUntouchedCameraFile;
    // The record can exist even when reading the image information failed, so it is closed
    // whatever the outcome.
    if (rec) KIVCloseImage(&rec);
    if (untouched && ProfileTags(path).empty())
      paths.push_back(path);
    else
      fs::remove(path);
  }
  return paths;
}

TEST_F(CopyFileTest, AnUntouchedCameraJPEGCopiedWithProfilesOnGetsOneAndKeepsAllElse) {
  prefs.embedICCProfilesDuringCopy = true;
  const std::string folder = sktest::MakeTempDir("src"), dest = sktest::MakeTempDir("dst");
  const std::vector<std::string> sources = UntouchedCameraJPEGs(folder);
  // The macro takes a path and skips on an empty one. The list is turned into such a string, where
  // "x" merely means that there is something to test.
  SK_SKIP_WITHOUT_TESTDATA(std::string(sources.empty() ? "" : "x"));
  size_t profiled = 0;
  for (const std::string& source : sources) {
    KIVImageInfoRec* rec = Describe(source);
    ASSERT_NE(rec, nullptr) << source;
    CopyFile::Request request;
    request.sourcePath = source;
    request.destinationFolder = dest;
    request.info = rec;
    std::string name;
    EXPECT_TRUE(CopyFile::FileCopyEx(&prefs, request, name)) << source;
    KIVCloseImage(&rec);
    const std::string copy = dest + "/" + name;
    ASSERT_TRUE(fs::exists(copy)) << source << " " << CopyFile::LastFailure();
    // A photo whose colour space the library cannot name keeps its bytes.
    if (ProfileTags(copy).find("Profile Description") == std::string::npos) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print two whole photos.
      EXPECT_TRUE(sktest::ReadFile(copy) == sktest::ReadFile(source)) << source;
      continue;
    }
    ++profiled;
    EXPECT_EQ(TagsBesideTheProfile(copy), TagsBesideTheProfile(source)) << source;
    EXPECT_TRUE(LaterImages(copy) == LaterImages(source)) << source;
    const std::string pixels = Pixels(copy);
    // A failed decoding gives empty output, and two empty strings would pass as equal pixels in
    // the next check.
    EXPECT_FALSE(pixels.empty()) << source;
    EXPECT_TRUE(pixels == Pixels(source)) << source;
  }
  // Files that got no profile leave the loop early, so without this lower limit the test would
  // pass even if no profile were ever embedded.
  EXPECT_GE(profiled, 5u) << sources.size();
}

// A photo with unsaved edits is copied with them written in.
TEST_F(CopyFileTest, APhotoWithUnsavedEditsIsCopied) {
  const std::string from = sktest::TestDataPath("jpeg/iptc/IPTC.jpg");
  SK_SKIP_WITHOUT_TESTDATA(from);
  const std::string source = sktest::MakeTempDir("src") + "/IMG_6.JPG";
  fs::copy_file(from, source);
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  const std::string dest = sktest::MakeTempDir("dst");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
  rec->rating = 4;
  // Marks the record as changed but not saved, so its contents and the source file no longer
  // agree.
  KIVGetLocalImageInfo(rec)->prefsDirty = true;
  CopyFile::Request request;
  request.sourcePath = source;
  request.destinationFolder = dest;
  request.info = rec;
  std::string name;
  EXPECT_TRUE(CopyFile::FileCopyEx(&prefs, request, name)) << CopyFile::LastFailure();
  KIVCloseImage(&rec);
  ASSERT_EQ(Listing(dest), (std::vector<std::string>{"IMG_6.JPG"}));
  // Writing in the rating may change the tags but not the picture: the decoded pixels must be
  // identical.
  EXPECT_TRUE(Pixels(dest + "/IMG_6.JPG") == Pixels(source));
}

// Writes the copy as asked, then loses its tail.
class CuttingCopies : public CopyFileServices {
 public:
  bool WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                     bool& sameBytes) override {
    // The real copy is made first and then halved, and success is still reported. FileCopyEx is
    // not told of the damage and has to find it by examining the work file.
    if (!CopyFileServices::WriteWorkCopy(prefs, request, work, sameBytes)) return false;
    fs::resize_file(work, fs::file_size(work) / 2);
    return true;
  }
};

TEST_F(CopyFileTest, ACopyCutShortIsRefusedOnEitherRoute) {
  CuttingCopies cutting;
  CCachedImageSetServices(&cutting);
  const std::string folder = sktest::MakeTempDir("src"), dest = sktest::MakeTempDir("dst");
  const std::string source = folder + "/IMG_7.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  // A camera JPEG that gets a colour profile on the way.
  const std::string camera = sktest::TestDataPath("jpeg/exif/Panasonic_DMC-LX7.jpg");
  SK_SKIP_WITHOUT_TESTDATA(camera);
  const std::string profiled = folder + "/P1.JPG";
  fs::copy_file(camera, profiled);
  fs::permissions(profiled, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  KIVImageInfoRec* rec = Describe(source);
  KIVImageInfoRec* cameraRec = Describe(profiled);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(cameraRec, nullptr);
  // Preferences of their own for the third case, so that the fixture's stay as they are for the
  // first two.
  KIVPrefs embedding;
  embedding.embedICCProfilesDuringCopy = true;
  // The third case differs in kind: an added profile changes the size of the file, so a size
  // unlike the source's is no sign of a cut there.
  const struct Case {
    const char* what;
    const std::string& path;
    KIVImageInfoRec* info;
    KIVPrefs* prefs;
  } cases[] = {{"plain file", source, nullptr, &prefs},
               {"image, same bytes", source, rec, &prefs},
               {"image with a profile", profiled, cameraRec, &embedding}};
  for (const Case& c : cases) {
    CopyFile::Request request;
    request.sourcePath = c.path;
    request.destinationFolder = dest;
    request.info = c.info;
    std::string name;
    EXPECT_FALSE(CopyFile::FileCopyEx(c.prefs, request, name)) << c.what;
    // The rounds share the destination, so it must be empty after each refusal, work files
    // included.
    EXPECT_TRUE(Listing(dest).empty()) << c.what;
  }
  CCachedImageSetServices(nullptr);
  KIVCloseImage(&rec);
  KIVCloseImage(&cameraRec);
}

}  // namespace
