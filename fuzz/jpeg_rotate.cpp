// Fuzz target of lossless rotation's marker walk and rebuild of a JPEG held in
// memory. On success the new file must keep the bytes before the image and start
// a JPEG that the decoder reads; a broken promise aborts.
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEGRotate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(data, data + size);
  // The scanner may find the image after a header of another program.
  size_t soi = 0;
  for (size_t i = 0; i + 1 < size && i < 1024; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xD8) {
      soi = i;
      break;
    }
  const int quarterTurns = int(1 + size % 3);
  const bool mirrored = (size / 3) % 2 != 0;
  std::vector<uint8_t> out;
  std::string why;
  if (!KIVRotateJPEGBytes(in, soi, quarterTurns, out, why, mirrored)) {
    if (why.empty()) std::abort();  // a refusal always names its reason
    return 0;
  }
  if (out.size() < soi + 4 || std::memcmp(out.data(), in.data(), soi + 2) != 0) std::abort();
  tjhandle d = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  const bool readable = d && tjDecompressHeader3(d, &out[soi], out.size() - soi, &w, &h, &sub, &cs) == 0;
  if (d) tjDestroy(d);
  if (!readable || w <= 0 || h <= 0) std::abort();
  return 0;
}
