// Fuzz target of the movie packet finder on arbitrary bytes: the box walk over the
// input as a whole file, and the read of the packet it names.
#include <cstdint>
#include <cstring>

#include "KIV/Formats/KIVMovieXMP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = [&](uint64_t pos, uint8_t* out, uint32_t n) {
    if (pos > size || size - pos < n) return false;
    std::memcpy(out, data + pos, n);
    return true;
  };
  uint64_t offset = 0;
  uint32_t length = 0;
  if (KIVFindMovieXMP(read, size, &offset, &length)) {
    // The place lies inside the input: reading it must not go past.
    static uint8_t sink[64];
    if (offset > size || size - offset < length) __builtin_trap();
    if (length) std::memcpy(sink, data + offset, length < sizeof sink ? length : sizeof sink);
  }
  return 0;
}
