// Reads one image file directory (IFD) of a TIFF structure into the image-info
// record: camera, exposure, dates, GPS, colour space, embedded previews and the
// places of values that later edits rewrite. The format modules walk the IFD chain
// and call this once per IFD. Any thread, as long as the record and the file are
// the caller's alone.
#pragma once

#include <cstdint>

class VTFILE;
class KIVPrefs;
class KIVImageInfoRec;

// Result codes of the EXIF parser (0 is success; read errors of EXIFByteOrder.h pass
// through).
enum : int {
  kEXIFErrNoLocalInfo = 8193,    // the record has no local part
  kEXIFErrNoMemory = 8194,
  kEXIFErrBadEntryCount = 8195,  // an implausible IFD entry count
  kEXIFErrException = 8196,      // an exception was caught (and logged)
};

// The most entries an IFD may declare.
inline constexpr uint16_t kEXIFMaxIFDEntries = 1000;

// Parses the IFD at base + ifdOffset. `base` is the file offset of the TIFF header;
// every offset inside is relative to it. exifIFDOut and nextIFDOut (either may be
// null) are zeroed first and valid only when the result is 0; after an early stop
// (a reduced image that cannot serve) the next-IFD offset stays 0. mainImage marks
// the full-size image's IFD, reducedImage an embedded preview or thumbnail.
int EXIFParseExifIFD(KIVPrefs* prefs, VTFILE* file, uint64_t base, uint32_t ifdOffset,
                     bool bigEndian, KIVImageInfoRec* record, uint32_t* exifIFDOut,
                     uint32_t* nextIFDOut, bool mainImage, bool reducedImage);

// Tells whether the IFD begins with a NewSubfileType entry: 1 for a null out pointer,
// 8195 unless the IFD has 2..1000 entries, a read error, or 0.
int EXIFGetSubfileTypeForIFD(VTFILE* file, uint64_t base, uint32_t ifdOffset, bool bigEndian,
                             bool* isSubfile, uint32_t* subfileType);

// Reads a GPS IFD at base + gpsOffset on its own, as tag 34853 does; for containers
// (CR3) that keep it apart from IFD0.
void EXIFParseGPSIFD(KIVPrefs* prefs, VTFILE* file, uint64_t base, uint32_t gpsOffset,
                     bool bigEndian, KIVImageInfoRec* record);

// Decimal degrees of a GPS coordinate (three rationals: degrees, minutes, seconds;
// rationals[i][0] numerator, [1] denominator); negative for 'S', 'W', 's', 'w'.
// False when the reference is '?' or a denominator is 0.
bool EXIFConvertGPSCoordinate(char reference, const uint32_t rationals[3][2], double* out);
