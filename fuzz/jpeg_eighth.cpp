// Fuzz target of the 1/8 decode from DC coefficients: it never reads outside its
// input, and wherever it takes a file, in any number of shares, its pixels are those
// of libjpeg-turbo's own 1/8 decode.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzImageLibrary.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVJPEGEighth.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool SameEighthPixels(const KIVBitmapBase& a, const KIVBitmapBase& b) {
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
  KIVJPEGEighth eighth;
  if (!eighth.Parse(data, size)) return 0;
  Check(eighth.Width() == (eighth.ImageWidth() + 7) / 8 && eighth.Height() == (eighth.ImageHeight() + 7) / 8);
  Check(eighth.EntropyBytes() <= size);
  // A frame that claims far more than its bytes could hold is not decoded here.
  if (uint64_t(eighth.ImageWidth()) * eighth.ImageHeight() > (uint64_t(1) << 22)) return 0;
  // The input alone, in a block of its own size, so that a read past it is seen.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  std::memcpy(copy.get(), data, size);
  KIVMacBitmap whole;
  const bool wholeOK = KIVJPEGDecodeWhole(copy.get(), size, &whole, -1) == kKIVOK;
  for (int shares : {1, 2, 5}) {
    KIVMacBitmap dc;
    if (!KIVJPEGDecodeEighth(copy.get(), size, &dc, -1, shares)) continue;
    Check(wholeOK);
    Check(SameEighthPixels(dc, whole));
  }
  return 0;
}
