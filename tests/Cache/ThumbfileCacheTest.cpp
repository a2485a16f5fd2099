// The on-disk thumbnail cache: settling its folder, the names of its files, the
// file operations (never outside the folder, never a torn file read as valid)
// and clearing at quit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "Cache/CThumbfileCache.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppFolders.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FindFiles.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIVMacBitmap.h"
#include "Settings/DiskUtilsChoosers.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

// Fontconfig keeps its caches (the error tiles' text) until exit.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook for its built-in suppressions, and the pattern hides leaks whose
  // call stack passes through that library. The definition is weak, so a strong one elsewhere in
  // the test program wins instead of clashing at link time.
  return "leak:libfontconfig.so\n";
}

namespace {

// Takes the place of the message box service, so a case runs without a user: each box is answered
// at once with 1, and its text and flags are kept in order of appearance for the case to compare.
struct RecordingBoxes : AfxMessageBoxSeam {
  std::vector<std::string> texts;
  std::vector<int> flags;
  int AfxMessageBox(const std::string& text, int f, int) override {
    texts.push_back(text);
    flags.push_back(f);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

// Plays the folder chooser. A case sets the answer before it asks for the cache, then reads back
// how often the panel came up and under which title. The file choosers all report a cancel.
struct OneFolderPanel : DiskUtils::ChooserPanels {
  std::string answer;  // "" cancels
  int shown = 0;
  std::string title;
  bool ChooseDirectory(std::string& out, const std::string&, const std::string& t, bool) override {
    ++shown;
    title = t;
    // A cancel leaves the caller's path untouched and returns false, just as an unanswered panel
    // would.
    if (answer.empty()) return false;
    out = answer;
    return true;
  }
  bool ChooseFile(std::string&, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    return false;
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&,
                   const std::vector<std::string>*, bool) override {
    return false;
  }
  bool SaveFile(std::string&, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    return false;
  }
};

struct NullProgress : CProgressInfo {
  void StartWork() override {}
};

// Gives a bitmap filled with one colour. Callers tell the results apart by width and height, since
// JPEG is lossy and exact pixel values would not survive a save and load.
std::shared_ptr<KIVBitmapBase> MakeBitmap(int32_t w, int32_t h, uint32_t colour) {
  auto b = std::make_shared<KIVMacBitmap>(w, h, 0, 0);
  b->FillRect(KIVRect(0, 0, w, h), colour);
  return b;
}

// Sets just the two fields that the digest takes from a photo's file record, so a case can pose as
// a given version of a file without having one on disk.
DiskUtils::FileInfo Version(int64_t size, int64_t time) {
  DiskUtils::FileInfo info;
  info.dataSize = size;
  info.modificationTime = time;
  return info;
}

// Settles a cache under a fresh folder and answers it.
CThumbfileCache* MakeCache(std::string* cachePath = nullptr) {
  // The closing slash lets callers append names to the root directly. The path has to be set
  // before the instance is asked for, because the folder is settled while the instance is being
  // obtained.
  const std::string root = sktest::MakeTempDir("cacheroot") + "/";
  SKLibUtils::SetDiskCachePath(root);
  if (cachePath) *cachePath = root;
  return CThumbfileCache::GetThumbfileCache();
}

// Lists files without folder records, as names relative to the given folder, so a result can be
// compared directly with a cache file name such as "thumb/cc/...". A leftover work file would show
// up as an extra entry.
std::vector<std::string> FilesBelow(const std::string& folder) {
  FindFiles find(folder, FindFiles::kNoFolderRecords, FindFiles::AcceptAll());
  std::vector<std::string> names;
  for (const auto& e : find.GetEntries()) names.push_back(e.name);
  return names;
}

// Gives each case a process without a cache instance and with scripted user interface services.
// The cache is a singleton, so a case that settles a folder would otherwise hand it on to the next
// one.
struct ThumbfileCacheFixture : ::testing::Test {
  void SetUp() override {
    // The instance and the folder to clear are the process's: none of an earlier case's.
    CThumbfileCache::DeleteThumbfileCache();
    // Comes after the deletion on purpose: the call takes the folder of the instance that exists
    // at that moment, so calling it first would pick up the earlier case's folder.
    CThumbfileCache::SetFolderToClear();
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    DiskUtils::SetChooserPanels(&panel);
  }
  void TearDown() override {
    // The services point at members of this fixture, so they have to be taken back before the
    // fixture is destroyed. The instance goes first, while both services are still in place.
    CThumbfileCache::DeleteThumbfileCache();
    DiskUtils::SetChooserPanels(nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  }
  RecordingBoxes boxes;
  OneFolderPanel panel;
};

}  // namespace

// ---- Settling the folder ----

TEST_F(ThumbfileCacheFixture, CachePathWithOrWithoutSlashGivesTheSameFolderAndMissingParentsAreMade) {
  const std::string base = sktest::MakeTempDir("settle");
  // The first pass has to create a, b and the folders below them; the second finds them in place
  // and has to settle on the same path without doubling the slash.
  for (const std::string& given : {base + "/a/b", base + "/a/b/"}) {
    SKLibUtils::SetDiskCachePath(given);
    CThumbfileCache* cache = CThumbfileCache::GetThumbfileCache();
    EXPECT_FALSE(cache->ShouldQuit());
    EXPECT_EQ(cache->GetCacheFolderPath(), base + "/a/b/cache/") << given;
    EXPECT_TRUE(DiskUtils::IsDirectory(base + "/a/b/cache/thumb/"));
    EXPECT_TRUE(DiskUtils::IsDirectory(base + "/a/b/cache/preview/"));
    // Without this the second pass would get the instance of the first, and the other spelling of
    // the path would go untested.
    CThumbfileCache::DeleteThumbfileCache();
  }
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(panel.shown, 0);
}

TEST_F(ThumbfileCacheFixture, AFolderThatCannotBeCreatedAsksForAnotherAndTakesTheChoice) {
  const std::string bad = sktest::MakeTempDir("bad") + "/";
  // An ordinary file holds the name "cache", so the root itself can be reached but the folder
  // cannot be made in it. That leads to the "created" wording, unlike a root that cannot be
  // reached.
  sktest::WriteFile(bad + "cache", "a file where the folder should be");
  const std::string good = sktest::MakeTempDir("good") + "/";
  panel.answer = good;
  SKLibUtils::SetDiskCachePath(bad);
  CThumbfileCache* cache = CThumbfileCache::GetThumbfileCache();
  // Asserted, not just expected, because the lines below index into the recorded boxes.
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "The image cache folder could not be created at the following location:\n" + bad +
                                "\nPlease choose a new location for the image cache.");
  EXPECT_EQ(boxes.flags[0], 16);
  EXPECT_EQ(panel.title, "Choose new image cache location:");
  EXPECT_FALSE(cache->ShouldQuit());
  EXPECT_EQ(cache->GetCacheFolderPath(), good + "cache/");
  // The chosen folder also replaces the configured path, so the setting and the folder in use
  // agree afterwards.
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), good);
}

TEST_F(ThumbfileCacheFixture, AnInaccessibleFolderAndACancelledChoiceEndInTheQuitMessage) {
  const std::string root = sktest::MakeTempDir("blocked");
  sktest::WriteFile(root + "/file", "x");
  // A path that runs through an ordinary file cannot exist and cannot be created, whatever rights
  // the test runs with; permission bits would not stop a run as root.
  const std::string blocked = root + "/file/sub/";
  SKLibUtils::SetDiskCachePath(blocked);
  CThumbfileCache* cache = CThumbfileCache::GetThumbfileCache();
  // The panel's answer is still empty, so the choice counts as cancelled: the first box asks for a
  // new location and the second announces the quit.
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0], "The image cache folder could not be accessed at the following location:\r\n" +
                                blocked + "\r\nPlease choose a new location for the image cache.");
  EXPECT_EQ(boxes.texts[1], "Skarda will now quit.");
  EXPECT_TRUE(cache->ShouldQuit());
  EXPECT_EQ(cache->GetCacheFolderPath(), "");
  // Without a folder no name reaches the disk, not even relative to the working folder.
  DiskUtils::FileInfo entry;
  EXPECT_FALSE(cache->SaveFile(MakeBitmap(8, 8, 0), "thumb/00/x#a#0160#d#0#.jpg", entry));
  EXPECT_TRUE(cache->LoadFile("thumb/00/x#a#0160#d#0#.jpg")->flags & kKIVBitmapIsErrorTile);
  // An instance without a folder hands on an empty path, so clearing at quit has no target.
  CThumbfileCache::SetFolderToClear();
  EXPECT_EQ(CThumbfileCache::GetFolderToClear(), "");
}

TEST_F(ThumbfileCacheFixture, AMissingFolderOnARemovableVolumeIsNeverCreated) {
  // On many Linux desktops removable volumes are mounted below /media. Creating the missing path
  // there would put the cache on the system disk under the name of a card that is not inserted.
  const std::string onCard = "/media/skarda-test-nouser/NOCARD/photos/";
  SKLibUtils::SetDiskCachePath(onCard);
  CThumbfileCache* cache = CThumbfileCache::GetThumbfileCache();
  EXPECT_TRUE(cache->ShouldQuit());
  ASSERT_FALSE(boxes.texts.empty());
  EXPECT_TRUE(StartsWith(boxes.texts[0], "The image cache folder could not be accessed"));
  // Checks the upper folder, not the full path, so that parents made before a late failure would
  // be noticed too.
  EXPECT_FALSE(DiskUtils::PathExists("/media/skarda-test-nouser"));
}

// ---- Names ----

TEST(ThumbfileCacheNames, DigestIsTheMD5OfThePathSizeAndTimeBlock) {
  const std::string path = "/photos/2024/IMG_0001.JPG";
  const DiskUtils::FileInfo info = Version(0x0102030405LL, 0x5F5E1000);
  // Builds the expected digest input by hand. The block starts out as zeros, so the bytes between
  // the end of the path and offset 1284 are fixed and the same photo gives the same digest each
  // time.
  std::string block(CThumbfileCache::kDigestBlockSize, '\0');
  block.replace(0, path.size(), path);
  // Both numbers are stored lowest byte first: 0x0102030405 becomes 05 04 03 02 01 00 00 00 and
  // 0x5F5E1000 becomes 00 10 5E 5F. The size takes offsets 1284 to 1291 and the time 1292 to 1295.
  // Changing offsets, widths or byte order would orphan files already in a user's cache.
  const char sizeBytes[8] = {0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0};
  const char timeBytes[4] = {0x00, 0x10, 0x5E, 0x5F};
  block.replace(1284, 8, sizeBytes, 8);
  block.replace(1292, 4, timeBytes, 4);
  const sktest::RunResult md5 = sktest::Run({"md5sum"}, block);
  ASSERT_EQ(md5.exitCode, 0);
  // md5sum prints 32 hex digits followed by the input's name, which is cut off here.
  const std::string digest = md5.out.substr(0, 32);

  // The first two digits become a subfolder, which spreads the files over up to 256 folders per
  // kind; the other 30 open the file name.
  EXPECT_EQ(CThumbfileCache::MakeCacheFileName(path, 160, false, 0, false, info, true),
            "thumb/" + digest.substr(0, 2) + "/" + digest.substr(2) + "#IMG_0001.JPG#0160#d#0#.jpg");
  // With the last argument false the suffix is left out, so the size 1024, the quality and the
  // rotation 3 leave no trace in the name.
  EXPECT_EQ(CThumbfileCache::MakeCacheFileName(path, 1024, true, 3, true, info, false),
            "preview/" + digest.substr(0, 2) + "/" + digest.substr(2) + "#IMG_0001.JPG");
}

TEST(ThumbfileCacheNames, RenderingsShareTheBaseNameAndAChangedFileGetsANewOne) {
  const std::string path = "/p/a.jpg";
  const DiskUtils::FileInfo v1 = Version(1000, 100);
  const std::string base = CThumbfileCache::MakeCacheFileName(path, 0, false, 0, false, v1, false);
  // Size is padded to four digits, quality is h or d, and rotation is one digit. So 96, low
  // quality, rotation 3 gives "#0096#d#3#.jpg", and the getters have to read the same values back.
  struct Rendering {
    int32_t size;
    bool hq;
    int rotation;
    const char* suffix;
  } renderings[] = {{160, false, 0, "#0160#d#0#.jpg"}, {160, true, 0, "#0160#h#0#.jpg"},
                    {96, false, 3, "#0096#d#3#.jpg"}, {9999, true, 1, "#9999#h#1#.jpg"}};
  for (const Rendering& r : renderings) {
    const std::string name = CThumbfileCache::MakeCacheFileName(path, r.size, r.hq, r.rotation, false, v1, true);
    EXPECT_EQ(name, base + r.suffix);
    EXPECT_TRUE(CThumbfileCache::IsCacheFileName(name));
    EXPECT_EQ(CThumbfileCache::GetSizeFromName(name), r.size);
    EXPECT_EQ(CThumbfileCache::GetRotationFromName(name), r.rotation);
    EXPECT_EQ(CThumbfileCache::IsHighQualityName(name), r.hq);
  }
  // One byte more in size, or one step more in time, is enough to change the digest, so an edited
  // photo no longer matches its old thumbnails.
  EXPECT_NE(CThumbfileCache::MakeCacheFileName(path, 0, false, 0, false, Version(1001, 100), false), base);
  EXPECT_NE(CThumbfileCache::MakeCacheFileName(path, 0, false, 0, false, Version(1000, 101), false), base);
  // Cutting 8 characters drops "preview/" and cutting 6 drops "thumb/", which leaves the digest
  // and photo name to compare.
  EXPECT_EQ(CThumbfileCache::MakeCacheFileName(path, 0, false, 0, true, v1, false).substr(8), base.substr(6))
      << "same digest, other kind folder";
  // A five-digit size moves the "#" the form expects: the scan drops such files.
  EXPECT_FALSE(CThumbfileCache::IsCacheFileName(CThumbfileCache::MakeCacheFileName(path, 10000, false, 0, false, v1,
                                                                                   true)));
}

TEST(ThumbfileCacheNames, NameFormAndShortNames) {
  // The shortest valid name has an empty photo name: 6 for "thumb/", 3 for "ab/", 30 digits, one
  // "#" and the 14-character suffix add up to 54.
  const std::string shortest = "thumb/ab/" + std::string(30, '0') + "#" + "#0160#d#0#.jpg";
  ASSERT_EQ(shortest.size(), 54u);
  EXPECT_TRUE(CThumbfileCache::IsCacheFileName(shortest));
  EXPECT_FALSE(CThumbfileCache::IsCacheFileName(shortest.substr(1)));
  // The extension is compared with case: only ".jpg" is exchanged for ".JPG" here, and the length
  // stays at 54.
  EXPECT_FALSE(CThumbfileCache::IsCacheFileName(shortest.substr(0, 50) + ".JPG"));
  // The getters count from the end of the name, and each of these three inputs is one character
  // too short for its field: size needs 13, rotation 6 and quality 8. They have to answer 0 or
  // false instead of reading before the string.
  EXPECT_EQ(CThumbfileCache::GetSizeFromName("123456789012"), 0);
  EXPECT_EQ(CThumbfileCache::GetRotationFromName("#.jpg"), 0);
  EXPECT_FALSE(CThumbfileCache::IsHighQualityName("h#0#.jp"));
  // A source name shorter than the suffix has none to give, so the base comes back unchanged.
  // Otherwise the last 14 characters are carried over, which lets a rendering keep its size,
  // quality and rotation under a new base.
  EXPECT_EQ(CThumbfileCache::ApplyNameSuffix("base", "short"), "base");
  EXPECT_EQ(CThumbfileCache::ApplyNameSuffix("new", shortest), "new#0160#d#0#.jpg");
  EXPECT_EQ(CThumbfileCache::GetKindFolderName(0), "thumb/");
  EXPECT_EQ(CThumbfileCache::GetKindFolderName(7), "preview/");
}

TEST(ThumbfileCacheNames, PathsThatDoNotFitTheDigestBlockGetNoName) {
  const DiskUtils::FileInfo v = Version(1, 1);
  // The path has 1284 bytes ahead of the size field and must leave one for a closing zero: 1 +
  // 1282 = 1283 bytes fit, one more does not. A path with a zero byte inside is refused as well.
  EXPECT_FALSE(CThumbfileCache::MakeCacheFileName("/" + std::string(1282, 'a'), 160, false, 0, false, v, true).empty());
  EXPECT_TRUE(CThumbfileCache::MakeCacheFileName("/" + std::string(1283, 'a'), 160, false, 0, false, v, true).empty());
  EXPECT_TRUE(CThumbfileCache::MakeCacheFileName(std::string("/a\0b.jpg", 8), 160, false, 0, false, v, true).empty());
}

TEST_F(ThumbfileCacheFixture, OddPhotoPathsGiveNamesThatStayInsideTheFolder) {
  CThumbfileCache* cache = MakeCache();
  const std::string folder = cache->GetCacheFolderPath();
  // Photo paths chosen to upset name building: parts made of dots, no file name at all, a name
  // that already looks like a suffix, a line break, non-ASCII letters and an empty path. Each
  // still has to give a usable name.
  const char* paths[] = {"/a/../../../etc/passwd", "/x/..", "/x/.", "/x/", "..", "../../escape.jpg",
                         "/p/a#0160#d#0#.jpg", "/p/line\nbreak.jpg", "/p/ünïcödé.jpg", ""};
  char resolvedFolder[PATH_MAX];
  // Resolves the folder too, because the temporary folder may itself be reached through a symbolic
  // link and the prefix comparison below needs real paths on both sides.
  ASSERT_NE(realpath(folder.c_str(), resolvedFolder), nullptr);
  for (const char* path : paths) {
    for (bool preview : {false, true}) {
      const std::string name = CThumbfileCache::MakeCacheFileName(path, 160, false, 0, preview, Version(5, 6), true);
      EXPECT_TRUE(CThumbfileCache::IsSafeCacheFileName(name)) << path;
      EXPECT_TRUE(CThumbfileCache::IsCacheFileName(name)) << path;
      DiskUtils::FileInfo entry;
      ASSERT_TRUE(cache->SaveFile(MakeBitmap(16, 12, 0x336699), name, entry)) << path;
      char resolved[PATH_MAX];
      ASSERT_NE(realpath((folder + name).c_str(), resolved), nullptr) << path;
      // The added slash matters: without it a sibling such as "cache2" would pass as lying inside
      // "cache".
      EXPECT_TRUE(StartsWith(resolved, std::string(resolvedFolder) + "/")) << resolved;
    }
  }
}

TEST_F(ThumbfileCacheFixture, NamesThatWouldLeaveTheFolderAreRefusedByEveryOperation) {
  std::string root;
  CThumbfileCache* cache = MakeCache(&root);
  // Lies directly above the cache folder, where "../victim.jpg" and "thumb/../../victim.jpg" would
  // lead if they were followed.
  const std::string victim = root + "victim.jpg";
  sktest::WriteFile(victim, "keep me");
  // Besides climbing and absolute paths, the list holds empty and "." parts, a kind folder without
  // a file name and an unknown kind folder. The last entry needs its length of 25 given, or the
  // string would end at the zero byte and become the harmless "thumb/a".
  const std::string bad[] = {"../victim.jpg", "thumb/../../victim.jpg", "thumb/../../../x.jpg", "/etc/passwd",
                             "thumb//a.jpg", "thumb/./a.jpg", "thumb/", "other/a.jpg", "",
                             std::string("thumb/a\0/../../victim.jpg", 25)};
  for (const std::string& name : bad) {
    EXPECT_FALSE(CThumbfileCache::IsSafeCacheFileName(name)) << name;
    DiskUtils::FileInfo entry;
    EXPECT_FALSE(cache->SaveFile(MakeBitmap(8, 8, 0), name, entry)) << name;
    // The record carries the requested name even when the save is refused, so a caller can still
    // tell which entry failed.
    EXPECT_EQ(entry.name, name);
    EXPECT_TRUE(cache->LoadFile(name)->flags & kKIVBitmapIsErrorTile) << name;
    EXPECT_FALSE(cache->TouchFile(name, entry)) << name;
    EXPECT_FALSE(cache->RenameFile(name, "thumb/00/moved.jpg")) << name;
    EXPECT_FALSE(cache->RenameFile("thumb/00/none.jpg", name)) << name;
    // Returns no result to check; whether the refusal held shows in the victim's content after the
    // loop.
    cache->DeleteFile(name);
  }
  EXPECT_EQ(sktest::ReadFile(victim), "keep me");
  EXPECT_FALSE(DiskUtils::PathExists(root + "x.jpg"));
}

// ---- Files ----

TEST_F(ThumbfileCacheFixture, SavedFileLoadsBackWholeAndLeavesNoWorkFile) {
  CThumbfileCache* cache = MakeCache();
  const std::string name = CThumbfileCache::MakeCacheFileName("/p/a.jpg", 40, false, 0, false, Version(9, 9), true);
  DiskUtils::FileInfo entry;
  ASSERT_TRUE(cache->SaveFile(MakeBitmap(40, 30, 0xC08040), name, entry));
  EXPECT_EQ(entry.name, name);
  EXPECT_GT(entry.dataSize, 0);
  // The reported size has to be that of the encoded file on disk, not of the pixels in memory.
  EXPECT_EQ(entry.dataSize, static_cast<int64_t>(sktest::ReadFile(cache->GetCacheFolderPath() + name).size()));
  auto loaded = cache->LoadFile(name);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->flags & kKIVBitmapIsErrorTile);
  EXPECT_EQ(loaded->width, 40);
  EXPECT_EQ(loaded->height, 30);
  // Compares the full listing, so a work file left behind by the save would fail the case.
  EXPECT_EQ(FilesBelow(cache->GetCacheFolderPath()), std::vector<std::string>{name});

  DiskUtils::FileInfo refused;
  EXPECT_FALSE(cache->SaveFile(nullptr, name, refused));
  EXPECT_EQ(refused.name, name);
}

TEST_F(ThumbfileCacheFixture, TornOrGarbageCacheFilesAreRefused) {
  CThumbfileCache* cache = MakeCache();
  const std::string folder = cache->GetCacheFolderPath();
  const std::string good = "thumb/00/good#a.jpg#0160#d#0#.jpg";
  DiskUtils::FileInfo entry;
  ASSERT_TRUE(cache->SaveFile(MakeBitmap(64, 48, 0x102030), good, entry));
  const std::string bytes = sktest::ReadFile(folder + good);
  // A JPEG stream ends with the bytes FF D9. Cutting two bytes removes just that marker, while the
  // garbage and header cases carry it without a decodable image. So neither the marker nor a
  // plausible start may be enough to accept a file.
  struct Case {
    const char* label;
    std::string content;
  } cases[] = {{"cut in half", bytes.substr(0, bytes.size() / 2)},
               {"cut before the end marker", bytes.substr(0, bytes.size() - 2)},
               {"empty", ""},
               {"garbage", "not a jpeg at all, just text"},
               {"garbage with an end marker", std::string("\x00\x01\x02\x03\xFF\xD9", 6)},
               {"header only", bytes.substr(0, 20) + "\xFF\xD9"}};
  for (const Case& c : cases) {
    const std::string name = "thumb/01/torn#a.jpg#0160#d#0#.jpg";
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(folder + name));
    // Writes directly to the disk, past SaveFile, which is how a damaged file can be planted under
    // a valid name.
    sktest::WriteFile(folder + name, c.content);
    auto loaded = cache->LoadFile(name);
    // A refused file still yields a bitmap, flagged as an error tile, so callers test the flag and
    // not the pointer.
    ASSERT_TRUE(loaded) << c.label;
    EXPECT_TRUE(loaded->flags & kKIVBitmapIsErrorTile) << c.label;
  }
  EXPECT_TRUE(cache->LoadFile("thumb/02/missing#a.jpg#0160#d#0#.jpg")->flags & kKIVBitmapIsErrorTile);
  // The intact file still loads after all the refusals, so a bad file does not spoil later loads.
  EXPECT_FALSE(cache->LoadFile(good)->flags & kKIVBitmapIsErrorTile);
}

TEST_F(ThumbfileCacheFixture, TouchRenameDeleteAndFreeSpace) {
  CThumbfileCache* cache = MakeCache();
  const std::string folder = cache->GetCacheFolderPath();
  const std::string name = "preview/aa/x#a.jpg#1024#h#1#.jpg";
  DiskUtils::FileInfo entry;
  ASSERT_TRUE(cache->SaveFile(MakeBitmap(20, 20, 0), name, entry));
  // Moves the file's time far into the past, so that the new time can only come from the touch.
  ASSERT_TRUE(DiskUtils::SetFileTime(folder + name, 1000));
  DiskUtils::FileInfo touched;
  // Taken before the touch and compared with "not earlier", since both may fall into the same
  // second.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  EXPECT_TRUE(cache->TouchFile(name, touched));
  EXPECT_EQ(touched.name, name);
  EXPECT_GE(touched.modificationTime, before);
  EXPECT_EQ(touched.dataSize, entry.dataSize);

  const std::string moved = "preview/bb/y#a.jpg#1024#h#1#.jpg";
  EXPECT_TRUE(cache->RenameFile(name, moved));
  EXPECT_FALSE(DiskUtils::PathExists(folder + name));
  EXPECT_TRUE(DiskUtils::PathExists(folder + moved));
  // The source is gone after the first rename, so repeating it has to report failure.
  EXPECT_FALSE(cache->RenameFile(name, moved));
  cache->DeleteFile(moved);
  EXPECT_FALSE(DiskUtils::PathExists(folder + moved));
  // Deleting a file that no longer exists has to pass quietly.
  cache->DeleteFile(moved);

  uint32_t mb = 0;
  EXPECT_TRUE(cache->GetFreeSpaceMB(mb));
  EXPECT_GT(mb, 0u);
}

TEST_F(ThumbfileCacheFixture, ReadersNeverSeeAPartFileWhileWritersReplaceIt) {
  CThumbfileCache* cache = MakeCache();
  const std::string name = "thumb/cc/race#a.jpg#0160#d#0#.jpg";
  DiskUtils::FileInfo first;
  // Saved before the threads start, so a reader that runs ahead of the writers finds a complete
  // file and not a missing one.
  ASSERT_TRUE(cache->SaveFile(MakeBitmap(160, 120, 0x808080), name, first));
  std::atomic<int> failedSaves{0}, badLoads{0}, loads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 3; ++w)
    threads.emplace_back([&, w] {
      for (int i = 0; i < 15; ++i) {
        DiskUtils::FileInfo entry;
        // Each writer alternates between 160x120 and 90x160, and neighbouring writers are out of
        // step: at i = 0 writers 0 and 2 save the wide form and writer 1 the tall one. The file
        // therefore changes its size on disk while it is being read.
        const bool wide = (i + w) % 2 == 0;
        if (!cache->SaveFile(MakeBitmap(wide ? 160 : 90, wide ? 120 : 160, 0x10203 * i), name, entry)) ++failedSaves;
      }
    });
  for (int r = 0; r < 3; ++r)
    threads.emplace_back([&] {
      for (int i = 0; i < 30; ++i) {
        auto b = cache->LoadFile(name);
        ++loads;
        // Any of the two forms is right, since the order of the threads is open; other dimensions
        // or an error tile mean that a reader met an unfinished file.
        const bool known = (b->width == 160 && b->height == 120) || (b->width == 90 && b->height == 160);
        if ((b->flags & kKIVBitmapIsErrorTile) || !known) ++badLoads;
      }
    });
  // The threads use this function's locals by reference, so they must end before the counts are
  // read and the locals go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failedSaves.load(), 0);
  EXPECT_EQ(badLoads.load(), 0) << "of " << loads.load();
  EXPECT_EQ(FilesBelow(cache->GetCacheFolderPath()), std::vector<std::string>{name});
}

// ---- Clearing at quit ----

TEST_F(ThumbfileCacheFixture, ClearingDeletesTheKindFoldersOnly) {
  CThumbfileCache* cache = MakeCache();
  const std::string folder = cache->GetCacheFolderPath();
  DiskUtils::FileInfo entry;
  ASSERT_TRUE(cache->SaveFile(MakeBitmap(8, 8, 0), "thumb/00/a#a.jpg#0160#d#0#.jpg", entry));
  ASSERT_TRUE(cache->SaveFile(MakeBitmap(8, 8, 0), "preview/00/a#a.jpg#1024#d#0#.jpg", entry));
  // A foreign file in the cache folder, to show that clearing removes the two kind folders and not
  // the folder around them.
  sktest::WriteFile(folder + "other.txt", "stays");

  CProgressState state;
  NullProgress progress;
  // The job reports its message and percentage, and learns of an abort, through this state, so it
  // is attached before the first run.
  progress.m_dialog = &state;
  ClearThumbfileCacheJob job;

  // Nothing is deleted before the folder to clear is set, nor after an abort.
  EXPECT_TRUE(job.DoJob(&progress));
  EXPECT_EQ(state.TakeProgressMsg(), "Clearing Disk Cache...");
  EXPECT_TRUE(DiskUtils::IsDirectory(folder + "thumb/"));
  CThumbfileCache::SetFolderToClear();
  EXPECT_EQ(CThumbfileCache::GetFolderToClear(), folder);
  state.SetUserAborted(true);
  // An abort counts as a normal end: the job returns true, but the folders stay and the percentage
  // remains at 0.
  EXPECT_TRUE(job.DoJob(&progress));
  EXPECT_TRUE(DiskUtils::IsDirectory(folder + "thumb/"));
  EXPECT_EQ(state.GetProgressPercent(), 0);

  state.SetUserAborted(false);
  EXPECT_TRUE(job.DoJob(&progress));
  EXPECT_EQ(state.GetProgressPercent(), 100);
  EXPECT_FALSE(DiskUtils::PathExists(folder + "thumb/"));
  EXPECT_FALSE(DiskUtils::PathExists(folder + "preview/"));
  EXPECT_EQ(sktest::ReadFile(folder + "other.txt"), "stays");
}

TEST_F(ThumbfileCacheFixture, ClearFolderOnExitRunsTheJobToItsEnd) {
  CThumbfileCache* cache = MakeCache();
  const std::string folder = cache->GetCacheFolderPath();
  DiskUtils::FileInfo entry;
  ASSERT_TRUE(cache->SaveFile(MakeBitmap(8, 8, 0), "thumb/00/a#a.jpg#0160#d#0#.jpg", entry));
  // The order matters: the folder is taken from the live instance, kept after the instance is
  // deleted, and then used by the clearing. With the first two calls swapped there would be no
  // folder left to take.
  CThumbfileCache::SetFolderToClear();
  CThumbfileCache::DeleteThumbfileCache();
  CThumbfileCache::ClearFolderOnExit();
  EXPECT_FALSE(DiskUtils::PathExists(folder + "thumb/"));
  EXPECT_TRUE(DiskUtils::IsDirectory(folder));
}
