// Fuzz target of the maker-note readers: the input as a whole file (its own make,
// model and maker note found by the EXIF walk), and the input as a bare note under a
// maker family picked by its first byte. The in-place EXIF updates of such files
// have a target of their own, exif_rewrite.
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
#include "Metadata/EXIFMakerNotes.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("makernotes", ".jpg", [] { skfuzz::StartImageLibrary(); }); }

bool WriteScratch(const uint8_t* data, size_t size) { return skfuzz::WriteScratch(ScratchPath(), data, size); }

struct Maker {
  const char* make;
  const char* model;
};
const Maker kMakers[] = {
    {"NIKON CORPORATION", "NIKON D90"}, {"Canon", "Canon EOS 10D"},
    {"Canon", "Canon EOS-1D"},          {"Canon", "Canon EOS 350D DIGITAL"},
    {"Canon", "Canon EOS 40D"},         {"Canon", "Canon PowerShot A85"},
    {"OLYMPUS", "E-P3"},                {"OLYMPUS", "E-1"},
    {"OLYMPUS", "SP350"},               {"Panasonic", "DMC-FZ18"},
    {"Leica", "LEICA M (Typ 240)"},     {"SAMSUNG", "NX10"},
    {"Phase One", "IQ180"},             {"SIGMA", "SIGMA DP1"},
    {"SONY", "DSC-H9"},                 {"FUJIFILM", "FinePix F40fd"},
    {"Minolta Co., Ltd.", "DiMAGE A1"}, {"KONICA MINOLTA", "DYNAX 7D"},
    // Olympus models no list names: the note's header picks the layout.
    {"OLYMPUS OPTICAL CO.,LTD", "E-20,E-20N,E-20P"}, {"OLYMPUS IMAGING CORP.", "u760,S760"},
    {"PENTAX Corporation", "PENTAX *ist D"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteScratch(data, size)) return 0;
  KIVPrefs prefs;
  {
    KIVLocalImageInfoRec rec;
    rec.SetPath(ScratchPath());
    EXIFReadFileMetadata(&prefs, ScratchPath(), &rec);
  }
  if (size < 2) return 0;
  VTFILE* file = vtfopen(ScratchPath().c_str(), "rb", false, false);
  if (!file) return 0;
  const Maker& m = kMakers[data[0] % (sizeof kMakers / sizeof kMakers[0])];
  KIVLocalImageInfoRec rec;
  rec.cameraMake = m.make;
  rec.cameraModel = m.model;
  rec.typeCode = (data[1] & 2) ? KIVFourCC("JPEG") : KIVFourCC("TIFF");
  rec.dataForkSize = size;
  EXIFMakerParser(file, 0, 2, (data[1] & 1) != 0, &rec);
  vtfclose(file);
  return 0;
}
