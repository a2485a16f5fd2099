// Fuzz target of the JPEG module's metadata deletion: the header scan, then the
// segment walk that rebuilds the file without the chosen blocks (and moves the MPF
// image offsets with it). The first byte picks the blocks; the rest is the file.
#include <cstdint>
#include <string>

#include "FuzzImageLibrary.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("jpeg_delete", ".jpg", [] { skfuzz::StartImageLibrary(); }); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (!skfuzz::WriteScratch(ScratchPath(), data + 1, size - 1)) return 0;
  const uint8_t pick = data[0];
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  rec.SetPath(ScratchPath());
  rec.typeCode = kKIVJPEGType;
  if (KIVJPEGGetImageInfo(&prefs, &rec, nullptr) != 0) return 0;
  KIVJPEGDeleteMetadata(&prefs, &rec, pick & 1, pick & 2, pick & 4, false, false, pick & 8, pick & 16);
  // What is left must scan again.
  KIVLocalImageInfoRec again;
  again.SetPath(ScratchPath());
  again.typeCode = kKIVJPEGType;
  KIVJPEGGetImageInfo(&prefs, &again, nullptr);
  return 0;
}
