// The proxy module: which names its probe refuses, the placeholder card's size and
// label, and copies that carry no prefs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "KIV/Formats/KIVProxy.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "Settings/PreferencesFileHandling.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

class Proxy : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    dir = sktest::MakeTempDir("proxy");
  }
  void TearDown() override { KIVTerminate(); }
  // The card of a file of that name, through the library, at the target size.
  std::string Card(const std::string& name, int32_t size, int32_t* w = nullptr, int32_t* h = nullptr,
                   const std::string& bytes = "not a picture", bool* placeholder = nullptr) {
    const std::string path = dir + "/" + name;
    sktest::WriteFile(path, bytes);
    uint32_t type = 0;
    EXPECT_EQ(KIVGetType(&prefs, path.c_str(), &type, true, true), 0);
    EXPECT_EQ(type, kKIVProxyType);
    KIVImageInfoRec* rec = nullptr;
    EXPECT_EQ(KIVGetDescription(&prefs, path.c_str(), type, &rec), 0);
    EXPECT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
    KIVMacBitmap b;
    EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &b, size), 0);
    if (w) *w = b.width;
    if (h) *h = b.height;
    if (placeholder) *placeholder = (b.flags & kKIVBitmapIsPlaceholder) != 0;
    KIVCloseImage(&rec);
    uint8_t digest[16];
    b.GetPixelDigest(digest);
    return std::string(reinterpret_cast<char*>(digest), 16);
  }
  KIVPrefs prefs;
  std::string dir;
};

}  // namespace

TEST(ProxyProbe, RefusesTheProgramsOwnFilesInAnyCase) {
  struct Case {
    const char* path;
    bool accepted;
  } cases[] = {
      {"/a/.skarrangement.dat", false}, {"/a/.SKArrangement.DAT", false}, {"/a/.SK_lock", false},
      {"/a/.sk_LOCK", false},           {"/a/SK.lock", false},            {"sk.LOCK", false},
      {"/a/.skingest.dat", false},      {"/a/notes.txt", true},           {"/a/x.skarrangement.dat", true},
      {"/.skingest.dat/photo", true},   {"/a/SK.lock.bak", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    bool accepts = !c.accepted;
    EXPECT_EQ(KIVProxyProbeFile(nullptr, nullptr, c.path, &accepts), 0);
    EXPECT_EQ(accepts, c.accepted);
  }
  bool accepts = false;
  EXPECT_EQ(KIVProxyProbeFile(nullptr, nullptr, nullptr, &accepts), 1);
  EXPECT_EQ(KIVProxyProbeFile(nullptr, nullptr, "/a/b", nullptr), 1);
}

TEST_F(Proxy, CardSizeAndLabel) {
  int32_t w = 0, h = 0;
  const std::string upper = Card("notes.txt", 256, &w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 171);
  EXPECT_EQ(Card("other.TXT", 256), upper);
  EXPECT_NE(Card("photo.xyz", 256), upper);
  // No extension, a one-letter one and a literal "???" all show "???".
  const std::string unknown = Card("README", 256);
  EXPECT_EQ(Card("a.b", 256), unknown);
  EXPECT_EQ(Card("q.???", 256), unknown);
  EXPECT_NE(unknown, upper);
  GetFileHandlingSettings().useUppercaseExtensions = false;
  const std::string lower = Card("notes2.txt", 256);
  EXPECT_NE(lower, upper);
  EXPECT_EQ(Card("other2.TXT", 256), lower);

  // The full image is the 512 x 341 tile, and so is every size the record gives.
  const std::string path = dir + "/data.bin";
  sktest::WriteFile(path, "x");
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), kKIVProxyType, &rec), 0);
  ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
  EXPECT_EQ(rec->imageWidth, 512);
  EXPECT_EQ(rec->imageHeight, 341);
  EXPECT_EQ(rec->previewWidth, 512);
  EXPECT_EQ(KIVGetLocalImageInfo(rec)->mainHeight, 341);
  KIVMacBitmap full;
  ASSERT_EQ(KIVProxyLoadImage(&prefs, rec, &full, false), 0);
  EXPECT_EQ(full.width, 512);
  EXPECT_EQ(full.height, 341);
  EXPECT_EQ(KIVProxyDrawPlaceholder(&prefs, rec, nullptr, 64), 1);
  KIVCloseImage(&rec);
}

// A photo of a type the format table does not list (known by its first bytes, not its
// name) gets a card that says its type is not supported, marked as a placeholder.
TEST_F(Proxy, UnlistedPhotoTypesSayTheyAreNotSupported) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* typeName;  // as a refusal names it
  };
  const std::vector<Case> cases{
      {"a.cr3", std::string("\0\0\0\x18", 4) + "ftypcrx " + std::string(20, '\0'), "Canon CR3"},
      {"a.psb", std::string("8BPS\0\2", 6) + std::string(20, '\0'), "Photoshop large document (PSB)"},
      {"a.btf", std::string("II+\0\x08\0\0\0", 8) + std::string(20, '\0'), "BigTIFF"},
      {"a.mrw", std::string("\0MRM\0\0\0\x20", 8) + std::string(20, '\0'), "Minolta MRW"},
      {"a.raw", std::string(25, '\0') + "ARECOYK" + std::string(20, '\0'), "Kyocera raw"},
  };
  for (const Case& c : cases) {
    sktest::WriteFile(dir + "/named" + c.name, c.bytes);
    EXPECT_EQ(KIVProxyUnlistedTypeName(dir + "/named" + c.name), c.typeName);
    sktest::WriteFile(dir + "/other" + c.name, "plain bytes of no photo type at all");
    EXPECT_EQ(KIVProxyUnlistedTypeName(dir + "/other" + c.name), "") << c.name;
    bool placeholder = false;
    int32_t w = 0;
    const std::string said = Card(c.name, 256, &w, nullptr, c.bytes, &placeholder);
    // The same name holding other bytes shows only its extension.
    const std::string plain = Card(std::string("plain") + c.name, 256);
    EXPECT_NE(said, plain) << c.name;
    EXPECT_TRUE(placeholder) << c.name;
    EXPECT_EQ(w, 256) << c.name;
  }
  // The message names the type: a BigTIFF under a .tif name says what a .btf says.
  EXPECT_EQ(Card("b.tif", 256, nullptr, nullptr, cases[2].bytes), Card("c.btf", 256, nullptr, nullptr, cases[2].bytes));
  EXPECT_NE(Card("d.tif", 256, nullptr, nullptr, cases[2].bytes), Card("e.tif", 256, nullptr, nullptr, cases[0].bytes));
  // The 32-bit large document of the test data shows that card, not a picture.
  const std::string psb = sktest::TestDataPath("psd/32bit.psb");
  if (DiskUtils::PathExists(psb)) {
    bool placeholder = false;
    EXPECT_EQ(Card("f.psb", 256, nullptr, nullptr, sktest::ReadFile(psb), &placeholder),
              Card("g.psb", 256, nullptr, nullptr, cases[1].bytes));
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(KIVProxyUnlistedTypeName(psb), "Photoshop large document (PSB)");
  }
}

// A file whose first bytes name a type the library reads but whose structure is
// broken is named by that type with what is broken, and its card says so; a sound
// file of the type, or bytes of no such type, give no such words.
TEST_F(Proxy, DamagedFilesNameTheirTypeAndTheDamage) {
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto box = [&](const char* type, const std::string& body) { return be32(uint32_t(8 + body.size())) + type + body; };
  const std::string ftyp = box("ftyp", "isom" + std::string(4, '\0'));
  const std::string entry = std::string("\x00\x01\x03\x00\x01\x00\x00\x00\x10\x00\x00\x00", 12);
  struct Case {
    const char* name;
    std::string bytes;
    const char* words;  // "" for none
  };
  const std::vector<Case> cases{
      {"a.bin", std::string("II*\0", 4) + le32(4000) + std::string(20, '\0'), "TIFF (damaged: its first directory lies past the end of the file)"},
      // A raw type built on TIFF goes by the name the file bears.
      {"j.nef", std::string("II*\0", 4) + le32(4000) + std::string(20, '\0'), "NEF (damaged: its first directory lies past the end of the file)"},
      {"k.Cr2", std::string("II*\0", 4) + le32(4000) + std::string(20, '\0'), "CR2 (damaged: its first directory lies past the end of the file)"},
      {"b.bin", std::string("MM\0*", 4) + be32(8) + std::string("\0\0", 2) + std::string(20, '\0'), "TIFF (damaged: its first directory is empty)"},
      {"c.bin", std::string("II*\0", 4) + le32(8) + std::string("\x05\0", 2) + entry,
       "TIFF (damaged: its first directory at byte 8 runs 48 bytes past the end of the file)"},
      {"d.tiff", std::string("II+\0\0\xFF\0\0", 8) + std::string(20, '\0'),
       "TIFF (damaged: its BigTIFF header gives offsets of 65280 bytes, not 8)"},
      {"e.bin", ftyp + be32(100) + "moov" + std::string(10, '\0'),
       "MP4 (damaged: its 'moov' box at byte 16 runs 82 bytes past the end of the file)"},
      {"f.bin", ftyp + box("free", "xx"), "MP4 (damaged: it holds no movie box ('moov'))"},
      {"g.mp4", box("ftyp", "qt  " + std::string(4, '\0')) + be32(4) + "\x01\x02\x03\x04",
       "MP4 (damaged: a box at byte 16 is smaller than its header)"},
      {"h.bin", "RIFF" + le32(1000) + "AVI " + "LIST" + le32(4) + "hdrl", "AVI (damaged: its RIFF chunk at byte 0 runs 984 bytes past the end of the file)"},
      {"i.bin", "RIFF" + le32(24) + "AVI " + "LIST" + le32(40) + "hdrl" + std::string(8, '\0'),
       "AVI (damaged: its 'LIST' chunk at byte 12 runs 28 bytes past the end of its RIFF chunk)"},
      {"sound.bin", std::string("II*\0", 4) + le32(8) + std::string("\x01\0", 2) + entry + std::string(4, '\0'), ""},
      {"movie.bin", ftyp + box("moov", "") + box("mdat", "x"), ""},
      {"text.bin", "not a picture at all", ""},
      // A CR3 shares the movies' box layout but is none of them.
      {"cr3.bin", box("ftyp", "crx " + std::string(4, '\0')) + be32(100) + "moov", ""},
  };
  const std::string plain = Card("plain.bin", 256);
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    sktest::WriteFile(path, c.bytes);
    EXPECT_EQ(KIVProxyDamagedType(path), c.words) << c.name;
    if (*c.words && std::string(c.name).find(".bin") != std::string::npos)
      EXPECT_NE(Card(std::string("card") + c.name, 256, nullptr, nullptr, c.bytes), plain) << c.name << ": the card says only BIN";
  }
  EXPECT_EQ(KIVProxyDamagedType(dir + "/missing.bin"), "");
}

TEST_F(Proxy, CopiesCarryNoPrefs) {
  const std::string path = dir + "/doc.txt";
  sktest::WriteFile(path, "hello");
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), kKIVProxyType, &rec), 0);
  ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
  rec->rating = 4;
  // Nothing is kept for such a file, and the save says so rather than succeed.
  EXPECT_EQ(KIVProxySaveImagePrefs(&prefs, rec), kKIVBadArgument);
  const std::string out = sktest::MakeTempDir("out");
  EXPECT_EQ(KIVProxyCopyFile(&prefs, rec, (out + "/doc.txt").c_str(), true, nullptr, false), 0);
  EXPECT_EQ(sktest::ReadFile(out + "/doc.txt"), "hello");
  EXPECT_FALSE(DiskUtils::PathExists(out + "/doc.XIP") || DiskUtils::PathExists(out + "/doc.xip"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/doc.XIP") || DiskUtils::PathExists(dir + "/doc.xip"));
  EXPECT_EQ(KIVProxyCopyFile(&prefs, rec, (out + "/none/doc.txt").c_str(), false, nullptr, false), 5);
  EXPECT_EQ(KIVProxyCopyFile(&prefs, rec, nullptr, false, nullptr, false), 1);
  KIVCloseImage(&rec);
}

// A sidecar standing alone is dated by the shot it describes, in the zone the packet
// gives (none when it gives none); a file that is no packet, or a packet that does
// not parse, keeps the file's own date.
TEST_F(Proxy, ALoneSidecarIsDatedByItsPacket) {
  auto packet = [](const std::string& properties) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" " +
           properties + "/></rdf:RDF></x:xmpmeta>";
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* capture;  // "" for the file's own date
  };
  const std::vector<Case> cases{
      {"created, fraction, no zone", packet("photoshop:DateCreated=\"2015-06-11T10:29:26.69\""), "2015-06-11T10:29:26.69"},
      {"created with a zone", packet("photoshop:DateCreated=\"2019-01-13T19:39:07+01:00\""), "2019-01-13T19:39:07+01:00"},
      {"only the create date", "\xEF\xBB\xBF \n" + packet("xmp:CreateDate=\"2001-02-03T04:05:06Z\""), "2001-02-03T04:05:06+00:00"},
      {"in a packet wrapper", "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" +
                                  packet("photoshop:DateCreated=\"2010-10-10T10:10:10\"") + "<?xpacket end=\"w\"?>",
       "2010-10-10T10:10:10"},
      {"no date in it", packet("xmp:Rating=\"3\""), ""},
      {"does not parse", "<x:xmpmeta><rdf:RDF photoshop:DateCreated=\"2015-06-11\"", ""},
      {"text naming a date", "photoshop:DateCreated=\"2015-06-11T10:29:26\"", ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + std::to_string(&c - cases.data()) + ".xmp";
    sktest::WriteFile(path, c.bytes);
    uint32_t type = 0;
    ASSERT_EQ(KIVGetType(&prefs, path.c_str(), &type, true, true), 0) << c.name;
    ASSERT_EQ(type, kKIVProxyType) << c.name;
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), type, &rec), 0) << c.name;
    ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0) << c.name;
    const std::string shown = rec->captureDate.ToISOString(rec->captureDate.dateOnly);
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    const std::string fileDate = L->fileDate.ToISOString(false);
    KIVCloseImage(&rec);
    if (*c.capture) EXPECT_EQ(shown, c.capture) << c.name;
    else EXPECT_EQ(shown.substr(0, 19), fileDate.substr(0, 19)) << c.name;
  }
}
