// The contact sheet's name keys over arbitrary bytes (a folder's names are the
// disk's): two texts split at the first newline. The keys written one after another
// into one buffer are the keys made one by one, and compare as the texts do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/NumericSortKeyWriter.h"
#include "Foundation/StringUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string a = input.substr(0, split);
  const std::string b = split == std::string::npos ? std::string() : input.substr(split + 1);

  NumericSortKeyWriter writer;
  std::string buffer = "lead";
  NumericSortKey keys[2];
  size_t ends[3] = {buffer.size(), 0, 0};
  const std::string* texts[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const bool valid = writer.Append(*texts[i], buffer);
    ends[i + 1] = buffer.size();
    keys[i] = MakeNumericSortKey(*texts[i]);
    if (valid != keys[i].valid || buffer.compare(ends[i], ends[i + 1] - ends[i], keys[i].collation) != 0)
      __builtin_trap();
  }
  if (buffer.compare(0, 4, "lead") != 0) __builtin_trap();
  NumericSortKey written[2];
  for (int i = 0; i < 2; ++i) {
    written[i].collation = buffer.substr(ends[i], ends[i + 1] - ends[i]);
    written[i].valid = keys[i].valid;
  }
  if (CompareNumericKeys(written[0], a, written[1], b) != CompareNumeric(a, b)) __builtin_trap();
  return 0;
}
