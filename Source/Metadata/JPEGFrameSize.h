// The pixel size of a JPEG from the markers before its frame, without decoding: the
// EXIF and resource readers measure embedded thumbnails and previews with it, and
// the JPEG codec (KIV/Formats/KIVJPEGCodec.h) answers it. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

class VTFILE;

// Frame size from the markers of the JPEG at `offset` of the open file: 0; 10 when
// the data is not JPEG or a scan comes before the frame; 5 when a read fails.
int KIVBasicJPEGGetSize(VTFILE* file, uint64_t offset, uint16_t* width, uint16_t* height);
// The same on `length` bytes in memory; 10 at the end of the bytes.
int KIVBasicJPEGGetSizeFromMemory(const uint8_t* data, size_t length, uint16_t* width, uint16_t* height);
