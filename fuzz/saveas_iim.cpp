// Fuzz target of what Save As reads of a photo's IIM: every IIM block of its JPEG
// Photoshop segments, of a TIFF's Photoshop entry and of a Photoshop file's
// resources, and another program's block at its end. The readers work on files, so
// each input goes to one scratch file per process.
#include <cstdint>
#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVSaveAsSource.h"
#include "KIV/Formats/KIVTIFF.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

// The TIFF module's start-up installs the quiet libtiff handlers.
void InitTIFFModule() {
  KIVPluginInfo info{};
  KIVTIFFInitPlugin(nullptr, &info);
}

const std::string& ScratchPath() { return skfuzz::ScratchPath("saveas_iim", "", InitTIFFModule); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVPrefs prefs;
  std::vector<std::string> blocks;
  std::string block;
  int record = -1;
  {
    KIVLocalImageInfoRec rec;
    if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, kKIVJPEGType, rec)) return 0;
    if (KIVJPEGGetImageInfo(&prefs, &rec, nullptr) == 0) {
      KIVJPEGReadIIMBytes(&rec, block, nullptr);
      KIVJPEGIIMBlocks(&rec, false, blocks, &record);
      KIVJPEGIIMBlocks(&rec, true, blocks, &record);
    }
    KIVNewFileTrailer(&rec, true);
    KIVNewFileTrailer(&rec, false);
  }
  {
    KIVLocalImageInfoRec rec;
    skfuzz::WriteScratchImage(ScratchPath(), data, size, kKIVTIFFType, rec);
    if (KIVTIFFGetImageInfo(&prefs, &rec, nullptr) == 0) {
      KIVBasicTIFFReadIIMBytes(&rec, block, nullptr);
      KIVBasicTIFFPhotoshopIIMBlocks(&rec, blocks, nullptr);
    }
  }
  {
    KIVLocalImageInfoRec rec;
    skfuzz::WriteScratchImage(ScratchPath(), data, size, kKIVPSDType, rec);
    if (KIVPSDGetImageInfo(&prefs, &rec, nullptr) == 0) {
      KIVPSDReadIIMBytes(&rec, block, nullptr);
      KIVPSDIIMBlocks(&rec, blocks, &record, nullptr);
    }
  }
  return 0;
}
