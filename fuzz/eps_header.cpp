// Fuzz target of the EPS module: the binary header, the preview section and the TIFF
// preview decoded from memory.
#include <cstdint>
#include <string>

#include "FuzzImageLibrary.h"
#include "KIV/Formats/KIVEPS.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("eps", ".eps", [] { skfuzz::StartImageLibrary(); }); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, KIVFourCC("EPSF"), rec)) return 0;
  if (KIVEPSGetImageInfo(&prefs, &rec, nullptr) != 0) return 0;
  KIVMacBitmap bitmap;
  KIVEPSLoadImageScaled(&prefs, &rec, &bitmap, 64, false);
  return 0;
}
