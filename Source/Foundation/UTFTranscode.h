// Strict buffer-to-buffer conversion between UTF-16 code units (machine order)
// and UTF-8. The converters advance both cursors; after an error the source cursor
// stands on the first unit of the character that was not converted.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t {
  kUTFConversionOK = 0,
  kUTFSourceExhausted = 1,
  kUTFTargetExhausted = 2,
  kUTFSourceIllegal = 3,
};

enum : int32_t { kUTFStrict = 0, kUTFLenient = 1 };

int32_t TranscodeUTF16ToUTF8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                             uint8_t* targetEnd, int32_t mode = kUTFStrict);
int32_t TranscodeUTF8ToUTF16(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                             uint16_t* targetEnd, int32_t mode = kUTFStrict);
// Whether `length` (1 to 4) bytes form one well-formed UTF-8 character.
bool IsWellFormedUTF8Sequence(const uint8_t* bytes, size_t length);

// The names the text utilities call them by.
inline int32_t ConvertUTF16UnitsToUTF8(const uint16_t** source, const uint16_t* sourceEnd,
                                       uint8_t** target, uint8_t* targetEnd, int32_t flags) {
  return TranscodeUTF16ToUTF8(source, sourceEnd, target, targetEnd, flags);
}
inline int32_t ConvertUTF8ToUTF16Units(const uint8_t** source, const uint8_t* sourceEnd,
                                       uint16_t** target, uint16_t* targetEnd, int32_t flags) {
  return TranscodeUTF8ToUTF16(source, sourceEnd, target, targetEnd, flags);
}
