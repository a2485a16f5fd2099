/*
 * Converts between UTF-16 and UTF-8 one character at a time, stopping at the first character that
 * is cut off, malformed or too large for the space left. Both converters work on local cursors and
 * store them back at the end, whatever the result. The target thus holds whole characters only,
 * and a caller can go on from the stored positions. The mode argument has no effect.
 */
#include "Foundation/UTFTranscode.h"

bool IsWellFormedUTF8Sequence(const uint8_t* bytes, size_t length) {
  if (!bytes || length < 1 || length > 4) return false;
  uint8_t lead = bytes[0];
  // The loop starts at the third byte because the limits of the second depend on the lead byte.
  for (size_t i = 2; i < length; ++i)
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return false;
  if (length >= 2) {
    uint8_t b = bytes[1];
    if (b > 0xBF) return false;
    // After E0 or F0 a lower second byte would encode a value that fits a shorter form; after F4 a
    // higher one would pass U+10FFFF.
    switch (lead) {
      case 0xE0: if (b < 0xA0) return false; break;
      case 0xF0: if (b < 0x90) return false; break;
      case 0xF4: if (b > 0x8F) return false; break;
      default: if (b < 0x80) return false;
    }
  }
  // 80 to BF are continuation bytes, and C0 and C1 could only begin an overlong form.
  if (lead >= 0x80 && lead < 0xC2) return false;
  if (lead > 0xF4) return false;
  // A lead byte must announce exactly this many bytes.
  size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return expected == length;
}

int32_t TranscodeUTF16ToUTF8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                             uint8_t* targetEnd, int32_t /*mode*/) {
  const uint16_t* s = *source;
  uint8_t* t = *target;
  int32_t result = kUTFConversionOK;
  while (s < sourceEnd) {
    const uint16_t* start = s;
    uint32_t c = *s++;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate at the very end may have its partner in the next buffer, so it is
      // reported as exhausted, not illegal.
      if (s >= sourceEnd) {
        s = start;
        result = kUTFSourceExhausted;
        break;
      }
      uint32_t c2 = *s;
      if (c2 < 0xDC00 || c2 > 0xDFFF) {
        s = start;
        result = kUTFSourceIllegal;
        break;
      }
      // D83D DE00 gives F400 + 200 + 10000 = 1F600.
      c = ((c - 0xD800) << 10) + (c2 - 0xDC00) + 0x10000;
      ++s;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      s = start;
      result = kUTFSourceIllegal;
      break;
    }
    int n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Room for the whole character is checked before the first byte is written.
    if (targetEnd - t < n) {
      s = start;
      result = kUTFTargetExhausted;
      break;
    }
    static const uint8_t kMark[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    // Fills from the last byte backwards, six bits at a time: 20AC gives AC, then 82, and the lead
    // becomes E0 | 2 = E2.
    for (int i = n - 1; i > 0; --i) {
      t[i] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      c >>= 6;
    }
    t[0] = static_cast<uint8_t>(kMark[n] | c);
    t += n;
  }
  *source = s;
  *target = t;
  return result;
}

int32_t TranscodeUTF8ToUTF16(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                             uint16_t* targetEnd, int32_t /*mode*/) {
  const uint8_t* s = *source;
  uint16_t* t = *target;
  int32_t result = kUTFConversionOK;
  while (s < sourceEnd) {
    uint8_t lead = *s;
    // A stray continuation byte counts as a single-byte character here and is then refused by the
    // sequence check.
    int extra = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    if (extra >= sourceEnd - s) {
      result = kUTFSourceExhausted;
      break;
    }
    if (!IsWellFormedUTF8Sequence(s, static_cast<size_t>(extra) + 1)) {
      result = kUTFSourceIllegal;
      break;
    }
    // The shifted mask keeps the lead's payload bits: 1F, 0F or 07 for one, two or three further
    // bytes.
    uint32_t c = extra == 0 ? lead : (lead & (0x3Fu >> extra));
    for (int i = 1; i <= extra; ++i) c = (c << 6) | (s[i] & 0x3F);
    if (t >= targetEnd) {
      result = kUTFTargetExhausted;
      break;
    }
    if (c <= 0xFFFF) {
      // The sequence check lets ED A0 80 through, which decodes to D800, so surrogate values are
      // turned away here.
      if (c >= 0xD800 && c <= 0xDFFF) {
        result = kUTFSourceIllegal;
        break;
      }
      *t++ = static_cast<uint16_t>(c);
    } else {
      if (targetEnd - t < 2) {
        result = kUTFTargetExhausted;
        break;
      }
      c -= 0x10000;
      *t++ = static_cast<uint16_t>(0xD800 + (c >> 10));
      *t++ = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    }
    s += extra + 1;
  }
  *source = s;
  *target = t;
  return result;
}
