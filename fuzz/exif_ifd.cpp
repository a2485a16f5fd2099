// Fuzz target of the EXIF readers: the whole-file walk (JPEG segments, TIFF headers,
// CR3 and MRW containers, X3F files and Kyocera headers) and one IFD walk under each role and file type. The
// parsers read through VTFILE, so each input goes to one scratch file per process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzImageLibrary.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("exif", "", [] { skfuzz::StartImageLibrary(); }); }

bool WriteScratch(const uint8_t* data, size_t size) { return skfuzz::WriteScratch(ScratchPath(), data, size); }

const uint32_t kTypes[] = {KIVFourCC("JPEG"), KIVFourCC("TIFF"), KIVFourCC("ADNG"),
                           KIVFourCC("CCR2"), KIVFourCC("KDCS"), KIVFourCC("SARW"),
                           KIVFourCC("APSD"), KIVFourCC("NNEF"), KIVFourCC("CCRW")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteScratch(data, size)) return 0;
  KIVPrefs prefs;
  {
    KIVLocalImageInfoRec rec;
    EXIFReadFileMetadata(&prefs, ScratchPath(), &rec);
  }
  if (size < 8) return 0;
  // One IFD under a type and role picked by the input's first byte.
  VTFILE* file = vtfopen(ScratchPath().c_str(), "rb", false, false);
  if (!file) return 0;
  const uint8_t pick = data[0];
  KIVLocalImageInfoRec rec;
  rec.typeCode = kTypes[pick % (sizeof kTypes / sizeof kTypes[0])];
  rec.dataForkSize = size;
  rec.exifSegmentSize = static_cast<uint32_t>(size);
  const bool be = data[0] == 'M';
  const uint32_t ifd0 = be ? (uint32_t(data[4]) << 24 | uint32_t(data[5]) << 16 |
                              uint32_t(data[6]) << 8 | data[7])
                           : (uint32_t(data[7]) << 24 | uint32_t(data[6]) << 16 |
                              uint32_t(data[5]) << 8 | data[4]);
  uint32_t exifIFD = 0, next = 0;
  EXIFParseExifIFD(&prefs, file, 0, ifd0, be, &rec, &exifIFD, &next, (pick & 0x10) != 0,
                   (pick & 0x20) != 0);
  bool sub = false;
  uint32_t subType = 0;
  EXIFGetSubfileTypeForIFD(file, 0, ifd0, be, &sub, &subType);
  vtfclose(file);
  return 0;
}
