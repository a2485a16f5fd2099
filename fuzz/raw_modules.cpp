// Fuzz target of the camera-raw modules on arbitrary bytes: each input goes through
// every raw module's GetImageInfo, then its thumbnail and preview loaders. The
// modules read files, so each input goes to one scratch file per process.
#include <cstdint>
#include <string>
#include <vector>

#include "KIV/KIVImageInfo.h"
#include "KIV/Formats/KIVSystemRaw.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVPlugin.h"
#include "KIV/KIVPrefs.h"
#include "fuzz/FuzzScratch.h"

namespace {

// LibRaw's budget ends a runaway decode well inside libFuzzer's timeout, as the
// program's longer one does for a cache worker.
void ShortenRawBudget() { KIVMacRawSetDecodeBudget(std::chrono::seconds(3)); }

const std::string& ScratchPath() { return skfuzz::ScratchPath("raw", "", ShortenRawBudget); }

constexpr KIVPluginRegisterFn kModules[] = {
    KIVNEFPluginInit, KIVNRWPluginInit, KIVCR2PluginInit, KIVORFPluginInit, KIVERFPluginInit, KIVMOSPluginInit,
    KIVPEFPluginInit, KIVSR2PluginInit, KIVARWPluginInit, KIVSRFPluginInit, KIVSinarPluginInit, KIVSRWPluginInit,
    KIVIIQPluginInit, KIVDNGPluginInit};

struct Module {
  KIVPluginInfo info{};
  KIVPluginProcs procs{};
};

// Registration is the program's start-up, done once: it asks the raw library which
// cameras it knows.
const std::vector<Module>& Modules() {
  static const std::vector<Module> modules = [] {
    std::vector<Module> out;
    KIVPrefs prefs;
    for (KIVPluginRegisterFn registerModule : kModules) {
      Module m;
      if (registerModule(&prefs, &m.info, &m.procs) == 0) out.push_back(m);
    }
    return out;
  }();
  return modules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  KIVPrefs prefs;
  for (const Module& module : Modules()) {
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
