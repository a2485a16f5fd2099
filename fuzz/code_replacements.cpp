// Reads arbitrary bytes as a code-replacement file and as a text with delimited codes.
#include <cstdint>
#include <string>

#include "Variables/CodeReplacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CodeReplacementTable table;
  CodeReplacement::ParseCodeFileText(bytes, table);
  for (const auto& entry : table) {
    std::string value;
    CodeReplacement::LookupCode(entry.first.text, value);
  }
  std::string text = bytes.substr(0, 4096);
  CodeReplacement::ReplaceCodesInText(text);
  return 0;
}
