// Fuzz target of the TIFF metadata rewrites on arbitrary bytes: the IFD walk in both
// byte orders, then (for inputs the TIFF module describes) the check of image data
// past the end, an IPTC update (Photoshop resources included), its undo and metadata
// removal on the scratch file.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzImageLibrary.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVTIFF.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("tiff_rewrite", ".tif", [] { skfuzz::StartImageLibrary(); }); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20) || !skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  if (VTFILE* f = vtfopen(ScratchPath().c_str(), "rb")) {
    std::vector<uint8_t> ifd;
    for (bool be : {true, false})
      for (uint32_t offset : {8u, size >= 8 ? uint32_t(data[4]) << 8 | data[5] : 8u})
        KIVBasicTIFFReadIFD(f, offset, size, be, true, ifd);
    vtfclose(f);
  }
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  rec.SetPath(ScratchPath());
  rec.typeCode = kKIVTIFFType;
  rec.dataForkSize = size;
  if (KIVTIFFGetImageInfo(&prefs, &rec, nullptr) != 0) return 0;
  IPTCRec iptc;
  iptc.caption = "fuzz caption";
  iptc.byline = "fz";
  bool can = false;
  KIVPluginTIFFCanUpdateRaw(&prefs, &rec, &can);
  KIVBasicTIFFUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0, true);
  KIVBasicTIFFUndoSaveIPTC(&prefs, &rec, false);
  KIVBasicTIFFDeleteMetadata(&prefs, &rec, true, true, true, true, true, true, false);
  return 0;
}
