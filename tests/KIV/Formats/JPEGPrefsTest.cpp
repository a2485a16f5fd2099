// A JPEG's rating and tag saved through the library and read back, with the photo
// still whole for other tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "Records/KIVPrefs.h"
#include "TestSupport.h"

namespace {

KIVImageInfoRec* Open(const std::string& path) {
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != 0) return nullptr;
  KIVImageInfoRec* rec = nullptr;
  if (KIVGetDescription(&prefs, path.c_str(), type, &rec) != 0) return nullptr;
  if (KIVGetImageInfo(&prefs, rec, 1) != 0) KIVCloseImage(&rec);
  return rec;
}

}  // namespace

TEST(JPEGPrefs, SavedPrefsReadBackAndThePhotoStaysWhole) {
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  ASSERT_EQ(KIVInit(), 0);
  const std::string path = sktest::MakeTempDir("prefs") + "/photo.jpg";
  std::filesystem::copy_file(source, path);
  const std::string before = sktest::ReadFile(path);

  KIVImageInfoRec* rec = Open(path);
  ASSERT_NE(rec, nullptr);
  rec->rating = 3;
  rec->tag = true;
  // Without a prefs block of its own the values travel in the metadata.
  ASSERT_EQ(KIVSaveImagePrefs(&KIVPrefs::GetGlobalKIVPrefs(), rec, true), 0);
  KIVCloseImage(&rec);

  KIVImageInfoRec* again = Open(path);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->rating, 3);
  EXPECT_TRUE(again->tag);
  KIVCloseImage(&again);

  // The metadata grew in the header; the image data behind it is the same.
  const std::string after = sktest::ReadFile(path);
  EXPECT_NE(after.find(before.substr(before.size() / 2)), std::string::npos);
  EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", path}).exitCode, 0);
  const sktest::RunResult tool = sktest::Run({"exiftool", "-s3", "-Error", path});
  EXPECT_EQ(tool.out, "");
}
