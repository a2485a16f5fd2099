// The camera maker's private note (EXIF tag 37500). This is the seam the EXIF parser
// calls; the parser of the makers' formats fills it in. Any thread, as long as the
// record and the file are the caller's alone.
#pragma once

#include <cstdint>

class VTFILE;
class KIVImageInfoRec;

// Reads the maker note at base + noteOffset into the record; 0 or an error code,
// which the EXIF parser ignores. Until the makers' formats are read it does nothing.
int EXIFMakerParser(VTFILE* file, uint64_t base, uint32_t noteOffset, bool bigEndian,
                    KIVImageInfoRec* record);
