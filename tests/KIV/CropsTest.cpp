// Crops of image-info records: which crop is in force, linking of a raw file's two
// crops, setting and clearing them, copying between images and the rendered size.
// Records of the fake modules stand in for files; the raw modules answer CanRender
// as the test says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "FakeModules.h"
#include "KIV/KIVCrops.h"
#include "TestSupport.h"

namespace {

// FakeCanRender looks at this on each call, so a test can change it between cases without
// registering the modules again.
bool gRawCanRender = false;

int FakeCanRender(KIVPrefs*, KIVImageInfoRec*, bool* can) {
  *can = gRawCanRender;
  return 0;
}

template <int I>
int RegisterWithRender(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs) {
  const int status = fake::Register<I>(prefs, info, procs);
  procs->CanRender = FakeCanRender;
  return status;
}

// Expands the sequence 0, 1, 2... into one registration function per module, so an entry's
// position in the table is its module number.
template <int... I>
constexpr std::array<KIVPluginRegisterFn, sizeof...(I)> MakeTable(std::integer_sequence<int, I...>) {
  return {RegisterWithRender<I>...};
}

// Lives as long as the program, so the pointer that SetUp registers stays valid in every test.
const auto kTable = MakeTable(std::make_integer_sequence<int, kKIVModuleCount>());

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

class Crops : public testing::Test {
 protected:
  // Registration has to come before KIVInit, which is run anew for each test with this file's
  // table.
  void SetUp() override {
    KIVSetRegistrationFunctions(kTable.data(), kKIVModuleCount);
    ASSERT_EQ(KIVInit(), 0);
  }
};

// A record read already (shallow reads answer at once) of the given type and sizes.
uint32_t Type(const char* code) {
  // Exactly four bytes are copied, so `code` must have at least four characters; the fifth stays
  // zero and ends the string.
  char four[5] = {};
  std::memcpy(four, code, 4);
  return KIVFourCC(four);
}

// Builds the record in memory without a file behind it, and the unique_ptr frees it, so
// KIVCloseImage is not used. Both crops start as the whole image; tests overwrite them afterwards.
std::unique_ptr<KIVLocalImageInfoRec> Record(uint32_t type, int w, int h, int pw = 0, int ph = 0) {
  auto rec = std::make_unique<KIVLocalImageInfoRec>();
  rec->typeCode = type;
  rec->imageWidth = w;
  rec->imageHeight = h;
  rec->previewWidth = pw;
  rec->previewHeight = ph;
  // With infoRead and a check time set, the record counts as already read, and calls that ask for
  // a shallow read succeed without a file.
  rec->infoRead = true;
  rec->lastCheckTime = 1;
  KIVInitNormalizedCrops(Prefs(), rec.get());
  return rec;
}

// Starts from Identity so that members not named here keep their neutral values and comparisons
// with == come out right. The edges are fractions of the image's width and height, and the angle
// is in degrees.
KIVNormalizedCrop Crop(double l, double t, double r, double b, double angle = 0) {
  KIVNormalizedCrop c = KIVNormalizedCrop::Identity();
  c.left = l;
  c.top = t;
  c.right = r;
  c.bottom = b;
  c.angle = angle;
  return c;
}

// What both crops hold after initialisation, so it stands for "no crop set" in the expectations
// below.
const KIVNormalizedCrop kWhole = KIVNormalizedCrop::Identity();

}  // namespace

TEST_F(Crops, TypesThatCanBeCropped) {
  const struct {
    const char* type;
    int status;
    bool can;
  } cases[] = {{"JPEG", 0, true}, {"NNEF", 0, true}, {"ADNG", 0, true}, {"EPSF", 0, false}, {"????", 1, false}};
  for (const auto& c : cases) {
    KIVImageInfoRec rec;
    rec.typeCode = Type(c.type);
    // Starts as the opposite of the expected answer, so a call that returns 0 without writing it
    // fails. For the unknown type only the status is checked.
    bool can = !c.can;
    EXPECT_EQ(KIVCanCropType(&rec, &can), c.status) << c.type;
    if (c.status == 0) {
      EXPECT_EQ(can, c.can) << c.type;
    }
  }
  bool can = false;
  EXPECT_EQ(KIVCanCropType(nullptr, &can), 1);
}

TEST_F(Crops, CropInForce) {
  // A JPEG uses its full crop in each case. A raw type uses the draft crop when the preview is
  // asked for, and also when the raw cannot be rendered, since only the preview can be shown then:
  // NNEF with both flags false gives the draft.
  const struct {
    const char* type;
    bool canRender, forPreview, draft;
  } cases[] = {{"JPEG", false, true, false}, {"JPEG", false, false, false}, {"NNEF", true, false, false},
               {"NNEF", true, true, true},   {"NNEF", false, false, true},  {"ADNG", false, true, true}};
  for (const auto& c : cases) {
    gRawCanRender = c.canRender;
    auto rec = Record(Type(c.type), 6000, 4000, 1620, 1080);
    KIVNormalizedCrop* active = KIVGetActiveCropPtr(rec.get(), Prefs(), c.forPreview);
    // Compares addresses, not values: the caller gets a pointer into the record and edits the crop
    // in place.
    EXPECT_EQ(active, c.draft ? &rec->draftCrop : &rec->crop)
        << c.type << " render " << c.canRender << " preview " << c.forPreview;
  }
  EXPECT_EQ(KIVGetActiveCropPtr(nullptr, Prefs(), false), nullptr);
  EXPECT_FALSE(KIVCropsAreLinked(Record(kKIVJPEGType, 6000, 4000).get()));
  EXPECT_FALSE(KIVCropsAreLinked(nullptr));
}

TEST_F(Crops, LinkingDecidedFromThePreviewShape) {
  // Linked means that preview and image have nearly the same width-to-height ratio: 1620/1080 and
  // 6000/4000 are both 1.5, while 1600/1200 is 1.333. The limit lies between 0.021 and 0.023. For
  // Adobe's DNGs the default crop replaces the full size: a 1536x1024 preview matches the
  // 6000x4000 image but not the 5000x4000 crop (1.25), so it is unlinked. There a portrait preview
  // still matches a landscape crop, and an unknown crop counts as linked, but a missing preview
  // size does not.
  const struct {
    const char* type;
    const char* software;
    int w, h, pw, ph, cropW, cropH;
    bool linked;
  } cases[] = {
      {"NNEF", "", 6000, 4000, 1620, 1080, 0, 0, true},   // 3:2 like the sensor
      {"NNEF", "", 6000, 4000, 1600, 1200, 0, 0, false},  // 4:3 preview
      {"NNEF", "", 6000, 4000, 0, 0, 0, 0, false},        // no preview size
      {"NNEF", "", 6000, 4000, 1620, 0, 0, 0, false},
      {"NNEF", "", 1000, 1000, 1021, 1000, 0, 0, true},   // 0.021 apart
      {"NNEF", "", 1000, 1000, 1023, 1000, 0, 0, false},  // 0.023 apart
      {"NNEF", "", 6000, 0, 1620, 1080, 0, 0, false},     // no full size
      {"ADNG", "Nikon", 6000, 4000, 1024, 683, 0, 0, true},
      {"ADNG", "Nikon", 6000, 4000, 1024, 768, 0, 0, false},
      // Adobe's DNGs: the preview is judged by the default crop.
      {"ADNG", "Adobe DNG Converter 15.3", 6016, 4016, 1024, 683, 6000, 4000, true},
      {"ADNG", "Adobe DNG Converter 15.3", 6016, 4016, 1024, 768, 6000, 4000, false},
      {"ADNG", "Adobe Photoshop Camera Raw 7.1", 6016, 4016, 1024, 768, 0, 4000, true},  // crop unknown
      {"ADNG", "Adobe Photoshop Lightroom 4.0", 6016, 4016, 4000, 6000, 6000, 4000, true},
      {"ADNG", "Adobe Photoshop Lightroom 4.0", 4016, 6016, 683, 1024, 4000, 6000, true},
      {"ADNG", "Adobe Photoshop Lightroom 4.0", 6000, 4000, 1536, 1024, 5000, 4000, false},
      {"ADNG", "Adobe DNG Converter", 6000, 4000, 0, 0, 6000, 4000, false},
      {"JPEG", "", 6000, 4000, 1600, 1200, 0, 0, false},  // never linked, flag clear
  };
  for (const auto& c : cases) {
    auto rec = Record(Type(c.type), c.w, c.h, c.pw, c.ph);
    rec->software = c.software;
    rec->dngDefaultCropWidth = c.cropW;
    rec->dngDefaultCropHeight = c.cropH;
    // A value the update has to replace, so a flag left untouched shows up. For a JPEG it becomes
    // 0 although the crops are not linked: the type decides there, not the flag.
    rec->cropsUnlinked = 7;
    EXPECT_EQ(KIVUpdateCropLinking(Prefs(), rec.get()), 0);
    SCOPED_TRACE(testing::Message() << c.type << " " << c.software << " " << c.w << "x" << c.h << " preview "
                                    << c.pw << "x" << c.ph);
    EXPECT_EQ(KIVCropsAreLinked(rec.get()), c.linked);
    if (std::string(c.type) == "JPEG") {
      EXPECT_EQ(rec->cropsUnlinked, 0);
    }
  }
  // A plain record, without the local part, is refused with status 1.
  KIVImageInfoRec portable;
  EXPECT_EQ(KIVUpdateCropLinking(Prefs(), &portable), 1);
}

TEST_F(Crops, DeepReadLinksAndSettingFollowsTheLink) {
  const int nef = fake::Index("NNEF");
  fake::gModules[nef].reads = true;
  int previewHeight = 1080;
  // Captures previewHeight by reference, so the value set at the top of each pass below is what
  // the next read reports.
  fake::gModules[nef].getInfo = [&](KIVImageInfoRec* rec) {
    rec->imageWidth = 6000;
    rec->imageHeight = 4000;
    rec->previewWidth = 1620;
    rec->previewHeight = previewHeight;
    return 0;
  };
  ASSERT_EQ(KIVInit(), 0);
  const std::string path = sktest::MakeTempDir("crops") + "/DSC_0001.NEF";
  sktest::WriteFile(path, "raw");
  gRawCanRender = true;
  const KIVNormalizedCrop half = Crop(0.25, 0.25, 0.75, 0.75);
  for (bool fourThree : {false, true}) {
    // 1620/1215 is 1.333 against the image's 1.5, which unlinks the crops; 1620/1080 is 1.5 and
    // links them. Each pass opens a new record, so the link is decided afresh.
    previewHeight = fourThree ? 1215 : 1080;
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(KIVGetDescription(Prefs(), path.c_str(), KIVFourCC("NNEF"), &rec), 0);
    ASSERT_EQ(KIVGetImageInfo(Prefs(), rec, 1), 0);
    EXPECT_EQ(KIVCropsAreLinked(rec), !fourThree);
    // Set for the preview, so the draft crop changes in both passes; the full crop follows only
    // when linked.
    ASSERT_EQ(KIVSetNormalizedCrop(Prefs(), rec, half, true), 0);
    EXPECT_EQ(rec->draftCrop, half);
    EXPECT_EQ(rec->crop, fourThree ? kWhole : half);
    KIVNormalizedCrop read;
    // With forPreview false and a raw that can be rendered, this reads the full crop, which in the
    // unlinked pass is still the whole image.
    EXPECT_EQ(KIVGetNormalizedCrop(Prefs(), rec, &read, false), 0);
    EXPECT_EQ(read, rec->crop);
    KIVCloseImage(&rec);
  }
}

TEST_F(Crops, SetAndClearWithAndWithoutLink) {
  const KIVNormalizedCrop c = Crop(0.1, 0.2, 0.9, 0.8, 3);
  // The crop in force is written, and the other one too if they are linked. Unlinked, a renderable
  // raw changes only the crop asked for, and one that cannot be rendered changes the draft even
  // when the full crop is asked for.
  const struct {
    bool linked, canRender, forPreview;
    bool fullSet, draftSet;
  } cases[] = {
      {true, true, true, true, true},      {true, true, false, true, true},
      {true, false, false, true, true},    // the draft is in force; the linked full crop follows
      {false, true, true, false, true},    {false, true, false, true, false},
      {false, false, false, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "linked " << k.linked << " render " << k.canRender << " preview "
                                    << k.forPreview);
    gRawCanRender = k.canRender;
    auto rec = Record(Type("NNEF"), 6000, 4000, 1620, 1080);
    // Sets the flag directly instead of deriving it from the sizes, whose ratios match; 0 means
    // linked.
    rec->cropsUnlinked = k.linked ? 0 : 1;
    ASSERT_EQ(KIVSetNormalizedCrop(Prefs(), rec.get(), c, k.forPreview), 0);
    EXPECT_EQ(rec->crop, k.fullSet ? c : kWhole);
    EXPECT_EQ(rec->draftCrop, k.draftSet ? c : kWhole);
    // Both crops are filled again, so the clear below shows exactly which ones it resets.
    rec->crop = c;
    rec->draftCrop = c;
    ASSERT_EQ(KIVClearNormalizedCrop(Prefs(), rec.get(), k.forPreview), 0);
    EXPECT_EQ(rec->crop, k.fullSet ? kWhole : c);
    EXPECT_EQ(rec->draftCrop, k.draftSet ? kWhole : c);
  }
  // A JPEG has only its full crop, whatever the caller asks for.
  auto jpeg = Record(kKIVJPEGType, 4000, 3000);
  ASSERT_EQ(KIVSetNormalizedCrop(Prefs(), jpeg.get(), c, true), 0);
  EXPECT_EQ(jpeg->crop, c);
  EXPECT_EQ(jpeg->draftCrop, kWhole);
  EXPECT_EQ(KIVSetNormalizedCrop(Prefs(), nullptr, c, true), 1);
  EXPECT_EQ(KIVGetNormalizedCrop(Prefs(), jpeg.get(), nullptr, true), 1);
}

TEST_F(Crops, InitResetsBothCropsAndTheXMPFlag) {
  auto rec = Record(Type("NNEF"), 6000, 4000);
  // Record has already reset the crops once, so each value gets something other than its default
  // first; otherwise a reset that did nothing would pass.
  rec->crop = Crop(0.1, 0.1, 0.5, 0.5);
  rec->draftCrop = Crop(0.2, 0.1, 0.5, 0.5);
  rec->crop.hasRatio = true;
  rec->cropConstrainToWarp = true;
  EXPECT_EQ(KIVInitNormalizedCrops(Prefs(), rec.get()), 0);
  EXPECT_EQ(rec->crop, kWhole);
  EXPECT_EQ(rec->draftCrop, kWhole);
  EXPECT_FALSE(rec->cropConstrainToWarp);
  EXPECT_EQ(KIVInitNormalizedCrops(Prefs(), nullptr), 1);
}

TEST_F(Crops, HasCropLooksOnlyAtTheRectangle) {
  // Any edge away from the whole rectangle counts, even a bottom of 0.999, while an angle alone
  // does not. For a type that cannot be cropped the answer is false whatever the record holds, and
  // the status is still 0.
  const struct {
    const char* type;
    KIVNormalizedCrop crop;
    bool has;
  } cases[] = {
      {"JPEG", kWhole, false},
      {"JPEG", Crop(0, 0, 1, 1, 5), false},  // turned, but the whole rectangle
      {"JPEG", Crop(0.1, 0, 1, 1), true},
      {"JPEG", Crop(0, 0, 1, 0.999), true},
      {"EPSF", Crop(0.1, 0.1, 0.9, 0.9), false},  // crops do not apply
  };
  for (const auto& c : cases) {
    auto rec = Record(Type(c.type), 4000, 3000);
    rec->crop = c.crop;
    bool has = !c.has;
    EXPECT_EQ(KIVHasNormalizedCrop(Prefs(), rec.get(), false, &has), 0);
    EXPECT_EQ(has, c.has) << c.type << " " << c.crop.left << " " << c.crop.bottom << " " << c.crop.angle;
  }
  bool has = false;
  EXPECT_EQ(KIVHasNormalizedCrop(Prefs(), nullptr, false, &has), 1);
  // The shallow read is asked for, and its failure passes through.
  KIVImageInfoRec portable;
  // The type can be cropped, but the record is not marked as read and has no file, so the read
  // fails and its status 1 is returned.
  portable.typeCode = kKIVJPEGType;
  EXPECT_EQ(KIVHasNormalizedCrop(Prefs(), &portable, false, &has), 1);
}

TEST_F(Crops, CroppedSizeIsThatOfTheTurnedBox) {
  // The size comes from turning the diagonal between the crop's two corners. For 6000x4000 at 5°,
  // the width is 6000·cos 5° + 4000·sin 5° = 5977.2 + 348.6, rounded to 6326, and the height is
  // 4000·cos 5° - 6000·sin 5° = 3984.8 - 522.9, rounded to 3462. Edges given in reverse order
  // still yield a positive size.
  const struct {
    KIVNormalizedCrop crop;
    int w, h, outW, outH;
  } cases[] = {
      {kWhole, 6000, 4000, 6000, 4000},
      {Crop(0.25, 0.25, 0.75, 0.75), 6000, 4000, 3000, 2000},
      {Crop(0.1, 0.0, 0.4, 1.0), 333, 101, 100, 101},  // 99.9 rounds to 100
      {Crop(0.75, 0.75, 0.25, 0.25), 6000, 4000, 3000, 2000},
      // Turned 5°: corners (0,0) and (6000,4000) are opposite corners of the box,
      // whose diagonal stays 7211 while its sides follow the angle.
      {Crop(0, 0, 1, 1, 5), 6000, 4000, 6326, 3462},
      {Crop(0, 0, 1, 1, 0), 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // A size is never negative, so -1 left in either variable shows that it was not written.
    int32_t w = -1, h = -1;
    KIVGetCroppedSize(c.crop, c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.outW) << c.crop.left << " " << c.crop.angle;
    EXPECT_EQ(h, c.outH) << c.crop.left << " " << c.crop.angle;
  }
  // Damaged prefs values neither overflow nor give a negative size.
  int32_t w = -1, h = -1;
  // 6000 times 1e300 is far beyond an int32_t, so the width stops at the maximum while the height
  // is unaffected.
  KIVGetCroppedSize(Crop(0, 0, 1e300, 1), 6000, 4000, &w, &h);
  EXPECT_EQ(w, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(h, 4000);
  // One edge that is not a number makes both sizes 0, the height included, although its own edges
  // are valid.
  KIVGetCroppedSize(Crop(0, 0, NAN, 1), 6000, 4000, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Crops, RenderedSize) {
  const KIVNormalizedCrop half = Crop(0, 0, 0.5, 1);
  // The base size is picked first, then cropped, then turned; odd rotations swap width and height.
  // The fourth case starts from the 1620x1080 preview, its draft crop halves the width to
  // 810x1080, and rotation 3 makes that 1080x810. A raw that cannot be rendered starts from the
  // preview's size even when forPreview is false, whereas a JPEG keeps its full size when it is
  // true.
  const struct {
    const char* type;
    bool canRender;
    int rotation;
    bool applyRotation, applyCrop, forPreview, cropped;
    int w, h;
  } cases[] = {
      {"NNEF", false, 1, true, false, false, false, 1080, 1620},  // preview's size, turned
      {"NNEF", true, 1, true, false, false, false, 4000, 6000},
      {"NNEF", true, 1, false, false, true, false, 1620, 1080},
      {"NNEF", true, 3, true, true, true, true, 1080, 810},       // draft crop of the preview
      {"NNEF", true, 0, false, true, false, true, 3000, 4000},
      {"NNEF", true, 2, true, true, false, false, 6000, 4000},    // no crop set: whole image
      {"JPEG", false, 0, false, true, true, true, 2000, 3000},
      {"JPEG", false, 0, false, false, false, true, 4000, 3000},  // crop not applied
      {"EPSF", false, 1, true, true, false, true, 3000, 4000},    // crops do not apply
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " render " << c.canRender << " rotation " << c.rotation);
    gRawCanRender = c.canRender;
    const bool raw = std::string(c.type) == "NNEF";
    // Image and preview differ in size for each type, so a result based on the wrong one cannot
    // match.
    auto rec = Record(Type(c.type), raw ? 6000 : 4000, raw ? 4000 : 3000, 1620, 1080);
    rec->rotation = static_cast<int16_t>(c.rotation);
    rec->cropsUnlinked = 1;
    // Puts the crop where the case will look for it: the draft for a raw's preview, the full crop
    // otherwise. The other stays whole, so reading the wrong one gives an uncropped size.
    if (c.cropped) (c.forPreview && raw ? rec->draftCrop : rec->crop) = half;
    int32_t w = 0, h = 0;
    EXPECT_EQ(KIVGetRenderedSize(Prefs(), rec.get(), c.applyRotation, c.applyCrop, c.forPreview, &w, &h), 0);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  auto rec = Record(kKIVJPEGType, 4000, 3000);
  int32_t w = 0;
  // Both outputs are required: one null pointer is enough for status 1, as is a null record.
  EXPECT_EQ(KIVGetRenderedSize(Prefs(), rec.get(), false, false, false, &w, nullptr), 1);
  EXPECT_EQ(KIVGetRenderedSize(Prefs(), nullptr, false, false, false, &w, &w), 1);
}

TEST_F(Crops, CopyBetweenImagesOfTheSameShape) {
  const KIVNormalizedCrop full = Crop(0.1, 0.1, 0.6, 0.6);
  const KIVNormalizedCrop draft = Crop(0.2, 0.2, 0.7, 0.7);
  const KIVNormalizedCrop old = Crop(0.3, 0.3, 0.4, 0.4);
  // Names which of the source's crops the target should end up with; kNothing means that it keeps
  // its own old one.
  enum Got { kNothing, kFull, kDraft };
  // A copy needs matching ratios, and unlike the linking of Adobe's DNGs, 3:2 does not match 2:3.
  // A renderable raw target is judged by its full size: a 4:3 JPEG does not fit 6000x4000. If it
  // cannot be rendered, its 1600x1200 preview is compared instead, which fits, and both crops are
  // set. A raw source that cannot be rendered hands over its draft crop if linked and nothing if
  // not.
  const struct {
    const char* source;
    int sw, sh;
    bool sourceLinked;
    const char* target;
    int tw, th, tpw, tph;
    bool targetLinked, canRender;
    Got targetFull, targetDraft;
  } cases[] = {
      {"JPEG", 3000, 2000, false, "JPEG", 2000, 3000, 0, 0, false, false, kNothing, kNothing},  // 3:2 to 2:3
      {"JPEG", 3000, 2000, false, "JPEG", 1500, 1000, 0, 0, false, false, kFull, kNothing},
      {"JPEG", 3000, 2000, false, "NNEF", 6000, 4000, 1620, 1080, true, true, kFull, kFull},
      {"JPEG", 3000, 2000, false, "NNEF", 6000, 4000, 1600, 1200, false, true, kFull, kNothing},
      // A raw that cannot be decoded is judged by its preview and takes the crop twice.
      {"JPEG", 3000, 2000, false, "NNEF", 6000, 4000, 1620, 1080, false, false, kFull, kFull},
      {"JPEG", 4000, 3000, false, "NNEF", 6000, 4000, 1600, 1200, false, false, kFull, kFull},
      {"JPEG", 4000, 3000, false, "NNEF", 6000, 4000, 1600, 1200, false, true, kNothing, kNothing},
      // From a raw: its draft crop when it cannot be decoded, unless unlinked.
      {"NNEF", 6000, 4000, true, "JPEG", 1500, 1000, 0, 0, false, false, kDraft, kNothing},
      {"NNEF", 6000, 4000, false, "JPEG", 1500, 1000, 0, 0, false, false, kNothing, kNothing},
      {"NNEF", 6000, 4000, false, "JPEG", 1500, 1000, 0, 0, false, true, kFull, kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.sw << "x" << c.sh << " -> " << c.target << " " << c.tw
                                    << "x" << c.th << " render " << c.canRender);
    gRawCanRender = c.canRender;
    auto source = Record(Type(c.source), c.sw, c.sh, 1620, 1080);
    // Full, draft and old are three different rectangles, so the result shows which one was
    // copied.
    source->crop = full;
    source->draftCrop = draft;
    source->cropsUnlinked = c.sourceLinked ? 0 : 1;
    auto target = Record(Type(c.target), c.tw, c.th, c.tpw, c.tph);
    target->crop = old;
    target->draftCrop = old;
    target->cropsUnlinked = c.targetLinked ? 0 : 1;
    // Shapes that do not match are no error: the status is 0 and the target is left as it was.
    // Only a missing record gives 1.
    EXPECT_EQ(KIVCopyNormalizedCrops(Prefs(), source.get(), target.get()), 0);
    auto expected = [&](Got g) { return g == kFull ? full : g == kDraft ? draft : old; };
    EXPECT_EQ(target->crop, expected(c.targetFull));
    EXPECT_EQ(target->draftCrop, expected(c.targetDraft));
  }
  auto rec = Record(kKIVJPEGType, 10, 10);
  EXPECT_EQ(KIVCopyNormalizedCrops(Prefs(), nullptr, rec.get()), 1);
}
