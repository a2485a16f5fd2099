#include "Document/ContactSheetFileFilter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "Foundation/DiskUtils.h"
#include "Foundation/FindFiles.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/SKSortCache.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

std::string TypeText(uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(code >> (24 - 8 * i));
  return s;
}

class ContactSheetFileFilterTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    folder = sktest::MakeTempDir("sheet") + "/";
  }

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
    ContactSheetFilter filter(SettingsStore::Current(), nullptr);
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
    ContactSheetFilter filter(SettingsStore::Current(), nullptr);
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
    ContactSheetFilter filter(SettingsStore::Current(), &ctx);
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

// A type read from a file's bytes is kept in the sort cache, and the next listing
// takes it from there while the file's name, size, modification and change times
// and the detection are the same; anything else is read afresh.
class ContactSheetKeptTypesTest : public ContactSheetFileFilterTest {
 protected:
  void SetUp() override {
    ContactSheetFileFilterTest::SetUp();
    SKSortCache::InitSortCache(sktest::MakeTempDir("sortcache"));
  }
  void TearDown() override {
    SKSortCache::TerminateSortCache();
    ContactSheetFileFilterTest::TearDown();
  }

  // The listing's type of each file, by name.
  std::map<std::string, std::string> List() {
    ContactSheetFilter filter(SettingsStore::Current(), nullptr);
    FindFiles walker(folder, FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords, filter);
    std::map<std::string, std::string> types;
    for (const auto& e : walker.GetEntries()) types[e.name] = TypeText(e.typeCode);
    return types;
  }

  std::map<std::string, SKListedType> Kept() {
    std::map<std::string, SKListedType> rows;
    for (const SKListedType& row : SKSortCache::GetListedTypesIn(folder)) rows[row.name] = row;
    return rows;
  }

  SKListedType Stamps(const std::string& name, uint32_t type) {
    DiskUtils::FileInfo info;
    EXPECT_TRUE(DiskUtils::GetFileInfo(info, folder + name));
    SKListedType row;
    row.name = name;
    row.size = info.dataSize;
    row.modificationTime = info.modificationTime;
    row.changeTime = info.changeTime;
    row.typeCode = type;
    row.detection = KIVTypeDetectionStamp();
    return row;
  }

  // Waits until a file changed now gets a change time later than `after` (the
  // system's clock for it moves in ticks of a few milliseconds).
  void WaitForChangeTimeAfter(int64_t after) {
    const std::string probe = folder + ".tick";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    DiskUtils::FileInfo info;
    do {
      sktest::WriteFile(probe, "t");
      ASSERT_TRUE(DiskUtils::GetFileInfo(info, probe));
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the change time never moved";
    } while (info.changeTime <= after);
    std::remove(probe.c_str());
  }
};

TEST_F(ContactSheetKeptTypesTest, ATypeReadFromTheBytesIsKeptUntilTheFileChanges) {
  const std::string dngPath = sktest::TestDataPath("raw/dng/Canon_EOS_350D_converted_stub.dng");
  if (dngPath.empty()) SK_MISSING_TESTDATA();
  const std::string dng = sktest::ReadFile(dngPath);
  ASSERT_GT(dng.size(), 8u);
  std::string junk = dng;
  junk.replace(0, 4, "JUNK");  // the same size, no TIFF header
  // A DNG by its bytes under a name no module claims, and one that is none.
  sktest::WriteFile(folder + "A.gpr", dng);
  sktest::WriteFile(folder + "B.gpr", junk);
  sktest::WriteFile(folder + "c.jpg", "named a JPEG");
  for (const char* name : {"A.gpr", "B.gpr"}) ASSERT_TRUE(DiskUtils::SetFileTime(folder + name, 1600000000));

  const std::string dngText = TypeText(kKIVDNGType);
  std::map<std::string, std::string> types = List();
  EXPECT_EQ(types["A.gpr"], dngText);
  EXPECT_EQ(types["B.gpr"], "PRXY");
  EXPECT_EQ(types["c.jpg"], "JPEG");
  // Kept: the two answers the bytes gave; a name alone decided the JPEG.
  std::map<std::string, SKListedType> kept = Kept();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept["A.gpr"].typeCode, kKIVDNGType);
  EXPECT_EQ(kept["B.gpr"].typeCode, 0u);
  EXPECT_EQ(List(), types);

  // A kept row is believed only while every stamp of the file and the detection match.
  struct Case {
    const char* what;
    std::function<void(SKListedType&)> change;
    bool believed;
  } cases[] = {
      {"all the same", [](SKListedType&) {}, true},
      {"another size", [](SKListedType& r) { r.size += 1; }, false},
      {"another modification time", [](SKListedType& r) { r.modificationTime -= 1; }, false},
      {"another change time", [](SKListedType& r) { r.changeTime -= 1; }, false},
      {"another detection", [](SKListedType& r) { r.detection ^= 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SKListedType row = Stamps("B.gpr", kKIVDNGType);  // a row that says the junk is a DNG
    c.change(row);
    SKSortCache::StoreListedType(folder, row);
    EXPECT_EQ(List()["B.gpr"], c.believed ? dngText : "PRXY");
  }

  // Rewritten with its old size and date restored: read afresh.
  SKSortCache::StoreListedType(folder, Stamps("B.gpr", kKIVDNGType));
  WaitForChangeTimeAfter(Stamps("B.gpr", 0).changeTime);
  sktest::WriteFile(folder + "B.gpr", junk);
  ASSERT_TRUE(DiskUtils::SetFileTime(folder + "B.gpr", 1600000000));
  EXPECT_EQ(List()["B.gpr"], "PRXY");
  EXPECT_EQ(Kept()["B.gpr"].typeCode, 0u);

  // Renamed onto the name of the DNG, with the same size and date: read afresh.
  WaitForChangeTimeAfter(Stamps("A.gpr", 0).changeTime);
  ASSERT_EQ(std::remove((folder + "A.gpr").c_str()), 0);
  ASSERT_EQ(std::rename((folder + "B.gpr").c_str(), (folder + "A.gpr").c_str()), 0);
  types = List();
  EXPECT_EQ(types["A.gpr"], "PRXY");
  EXPECT_EQ(types.count("B.gpr"), 0u);
  EXPECT_EQ(Kept()["A.gpr"].typeCode, 0u);
}

// Every camera file of the shared folder is typed, counted, shown and digested as
// the library's own answers say (KIVGetType by the whole path, then the proxy and
// known-name questions), on a first listing and on those that take the types the
// first kept (read ahead or at the first file); with and without proxies.
TEST_F(ContactSheetKeptTypesTest, EveryCameraFileIsTypedAsTheLibraryTypesIt) {
  const std::string root = sktest::TestDataPath("");
  SK_SKIP_WITHOUT_TESTDATA(root);
  std::vector<std::string> folders{root};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_directory()) folders.push_back(entry.path().string() + "/");
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  size_t listed = 0, shown = 0;
  for (bool proxies : {true, false}) {
    GetProxySettings().includeUnknownFilesAsProxies = proxies;
    for (const std::string& dir : folders) {
      // Then with the kept types, read ahead for this folder, and for another one.
      for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(dir + (proxies ? " with proxies" : " without") + " pass " + std::to_string(pass));
        MD5Context ctx;
        MD5Init(&ctx);
        ContactSheetFilter filter(SettingsStore::Current(), &ctx);
        uint32_t flags = FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords;
        if (pass > 0) {
          filter.ReadKeptTypesAhead(pass == 1 ? PathUtils::AddTrailingSlash(dir) : "/elsewhere/");
          flags |= FindFiles::kNamesFirst;
        }
        FindFiles walker(dir, flags, filter);
        ContactSheetFilter::Shown took;
        filter.TakeShown(took);
        MD5Context want;
        MD5Init(&want);
        uint32_t raws = 0, others = 0, unknowns = 0;
        std::vector<std::string> wantShown;
        const std::string folder = PathUtils::AddTrailingSlash(dir);
        for (const DiskUtils::FileInfo& e : walker.GetEntries()) {
          SCOPED_TRACE(e.name);
          const std::string path = PathUtils::AppendPathComponent(folder, e.name);
          uint32_t type = 0, detail = 0;
          bool raw = false;
          if (KIVGetType(&prefs, path.c_str(), &type, false, false) == kKIVOK && KIVIsRawType(type, &raw) == kKIVOK) {
            detail = raw ? 1 : 0;
            ++(raw ? raws : others);
            wantShown.push_back(path);
          } else {
            bool known = true, could = false;
            ASSERT_EQ(KIVIsKnownExtension(e.name.c_str(), &known), kKIVOK);
            if (KIVCouldRepresentWithProxy(&prefs, path.c_str(), &could) == kKIVOK && could) {
              type = proxies ? kTypeCodeProxy : kTypeCodeIllegal;
              ++(known ? others : unknowns);
            } else {
              type = kTypeCodeIllegal;
              if (!known) ++unknowns;
            }
          }
          EXPECT_EQ(TypeText(e.typeCode), TypeText(type));
          EXPECT_EQ(e.typeDetail, detail);
          uint8_t word[16];
          for (int i = 0; i < 8; ++i) word[i] = uint8_t(uint64_t(e.dataSize) >> (8 * i));
          for (int i = 0; i < 4; ++i) word[8 + i] = uint8_t(uint64_t(e.modificationTime) >> (8 * i));
          for (int i = 0; i < 4; ++i) word[12 + i] = uint8_t(ContactSheetAttributeWord(e) >> (8 * i));
          MD5Update(&want, e.name.data(), e.name.size());
          MD5Update(&want, word, sizeof word);
        }
        EXPECT_EQ(filter.m_rawCount, raws);
        EXPECT_EQ(filter.m_otherCount, others);
        EXPECT_EQ(filter.m_unknownCount, unknowns);
        EXPECT_EQ(took.paths, wantShown);
        uint8_t got[16], expected[16];
        MD5Final(got, &ctx);
        MD5Final(expected, &want);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 16), std::string(reinterpret_cast<char*>(expected), 16));
        listed += walker.GetEntries().size();
        shown += took.paths.size();
      }
    }
  }
  EXPECT_GT(listed, 400u);
  EXPECT_GT(shown, 300u);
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
