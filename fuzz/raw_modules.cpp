// Fuzz target of one camera-raw module on arbitrary bytes (SK_FUZZ_RAW_MODULE names
// its registration; raw_modules.cmake makes a target for each): each input goes
// through the module's GetImageInfo, then its thumbnail and preview loaders. The
// module reads files, so each input goes to one scratch file per process.
#include <cstdint>
#include <string>
#include <vector>

#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVSystemRaw.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/RawModuleSet.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("raw", "", skfuzz::ShortenRawBudget); }

constexpr KIVPluginRegisterFn kModules[] = {SK_FUZZ_RAW_MODULE};

const std::vector<skfuzz::RawModule>& Modules() { return skfuzz::RegisteredModules(kModules); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  KIVPrefs prefs;
  for (const skfuzz::RawModule& module : Modules()) {
    const KIVPluginInfo& info = module.info;
    const KIVPluginProcs& procs = module.procs;
    KIVLocalImageInfoRec rec;
    rec.SetPath(ScratchPath());
    rec.typeCode = info.typeCode;
    rec.dataForkSize = size;
    if (procs.GetImageInfo(&prefs, &rec, nullptr) != 0) continue;
    KIVMacBitmap thumb, preview;
    if (procs.LoadThumbnail) procs.LoadThumbnail(&prefs, &rec, &thumb, 64);
    if (procs.LoadHighQualityThumbnail) procs.LoadHighQualityThumbnail(&prefs, &rec, &preview, 128);
  }
  return 0;
}
