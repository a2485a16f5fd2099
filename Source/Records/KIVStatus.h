// Status codes of the image library and four-character type codes. Every KIV entry
// point answers one of these integers; 0 is success. Plain constants, any thread.
// Their words are in KIV/KIVStatusText.h, which knows the codes of every layer.
#pragma once

#include <cstdint>
#include <string>

enum : int {
  kKIVOK = 0,
  kKIVBadArgument = 1,          // null pointer, index out of range, unregistered type, missing procedure
  kKIVUnsupportedFile = 2,      // no module accepts the file
  kKIVUnsupportedVariant = 3,   // a variant the module does not handle
  kKIVFileError = 5,            // status unreadable, 4 GiB or more, cannot open
  kKIVCannotMakeWritable = 6,
  kKIVOutOfMemory = 7,
  kKIVException = 8,            // an exception caught at the entry point
  kKIVBadFormat = 9,            // content not in the module's format, or damaged
  kKIVBadJPEGData = 10,
  kKIVEncodeFailed = 11,
  kKIVNoThumbnail = 13,
  kKIVNoPreviewNoDecoder = 14,
  kKIVBadProfileIndex = 15,
  kKIVProfileAlreadyPresent = 16,
  kKIVMaskedProfileChunks = 17,
  kKIVInfoNotRead = 20,
  kKIVReentered = 21,           // a thread asked for a record lock it already holds
  kKIVFolderNotModifiable = 22, // a save into a read-only folder or a protected camera card
  kKIVTypeChanged = 0xA001,     // GetImageInfo only: the record's type changed, read again
};

// Four-character code from a text of exactly four characters ("PEF " keeps its space).
constexpr uint32_t KIVFourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// The four characters of a code, most significant byte first.
inline std::string KIVFourCCToString(uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = char((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

// "????": an unknown type, or a record whose reading failed. Never a module's code.
constexpr uint32_t kKIVUnknownType = KIVFourCC("????");
constexpr uint32_t kKIVProxyType = KIVFourCC("PRXY");
constexpr uint32_t kKIVJPEGType = KIVFourCC("JPEG");
constexpr uint32_t kKIVTIFFType = KIVFourCC("TIFF");
constexpr uint32_t kKIVDNGType = KIVFourCC("ADNG");
constexpr uint32_t kKIVORFType = KIVFourCC("OORF");

// Capability bits of a module's descriptor.
enum : uint32_t {
  kKIVCanRotate = 1u << 0,
  kKIVCanCrop = 1u << 1,
  kKIVCanTag = 1u << 2,
  kKIVMayHaveSounds = 1u << 3,
  kKIVIPTCInFile = 1u << 4,
  kKIVShowsThumbnail = 1u << 5,
  kKIVPreviewable = 1u << 6,
  kKIVRawPreview = 1u << 7,
  kKIVDecodable = 1u << 8,
  kKIVNeverDecodable = 1u << 9,
  kKIVSavesBitmaps = 1u << 10,
  kKIVMovie = 1u << 11,
  kKIVCameraRaw = 1u << 12,
  kKIVCopyWritesMetadata = 1u << 13,
  kKIVXMPInFile = 1u << 14,
};

// Where a type's IPTC/XMP lives.
enum : int16_t {
  kKIVMetadataInFile = 1,
  kKIVMetadataRawWithSidecar = 2,
  kKIVMetadataSidecarOnly = 3,
  kKIVMetadataNone = 4,
};

// Files of this size or more are beyond the library (they become proxy records).
constexpr uint64_t kKIVMaxFileSize = 0x100000000ull;
