// Fuzz target of the Photoshop resource readers and editors and the Leaf catalog
// reader. The first input byte picks the file type the record claims; the rest is
// the resource bytes, handed over as one scratch file per process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzImageLibrary.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/ImageResources.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("psres", "", [] { skfuzz::StartImageLibrary(); }); }

const uint32_t kTypes[] = {KIVFourCC("JPEG"), KIVFourCC("APSD"), KIVFourCC("TIFF")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  if (!skfuzz::WriteScratch(ScratchPath(), body, n)) return 0;

  VTFILE* file = vtfopen(ScratchPath().c_str(), "rb", false, false);
  if (!file) return 0;
  KIVPrefs prefs;
  prefs.readFirstIPTCRecordIfMultiple = (data[0] & 0x80) != 0;
  KIVLocalImageInfoRec rec;
  rec.typeCode = kTypes[data[0] % 3];
  rec.dataForkSize = n;
  // Real files hold their resources somewhere inside: start at the first block.
  const std::string bytes(reinterpret_cast<const char*>(body), n);
  const size_t found = bytes.find("8BIM");
  const uint64_t start = found == std::string::npos ? 0 : found;
  EXIFParsePhotoshopResources(&prefs, file, start, (data[0] & 0x40) ? kPSResourcesNoEnd : n, &rec);
  KIVLocalImageInfoRec leaf;
  leaf.bigEndian = (data[0] & 1) != 0;
  EXIFParseLeafCatalog(file, 0, static_cast<uint32_t>(n), &leaf);
  vtfclose(file);

  std::vector<uint8_t> copy(body + start, body + n);
  const size_t left = RemovePSResources(copy.data(), copy.size(), data[0] & 1, data[0] & 2,
                                        data[0] & 4, data[0] & 8);
  if (left > copy.size()) std::abort();
  return 0;
}
