// Fuzz target of type detection by content: the input under a name no module claims,
// which the detection reads to know a DNG from other files.
#include <cstdint>
#include <string>

#include "KIV/KIV.h"
#include "KIV/KIVPrefs.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("typeprobe", ".gpr", [] { KIVInit(); }); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  uint32_t type = 0;
  KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), ScratchPath().c_str(), &type, true, true);
  return 0;
}
