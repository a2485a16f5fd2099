// Fuzz target of the IMAGEPREFS XML reader (current and older crop forms) and of
// writing back what it read.
#include <cstdint>
#include <string>

#include "FuzzImageLibrary.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = skfuzz::StartImageLibrary() == 0;
  (void)started;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const uint32_t types[2] = {kKIVJPEGType, KIVFourCC("NNEF")};
  for (uint32_t type : types) {
    KIVLocalImageInfoRec rec;
    rec.typeCode = type;
    rec.imageWidth = 1000;
    rec.imageHeight = 700;
    KIVXMLImagePrefsImporter importer;
    if (!importer.ImportImagePrefsFromBuffer(&rec, text)) continue;
    KIVXMLImagePrefsExporter exporter;
    std::string out;
    exporter.ExportImagePrefsToBuffer(&rec, out, true);
  }
  return 0;
}
