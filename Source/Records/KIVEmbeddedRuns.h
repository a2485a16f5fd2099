// How an embedded thumbnail or preview is kept when it is not one run of bytes: a
// list of runs of the file read and joined in order (a FlashPix stream spread over
// several APP2 segments), or base64 text at a run of the file, decoded (an XMP
// thumbnail). The record's offset of that image is then the first run's and its
// length the size of the joined or decoded bytes; a list whose first run is not at
// the record's offset is stale and not used (KIV/Formats/KIVEmbeddedImage.h reads it).
#pragma once

#include <cstdint>
#include <vector>

// The most bytes an embedded image may join or decode to.
constexpr uint32_t kKIVMaxEmbeddedImageBytes = 64u << 20;
// The most runs one image may be made of.
constexpr size_t kKIVMaxEmbeddedImageRuns = 4096;

struct KIVEmbeddedRuns {
  struct Run {
    uint32_t offset = 0, length = 0;
  };
  std::vector<Run> runs;
  bool base64 = false;  // the runs hold base64 text

  bool Empty() const { return runs.empty(); }
  void Clear() {
    runs.clear();
    base64 = false;
  }
  // Whether the list describes the image at `offset`.
  bool AppliesTo(uint32_t offset) const { return !runs.empty() && runs.front().offset == offset; }
};
