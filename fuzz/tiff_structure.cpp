// Fuzz target of the TIFF module on arbitrary bytes: describing the file (IFD0, Exif
// IFD, IFD1, masked twins), reading its strip thumbnail, IPTC, XMP and ICC blocks,
// and a reduced decode through libtiff. The readers work on files, so each input goes
// to one scratch file per process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KIV/Formats/KIVTIFF.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

// The module's start-up installs the quiet libtiff handlers; without them libtiff
// formats and writes every warning of every input to stderr.
void InitTIFFModule() {
  KIVPluginInfo info{};
  KIVTIFFInitPlugin(nullptr, &info);
}

const std::string& ScratchPath() { return skfuzz::ScratchPath("tiff", "", InitTIFFModule); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, kKIVTIFFType, rec)) return 0;
  if (KIVTIFFGetImageInfo(&prefs, &rec, nullptr) != 0) return 0;
  KIVMacBitmap bitmap;
  KIVBasicTIFFLoadThumbnail(&prefs, &rec, &bitmap);
  IPTCRec* iptc = nullptr;
  KIVBasicTIFFLoadIPTC(&prefs, &rec, &iptc, nullptr);
  delete iptc;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  if (KIVBasicTIFFLoadXMP(&rec, &block, &length, nullptr) == 0) std::free(block);
  block = nullptr;
  if (KIVBasicTIFFLoadICCProfile(&rec, &block, &length, nullptr) == 0) std::free(block);
  // Pixels past a thumbnail's size only cost the fuzzer time, not coverage.
  if (int64_t(rec.imageWidth) * rec.imageHeight <= 1024 * 1024) KIVTIFFLoadImageScaled(&prefs, &rec, &bitmap, 64, false);
  return 0;
}
