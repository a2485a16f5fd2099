/*
 * Writes small ICC profiles into two temporary folders with lcms2 and checks how ListPrintProfiles
 * filters, merges and sorts them. The fixture points SKARDA_ICC_FOLDERS at those folders before a
 * test and unsets it afterwards, so the machine's own profiles stay out of the results. The last
 * test drops that variable and checks the folders derived from the XDG variables instead.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Print/PrintProfiles.h"
#include "tests/support/TestSupport.h"

namespace {

// An sRGB-based profile of the class with the description, its ID computed when
// asked, or the given ID written into its header.
void MakeProfile(const std::string& path, cmsProfileClassSignature cls, const char* description, bool withID,
                 const char* forcedID = nullptr) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsSetDeviceClass(profile, cls);
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  // cmsWriteTag stores its own copy of the text, so the original can be freed before the profile
  // is saved.
  cmsMLUfree(mlu);
  if (withID) cmsMD5computeID(profile);
  // The header field is 16 bytes and lcms2 copies that many, so a forced ID needs at least 16
  // characters.
  if (forcedID) cmsSetHeaderProfileID(profile, reinterpret_cast<cmsUInt8Number*>(const_cast<char*>(forcedID)));
  ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
}

class PrintProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = sktest::MakeTempDir("icc-a");
    b = sktest::MakeTempDir("icc-b");
    // The third folder does not exist, so the listing has to cope with a missing folder too.
    setenv("SKARDA_ICC_FOLDERS", (a + ":" + b + ":" + a + "/missing").c_str(), 1);
  }
  void TearDown() override { unsetenv("SKARDA_ICC_FOLDERS"); }
  std::vector<std::string> Names(bool all) {
    std::vector<std::string> names;
    for (const ICCProfileItemForMatching& item : ListPrintProfiles(all)) names.push_back(item.name);
    return names;
  }
  std::string a, b;
};

TEST_F(PrintProfilesTest, OutputProfilesOnceEachInByteOrder) {
  MakeProfile(a + "/paper.icc", cmsSigOutputClass, "paper", false, "0123456789abcdef");
  // The differing name shows that the ID decides: only "paper", from the folder named first, stays
  // in the list.
  MakeProfile(b + "/paper-copy.icc", cmsSigOutputClass, "PAPER", false, "0123456789abcdef");  // same ID
  MakeProfile(b + "/Zeta.icc", cmsSigOutputClass, "Zeta", false);  // no ID: the file's MD5
  std::filesystem::create_directories(a + "/sub");
  std::filesystem::copy_file(b + "/Zeta.icc", a + "/sub/Zeta.icc");
  MakeProfile(b + "/screen.icc", cmsSigDisplayClass, "Screen", true);
  sktest::WriteFile(a + "/notes.txt", "not a profile");
  // Byte order puts capitals first: S (0x53), Z (0x5A), then p (0x70).
  EXPECT_EQ(Names(false), (std::vector<std::string>{"Zeta", "paper"}));
  EXPECT_EQ(Names(true), (std::vector<std::string>{"Screen", "Zeta", "paper"}));
}

TEST_F(PrintProfilesTest, SameNameOtherContentIsListedTwice) {
  MakeProfile(a + "/one.icc", cmsSigOutputClass, "Press", true);
  // MakeProfile starts from sRGB, so a Lab profile is built by hand here to get different content,
  // and so a different computed ID, under the same name.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsSetDeviceClass(lab, cmsSigOutputClass);
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", "Press");
  cmsWriteTag(lab, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  cmsMD5computeID(lab);
  ASSERT_TRUE(cmsSaveProfileToFile(lab, (b + "/two.icc").c_str()));
  cmsCloseProfile(lab);
  EXPECT_EQ(Names(false), (std::vector<std::string>{"Press", "Press"}));
}

TEST_F(PrintProfilesTest, PopupIndexOfTheChosenPath) {
  MakeProfile(a + "/b.icc", cmsSigOutputClass, "B", true);
  MakeProfile(a + "/a.icc", cmsSigOutputClass, "A", true);
  const std::vector<ICCProfileItemForMatching> list = ListPrintProfiles(false);
  EXPECT_EQ(ProfilePopupIndex(list, ""), 0);
  // Index 0 means no profile is chosen, so list entries count from 1: A is 1 and B is 2.
  EXPECT_EQ(ProfilePopupIndex(list, a + "/b.icc"), 2);
  EXPECT_EQ(ProfilePopupIndex(list, a + "/other.icc"), -1);
}

TEST_F(PrintProfilesTest, TheDefaultFoldersFollowXdg) {
  unsetenv("SKARDA_ICC_FOLDERS");
  // The process's own folders come back for the cases after this one.
  const std::string home = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  const std::string dirs = getenv("XDG_DATA_DIRS") ? getenv("XDG_DATA_DIRS") : "";
  setenv("XDG_DATA_HOME", "/h/data", 1);
  setenv("XDG_DATA_DIRS", "/x:/y", 1);
  const std::vector<std::string> folders = PrintProfileFolders();
  // The restore comes before the assertions, because a failed ASSERT leaves the test at once and
  // would keep the made-up folders set. An empty saved value is restored as unset.
  for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", home}, std::pair{"XDG_DATA_DIRS", dirs}}) {
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0], "/h/data/icc");
  EXPECT_EQ(folders[2], "/x/color/icc");
  EXPECT_EQ(folders[3], "/y/color/icc");
}

}  // namespace
