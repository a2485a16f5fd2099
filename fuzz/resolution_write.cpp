// Fuzz target of the in-place resolution write: arbitrary bytes read as a JPEG, a
// TIFF or a Photoshop document (the first byte picks), then a new resolution written
// into the places the read recorded (JFIF, the IFD0 entries' values, the Photoshop
// resolution resource) on the scratch file.
#include <cstdint>
#include <string>

#include "FuzzImageLibrary.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVTIFF.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

const std::string& ScratchPath() {
  return skfuzz::ScratchPath("resolution_write", "", [] { skfuzz::StartImageLibrary(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const uint8_t first = size ? data[0] : 0;
  const uint32_t type = first == 0xFF ? kKIVJPEGType : first == '8' ? KIVFourCC("APSD") : kKIVTIFFType;
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, type, rec)) return 0;
  const int read = type == kKIVJPEGType ? KIVJPEGGetImageInfo(&prefs, &rec, nullptr)
                   : type == kKIVTIFFType ? KIVTIFFGetImageInfo(&prefs, &rec, nullptr)
                                          : KIVPSDGetImageInfo(&prefs, &rec, nullptr);
  if (read != 0) return 0;
  KIVResolutionOutcome outcome;
  KIVSetResolution(&rec, 1, 300, &outcome);
  KIVSetResolution(&rec, 2, 118, &outcome);
  return 0;
}
