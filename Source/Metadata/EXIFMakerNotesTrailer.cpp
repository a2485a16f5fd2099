// Preview offsets of Minolta, Sony and Olympus maker notes. These cameras put a
// large preview behind the JPEG's end-of-image marker, out of reach of the 64 KiB
// EXIF segment, and point at it from the note; a write that resizes a segment moves
// the preview, so the places of those offsets are kept for the writers.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFMakerNotes.h"
#include "Metadata/EXIFMakerNotesInternal.h"

namespace makernotes {

namespace {

using Place = KIVLocalImageInfoRec::TrailerPreviewPlace;

void Add(KIVLocalImageInfoRec& L, uint64_t valuePos, uint64_t ref, uint32_t start, bool be) {
  if (L.trailerPreviewPlaceCount >= 2 || valuePos > UINT32_MAX || ref + start > UINT32_MAX) return;
  Place& p = L.trailerPreviewPlaces[L.trailerPreviewPlaceCount++];
  p.valuePos = static_cast<uint32_t>(valuePos);
  p.reference = static_cast<uint32_t>(ref);
  p.target = static_cast<uint32_t>(ref + start);
  p.bigEndian = be;
}

// The 32-bit start entries (with their length entries) of one directory; Sony's
// preview is one UNDEFINED entry (blobTag) whose offset names it.
void Scan(NoteReader& r, uint64_t countPos, uint64_t ref, bool be, uint16_t startTag, uint16_t lengthTag,
          uint16_t subTag, uint16_t blobTag = 0) {
  KIVLocalImageInfoRec& L = *r.local;
  uint16_t count = 0;
  uint8_t c[2];
  if (!r.BytesAt(countPos, c, 2)) return;
  count = EXIFGetUShort(c, be);
  if (count < 1 || count > kEXIFMaxIFDEntriesForMakers) return;
  uint64_t startPos = 0;
  uint32_t start = 0, length = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t pos = countPos + 2 + 12ull * i;
    uint8_t raw[12];
    if (!r.BytesAt(pos, raw, 12)) return;
    NoteEntry e;
    DecodeEntry(raw, be, ref, e);
    const bool long1 = e.count == 1 && (e.type == kEXIFTypeLong || e.type == 13);
    if (e.tag == startTag && long1) {
      startPos = pos + 8;
      start = e.value;
    } else if (e.tag == lengthTag && long1) {
      length = e.value;
    } else if (subTag && e.tag == subTag && long1) {
      Scan(r, ref + e.value, ref, be, 0x0101, 0x0102, 0);
    } else if (blobTag && e.tag == blobTag && e.type == kEXIFTypeUndefined && e.count > 4 && e.value) {
      Add(L, pos + 8, ref, e.value, be);
      OfferJPEGPreview(r, ref + e.value, e.count);
    }
  }
  if (startPos && start && length) {
    Add(L, startPos, ref, start, be);
    // The same place is the photo's preview.
    OfferJPEGPreview(r, ref + start, length);
  }
}

}  // namespace

void FindTrailerPreviewPlaces(NoteReader& r) {
  KIVLocalImageInfoRec& L = *r.local;
  L.trailerPreviewPlaceCount = 0;
  uint8_t h[12] = {};
  if (!r.BytesAt(r.note, h, sizeof h)) return;
  const std::string& make = r.make;
  if (StartsWith(make, "OLYMPUS")) {
    if (std::memcmp(h, "OLYMPUS\0", 8) == 0) {
      // The newer note: its own byte order, offsets from the note's start.
      const bool be = std::memcmp(h + 8, "MM", 2) == 0;
      if (!be && std::memcmp(h + 8, "II", 2) != 0) return;
      Scan(r, r.note + 12, r.note, be, 0x0088, 0x0089, 0x2020);
    } else if (std::memcmp(h, "OLYMP\0", 6) == 0) {
      Scan(r, r.note + 8, r.base, r.be, 0x0088, 0x0089, 0x2020);
    }
  } else if (StartsWith(make, "Minolta") || StartsWith(make, "MINOLTA") || StartsWith(make, "KONICA MINOLTA")) {
    Scan(r, r.note, r.base, r.be, 0x0088, 0x0089, 0);
  } else if (StartsWith(make, "SONY")) {
    const bool header = std::memcmp(h, "SONY DSC \0\0\0", 12) == 0 || std::memcmp(h, "SONY CAM \0\0\0", 12) == 0;
    Scan(r, header ? r.note + 12 : r.note, r.base, r.be, 0x0088, 0x0089, 0, 0x2001);
  }
}

}  // namespace makernotes

std::vector<std::pair<uint64_t, std::string>> EXIFTrailerPreviewFixes(const KIVLocalImageInfoRec& L, uint64_t start,
                                                                      uint64_t end, uint64_t newLength) {
  if (end < start) return {};
  return EXIFTrailerPreviewFixes(L, std::vector<EXIFSpanMove>{{start, end, newLength}});
}

std::vector<std::pair<uint64_t, std::string>> EXIFTrailerPreviewFixes(const KIVLocalImageInfoRec& L,
                                                                      const std::vector<EXIFSpanMove>& moves) {
  std::vector<std::pair<uint64_t, std::string>> fixes;
  bool sizeChanges = false;
  for (const EXIFSpanMove& m : moves) {
    if (m.end < m.start) return fixes;
    sizeChanges = sizeChanges || m.newLength != m.end - m.start;
  }
  if (!sizeChanges) return fixes;
  // How far a byte of the old file moves; false for one inside a replaced span.
  auto shift = [&](uint64_t x, uint64_t n, int64_t* out) {
    *out = 0;
    for (const EXIFSpanMove& m : moves) {
      if (x + n <= m.start) continue;
      if (x < m.end) return false;
      *out += int64_t(m.newLength) - int64_t(m.end - m.start);
    }
    return true;
  };
  for (uint16_t i = 0; i < L.trailerPreviewPlaceCount && i < 2; ++i) {
    const auto& p = L.trailerPreviewPlaces[i];
    int64_t atValue = 0, atRef = 0, atTarget = 0;
    if (!shift(p.valuePos, 4, &atValue) || !shift(p.reference, 1, &atRef) || !shift(p.target, 1, &atTarget)) continue;
    if (atTarget == atRef) continue;  // preview and base move together
    const int64_t value = int64_t(p.target) - int64_t(p.reference) + atTarget - atRef;
    if (value <= 0 || value > int64_t(UINT32_MAX)) continue;
    std::string bytes(4, '\0');
    EXIFPutULong(bytes.data(), static_cast<uint32_t>(value), p.bigEndian);
    fixes.emplace_back(uint64_t(int64_t(p.valuePos) + atValue), bytes);
  }
  return fixes;
}
