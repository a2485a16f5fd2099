/*
 * Runs the colour management singleton against fake displays and a fake JPEG module, then checks
 * the pixels and profiles that come out. The fixture decodes the built-in profiles, puts its own
 * JPEG registration into a copy of the fake module table and calls KIVInit. A test then makes a
 * record whose profile kind and embedded bytes come from two globals, and converts a one-row
 * bitmap of known colours for it. Expected colours come from ImageMagick, from a direct
 * KIVTranslateBitmapBits call or from the source itself. Teardown shuts the singleton down, so
 * cached displays and profile ids do not carry over between tests.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "FakeModules.h"
#include "Foundation/MD5.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVMacBitmap.h"
#include "TestSupport.h"

namespace {

// Copies the built-in profile's bytes into a string of their own, so callers may truncate or write
// them without touching the shared data.
std::string Profile(int16_t kind) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(KIVGetBuiltInProfile(kind, &data, &length), 0);
  return std::string(reinterpret_cast<const char*>(data), length);
}

// Two screens side by side; display 7 carries Adobe RGB, display 9 garbage bytes.
struct FakeDisplays : KIVDisplayProfileSource {
  // Counts the reads of each display's profile, which is how a test tells a cached answer from a
  // second read.
  std::map<uint32_t, int> reads;
  uint32_t GetMainDisplayID() override { return 7; }
  // Success with an id of -1 (x from 2000 to 2999) is a different answer from failure outside the
  // screens; ProfileIDFromPoint has to turn both into 0.
  bool GetDisplayIDAtPoint(int32_t x, int32_t y, int64_t* id) override {
    if (y < 0 || y >= 1000 || x < 0 || x >= 3000) return false;
    *id = x < 1000 ? 7 : x < 2000 ? 9 : -1;
    return true;
  }
  // Display 9 succeeds with bytes that are no profile, while an unknown display fails with none,
  // so the two kinds of fallback can be told apart.
  bool GetDisplayProfile(uint32_t id, std::vector<uint8_t>& bytes) override {
    ++reads[id];
    std::string p = id == 7 ? Profile(kKIVProfileAdobeRGB) : id == 9 ? "not a profile" : "";
    bytes.assign(p.begin(), p.end());
    return !p.empty();
  }
};

// A null handle gives an empty string, because the buffer starts zeroed and lcms is then not
// asked.
std::string Describe(cmsHPROFILE h) {
  char text[128] = {};
  if (h) cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof(text));
  return text;
}

// The fake JPEG module gives records the kind a test sets and the embedded bytes.
int16_t gKind = 0;
// Read when LoadProfile runs, not when a record is made, so it has to hold the wanted bytes until
// the conversion is done.
std::string gEmbedded;

// The one extra byte keeps the malloc size above zero when gEmbedded is empty, since malloc(0) may
// return null. The length reported leaves that byte out.
int LoadProfile(KIVPrefs*, KIVImageInfoRec*, uint8_t** data, uint32_t* length, VTFILE*) {
  *data = static_cast<uint8_t*>(std::malloc(gEmbedded.size() + 1));
  std::memcpy(*data, gEmbedded.data(), gEmbedded.size());
  *length = uint32_t(gEmbedded.size());
  return 0;
}

// The loader is set after the fake's own registration, so nothing that call writes to procs can
// replace it.
int RegisterJPEG(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs) {
  int status = fake::Register<0>(prefs, info, procs);
  procs->LoadICCProfile = LoadProfile;
  return status;
}

// Static storage keeps the pointer given to KIVSetRegistrationFunctions valid after SetUp returns.
std::array<KIVPluginRegisterFn, kKIVModuleCount> gTable;

class ColorManagement : public ::testing::Test {
 protected:
  void SetUp() override {
    KIVSetProfileDigestCallback(MD5HexDigest);
    ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);
    fake::gModules[0].reads = true;
    fake::gModules[0].getInfo = [](KIVImageInfoRec* rec) {
      // gKind is looked up each time info is read, so records made one after another can have
      // different kinds.
      rec->profileKind = gKind;
      return 0;
    };
    gTable = fake::kTable;
    gTable[0] = RegisterJPEG;
    KIVSetRegistrationFunctions(gTable.data(), kKIVModuleCount);
    ASSERT_EQ(KIVInit(), 0);
  }
  void TearDown() override {
    // The display test expects ids to start at 1000, which needs a new instance when tests share a
    // process.
    CColorManagement::Shutdown();
    // A test's FakeDisplays is a local of its body and is already destroyed here, so the pointer
    // must not stay registered for the next test.
    KIVSetDisplayProfileSource(nullptr);
  }

  KIVImageInfoRec* Record(int16_t kind) {
    // Has to come before KIVGetDescription, which reads the kind through the fake module. The
    // file's one byte is only there to make the path exist. The caller closes the record with
    // KIVCloseImage.
    gKind = kind;
    std::string path = sktest::MakeTempDir("rec") + "/IMG_0001.JPG";
    sktest::WriteFile(path, "x");
    KIVImageInfoRec* rec = nullptr;
    EXPECT_EQ(KIVGetDescription(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), kKIVJPEGType, &rec), 0);
    return rec;
  }
};

// A bitmap holding the colours, one per pixel, in a row of `colours.size()`.
KIVMacBitmap Bitmap(const std::vector<std::array<uint8_t, 3>>& colours) {
  KIVMacBitmap b(int32_t(colours.size()), 1, 32, 0);
  // Addressing goes through the bitmap's own stride and step, so the byte layout is not assumed.
  // With a stride of 4 and a step of 1, channel 1 of pixel 2 would be at offset 9.
  for (size_t i = 0; i < colours.size(); ++i)
    for (int c = 0; c < 3; ++c) b.firstChannel[i * b.pixelStride + c * b.channelStep] = colours[i][c];
  return b;
}

// Reads the first row only, which is all that Bitmap creates.
std::array<uint8_t, 3> Pixel(const KIVBitmapBase& b, int i) {
  std::array<uint8_t, 3> p;
  for (int c = 0; c < 3; ++c) p[c] = b.firstChannel[i * b.pixelStride + c * b.channelStep];
  return p;
}

// Tests refer to entries by position: 4 is pure green and 7 is {30, 160, 90}, so new colours
// belong at the end.
const std::vector<std::array<uint8_t, 3>> kColours = {
    {0, 0, 0},     {255, 255, 255}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
    {200, 50, 30}, {30, 160, 90},   {20, 40, 220},   {250, 240, 10}, {90, 90, 200}, {10, 10, 10},
};

}  // namespace

TEST_F(ColorManagement, DisplaysGetProfileIDsInOrderOfAsking) {
  FakeDisplays displays;
  KIVSetDisplayProfileSource(&displays);
  CColorManagement* cm = CColorManagement::GetColorManagement();
  EXPECT_EQ(cm->GetCachedProfileIDForDisplayID(7), 1000u);
  EXPECT_EQ(cm->GetCachedProfileIDForDisplayID(9), 1001u);
  EXPECT_EQ(cm->GetCachedProfileIDForDisplayID(7), 1000u);
  EXPECT_EQ(displays.reads[7], 2);  // the main display once, display 7 once
  EXPECT_EQ(displays.reads[9], 1);

  EXPECT_EQ(Describe(cm->GetProfileForID(1000)), "Adobe RGB (1998)");
  EXPECT_EQ(Describe(cm->GetProfileForID(1001)), "sRGB Profile");  // unreadable bytes: sRGB
  EXPECT_EQ(cm->GetProfileForID(0), nullptr);

  // Id 0 and an id never handed out both fall back to the main display's colour space; an id
  // handed out for another display gets its own, and the same pointer on the next request.
  const KIVDisplayColorSpace* main = cm->GetDisplayColorSpace(0);
  EXPECT_EQ(cm->GetDisplayColorSpace(4242), main);
  EXPECT_EQ(Describe(main->profile), "Adobe RGB (1998)");
  const KIVDisplayColorSpace* second = cm->GetDisplayColorSpace(1001);
  EXPECT_NE(second, main);
  EXPECT_EQ(second->profile, cm->GetProfileForID(1001));
  EXPECT_EQ(cm->GetDisplayColorSpace(1001), second);

  // The third point is on a screen whose id is -1 and the last two are on no screen; all three
  // give profile id 0.
  struct Case {
    int32_t x, y;
    uint32_t id;
  } points[] = {{10, 10, 1000}, {1500, 500, 1001}, {2500, 5, 0}, {-5, 10, 0}, {10, 5000, 0}};
  for (const Case& p : points) EXPECT_EQ(cm->ProfileIDFromPoint(p.x, p.y), p.id) << p.x << "," << p.y;
}

TEST_F(ColorManagement, WithoutANativeSourceEveryDisplayIsSRGB) {
  CColorManagement* cm = CColorManagement::GetColorManagement();
  EXPECT_EQ(Describe(cm->GetDisplayColorSpace(0)->profile), "sRGB Profile");
  EXPECT_EQ(cm->ProfileIDFromPoint(10, 10), 0u);
  EXPECT_EQ(Describe(cm->GetProfileForID(cm->GetCachedProfileIDForDisplayID(3))), "sRGB Profile");
  // After a shutdown the next request has to create a new instance rather than return null.
  CColorManagement::Shutdown();
  EXPECT_NE(CColorManagement::GetColorManagement(), nullptr);
}

TEST_F(ColorManagement, AdobeToSRGBAgreesWithImageMagick) {
  KIVImageInfoRec* rec = Record(kKIVProfileAdobeRGB);
  KIVMacBitmap source = Bitmap(kColours);
  std::unique_ptr<KIVMacBitmap> ours(
      CColorManagement::GetColorManagement()->CreateBitmapConvertedToBuiltInProfile(nullptr, &source, rec, 2));
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(Pixel(source, 4), (std::array<uint8_t, 3>{0, 255, 0}));  // the source stays as it was

  std::string dir = sktest::MakeTempDir("peer");
  sktest::WriteFile(dir + "/adobe.icc", Profile(3));
  sktest::WriteFile(dir + "/srgb.icc", Profile(2));
  // A binary PPM with a width of 12, a height of 1 and a maximum of 255, followed by 36 bytes of
  // RGB.
  std::string ppm = "P6\n" + std::to_string(kColours.size()) + " 1\n255\n";
  for (const auto& c : kColours) ppm.append(reinterpret_cast<const char*>(c.data()), 3);
  sktest::WriteFile(dir + "/in.ppm", ppm);
  sktest::RunResult r = sktest::Run({"convert", dir + "/in.ppm", "-profile", dir + "/adobe.icc", "-profile",
                                     dir + "/srgb.icc", "-depth", "8", dir + "/out.ppm"});
  if (r.exitCode != 0) SK_MISSING("ImageMagick's conversion between ICC profiles (convert -profile): " << r.err);
  std::string out = sktest::ReadFile(dir + "/out.ppm");
  ASSERT_GE(out.size(), kColours.size() * 3);
  // The samples are taken from the end of the file, so the length of the header ImageMagick writes
  // does not matter.
  const char* peer = out.data() + out.size() - kColours.size() * 3;
  bool changed = false;
  for (size_t i = 0; i < kColours.size(); ++i) {
    std::array<uint8_t, 3> p = Pixel(*ours, int(i));
    for (int c = 0; c < 3; ++c) {
      // Two steps of tolerance allow for rounding in two separate conversions. The cast matters
      // where char is signed, since a sample of 200 would otherwise read as -56.
      EXPECT_NEAR(p[c], uint8_t(peer[i * 3 + c]), 2) << "colour " << i << " channel " << c;
      changed |= p[c] != kColours[i][c];
    }
  }
  EXPECT_TRUE(changed);
  KIVCloseImage(&rec);
}

TEST_F(ColorManagement, EmbeddedThumbnailsConvertFromSRGB) {
  FakeDisplays displays;
  KIVSetDisplayProfileSource(&displays);
  CColorManagement* cm = CColorManagement::GetColorManagement();
  const uint32_t adobeDisplay = cm->GetCachedProfileIDForDisplayID(7);
  std::string path = sktest::TestDataPath("icc/ProPhotoRGB.icc");
  SK_SKIP_WITHOUT_TESTDATA(path);
  gEmbedded = sktest::ReadFile(path);
  KIVImageInfoRec* rec = Record(kKIVProfileEmbedded);

  KIVMacBitmap thumbnail = Bitmap(kColours);
  // The only difference from `plain` below: with this flag the pixels count as sRGB and the
  // record's ProPhoto profile is not used for them.
  thumbnail.flags = kKIVBitmapIsSRGB;
  std::unique_ptr<KIVMacBitmap> fromSRGB(cm->CreateColorManagedBitmap(nullptr, &thumbnail, rec, adobeDisplay));
  KIVMacBitmap plain = Bitmap(kColours);
  std::unique_ptr<KIVMacBitmap> fromImage(cm->CreateColorManagedBitmap(nullptr, &plain, rec, adobeDisplay));

  KIVMacBitmap expected = Bitmap(kColours);
  cmsHPROFILE srgb = CColorManagement::OpenBuiltInProfile(2);
  cmsHPROFILE adobe = CColorManagement::OpenBuiltInProfile(3);
  EXPECT_EQ(KIVTranslateBitmapBits(&expected, srgb, adobe, 0xFFFFFFFF), 0);
  for (size_t i = 0; i < kColours.size(); ++i) EXPECT_EQ(Pixel(*fromSRGB, int(i)), Pixel(expected, int(i))) << i;
  EXPECT_NE(Pixel(*fromImage, 7), Pixel(*fromSRGB, 7));  // ProPhoto to Adobe differs
  EXPECT_EQ(fromSRGB->profileID, thumbnail.profileID);
  // Handles from OpenBuiltInProfile are the caller's to close, unlike those GetProfileForID
  // returns, which the tests leave alone.
  CColorManagement::CloseProfile(srgb);
  CColorManagement::CloseProfile(adobe);
  KIVCloseImage(&rec);
}

TEST_F(ColorManagement, MissingOrDamagedProfilesLeaveTheCopyUnconverted) {
  ASSERT_EQ(KIVSetDefaultICCProfile(nullptr, 0), 0);
  CColorManagement* cm = CColorManagement::GetColorManagement();
  KIVMacBitmap source = Bitmap(kColours);
  // Takes ownership of the copy and deletes it. A failed ASSERT_NE leaves only this lambda, and
  // the test goes on.
  auto same = [&](const KIVMacBitmap* copy) {
    ASSERT_NE(copy, nullptr);
    for (size_t i = 0; i < kColours.size(); ++i) EXPECT_EQ(Pixel(*copy, int(i)), kColours[i]);
    delete copy;
  };

  // Kind 0 without a default profile.
  KIVImageInfoRec* rec = Record(kKIVProfileDefault);
  same(cm->CreateBitmapConvertedToBuiltInProfile(nullptr, &source, rec, 2));
  KIVCloseImage(&rec);

  // Damaged embedded bytes: truncated, and a CMYK profile for RGB pixels.
  std::string cmykPath = sktest::TestDataPath("icc/USWebCoatedSWOP.icc");
  SK_SKIP_WITHOUT_TESTDATA(cmykPath);
  std::string damaged = Profile(3);
  // 200 bytes keep the 128-byte ICC header but lose the tag data the profile needs.
  damaged.resize(200);
  for (const std::string& bytes : {damaged, sktest::ReadFile(cmykPath)}) {
    gEmbedded = bytes;
    rec = Record(kKIVProfileEmbedded);
    same(cm->CreateBitmapConvertedToBuiltInProfile(nullptr, &source, rec, 2));
    same(cm->CreateColorManagedBitmap(nullptr, &source, rec, 0));
    KIVCloseImage(&rec);
  }
  cmsHPROFILE cmyk = CColorManagement::OpenProfileFromPath(cmykPath.c_str());
  cmsHPROFILE srgb = CColorManagement::OpenBuiltInProfile(2);
  KIVMacBitmap pixels = Bitmap(kColours);
  // A profile that does not fit the pixels gives 1 and a null handle gives -50; the bitmap has to
  // keep its colours through all three calls.
  EXPECT_EQ(KIVTranslateBitmapBits(&pixels, cmyk, srgb, 0xFFFFFFFF), 1);
  EXPECT_EQ(KIVTranslateBitmapBits(&pixels, nullptr, srgb, 0), -50);
  EXPECT_EQ(KIVTranslateBitmapBits(&pixels, srgb, nullptr, 0), -50);
  // `pixels` is on the stack and `same` deletes its argument, hence the heap copy.
  same(new KIVMacBitmap(pixels));
  CColorManagement::CloseProfile(cmyk);
  CColorManagement::CloseProfile(srgb);
  EXPECT_EQ(CColorManagement::OpenBuiltInProfile(6), nullptr);
}

TEST_F(ColorManagement, ProfileFilesAndLongPaths) {
  std::string srgbPath = sktest::TestDataPath("icc/sRGB_icc-profiles-free.icc");
  SK_SKIP_WITHOUT_TESTDATA(srgbPath);
  KIVImageInfoRec* rec = Record(kKIVProfileAdobeRGB);
  KIVMacBitmap source = Bitmap(kColours);
  std::unique_ptr<KIVMacBitmap> toFile(
      CColorManagement::GetColorManagement()->CreateBitmapConvertedToProfileFile(nullptr, &source, rec,
                                                                                 srgbPath.c_str()));
  std::unique_ptr<KIVMacBitmap> toBuiltIn(
      CColorManagement::GetColorManagement()->CreateBitmapConvertedToBuiltInProfile(nullptr, &source, rec, 2));
  // The file and the built-in are separate sRGB profiles, so channels may differ by up to 2.
  for (size_t i = 0; i < kColours.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Pixel(*toFile, int(i))[c], Pixel(*toBuiltIn, int(i))[c], 2) << i;
  KIVCloseImage(&rec);

  // Only the first 256 bytes of a path count.
  std::string dir = sktest::MakeTempDir("long");
  // Pads the name so that the whole path is exactly 256 bytes: a directory of 40 characters gets
  // 211 letters, as 40 + 1 + 211 + 4 = 256. A directory longer than 251 would make the subtraction
  // wrap.
  std::string file = dir + "/" + std::string(256 - dir.size() - 1 - 4, 'p') + ".icc";
  ASSERT_EQ(file.size(), 256u);
  sktest::WriteFile(file, Profile(2));
  // The suffix starts at byte 257, so the file is found only if the path is cut there.
  cmsHPROFILE h = CColorManagement::OpenProfileFromPath((file + "-and-more-beyond").c_str());
  EXPECT_EQ(Describe(h), "sRGB Profile");
  CColorManagement::CloseProfile(h);
  EXPECT_EQ(CColorManagement::OpenProfileFromPath((dir + "/none.icc").c_str()), nullptr);
}
