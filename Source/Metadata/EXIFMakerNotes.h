// The camera maker's private note (EXIF tag 37500): lens, serial and owner, picture
// settings, ISO, colour space, capture time zone and embedded preview positions for
// the makers whose notes are known. Any thread, as long as the record and the file
// are the caller's alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class VTFILE;
class KIVImageInfoRec;
class KIVLocalImageInfoRec;

// Reads the maker note at base + noteOffset into the record. By then IFD0 has been
// read, so the record's make, model and software are known. 0 (also for a maker we
// do not know, which is left untouched), 8193 without a local part, 8196 after a
// caught exception, or the error of a failed header or entry read.
int EXIFMakerParser(VTFILE* file, uint64_t base, uint32_t noteOffset, bool bigEndian,
                    KIVImageInfoRec* record);

// For a write that replaces the file's bytes [start, end) by newLength bytes: the
// new 32-bit values of the maker-note preview offsets the reader recorded
// (trailerPreviewPlaces) whose preview moves against what they count from, each
// with its position in the new file. Places inside the replaced span are left out.
std::vector<std::pair<uint64_t, std::string>> EXIFTrailerPreviewFixes(const KIVLocalImageInfoRec& L, uint64_t start,
                                                                      uint64_t end, uint64_t newLength);
// The same for a write of several such replacements (spans of the old file, in
// order, not overlapping).
struct EXIFSpanMove {
  uint64_t start, end, newLength;
};
std::vector<std::pair<uint64_t, std::string>> EXIFTrailerPreviewFixes(const KIVLocalImageInfoRec& L,
                                                                      const std::vector<EXIFSpanMove>& moves);

// Sets the record's lens model from the Canon lens-type number; an unknown number
// leaves it unchanged.
void CanonSetLensName(KIVImageInfoRec* record, uint16_t lensType);
// The name of a Canon lens-type number, or null when the table lacks it.
const char* CanonLensName(uint16_t lensType);

// The name of a Pentax lens type (its series and number), or null when the table
// lacks it.
const char* PentaxLensName(uint8_t series, uint8_t number);

// "%.0f" for a number without tenths, else "%.1f" (C locale).
void EXIFFormatNumber(std::string& out, float value);
