// Lossless rotation on copies of real camera files: pixels identical to jpegtran's
// trimmed rotation, orientation and metadata as exiftool reads them back, the JFIF
// segment kept or left absent, and damaged or unrotated files left as they were.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEGRotate.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace jpeg_rotate_test {

namespace {

std::string CopyToTemp(const std::string& relative) {
  const std::string source = sktest::TestDataPath(relative);
  if (source.empty()) return std::string();
  const std::string dir = sktest::MakeTempDir("rot");
  const std::string path = dir + "/" + relative.substr(relative.rfind('/') + 1);
  sktest::WriteFile(path, sktest::ReadFile(source));
  chmod(path.c_str(), 0644);
  return path;
}

std::string Exiftool(const std::string& path, const std::vector<std::string>& tags) {
  return sktest::ExiftoolValues(path, tags, {"-f", "-n"});
}

std::string Pixels(const std::string& path) { return sktest::Run({"djpeg", "-ppm", path}).out; }

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

class JPEGRotateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override {
    KIVCloseImage(&rec);
    KIVTerminate();
  }
  void Open(const std::string& path) {
    ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), kKIVJPEGType, &rec), 0);
    ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
  }
  KIVPrefs prefs;
  KIVImageInfoRec* rec = nullptr;
};

struct RotateCase {
  const char* file;
  int softRotation;      // -1: the one the EXIF orientation gives
  int expectedRotation;  // what the record read from the file says
  const char* jpegtranAngle;
  bool hasJFIF;
};

TEST_F(JPEGRotateTest, MatchesJpegtranAndResetsOrientation) {
  const RotateCase cases[] = {
      // EXIF-only camera file, whole blocks, each soft rotation.
      {"jpeg/exif/Olympus_E-P3.jpg", 1, 0, "90", false},
      {"jpeg/exif/Olympus_E-P3.jpg", 2, 0, "180", false},
      {"jpeg/exif/Olympus_E-P3.jpg", 3, 0, "270", false},
      // JFIF files whose sides are not whole blocks: the moved edge is trimmed.
      {"jpeg/orientation/landscape_6.jpg", -1, 1, "90", true},
      {"jpeg/orientation/landscape_3.jpg", -1, 2, "180", true},
      {"jpeg/orientation/landscape_8.jpg", -1, 3, "270", true},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.jpegtranAngle);
    const std::string path = CopyToTemp(c.file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string expected = path + ".jpegtran.jpg";
    ASSERT_EQ(sktest::Run({"jpegtran", "-rotate", c.jpegtranAngle, "-trim", "-copy", "all", "-outfile", expected,
                           path})
                  .exitCode,
              0);
    const std::string before = Exiftool(path, {"Make", "Model", "DateTimeOriginal"});
    KIVCloseImage(&rec);
    Open(path);
    EXPECT_EQ(rec->rotation, c.expectedRotation);
    if (c.softRotation >= 0) rec->rotation = int16_t(c.softRotation);

    ASSERT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 0);

    EXPECT_EQ(Pixels(path), Pixels(expected));
    EXPECT_FALSE(Pixels(path).empty());
    EXPECT_EQ(Exiftool(path, {"Orientation"}), "1\n");
    EXPECT_EQ(Exiftool(path, {"ImageWidth", "ImageHeight"}), Exiftool(expected, {"ImageWidth", "ImageHeight"}));
    EXPECT_EQ(Exiftool(path, {"Make", "Model", "DateTimeOriginal"}), before);
    EXPECT_EQ(Exiftool(path, {"JFIFVersion"}) != "-\n", c.hasJFIF);
    const std::string segments = sktest::Run({"exiftool", "-v1", path}).out;
    size_t jfifCount = 0;
    for (size_t at = segments.find("APP0"); at != std::string::npos; at = segments.find("APP0", at + 1)) ++jfifCount;
    EXPECT_EQ(jfifCount, c.hasJFIF ? 1u : 0u);
    // The record was read again from the rotated file.
    EXPECT_EQ(rec->rotation, 0);
    EXPECT_EQ(std::to_string(rec->imageWidth) + "\n" + std::to_string(rec->imageHeight) + "\n",
              Exiftool(expected, {"ImageWidth", "ImageHeight"}));
    // Only the photo and jpegtran's output remain: no work file, no backup.
    EXPECT_EQ(FolderEntries(path.substr(0, path.rfind('/'))).size(), 2u);
  }
}

TEST_F(JPEGRotateTest, EXIFPixelSizeFollowsTheRotation) {
  const std::string path = CopyToTemp("jpeg/exif/Canon_PowerShot_G11.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  Open(path);
  rec->rotation = 1;
  ASSERT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 0);
  EXPECT_EQ(Exiftool(path, {"ExifImageWidth", "ExifImageHeight"}), "2736\n3648\n");
  EXPECT_EQ(Exiftool(path, {"ImageWidth", "ImageHeight"}), "2736\n3648\n");
}

// The thumbnail is the photo's own, turned with it; the resolution is the photo's,
// whatever the preferences say.
TEST_F(JPEGRotateTest, ThumbnailTurnsAndResolutionStays) {
  const std::string path = CopyToTemp("jpeg/exif/Olympus_E-P3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  prefs.jpegResolution = 240;
  prefs.saveAsResolution = 200;
  const std::string resolution = Exiftool(path, {"EXIF:XResolution", "EXIF:YResolution", "EXIF:ResolutionUnit"});
  const std::string oldThumb = path + ".old.jpg";
  sktest::WriteFile(oldThumb, sktest::Run({"exiftool", "-b", "-ThumbnailImage", path}).out);
  Open(path);
  rec->rotation = 1;
  ASSERT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 0);
  const std::string thumbPath = path + ".thumb.jpg";
  sktest::WriteFile(thumbPath, sktest::Run({"exiftool", "-b", "-ThumbnailImage", path}).out);
  EXPECT_EQ(Exiftool(oldThumb, {"ImageWidth", "ImageHeight"}), "160\n120\n");
  EXPECT_EQ(Exiftool(thumbPath, {"ImageWidth", "ImageHeight"}), "120\n160\n");
  EXPECT_EQ(Exiftool(path, {"EXIF:XResolution", "EXIF:YResolution", "EXIF:ResolutionUnit"}), resolution);
}

TEST_F(JPEGRotateTest, ModeAndLabelOfTheFileAreKept) {
  const std::string path = CopyToTemp("jpeg/exif/Olympus_E-P3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const bool labels = setxattr(path.c_str(), "user.skarda.label", "3", 1, 0) == 0;
  chmod(path.c_str(), 0440);
  Open(path);
  rec->rotation = 2;
  ASSERT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 0);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0440u);
  if (labels) {
    char value[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.skarda.label", value, sizeof value), 1);
    EXPECT_EQ(value[0], '3');
  }
}

TEST_F(JPEGRotateTest, NothingToDoOrDamagedLeavesThePhotoAsItWas) {
  const std::string path = CopyToTemp("jpeg/exif/Olympus_E-P3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string original = sktest::ReadFile(path);
  const std::string folder = path.substr(0, path.rfind('/'));

  Open(path);
  ASSERT_EQ(rec->rotation, 0);
  EXPECT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 0);
  EXPECT_EQ(sktest::ReadFile(path), original);

  rec->rotation = 7;
  EXPECT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 1);
  EXPECT_EQ(KIVBasicJPEGLosslessRotate(&prefs, nullptr, nullptr), 1);

  // A truncated scan only draws a warning from the decoder; the photo must not be
  // replaced by a rotation of the guessed rest.
  const std::string cut = original.substr(0, original.size() / 2);
  sktest::WriteFile(path, cut);
  KIVCloseImage(&rec);
  Open(path);
  rec->rotation = 1;
  EXPECT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 10);
  EXPECT_EQ(sktest::ReadFile(path), cut);

  // Not a JPEG at all behind a valid-looking record.
  sktest::WriteFile(path, std::string("\xFF\xD8\xFF\xE0garbage", 11));
  rec->rotation = 1;
  EXPECT_EQ(KIVBasicJPEGLosslessRotate(&prefs, rec, nullptr), 10);
  EXPECT_EQ(FolderEntries(folder).size(), 1u);
}

}  // namespace

}  // namespace jpeg_rotate_test
