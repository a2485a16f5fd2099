/*
 * Checks the bitmap scaler from its parts up to whole pictures: the size fitting, the filter
 * kernels, small rows worked out by hand, failures, and large pictures held against a reference.
 * The reference repeats the two passes in double arithmetic on plain arrays of pixels, so the
 * fixed-point code is judged by an independent computation. Bitmaps with other channel layouts go
 * through the same comparison, and a last test feeds the scaler row by row and expects the pixels
 * that the whole bitmap gives. Random pictures come from fixed seeds, so each run sees the same
 * data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BitmapTestUtil.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"

using bitmaptest::GetRGB;
using bitmaptest::MeanAbsoluteDifferenceToBoxReference;
using bitmaptest::RGB;
using bitmaptest::SetRGB;

namespace {

// A grey picture one pixel high; with the three channels equal, reading back red alone is enough.
std::unique_ptr<KIVMacBitmap> Row(const std::vector<uint8_t>& values) {
  auto b = std::make_unique<KIVMacBitmap>(int32_t(values.size()), 1, 32, 0u);
  for (size_t i = 0; i < values.size(); ++i) SetRGB(*b, int(i), 0, {values[i], values[i], values[i]});
  return b;
}

std::vector<uint8_t> RedRow(KIVBitmapBase& b) {
  std::vector<uint8_t> out;
  for (int x = 0; x < b.width; ++x) out.push_back(GetRGB(b, x, 0)[0]);
  return out;
}

// The scaler computed in doubles, one axis at a time with each pass rounded to bytes
// (across first when the width shrinks): what the fixed-point scaler must match to
// within one level.
using Plane = std::vector<RGB>;

// Resamples one axis to `count` pixels and leaves the other as it is: `across` works along the
// rows, otherwise along the columns.
Plane ReferencePass(const CGenericFilter& filter, const Plane& in, int w, int h, int count, bool across) {
  const int n = across ? w : h;
  const double scale = double(count) / n;
  double radius = filter.width, factor = 1.0;
  // When shrinking, the kernel is stretched over the source: at half size the radius doubles, and
  // distances are halved before the kernel sees them. When growing, it keeps its own width.
  if (scale < 1.0) radius /= scale, factor = scale;
  const int window = 2 * int(std::ceil(radius)) + 1;
  Plane out(size_t(across ? count * h : w * count));
  for (int i = 0; i < count; ++i) {
    // Pixel centres lie at half positions. For 4 pixels to 2, output 0 is centred at 0.5 / 0.5 -
    // 0.5 = 0.5, between sources 0 and 1, and output 1 at 2.5.
    const double centre = (i + 0.5) / scale - 0.5;
    int left = std::max(0, int(std::floor(centre - radius)));
    const int right = std::min(n - 1, int(std::ceil(centre + radius)));
    // Rounding outward on both sides can take in one pixel too many. Radius 2 around 10.5 gives 8
    // to 13, six pixels for a window of five, so the leftmost is dropped.
    if (right - left >= window) ++left;
    std::vector<double> weight;
    double total = 0;
    for (int k = left; k <= right; ++k) total += weight.emplace_back(filter.Filter((centre - k) * factor) * factor);
    double others = 0;
    for (size_t k = 0; k + 1 < weight.size(); ++k) others += weight[k] /= total;
    // The last weight takes what the others leave of 1, so an even area keeps its value, also at
    // the borders where the window is cut short.
    if (!weight.empty()) weight.back() = 1.0 - others;
    for (int j = 0; j < (across ? h : w); ++j) {
      double sum[3] = {0, 0, 0};
      for (int k = left; k <= right; ++k) {
        const RGB& p = across ? in[size_t(j) * w + k] : in[size_t(k) * w + j];
        for (int c = 0; c < 3; ++c) sum[c] += weight[k - left] * p[c];
      }
      RGB& o = across ? out[size_t(j) * count + i] : out[size_t(i) * w + j];
      // Adding 0.5 before the cut to int rounds to the nearest level. The clamp has to come before
      // the conversion to a byte, since negative kernel weights can push a sum below 0 or above
      // 255, where it would wrap.
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::clamp(int(sum[c] + 0.5), 0, 255));
    }
  }
  return out;
}

// The order shows in the result because the first pass is already rounded. 97x61 to 40x150 goes
// across first, through 40x61; 40x150 to 97x61 goes down first, also through 40x61. An unchanged
// width takes the second way.
Plane ReferenceScale(const CGenericFilter& filter, const Plane& in, int w, int h, int nw, int nh) {
  if (nw < w) return ReferencePass(filter, ReferencePass(filter, in, w, h, nw, true), nw, h, nh, false);
  return ReferencePass(filter, ReferencePass(filter, in, w, h, nh, false), w, nh, nw, true);
}

// A bitmap's fields rearranged: colour bytes X, R, G, B with step 1, or three bytes
// a pixel with no spare byte.
enum class Layout { kNative, kXRGB, kThreeBytes };

std::unique_ptr<KIVMacBitmap> BitmapIn(Layout layout, int w, int h) {
  // Three-byte rows are laid into a 32-bit bitmap wide enough to hold them: a width of 50 needs
  // 150 bytes and gets 39 pixels, 156 bytes. The width and stride are then overwritten, while the
  // row length stays as allocated.
  auto b = std::make_unique<KIVMacBitmap>(layout == Layout::kThreeBytes ? (3 * w + 3) / 4 + 1 : w, h, 32, 0u);
  if (layout == Layout::kXRGB) {
    b->firstChannel = b->pixels + 1;
    b->channelStep = 1;
  } else if (layout == Layout::kThreeBytes) {
    b->width = w;
    b->pixelStride = 3;
    b->firstChannel = b->pixels;
    b->channelStep = 1;
  }
  return b;
}

}  // namespace

TEST(Scaling, FitSizeCases) {
  struct Case { int32_t w, h, side, ew, eh; double factor; };
  // The longer side becomes the target and the factor is target over that side: 512 / 4000 =
  // 0.128, and 3000 * 0.128 = 384. Smaller pictures grow. A zero side gives a square of the target
  // size and a factor of 1.
  const Case cases[] = {{4000, 3000, 512, 512, 384, 0.128},
                        {3000, 4000, 512, 384, 512, 0.128},
                        {100, 50, 512, 512, 256, 5.12},
                        {0, 50, 512, 512, 512, 1.0},
                        {50, 0, 256, 256, 256, 1.0},
                        {500, 500, 100, 100, 100, 0.2}};
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    EXPECT_DOUBLE_EQ(KIVFitSize(w, h, c.side), c.factor) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(Scaling, BoxHalvesAndDoubles) {
  auto row = Row({10, 20, 30, 40});
  KIVMacBitmap half(2, 1, 32, 0u);
  ASSERT_EQ(KIVScaleBitmap(row.get(), &half), kKIVOK);
  // Each output is the mean of two neighbours, (10 + 20) / 2 and (30 + 40) / 2.
  EXPECT_EQ(RedRow(half), (std::vector<uint8_t>{15, 35}));

  auto three = Row({10, 200, 90});
  KIVMacBitmap doubled(6, 1, 32, 0u);
  ASSERT_EQ(KIVScaleBitmap(three.get(), &doubled), kKIVOK);
  EXPECT_EQ(RedRow(doubled), (std::vector<uint8_t>{10, 10, 200, 200, 90, 90}));

  // The same along columns.
  KIVMacBitmap column(1, 4, 32, 0u);
  for (int y = 0; y < 4; ++y) SetRGB(column, 0, y, {uint8_t(10 * (y + 1)), 0, 0});
  KIVMacBitmap shortColumn(1, 2, 32, 0u);
  ASSERT_EQ(KIVScaleBitmap(&column, &shortColumn), kKIVOK);
  EXPECT_EQ(GetRGB(shortColumn, 0, 0)[0], 15);
  EXPECT_EQ(GetRGB(shortColumn, 0, 1)[0], 35);
}

TEST(Scaling, LanczosKernelAndClamping) {
  CLanczosFilter lanczos;
  EXPECT_DOUBLE_EQ(lanczos.Filter(0), 1.0);
  // The kernel crosses zero at whole distances other than 0, but a sine of pi in doubles is not
  // exactly zero, hence the tolerance.
  EXPECT_NEAR(lanczos.Filter(1), 0.0, 1e-12);
  EXPECT_EQ(lanczos.Filter(2.01), 0.0);
  EXPECT_EQ(lanczos.Filter(-3), 0.0);
  EXPECT_LT(lanczos.Filter(1.5), 0.0);  // the negative lobe
  CBoxFilter box;
  EXPECT_EQ(box.Filter(0.5), 1.0);
  EXPECT_EQ(box.Filter(-0.51), 0.0);

  // A hard edge rings below 0 and above 255; the clamp keeps each side whole.
  auto edge = Row({0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255});
  // At four times the width the edge falls at output 24. The loops below leave out six pixels on
  // each side of it for the transition; an undershoot that wrapped to a high byte would fail the
  // first one.
  KIVMacBitmap up(48, 1, 32, 0u);
  ASSERT_EQ(KIVScaleBitmapHighQuality(edge.get(), &up), kKIVOK);
  const std::vector<uint8_t> out = RedRow(up);
  for (int x = 0; x < 18; ++x) EXPECT_LE(out[x], 4) << x;
  for (int x = 30; x < 48; ++x) EXPECT_GE(out[x], 251) << x;
}

TEST(Scaling, SpareByteOfDestinationKept) {
  KIVMacBitmap source(8, 8, 32, 0u);
  source.FillRect(KIVRect(0, 0, 8, 8), 0x80808080);
  // The two bitmaps get different spare bytes, so a byte copied from the source would show up in
  // the destination.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bitmaptest::SpareByte(source, x, y) = 0x11;
  KIVMacBitmap destination(3, 5, 32, 0u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) bitmaptest::SpareByte(destination, x, y) = 0x5A;
  ASSERT_EQ(KIVScaleBitmapHighQuality(&source, &destination), kKIVOK);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(bitmaptest::SpareByte(destination, x, y), 0x5A);
      EXPECT_EQ(GetRGB(destination, x, y), (RGB{0x80, 0x80, 0x80}));
    }
}

TEST(Scaling, ZeroSizedDestinationIsReportedAndFails) {
  KIVMacBitmap source(10, 10, 32, 0u);
  KIVMacBitmap flat;
  // The failed creation still leaves the requested 0 and 5 in the bitmap, which the scaler's
  // message then quotes.
  ASSERT_EQ(flat.CreateNoThrow(0, 5, 32, 0), kKIVOutOfMemory);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KIVScaleBitmap(&source, &flat), kKIVOutOfMemory);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "*** SK4 ZERO-SIZE BITMAP ERROR: C2PassScale::Scale: called with width=0 height=5"),
            std::string::npos);
  // Through the bitmap, the failure is an exception and the flags stay.
  flat.flags = 0;
  // The source carries a flag the destination lacks, so a failed scaling that passed flags on
  // would be noticed.
  source.flags = kKIVBitmapIsErrorTile;
  testing::internal::CaptureStderr();
  EXPECT_THROW(source.ScaleInto(&flat, true), KIVException);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(flat.flags, 0);
  EXPECT_THROW(std::unique_ptr<KIVBitmapBase>(source.NewScaled(0, 3, false)), KIVException);
}

TEST(Scaling, BoxDownscaleIsCloseToTheAreaAverage) {
  std::mt19937 random(42);
  KIVMacBitmap source(333, 217, 32, 0u);
  // Smooth shapes with noise, like a photo.
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      // One noise value from -15 to 15 serves all three channels of a pixel. The sums stay between
      // 12 and 242, so the clamp does not flatten the shapes.
      const int noise = int(random() % 31) - 15;
      auto v = [&](double f) { return uint8_t(std::clamp(int(127 + 100 * std::sin(f) + noise), 0, 255)); };
      SetRGB(source, x, y, {v(x * 0.05), v(y * 0.07), v((x + y) * 0.03)});
    }
  for (int target : {100, 64, 17}) {
    std::unique_ptr<KIVBitmapBase> fast(source.NewScaledToFit(target, false));
    EXPECT_EQ(fast->width, target);
    EXPECT_LT(MeanAbsoluteDifferenceToBoxReference(source, *fast), 1.5) << target;
    std::unique_ptr<KIVBitmapBase> fine(source.NewScaledToFit(target, true));
    EXPECT_LT(MeanAbsoluteDifferenceToBoxReference(source, *fine), 4.0) << target;
  }
  source.flags = kKIVBitmapIsReduced;
  source.ScaleToFit(50, true);
  EXPECT_EQ(source.width, 50);
  // 217 * 50 / 333 = 32.6, rounded to 33.
  EXPECT_EQ(source.height, 33);
  EXPECT_EQ(source.flags, kKIVBitmapIsReduced);
}

TEST(Scaling, FixedPointPassesMatchTheDoublePassesWithinOneLevel) {
  struct Case { int w, h, nw, nh; bool highQuality; Layout from, to; };
  const Case cases[] = {
      {333, 217, 100, 65, false, Layout::kNative, Layout::kNative},    // both sides shrink
      {333, 217, 17, 11, false, Layout::kNative, Layout::kNative},     // wide windows
      {64, 48, 150, 113, false, Layout::kNative, Layout::kNative},     // both grow
      {97, 61, 40, 150, false, Layout::kNative, Layout::kXRGB},        // narrower and taller
      {40, 150, 97, 61, false, Layout::kXRGB, Layout::kNative},        // wider and shorter
      {50, 30, 50, 30, false, Layout::kThreeBytes, Layout::kNative},   // same size
      {333, 217, 100, 65, true, Layout::kNative, Layout::kNative},
      {333, 217, 17, 11, true, Layout::kNative, Layout::kThreeBytes},
      {64, 48, 150, 113, true, Layout::kNative, Layout::kNative},
      {97, 61, 40, 150, true, Layout::kThreeBytes, Layout::kThreeBytes},
      {40, 150, 97, 61, true, Layout::kNative, Layout::kNative},
      {1, 9, 5, 3, true, Layout::kNative, Layout::kNative},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    auto source = BitmapIn(c.from, c.w, c.h);
    Plane plane;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // Noise over the whole range: the worst case for rounded weights.
        const RGB p = {uint8_t(random()), uint8_t(random()), uint8_t(x * 255 / c.w)};
        // Pixels are appended row by row, the order in which the reference passes index them.
        plane.push_back(p);
        SetRGB(*source, x, y, p);
      }
    auto scaled = BitmapIn(c.to, c.nw, c.nh);
    if (c.to != Layout::kThreeBytes)
      for (int y = 0; y < c.nh; ++y)
        for (int x = 0; x < c.nw; ++x) bitmaptest::SpareByte(*scaled, x, y) = 0x5A;
    ASSERT_EQ(c.highQuality ? KIVScaleBitmapHighQuality(source.get(), scaled.get())
                            : KIVScaleBitmap(source.get(), scaled.get()),
              kKIVOK);
    CBoxFilter box;
    CLanczosFilter lanczos;
    // The cast gives both branches the common base type; two sibling filter classes could not
    // otherwise meet in one conditional expression.
    const Plane expected = ReferenceScale(c.highQuality ? static_cast<const CGenericFilter&>(lanczos) : box, plane,
                                          c.w, c.h, c.nw, c.nh);
    // `differing` counts channel values, not pixels: at 100x65 there are 19500 of them, and the
    // limit of a twentieth is 975.
    int differing = 0, worst = 0, spareChanged = 0;
    for (int y = 0; y < c.nh; ++y)
      for (int x = 0; x < c.nw; ++x) {
        const RGB got = GetRGB(*scaled, x, y), want = expected[size_t(y) * c.nw + x];
        for (int k = 0; k < 3; ++k) {
          worst = std::max(worst, std::abs(got[k] - want[k]));
          differing += got[k] != want[k];
        }
        if (c.to != Layout::kThreeBytes) spareChanged += bitmaptest::SpareByte(*scaled, x, y) != 0x5A;
      }
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.nw) + "x" +
                             std::to_string(c.nh) + (c.highQuality ? " Lanczos" : " box");
    EXPECT_LE(worst, 1) << name;
    // Exact halves (frequent in wide box windows) may round either way.
    EXPECT_LE(differing, c.nw * c.nh * 3 / 20) << name;
    EXPECT_EQ(spareChanged, 0) << name;
  }
}

// A decoder's rows are asked once each, top to bottom, and give what scaling the
// bitmap they come from gives.
TEST(Scaling, RowsComeInOrderAndGiveTheBitmapsPixels) {
  class Rows : public KIVScaleRowSource {
   public:
    explicit Rows(const KIVMacBitmap& b) : m_b(b) {}
    const uint8_t* Row(int32_t y, uint8_t* scratch) override {
      // Once false it stays false. Starting from -1 lets row 0 through, and a row asked for twice
      // or after a later one fails; a skipped row would not.
      inOrder = inOrder && y > last;
      last = y;
      // Copies four bytes a pixel, so it suits the native 32-bit layout used here.
      std::memcpy(scratch, m_b.pixels + ptrdiff_t(y) * m_b.rowBytes, size_t(m_b.width) * 4);
      return scratch;
    }
    bool inOrder = true;
    int32_t last = -1;

   private:
    // Held by reference: the bitmap has to outlive the row source.
    const KIVMacBitmap& m_b;
  };
  struct Case { int w, h, nw, nh; };
  // The last: cut Lanczos windows that would move back.
  const Case cases[] = {{333, 217, 100, 65}, {97, 61, 40, 150}, {40, 150, 97, 61},
                        {64, 48, 150, 113},  {5, 9, 5, 3},      {5, 2, 7, 6}};
  std::mt19937 random(11);
  CBoxFilter box;
  CLanczosFilter lanczos;
  const CGenericFilter* filters[] = {&box, &lanczos};
  for (const Case& c : cases)
    for (const CGenericFilter* filter : filters) {
      KIVMacBitmap source(c.w, c.h, 32, 0u);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) SetRGB(source, x, y, {uint8_t(random()), uint8_t(random()), uint8_t(x + y)});
      KIVMacBitmap fromRows(c.nw, c.nh, 32, 0u), fromBitmap(c.nw, c.nh, 32, 0u);
      Rows rows(source);
      // The same scaler object runs both ways in turn, so anything left over from the first run
      // that changed the second would show as differing pixels.
      C2PassScale scaler(filter);
      ASSERT_EQ(scaler.ScaleRows(c.w, c.h, rows, fromRows), kKIVOK);
      ASSERT_EQ(scaler.Scale(source, fromBitmap), kKIVOK);
      const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + (filter == &box ? " box" : " Lanczos");
      EXPECT_TRUE(rows.inOrder) << name;
      int differing = 0;
      for (int y = 0; y < c.nh; ++y)
        for (int x = 0; x < c.nw; ++x) differing += GetRGB(fromRows, x, y) != GetRGB(fromBitmap, x, y);
      EXPECT_EQ(differing, 0) << name;
    }
}
