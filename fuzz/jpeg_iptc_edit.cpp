// Fuzz target of the IPTC header edit: the header scan of arbitrary bytes, then the
// new header for an IIM and XMP write built from the places it recorded (the
// Photoshop resource stream over consecutive segments, the XMP segment).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzImageLibrary.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("jpeg_iptc_edit", ".jpg", [] { skfuzz::StartImageLibrary(); }); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, kKIVJPEGType, rec)) return 0;
  if (KIVJPEGGetImageInfo(&prefs, &rec, nullptr) != 0 || rec.imageDataOffset > size) return 0;
  const std::vector<uint8_t> header(data, data + rec.imageDataOffset);
  for (int shape = 0; shape < 3; ++shape) {
    KIVJPEGIPTCEdit edit;
    edit.writeIPTC = shape != 1;
    edit.writeXMP = shape != 0;
    edit.iim = std::string("\x1C\x02\x00\x00\x02\x00\x04\x1C\x02\x69\x00\x04Test", 17);
    edit.packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    std::vector<uint8_t> out;
    int64_t shift = 0;
    KIVJPEGEditHeaderForIPTC(&prefs, &rec, header, edit, out, &shift);
  }
  return 0;
}
