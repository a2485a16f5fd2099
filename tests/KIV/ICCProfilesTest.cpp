/*
 * Checks the ICC profile code from the built-in profiles and the file copies that replace them,
 * through header parsing, to the profile chosen for an image record, its embedding and Lab pixel
 * conversion. Most record tests run the library over a fake JPEG module: StartLibrary registers
 * it, MakeRecord reads a record through it, and the module hands out whatever bytes or status the
 * test put in the globals. StartLibrary must therefore come before MakeRecord. The profiles,
 * callbacks and globals belong to the process, so the FreshProfiles fixture resets them before and
 * after each case. Where real profiles are read, lcms2 or exiftool serves as the independent
 * second opinion.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "FakeModules.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/MD5.h"
#include "KIV/KIVForTesting.h"
#include "KIV/KIVICCProfiles.h"
#include "TestSupport.h"

namespace {

// ---- A fake JPEG module that hands out the profile bytes a test sets ----

std::string gEmbedded;
// Nonzero makes LoadProfile fail with this status; gEmbedCalls counts how often an embed request
// got as far as the module.
int gLoadStatus = 0;
int gEmbedCalls = 0;

int LoadProfile(KIVPrefs*, KIVImageInfoRec*, uint8_t** data, uint32_t* length, VTFILE*) {
  // A failure returns before the outputs are touched, so null data and zero length seen by a
  // caller after a failure come from the library, not from this fake.
  if (gLoadStatus) return gLoadStatus;
  *data = nullptr;
  *length = 0;
  // An image without a profile is a success with null data, not an error.
  if (gEmbedded.empty()) return 0;
  *data = static_cast<uint8_t*>(std::malloc(gEmbedded.size()));
  // The block comes from malloc and passes to the caller, who releases it with free, as
  // EmbeddedProfiles does when owned is true.
  std::memcpy(*data, gEmbedded.data(), gEmbedded.size());
  *length = uint32_t(gEmbedded.size());
  return 0;
}

// Counts the call and ignores the bytes. It does not free them, so their release stays with the
// library function that called it.
int EmbedProfile(KIVPrefs*, KIVImageInfoRec*, const uint8_t*, uint32_t, bool) {
  ++gEmbedCalls;
  return 0;
}

int RegisterJPEG(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs) {
  // The fake's own registration runs first, and the two profile procedures are set after it, so
  // they stand whatever it put in those slots.
  int status = fake::Register<0>(prefs, info, procs);
  procs->LoadICCProfile = LoadProfile;
  procs->EmbedICCProfile = EmbedProfile;
  return status;
}

// Static lifetime keeps the pointer given to KIVSetRegistrationFunctions valid after StartLibrary
// has returned.
std::array<KIVPluginRegisterFn, kKIVModuleCount> gTable;

void StartLibrary() {
  // The callback, the fake's flags and the table are all in place before KIVInit registers the
  // modules. The ASSERTs here leave only this function when they fail; the calling test carries
  // on.
  KIVSetProfileDigestCallback(MD5HexDigest);
  ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);
  fake::gModules[0].reads = true;
  // Entry 0 is changed in a copy, so the shared fake::kTable keeps its plain registration for
  // other tests.
  gTable = fake::kTable;
  gTable[0] = RegisterJPEG;
  KIVSetRegistrationFunctions(gTable.data(), kKIVModuleCount);
  ASSERT_EQ(KIVInit(), 0);
}

// A record of the fake JPEG module whose reading sets the profile kind.
KIVImageInfoRec* MakeRecord(int16_t kind, const std::string& folder = "") {
  // The lambda captures kind by value because it stays installed after this function returns. A
  // later MakeRecord replaces it, so the most recent kind applies to any further reading through
  // module 0.
  fake::gModules[0].getInfo = [kind](KIVImageInfoRec* rec) {
    rec->profileKind = kind;
    return 0;
  };
  std::string path = (folder.empty() ? sktest::MakeTempDir("rec") : folder) + "/IMG_0001.JPG";
  // One byte of content is enough, as the fake module supplies the info and no JPEG is decoded.
  sktest::WriteFile(path, "x");
  KIVImageInfoRec* rec = nullptr;
  EXPECT_EQ(KIVGetDescription(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), kKIVJPEGType, &rec), 0);
  // This call runs the getInfo set above, which is what puts kind into the record. The caller owns
  // the record and ends it with KIVCloseImage.
  EXPECT_EQ(KIVGetImageInfo(&KIVPrefs::GetGlobalKIVPrefs(), rec, 0), 0);
  return rec;
}

std::string Md5(const std::string& bytes) { return MD5Hex(bytes); }

std::string BuiltIn(int16_t kind) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  // The result is a copy, so a test can keep the bytes and compare them after the library has
  // replaced or released its own.
  EXPECT_EQ(KIVGetBuiltInProfile(kind, &data, &length), 0);
  return data ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
}

// ---- Hand-made profiles ----

void Put32(std::string& s, size_t at, uint32_t v) {
  // ICC numbers are big-endian. The four bytes are overwritten in place, so the string must
  // already reach at + 4.
  s[at] = char(v >> 24);
  s[at + 1] = char(v >> 16);
  s[at + 2] = char(v >> 8);
  s[at + 3] = char(v);
}

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  Put32(s, 0, v);
  return s;
}

std::string UTF16BE(const std::string& ascii) {
  std::string s;
  // The zero byte is built with a count, because the literal "\0" would convert to an empty string
  // and drop the high byte. This works for ASCII, where the high byte of each UTF-16 unit is zero.
  for (char c : ascii) s += std::string(1, '\0') + c;
  return s;
}

struct MlucRecord {
  std::string language;
  std::string text;
};

// Builds a 16-byte head, then 12 bytes per record (language, country, text length, text offset),
// then the texts. recordSize changes only the declared number; the records stay 12 bytes long,
// which is how a test makes the two disagree. Languages must be two letters to keep that size.
std::string Mluc(const std::vector<MlucRecord>& records, uint32_t recordSize = 12) {
  std::string tag = "mluc" + U32(0) + U32(uint32_t(records.size())) + U32(recordSize);
  // Text offsets count from the start of the tag. One record with "Fine" puts its text at 16 + 12
  // = 28, and 8 bytes of UTF-16 make the tag 36 bytes long.
  uint32_t offset = uint32_t(16 + 12 * records.size());
  std::string texts;
  for (const MlucRecord& r : records) {
    std::string text = UTF16BE(r.text);
    tag += r.language + "US" + U32(uint32_t(text.size())) + U32(offset + uint32_t(texts.size()));
    texts += text;
  }
  return tag + texts;
}

// The count includes the closing zero byte, so "On disk" is stored with the count 8.
std::string DescType(const std::string& ascii) { return "desc" + U32(0) + U32(uint32_t(ascii.size() + 1)) + ascii + '\0'; }

// A profile with one 'desc' tag.
std::string ProfileWithDesc(const std::string& tag) {
  // Layout: a 128-byte header with the signature at 36, the tag count at 128, then one entry with
  // its name at 132, offset at 136 and length at 140, and the tag itself at 144.
  // DamagedBytesFailClearly overwrites fields by these positions.
  std::string p(128, '\0');
  std::memcpy(&p[36], "acsp", 4);
  p += U32(1) + "desc" + U32(144) + U32(uint32_t(tag.size()));
  p += tag;
  // The total size in the first four bytes can be filled in only after the tag has been appended.
  Put32(p, 0, uint32_t(p.size()));
  return p;
}

int Parse(const std::string& p, std::string& description, KIVICCProfileHeader* header = nullptr) {
  return KIVParseICCProfileHeader(reinterpret_cast<const uint8_t*>(p.data()), p.size(), header, description);
}

}  // namespace

// ---- Built-in profiles ----

// The built-in profiles, their copies, the default profile, the digest callback
// and the fakes are the process's, and the copy scan reads the user folders of the
// process's home: each case starts them as a fresh run would.
class FreshProfiles : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    KIVTerminateBuiltInProfiles();
    KIVResetProfileDigestCallbackForTesting();
    std::error_code ec;
    // XDG_DATA_HOME and HOME must both be set, and to scratch folders, since the profile folders
    // beneath them are deleted here. The error code keeps a folder that does not exist from
    // throwing.
    std::filesystem::remove_all(std::string(getenv("XDG_DATA_HOME")) + "/icc", ec);
    std::filesystem::remove_all(std::string(getenv("HOME")) + "/.color", ec);
    // A test may have installed a source that lives on its own stack; clearing it here also covers
    // a test that left early through a fatal assertion.
    DiskUtils::SetVolumeInfoSource(nullptr);
    DiskUtils::SetAllowCameraDiskModifications(false);
    gEmbedded.clear();
    gLoadStatus = 0;
    gEmbedCalls = 0;
  }
};
// The four empty classes give each group its own suite name while sharing the same reset.
class ICCBuiltInProfiles : public FreshProfiles {};
class ICCParse : public FreshProfiles {};
class ICCImageProfiles : public FreshProfiles {};
class ICCLab : public FreshProfiles {};

TEST_F(ICCBuiltInProfiles, FourRGBDisplayProfilesWithTheTablesPrimaries) {
  ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);
  // Kinds 2 to 5 are the built-in ones, and the entry index is kind - 2. A gamma of -1 for sRGB is
  // what reading its curve yields, as opposed to the single number of the other three.
  struct Case {
    int16_t kind;
    const char* name;
    size_t minSize, maxSize;
    float gamma, wx, wy;
  } cases[] = {
      {2, "sRGB Profile", 2000, 4000, -1, 0.3127f, 0.329f},
      {3, "Adobe RGB (1998)", 400, 800, 2.2f, 0.3127f, 0.329f},
      {4, "ColorMatch RGB", 400, 800, 1.8f, 0.3457f, 0.3585f},
      {5, "NTSC (1953)", 400, 800, 2.2f, 0.3101f, 0.3162f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = BuiltIn(c.kind);
    ASSERT_TRUE(KIVIsValidICCProfile(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
    EXPECT_GE(p.size(), c.minSize);
    EXPECT_LE(p.size(), c.maxSize);
    EXPECT_EQ(KIVGetBuiltInProfileName(c.kind - 2), c.name);

    std::string description;
    KIVICCProfileHeader header;
    ASSERT_EQ(Parse(p, description, &header), 0);
    EXPECT_EQ(description, c.name);
    EXPECT_EQ(header.size, p.size());
    EXPECT_EQ(header.deviceClass, KIVFourCC("mntr"));
    EXPECT_EQ(header.dataColorSpace, KIVFourCC("RGB "));
    // The top byte of the version field is the major version.
    EXPECT_EQ(header.version >> 24, 2u);

    // lcms2 reads them as the same RGB primaries.
    cmsHPROFILE h = cmsOpenProfileFromMem(p.data(), cmsUInt32Number(p.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
    char text[128] = {};
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof(text));
    EXPECT_STREQ(text, c.name);
    cmsCloseProfile(h);

    // The tags give the table's white point and gamma; the record numbers are the
    // table's own.
    KIVColorSpaceInfo read;
    EXPECT_EQ(ICCGetProfileColorants(read, p.data(), p.size()), 0);
    EXPECT_NEAR(read.whiteX, c.wx, 0.0005);
    EXPECT_NEAR(read.whiteY, c.wy, 0.0005);
    // This is the value read from the tags, so sRGB must come back as -1 here.
    // FileCopiesFromTheSystemFoldersReplaceTheBuiltInData sees 2.2 for the same entry in the
    // table's numbers.
    EXPECT_NEAR(read.gamma, c.gamma, 0.005);
    KIVColorSpaceInfo table = KIVGetBuiltInColorSpaceInfo(c.kind - 2);
    EXPECT_FLOAT_EQ(table.whiteX, c.wx);
  }
  const uint8_t* data = nullptr;
  // 1 and 6 lie just outside the kinds 2 to 5, and entry 4 just past the indexes 0 to 3.
  EXPECT_EQ(KIVGetBuiltInProfile(1, &data, nullptr), 1);
  EXPECT_EQ(KIVGetBuiltInProfile(6, &data, nullptr), 1);
  EXPECT_EQ(KIVGetBuiltInProfileEntry(4, nullptr, nullptr), nullptr);
}

TEST_F(ICCBuiltInProfiles, DigestIsTheMD5OfTheBytesOnlyWithACallback) {
  ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);
  char digest[40] = {};
  KIVGetBuiltInProfileEntry(1, nullptr, digest);
  EXPECT_STREQ(digest, "");  // no callback installed: no digest
  // The callback is installed after the profiles were decoded and must still take effect, so a
  // digest may not be fixed as empty at decoding time.
  KIVSetProfileDigestCallback(MD5HexDigest);
  uint32_t length = 0;
  const uint8_t* data = KIVGetBuiltInProfileEntry(1, &length, digest);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(digest, Md5(std::string(reinterpret_cast<const char*>(data), length)));
  // 32 hexadecimal digits plus the closing zero fit in the 40 bytes of the buffer.
  EXPECT_EQ(strlen(digest), 32u);
}

TEST_F(ICCBuiltInProfiles, FileCopiesFromTheSystemFoldersReplaceTheBuiltInData) {
  // The profiles of icc-profiles-free the scan lists, then some it passes over.
  for (const char* file : {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", "Gray.icc", "ITULab.icc", "FOGRA39L.ti3"})
    if (!std::filesystem::is_regular_file(std::string("/usr/share/color/icc/") + file))
      SK_MISSING("/usr/share/color/icc/" << file << " (icc-profiles-free)");
  std::string ours = sktest::ReadFile("/usr/share/color/icc/sRGB.icc");
  KIVSetProfileDigestCallback(MD5HexDigest);
  ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);

  // The scan sees the RGB display profiles of icc-profiles-free and nothing else.
  std::vector<std::string> found = KIVListSystemColorProfiles();
  auto has = [&](const std::string& p) { return std::find(found.begin(), found.end(), p) != found.end(); };
  EXPECT_TRUE(has("/usr/share/color/icc/sRGB.icc"));
  EXPECT_TRUE(has("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"));
  EXPECT_FALSE(has("/usr/share/color/icc/Gray.icc"));
  EXPECT_FALSE(has("/usr/share/color/icc/ITULab.icc"));
  EXPECT_FALSE(has("/usr/share/color/icc/FOGRA39L.ti3"));

  // A file named like an entry (any letter case) in a user folder becomes its copy;
  // a later one of the same name is ignored.
  std::string dataIcc = std::string(getenv("XDG_DATA_HOME")) + "/icc/sub";
  // Two user folders hold an sRGB copy with different contents, so the bytes found after the scan
  // tell which folder was taken first: the one under XDG_DATA_HOME.
  std::string colorIcc = std::string(getenv("HOME")) + "/.color/icc";
  std::filesystem::create_directories(dataIcc);
  std::filesystem::create_directories(colorIcc);
  // The file lies in a subfolder and has an upper-case extension, so the scan must descend into
  // folders and ignore the case of the extension as well.
  sktest::WriteFile(dataIcc + "/sRGB Profile.ICC", ours);
  std::string other = sktest::ReadFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
  sktest::WriteFile(colorIcc + "/sRGB Profile.icc", other);
  // Taken after the files are written but before the scan, so it holds the decoded built-in bytes;
  // the last check of this test needs them.
  std::string before = BuiltIn(2);
  EXPECT_EQ(KIVScanColorSyncProfiles(), 0);
  EXPECT_TRUE(KIVHasBuiltInProfileCopy(0));
  EXPECT_FALSE(KIVHasBuiltInProfileCopy(1));
  EXPECT_EQ(BuiltIn(2), ours);
  EXPECT_NE(before, ours);
  char digest[40] = {};
  KIVGetBuiltInProfileEntry(0, nullptr, digest);
  EXPECT_EQ(digest, Md5(ours));
  // The digest follows the copy, but the colour numbers stay those of the table.
  KIVColorSpaceInfo numbers = KIVGetBuiltInColorSpaceInfo(0);
  EXPECT_FLOAT_EQ(numbers.gamma, 2.2f);
  EXPECT_FLOAT_EQ(numbers.whiteX, 0.3127f);

  // A folder of named files fills the entries still without one.
  std::string adobe = sktest::MakeTempDir("adobe");
  // This file name differs from the entry's display name "Adobe RGB (1998)" and must still be
  // matched to it. The sRGB file beside it holds other bytes and must be passed over, because
  // entry 0 already has its copy.
  sktest::WriteFile(adobe + "/AdobeRGB1998.icc", other);
  sktest::WriteFile(adobe + "/sRGB Profile.icc", other);
  EXPECT_EQ(KIVLoadBuiltInProfileCopiesFromFolder(adobe.c_str()), 0);
  EXPECT_EQ(BuiltIn(3), other);
  EXPECT_EQ(BuiltIn(2), ours);
  EXPECT_EQ(KIVLoadBuiltInProfileCopiesFromFolder(nullptr), 1);
  EXPECT_EQ(KIVLoadBuiltInProfileCopy(nullptr), 1);

  // Terminating drops the copies. The next request comes without a new KIVDecodeBuiltInProfiles
  // call and must still deliver the original bytes.
  KIVTerminateBuiltInProfiles();
  EXPECT_FALSE(KIVHasBuiltInProfileCopy(0));
  EXPECT_EQ(BuiltIn(2), before);
}

// ---- Parsing ----

TEST_F(ICCParse, DescriptionsOfRealProfilesAgreeWithLcms) {
  const char* files[] = {"icc/sRGB_icc-profiles-free.icc", "icc/Gray.icc",          "icc/compatibleWithAdobeRGB1998.icc",
                         "icc/ProPhotoRGB.icc",            "icc/USWebCoatedSWOP.icc", "icc/sRGB_v4_ICC_preference.icc",
                         "icc/ICC_Profile_stub.icc"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    std::string path = sktest::TestDataPath(name);
    SK_SKIP_WITHOUT_TESTDATA(path);
    std::string p = sktest::ReadFile(path);
    std::string description;
    KIVICCProfileHeader header;
    ASSERT_EQ(Parse(p, description, &header), 0);
    EXPECT_EQ(header.size, p.size());
    cmsHPROFILE h = cmsOpenProfileFromMem(p.data(), cmsUInt32Number(p.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(header.deviceClass, uint32_t(cmsGetDeviceClass(h)));
    EXPECT_EQ(header.dataColorSpace, uint32_t(cmsGetColorSpace(h)));
    char text[256] = {};
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof(text));
    EXPECT_EQ(description, text);
    // Two empty texts would compare equal above, so this makes sure a description was really read.
    EXPECT_FALSE(description.empty());
    cmsCloseProfile(h);
  }
}

TEST_F(ICCParse, MlucPrefersEnglishAmongSeveralRecords) {
  struct Case {
    std::vector<MlucRecord> records;
    const char* expected;
  } cases[] = {
      {{{"de", "Farbprofil"}, {"en", "Colour ten"}, {"fr", "Profil"}}, "Colour ten"},
      {{{"fr", "Profil seul"}}, "Profil seul"},
      {{{"de", "Erstes"}, {"en", ""}, {"it", "Terzo"}}, "Erstes"},  // an empty English text does not count
  };
  for (const Case& c : cases) {
    std::string description;
    EXPECT_EQ(Parse(ProfileWithDesc(Mluc(c.records)), description), 0);
    EXPECT_EQ(description, c.expected);
  }
  std::string description;
  EXPECT_EQ(Parse(ProfileWithDesc(DescType("Plain ASCII")), description), 0);
  EXPECT_EQ(description, "Plain ASCII");
  // A description tag of an unknown type is not damage: the status is 0 and the text empty. The
  // string still holds "Plain ASCII" from the call before, so this also shows that it gets
  // cleared.
  EXPECT_EQ(Parse(ProfileWithDesc("text" + U32(0) + "Other type"), description), 0);
  EXPECT_EQ(description, "");
}

TEST_F(ICCParse, DamagedBytesFailClearly) {
  const std::string good = ProfileWithDesc(Mluc({{"en", "Fine"}}));
  // Copies the good profile and overwrites one 32-bit field, so each row differs from a readable
  // profile in a single place.
  auto with = [&](size_t at, uint32_t v) {
    std::string p = good;
    Put32(p, at, v);
    return p;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int status;
  } cases[] = {
      {"no signature", with(36, 0x41424344), 1},
      {"too short for a signature", good.substr(0, 30), 1},
      {"size beyond the bytes", with(0, uint32_t(good.size() + 1)), 10},
      {"cut inside the header", good.substr(0, 100), 10},
      {"tag table beyond the bytes", with(128, 0x10000000), 10},
      {"tag beyond the profile", with(140, 0xFFFFFFF0), 10},
      {"tag offset wraps", with(136, 0xFFFFFFFF), 10},
      {"mluc record size not 12", ProfileWithDesc(Mluc({{"en", "Fine"}}, 10)), 10},
      {"mluc without records", ProfileWithDesc("mluc" + U32(0) + U32(0) + U32(12)), 10},
      {"mluc count beyond the tag", with(144 + 8, 1000), 10},
      {"mluc text beyond the tag", with(144 + 16 + 8, 5000), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string description = "stale";
    KIVICCProfileHeader header;
    EXPECT_EQ(Parse(c.bytes, description, &header), c.status);
  }
  std::string description;
  EXPECT_EQ(KIVParseICCProfileHeader(nullptr, 10, nullptr, description), 1);
  // One byte less than the declared size already makes the profile invalid.
  EXPECT_FALSE(KIVIsValidICCProfile(reinterpret_cast<const uint8_t*>(good.data()), good.size() - 1));
  EXPECT_TRUE(KIVIsValidICCProfile(reinterpret_cast<const uint8_t*>(good.data()), good.size()));
}

TEST_F(ICCParse, ReadProfileFileChecksTheDeclaredLength) {
  std::string dir = sktest::MakeTempDir("files");
  const std::string good = ProfileWithDesc(DescType("On disk"));
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    bool replaced;
  } cases[] = {
      {"good.icc", good + "trailing", 0, true},
      {"empty.icc", "", 5, false},
      {"short.icc", "ab", 5, false},
      {"zero.icc", U32(0) + good.substr(4), 1, false},
      {"tiny.icc", U32(2) + "xxxx", 1, false},
      {"long.icc", U32(uint32_t(good.size() + 1)) + good.substr(4), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name;
    sktest::WriteFile(path, c.bytes);
    // A real block goes in so that both outcomes can be seen. On failure the pointer and the
    // length 77 must survive. On success the pointer is replaced, and since the test frees only
    // what data holds at the end, the old block is the function's to release.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(1));
    uint8_t* old = data;
    uint32_t length = 77;
    EXPECT_EQ(KIVReadProfileFile(path.c_str(), &data, &length), c.status);
    if (c.replaced) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), good);
    } else {
      EXPECT_EQ(data, old);
      EXPECT_EQ(length, 77u);
    }
    std::free(data);
  }
  uint8_t* data = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(KIVReadProfileFile((dir + "/missing.icc").c_str(), &data, &length), 5);
}

// ---- Profiles of images ----

TEST_F(ICCImageProfiles, DefaultProfileChoices) {
  StartLibrary();
  KIVImageInfoRec* rec = MakeRecord(0);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  // owned tells the caller whether data must be freed. It starts as true so that the false
  // expected for a built-in profile has to be written by the call.
  bool owned = true;
  std::string name;
  char digest[40] = {};

  // "0": no default.
  EXPECT_EQ(KIVSetDefaultICCProfile(nullptr, 0), 0);
  // 15 is the answer when the record has no profile and no default is set. The colour numbers are
  // more lenient: KIVGetColorSpaceInfo succeeds and marks the gamma as unset with -1.
  EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 15);
  EXPECT_EQ(KIVGetProfileName(nullptr, rec, name, true), 15);
  EXPECT_EQ(KIVGetProfileDigest(nullptr, rec, digest, true), 15);
  EXPECT_EQ(KIVGetColorSpaceInfo(nullptr, rec, nullptr), 0);
  EXPECT_EQ(rec->colorSpaceInfo.gamma, -1.0f);
  EXPECT_EQ(KIVSetDefaultICCProfile(nullptr, 7), 1);

  // A built-in index.
  EXPECT_EQ(KIVSetDefaultICCProfile(nullptr, 3), 0);
  EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 0);
  // Built-in bytes stay the library's, so the test compares them and does not free them.
  EXPECT_FALSE(owned);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), BuiltIn(3));
  EXPECT_EQ(KIVGetProfileName(nullptr, rec, name, true), 0);
  EXPECT_EQ(name, "Adobe RGB (1998)");
  EXPECT_EQ(KIVGetProfileDigest(nullptr, rec, digest, true), 0);
  EXPECT_EQ(digest, Md5(BuiltIn(3)));
  EXPECT_TRUE(rec->profileDescription.empty());  // kind 0 leaves the record alone
  // With a default in place, the numbers that were -1 above are now filled from that profile.
  EXPECT_EQ(KIVResetDefaultColorSpaceInfo(nullptr, rec, true), 0);
  EXPECT_NEAR(rec->colorSpaceInfo.whiteX, 0.3127, 0.0005);
  EXPECT_NEAR(rec->colorSpaceInfo.gamma, 2.2, 0.005);

  // A profile file takes precedence over the index.
  std::string path = sktest::TestDataPath("icc/ProPhotoRGB.icc");
  SK_SKIP_WITHOUT_TESTDATA(path);
  std::string file = sktest::ReadFile(path);
  // The index passed beside a path does not replace the stored one. Both path calls pass 0, yet
  // after the missing file fails with 5 the default is the index 3 set earlier, neither "none" nor
  // the previous file.
  EXPECT_EQ(KIVSetDefaultICCProfile(path.c_str(), 0), 0);
  EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), file);
  EXPECT_EQ(KIVGetProfileName(nullptr, rec, name, true), 0);
  EXPECT_NE(name.find("ProPhoto"), std::string::npos) << name;
  EXPECT_EQ(KIVGetProfileDigest(nullptr, rec, digest, true), 0);
  EXPECT_EQ(digest, Md5(file));
  EXPECT_EQ(KIVSetDefaultICCProfile((path + ".missing").c_str(), 0), 5);
  EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 0);  // index 3 again
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), BuiltIn(3));
  KIVCloseImage(&rec);
}

TEST_F(ICCImageProfiles, PreferenceSettingReachesTheDefault) {
  struct Source : KIVPrefsSource {
    // The setting is a text. "4" is read as the profile kind, which is entry 2, ColorMatch RGB.
    std::string value = "4";
    void Fill(KIVPrefs&, SettingsStore&) override {}
    std::string GetDefaultIccProfile() override { return value; }
    void SetDefaultIccProfile(const std::string& v) override { value = v; }
  } source;
  StartLibrary();
  KIVSetPrefsSource(&source);
  KIVPrefs::SetDefaultICCProfileFromPreferences();
  KIVImageInfoRec* rec = MakeRecord(0);
  std::string name;
  EXPECT_EQ(KIVGetProfileName(nullptr, rec, name, true), 0);
  EXPECT_EQ(name, "ColorMatch RGB");
  // source lives on this test's stack, so the library must let go of it before the test returns.
  KIVSetPrefsSource(nullptr);
  KIVCloseImage(&rec);
}

TEST_F(ICCImageProfiles, EmbeddedProfiles) {
  StartLibrary();
  std::string path = sktest::TestDataPath("icc/compatibleWithAdobeRGB1998.icc");
  SK_SKIP_WITHOUT_TESTDATA(path);
  // Set before MakeRecord, so the module has the bytes whenever the library asks for them,
  // including while the info is being read.
  gEmbedded = sktest::ReadFile(path);
  KIVImageInfoRec* rec = MakeRecord(1);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  bool owned = false;
  ASSERT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 0);
  EXPECT_TRUE(owned);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), gEmbedded);
  // Matches the malloc in LoadProfile, which owned = true has passed on to the caller.
  std::free(data);
  EXPECT_EQ(rec->profileDigest, Md5(gEmbedded));
  std::string name;
  EXPECT_EQ(KIVGetProfileName(nullptr, rec, name, true), 0);
  EXPECT_EQ(name, "Compatible with Adobe RGB (1998)");
  EXPECT_EQ(KIVGetColorSpaceInfo(nullptr, rec, nullptr), 0);
  EXPECT_NEAR(rec->colorSpaceInfo.gamma, 2.2, 0.01);
  KIVCloseImage(&rec);

  // The 448-byte "Adobe RGB (1998)" form stands for the built-in one.
  std::string tag = Mluc({{"en", "Adobe RGB (1998)"}});
  // The tag is 28 + 32 = 60 bytes, so 244 zero bytes bring the profile to 144 + 60 + 244 = 448.
  // They are counted in the tag's length and in the declared size, so the profile remains well
  // formed.
  std::string shortForm = ProfileWithDesc(tag + std::string(448 - 144 - tag.size(), '\0'));
  ASSERT_EQ(shortForm.size(), 448u);
  gEmbedded = shortForm;
  rec = MakeRecord(1);
  ASSERT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 0);
  EXPECT_FALSE(owned);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), BuiltIn(3));
  // The substitution shows in the bytes and the digest; the record still says that its profile is
  // embedded.
  EXPECT_EQ(rec->profileKind, 1);
  EXPECT_EQ(rec->profileDigest, Md5(BuiltIn(3)));
  KIVCloseImage(&rec);

  // A failing module passes its status with no data.
  gLoadStatus = 10;
  rec = MakeRecord(1);
  EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 10);
  // data and length still held the built-in profile from the call before, so null and 0 prove that
  // a failure clears them.
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  char digest[40] = {};
  EXPECT_EQ(KIVGetProfileDigest(nullptr, rec, digest, true), 10);
  KIVCloseImage(&rec);
}

TEST_F(ICCImageProfiles, BuiltInKindsAndOthers) {
  StartLibrary();
  uint8_t* data = nullptr;
  uint32_t length = 0;
  bool owned = true;
  for (int16_t kind = 2; kind <= 5; ++kind) {
    KIVImageInfoRec* rec = MakeRecord(kind);
    EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 0);
    EXPECT_FALSE(owned);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), BuiltIn(kind));
    // Loading also fills in the record's description and digest, unlike kind 0 with a default
    // profile, where the record is left alone.
    EXPECT_EQ(rec->profileDescription.str(), KIVGetBuiltInProfileName(kind - 2));
    EXPECT_EQ(rec->profileDigest, Md5(BuiltIn(kind)));
    EXPECT_EQ(KIVGetColorSpaceInfo(nullptr, rec, nullptr), 0);
    EXPECT_FLOAT_EQ(rec->colorSpaceInfo.redX, KIVGetBuiltInColorSpaceInfo(kind - 2).redX);
    KIVCloseImage(&rec);
  }
  KIVImageInfoRec* rec = MakeRecord(9);
  // An unknown kind loads as "no profile" with status 0, while asking for its colour numbers fails
  // with 1.
  EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(KIVGetColorSpaceInfo(nullptr, rec, nullptr), 1);
  EXPECT_EQ(KIVLoadICCProfile(nullptr, nullptr, &data, &length, &owned, true), 1);
  // A type code without a module is refused. It is put back afterwards so that the record is
  // closed under the type it was opened with.
  rec->typeCode = KIVFourCC("ZZZZ");
  EXPECT_EQ(KIVLoadICCProfile(nullptr, rec, &data, &length, &owned, true), 1);
  rec->typeCode = kKIVJPEGType;
  KIVCloseImage(&rec);
}

TEST_F(ICCImageProfiles, ExifSRGBNumbersMatchTheBuiltInProfile) {
  StartLibrary();
  // With no default, the default numbers are all unset, so a greenX of -1 below shows that the
  // record's own numbers were replaced.
  ASSERT_EQ(KIVSetDefaultICCProfile(nullptr, 0), 0);
  struct Case {
    uint32_t exifVersion;
    float greenX;
    int16_t kind;
  } cases[] = {
      {808596017, 0.3f, 2},    // "0221"
      {808596016, 0.3f, 0},    // "0220": the default numbers instead
      {808596017, 0.319f, 2},  // 19 thousandths off: still sRGB
      {808596017, 0.321f, 0},
      // A damaged file's numbers: no int holds them once scaled.
      {808596017, -2.1e10f, 0},
      {808596017, 3.0e9f, 0},
      {808596017, std::numeric_limits<float>::quiet_NaN(), 0},
      {808596017, std::numeric_limits<float>::infinity(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.greenX);
    KIVImageInfoRec* rec = MakeRecord(0);
    rec->exifVersion = c.exifVersion;
    // Starting from the exact sRGB numbers leaves greenX as the one value that can decide the
    // outcome.
    rec->colorSpaceInfo = KIVGetBuiltInColorSpaceInfo(0);
    rec->colorSpaceInfo.greenX = c.greenX;
    EXPECT_EQ(KIVGetColorSpaceInfo(nullptr, rec, nullptr), 0);
    EXPECT_EQ(rec->profileKind, c.kind);
    // A match sets the kind but keeps the numbers of the file, so the slightly different 0.319
    // must survive.
    if (c.kind == 2) EXPECT_FLOAT_EQ(rec->colorSpaceInfo.greenX, c.greenX);
    else EXPECT_EQ(rec->colorSpaceInfo.greenX, -1.0f);
    KIVCloseImage(&rec);
  }
}

TEST_F(ICCImageProfiles, RealJPEGEmbeddedProfileAgreesWithExiftool) {
  std::string path = sktest::TestDataPath("jpeg/exif/Nikon_E5700.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVSetProfileDigestCallback(MD5HexDigest);
  ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);
  // Other cases leave the fake table registered, and the fixture does not undo that. Passing null
  // brings back the real modules, which this test needs to read an actual JPEG.
  KIVSetRegistrationFunctions(nullptr, 0);
  ASSERT_EQ(KIVInit(), 0);
  // -b delivers the raw profile bytes, so they can be hashed and compared directly.
  sktest::RunResult icc = sktest::Run({"exiftool", "-b", "-ICC_Profile", path});
  sktest::RunResult desc = sktest::Run({"exiftool", "-s3", "-ProfileDescription", path});
  ASSERT_EQ(icc.exitCode, 0);
  ASSERT_FALSE(icc.out.empty());

  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(KIVGetDescription(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), kKIVJPEGType, &rec), 0);
  ASSERT_EQ(KIVGetImageInfo(&KIVPrefs::GetGlobalKIVPrefs(), rec, 0), 0);
  EXPECT_EQ(rec->profileKind, 1);
  EXPECT_EQ(rec->profileDigest, Md5(icc.out));  // filled while the info was read
  uint8_t* data = nullptr;
  uint32_t length = 0;
  bool owned = false;
  ASSERT_EQ(KIVLoadICCProfile(&KIVPrefs::GetGlobalKIVPrefs(), rec, &data, &length, &owned, false), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), icc.out);
  // The library may answer with built-in bytes in place of an embedded profile, so the block is
  // freed only when it was handed over.
  if (owned) std::free(data);
  std::string name;
  EXPECT_EQ(KIVGetProfileName(&KIVPrefs::GetGlobalKIVPrefs(), rec, name, false), 0);
  std::string expected = desc.out;
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
  EXPECT_EQ(name, expected);
  KIVCloseImage(&rec);
}

TEST_F(ICCImageProfiles, EmbedRespectsExistingProfilesAndCameraCards) {
  StartLibrary();
  std::string p = BuiltIn(2);
  // Each embed call gets a fresh malloc block, because the call takes the data over and the test
  // does not free it.
  auto copy = [&] {
    auto* d = static_cast<uint8_t*>(std::malloc(p.size()));
    std::memcpy(d, p.data(), p.size());
    return d;
  };
  KIVImageInfoRec* rec = MakeRecord(1);
  // The record already has a profile. Without permission to replace it the answer is 16 and the
  // module is not reached, so the count after both calls is 1.
  EXPECT_EQ(KIVEmbedICCProfile(nullptr, rec, copy(), uint32_t(p.size()), false, true), 16);
  EXPECT_EQ(KIVEmbedICCProfile(nullptr, rec, copy(), uint32_t(p.size()), true, true), 0);
  EXPECT_EQ(gEmbedCalls, 1);
  EXPECT_EQ(KIVEmbedICCProfile(nullptr, rec, nullptr, 5, true, false), 1);
  KIVCloseImage(&rec);

  // A camera card: nothing is written, the data is still freed (ASan sees a leak).
  struct Card final : DiskUtils::VolumeInfoSource {
    std::string root;
    std::string VolumeRoot(const std::string&) override { return root; }
    bool IsRemovable(const std::string&) override { return true; }
    bool IsEjectable(const std::string&) override { return true; }
    std::string FileSystemType(const std::string&) override { return "vfat"; }
  } card;
  // The root ends in a slash, so "DCIM" can be appended directly. That folder, together with the
  // removable volume, is what makes the place look like a camera card.
  card.root = sktest::MakeTempDir("card") + "/";
  std::filesystem::create_directories(card.root + "DCIM");
  DiskUtils::SetVolumeInfoSource(&card);
  DiskUtils::SetAllowCameraDiskModifications(false);
  rec = MakeRecord(0, card.root + "DCIM");
  // The record has kind 0, so the refusal for an existing profile cannot be what stops the write.
  // The status is still 0, and the unchanged count is the evidence that the module was not called.
  EXPECT_EQ(KIVEmbedICCProfile(nullptr, rec, copy(), uint32_t(p.size()), false, true), 0);
  EXPECT_EQ(gEmbedCalls, 1);
  KIVCloseImage(&rec);
  DiskUtils::SetVolumeInfoSource(nullptr);
}

TEST_F(ICCImageProfiles, RecordHelpers) {
  StartLibrary();
  KIVImageInfoRec* rec = MakeRecord(3);
  rec->colorSpaceInfo.gamma = 2.2f;
  KIVResetColorInfo(rec);
  EXPECT_EQ(rec->profileKind, 0);
  EXPECT_EQ(rec->colorSpaceInfo.gamma, -1.0f);
  // These fields belong to the local part of the record and say where the embedded profile lies in
  // the file. Offset, length and flag must be cleared together, or a reader could follow a stale
  // position.
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  local->hasICCEntry = 1;
  local->iccOffset = 10;
  local->iccLength = 20;
  KIVClearEmbeddedProfileLocation(rec);
  EXPECT_EQ(local->iccOffset, 0u);
  EXPECT_EQ(local->iccLength, 0u);
  EXPECT_EQ(local->hasICCEntry, 0);

  struct Case {
    uint32_t type;
    uint16_t mode;
    bool lab;
  } cases[] = {{kKIVTIFFType, 8, true}, {kKIVTIFFType, 9, false}, {KIVFourCC("APSD"), 9, true},
               {KIVFourCC("APSD"), 8, false}, {kKIVJPEGType, 8, false}};
  for (const Case& c : cases) {
    rec->typeCode = c.type;
    rec->photometric = c.mode;
    EXPECT_EQ(KIVIsLabImage(rec), c.lab);
  }
  rec->typeCode = kKIVJPEGType;
  KIVCloseImage(&rec);
}

TEST_F(ICCLab, PixelsToRGB) {
  struct Case {
    int L, a, b;
    uint8_t r, g, bl;
  } cases[] = {{255, 0, 0, 255, 255, 254}, {0, 0, 0, 0, 0, 0}, {128, 0, 0, 118, 118, 118}};
  for (const Case& c : cases) {
    uint8_t r = 1, g = 1, b = 1;
    KIVLabToRGB8(c.L, c.a, c.b, &r, &g, &b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.bl);
    // The 16-bit form takes wider input but still writes 8-bit colours. L is scaled by 257 so that
    // 255 becomes 65535, a and b by 256 to keep zero in the centre. Rounding may then differ by
    // one step.
    KIVLabToRGB16(c.L * 257, c.a * 256, c.b * 256, &r, &g, &b);
    EXPECT_NEAR(r, c.r, 1);
    EXPECT_NEAR(b, c.bl, 1);
  }
  // Far outside the gamut both forms clip alike.
  uint8_t r8, g8, b8, r16, g16, b16;
  // 127 and -128 are the ends of the signed range; scaled by 256 they become 32512 and -32768,
  // which still fit in 16 signed bits. A result that wrapped instead of clipping would set the two
  // forms far apart.
  KIVLabToRGB8(128, 127, -128, &r8, &g8, &b8);
  KIVLabToRGB16(128 * 257, 127 * 256, -128 * 256, &r16, &g16, &b16);
  EXPECT_NEAR(r8, r16, 1);
  EXPECT_NEAR(g8, g16, 1);
  EXPECT_NEAR(b8, b16, 1);
}
