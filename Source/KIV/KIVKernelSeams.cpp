#include "KIV/KIVKernelSeams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Solves the 8 unknowns of the homography that takes `from` to `to`; false when the
// corners are degenerate.
bool SolveHomography(const KIVPoint2D from[4], const KIVPoint2D to[4], double h[9]) {
  double a[8][9] = {};
  for (int i = 0; i < 4; ++i) {
    const double x = from[i].x, y = from[i].y, u = to[i].x, v = to[i].y;
    double* r0 = a[2 * i];
    double* r1 = a[2 * i + 1];
    r0[0] = x; r0[1] = y; r0[2] = 1; r0[6] = -u * x; r0[7] = -u * y; r0[8] = u;
    r1[3] = x; r1[4] = y; r1[5] = 1; r1[6] = -v * x; r1[7] = -v * y; r1[8] = v;
  }
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 8; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-12) return false;
    if (pivot != col)
      for (int k = 0; k < 9; ++k) std::swap(a[pivot][k], a[col][k]);
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      if (f == 0) continue;
      for (int k = col; k < 9; ++k) a[r][k] -= f * a[col][k];
    }
  }
  for (int i = 0; i < 8; ++i) h[i] = a[i][8] / a[i][i];
  h[8] = 1;
  return true;
}

}  // namespace

int KIVWarpPerspectiveQuad(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
                           const KIVWarpRegion& sourceRegion, const KIVPoint2D sourceQuad[4], uint8_t* destination,
                           int32_t destinationRowBytes, const KIVWarpRegion& destinationRegion,
                           const KIVPoint2D destinationQuad[4], int interpolation) {
  if (!source || !destination || !sourceQuad || !destinationQuad) return -1;
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourceRowBytes < int64_t(sourceWidth) * 4) return -1;
  if (destinationRowBytes <= 0) return -1;
  // The source region must lie inside the image, or sampling would read past it.
  const int32_t sx0 = std::max(0, sourceRegion.x), sy0 = std::max(0, sourceRegion.y);
  const int32_t sx1 = std::min<int64_t>(sourceWidth, int64_t(sourceRegion.x) + sourceRegion.width) - 1;
  const int32_t sy1 = std::min<int64_t>(sourceHeight, int64_t(sourceRegion.y) + sourceRegion.height) - 1;
  if (sx1 < sx0 || sy1 < sy0) return -1;
  if (destinationRegion.width <= 0 || destinationRegion.height <= 0 || destinationRegion.x < 0 ||
      destinationRegion.y < 0 || int64_t(destinationRegion.x + destinationRegion.width) * 4 > destinationRowBytes)
    return -1;

  // Destination to source: every destination pixel is sampled once.
  double h[9];
  if (!SolveHomography(destinationQuad, sourceQuad, h)) return -2;

  for (int32_t y = destinationRegion.y; y < destinationRegion.y + destinationRegion.height; ++y) {
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationRowBytes +
                   static_cast<ptrdiff_t>(destinationRegion.x) * 4;
    for (int32_t x = destinationRegion.x; x < destinationRegion.x + destinationRegion.width; ++x, out += 4) {
      const double w = h[6] * x + h[7] * y + h[8];
      if (std::fabs(w) < 1e-12) continue;
      const double u = std::clamp((h[0] * x + h[1] * y + h[2]) / w, double(sx0), double(sx1));
      const double v = std::clamp((h[3] * x + h[4] * y + h[5]) / w, double(sy0), double(sy1));
      if (interpolation == kKIVWarpNearest) {
        const uint8_t* p = source + static_cast<ptrdiff_t>(std::lround(v)) * sourceRowBytes + std::lround(u) * 4;
        for (int c = 0; c < 4; ++c) out[c] = p[c];
        continue;
      }
      const int32_t u0 = static_cast<int32_t>(u), v0 = static_cast<int32_t>(v);
      const int32_t u1 = std::min(u0 + 1, sx1), v1 = std::min(v0 + 1, sy1);
      const double fu = u - u0, fv = v - v0;
      const uint8_t* p00 = source + static_cast<ptrdiff_t>(v0) * sourceRowBytes + static_cast<ptrdiff_t>(u0) * 4;
      const uint8_t* p01 = source + static_cast<ptrdiff_t>(v0) * sourceRowBytes + static_cast<ptrdiff_t>(u1) * 4;
      const uint8_t* p10 = source + static_cast<ptrdiff_t>(v1) * sourceRowBytes + static_cast<ptrdiff_t>(u0) * 4;
      const uint8_t* p11 = source + static_cast<ptrdiff_t>(v1) * sourceRowBytes + static_cast<ptrdiff_t>(u1) * 4;
      for (int c = 0; c < 4; ++c) {
        const double top = p00[c] + (p01[c] - p00[c]) * fu;
        const double bottom = p10[c] + (p11[c] - p10[c]) * fu;
        out[c] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * fv + 0.5, 0.0, 255.0));
      }
    }
  }
  return 0;
}

bool KIVSharpenBitmap(KIVBitmapBase* bitmap, const NORMUserParams&) {
  (void)bitmap;
  return false;
}
