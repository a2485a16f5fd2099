// Reads the gamma, white point and primaries that an embedded ICC profile
// declares, for the image-info record's description of the colour space. The
// profile bytes come from outside images: every read is checked against the bytes
// given. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Status of ReadICCProfilePrimaries.
enum : int {
  kICCPrimariesOK = 0,
  kICCPrimariesBadProfile = 10,  // cut short or inconsistent
};

// Positions in the nine output numbers.
enum : int {
  kICCGamma = 0,
  kICCWhiteX, kICCWhiteY,
  kICCRedX, kICCRedY,
  kICCGreenX, kICCGreenY,
  kICCBlueX, kICCBlueY,
  kICCPrimariesCount
};

// Sets x = X / (X + Y + Z) and y = Y / (X + Y + Z) from the three big-endian signed
// 15.16 numbers at xyz (12 bytes, which the caller has checked are there); leaves
// both outputs unchanged when the sum is 0.
void XYZToChromaticity(const uint8_t* xyz, float& x, float& y);

// Fills `primaries` (gamma; white x, y; red x, y; green x, y; blue x, y) from the
// profile's "gTRC" (a one-entry "curv"), "wtpt", "rXYZ", "gXYZ" and "bXYZ" tags;
// numbers whose tag is absent or of another form keep their values. Answers
// kICCPrimariesOK, or kICCPrimariesBadProfile when the declared size exceeds the
// bytes, the tag table does not fit, or one of those tags lies outside the declared
// size or is too short for what it holds; numbers read before then stay set.
int ReadICCProfilePrimaries(float primaries[kICCPrimariesCount], const void* profile, size_t length);
