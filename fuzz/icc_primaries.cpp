// The ICC primaries reader over arbitrary bytes: it must answer a status and never
// read outside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Foundation/ICCPrimaries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so the address sanitizer sees a read past them.
  std::vector<uint8_t> bytes(data, data + size);
  float primaries[kICCPrimariesCount] = {};
  ReadICCProfilePrimaries(primaries, bytes.data(), bytes.size());
  return 0;
}
