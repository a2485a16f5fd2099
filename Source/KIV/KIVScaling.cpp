#include "KIV/KIVScaling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "Foundation/SKLog.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatus.h"

namespace {

constexpr double kPi = 3.141592653589793;

double Sinc(double u) {
  if (u == 0) return 1.0;
  return std::sin(kPi * u) / (kPi * u);
}

// The weights of one pass, built once and used for every row (or column).
struct Contributions {
  int32_t windowSize = 0;
  std::vector<double> weights;  // windowSize per destination index
  std::vector<int32_t> left;
  std::vector<int32_t> right;
};

void BuildContributions(const CGenericFilter& filter, int32_t sourceCount, int32_t destinationCount,
                        Contributions& out) {
  const double scale = double(destinationCount) / double(sourceCount);
  double radius = filter.width;
  double factor = 1.0;
  if (scale < 1.0) {
    radius = radius / scale;
    factor = scale;
  }
  out.windowSize = 2 * static_cast<int32_t>(std::ceil(radius)) + 1;
  out.weights.assign(static_cast<size_t>(destinationCount) * out.windowSize, 0.0);
  out.left.assign(destinationCount, 0);
  out.right.assign(destinationCount, -1);
  for (int32_t i = 0; i < destinationCount; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int32_t left = std::max(0, static_cast<int32_t>(std::floor(centre - radius)));
    int32_t right = std::min(sourceCount - 1, static_cast<int32_t>(std::ceil(centre + radius)));
    if (right - left >= out.windowSize) {
      if (left < sourceCount)
        ++left;
      else
        --right;
    }
    double* w = &out.weights[static_cast<size_t>(i) * out.windowSize];
    double total = 0;
    for (int32_t k = left; k <= right; ++k) {
      w[k - left] = filter.Filter((centre - k) * factor) * factor;
      total += w[k - left];
    }
    // The last weight takes the rounding error, so the weights sum to exactly 1.
    if (total > 0 && right >= left) {
      const double inverse = 1.0 / total;
      double others = 0;
      for (int32_t k = left; k < right; ++k) {
        w[k - left] *= inverse;
        others += w[k - left];
      }
      w[right - left] = 1.0 - others;
    }
    out.left[i] = left;
    out.right[i] = right;
  }
}

inline uint8_t ToByte(double sum) {
  const int v = static_cast<int>(sum + 0.5);
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

inline const uint8_t* ColourAt(const KIVBitmapBase& b, int32_t x, int32_t y) {
  return b.firstChannel + static_cast<ptrdiff_t>(y) * b.rowBytes + static_cast<ptrdiff_t>(x) * b.pixelStride;
}

// Same number of rows; columns resampled.
void HorizontalPass(const CGenericFilter& filter, const KIVBitmapBase& source, KIVBitmapBase& destination) {
  Contributions table;
  BuildContributions(filter, source.width, destination.width, table);
  const ptrdiff_t sStride = source.pixelStride, sStep = source.channelStep;
  const ptrdiff_t dStep = destination.channelStep;
  for (int32_t y = 0; y < destination.height; ++y) {
    const uint8_t* sourceRow = ColourAt(source, 0, y);
    for (int32_t x = 0; x < destination.width; ++x) {
      uint8_t* out = const_cast<uint8_t*>(ColourAt(destination, x, y));
      const int32_t left = table.left[x], right = table.right[x];
      if (right < left) {
        out[0] = out[dStep] = out[2 * dStep] = 0;
        continue;
      }
      const double* w = &table.weights[static_cast<size_t>(x) * table.windowSize];
      double r = 0, g = 0, b = 0;
      const uint8_t* p = sourceRow + left * sStride;
      for (int32_t k = left; k <= right; ++k, p += sStride) {
        const double weight = w[k - left];
        r += weight * p[0];
        g += weight * p[sStep];
        b += weight * p[2 * sStep];
      }
      out[0] = ToByte(r);
      out[dStep] = ToByte(g);
      out[2 * dStep] = ToByte(b);
    }
  }
}

// Same number of columns; rows resampled. Walks source rows whole, so every row is
// read in memory order.
void VerticalPass(const CGenericFilter& filter, const KIVBitmapBase& source, KIVBitmapBase& destination) {
  Contributions table;
  BuildContributions(filter, source.height, destination.height, table);
  const int32_t columns = destination.width;
  const ptrdiff_t sStride = source.pixelStride, sStep = source.channelStep;
  const ptrdiff_t dStride = destination.pixelStride, dStep = destination.channelStep;
  std::vector<double> sums(static_cast<size_t>(columns) * 3);
  for (int32_t y = 0; y < destination.height; ++y) {
    uint8_t* out = const_cast<uint8_t*>(ColourAt(destination, 0, y));
    const int32_t top = table.left[y], bottom = table.right[y];
    if (bottom < top) {
      for (int32_t x = 0; x < columns; ++x, out += dStride) out[0] = out[dStep] = out[2 * dStep] = 0;
      continue;
    }
    std::fill(sums.begin(), sums.end(), 0.0);
    const double* w = &table.weights[static_cast<size_t>(y) * table.windowSize];
    for (int32_t k = top; k <= bottom; ++k) {
      const double weight = w[k - top];
      const uint8_t* p = ColourAt(source, 0, k);
      double* sum = sums.data();
      for (int32_t x = 0; x < columns; ++x, p += sStride, sum += 3) {
        sum[0] += weight * p[0];
        sum[1] += weight * p[sStep];
        sum[2] += weight * p[2 * sStep];
      }
    }
    const double* sum = sums.data();
    for (int32_t x = 0; x < columns; ++x, out += dStride, sum += 3) {
      out[0] = ToByte(sum[0]);
      out[dStep] = ToByte(sum[1]);
      out[2 * dStep] = ToByte(sum[2]);
    }
  }
}

std::atomic<bool> s_vImageSetUpDone{false};

}  // namespace

double CBoxFilter::Filter(double x) const { return width >= std::fabs(x) ? 1.0 : 0.0; }

double CLanczosFilter::Filter(double x) const {
  const double t = std::fabs(x);
  if (t > width) return 0.0;
  return Sinc(t) * Sinc(t * m_reciprocalRadius);
}

int C2PassScale::Scale(const KIVBitmapBase& source, KIVBitmapBase& destination) {
  const int32_t w = destination.width, h = destination.height;
  if (w == 0 || h == 0)
    std::fprintf(stderr, "*** SK4 ZERO-SIZE BITMAP ERROR: C2PassScale::Scale: called with width=%u height=%u\n",
                 static_cast<unsigned>(w), static_cast<unsigned>(h));
  try {
    KIVMacBitmap intermediate(source.profileID);
    if (double(w) / double(source.width) < 1.0) {
      const int status = intermediate.CreateNoThrow(w, source.height, 32, source.profileID);
      if (status != kKIVOK) return status;
      if (!source.firstChannel || !destination.firstChannel) return kKIVBadArgument;
      HorizontalPass(*m_filter, source, intermediate);
      VerticalPass(*m_filter, intermediate, destination);
    } else {
      const int status = intermediate.CreateNoThrow(source.width, h, 32, source.profileID);
      if (status != kKIVOK) return status;
      if (!source.firstChannel || !destination.firstChannel) return kKIVBadArgument;
      VerticalPass(*m_filter, source, intermediate);
      HorizontalPass(*m_filter, intermediate, destination);
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in C2PassScale::Scale()");
    return kKIVException;
  }
}

double KIVFitSize(int32_t& width, int32_t& height, int32_t longestSide) {
  if (width == 0 || height == 0) {
    width = height = longestSide;
    return 1.0;
  }
  double factor;
  if (width < height) {
    factor = double(longestSide) / height;
    height = static_cast<int32_t>(height * factor + 0.5);
    width = static_cast<int32_t>(width * factor + 0.5);
  } else {
    factor = double(longestSide) / width;
    width = static_cast<int32_t>(width * factor + 0.5);
    height = static_cast<int32_t>(height * factor + 0.5);
  }
  return factor;
}

int KIVScaleBitmap(const KIVBitmapBase* source, KIVBitmapBase* destination) {
  if (!source || !destination) return kKIVBadArgument;
  CBoxFilter filter;
  C2PassScale scaler(&filter);
  return scaler.Scale(*source, *destination);
}

int KIVScaleBitmapHighQuality(const KIVBitmapBase* source, KIVBitmapBase* destination) {
  if (!source || !destination) return kKIVBadArgument;
  CLanczosFilter filter;
  C2PassScale scaler(&filter);
  return scaler.Scale(*source, *destination);
}

void KIVLoadVImage() { s_vImageSetUpDone.store(true); }
