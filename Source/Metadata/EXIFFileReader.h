// Finding the EXIF and Photoshop resources of a whole file: a bounded JPEG marker
// walk (APP1 "Exif", APP13 "Photoshop 3.0") and the TIFF header of TIFF, DNG and
// TIFF-based raw files, then the usual IFD walk. A small stand-in for the format
// modules, used by sktool and the tests. Any thread, one record per caller.
#pragma once

#include <cstdint>
#include <string>

class VTFILE;
class KIVPrefs;
class KIVImageInfoRec;

// Result codes (0 is success).
enum : int {
  kEXIFFileReadFailed = 5,    // a read of the file failed
  kEXIFFileNotJPEG = 10,      // no SOI, or a marker that cannot come before the frame
  kEXIFFileUnknownFormat = 11,  // neither JPEG nor a TIFF structure found
};

// Pixel size from the frame header of the JPEG at `offset`: 0, 10 or 5. The JPEG
// codec answers it; callers should call KIVBasicJPEGGetSize directly.
int EXIFGetJPEGFrameSize(VTFILE* file, uint64_t offset, uint16_t* width, uint16_t* height);

// The file's size: the record's when it knows it, else asked of the file; 0 when
// neither can tell.
int64_t EXIFGetFileSize(VTFILE* file, KIVImageInfoRec* record);

// The type code the file's first bytes suggest ('JPEG', 'TIFF', 'ADNG', 'CCR2', ...),
// or 0 when none matches.
uint32_t EXIFSniffFileType(VTFILE* file, const std::string& path);

// Fills the record (its local part must exist) from the file at `path`: type code,
// file size and everything the EXIF and image resources hold. exifIFDPosition, when
// given, gets the absolute position of the Exif IFD read (0 when none). 0 or an
// error code.
int EXIFReadFileMetadata(KIVPrefs* prefs, const std::string& path, KIVImageInfoRec* record,
                         uint64_t* exifIFDPosition = nullptr);

// The readers of the raw formats whose metadata only their format module walks: the
// CIFF heap of CRW, X3F, and Panasonic's own IFD0 tags. The format modules install
// them (KIV/Formats); until then CRW and X3F files read as of an unknown format and
// Panasonic's own tags are left out.
struct EXIFRawReaders {
  int (*crwHeap)(VTFILE* file, KIVImageInfoRec* rec, uint64_t start, uint64_t length, bool bigEndian) = nullptr;
  int (*x3fMetadata)(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file, uint64_t* exifIFDPosition) = nullptr;
  int (*panasonicIFD0)(VTFILE* file, KIVPrefs* prefs, uint32_t ifdOffset, bool bigEndian,
                       KIVImageInfoRec* rec) = nullptr;
};
void EXIFSetRawReaders(const EXIFRawReaders& readers);
