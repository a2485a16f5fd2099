// The scratch file of a fuzz target that reads it as an image of one type through a
// format module.
#pragma once

#include <cstdint>
#include <string>

#include "Records/KIVImageInfo.h"
#include "fuzz/FuzzScratch.h"

namespace skfuzz {

// Writes the input as the whole scratch file and describes it in `rec` as a file of
// that type and size; false when it could not be written.
inline bool WriteScratchImage(const std::string& path, const uint8_t* data, size_t size, uint32_t typeCode,
                              KIVLocalImageInfoRec& rec) {
  if (!WriteScratch(path, data, size)) return false;
  rec.SetPath(path);
  rec.typeCode = typeCode;
  rec.dataForkSize = size;
  return true;
}

}  // namespace skfuzz
