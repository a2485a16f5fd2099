// Fuzz target of decoding an embedded thumbnail from arbitrary bytes: the frame-size
// walk on memory and the decoder at a thumbnail's target size.
#include <cstdint>
#include <cstdlib>

#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVMacBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint16_t w = 0, h = 0;
  const int sized = KIVBasicJPEGGetSizeFromMemory(data, size, &w, &h);
  KIVBasicJPEGGetJFIFLength(data, size);
  // Frames past a camera's thumbnail only cost the fuzzer time, not coverage.
  if (sized != 0 || uint64_t(w) * h > 4096ull * 4096ull) return 0;
  KIVMacBitmap bitmap;
  DecompressJPEG(data, size, &bitmap, 160);
  return 0;
}
