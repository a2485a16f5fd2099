/*
 * Turns bytes in a stated order into host numbers and back, in memory and at offsets of an open
 * file. The Load and Store helpers do the shifting, and the public Get, Put and IFD entry
 * functions are built on them. Fixed-size file reads fetch their bytes through EXIFReadAt into a
 * small local buffer and decode only after a full read, so a failed read leaves the caller's
 * numbers as they were. Nothing is kept between calls, but a read moves the position of the VTFILE
 * it is given.
 */
#include "Metadata/EXIFByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Foundation/VTDateTime.h"
#include "Foundation/VTFileIO.h"

namespace {

// Assembling the number byte by byte from the file's order gives the host value on
// any host, so there is no host-order test to get wrong.
inline uint32_t Load32(const uint8_t* b, bool bigEndian) {
  // Each byte is widened before its shift, since a byte of 0x80 or more moved 24 bits would not
  // fit a signed int. The bytes 00 00 01 02 give 258 here and 0x02010000 in the other order.
  if (bigEndian)
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  return (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
}

inline uint16_t Load16(const uint8_t* b, bool bigEndian) {
  return bigEndian ? uint16_t((b[0] << 8) | b[1]) : uint16_t((b[1] << 8) | b[0]);
}

inline void Store32(uint8_t* b, uint32_t v, bool bigEndian) {
  if (bigEndian) {
    b[0] = uint8_t(v >> 24), b[1] = uint8_t(v >> 16), b[2] = uint8_t(v >> 8), b[3] = uint8_t(v);
  } else {
    b[3] = uint8_t(v >> 24), b[2] = uint8_t(v >> 16), b[1] = uint8_t(v >> 8), b[0] = uint8_t(v);
  }
}

inline void Store16(uint8_t* b, uint16_t v, bool bigEndian) {
  if (bigEndian) {
    b[0] = uint8_t(v >> 8), b[1] = uint8_t(v);
  } else {
    b[1] = uint8_t(v >> 8), b[0] = uint8_t(v);
  }
}

}  // namespace

int32_t EXIFGetLong(const void* p, bool bigEndian) {
  return static_cast<int32_t>(Load32(static_cast<const uint8_t*>(p), bigEndian));
}

uint32_t EXIFGetULong(const void* p, bool bigEndian) {
  return Load32(static_cast<const uint8_t*>(p), bigEndian);
}

int16_t EXIFGetShort(const void* p, bool bigEndian) {
  // The cast back to 16 bits restores the sign: FF FE in big-endian order is 0xFFFE, so -2.
  return static_cast<int16_t>(Load16(static_cast<const uint8_t*>(p), bigEndian));
}

uint16_t EXIFGetUShort(const void* p, bool bigEndian) {
  return Load16(static_cast<const uint8_t*>(p), bigEndian);
}

int EXIFPutLong(void* dest, int32_t value, bool bigEndian) {
  Store32(static_cast<uint8_t*>(dest), static_cast<uint32_t>(value), bigEndian);
  return 4;
}

int EXIFPutULong(void* dest, uint32_t value, bool bigEndian) {
  Store32(static_cast<uint8_t*>(dest), value, bigEndian);
  return 4;
}

int EXIFPutShort(void* dest, int16_t value, bool bigEndian) {
  Store16(static_cast<uint8_t*>(dest), static_cast<uint16_t>(value), bigEndian);
  return 2;
}

int EXIFPutUShort(void* dest, uint16_t value, bool bigEndian) {
  Store16(static_cast<uint8_t*>(dest), value, bigEndian);
  return 2;
}

int EXIFPutRational(void* dest, const uint32_t rational[2], bool bigEndian) {
  auto* b = static_cast<uint8_t*>(dest);
  Store32(b, rational[0], bigEndian);
  // The numerator comes first in both orders; the flag turns the bytes within each number, not the
  // pair.
  Store32(b + 4, rational[1], bigEndian);
  return 8;
}

void EXIFUnpackIFDEntry(const void* entry, uint16_t* tag, uint16_t* type, uint32_t* count,
                        uint32_t* value, int32_t* signedValue, bool bigEndian) {
  const auto* b = static_cast<const uint8_t*>(entry);
  // Type and count are loaded whether or not the caller wants them, because they decide how the
  // value field is read.
  const uint16_t t = Load16(b + 2, bigEndian);
  const uint32_t n = Load32(b + 4, bigEndian);
  if (tag) *tag = Load16(b, bigEndian);
  if (type) *type = t;
  if (count) *count = n;
  // A single SHORT fills the first two bytes of the field in either order. Read as 32 bits, a
  // big-endian 00 06 00 00 would give 393216 instead of 6. signedValue is not written for this
  // type, nor for inline bytes.
  if (t == kEXIFTypeShort && n == 1) {
    if (value) *value = Load16(b + 8, bigEndian);
  } else if (t == kEXIFTypeSShort && n == 1) {
    // Going through int16_t extends the sign, so FF FF gives -1 in signedValue and 0xFFFFFFFF in
    // value.
    const int32_t v = static_cast<int16_t>(Load16(b + 8, bigEndian));
    if (value) *value = static_cast<uint32_t>(v);
    if (signedValue) *signedValue = v;
  } else if ((t == kEXIFTypeByte || t == kEXIFTypeASCII) && n >= 1 && n <= 4) {
    // Inline bytes stay in file order so that callers can read them as text.
    uint32_t raw;
    std::memcpy(&raw, b + 8, 4);
    if (value) *value = raw;
  } else {
    // This also takes longer values, whose field is an offset, and two SHORTs in one field. Their
    // places in the number then depend on the order: 1 and 2 give 0x00010002 in big-endian and
    // 0x00020001 in little-endian.
    const uint32_t v = Load32(b + 8, bigEndian);
    if (value) *value = v;
    if (signedValue) *signedValue = static_cast<int32_t>(v);
  }
}

int EXIFPackIFDEntry(void* dest, uint16_t tag, uint16_t type, uint32_t count, uint32_t value,
                     bool bigEndian) {
  auto* b = static_cast<uint8_t*>(dest);
  Store16(b, tag, bigEndian);
  Store16(b + 2, type, bigEndian);
  Store32(b + 4, count, bigEndian);
  // The number is cut to its low 16 bits and stands at the front of the field, where
  // EXIFUnpackIFDEntry looks for it.
  if ((type == kEXIFTypeShort || type == kEXIFTypeSShort) && count == 1) {
    Store16(b + 8, static_cast<uint16_t>(value), bigEndian);
    b[10] = b[11] = 0;
  } else {
    // Inline bytes are written as a number too: for big-endian output the first character must be
    // the high byte of value, for little-endian the low one.
    Store32(b + 8, value, bigEndian);
  }
  return 12;
}

int EXIFReadAt(VTFILE* file, uint64_t offset, void* buffer, uint32_t size) {
  if (!file || !buffer) return kEXIFErrNullOrTooLong;
  // The seek takes a signed offset, so a larger one would turn negative in the cast.
  if (offset > uint64_t(INT64_MAX)) return kEXIFErrSeek;
  if (!vtfseek(file, static_cast<int64_t>(offset), SEEK_SET)) return kEXIFErrSeek;
  uint32_t got = 0;
  // The count is checked as well as the result, so a read that stops early at the end of the file
  // is an error.
  if (!vtfread(file, buffer, size, &got) || got != size) return kEXIFErrShortRead;
  return 0;
}

int EXIFReadLongAt(VTFILE* file, uint64_t offset, bool bigEndian, int32_t* out) {
  if (!out) return kEXIFErrNullOrTooLong;
  uint8_t b[4];
  if (int err = EXIFReadAt(file, offset, b, 4)) return err;
  *out = EXIFGetLong(b, bigEndian);
  return 0;
}

int EXIFReadULongAt(VTFILE* file, uint64_t offset, bool bigEndian, uint32_t* out) {
  if (!out) return kEXIFErrNullOrTooLong;
  uint8_t b[4];
  if (int err = EXIFReadAt(file, offset, b, 4)) return err;
  *out = EXIFGetULong(b, bigEndian);
  return 0;
}

int EXIFReadShortAt(VTFILE* file, uint64_t offset, bool bigEndian, int16_t* out) {
  if (!out) return kEXIFErrNullOrTooLong;
  uint8_t b[2];
  if (int err = EXIFReadAt(file, offset, b, 2)) return err;
  *out = EXIFGetShort(b, bigEndian);
  return 0;
}

int EXIFReadUShortAt(VTFILE* file, uint64_t offset, bool bigEndian, uint16_t* out) {
  if (!out) return kEXIFErrNullOrTooLong;
  uint8_t b[2];
  if (int err = EXIFReadAt(file, offset, b, 2)) return err;
  *out = EXIFGetUShort(b, bigEndian);
  return 0;
}

int EXIFReadRationalAt(VTFILE* file, uint64_t offset, bool bigEndian, uint32_t* numerator,
                       uint32_t* denominator) {
  if (!numerator || !denominator) return kEXIFErrNullOrTooLong;
  uint8_t b[8];
  // Both halves come from one read, so the caller gets either the whole pair or neither number.
  if (int err = EXIFReadAt(file, offset, b, 8)) return err;
  *numerator = EXIFGetULong(b, bigEndian);
  *denominator = EXIFGetULong(b + 4, bigEndian);
  return 0;
}

int EXIFReadSRationalAt(VTFILE* file, uint64_t offset, bool bigEndian, int32_t* numerator,
                        int32_t* denominator) {
  if (!numerator || !denominator) return kEXIFErrNullOrTooLong;
  uint8_t b[8];
  if (int err = EXIFReadAt(file, offset, b, 8)) return err;
  *numerator = EXIFGetLong(b, bigEndian);
  *denominator = EXIFGetLong(b + 4, bigEndian);
  return 0;
}

int EXIFReadRationalAsFloatAt(VTFILE* file, uint64_t offset, bool bigEndian, float* out) {
  if (!out) return kEXIFErrNullOrTooLong;
  // As the halves are signed, a stored FF FF FF FF over 1 gives -1. The division is done in
  // double, which holds any 32-bit integer exactly where a float would round it first.
  int32_t num = 0, den = 0;
  if (int err = EXIFReadSRationalAt(file, offset, bigEndian, &num, &den)) return err;
  *out = den == 0 ? 0.0f : static_cast<float>(double(num) / double(den));
  return 0;
}

int EXIFReadStringAt(VTFILE* file, uint64_t offset, uint32_t count, char* buffer,
                     uint32_t maxLength) {
  if (!buffer) return kEXIFErrNullOrTooLong;
  // The sum is made in 64 bits because a maxLength of 0xFFFFFFFF would wrap to 0.
  const uint64_t want = std::min<uint64_t>(count, uint64_t(maxLength) + 1);
  buffer[0] = 0;
  if (want == 0) return 0;
  if (int err = EXIFReadAt(file, offset, buffer, static_cast<uint32_t>(want))) {
    // The failed read may already have overwritten the terminator set above.
    buffer[0] = 0;
    return err;
  }
  // With maxLength 31, a count of 20 puts the zero at index 20, behind the bytes read. A count of
  // 40 reads 32 bytes and the zero replaces the last of them, at index 31.
  buffer[want <= maxLength ? want : maxLength] = 0;
  return 0;
}

int EXIFReadTextAt(VTFILE* file, uint64_t offset, uint32_t count, std::string& out) {
  if (count > kEXIFMaxTextCount) return kEXIFErrNullOrTooLong;
  // This comes before the file check, so an empty text succeeds even with a null file.
  if (count == 0) {
    out.clear();
    return 0;
  }
  if (!file) return kEXIFErrNullOrTooLong;
  // One seek is enough, as the reads below carry on from where the last one ended.
  if (offset > uint64_t(INT64_MAX) || !vtfseek(file, static_cast<int64_t>(offset), SEEK_SET))
    return kEXIFErrSeek;
  // Read in steps, so a count the file cannot hold costs one step, not a buffer of
  // the size a damaged entry claims.
  constexpr uint32_t kStep = 16 << 10;
  const uint32_t want = count;
  std::string text;
  while (text.size() < want) {
    const size_t at = text.size();
    // A count of 40000 is read as 16384, 16384 and 7232 bytes.
    const uint32_t n = std::min<uint32_t>(kStep, want - static_cast<uint32_t>(at));
    text.resize(at + n);
    uint32_t got = 0;
    // Text read so far is dropped and out keeps its old content, since it is swapped in only at
    // the end.
    if (!vtfread(file, text.data() + at, n, &got) || got != n) return kEXIFErrTextRead;
  }
  // The string's own terminator bounds the search when the value holds no zero byte.
  text.resize(std::strlen(text.c_str()));
  out.swap(text);
  return 0;
}

int EXIFReadIFDEntryAt(VTFILE* file, uint64_t offset, uint16_t* tag, uint16_t* type,
                       uint32_t* count, uint32_t* value, int32_t* signedValue, bool bigEndian) {
  uint8_t b[12];
  if (int err = EXIFReadAt(file, offset, b, 12)) return err;
  EXIFUnpackIFDEntry(b, tag, type, count, value, signedValue, bigEndian);
  return 0;
}

int EXIFFormatDateTime(const VTDateTime& date, char* buffer) {
  if (!buffer) return 0;
  // Clamped so the text always fits its 20 bytes, whatever the fields hold.
  auto clamp = [](long v, long hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  const int n = std::snprintf(buffer, 20, "%04ld:%02ld:%02ld %02ld:%02ld:%02ld",
                              clamp(date.year, 9999), clamp(date.month, 99), clamp(date.day, 99),
                              clamp(date.hour, 99), clamp(date.minute, 99),
                              clamp(date.second, 99));
  // snprintf answers a negative number on failure, which becomes 0 here.
  return n < 0 ? 0 : std::min(n, 19);
}

size_t EXIFTrimTrailingBlanks(char* text) {
  if (!text) return 0;
  size_t len = std::strlen(text);
  while (len > 0 && text[len - 1] == ' ') --len;
  text[len] = 0;
  return len;
}

void EXIFWriteGPSCoordinate(void* dest, double degrees, bool bigEndian) {
  auto* b = static_cast<uint8_t*>(dest);
  // The sign travels in the reference; a value that is no angle writes 0.
  degrees = std::fabs(degrees);
  // This must come before the cast to int32_t, which is undefined for NaN, infinity or a number
  // too large. NaN needs the isfinite test, as it compares false with 360.
  if (!std::isfinite(degrees) || degrees > 360.0) degrees = 0.0;
  const int32_t d = static_cast<int32_t>(degrees);
  // Minutes are counted in units of 1/100000 and carry the whole fraction, so seconds stay 0. For
  // 48.8584 degrees, d is 48 and the minutes are 51.504, written as 5150400 over 100000. Adding
  // 0.5 below rounds a product that lands just under the whole number.
  const double minutes = (degrees - d) * 60.0 * 100000.0;
  const uint32_t rationals[3][2] = {
      {static_cast<uint32_t>(d) * 100000u, 100000u},
      {static_cast<uint32_t>(minutes + 0.5), 100000u},
      {0u, 100000u}};
  for (int i = 0; i < 3; ++i) EXIFPutRational(b + 8 * i, rationals[i], bigEndian);
}
