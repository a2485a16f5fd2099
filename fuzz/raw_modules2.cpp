// Fuzz target of the maker-structured raw modules on arbitrary bytes, above all the
// RAF header and JPEG marker walk and the X3F header, section directory and image
// sections: each input goes through the probes, every module's GetImageInfo, then
// its thumbnail and preview loaders. The modules read files, so each input goes to
// one scratch file per process.
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVSystemRaw.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/RawModuleSet.h"

// The Panasonic placeholder cards draw text through fontconfig, which keeps its caches.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("raw2", "", skfuzz::ShortenRawBudget); }

constexpr KIVPluginRegisterFn kModules[] = {KIVRAFPluginInit,        KIVX3FPluginInit,          KIVRW2PluginInit,
                                            KIVRWLPluginInit,        KIVPanasonicRAWPluginInit, KIVKodakDCSPluginInit,
                                            KIVCanon1DTIFPluginInit, KIVPhaseOneTIFPluginInit};

const std::vector<skfuzz::RawModule>& Modules() { return skfuzz::RegisteredModules(kModules); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  KIVPrefs prefs;
  for (const skfuzz::RawModule& module : Modules()) {
    const KIVPluginInfo& info = module.info;
    const KIVPluginProcs& procs = module.procs;
    if (procs.ProbeFile) {
      if (VTFILE* f = vtfopen(ScratchPath().c_str(), "rb", false, false)) {
        bool accepts = false;
        procs.ProbeFile(&prefs, f, ScratchPath().c_str(), &accepts);
        vtfclose(f);
      }
    }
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
