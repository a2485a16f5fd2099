// Splits arbitrary bytes into an old IIM block, the block as last read and the
// edited block, and merges the edit into the old block; what comes out must split
// into whole datasets again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Metadata/IIMMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t a = size / 2, b = a + (size - a) / 2;
  const std::string cuts[][3] = {{all, all.substr(0, a), all.substr(a)},
                                 {all.substr(0, a), all.substr(a, b - a), all.substr(b)},
                                 {std::string(), std::string(), all}};
  for (const auto& c : cuts) {
    std::string out;
    if (!IIMMergeChanges(c[0], c[1], c[2], out)) continue;
    std::vector<IIMDataSetBytes> sets;
    if (!IIMSplitDataSets(out, sets)) std::abort();
  }
  return 0;
}
