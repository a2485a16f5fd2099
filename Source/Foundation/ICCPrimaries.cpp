#include "Foundation/ICCPrimaries.h"

namespace {

constexpr uint64_t kTagCountOffset = 128;
constexpr uint64_t kTagTableOffset = 132;
constexpr uint64_t kTagEntrySize = 12;
// Type signature, 4 reserved bytes, then X, Y, Z.
constexpr uint64_t kXYZTagMinSize = 20;
// Type signature, 4 reserved bytes, entry count, one 16-bit entry.
constexpr uint64_t kCurvCountEnd = 12;
constexpr uint64_t kOneEntryCurvSize = 14;

constexpr uint32_t Sig(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// Callers check offset + 4 (or + 2) against the length first.
uint32_t GetU32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>((static_cast<uint16_t>(p[0]) << 8) | p[1]); }

}  // namespace

void XYZToChromaticity(const uint8_t* xyz, float& x, float& y) {
  // The common 1/65536 scale cancels out, so the integers serve directly and a zero
  // sum is detected exactly.
  const int64_t X = static_cast<int32_t>(GetU32(xyz));
  const int64_t Y = static_cast<int32_t>(GetU32(xyz + 4));
  const int64_t Z = static_cast<int32_t>(GetU32(xyz + 8));
  const int64_t sum = X + Y + Z;
  if (sum == 0) return;
  x = static_cast<float>(static_cast<double>(X) / static_cast<double>(sum));
  y = static_cast<float>(static_cast<double>(Y) / static_cast<double>(sum));
}

int ReadICCProfilePrimaries(float primaries[kICCPrimariesCount], const void* profile, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(profile);
  const uint64_t byteLength = length;
  if (primaries == nullptr || bytes == nullptr || byteLength < kTagTableOffset) return kICCPrimariesBadProfile;

  const uint64_t declaredSize = GetU32(bytes);
  if (declaredSize > byteLength) return kICCPrimariesBadProfile;
  const uint64_t tagCount = GetU32(bytes + kTagCountOffset);
  if (kTagTableOffset + kTagEntrySize * tagCount > byteLength) return kICCPrimariesBadProfile;

  for (uint64_t i = 0; i < tagCount; ++i) {
    const uint8_t* entry = bytes + kTagTableOffset + kTagEntrySize * i;
    const uint32_t signature = GetU32(entry);
    const uint64_t offset = GetU32(entry + 4);
    const uint64_t size = GetU32(entry + 8);

    int xIndex = -1;
    bool isGamma = false;
    switch (signature) {
      case Sig("wtpt"): xIndex = kICCWhiteX; break;
      case Sig("rXYZ"): xIndex = kICCRedX; break;
      case Sig("gXYZ"): xIndex = kICCGreenX; break;
      case Sig("bXYZ"): xIndex = kICCBlueX; break;
      case Sig("gTRC"): isGamma = true; break;
      default: continue;
    }
    // The declared size is at most the byte length, so everything inside it can be
    // read; the tag's own size bounds what it may hold.
    if (offset + size > declaredSize || size < 4) return kICCPrimariesBadProfile;
    const uint8_t* data = bytes + offset;
    const uint32_t type = GetU32(data);

    if (xIndex >= 0) {
      if (type != Sig("XYZ ")) continue;
      if (size < kXYZTagMinSize) return kICCPrimariesBadProfile;
      XYZToChromaticity(data + 8, primaries[xIndex], primaries[xIndex + 1]);
    } else if (isGamma) {
      if (type != Sig("curv")) continue;
      if (size < kCurvCountEnd) return kICCPrimariesBadProfile;
      if (GetU32(data + 8) != 1) continue;
      if (size < kOneEntryCurvSize) return kICCPrimariesBadProfile;
      primaries[kICCGamma] = static_cast<float>(GetS16(data + 12)) / 256.0f;
    }
  }
  return kICCPrimariesOK;
}
