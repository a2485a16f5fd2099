// Fuzz target of the walk over a GIF's blocks that finds its XMP packet and colour
// profile: every place it gives lies within the bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KIV/Formats/KIVBMPGIFAVI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVGIFMetadata found;
  if (!KIVGIFFindMetadata(data, size, &found)) return 0;
  if (found.xmpOffset + found.xmpLength > size || found.icc.size() > size) std::abort();
  // The packet is read as text.
  const std::string packet(reinterpret_cast<const char*>(data) + found.xmpOffset, size_t(found.xmpLength));
  return packet.size() > size ? 1 : 0;
}
