// Fuzz target of the Photoshop composite reader that keeps transparency (watermark
// logos): header, layer section, raw and PackBits planes, from memory.
#include <cstddef>
#include <cstdint>

#include "KIV/Formats/KIVAlphaDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVAlphaPixels pixels;
  KIVDecodePSDWithAlpha(data, size, pixels);
  return 0;
}
