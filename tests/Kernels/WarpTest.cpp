// The perspective warp through its driver: exact reproduction under identity,
// translation and quarter turns for every format, a projective map against a
// double-precision reference, refused arguments, and writes kept inside the region.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Kernels/KIVWarp.h"
#include "Kernels/KIVWarpGeometry.h"
#include "Kernels/KIVWarpRows.h"

namespace {

constexpr uint8_t kGuardByte = 0xA5;

// A 4-channel 8-bit image with guard bytes before, after and right of its pixels.
struct Rgba {
  int w, h, step;
  std::vector<uint8_t> bytes;
  static constexpr int kPad = 64;
  Rgba(int width, int height, int extraRowBytes = 0)
      : w(width), h(height), step(width * 4 + extraRowBytes), bytes(size_t(step) * height + 2 * kPad, kGuardByte) {}
  uint8_t* data() { return bytes.data() + kPad; }
  uint8_t* at(int x, int y) { return data() + ptrdiff_t(y) * step + x * 4; }
  void Pattern(uint32_t seed) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          seed = seed * 1664525u + 1013904223u;
          at(x, y)[c] = uint8_t(seed >> 24);
        }
  }
};

void Corners(double q[4][2], double w, double h) {
  const double c[4][2] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  std::memcpy(q, c, sizeof c);
}

int32_t Warp(Rgba& src, const double srcQuad[4][2], Rgba& dst, const double dstQuad[4][2], int32_t interp,
             int rx = 0, int ry = 0, int rw = -1, int rh = -1) {
  return KIVWarpPerspectiveQuad(src.data(), src.w, src.h, src.step, 0, 0, src.w, src.h, srcQuad, dst.data(), dst.step,
                                rx, ry, rw < 0 ? dst.w : rw, rh < 0 ? dst.h : rh, dstQuad, interp);
}

const int32_t kInterps[] = {KIVWarpInterpNearest, KIVWarpInterpLinear, KIVWarpInterpCubic};

TEST(Warp, IdentityTranslationAndQuarterTurnReproduceTheSource) {
  Rgba src(23, 17);
  src.Pattern(7);
  struct Case {
    const char* name;
    int dw, dh;
    double srcQuad[4][2];
    int (*sx)(int x, int y);
    int (*sy)(int x, int y);
  };
  const Case cases[] = {
      {"identity", 23, 17, {{0, 0}, {22, 0}, {22, 16}, {0, 16}}, [](int x, int) { return x; },
       [](int, int y) { return y; }},
      {"translation", 10, 8, {{5, 3}, {14, 3}, {14, 10}, {5, 10}}, [](int x, int) { return x + 5; },
       [](int, int y) { return y + 3; }},
      // Destination (x, y) reads source (y, 16 - x): a quarter turn.
      {"quarter turn", 17, 23, {{0, 16}, {0, 0}, {22, 0}, {22, 16}}, [](int, int y) { return y; },
       [](int x, int) { return 16 - x; }},
  };
  for (const Case& c : cases) {
    for (int32_t interp : kInterps) {
      Rgba dst(c.dw, c.dh);
      double dq[4][2];
      Corners(dq, c.dw, c.dh);
      ASSERT_EQ(Warp(src, c.srcQuad, dst, dq, interp), kWarpOk) << c.name;
      int wrong = 0;
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x) wrong += std::memcmp(dst.at(x, y), src.at(c.sx(x, y), c.sy(x, y)), 4) != 0;
      EXPECT_EQ(wrong, 0) << c.name << " interpolation " << interp;
    }
  }
}

// The homography taking `from` to `to`, by a direct 8 x 8 solve in double.
void ReferenceHomography(const double from[4][2], const double to[4][2], double h[9]) {
  double a[8][9] = {};
  for (int i = 0; i < 4; ++i) {
    const double x = from[i][0], y = from[i][1], u = to[i][0], v = to[i][1];
    double* r0 = a[2 * i];
    double* r1 = a[2 * i + 1];
    r0[0] = x, r0[1] = y, r0[2] = 1, r0[6] = -u * x, r0[7] = -u * y, r0[8] = u;
    r1[3] = x, r1[4] = y, r1[5] = 1, r1[6] = -v * x, r1[7] = -v * y, r1[8] = v;
  }
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 8; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    for (int k = 0; k < 9; ++k) std::swap(a[pivot][k], a[col][k]);
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < 9; ++k) a[r][k] -= f * a[col][k];
    }
  }
  for (int i = 0; i < 8; ++i) h[i] = a[i][8] / a[i][i];
  h[8] = 1;
}

TEST(Warp, ProjectiveMapMatchesDoubleReference) {
  // Channels linear in x and y, which linear and cubic interpolation reproduce.
  Rgba src(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = src.at(x, y);
      p[0] = uint8_t(3 * x), p[1] = uint8_t(4 * y), p[2] = uint8_t(2 * (x + y)), p[3] = 200;
    }
  const double sq[4][2] = {{6.5, 4.25}, {57.0, 9.0}, {50.5, 41.75}, {10.0, 38.0}};
  double dq[4][2];
  Corners(dq, 40, 30);
  double h[9];
  ReferenceHomography(dq, sq, h);
  for (int32_t interp : kInterps) {
    Rgba dst(40, 30);
    ASSERT_EQ(Warp(src, sq, dst, dq, interp), kWarpOk);
    double worst = 0;
    for (int y = 0; y < 30; y += 3)
      for (int x = 0; x < 40; x += 3) {
        const double w = h[6] * x + h[7] * y + h[8];
        const double u = (h[0] * x + h[1] * y + h[2]) / w, v = (h[3] * x + h[4] * y + h[5]) / w;
        const uint8_t* p = dst.at(x, y);
        if (interp == KIVWarpInterpNearest) {
          // The pixel read is one of the nearest: its coordinates decode from the channels.
          worst = std::max({worst, std::fabs(p[0] / 3.0 - u) - 0.5, std::fabs(p[1] / 4.0 - v) - 0.5});
        } else {
          worst = std::max({worst, std::fabs(p[0] - 3 * u) - 1, std::fabs(p[1] - 4 * v) - 1,
                            std::fabs(p[2] - 2 * (u + v)) - 1});
        }
        EXPECT_EQ(p[3], 200);
      }
    EXPECT_LE(worst, 1e-3) << "interpolation " << interp;
  }
}

TEST(Warp, RowCoordinatesFollowTheProjectiveRatio) {
  for (int n : {1, 2, 7}) {
    std::vector<float> buffer(2 * n);
    KIVWarpRowCoordinates(buffer.data(), n, 1.5, 0.01, 3.0, 0.75, -2.0, 0.25);
    for (int i = 0; i < n; ++i) {
      EXPECT_FLOAT_EQ(buffer[i], float((3.0 + i * 0.75) / (1.5 + i * 0.01))) << n << " " << i;
      EXPECT_FLOAT_EQ(buffer[n + i], float((-2.0 + i * 0.25) / (1.5 + i * 0.01))) << n << " " << i;
    }
  }
}

TEST(Warp, DegenerateQuadrilateralsAreRefusedUntouched) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double q[4][2];
  };
  const Case bad[] = {
      {"collinear", {{0, 0}, {5, 0}, {9, 0}, {4, 6}}},
      {"two equal vertices", {{0, 0}, {9, 0}, {9, 0}, {0, 6}}},
      {"zero area", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}},
      {"bow tie", {{0, 0}, {9, 6}, {9, 0}, {0, 6}}},
      {"one pixel wide", {{0, 0}, {0, 0}, {0, 6}, {0, 6}}},
      {"NaN", {{0, 0}, {9, 0}, {9, nan}, {0, 6}}},
      {"infinity", {{0, 0}, {inf, 0}, {9, 6}, {0, 6}}},
  };
  Rgba src(10, 7);
  src.Pattern(3);
  double good[4][2];
  Corners(good, 10, 7);
  for (const Case& c : bad) {
    for (bool onSource : {true, false}) {
      Rgba dst(10, 7);
      EXPECT_EQ(Warp(src, onSource ? c.q : good, dst, onSource ? good : c.q, KIVWarpInterpCubic), kWarpBadQuad)
          << c.name << (onSource ? " source" : " destination");
      for (uint8_t b : dst.bytes) ASSERT_EQ(b, kGuardByte) << c.name;
    }
  }
  // Either winding is accepted and maps vertex k onto vertex k.
  const double ccw[4][2] = {{0, 0}, {0, 6}, {9, 6}, {9, 0}};
  Rgba dst(10, 7);
  ASSERT_EQ(Warp(src, ccw, dst, ccw, KIVWarpInterpCubic), kWarpOk);
  EXPECT_EQ(std::memcmp(dst.at(0, 0), src.at(0, 0), size_t(dst.step) * 7), 0);
}

TEST(Warp, ArgumentStatuses) {
  Rgba src(10, 7), dst(10, 7);
  double q[4][2];
  Corners(q, 10, 7);
  const double leftOfRegion[4][2] = {{-9, 0}, {-2, 0}, {-2, 6}, {-9, 6}};
  const double outsideDst[4][2] = {{20, 20}, {29, 20}, {29, 26}, {20, 26}};
  auto call = [&](const uint8_t* s, int sw, int sx, int srw, int sstep, const double (*sq)[2], uint8_t* d,
                  const double (*dq)[2], int32_t interp) {
    return KIVWarpPerspectiveQuad(s, sw, 7, sstep, sx, 0, srw, 7, sq, d, dst.step, 0, 0, 10, 7, dq, interp);
  };
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  const int st = src.step;
  EXPECT_EQ(call(nullptr, 0, 0, 0, 0, q, d, q, 3), kWarpNullPointer);  // null is tested first
  EXPECT_EQ(call(s, 10, 0, 10, st, q, nullptr, q, 4), kWarpNullPointer);
  EXPECT_EQ(call(s, 0, 0, 10, st, q, d, q, 4), kWarpBadSize);
  EXPECT_EQ(call(s, 10, 0, 0, st, q, d, q, 4), kWarpBadSize);
  EXPECT_EQ(call(s, 10, -1, 10, st, q, d, q, 4), kWarpBadSize);
  EXPECT_EQ(call(s, 10, 0, 10, 0, q, d, q, 4), kWarpBadStep);
  EXPECT_EQ(call(s, 10, 0, 10, st, q, d, q, 3), kWarpBadInterpolation);
  EXPECT_EQ(call(s, 10, 0, 10, st, q, d, q, 0), kWarpBadInterpolation);
  EXPECT_EQ(call(s, 10, 10, 10, st, q, d, q, 4), kWarpRegionOutsideImage);
  EXPECT_EQ(call(s, 10, 0, 10, st, leftOfRegion, d, q, 4), kWarpNothingToDraw);
  EXPECT_EQ(call(s, 10, 0, 10, st, q, d, outsideDst, 4), kWarpNothingToDraw);
  for (uint8_t b : dst.bytes) ASSERT_EQ(b, kGuardByte);
  // A region reaching past the image is clipped; bit 31 asks for smoothing.
  EXPECT_EQ(call(s, 10, 0, 50, st, q, d, q, 4 | KIVWarpSmoothEdgesFlag), kWarpOk);
}

TEST(Warp, WritesStayInsideTheDestinationRegion) {
  Rgba src(40, 30);
  src.Pattern(11);
  // A destination quadrilateral reaching past the region on every side.
  const double dq[4][2] = {{-6, -3}, {31, 2}, {27, 24}, {1, 19}};
  const double inside[4][2] = {{2, 1.5}, {37, 3}, {35.5, 28}, {4, 26}};
  const double partlyOutside[4][2] = {{-8, -5}, {37, 3}, {45, 28}, {4, 26}};
  for (const auto* sq : {inside, partlyOutside}) {
    const int32_t interps[] = {KIVWarpInterpNearest, KIVWarpInterpLinear, KIVWarpInterpCubic,
                               KIVWarpInterpCubic | KIVWarpSmoothEdgesFlag};
    for (int32_t interp : interps) {
      Rgba dst(30, 20, 8);
      ASSERT_EQ(Warp(src, sq, dst, dq, interp, 5, 4, 12, 9), kWarpOk);
      int written = 0;
      for (size_t i = 0; i < dst.bytes.size(); ++i) {
        const ptrdiff_t off = ptrdiff_t(i) - Rgba::kPad;
        const bool inRegion = off >= 0 && off / dst.step >= 4 && off / dst.step < 13 && off % dst.step >= 5 * 4 &&
                              off % dst.step < 17 * 4;
        if (!inRegion) {
          ASSERT_EQ(dst.bytes[i], kGuardByte) << "byte " << off << " interpolation " << interp;
        }
        written += inRegion && dst.bytes[i] != kGuardByte;
      }
      EXPECT_GT(written, 12 * 9 * 4 / 2);
    }
  }
}

TEST(Warp, ClippedSourceKeepsPixelsThatMapOutside) {
  Rgba src(20, 20);
  src.Pattern(5);
  // Shifted two columns left of the image: destination columns 0 and 1 map outside.
  const double sq[4][2] = {{-2, 0}, {17, 0}, {17, 19}, {-2, 19}};
  double dq[4][2];
  Corners(dq, 20, 20);
  for (int32_t interp : kInterps) {
    Rgba dst(20, 20);
    ASSERT_EQ(Warp(src, sq, dst, dq, interp), kWarpOk);
    for (int y = 0; y < 20; ++y) {
      EXPECT_EQ(dst.at(0, y)[0], kGuardByte);
      EXPECT_EQ(dst.at(1, y)[3], kGuardByte);
      EXPECT_EQ(std::memcmp(dst.at(2, y), src.at(0, y), 18 * 4), 0) << "row " << y << " interpolation " << interp;
    }
  }
}

TEST(Warp, SmallSourcesFallBackToSimplerInterpolation) {
  double dq[4][2];
  Corners(dq, 9, 11);
  struct Case {
    int w, h, expected;
  };
  // 1 x N always samples nearest; fewer than 4 columns turn cubic into linear.
  for (const Case c : {Case{1, 10, KIVWarpInterpNearest}, Case{10, 1, KIVWarpInterpNearest},
                       Case{3, 10, KIVWarpInterpLinear}}) {
    Rgba src(c.w, c.h);
    src.Pattern(9);
    double sq[4][2];
    Corners(sq, c.w, c.h);
    if (c.w == 1) sq[1][0] = sq[2][0] = 0.5;  // keep the quadrilateral non-degenerate
    if (c.h == 1) sq[2][1] = sq[3][1] = 0.5;
    Rgba cubic(9, 11), expected(9, 11);
    ASSERT_EQ(Warp(src, sq, cubic, dq, KIVWarpInterpCubic), kWarpOk);
    ASSERT_EQ(Warp(src, sq, expected, dq, c.expected), kWarpOk);
    EXPECT_EQ(cubic.bytes, expected.bytes) << c.w << "x" << c.h;
  }
}

TEST(Warp, SpanTableOfTheCropDestination) {
  struct Case {
    const char* name;
    double q[4][2];
    int32_t first;
  };
  const Case cases[] = {
      {"clockwise", {{0, 0}, {11, 0}, {11, 7}, {0, 7}}, 0},
      {"counter-clockwise", {{0, 0}, {0, 7}, {11, 7}, {11, 0}}, 0},
      {"edge a rounding error past 2", {{2.00000000000001, 0}, {11, 0}, {11, 7}, {2.00000000000001, 7}}, 2},
      {"edge clearly past 2", {{2.0000001, 0}, {11, 0}, {11, 7}, {2.0000001, 7}}, 3},
      {"wider than the region", {{-5, -5}, {20, -5}, {20, 20}, {-5, 20}}, 0},
  };
  for (const Case& c : cases) {
    const int32_t orientation = KIVQuadCheck(c.q);
    ASSERT_GE(orientation, 0) << c.name;
    KIVWarpSpan* spans = nullptr;
    int32_t yFirst = -1, yLast = -1;
    ASSERT_TRUE(KIVQuadSpanTable(c.q, 0, 0, 11, 7, orientation, spans, yFirst, yLast)) << c.name;
    EXPECT_EQ(yFirst, 0);
    EXPECT_EQ(yLast, 7);
    for (int r = 0; r <= 7; ++r) {
      EXPECT_EQ(spans[r].first, c.first) << c.name << " row " << r;
      EXPECT_EQ(spans[r].last, 11) << c.name << " row " << r;
    }
    KIVWarpFreeBlock(spans);
  }
  const double leftOf[4][2] = {{-9, 0}, {-2, 0}, {-2, 7}, {-9, 7}};
  KIVWarpSpan* spans = nullptr;
  int32_t yFirst, yLast;
  EXPECT_FALSE(KIVQuadSpanTable(leftOf, 0, 0, 11, 7, 1, spans, yFirst, yLast));
  EXPECT_EQ(spans, nullptr);
}

TEST(Warp, SameQuadrilateralGivesIdentityMatrix) {
  const double q[4][2] = {{1.5, 2}, {30, 4.25}, {27, 19}, {3, 21.5}};
  KIVWarpCoefficients m;
  int32_t orientation = -1;
  KIVQuadToQuadCoefficients(q, q, m, orientation);
  EXPECT_EQ(orientation, 1);
  for (double x : {1.5, 10.0, 29.0})
    for (double y : {2.0, 11.0, 20.5}) {
      const double w = m.c[6] * x + m.c[7] * y + m.c[8];
      EXPECT_NEAR((m.c[0] * x + m.c[1] * y + m.c[2]) / w, x, 1e-9);
      EXPECT_NEAR((m.c[3] * x + m.c[4] * y + m.c[5]) / w, y, 1e-9);
    }
}

TEST(Warp, AllocatorAlignsAndReleasesThroughTheHooks) {
  static int live = 0;
  KIVWarpMallocHook = [](size_t n) { ++live; return std::malloc(n); };
  KIVWarpFreeHook = [](void* p) { --live; std::free(p); };
  EXPECT_EQ(KIVWarpAlloc(0), nullptr);
  EXPECT_EQ(KIVWarpAllocInts(-1), nullptr);
  for (int64_t size : {1, 31, 32, 1000}) {
    void* b = KIVWarpAlloc(size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
    std::memset(b, 0x5A, size_t(size));
    KIVWarpFree(b);
  }
  KIVWarpFree(nullptr);
  Rgba src(12, 9), dst(12, 9);
  double q[4][2];
  Corners(q, 12, 9);
  ASSERT_EQ(Warp(src, q, dst, q, KIVWarpInterpCubic), kWarpOk);
  EXPECT_EQ(live, 0);
  KIVWarpMallocHook = std::malloc;
  KIVWarpFreeHook = std::free;
}

}  // namespace
