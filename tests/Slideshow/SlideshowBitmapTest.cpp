// The slide show's bitmap loader over a fake cache item, and the RGBA copy the
// stage uploads from Cairo's byte order.
#include <gtest/gtest.h>

#include <algorithm>

#include "KIV/KIVMacBitmap.h"
#include "Slideshow/SlideshowBitmap.h"

// Fontconfig keeps its caches (the error tile's text) until exit.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook by name and ignores leaks whose stack passes through a matching
  // module. In a build without the sanitizer nothing calls it.
  return "leak:libfontconfig.so\n";
}

namespace {

KIVBitmapBasePtr Bitmap(int w, int h) {
  auto b = std::make_shared<KIVMacBitmap>();
  b->Create(w, h, 32, 0);
  return b;
}

// A cache item whose answers are plain fields set by the test. PreviewBitmap records what the
// loader asked for, so tests can check the request as well as the picture that comes back.
struct FakeItem : SlideshowItem {
  bool info = true, crop = false, raw = false;
  int rotation = 0, maxW = 0, maxH = 0;
  int answerSide = -1;  // the long side the cache answers with; -1 the one asked
  FakeItem* companion = nullptr;
  // Grows together with askedHighQuality, one entry in both per request, so equal positions belong
  // to the same call.
  std::vector<int> asked;
  std::vector<bool> askedHighQuality;
  bool CanRenderRaw() override { return raw; }
  SlideshowItem* Companion() override { return companion; }
  bool ImageInfo(int* r) override {
    *r = rotation;
    return info;
  }
  bool HasCrop(bool) override { return crop; }
  // Gives the size before turning; PreviewBitmap applies the rotation itself. With maxW left at 0
  // it reports that no size is known.
  bool MaxRenderSize(bool, int32_t* w, int32_t* h) override {
    *w = maxW;
    *h = maxH;
    return maxW > 0;
  }
  KIVBitmapBasePtr PreviewBitmap(int32_t side, int, int, bool hq) override {
    asked.push_back(side);
    askedHighQuality.push_back(hq);
    // The cache turns the photo by its rotation and fits the long side.
    int w = maxW, h = maxH;
    // Rotations 1 and 3 are quarter turns, which swap width and height.
    if (rotation == 1 || rotation == 3) std::swap(w, h);
    const int target = answerSide < 0 ? side : answerSide;
    // For 600 by 400 with rotation 1 the sides become 400 by 600. An answer side of 300 gives
    // scale 0.5 and a bitmap of 200 by 300. The lower limit of 1 keeps a very narrow photo from
    // getting a side of zero.
    const double s = static_cast<double>(target) / std::max(w, h);
    return Bitmap(std::max(1, static_cast<int>(w * s)), std::max(1, static_cast<int>(h * s)));
  }
  KIVNormalizedCrop Crop(bool) override {
    KIVNormalizedCrop c = KIVNormalizedCrop::Identity();
    // Moving one edge of the identity crop to 0.5 keeps half of the width.
    c.right = 0.5;
    return c;
  }
};

// The request is the long side after fitting the turned photo into the area. 640 by 480 stretched
// into 1920 by 1080 scales by 2.25 to 1440 by 1080, hence 1440; unstretched it stays at 640. 6000
// by 4000 turned is 4000 by 6000, scales by 0.18 to 720 by 1080, and asks for 1080.
TEST(SlideshowBitmap, AsksTheCacheForTheSizeTheStageNeeds) {
  struct Case {
    const char* name;
    int maxW, maxH, rotation;
    bool stretch;
    int areaW, areaH;
    int asked;
  } cases[] = {
      {"small photo not enlarged", 640, 480, 0, false, 1920, 1080, 640},
      {"small photo stretched", 640, 480, 0, true, 1920, 1080, 1440},
      {"turned large photo", 6000, 4000, 1, true, 1920, 1080, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeItem item;
    item.maxW = c.maxW;
    item.maxH = c.maxH;
    item.rotation = c.rotation;
    SlideshowBitmapRequest request;
    request.width = c.areaW;
    request.height = c.areaH;
    request.stretchToFit = c.stretch;
    request.applyCrop = true;  // no crop on the item: not in force
    // Starts as true, so the false expected below proves that the loader wrote it.
    bool cropApplied = true;
    int longSide = 0;
    KIVBitmapBasePtr result = LoadSlideshowBitmapFrom(&item, request, &cropApplied, &longSide);
    ASSERT_TRUE(result);
    ASSERT_EQ(item.asked.size(), 1u);
    EXPECT_EQ(item.asked[0], c.asked);
    EXPECT_EQ(longSide, c.asked);
    EXPECT_FALSE(cropApplied);
  }
}

// With a crop in force the loader asks for the full 600 instead of a size fitted to 192 by 108,
// then cuts and shrinks the answer itself. The reported long side is that of the finished picture.
TEST(SlideshowBitmap, CropCutsOnlyTheFullSizeAnswer) {
  FakeItem item;
  item.maxW = 600;
  item.maxH = 400;
  item.rotation = 1;
  item.crop = true;
  SlideshowBitmapRequest request;
  request.width = 192;
  request.height = 108;
  request.applyCrop = true;
  bool cropApplied = false;
  int longSide = 0;
  KIVBitmapBasePtr result = LoadSlideshowBitmapFrom(&item, request, &cropApplied, &longSide);
  ASSERT_TRUE(result);
  EXPECT_EQ(item.asked[0], 600);  // the full render keeps the detail
  EXPECT_TRUE(cropApplied);
  EXPECT_LE(result->width, 192);
  EXPECT_LE(result->height, 108);
  EXPECT_EQ(longSide, std::max(result->width, result->height));
  // One side must reach the area's edge; otherwise the cut picture was shrunk too far.
  EXPECT_TRUE(result->width == 192 || result->height == 108);

  // An interim answer of another size stays uncut, and the long side says so.
  item.asked.clear();
  // The cache now answers with 300 where 600 was asked. The picture comes back at that size,
  // neither cut nor shrunk, while longSide stays 600. A caller can compare the two to see that the
  // final picture is still to come.
  item.answerSide = 300;
  result = LoadSlideshowBitmapFrom(&item, request, &cropApplied, &longSide);
  ASSERT_TRUE(result);
  EXPECT_EQ(longSide, 600);
  EXPECT_EQ(std::max(result->width, result->height), 300);
}

TEST(SlideshowBitmap, NoImageInfoGivesThePlaceholderTileAndNullGivesNothing) {
  FakeItem item;
  item.info = false;
  SlideshowBitmapRequest request;
  request.width = 1920;
  request.height = 1080;
  int longSide = 0;
  // The null pointer shows that a caller may leave out the crop result.
  KIVBitmapBasePtr result = LoadSlideshowBitmapFrom(&item, request, nullptr, &longSide);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->width, 128);
  EXPECT_EQ(longSide, 128);
  EXPECT_TRUE(result->flags & kSlideshowBitmapIsPlaceholder);
  // Without image info the tile is returned before the cache is asked for a bitmap.
  EXPECT_TRUE(item.asked.empty());

  // Both outputs get values that the loader would not produce here, so finding them unchanged
  // shows that a null item leaves them untouched.
  bool cropApplied = true;
  longSide = 77;
  EXPECT_FALSE(LoadSlideshowBitmapFrom(nullptr, request, &cropApplied, &longSide));
  EXPECT_TRUE(cropApplied);
  EXPECT_EQ(longSide, 77);
}

TEST(SlideshowBitmap, HighQualityUsesARenderableRawCompanion) {
  FakeItem raw, jpeg;
  raw.raw = true;
  raw.maxW = jpeg.maxW = 640;
  raw.maxH = jpeg.maxH = 480;
  jpeg.companion = &raw;
  SlideshowBitmapRequest request;
  request.width = 640;
  request.height = 480;
  request.highQuality = true;
  LoadSlideshowBitmapFrom(&jpeg, request, nullptr, nullptr);
  // The request goes to the companion instead of the JPEG, not to both.
  EXPECT_TRUE(jpeg.asked.empty());
  ASSERT_EQ(raw.askedHighQuality.size(), 1u);
  EXPECT_TRUE(raw.askedHighQuality[0]);
  // Once the companion cannot render raw, the loader falls back to the JPEG itself and drops the
  // high quality flag, although the request still sets it.
  raw.raw = false;
  LoadSlideshowBitmapFrom(&jpeg, request, nullptr, nullptr);
  ASSERT_EQ(jpeg.askedHighQuality.size(), 1u);
  EXPECT_FALSE(jpeg.askedHighQuality[0]);
}

TEST(SlideshowBitmap, RGBACopyReadsCairoChannelOrder) {
  KIVMacBitmap bitmap;
  bitmap.Create(2, 2, 32, 0);
  // In these values red is the top byte, green the next and blue the lowest; the byte above blue
  // is unused. White is therefore 0xFFFF00FF. The four colours fill the pixels row by row as red,
  // green, blue and white.
  const uint32_t colours[4] = {0xFF000000u, 0x00FF0000u, 0x000000FFu, 0xFFFF00FFu};
  for (int i = 0; i < 4; ++i) bitmap.FillRect(KIVRect(i % 2, i / 2, i % 2 + 1, i / 2 + 1), colours[i]);
  // Cairo keeps blue, green, red, unused in memory.
  ASSERT_EQ(bitmap.pixels[0], 0);
  // The first pixel is red, so offset 2 holds 255 and the blue byte at offset 0 holds 0. This pins
  // the source order before the copy is tested, so a failure points to the right side.
  ASSERT_EQ(bitmap.pixels[2], 255);
  const std::vector<uint8_t> rgba = SlideshowBitmapToRGBA(bitmap);
  // The fourth byte is 255 for all four pixels, because the source's unused byte must not end up
  // as transparency.
  const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(rgba, expected);

  // A bitmap without Create has no pixels and gives an empty vector.
  KIVMacBitmap empty;
  EXPECT_TRUE(SlideshowBitmapToRGBA(empty).empty());
}

}  // namespace
