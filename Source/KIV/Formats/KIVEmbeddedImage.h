// The bytes of an embedded thumbnail or preview, whatever form the record keeps it in
// (one run of the file, runs joined, base64 text decoded: Records/KIVEmbeddedRuns.h),
// and the walks that find the two kinds not kept as one run: a FlashPix screen nail
// spread over APP2 segments and a base64 thumbnail of an XMP packet. Every loader of
// an embedded image (cell, preview, extraction, sktool) reads it through here, so the
// forms are read alike. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Records/KIVEmbeddedRuns.h"

class KIVBitmapBase;

// Reads n bytes at pos; false when the file does not hold them.
using KIVEmbeddedRead = std::function<bool(uint64_t pos, uint8_t* out, uint32_t n)>;

// Base64 text decoded, at most `cap` bytes. Between the characters, white space and
// the XML character references of line ends (&#xA; &#10; &#xD; &#13;) are skipped, as
// XMP writers break the text so; any other byte, a bad end or more than `cap` bytes
// is false.
bool KIVDecodeBase64Text(const uint8_t* text, size_t n, std::vector<uint8_t>* out, size_t cap = kKIVMaxEmbeddedImageBytes);

// The image at offset/length of a file of `fileSize` bytes: its runs joined (and
// decoded), or the one run when the list does not apply to `offset`. With `prefix`,
// only the first `prefix` bytes of it (measuring a frame needs no more). False when a
// run lies past the end of the file, a read fails, joined runs hold more than the cap,
// or they give other than `length` bytes.
bool KIVJoinEmbeddedImage(const KIVEmbeddedRead& read, uint64_t fileSize, uint32_t offset, uint32_t length,
                          const KIVEmbeddedRuns& form, std::vector<uint8_t>* out, uint32_t prefix = 0);

// The same from the file at `path`: kKIVOK, kKIVFileError (the file does not hold it)
// or kKIVBadArgument (no such image).
int KIVReadEmbeddedImage(const std::string& path, uint32_t offset, uint32_t length, const KIVEmbeddedRuns& form,
                         std::vector<uint8_t>* out);

// Decodes the JPEG at offset/length (in whichever form) into the bitmap, at the
// target size as KIVBasicJPEGLoadImage does.
int KIVLoadEmbeddedJPEG(const std::string& path, uint32_t offset, uint32_t length, const KIVEmbeddedRuns& form,
                        KIVBitmapBase* bitmap, int32_t targetSize);

// An embedded JPEG found by one of the walks: its place in the record's form and its frame.
struct KIVFoundEmbeddedJPEG {
  uint32_t offset = 0, length = 0;
  KIVEmbeddedRuns runs;  // empty when it is one run
  uint16_t width = 0, height = 0;
};

// The JPEG of a FlashPix screen nail (Kodak and others keep it so): `list` is the APP2
// segment of the contents list at file position `listPos` (from its marker, whole),
// and the stream's data segments follow it among the APPn segments up to the image
// data. A stream's segments each carry their offset in the stream; bytes a segment
// repeats are skipped. The JPEG is from the stream's first FF D8 FF to its end. False
// when there is none, the stream is cut or larger than the cap, or no frame is found.
bool KIVFindFlashPixScreenNail(const KIVEmbeddedRead& read, uint64_t fileSize, uint64_t listPos,
                               const std::vector<uint8_t>& list, KIVFoundEmbeddedJPEG* out);

// The JPEG thumbnail of an XMP packet (xmpGImg:image of an xmp:Thumbnails item,
// base64) whose bytes lie at `packetPos` of the file: false when the packet has none,
// its text does not decode, or the bytes are no JPEG with a frame.
bool KIVFindXMPThumbnail(const uint8_t* packet, size_t n, uint64_t packetPos, KIVFoundEmbeddedJPEG* out);
// The same of the packet of `length` bytes at `pos` of a file of `fileSize` bytes; a
// packet past the file's end or larger than 16 MiB is not read.
bool KIVReadXMPThumbnail(const KIVEmbeddedRead& read, uint64_t fileSize, uint64_t pos, uint32_t length,
                         KIVFoundEmbeddedJPEG* out);
