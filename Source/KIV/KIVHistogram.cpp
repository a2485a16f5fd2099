/*
 * Turns a bitmap's pixels into three tables of 256 bar heights, kept in the record's local part,
 * and draws those tables as a picture. Counting comes first: it sets histogramComputed, without
 * which drawing is refused, and while the flag stands further bitmaps for that record are not
 * counted. Both directions reach pixels through the bitmap's row, pixel and channel steps rather
 * than a fixed layout. The flag and the bars are shared without a lock.
 */
#include "KIV/KIVHistogram.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"

namespace {

constexpr int kBins = 256;
constexpr int kBarHeight = 128;

// Copying the bytes avoids a misaligned 16-bit read; the value keeps the machine's byte order.
uint16_t Sample16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

int KIVComputeHistogram(KIVImageInfoRec* rec, KIVBitmapBase* bitmap) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local || !bitmap) return kKIVBadArgument;
  if (local->histogramComputed) return kKIVOK;
  // Without pixels there is nothing to walk, and an empty size would turn the scale
  // factor into a division by zero.
  if (!bitmap->firstChannel || bitmap->width <= 0 || bitmap->height <= 0) return kKIVBadArgument;

  // Running out of memory here only costs the histogram view, never the load.
  std::unique_ptr<uint32_t[]> counts[3];
  for (auto& table : counts) {
    table.reset(new (std::nothrow) uint32_t[kBins]());
    // histogramComputed is still false here, so a later call tries again.
    if (!table) return kKIVOK;
  }

  const int32_t depth = bitmap->depth;
  const ptrdiff_t step = bitmap->channelStep;
  if (depth == 24 || depth == 32) {
    // Neighbouring pixels of a photo often fall in the same bin: counting even and
    // odd pixels apart keeps one increment from waiting for the other.
    std::unique_ptr<uint32_t[]> odd(new (std::nothrow) uint32_t[3 * kBins]());
    if (!odd) return kKIVOK;
    uint32_t* c0 = counts[0].get();
    uint32_t* c1 = counts[1].get();
    uint32_t* c2 = counts[2].get();
    uint32_t* o0 = odd.get();
    uint32_t* o1 = o0 + kBins;
    uint32_t* o2 = o1 + kBins;
    const ptrdiff_t stride = bitmap->pixelStride;
    for (int32_t y = 0; y < bitmap->height; ++y) {
      const uint8_t* p = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
      int32_t x = 0;
      // Takes pixels two at a time; with a width of 5 it handles x = 0 to 3, and the test after
      // the loop counts x = 4.
      for (; x + 1 < bitmap->width; x += 2, p += 2 * stride) {
        ++c0[p[0]];
        ++c1[p[step]];
        ++c2[p[2 * step]];
        ++o0[p[stride]];
        ++o1[p[stride + step]];
        ++o2[p[stride + 2 * step]];
      }
      if (x < bitmap->width) {
        ++c0[p[0]];
        ++c1[p[step]];
        ++c2[p[2 * step]];
      }
    }
    for (int i = 0; i < kBins; ++i) {
      c0[i] += o0[i];
      c1[i] += o1[i];
      c2[i] += o2[i];
    }
  } else {
    for (int32_t y = 0; y < bitmap->height; ++y) {
      const uint8_t* p = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
      for (int32_t x = 0; x < bitmap->width; ++x, p += bitmap->pixelStride) {
        for (int c = 0; c < 3; ++c) {
          const uint8_t* s = p + c * step;
          // Both deep formats are cut to their top 8 bits: at depth 36 a 12-bit 0x0ABC counts in
          // bin 0xAB, and at depth 48 0xABCD does. For another depth no bin is raised and the bars
          // come out as 0.
          if (depth == 36) ++counts[c][(Sample16(s) >> 4) & 0xFF];
          else if (depth == 48) ++counts[c][Sample16(s) >> 8];
        }
      }
    }
  }

  // A bin holding 2 % of the pixels reaches the full bar height.
  const float factor = 128.0f / (float(bitmap->height) * (float(bitmap->width) * 0.02f));
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < kBins; ++i) {
      // In a 1000 x 500 picture the factor is 0.0128, so 10,000 pixels in a bin give 128 and 40
      // pixels give 1. The limit must come before the cast, since a much larger number would not
      // fit uint8_t.
      const float scaled = float(counts[c][i]) * factor + 0.5f;
      local->histogram[c][i] = uint8_t(std::min(scaled, float(kBarHeight)));
    }
  local->histogramComputed = true;
  return kKIVOK;
}

int KIVGetHistogramAsBitmap(KIVImageInfoRec* rec, KIVBitmapBase* bitmap) {
  try {
    KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
    if (!local || !bitmap || !local->histogramComputed) return kKIVBadArgument;
    if (int status = bitmap->CreateNoThrow(kBins, kBarHeight, 24, 0)) return status;

    uint8_t background[3];
    KIVGetHistogramBackgroundColor(&background[0], &background[1], &background[2]);
    const ptrdiff_t step = bitmap->channelStep;
    for (int x = 0; x < kBins; ++x) {
      const uint8_t bars[3] = {local->histogram[0][x], local->histogram[1][x], local->histogram[2][x]};
      for (int k = 0; k < kBarHeight; ++k) {
        uint8_t* p = bitmap->firstChannel + ptrdiff_t(kBarHeight - 1 - k) * bitmap->rowBytes +
                     ptrdiff_t(x) * bitmap->pixelStride;
        // k counts up from the bottom row. With bars of 100, 50 and 0, k = 20 draws 255, 255, 0, k
        // = 70 draws 255, 0, 0, and k = 100 shows the background.
        const bool anyBar = k < bars[0] || k < bars[1] || k < bars[2];
        for (int c = 0; c < 3; ++c) p[c * step] = anyBar ? (k < bars[c] ? 255 : 0) : background[c];
      }
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetHistogramAsBitmap()");
    return kKIVException;
  }
}

int KIVInvalidateHistogram(KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local) return kKIVBadArgument;
  local->histogramComputed = false;
  return kKIVOK;
}

KIVMacBitmap* KIVMacNewHistogramBitmap(KIVImageInfoRec* rec) {
  auto bitmap = std::make_unique<KIVMacBitmap>(0u);
  if (KIVGetHistogramAsBitmap(rec, bitmap.get()) != 0) return nullptr;
  return bitmap.release();
}

bool KIVStoreHistogram(KIVBitmapBase* bitmap, KIVImageInfoRec* rec) { return KIVComputeHistogram(rec, bitmap) == 0; }
