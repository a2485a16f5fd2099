// Every camera file of the shared folder gets the type its name and content say.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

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
