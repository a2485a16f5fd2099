// Fuzz target of the Photoshop module on arbitrary bytes: describing the file
// (header, section lengths, image resources), reading its resource thumbnail, IPTC,
// XMP and ICC blocks, and decoding the composite (raw or PackBits, every colour
// mode). The readers work on files, so each input goes to one scratch file per
// process.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVPSDComposite.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("psd", ".psd", nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, kKIVPSDType, rec)) return 0;
  if (KIVPSDGetImageInfo(&prefs, &rec, nullptr) != 0) return 0;
  KIVMacBitmap thumbnail;
  KIVPSDLoadThumbnail(&prefs, &rec, &thumbnail, 64);
  IPTCRec* iptc = nullptr;
  KIVPSDLoadIPTCBlock(&prefs, &rec, &iptc, nullptr);
  delete iptc;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  if (KIVPSDLoadXMPPacket(&prefs, &rec, &block, &length, nullptr) == 0) std::free(block);
  block = nullptr;
  if (KIVPSDLoadICCProfile(&prefs, &rec, &block, &length, nullptr) == 0) std::free(block);
  bool can = false;
  KIVPSDCanMaskUnmask(&prefs, &rec, true, true, true, &can);
  // Pixels past a thumbnail's size only cost the fuzzer time, not coverage.
  if (int64_t(rec.imageWidth) * rec.imageHeight <= 1024 * 1024) {
    KIVMacBitmap bitmap;
    KIVPSDLoadImage(&prefs, &rec, &bitmap, false);
    KIVPSDLoadImageScaled(&prefs, &rec, &bitmap, 48, false);
  }
  return 0;
}
