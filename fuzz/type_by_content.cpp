// Fuzz target of type detection by content: the input under a name no module claims,
// which the detection reads to know a DNG from other files, and the card of a file
// no module reads, which names the photo types the program does not read and, for a
// damaged file, its type and what is broken.
#include <cstdint>
#include <string>

#include "FuzzImageLibrary.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "fuzz/FuzzScratch.h"

// fontconfig keeps its caches for the process's life; the card's text loads them.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("typeprobe", ".gpr", [] { skfuzz::StartImageLibrary(); }); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = 0;
  if (KIVGetType(&prefs, ScratchPath().c_str(), &type, true, true) != 0 || type != kKIVProxyType) return 0;
  KIVImageInfoRec* rec = nullptr;
  if (KIVGetDescription(&prefs, ScratchPath().c_str(), type, &rec) == 0 && KIVGetImageInfo(&prefs, rec, 1) == 0) {
    KIVMacBitmap card;
    KIVLoadFileThumbnail(&prefs, rec, &card, 64);
  }
  if (rec) KIVCloseImage(&rec);
  return 0;
}
