// Where a baseline JPEG's restart intervals fall: the frame's MCU grid, its restart
// interval, and each MCU row at which a restart segment starts, so that the bands
// between such rows can be decoded apart. Any doubt about the file (a coding other
// than baseline Huffman, several scans, a restart marker out of its turn, a segment
// missing or one too many, the end not found) answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct KIVJPEGRestartLayout {
  uint32_t width = 0, height = 0;
  uint32_t components = 0;
  uint32_t mcuWidth = 0, mcuHeight = 0;  // pixels of one MCU
  uint32_t mcusPerRow = 0, mcuRows = 0;
  uint32_t interval = 0;  // MCUs of one restart segment
  // A component holds fewer rows than the frame: its upsampling may reach across MCU rows.
  bool verticallySubsampled = false;
  size_t heightOffset = 0;  // of the frame header's two bytes of height
  size_t entropyStart = 0;  // first byte after the scan header
  size_t entropyEnd = 0;    // where the marker ending the last segment starts
  // An MCU row other than the first that a restart segment starts: the marker before
  // it starts at `markerStart`, the segment's bytes at `dataStart`.
  struct Cut {
    uint32_t mcuRow = 0;
    uint32_t segment = 0;
    size_t markerStart = 0, dataStart = 0;
  };
  std::vector<Cut> cuts;
};

bool KIVJPEGFindRestarts(const uint8_t* data, size_t length, KIVJPEGRestartLayout* layout);
