// The one way numbers inside TIFF-structured data (EXIF, TIFF, DNG, raw files) are
// read and written. Every function takes a byte-order flag: true for Motorola order
// ("MM", big-endian), false for Intel order ("II"). Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VTFILE;

class VTDateTime;

// Result codes of the file reads (0 is success).
enum : int {
  kEXIFErrNullOrTooLong = 4097,  // a required out pointer is null, or a text count above 1 MB
  kEXIFErrSeek = 4098,           // the seek to the offset failed
  kEXIFErrShortRead = 4099,      // fewer bytes than asked could be read
  kEXIFErrTextRead = 4101,       // reading a text failed after a successful seek
};

// TIFF field types.
enum : uint16_t {
  kEXIFTypeByte = 1,
  kEXIFTypeASCII = 2,
  kEXIFTypeShort = 3,
  kEXIFTypeLong = 4,
  kEXIFTypeRational = 5,
  kEXIFTypeSByte = 6,
  kEXIFTypeUndefined = 7,
  kEXIFTypeSShort = 8,
  kEXIFTypeSLong = 9,
  kEXIFTypeSRational = 10,
};

// The longest text EXIFReadTextAt accepts.
inline constexpr uint32_t kEXIFMaxTextCount = 1048576;

// Memory conversions: the value the file means, whatever the host's order.
int32_t EXIFGetLong(const void* p, bool bigEndian);
uint32_t EXIFGetULong(const void* p, bool bigEndian);
int16_t EXIFGetShort(const void* p, bool bigEndian);
uint16_t EXIFGetUShort(const void* p, bool bigEndian);

// Writers answer the number of bytes written.
int EXIFPutLong(void* dest, int32_t value, bool bigEndian);
int EXIFPutULong(void* dest, uint32_t value, bool bigEndian);
int EXIFPutShort(void* dest, int16_t value, bool bigEndian);
int EXIFPutUShort(void* dest, uint16_t value, bool bigEndian);
// rational[0] numerator, rational[1] denominator; writes 8 bytes.
int EXIFPutRational(void* dest, const uint32_t rational[2], bool bigEndian);

// Decodes a 12-byte IFD entry. SHORT/SSHORT with count 1 give the 16-bit number;
// BYTE or ASCII with count 1..4 give the four bytes as they stand in the file (so an
// inline text can be read from the value's bytes); anything else gives the 32-bit
// field in the file's order. Any out pointer may be null.
void EXIFUnpackIFDEntry(const void* entry, uint16_t* tag, uint16_t* type, uint32_t* count,
                        uint32_t* value, int32_t* signedValue, bool bigEndian);
// Writes a 12-byte entry; SHORT/SSHORT with count 1 as 16 bits and two zero bytes.
int EXIFPackIFDEntry(void* dest, uint16_t tag, uint16_t type, uint32_t count, uint32_t value,
                     bool bigEndian);

// File reads at absolute offsets (64-bit, so base + offset never wraps); 0 or one of
// the codes above.
int EXIFReadAt(VTFILE* file, uint64_t offset, void* buffer, uint32_t size);
int EXIFReadLongAt(VTFILE* file, uint64_t offset, bool bigEndian, int32_t* out);
int EXIFReadULongAt(VTFILE* file, uint64_t offset, bool bigEndian, uint32_t* out);
int EXIFReadShortAt(VTFILE* file, uint64_t offset, bool bigEndian, int16_t* out);
int EXIFReadUShortAt(VTFILE* file, uint64_t offset, bool bigEndian, uint16_t* out);
int EXIFReadRationalAt(VTFILE* file, uint64_t offset, bool bigEndian, uint32_t* numerator,
                       uint32_t* denominator);
int EXIFReadSRationalAt(VTFILE* file, uint64_t offset, bool bigEndian, int32_t* numerator,
                        int32_t* denominator);
// Both halves taken as signed; a zero denominator gives 0 (and result 0).
int EXIFReadRationalAsFloatAt(VTFILE* file, uint64_t offset, bool bigEndian, float* out);
// Reads min(count, maxLength + 1) bytes into a buffer of maxLength + 1 bytes and
// always leaves it terminated (cut to maxLength when the text is longer).
int EXIFReadStringAt(VTFILE* file, uint64_t offset, uint32_t count, char* buffer,
                     uint32_t maxLength);
// The count bytes of an ASCII value: the text ends at its first zero byte, or after
// all of them where a writer left the terminator out. count above 1 MB gives 4097;
// 0 gives the empty text without reading.
int EXIFReadTextAt(VTFILE* file, uint64_t offset, uint32_t count, std::string& out);
int EXIFReadIFDEntryAt(VTFILE* file, uint64_t offset, uint16_t* tag, uint16_t* type,
                       uint32_t* count, uint32_t* value, int32_t* signedValue, bool bigEndian);

// "YYYY:MM:DD HH:MM:SS" into a buffer of at least 20 bytes; answers 19, or 0 for a
// null buffer.
int EXIFFormatDateTime(const VTDateTime& date, char* buffer);
// Removes trailing blanks (code 32 only) in place; answers the new length.
size_t EXIFTrimTrailingBlanks(char* text);
// Three rationals (degrees, minutes, 0 seconds) of a non-negative coordinate, 24 bytes.
void EXIFWriteGPSCoordinate(void* dest, double degrees, bool bigEndian);
