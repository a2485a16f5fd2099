#include "KIV/Formats/KIVJPEG.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVJPEGCopy.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVProxy.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"

namespace {

constexpr uint32_t kHeaderProbeSize = 512;
constexpr uint32_t kAPPPayloadProbe = 64;
constexpr char kXMPNamespace[] = "http://ns.adobe.com/xap/1.0/";
constexpr size_t kXMPNamespaceLength = 28;
constexpr size_t kXMPCompareLength = 23;  // all but the version part
constexpr uint16_t kMaxICCChunks = 64;
// Far above any profile a camera or editor embeds, far below what a header can claim.
constexpr uint32_t kMaxICCProfileSize = 8u << 20;

void SetIfZero(uint32_t& field, uint64_t value) {
  if (field == 0) field = static_cast<uint32_t>(value);
}

bool IsXMPIdentifier(const uint8_t* payload, size_t n) {
  return n >= kXMPNamespaceLength + 1 && std::memcmp(payload, kXMPNamespace, kXMPCompareLength) == 0;
}

bool IsICCIdentifier(const uint8_t* payload, size_t n) {
  return n >= 14 && std::memcmp(payload, "ICC_PROFILE\0", 12) == 0;
}

void ForgetProfile(KIVLocalImageInfoRec* L) {
  L->profileKind = 0;
  L->profileDescription = InternedString();
  L->profileDigest[0] = 0;
  L->iccProfileSize = 0;
  L->iccSegmentOffsets.Clear();
  L->iccSegmentCount = 0;
}

// The Photoshop APP13 segment at P of length L.
void ScanPhotoshopSegment(KIVPrefs* prefs, VTFILE* file, KIVLocalImageInfoRec* R, uint64_t P, uint32_t L) {
  const bool readFirst = prefs && prefs->readFirstIPTCRecordIfMultiple;
  if (!(readFirst && R->iptcDataOffset && R->iptcDataLength && R->iptcResourceOffset && R->iptcResourceHeaderSize)) {
    const uint32_t oldOffset = R->iptcDataOffset, oldLength = R->iptcDataLength;
    const uint32_t oldTIFFOffset = R->iptcOffset, oldTIFFLength = R->iptcLength;
    R->iptcDataOffset = R->iptcDataLength = 0;
    R->iptcOffset = R->iptcLength = 0;
    EXIFParsePhotoshopResources(prefs, file, P + 18, P + L + 2, R);
    if (R->iptcDataOffset && R->iptcDataLength) {
      R->photoshopSegmentOffset = static_cast<uint32_t>(P);
      R->photoshopSegmentSize = L + 2;
    } else {
      R->iptcDataOffset = oldOffset;
      R->iptcDataLength = oldLength;
      R->iptcOffset = oldTIFFOffset;
      R->iptcLength = oldTIFFLength;
      if (R->photoshopSegmentOffset == 0 || R->photoshopSegmentSize == 0) {
        R->photoshopSegmentOffset = static_cast<uint32_t>(P);
        R->photoshopSegmentSize = L + 2;
      }
    }
  }
  ++R->photoshopSegmentCount;
  // Photoshop segments that follow one another are one block of resources that may
  // run on from one into the next: new segments go after the last of them.
  if (R->xmpSegmentOffset == P) R->xmpSegmentOffset = static_cast<uint32_t>(P + L + 2);
  if (R->iccInsertionOffset == P) R->iccInsertionOffset = static_cast<uint32_t>(P + L + 2);
  SetIfZero(R->xmpSegmentOffset, P + L + 2);
  SetIfZero(R->iccInsertionOffset, P + L + 2);
}

// The multi-picture index of the APP2 "MPF" segment at P of length L: the first
// image it marks as a large thumbnail (a camera's VGA or full-HD rendering behind
// the photo) is the preview. Other kinds (a gain map, a second view) are not. The
// index is read within its segment; its offsets count from its TIFF header.
void ScanMultiPictureIndex(VTFILE* file, KIVLocalImageInfoRec* R, uint64_t P, uint32_t L) {
  if (R->previewOffset || L < 2 + 4 + 8 + 2) return;
  const uint64_t tiff = P + 8, end = P + 2 + L;
  uint8_t h[8];
  if (EXIFReadAt(file, tiff, h, sizeof h)) return;
  bool be = false;
  if (h[0] == 'M' && h[1] == 'M') be = true;
  else if (h[0] != 'I' || h[1] != 'I') return;
  if (EXIFGetUShort(h + 2, be) != 42) return;
  const uint64_t ifd = tiff + EXIFGetULong(h + 4, be);
  uint8_t c[2];
  if (ifd + 2 > end || EXIFReadAt(file, ifd, c, 2)) return;
  const uint16_t count = EXIFGetUShort(c, be);
  if (count == 0 || ifd + 2 + 12ull * count > end) return;
  uint64_t entries = 0;
  uint32_t entriesLength = 0;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t e[12];
    if (EXIFReadAt(file, ifd + 2 + 12ull * i, e, sizeof e)) return;
    // MPEntry: 16 bytes an image, UNDEFINED.
    if (EXIFGetUShort(e, be) == 0xB002 && EXIFGetUShort(e + 2, be) == 7) {
      entriesLength = EXIFGetULong(e + 4, be);
      entries = tiff + EXIFGetULong(e + 8, be);
    }
  }
  if (entriesLength < 32 || entriesLength % 16 || entries + entriesLength > end) return;
  // The first entry is the photo itself.
  for (uint32_t k = 1; k < entriesLength / 16; ++k) {
    uint8_t m[16];
    if (EXIFReadAt(file, entries + 16ull * k, m, sizeof m)) return;
    const uint32_t type = EXIFGetULong(m, be) & 0xFFFFFF, size = EXIFGetULong(m + 4, be), offset = EXIFGetULong(m + 8, be);
    if ((type != 0x010001 && type != 0x010002) || !size || !offset) continue;
    const uint64_t at = tiff + offset;
    uint16_t w = 0, hgt = 0;
    if (at > UINT32_MAX || KIVBasicJPEGGetSize(file, at, &w, &hgt) != kKIVOK || !w || !hgt) continue;
    R->previewOffset = static_cast<uint32_t>(at);
    R->previewLength = size;
    R->previewJPEGWidth = w;
    R->previewJPEGHeight = hgt;
    R->previewFound = R->previewLengthExact = true;
    return;
  }
}

// The FlashPix extension of Kodak and some other cameras: APP2 "FPXR" segments, a
// contents list that names the streams, then each stream's data. The "Screen Nail"
// stream holds a JPEG rendering after a small header; it is the preview, kept as the
// runs of its segments when it is spread over several (KIVEmbeddedImage.h).
// The list at P of length L; the data segments follow it before the image data.
void ScanFlashPixScreenNail(VTFILE* file, KIVLocalImageInfoRec* R, uint64_t P, uint32_t L) {
  if (R->previewOffset) return;
  std::vector<uint8_t> list(L + 2);
  const int64_t size = EXIFGetFileSize(file, R);
  if (size <= 0 || EXIFReadAt(file, P, list.data(), L + 2)) return;
  auto read = [file](uint64_t pos, uint8_t* bytes, uint32_t n) { return EXIFReadAt(file, pos, bytes, n) == 0; };
  KIVFoundEmbeddedJPEG found;
  if (!KIVFindFlashPixScreenNail(read, uint64_t(size), P, list, &found)) return;
  R->previewOffset = found.offset;
  R->previewLength = found.length;
  R->previewRuns = std::move(found.runs);
  R->previewJPEGWidth = found.width;
  R->previewJPEGHeight = found.height;
  R->previewFound = true;
  // The stream states its size: no trailer is to be taken off it.
  R->previewLengthExact = true;
}

// One APPn segment at P; 0 or a read error.
int ScanAPPSegment(KIVPrefs* prefs, VTFILE* file, KIVLocalImageInfoRec* R, uint8_t code, uint64_t P, uint32_t L) {
  uint8_t payload[kAPPPayloadProbe] = {};
  const uint32_t n = std::min<uint32_t>(kAPPPayloadProbe, L - 2);
  if (n) {
    if (int err = EXIFReadAt(file, P + 4, payload, n)) return err;
  }
  const bool exif = n >= 4 && std::memcmp(payload, "Exif", 4) == 0;
  const bool xmp = IsXMPIdentifier(payload, n);
  const bool icc = IsICCIdentifier(payload, n);

  if (code == 0xE2 && n >= 4 && std::memcmp(payload, "MPF\0", 4) == 0) ScanMultiPictureIndex(file, R, P, L);
  if (code == 0xE2 && n >= 7 && std::memcmp(payload, "FPXR\0", 5) == 0 && payload[6] == 1)
    ScanFlashPixScreenNail(file, R, P, L);
  // A JFIF extension of code 0x10 holds a JPEG thumbnail; the other codes bare pixels.
  // The segment counts as any other for the places of inserted segments.
  if (code == 0xE0 && n >= 6 && std::memcmp(payload, "JFXX\0", 5) == 0 && payload[5] == 0x10 && L > 8 &&
      !R->jfxxThumbOffset) {
    R->jfxxThumbOffset = static_cast<uint32_t>(P + 10);
    R->jfxxThumbLength = L - 8;
  }
  if (code == 0xE0 && L >= 16 && n >= 10 && std::memcmp(payload, "JFIF\0", 5) == 0) {
    R->jfifDataOffset = static_cast<uint32_t>(P + 4);
    const uint8_t unit = payload[7];
    if (unit == 1 || unit == 2) {
      R->resolutionUnit = unit;
      R->resolution = static_cast<int16_t>(std::min<uint16_t>(EXIFGetUShort(payload + 8, true), 32767));
      R->resolutionStated = R->resolution > 0;
    }
    R->isUntouchedCameraFile = false;
  } else if (code == 0xE1 && exif) {
    R->exifSegmentOffset = static_cast<uint32_t>(P);
    R->exifSegmentSize = L + 2;
    if (n >= 14) {
      const bool be = payload[6] == 'M';
      R->bigEndian = be;
      const uint32_t ifd0 = EXIFGetULong(payload + 10, be);
      uint32_t exifIFD = 0, next = 0;
      // A damaged EXIF block leaves the rest of the header readable.
      if (EXIFParseExifIFD(prefs, file, P + 10, ifd0, be, R, &exifIFD, &next, true, false) == 0) {
        // Read as the main image's, so that its pixel dimensions are the EXIF pixel size.
        if (exifIFD) {
          // A writer may nest a second Exif IFD in the first, holding the rest of the
          // values (the sub-seconds): it is read too, once; the first stays the one
          // edits use.
          uint32_t nested = 0;
          const uint32_t entryPos = R->exifIFDEntryPos;
          EXIFParseExifIFD(prefs, file, P + 10, exifIFD, be, R, &nested, nullptr, true, false);
          R->exifIFDEntryPos = entryPos;
          if (nested && nested != exifIFD && nested != ifd0)
            EXIFParseExifIFD(prefs, file, P + 10, nested, be, R, nullptr, nullptr, false, false);
        }
        if (next && next != ifd0) EXIFParseExifIFD(prefs, file, P + 10, next, be, R, nullptr, nullptr, false, true);
      }
    }
  } else if (code == 0xE1 && xmp && L >= 2 + kXMPNamespaceLength + 1) {
    const bool readFirst = prefs && prefs->readFirstIPTCRecordIfMultiple;
    if (!(readFirst && R->xmpPacketOffset)) {
      R->xmpSegmentOffset = static_cast<uint32_t>(P);
      R->xmpSegmentSize = L + 2;
      R->xmpPacketOffset = static_cast<uint32_t>(P + 4 + kXMPNamespaceLength + 1);
      R->xmpPacketLength = static_cast<uint32_t>(L - 2 - (kXMPNamespaceLength + 1));
      SetIfZero(R->photoshopSegmentOffset, P);
    }
  } else if (code == 0xE2 && icc && L >= 16) {
    R->iccSegmentBytes += L + 2;
    if (payload[12] == 1) {
      SetIfZero(R->photoshopSegmentOffset, P);
      SetIfZero(R->xmpSegmentOffset, P);
      R->profileKind = 1;
      R->iccInsertionOffset = static_cast<uint32_t>(P);
      R->iccSegmentOffsets[0] = static_cast<uint32_t>(P);
      R->iccSegmentCount = 1;
      if (payload[13] < 2) {
        R->iccProfileSize = L - 16;
      } else {
        uint32_t size = 0;
        if (int err = EXIFReadULongAt(file, P + 18, true, &size)) return err;
        R->iccProfileSize = size;
      }
    } else if (R->iccSegmentCount < kMaxICCChunks) {
      R->iccSegmentOffsets[R->iccSegmentCount++] = static_cast<uint32_t>(P);
    }
  } else if (code == 0xE9 && (exif || xmp)) {
    (exif ? R->maskedExifSegmentOffset : R->maskedXMPSegmentOffset) = static_cast<uint32_t>(P);
  } else if (code == 0xEA && icc && L > 18) {
    if (R->maskedICCSegmentCount < kMaxICCChunks)
      R->maskedICCSegmentOffsets[R->maskedICCSegmentCount++] = static_cast<uint32_t>(P);
  } else if (code == 0xED && n >= 14 && std::memcmp(payload, "Photoshop 3.0\0", 14) == 0) {
    ScanPhotoshopSegment(prefs, file, R, P, L);
  } else {
    SetIfZero(R->photoshopSegmentOffset, P);
    SetIfZero(R->xmpSegmentOffset, P);
    SetIfZero(R->iccInsertionOffset, P);
  }
  return kKIVOK;
}

// Whether a picture of w x h is the frame W x H scaled: its sides are whole
// pixels, so each may be off by rounding.
bool SameShape(int64_t w, int64_t h, int64_t W, int64_t H) {
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return false;
  // |h - w*H/W| <= 1.5 and |w - h*W/H| <= 1.5, in whole numbers.
  return 2 * std::llabs(h * W - w * H) <= 3 * std::max(W, H);
}

// Embedded thumbnail and preview that no longer describe the frame are dropped. A
// thumbnail is judged by its own frame: one turned against the photo's is stale;
// one of the photo's shape is right whatever the EXIF pixel size says (software that
// resizes a photo regenerates it, and may drop or zero that size); one of another
// shape (a camera's letterboxed 160x120) is right only while the EXIF pixel size
// shows the frame unchanged or only scaled.
void CheckEmbeddedImages(KIVLocalImageInfoRec* R, int64_t fileSize, VTFILE* file) {
  const int32_t W = R->imageWidth, H = R->imageHeight;
  const bool landscape = H < W;
  // A place that runs past the end of the file holds no whole picture.
  auto within = [&](uint64_t offset, uint64_t length) { return fileSize > 0 && offset + length <= uint64_t(fileSize); };
  // A preview of runs is within the file when each of its runs is.
  auto previewWithin = [&] {
    if (!R->previewRuns.AppliesTo(R->previewOffset)) return within(R->previewOffset, R->previewLength);
    for (const KIVEmbeddedRuns::Run& r : R->previewRuns.runs)
      if (!within(r.offset, r.length)) return false;
    return true;
  };
  if (R->thumbJPEGOffset && !within(R->thumbJPEGOffset, R->thumbJPEGLength)) {
    R->thumbJPEGOffset = R->thumbJPEGLength = 0;
    R->thumbWidth = R->thumbHeight = 0;
  }
  if (R->previewOffset && !previewWithin()) {
    R->previewOffset = R->previewLength = 0;
    R->previewJPEGWidth = R->previewJPEGHeight = 0;
  }
  if (R->thumbJPEGOffset && ((R->thumbHeight < R->thumbWidth) != landscape)) {
    R->thumbJPEGOffset = R->thumbJPEGLength = 0;
    R->thumbWidth = R->thumbHeight = 0;
  }
  if (R->previewOffset && ((R->previewJPEGHeight < R->previewJPEGWidth) != landscape)) {
    R->previewOffset = R->previewLength = 0;
    R->previewJPEGWidth = R->previewJPEGHeight = 0;
  }
  const bool sameSize = W == R->mainWidth && H == R->mainHeight;
  const bool scaled = SameShape(W, H, R->mainWidth, R->mainHeight);
  const bool thumbFits = SameShape(R->thumbWidth, R->thumbHeight, W, H);
  if (R->thumbJPEGOffset && !sameSize && !scaled && !thumbFits) {
    R->thumbJPEGOffset = R->thumbJPEGLength = 0;
    R->thumbWidth = R->thumbHeight = 0;
  }
  // An uncompressed EXIF thumbnail (a strip of pixels) is no JPEG the thumbnail loader
  // decodes: it is not offered, and the JFIF extension's or the XMP's may stand in.
  if (R->thumbStripLength && !R->thumbJPEGOffset) {
    R->thumbStripOffset = R->thumbStripLength = 0;
    R->thumbWidth = R->thumbHeight = 0;
  }
  // Without an EXIF thumbnail, the JFIF extension's. It lies outside the EXIF block,
  // so the EXIF pixel size says nothing of its age; turned against the frame, or no
  // JPEG with a frame, it is not offered.
  uint16_t w = 0, h = 0;
  if (!R->thumbJPEGOffset && !R->thumbStripLength && R->jfxxThumbOffset &&
      within(R->jfxxThumbOffset, R->jfxxThumbLength) && file &&
      KIVBasicJPEGGetSize(file, R->jfxxThumbOffset, &w, &h) == kKIVOK && w && h && (h < w) == landscape) {
    R->thumbJPEGOffset = R->jfxxThumbOffset;
    R->thumbJPEGLength = R->jfxxThumbLength;
    R->thumbWidth = static_cast<int16_t>(std::min<uint16_t>(w, 32767));
    R->thumbHeight = static_cast<int16_t>(std::min<uint16_t>(h, 32767));
  }
  // Last, the XMP packet's own thumbnail (base64 text); turned against the frame, not offered.
  if (!R->thumbJPEGOffset && !R->thumbStripLength && R->xmpPacketOffset && R->xmpPacketLength && file && fileSize > 0) {
    auto read = [file](uint64_t pos, uint8_t* bytes, uint32_t n) { return EXIFReadAt(file, pos, bytes, n) == 0; };
    KIVFoundEmbeddedJPEG found;
    if (KIVReadXMPThumbnail(read, uint64_t(fileSize), R->xmpPacketOffset, R->xmpPacketLength, &found) &&
        (found.height < found.width) == landscape) {
      R->thumbJPEGOffset = found.offset;
      R->thumbJPEGLength = found.length;
      R->thumbRuns = std::move(found.runs);
      R->thumbWidth = static_cast<int16_t>(std::min<uint16_t>(found.width, 32767));
      R->thumbHeight = static_cast<int16_t>(std::min<uint16_t>(found.height, 32767));
    }
  }
  if (!(R->isUntouchedCameraFile && sameSize)) R->previewOffset = R->previewLength = 0;
  // A preview kept here shows the frame as it is and is larger than the thumbnail:
  // the sheet's cell comes from it.
  R->previewMayServeAsThumbnail = R->previewOffset && R->previewLength;
}

// The walk over the segments from `P` up to the image data.
int ScanSegments(KIVPrefs* prefs, VTFILE* file, KIVLocalImageInfoRec* R, uint64_t P) {
  for (;;) {
    uint8_t b[4];
    // The marker first: metadata-only files end in an end-of-image marker, which has
    // no length. (A file that simply stops after a segment is cut, as the peers read it.)
    if (int err = EXIFReadAt(file, P, b, 2)) return err;
    if (b[0] == 0xFF && b[1] == 0xD9) break;
    if (int err = EXIFReadAt(file, P + 2, b + 2, 2)) return err;
    if (b[0] != 0xFF) {
      // Stray bytes are passed a block at a time up to the next 0xFF. Each one
      // counted could start a whole 4-byte read, as the byte-wise walk asked.
      uint8_t block[512];
      uint32_t got = 0;
      // A block cut by the end of the file still gives what it delivered.
      if (vtfseek(file, static_cast<int64_t>(P), SEEK_SET)) vtfread(file, block, sizeof block, &got);
      const uint32_t readable = got >= 4 ? got - 3 : 1;
      uint32_t stray = 1;
      while (stray < readable && block[stray] != 0xFF) ++stray;
      R->strayByteCount += stray;
      P += stray;
      continue;
    }
    const uint8_t code = b[1];
    if (code == 0x00) {
      R->strayByteCount += 2;
      P += 2;
      continue;
    }
    if (code == 0xFF) {
      P += 1;
      continue;
    }
    if (code == 0xD8) {
      P += 2;
      continue;
    }
    const uint32_t L = (uint32_t(b[2]) << 8) | b[3];
    if (L < 2) return kKIVBadFormat;
    if (code >= 0xC0 && code <= 0xDF) {
      SetIfZero(R->photoshopSegmentOffset, P);
      SetIfZero(R->xmpSegmentOffset, P);
      SetIfZero(R->iccInsertionOffset, P);
    }
    if (code == 0xD9 || code == 0xDA) break;
    if (code == 0xC4 || code == 0xC8 || code == 0xCC || (code >= 0xD0 && code <= 0xDF)) {
      P += L + 2;
      continue;
    }
    if (code >= 0xC0 && code <= 0xCF) {
      uint8_t sof[6];
      if (int err = EXIFReadAt(file, P + 4, sof, 6)) return err;
      const int32_t height = EXIFGetUShort(sof + 1, true);
      const int32_t width = EXIFGetUShort(sof + 3, true);
      R->imageWidth = R->previewWidth = width;
      R->imageHeight = R->previewHeight = height;
      const uint8_t comps = sof[5];
      if (comps != 1 && comps != 3 && comps != 4) return kKIVBadFormat;
      R->isColor = comps >= 3;
      R->componentCount = comps;
    } else if (code == 0xFE) {
      uint8_t text[9];
      if (L > 11 && EXIFReadAt(file, P + 4, text, 9) == 0 && std::memcmp(text, "AppleMark", 9) == 0)
        R->isUntouchedCameraFile = false;
    } else if (code < 0xE0 || code > 0xEF) {
      break;
    } else {
      if (int err = ScanAPPSegment(prefs, file, R, code, P, L)) return err;
    }
    P += L + 2;
  }
  R->imageDataOffset = static_cast<uint32_t>(P);
  return kKIVOK;
}

// Reads `length` bytes at `offset` into a new malloc'ed buffer; 7 or a read error.
int ReadBlock(VTFILE* file, uint64_t offset, uint32_t length, uint8_t** out) {
  auto* buffer = static_cast<uint8_t*>(std::malloc(length));
  if (!buffer) return kKIVOutOfMemory;
  if (int err = EXIFReadAt(file, offset, buffer, length)) {
    std::free(buffer);
    return err;
  }
  *out = buffer;
  return kKIVOK;
}

// An IIM block that runs past the end of its Photoshop segment goes on in the next
// one (Photoshop continues long resources there): its bytes without the headers of
// the segments between. 0; 9 when no continuing segment is where one must be.
int ReadIIMAcrossSegments(VTFILE* file, const KIVLocalImageInfoRec* R, uint8_t** out) {
  const uint64_t start = R->iptcDataOffset, length = R->iptcDataLength;
  uint64_t segEnd = uint64_t(R->photoshopSegmentOffset) + R->photoshopSegmentSize;
  if (!R->photoshopSegmentSize || start < R->photoshopSegmentOffset || start + length <= segEnd || start >= segEnd)
    return ReadBlock(file, start, uint32_t(length), out);
  auto* buffer = static_cast<uint8_t*>(std::malloc(length));
  if (!buffer) return kKIVOutOfMemory;
  uint64_t got = 0, at = start;
  int status = kKIVOK;
  while (got < length && status == kKIVOK) {
    const uint64_t n = std::min(length - got, segEnd - at);
    status = EXIFReadAt(file, at, buffer + got, uint32_t(n));
    got += n;
    if (status != kKIVOK || got == length) break;
    uint8_t head[18];
    status = EXIFReadAt(file, segEnd, head, 18);
    if (status != kKIVOK) break;
    const uint32_t L = (uint32_t(head[2]) << 8) | head[3];
    if (head[0] != 0xFF || head[1] != 0xED || L < 17 || std::memcmp(head + 4, "Photoshop 3.0\0", 14) != 0) {
      status = kKIVBadFormat;
      break;
    }
    at = segEnd + 18;
    segEnd += L + 2;
  }
  if (status != kKIVOK) {
    std::free(buffer);
    return status;
  }
  *out = buffer;
  return kKIVOK;
}

}  // namespace

int KIVJPEGProbeFile(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  *accepts = true;
  return kKIVOK;
}

int KIVJPEGGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* given) {
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R) return kKIVBadArgument;
  KIVModuleFileUse use(given, rec);
  VTFILE* file = use.get();
  if (!file) return kKIVFileError;

  // A read again starts from clean block data (the prefs block is read again at the
  // end); the dirty flag and the reserved trailer size are the record's own.
  const bool prefsDirty = R->prefsDirty;
  const uint32_t eofReserved = R->eofReservedSize;
  R->ResetModuleWorkData();
  R->prefsDirty = prefsDirty;
  R->eofReservedSize = eofReserved;

  const int64_t fileSize = EXIFGetFileSize(file, rec);
  // Valid JPEGs shorter than the probe are read as far as they go.
  const uint32_t probe = static_cast<uint32_t>(std::clamp<int64_t>(fileSize, 0, kHeaderProbeSize));
  if (probe < 4) return kEXIFErrShortRead;
  uint8_t head[kHeaderProbeSize];
  if (int err = EXIFReadAt(file, 0, head, probe)) return err;
  if ((head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 0x2A) ||
      (head[0] == 'I' && head[1] == 'I' && head[2] == 0x2A && head[3] == 0)) {
    rec->typeCode = kKIVTIFFType;
    return kKIVTypeChanged;
  }
  int64_t soi = -1;
  for (uint32_t i = 0; i + 1 < probe && i <= 510; ++i)
    if (head[i] == 0xFF && head[i + 1] == 0xD8) {
      soi = i;
      break;
    }
  if (soi < 0) return kKIVBadFormat;
  R->soiOffset = static_cast<uint32_t>(soi);
  R->isUntouchedCameraFile = true;
  R->bitsPerSample = 8;

  if (int status = ScanSegments(prefs, file, R, static_cast<uint64_t>(soi) + 2)) return status;
  if (!R->exifSegmentOffset) R->isUntouchedCameraFile = false;
  KIVGetColorSpaceInfo(prefs, rec, file);
  if (!rec->writtenByLibrary) CheckEmbeddedImages(R, fileSize, file);
  KIVInitNormalizedCrops(prefs, rec);
  // A damaged prefs block leaves the record as the header gave it; the image reads on.
  KIVLoadEOFPrefs(rec, file, false);
  return kKIVOK;
}

int KIVJPEGLoadICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R || !data || !length || R->iccSegmentCount == 0 || !R->iccSegmentOffsets[0] || !R->iccProfileSize)
    return kKIVBadArgument;
  KIVModuleFileUse use(given, rec);
  VTFILE* file = use.get();
  if (!file) return kKIVFileError;

  // The chunks are found and checked before anything is allocated: a header may
  // claim any size and count, the file holds only what it holds.
  struct Chunk {
    uint64_t pos;
    uint32_t size;
  };
  std::vector<Chunk> chunks;
  uint32_t declared = 0, count = 0;
  uint64_t total = 0;
  int status = kKIVBadArgument;  // a bad set of chunks, or a profile whose last chunk never comes
  uint64_t pos = R->iccSegmentOffsets[0];
  // At most 255 chunks plus other APP2 segments between them.
  for (int n = 0; n < 1024; ++n) {
    uint8_t b[18];
    if (EXIFReadAt(file, pos, b, 4) || b[0] != 0xFF || b[1] != 0xE2) break;
    const uint32_t L = (uint32_t(b[2]) << 8) | b[3];
    if (L < 16) break;
    if (int err = EXIFReadAt(file, pos + 4, b + 4, 14)) {
      status = err;
      break;
    }
    if (std::memcmp(b + 4, "ICC_PROFILE\0", 12) != 0) {
      pos += L + 2;
      continue;
    }
    const uint8_t seq = b[16];
    const uint32_t chunk = L - 16;
    if (chunks.empty()) {
      if (seq != 1) break;
      count = std::max<uint8_t>(b[17], 1);
      declared = chunk;
      if (count >= 2) {
        if (int err = EXIFReadULongAt(file, pos + 18, true, &declared)) {
          status = err;
          break;
        }
      }
      if (declared != R->iccProfileSize || declared > kMaxICCProfileSize ||
          uint64_t(declared) > uint64_t(count) * 65519)
        break;
    } else if (seq != chunks.size() + 1 || std::max<uint8_t>(b[17], 1) != count) {
      break;
    }
    total += chunk;
    if (total > declared) break;
    chunks.push_back({pos + 18, chunk});
    if (chunks.size() == count) {
      status = total == declared ? kKIVOK : kKIVBadArgument;
      break;
    }
    pos += L + 2;
  }

  uint8_t* buffer = nullptr;
  if (status == kKIVOK) {
    buffer = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(declared, 1)));
    if (!buffer) status = kKIVOutOfMemory;
  }
  uint32_t got = 0;
  for (size_t i = 0; status == kKIVOK && i < chunks.size(); ++i) {
    if (chunks[i].size) status = EXIFReadAt(file, chunks[i].pos, buffer + got, chunks[i].size);
    got += chunks[i].size;
  }
  if (status == kKIVOK && !(got >= 40 && std::memcmp(buffer + 36, "acsp", 4) == 0 && EXIFGetULong(buffer, true) <= got))
    status = kKIVBadArgument;
  if (status != kKIVOK) {
    std::free(buffer);
    ForgetProfile(R);
    return status;
  }
  *data = buffer;
  *length = declared;
  return kKIVOK;
}

int KIVJPEGReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* given) {
  out.clear();
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R) return kKIVBadArgument;
  if (R->iptcUnreadable || !R->iptcDataOffset || !R->iptcDataLength) return kKIVOK;
  KIVModuleFileUse use(given, rec);
  if (!use.get()) return kKIVFileError;
  uint8_t* data = nullptr;
  const int status = ReadIIMAcrossSegments(use.get(), R, &data);
  if (status == kKIVOK) out.assign(reinterpret_cast<const char*>(data), R->iptcDataLength);
  std::free(data);
  return status;
}

int KIVJPEGLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* given) {
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R || !iptc) return kKIVBadArgument;
  if (R->iptcUnreadable || !R->iptcDataOffset || !R->iptcDataLength) return kKIVOK;
  std::string data;
  int status = KIVJPEGReadIIMBytes(rec, data, given);
  if (status == kKIVOK) {
    const IPTCCodingPrefs coding = KIVIIMCodingForImage(prefs, rec, given);
    std::unique_ptr<IPTCRec> made;
    if (!*iptc) made = std::make_unique<IPTCRec>();
    status = IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()),
                                          *iptc ? *iptc : made.get());
    if (status == kKIVOK && made) *iptc = made.release();
  }
  if (status != kKIVOK) R->iptcUnreadable = true;
  return status;
}

int KIVJPEGLoadXMPPacket(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R || !data || !length) return kKIVBadArgument;
  if (R->xmpUnreadable || !R->xmpPacketOffset || !R->xmpPacketLength) return kKIVOK;
  KIVModuleFileUse use(given, rec);
  if (!use.get()) return kKIVFileError;
  uint8_t* buffer = nullptr;
  const int status = ReadBlock(use.get(), R->xmpPacketOffset, R->xmpPacketLength, &buffer);
  if (status == kKIVOutOfMemory) return status;
  if (status != kKIVOK) {
    R->xmpUnreadable = true;
    return status;
  }
  *data = buffer;
  *length = R->xmpPacketLength;
  return kKIVOK;
}

namespace {

// The card of a file that holds metadata and no picture: words, marked as a
// placeholder, so that nothing takes it for the photo.
int DrawNoImageCard(KIVBitmapBase* bitmap, int32_t targetSize) {
  int32_t w = kKIVProxyWidth, h = kKIVProxyHeight;
  KIVFitSize(w, h, targetSize > 0 ? targetSize : kKIVProxyWidth);
  if (bitmap->CreateNoThrow(std::max(w, 1), std::max(h, 1), 24, bitmap->profileID) != kKIVOK) return kKIVNoThumbnail;
  bitmap->DrawProxyImage("No image, metadata only");
  return kKIVOK;
}

}  // namespace

int KIVJPEGLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R || !bitmap) return kKIVBadArgument;
  if (KIVHasNoImageData(rec)) return DrawNoImageCard(bitmap, targetSize);
  return KIVPluginLoadEmbeddedJPEG(prefs, rec, bitmap, targetSize);
}

int KIVJPEGLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R || !bitmap) return kKIVBadArgument;
  if (KIVHasNoImageData(rec)) return DrawNoImageCard(bitmap, targetSize);
  const std::string path = rec->GetFullPath();
  int64_t size = 0;
  if (!VTFileGetSize(path.c_str(), &size) || size <= int64_t(R->soiOffset)) return kKIVFileError;
  return KIVBasicJPEGLoadImage(path.c_str(), R->soiOffset, uint64_t(size) - R->soiOffset, bitmap, targetSize);
}

int KIVJPEGLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVJPEGLoadImageScaled(prefs, rec, bitmap, 0, flag);
}

int KIVJPEGCanMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can) {
  KIVLocalImageInfoRec* R = KIVGetLocalImageInfo(rec);
  if (!R || !can) return kKIVBadArgument;
  const bool iptcBoth = iptc && R->iptcResourceOffset && R->maskedIPTCResourceOffset;
  const bool xmpBoth = xmp && R->xmpPacketOffset && R->maskedXMPSegmentOffset;
  const bool iccBoth = icc && R->iccSegmentCount && R->iccSegmentOffsets[0] && R->maskedICCSegmentCount;
  *can = !(iptcBoth || xmpBoth || iccBoth);
  return kKIVOK;
}

int KIVJPEGUndoSaveIPTC(KIVPrefs*, KIVImageInfoRec*, bool) { return kKIVOK; }

int KIVJPEGPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  if (int status = KIVFillPluginInfoRow(0, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVPluginGenericInit;
  procs->ProbeFile = KIVJPEGProbeFile;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->GetImageInfo = KIVJPEGGetImageInfo;
  procs->SaveImagePrefs = KIVPluginGenericSaveImagePrefs;
  procs->LoadICCProfile = KIVJPEGLoadICCProfile;
  procs->EmbedICCProfile = KIVJPEGEmbedICCProfile;
  procs->HaveThumbnail = KIVPluginHavePreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVJPEGLoadThumbnail;
  procs->CanPreview = KIVPluginAlwaysYes;
  procs->LoadImage = KIVJPEGLoadImage;
  procs->LoadImageScaled = KIVJPEGLoadImageScaled;
  procs->HaveIPTC = KIVPluginHaveIPTCFromRecord;
  procs->CanUpdateIPTC = KIVPluginAlwaysYes;
  procs->CanSaveXMP = KIVPluginAlwaysYes;
  procs->LoadIPTCBlock = KIVJPEGLoadIPTCBlock;
  procs->LoadXMPPacket = KIVJPEGLoadXMPPacket;
  procs->CanMaskUnmask = KIVJPEGCanMaskUnmask;
  procs->MaskUnmask = KIVJPEGMaskUnmask;
  procs->MaskStates = KIVJPEGMaskStates;
  procs->LoadFileAtSize = KIVBasicJPEGLoadImage;
  procs->SaveBitmap = KIVBasicJPEGSaveBitmap;
  procs->UpdateIPTC = KIVJPEGUpdateIPTC;
  procs->UndoSaveIPTC = KIVJPEGUndoSaveIPTC;
  procs->UpdateXMP = KIVJPEGUpdateXMP;
  procs->DeleteMetadata = KIVJPEGDeleteMetadata;
  procs->CopyFile = KIVJPEGCopyFile;
  procs->SaveBitmapAsFile = KIVJPEGSaveBitmapAsFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}
