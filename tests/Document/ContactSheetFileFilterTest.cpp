#include "Document/ContactSheetFileFilter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "Foundation/DiskUtils.h"
#include "Foundation/FindFiles.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesAccessibility.h"
#include "tests/support/TestSupport.h"

namespace {

std::string TypeText(uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(code >> (24 - 8 * i));
  return s;
}

class ContactSheetFileFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    folder = sktest::MakeTempDir("sheet") + "/";
  }
  void TearDown() override { GetProxySettings().includeUnknownFilesAsProxies = true; }

  DiskUtils::FileInfo Record(const std::string& name, uint8_t kinds = 0, int64_t size = 100) {
    sktest::WriteFile(folder + name, "not really an image");
    DiskUtils::FileInfo r;
    r.name = name;
    r.dataSize = size;
    r.modificationTime = 1000;
    r.accessBits = DiskUtils::kAccessReadable | DiskUtils::kAccessWritable;
    r.kindBits = kinds;
    return r;
  }

  std::string folder;
};

TEST_F(ContactSheetFileFilterTest, AcceptRefuseTable) {
  struct Case {
    const char* name;
    uint8_t kinds;
    int64_t size;
    bool accepted;
    const char* type;  // expected type code when accepted, "" when not checked
    bool raw;
  } cases[] = {
      {"IMG_1.JPG", 0, 100, true, "JPEG", false},
      {"IMG_1.CR2", 0, 100, true, "", true},
      {"Desktop.ini", 0, 100, true, "", false},  // only the exact rogue name is refused
      {"desktop.ini", 0, 100, false, "", false},
      {".DS_Store", 0, 100, false, "", false},
      {".skarrangement.dat", 0, 100, false, "", false},
      {"hidden.jpg", DiskUtils::kKindInvisible, 100, false, "", false},
      {"system.jpg", DiskUtils::kKindSystem, 100, false, "", false},
      {"link.jpg", DiskUtils::kKindLinkOrAlias, 100, false, "", false},
      {"Folder", DiskUtils::kKindFolder, 0, false, "", false},
      {"huge.jpg", 0, 5LL << 30, false, "", false},
      {"four.jpg", 0, 4LL << 30, false, "", false},
      {"almost.jpg", 0, (4LL << 30) - 1, true, "JPEG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactSheetFilter filter(nullptr);
    DiskUtils::FileInfo r = Record(c.name, c.kinds, c.size);
    EXPECT_EQ(filter.accept(r, folder, c.name), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(filter.m_rawCount + filter.m_otherCount + filter.m_unknownCount, 0u);
      continue;
    }
    if (*c.type) {
      EXPECT_EQ(TypeText(r.typeCode), c.type);
    }
    EXPECT_EQ(r.typeDetail, c.raw ? 1u : 0u);
    if (c.raw) {
      EXPECT_EQ(filter.m_rawCount, 1u);
    }
  }
}

TEST_F(ContactSheetFileFilterTest, UnknownFilesAreCountedAndKeptAsProxyOrIllegal) {
  for (bool proxies : {true, false}) {
    SCOPED_TRACE(proxies);
    GetProxySettings().includeUnknownFilesAsProxies = proxies;
    ContactSheetFilter filter(nullptr);
    DiskUtils::FileInfo r = Record("mystery.qqzz");
    EXPECT_TRUE(filter.accept(r, folder, "mystery.qqzz"));  // stays listed either way
    EXPECT_EQ(filter.m_rawCount, 0u);
    EXPECT_EQ(filter.m_unknownCount, 1u);
    EXPECT_EQ(TypeText(r.typeCode), proxies ? "PRXY" : "ILGL");
  }
}

// The walker never lists links; dot files and the rogue name stay out of the listing
// and out of the digest.
TEST_F(ContactSheetFileFilterTest, ListingAndDigest) {
  sktest::WriteFile(folder + "a.jpg", "x");
  sktest::WriteFile(folder + "b.CR2", "y");
  sktest::WriteFile(folder + ".hidden.jpg", "z");
  sktest::WriteFile(folder + "desktop.ini", "w");
  ASSERT_EQ(::symlink((folder + "a.jpg").c_str(), (folder + "link.jpg").c_str()), 0);
  ASSERT_EQ(::mkdir((folder + "sub").c_str(), 0755), 0);

  auto scan = [&](std::set<std::string>* names) {
    MD5Context ctx;
    MD5Init(&ctx);
    ContactSheetFilter filter(&ctx);
    FindFiles walker(folder, FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords, filter);
    if (names)
      for (const auto& e : walker.GetEntries()) names->insert(e.name);
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    return std::string(reinterpret_cast<char*>(digest), 16);
  };
  std::set<std::string> names;
  const std::string first = scan(&names);
  EXPECT_EQ(names, (std::set<std::string>{"a.jpg", "b.CR2"}));
  EXPECT_EQ(scan(nullptr), first);

  sktest::WriteFile(folder + ".another", "ignored");
  sktest::WriteFile(folder + "desktop.ini", "changed, ignored");
  EXPECT_EQ(scan(nullptr), first);

  ASSERT_TRUE(DiskUtils::SetFileTime(folder + "a.jpg", 123456));
  EXPECT_NE(scan(nullptr), first);
}

TEST_F(ContactSheetFileFilterTest, DirectoryFilterTable) {
  struct Case {
    const char* name;
    uint8_t kinds;
    bool accepted;
  } cases[] = {
      {"Photos", DiskUtils::kKindFolder, true},
      {"Photos.app", DiskUtils::kKindFolder, false},
      {"Notes.RTFD", DiskUtils::kKindFolder, false},
      {"Photos.application", DiskUtils::kKindFolder, true},
      {".git", DiskUtils::kKindFolder, false},
      {"Hidden", DiskUtils::kKindFolder | DiskUtils::kKindInvisible, false},
      {"System", DiskUtils::kKindFolder | DiskUtils::kKindSystem, false},
  };
  DirectoryFilter filter;
  for (const Case& c : cases) {
    DiskUtils::FileInfo r;
    r.kindBits = c.kinds;
    EXPECT_EQ(filter.accept(r, "/photos/", c.name), c.accepted) << c.name;
  }
}

}  // namespace
