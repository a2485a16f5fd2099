// Fuzz target of the JPEG module's header scan and of the readers that follow the
// places it records (ICC chunks, XMP packet, IIM data, the embedded image a cell
// is decoded from, the walk that tells a file without a picture), and of the walk
// that picks the APP segments a new file carries. The module reads through
// VTFILE, so each input goes to one scratch file per process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzImageLibrary.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGCopy.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("jpeg_scan", ".jpg", [] { skfuzz::StartImageLibrary(); }); }

bool WriteScratch(const uint8_t* data, size_t size) { return skfuzz::WriteScratch(ScratchPath(), data, size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVJPEGCarriedAPPSegments(data, size);
  if (!WriteScratch(data, size)) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    KIVPrefs prefs;
    prefs.readFirstIPTCRecordIfMultiple = pass == 1;
    KIVLocalImageInfoRec rec;
    rec.SetPath(ScratchPath());
    rec.typeCode = kKIVJPEGType;
    // The walk that tells a file without a picture: from the start of image before the
    // scan (as for a record the EXIF reader alone filled), from where it stopped after.
    KIVHasNoImageData(&rec);
    if (KIVJPEGGetImageInfo(&prefs, &rec, nullptr) != 0) continue;
    KIVHasNoImageData(&rec);
    uint8_t* block = nullptr;
    uint32_t length = 0;
    if (KIVJPEGLoadICCProfile(&prefs, &rec, &block, &length, nullptr) == 0) std::free(block);
    block = nullptr;
    if (KIVJPEGLoadXMPPacket(&prefs, &rec, &block, &length, nullptr) == 0) std::free(block);
    IPTCRec* iptc = nullptr;
    KIVJPEGLoadIPTCBlock(&prefs, &rec, &iptc, nullptr);
    delete iptc;
    bool can = false;
    KIVJPEGCanMaskUnmask(&prefs, &rec, true, true, true, &can);
    KIVMacBitmap cell;
    KIVPluginLoadEmbeddedJPEG(&prefs, &rec, &cell, 64);
  }
  return 0;
}
