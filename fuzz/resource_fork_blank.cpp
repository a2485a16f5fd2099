// Blanks the IPTC resource of arbitrary bytes read as a classic resource fork; the
// only bytes it may change are ones it sets to zero.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KIV/KIVFileOps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> fork(data, data + size);
  fork.push_back(0);  // never hand over a null pointer for empty input
  fork.pop_back();
  const int status = KIVBlankResourceForkIPTC(fork.data(), fork.size());
  for (size_t i = 0; i < size; ++i)
    if (fork[i] != data[i] && (status != 0 || fork[i] != 0)) std::abort();
  return 0;
}
