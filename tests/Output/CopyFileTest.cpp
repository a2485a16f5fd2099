#include "Output/CopyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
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

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct UniqueCase {
  const char* what;
  int style;
  bool final;
  std::vector<std::string> taken;  // names on disk
  std::string name;
  std::vector<std::string> companions;
  std::string expected;  // "" = no name found
};

TEST(CopyFileUniqueName, FollowsTheResolutionStyle) {
  std::vector<std::string> aToZ{"A.jpg"};
  for (char c = 'A'; c <= 'Z'; ++c) aToZ.push_back(std::string("A") + c + ".jpg");
  std::vector<std::string> all99{"A.jpg"};
  for (int i = 1; i <= 99; ++i) all99.push_back("A" + std::to_string(i) + ".jpg");
  std::vector<std::string> oneToNine{"A.jpg"};
  for (int i = 1; i <= 9; ++i) oneToNine.push_back("A" + std::to_string(i) + ".jpg");
  const std::string long255 = std::string(251, 'x') + ".jpg";
  const std::string long256 = std::string(252, 'x') + ".jpg";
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
    const bool found = CopyFile::MakeUniqueName(folder, name, {}, c.companions, c.final, c.style);
    EXPECT_EQ(found ? name : std::string(), c.expected) << c.what;
  }
}

TEST(CopyFileUniqueName, AReservedListStandsInForTheDisk) {
  const std::string folder = sktest::MakeTempDir("reserved");
  sktest::WriteFile(folder + "/A.jpg", "on disk, not reserved");
  std::string name = "A.jpg";
  ASSERT_TRUE(CopyFile::MakeUniqueName(folder, name, {folder + "/B.jpg"}, {}, false, 1));
  EXPECT_EQ(name, "A.jpg");
  name = "B.jpg";
  ASSERT_TRUE(CopyFile::MakeUniqueName(folder, name, {folder + "/B.jpg", folder + "/B1.CR2"}, {"CR2"}, false, 1));
  EXPECT_EQ(name, "B2.jpg");
}

class CopyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    GetFileHandlingSettings().renameResolutionStyle = 1;
  }
  // A record of a copy of a small JPEG; the caller closes it.
  static KIVImageInfoRec* Describe(const std::string& path) {
    KIVImageInfoRec* rec = nullptr;
    KIVPrefs prefs;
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
  std::vector<int> results(8, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      CopyFile::Request request;
      request.sourcePath = source;
      request.destinationFolder = dest;
      request.info = i % 2 ? rec : nullptr;  // both routes
      results[i] = CopyFile::FileCopyEx(&prefs, request, names[i]);
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(results[i]) << i;
  const auto listing = Listing(dest);
  EXPECT_EQ(listing.size(), 8u);
  for (const std::string& name : listing) {
    EXPECT_FALSE(CopyFile::IsTemporaryName(name)) << name;
    EXPECT_EQ(sktest::ReadFile(dest + "/" + name), sktest::ReadFile(source)) << name;
  }
  KIVCloseImage(&rec);
}

// The final rename fails once the temporary copy exists.
class FailingRename : public CopyFileServices {
 public:
  int RenameWorkFile(const std::string&, const std::string&, bool) override { return EACCES; }
};

TEST_F(CopyFileTest, AFailedRenameLeavesAMovedSourceWhereItWasAndNothingHidden) {
  FailingRename failing;
  CCachedImageSetServices(&failing);
  const std::string folder = sktest::MakeTempDir("src");
  const std::string source = folder + "/IMG_2.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  sktest::WriteFile(folder + "/IMG_2.WAV", "RIFF");
  const std::string bytes = sktest::ReadFile(source);
  const std::string dest = sktest::MakeTempDir("dst");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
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
  EXPECT_EQ(name, "IMG_31.JPG");
  EXPECT_EQ(Listing(dest), (std::vector<std::string>{"IMG_3.JPG", "IMG_31.JPG", "IMG_31.WAV"}));
  EXPECT_TRUE(Listing(folder).empty());
  EXPECT_EQ(sktest::ReadFile(dest + "/IMG_3.JPG"), "someone else's");
  EXPECT_FALSE(fs::exists(request.sourcePath));
  KIVCloseImage(&rec);
}

TEST_F(CopyFileTest, TheCopyEntersTheSortCacheWithTheSourcesLabelsAndItsOwnFileData) {
  SKSortCache::InitSortCache(sktest::MakeTempDir("sort"));
  const std::string source = sktest::MakeTempDir("src") + "/IMG_5.JPG";
  fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), source);
  const std::string dest = sktest::MakeTempDir("dst");
  KIVImageInfoRec* rec = Describe(source);
  ASSERT_NE(rec, nullptr);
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
  if (!rec->captureDate.ToTime(capture)) capture = 0;
  EXPECT_EQ(info.CaptureTime, capture);
  struct stat st {};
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
  ASSERT_TRUE(CopyFile::FileCopyEx(&prefs, request, plain));
  EXPECT_EQ(plain, "IMG_41.JPG");
  request.info = rec;
  std::string image;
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
  GetFileHandlingSettings().useUppercaseExtensions = true;
  for (const bool move : {false, true}) {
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
    std::string name = std::string(length - 4, 'n') + ".JPG";
    EXPECT_EQ(CopyFile::FileCopyEx(&prefs, request, name), length == 255) << length;
  }
  EXPECT_EQ(Listing(dest).size(), 1u);
  KIVCloseImage(&rec);
}

}  // namespace
