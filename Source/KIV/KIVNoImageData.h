#pragma once
// Files that hold metadata and no picture (JPEGs whose segments end in an end-of-image
// marker before any frame or scan, as metadata-only test files do): they are read and
// shown with a card saying so, and no writer rewrites them.

#include "Records/KIVImageInfo.h"

// The status of a write refused for that reason: nothing was written.
inline constexpr int kKIVNoImageData = 23;

// Whether the file read into the record holds metadata and no picture.
bool KIVHasNoImageData(KIVImageInfoRec* rec);
