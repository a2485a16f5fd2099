// Fuzz target of the restart-marker scan a banded JPEG decode starts from, and of the
// banded decode itself: what the scan finds lies within the input and in order, and
// a banded decode, wherever it runs, gives the single decode's pixels.
#include <cstdint>
#include <cstring>

#include "FuzzImageLibrary.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVJPEGRestarts.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckLayout(const KIVJPEGRestartLayout& L, const uint8_t* data, size_t size) {
  Check(L.interval > 0 && L.width > 0 && L.height > 0);
  Check(L.heightOffset + 2 <= L.entropyStart && L.entropyStart <= L.entropyEnd && L.entropyEnd + 2 <= size);
  Check(uint64_t(L.mcusPerRow) * L.mcuWidth >= L.width && uint64_t(L.mcuRows) * L.mcuHeight >= L.height);
  uint32_t row = 0;
  size_t end = L.entropyStart;
  for (const KIVJPEGRestartLayout::Cut& cut : L.cuts) {
    Check(cut.mcuRow > row && cut.mcuRow < L.mcuRows);
    // A marker may follow fill bytes: 0xFF repeated, then the restart marker's code.
    Check(cut.markerStart >= end && cut.dataStart >= cut.markerStart + 2 && cut.dataStart <= L.entropyEnd);
    for (size_t i = cut.markerStart; i + 1 < cut.dataStart; ++i) Check(data[i] == 0xFF);
    Check(cut.segment > 0 && data[cut.dataStart - 1] == 0xD0 + ((cut.segment - 1) & 7));
    Check(uint64_t(cut.segment) * L.interval == uint64_t(cut.mcuRow) * L.mcusPerRow);
    row = cut.mcuRow;
    end = cut.dataStart;
  }
}

bool SamePixels(const KIVBitmapBase& a, const KIVBitmapBase& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int32_t y = 0; y < a.height; ++y) {
    const uint8_t* p = a.firstChannel + ptrdiff_t(y) * a.rowBytes;
    const uint8_t* q = b.firstChannel + ptrdiff_t(y) * b.rowBytes;
    for (int32_t x = 0; x < a.width; ++x, p += a.pixelStride, q += b.pixelStride)
      if (p[0] != q[0] || p[a.channelStep] != q[b.channelStep] || p[2 * a.channelStep] != q[2 * b.channelStep])
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] { return skfuzz::StartImageLibrary() == 0; }();
  Check(started);
  KIVJPEGRestartLayout L;
  if (!KIVJPEGFindRestarts(data, size, &L)) return 0;
  CheckLayout(L, data, size);
  // A frame that claims far more than its bytes could hold is not decoded here.
  if (uint64_t(L.width) * L.height > (uint64_t(1) << 22)) return 0;
  for (int32_t target : {0, 32}) {
    KIVMacBitmap banded, whole;
    if (!KIVJPEGDecodeInBands(data, size, &banded, target, 3)) continue;
    Check(KIVJPEGDecodeWhole(data, size, &whole, target) == kKIVOK);
    Check(SamePixels(banded, whole));
  }
  return 0;
}
