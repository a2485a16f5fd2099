// Fuzz target of the in-place EXIF updates on arbitrary bytes: the input as a whole
// file, read by the EXIF walk, then its IFD0 texts and GPS rewritten on the scratch
// copy as a save does.
#include <cstdint>
#include <string>

#include "FuzzImageLibrary.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFFileReader.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "Metadata/IPTCRec.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("exifrewrite", ".jpg", [] { skfuzz::StartImageLibrary(); }); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  rec.SetPath(ScratchPath());
  if (EXIFReadFileMetadata(&prefs, ScratchPath(), &rec) != 0 || !rec.exifSegmentOffset) return 0;
  IPTCRec* iptc = IPTCNewRecord();
  iptc->copyrightNotice = "(c) a copyright notice longer than most";
  iptc->byline = "A";
  EXIFSyncIFD0TextsWithIPTC(&prefs, &rec, iptc);
  IPTCDisposeRecord(&iptc);
  KIVGPSInfo* gps = rec.GetGPSInfo();
  gps->latitude = 48.75f;
  gps->longitude = -2.5f;
  gps->hasAltitude = true;
  gps->altitude = -10.04f;
  UpdateGPSInExif(&prefs, &rec);
  return 0;
}
