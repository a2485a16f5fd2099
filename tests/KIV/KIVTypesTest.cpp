#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FakeModules.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIVTypeTable.h"
#include "TestSupport.h"

namespace {

std::string Type(const std::string& path, bool allowProxy = false, bool checkSize = false, int* status = nullptr) {
  uint32_t type = 0;
  int s = KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), &type, allowProxy, checkSize);
  if (status) *status = s;
  return s == 0 ? KIVFourCCToString(type) : "status " + std::to_string(s);
}

int ProbeCount() {
  int n = 0;
  for (auto& m : fake::gModules) n += m.probes;
  return n;
}

// The four TIFF probers accept by the file's content: "T" TIFF, "1" Canon 1D,
// "P" PhaseOne, "K" Kodak DCS; the proxy accepts everything.
void SetUpProbers() {
  auto has = [](char c) {
    return [c](VTFILE* file, const char*) {
      if (!file) return false;
      char buf[8] = {};
      uint32_t got = 0;
      vtfread(file, buf, sizeof(buf) - 1, &got);
      return std::string(buf, got).find(c) != std::string::npos;
    };
  };
  fake::gModules[fake::Index("TIFF")].probe = has('T');
  fake::gModules[fake::Index("C1DT")].probe = has('1');
  fake::gModules[fake::Index("P1RT")].probe = has('P');
  fake::gModules[fake::Index("KDCS")].probe = has('K');
  fake::gModules[kKIVProxyIndex].probe = [](VTFILE*, const char*) { return true; };
}

}  // namespace

TEST(KIVGetType, DecisiveExtensionNeedsNoFile) {
  SetUpProbers();
  ASSERT_EQ(fake::Start(), 0);
  EXPECT_EQ(Type("/nowhere/b.JPG"), "JPEG");
  EXPECT_EQ(Type("/nowhere/b.jpeg"), "JPEG");
  EXPECT_EQ(Type("/nowhere/b.Cr2"), "CCR2");
  EXPECT_EQ(Type("/nowhere/x.pef"), "PEF ");
  EXPECT_EQ(ProbeCount(), 0);
  // The length rules apply to the whole string passed.
  EXPECT_EQ(Type("/a/.jpg"), "JPEG");
  EXPECT_EQ(Type(".jpg"), "status 2");
  EXPECT_EQ(Type("/a/b.j"), "status 2");
  int status = 0;
  Type("/nowhere/b.JPG", false, true, &status);
  EXPECT_EQ(status, 5);
}

TEST(KIVGetType, ProbingPriorityAndTieBreak) {
  SetUpProbers();
  ASSERT_EQ(fake::Start(), 0);
  std::string dir = sktest::MakeTempDir("types");
  struct Case {
    const char* content;
    const char* expected;
  } cases[] = {
      {"T", "TIFF"},      // only the plain TIFF module
      {"T1", "C1DT"},     // a priority-1 raw module beats TIFF
      {"TK", "KDCS"},
      {"T1PK", "C1DT"},   // the earlier of equal priorities
      {"TPK", "P1RT"},
      {"x", "status 2"},  // nothing accepts, no proxy allowed
  };
  for (const Case& c : cases) {
    std::string path = dir + "/b.tif";
    sktest::WriteFile(path, c.content);
    EXPECT_EQ(Type(path), c.expected) << c.content;
  }
  sktest::WriteFile(dir + "/b.tiff", "TP");
  EXPECT_EQ(Type(dir + "/b.tiff"), "P1RT");
}

TEST(KIVGetType, ProxyFallbackOnlyWhenAllowed) {
  SetUpProbers();
  ASSERT_EQ(fake::Start(), 0);
  std::string dir = sktest::MakeTempDir("proxy");
  sktest::WriteFile(dir + "/b.xyz", "JPEG");
  EXPECT_EQ(Type(dir + "/b.xyz", true), "PRXY");
  EXPECT_EQ(Type(dir + "/b.xyz", false), "status 2");
  sktest::WriteFile(dir + "/README", "x");
  EXPECT_EQ(Type(dir + "/README", true), "PRXY");
  bool could = false;
  EXPECT_EQ(KIVCouldRepresentWithProxy(&KIVPrefs::GetGlobalKIVPrefs(), "/a/b.xyz", &could), 0);
  EXPECT_TRUE(could);
}

// A name no module claims (a GoPro GPR) is a DNG when its first IFD holds DNGVersion;
// any other TIFF, or the tag elsewhere, is not.
TEST(KIVGetType, DNGKnownByItsContent) {
  SetUpProbers();
  ASSERT_EQ(fake::Start(), 0);
  const std::string dir = sktest::MakeTempDir("dngcontent");
  auto tiff = [](bool be, const std::vector<uint16_t>& ifd0, const std::vector<uint16_t>& ifd1) {
    auto u16 = [be](uint16_t v) { return be ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)}; };
    auto u32 = [be](uint32_t v) {
      return be ? std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}
                : std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    std::string f = (be ? "MM" : "II") + u16(42) + u32(8);
    const uint32_t next = uint32_t(8 + 2 + 12 * ifd0.size() + 4);
    f += u16(uint16_t(ifd0.size()));
    for (uint16_t tag : ifd0) f += u16(tag) + u16(1) + u32(4) + std::string("\1\4\0\0", 4);
    f += u32(ifd1.empty() ? 0 : next);
    if (!ifd1.empty()) {
      f += u16(uint16_t(ifd1.size()));
      for (uint16_t tag : ifd1) f += u16(tag) + u16(1) + u32(4) + std::string("\1\4\0\0", 4);
      f += u32(0);
    }
    return f;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* type;
  };
  const std::vector<Case> cases{
      {"GOPR0001.GPR", tiff(false, {254, 256, 50706}, {}), "ADNG"},
      {"big-endian.gpr", tiff(true, {50706}, {}), "ADNG"},
      {"plain-tiff.gpr", tiff(false, {254, 256, 257}, {}), "PRXY"},
      {"tag-in-ifd1.gpr", tiff(false, {256}, {50706}), "PRXY"},
      {"cut-short.gpr", tiff(false, {256, 50706}, {}).substr(0, 20), "PRXY"},
      {"not-tiff.gpr", "FOVb" + std::string(40, '\0'), "PRXY"},
  };
  for (const Case& c : cases) {
    sktest::WriteFile(dir + "/" + c.name, c.bytes);
    EXPECT_EQ(Type(dir + "/" + c.name, true), c.type) << c.name;
  }
  // Without the proxy a file that is no DNG is refused as before.
  EXPECT_EQ(Type(dir + "/plain-tiff.gpr", false), "status 2");
  EXPECT_EQ(Type(dir + "/GOPR0001.GPR", false), "ADNG");
}

TEST(KIVGetType, FileOfFourGiBIsProxyWithoutLookingAtItsName) {
  SetUpProbers();
  ASSERT_EQ(fake::Start(), 0);
  std::string path = sktest::MakeTempDir("big") + "/huge.jpg";
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 0x100000000LL), 0);  // sparse
  close(fd);
  EXPECT_EQ(Type(path, true, true), "PRXY");
  EXPECT_EQ(Type(path, false, true), "status 2");
  EXPECT_EQ(Type(path, false, false), "JPEG");
  ASSERT_EQ(truncate(path.c_str(), 0xFFFFFFFFLL), 0);
  EXPECT_EQ(Type(path, false, true), "JPEG");
}

TEST(KIVTypeQueries, NamesKindsAndCapabilities) {
  ASSERT_EQ(KIVInit(), 0);
  bool known = false;
  for (const char* name : {"IMG_0001.XMP", "IMG_0001.ipt", "x.pef", "a.jpeg", "clip.WAV"}) {
    EXPECT_EQ(KIVIsKnownExtension(name, &known), 0);
    EXPECT_TRUE(known) << name;
  }
  for (const char* name : {"x.doc", ".xmp", "a.xmpp"}) {
    KIVIsKnownExtension(name, &known);
    EXPECT_FALSE(known) << name;
  }
  uint32_t type = 0;
  EXPECT_EQ(KIVGetNthType(0, &type), 1);
  EXPECT_EQ(KIVGetNthType(38, &type), 1);
  EXPECT_EQ(KIVGetNthType(37, &type), 0);
  EXPECT_EQ(type, kKIVProxyType);

  bool raw = false;
  EXPECT_EQ(KIVIsRawType(kKIVDNGType, &raw), 0);
  EXPECT_TRUE(raw);
  EXPECT_EQ(KIVIsRawTypeNotDNG(kKIVDNGType, &raw), 0);
  EXPECT_FALSE(raw);
  EXPECT_EQ(KIVIsRawTypeNotDNG(KIVFourCC("NNEF"), &raw), 0);
  EXPECT_TRUE(raw);
  EXPECT_EQ(KIVIsRawType(kKIVUnknownType, &raw), 1);
  bool movie = false;
  EXPECT_EQ(KIVIsMovieType(KIVFourCC("MooV"), &movie), 0);
  EXPECT_TRUE(movie);

  char text[32];
  EXPECT_EQ(KIVGetTypeName(KIVFourCC("CCR2"), text), 0);
  EXPECT_STREQ(text, "Canon CR2 RAW");
  EXPECT_EQ(KIVGetTypeKind(KIVFourCC("WAVI"), text), 0);
  EXPECT_STREQ(text, "video");
  EXPECT_EQ(KIVGetTypeKind(kKIVProxyType, text), 0);
  EXPECT_STREQ(text, "unknown");
  EXPECT_EQ(KIVGetTypeKind(kKIVUnknownType, text), 1);
  EXPECT_STREQ(text, "");

  uint32_t mac = 0;
  EXPECT_EQ(KIVGetMacTypeFromExtension("a.nef", &mac), 0);
  EXPECT_EQ(mac, KIVFourCC("NEF "));
  EXPECT_EQ(KIVGetMacTypeFromExtension("a.tif", &mac), 2);  // no decisive module claims .tif

  KIVLocalImageInfoRec rec;
  uint32_t caps = 1;
  EXPECT_EQ(KIVGetTypeFlags(&rec, &caps), 1);
  EXPECT_EQ(caps, 0u);
  rec.typeCode = kKIVDNGType;
  EXPECT_EQ(KIVIsRawImage(&rec, &raw), 0);
  EXPECT_FALSE(raw);
  EXPECT_TRUE(KIVIsUntypedImage(&rec) == false);
}

namespace {

// KIVGetType's own answer as the listing asks it (no proxy, no size check), with
// whether the file's bytes decided it.
std::string Asked(const std::string& path, bool* fromContent) {
  uint32_t type = 0;
  const int status = KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), &type, false, false, fromContent);
  return status == 0 ? KIVFourCCToString(type) : "status " + std::to_string(status);
}

bool Known(const std::string& name) {
  bool known = false;
  EXPECT_EQ(KIVIsKnownExtension(name.c_str(), &known), 0);
  return known;
}

// A little-endian TIFF whose first IFD holds DNGVersion.
std::string DNGBytes() {
  std::string f("II*\0\x08\0\0\0", 8);
  f += std::string("\x01\0", 2);                                  // one entry
  f += std::string("\x12\xC6\x01\0\x04\0\0\0\x01\x04\0\0", 12);   // 50706, BYTE, 4
  f += std::string(4, '\0');
  return f;
}

}  // namespace

// The table answers only where KIVGetType decides by the name alone, and then as
// it does; everything else is left to KIVGetType.
TEST(KIVTypeTable, AnswersAsKIVGetTypeForEveryNameForm) {
  SetUpProbers();
  ASSERT_EQ(fake::Start(), 0);
  const std::string dir = sktest::MakeTempDir("typetable") + "/";
  sktest::WriteFile(dir + "b.tif", "T1");
  sktest::WriteFile(dir + "b.tiff", "TP");
  sktest::WriteFile(dir + "GOPR0001.GPR", DNGBytes());
  sktest::WriteFile(dir + "plain.gpr", "II*\0");
  ASSERT_EQ(::mkdir((dir + "a.j").c_str(), 0755), 0);
  struct Case {
    std::string folder;
    const char* name;
    bool byName;          // the table answers
    const char* answer;   // KIVGetType's
  };
  const std::vector<Case> cases{
      {dir, "b.JPG", true, "JPEG"},
      {dir, "b.jpeg", true, "JPEG"},
      {dir, "B.JPEG", true, "JPEG"},
      {dir, "b.Jpe", true, "JPEG"},
      {dir, "x.Cr2", true, "CCR2"},
      {dir, "x.sr2", true, "SSR2"},  // the module spells it ".SR2"
      {dir, "x.ARW", true, "SARW"},
      {dir, "x.mpg4", true, "MPG4"},
      {dir, "x.MPEG", true, "MPEG"},
      {dir, "a b.nef", true, "NNEF"},
      {dir, "café.jpg", true, "JPEG"},
      // double extensions: the last one counts
      {dir, "a.jpg.cr2", true, "CCR2"},
      {dir, "a.cr2.jpg", true, "JPEG"},
      {dir, "a..jpg", true, "JPEG"},
      {dir, "a.tar.gz", false, "status 2"},
      {dir, "a.jpg.", false, "status 2"},
      // short names: the whole path's extension
      {dir, "a.jpg", true, "JPEG"},
      {dir, ".jpg", true, "JPEG"},
      {dir, "x.j", false, "status 2"},
      {dir + "a.j/", "b", false, "status 2"},
      // no extension
      {dir, "jpg", false, "status 2"},
      {dir, "README", false, "status 2"},
      // bytes beyond ASCII are left to the library's case-blind comparison
      {dir, "photo.JPÉ", false, "status 2"},
      // a module that needs a probe reads the file
      {dir, "b.tif", false, "C1DT"},
      {dir, "b.tiff", false, "P1RT"},
      {dir, "x.iiq", false, "status 2"},
      {dir, "x.raw", false, "status 2"},
      // no module claims it: a DNG is known by its bytes
      {dir, "GOPR0001.GPR", false, "ADNG"},
      {dir, "plain.gpr", false, "status 2"},
      {dir, "x.cr3", false, "status 2"},
      {dir, "b.xyz", false, "status 2"},  // the proxy is the listing's next question, not this one's
      {dir, "x.dng", true, "ADNG"},
  };
  KIVTypeTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + c.name);
    uint32_t type = 0;
    const bool byName = table.TypeFromName(c.folder, c.name, &type);
    bool fromContent = true;
    const std::string answer = Asked(c.folder + c.name, &fromContent);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(byName, c.byName);
    if (byName) {
      EXPECT_EQ(KIVFourCCToString(type), answer);
      EXPECT_FALSE(fromContent);
    }
    EXPECT_EQ(table.IsKnownExtension(c.name), Known(c.name));
  }
  // Known names: companions, every module's extensions (the four-letter ones from six
  // characters on), and nothing shorter than five.
  for (const char* name : {"IMG_0001.XMP", "a.ipt", "clip.WAV", "x.thm", "x.ORI", "x.xip", ".jpeg", "a.jpeg",
                           ".jpg", "a.jpg", "x.doc", "a.xmpp", ".xmp", "b.tif", "x.SR2", "x.sr2", "a.mpg4",
                           "x.pict", "README", "", "x.jpÉ", "É.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table.IsKnownExtension(name), Known(name));
  }
  EXPECT_FALSE(table.IsKnownExtension(".jpeg"));
  EXPECT_TRUE(table.IsKnownExtension("a.jpeg"));
  EXPECT_TRUE(table.IsKnownExtension("clip.WAV"));
}

// A disabled module claims nothing; a table made after the modules change follows them.
TEST(KIVTypeTable, FollowsTheModulesAsTheyAreWhenMade) {
  SetUpProbers();
  fake::gModules[fake::Index("NNEF")].disabled = true;
  ASSERT_EQ(fake::Start(), 0);
  bool fromContent = false;
  uint32_t type = 0;
  {
    KIVTypeTable table;
    EXPECT_FALSE(table.TypeFromName("/nowhere/", "x.nef", &type));
    EXPECT_EQ(Asked("/nowhere/x.nef", &fromContent), "status 2");
    EXPECT_TRUE(table.TypeFromName("/nowhere/", "x.jpg", &type));
    EXPECT_EQ(KIVFourCCToString(type), "JPEG");
    // Known whether enabled or not, as KIVIsKnownExtension has it.
    EXPECT_TRUE(table.IsKnownExtension("x.nef"));
    EXPECT_EQ(table.IsKnownExtension("x.nef"), Known("x.nef"));
    // Claimed only by an enabled module, probed or not; a companion or no extension is not.
    EXPECT_FALSE(table.ModuleClaims("x.nef"));
    EXPECT_TRUE(table.ModuleClaims("X.JPG"));
    EXPECT_TRUE(table.ModuleClaims("x.tif"));
    EXPECT_FALSE(table.ModuleClaims("x.xmp"));
    EXPECT_FALSE(table.ModuleClaims("README"));
  }
  fake::gModules[fake::Index("NNEF")].disabled = false;
  ASSERT_EQ(fake::Start(), 0);
  KIVTypeTable table;
  ASSERT_TRUE(table.TypeFromName("/nowhere/", "x.nef", &type));
  EXPECT_EQ(KIVFourCCToString(type), "NNEF");
  EXPECT_TRUE(table.ModuleClaims("img_0001.NEF"));
  EXPECT_EQ(Asked("/nowhere/x.nef", &fromContent), "NNEF");
}
