// Reads arbitrary bytes as the additional-files settings (the stored preference or
// a snapshot); what parses must write and parse again without gaining anything.
#include <cstdint>
#include <string>

#include "Output/BurnAdditionalFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const BurnAdditionalFilesSettings settings = ParseAdditionalFilesSettings(text);
  const BurnAdditionalFilesSettings again = ParseAdditionalFilesSettings(FormatAdditionalFilesSettings(settings));
  if (again.burnFilesToAllDiscs != settings.burnFilesToAllDiscs) __builtin_trap();
  if (again.paths.size() > settings.paths.size()) __builtin_trap();
  return 0;
}
