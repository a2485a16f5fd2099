// Fuzz target of the end-of-file prefs block: recognising, loading, rewriting and
// removing it, and the in-memory removal. The operations work on files, so each
// input goes to one scratch file per process.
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
#include "KIV/KIVImagePrefsTrailer.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("image_prefs_trailer", ".jpg", [] { skfuzz::StartImageLibrary(); }); }

bool WriteScratch(const uint8_t* data, size_t size) { return skfuzz::WriteScratch(ScratchPath(), data, size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the trailing-data size, so trailers with camera data behind are reached.
  const uint32_t trailing = size ? (data[0] & 0x7F) : 0;
  std::vector<uint8_t> copy(data, data + size);
  KIVRemovePrefsFromMemory(copy.data(), static_cast<uint32_t>(copy.size()), trailing);
  if (!WriteScratch(data, size)) return 0;
  const uint32_t types[2] = {kKIVJPEGType, KIVFourCC("NNEF")};
  for (uint32_t type : types) {
    KIVLocalImageInfoRec rec;
    rec.SetPath(ScratchPath());
    rec.typeCode = type;
    rec.eofReservedSize = trailing;
    rec.imageWidth = 4000;
    rec.imageHeight = 3000;
    rec.previewOffset = 1;
    rec.previewLength = static_cast<uint32_t>(size);
    rec.previewFound = true;
    if (VTFILE* f = vtfopen(ScratchPath().c_str(), "rb")) {
      bool ends = false;
      KIVEndsWithPrefsBlock(f, &ends);
      KIVLoadEOFPrefs(&rec, f, true);
      uint8_t* block = nullptr;
      uint32_t length = 0;
      if (KIVLoadEOFBlocks(f, trailing, &block, &length) == 0) std::free(block);
      vtfclose(f);
    }
    KIVSaveEOFPrefs(nullptr, &rec, nullptr, trailing, nullptr);
  }
  KIVLocalImageInfoRec rec;
  rec.SetPath(ScratchPath());
  rec.typeCode = kKIVJPEGType;
  KIVRemoveEOFPrefs(&rec, nullptr, trailing);
  return 0;
}
