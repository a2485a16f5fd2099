// The debug switch file parser over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/SKDebugSwitches.h"

// Parses arbitrary bytes into a switch table and traps if an entry has an empty name or a value
// that starts with two slashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SKDebugSwitchTable table;
  SKParseDebugSwitchText(std::string(reinterpret_cast<const char*>(data), size), table);
  for (const auto& [name, value] : table) {
    if (name.text.empty() || value.compare(0, 2, "//") == 0) __builtin_trap();
  }
  return 0;
}
