// Reads arbitrary bytes as a pick-list or keywords text file: every value must come
// out trimmed, non-empty, free of line breaks and valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/StringUtils.h"
#include "IPTCDialogs/PickListEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> values;
  if (!ParseListTextFile(bytes, values)) return 0;
  for (const std::string& value : values) {
    if (value.empty() || value.find_first_of("\r\n") != std::string::npos || !IsValidUTF8(value)) std::abort();
    if (std::string(kListEditWhiteSpace).find(value.front()) != std::string::npos) std::abort();
    if (std::string(kListEditWhiteSpace).find(value.back()) != std::string::npos) std::abort();
  }
  return 0;
}
