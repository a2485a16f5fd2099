// The proxy module: which names its probe refuses, the placeholder card's size and
// label, and copies that carry no prefs.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/DiskUtils.h"
#include "KIV/Formats/KIVProxy.h"
#include "KIV/KIV.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVPlugin.h"
#include "KIV/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "Settings/PreferencesFileHandling.h"
#include "tests/support/TestSupport.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

class Proxy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    dir = sktest::MakeTempDir("proxy");
  }
  void TearDown() override {
    GetFileHandlingSettings().useUppercaseExtensions = true;
    KIVTerminate();
  }
  // The card of a file of that name, through the library, at the target size.
  std::string Card(const std::string& name, int32_t size, int32_t* w = nullptr, int32_t* h = nullptr) {
    const std::string path = dir + "/" + name;
    sktest::WriteFile(path, "not a picture");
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

TEST_F(Proxy, CopiesCarryNoPrefs) {
  const std::string path = dir + "/doc.txt";
  sktest::WriteFile(path, "hello");
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), kKIVProxyType, &rec), 0);
  ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
  rec->rating = 4;
  EXPECT_EQ(KIVProxySaveImagePrefs(&prefs, rec), 0);
  const std::string out = sktest::MakeTempDir("out");
  EXPECT_EQ(KIVProxyCopyFile(&prefs, rec, (out + "/doc.txt").c_str(), true, nullptr, false), 0);
  EXPECT_EQ(sktest::ReadFile(out + "/doc.txt"), "hello");
  EXPECT_FALSE(DiskUtils::PathExists(out + "/doc.XIP") || DiskUtils::PathExists(out + "/doc.xip"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/doc.XIP") || DiskUtils::PathExists(dir + "/doc.xip"));
  EXPECT_EQ(KIVProxyCopyFile(&prefs, rec, (out + "/none/doc.txt").c_str(), false, nullptr, false), 5);
  EXPECT_EQ(KIVProxyCopyFile(&prefs, rec, nullptr, false, nullptr, false), 1);
  KIVCloseImage(&rec);
}
