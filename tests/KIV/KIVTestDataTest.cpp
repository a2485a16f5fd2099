// Every camera file of the shared folder gets the type its name and content say.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIV.h"
#include "KIV/KIVTypeTable.h"
#include "TestSupport.h"

TEST(KIVTestData, EveryFileGetsItsType) {
  std::string root = sktest::TestDataPath("");
  SK_SKIP_WITHOUT_TESTDATA(root);
  ASSERT_EQ(KIVInit(), 0);
  // Types that need a probe answer once their modules are built; until then the
  // decisive extensions alone decide.
  const std::map<std::string, std::string> byExtension = {
      {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"psd", "APSD"}, {"png", "PNGf"}, {"gif", "GIFf"}, {"bmp", "WBMP"},
      {"crw", "CCRW"}, {"cr2", "CCR2"},  {"nef", "NNEF"}, {"dng", "ADNG"}, {"raf", "FRAF"}, {"rw2", "PRW2"},
      {"arw", "SARW"}, {"x3f", "FX3F"},  {"mov", "MooV"}, {"mp4", "MPG4"}, {"avi", "WAVI"}, {"eps", "EPSF"},
      {"orf", "OORF"}, {"pef", "PEF "},  {"mos", "LMOS"}, {"srw", "SSRW"}, {"mpg", "MPEG"}, {"tga", "TPIC"}};
  int typed = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string path = entry.path().string();
    std::string ext = entry.path().extension().string();
    if (!ext.empty()) ext = ext.substr(1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    uint32_t type = 0;
    int status = KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), &type, true, true);
    auto expected = byExtension.find(ext);
    if (expected != byExtension.end()) {
      EXPECT_EQ(status, 0) << path;
      EXPECT_EQ(KIVFourCCToString(type), expected->second) << path;
      ++typed;
    } else {
      EXPECT_TRUE(status == 0 || status == kKIVUnsupportedFile) << path << " status " << status;
    }
  }
  EXPECT_GT(typed, 100);
}

// The listing's table answers for a camera file only as KIVGetType does, and only
// when the name alone decides; every file's name is known to both alike.
TEST(KIVTestData, TheTypeTableAnswersAsKIVGetType) {
  std::string root = sktest::TestDataPath("");
  SK_SKIP_WITHOUT_TESTDATA(root);
  ASSERT_EQ(KIVInit(), 0);
  KIVTypeTable table;
  int byName = 0, files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string folder = entry.path().parent_path().string() + "/";
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(folder + name);
    uint32_t asked = 0;
    bool fromContent = true;
    const int status =
        KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), (folder + name).c_str(), &asked, false, false, &fromContent);
    uint32_t type = 0;
    if (table.TypeFromName(folder, name, &type)) {
      ++byName;
      EXPECT_EQ(status, 0);
      EXPECT_EQ(KIVFourCCToString(type), KIVFourCCToString(asked));
      EXPECT_FALSE(fromContent);
    }
    bool known = false;
    ASSERT_EQ(KIVIsKnownExtension(name.c_str(), &known), 0);
    EXPECT_EQ(table.IsKnownExtension(name), known);
  }
  EXPECT_GT(files, 200);
  // Most camera files are named by a decisive extension.
  EXPECT_GT(byName, 150);
}

// Whether a file can take IPTC is a matter of its kind: the answer is the same for a
// fresh description and for one whose deep read (a cache worker's, say) came first and
// failed, for every damaged file and for sound ones of each kind.
TEST(KIVTestData, WhatAFileCanTakeDoesNotHangOnAFailedReadBeforeIt) {
  std::string root = sktest::TestDataPath("");
  SK_SKIP_WITHOUT_TESTDATA(root);
  ASSERT_EQ(KIVInit(), 0);
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  std::vector<std::string> paths;
  const std::filesystem::path base(root);
  for (const auto& entry : std::filesystem::directory_iterator(base / "damaged"))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  for (const char* sound :
       {"jpeg/exif/Nikon_D90.jpg", "video/Apple_iPhoneX_meta.mov", "video/small_video.mp4", "raw/canon/Canon_EOS_350D_stub.cr2"}) {
    if (!std::filesystem::exists(base / sound)) SK_MISSING(sound);
    paths.push_back((base / sound).string());
  }
  ASSERT_GT(paths.size(), 15u);
  int failedReads = 0;
  const std::string dir = sktest::MakeTempDir("kinds") + "/";
  for (const std::string& original : paths) {
    SCOPED_TRACE(original);
    // A copy in a folder of its own, as a user's folder is.
    const std::string path = dir + std::filesystem::path(original).filename().string();
    std::filesystem::copy_file(original, path);
    uint32_t type = 0;
    if (KIVGetType(prefs, path.c_str(), &type, true, true) != 0) continue;
    // The answer each way: a status that is not 0 counts as "cannot".
    auto answer = [&](bool readFirst) {
      KIVImageInfoRec* rec = nullptr;
      EXPECT_EQ(KIVGetDescription(prefs, path.c_str(), type, &rec), 0);
      if (!rec) return std::string("no description");
      if (readFirst && KIVGetImageInfo(prefs, rec, 1) != 0) ++failedReads;
      bool can = false;
      const int status = KIVCanUpdateIPTC(prefs, rec, &can);
      KIVCloseImage(&rec);
      return std::string(status == 0 && can ? "can" : "cannot");
    };
    const std::string fresh = answer(false);
    EXPECT_EQ(answer(true), fresh);
  }
  // The damaged movies, raw files and pictures whose reads fail are among them.
  EXPECT_GE(failedReads, 3);
}
