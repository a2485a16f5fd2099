// The larger preview some cameras keep in the maker note of their JPEGs, beside the
// EXIF thumbnail. Pentax ("AOC" notes) and Casio ("QVC" notes) name it by a start
// and a length counted from the TIFF header; such a note is known by its header, not
// by the camera's name, so renamed makes and new models read alike. Samsung's
// compacts ("STMN" notes) name it by two words after the note's version.
#include <cstring>

#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFMakerNotesInternal.h"

namespace makernotes {

namespace {

// Start and length tags of the preview in these notes.
constexpr uint16_t kPreviewLengthTag = 3, kPreviewStartTag = 4;

bool ReadPreview(const NoteReader& r, uint64_t countPos) {
  uint32_t start = 0, length = 0;
  const int err = r.Walk(countPos, 500, r.base, [&](const NoteEntry& e) {
    if (e.type != kEXIFTypeLong || e.count != 1) return;
    if (e.tag == kPreviewLengthTag) length = e.value;
    if (e.tag == kPreviewStartTag) start = e.value;
  });
  return !err && start && length && OfferJPEGPreview(r, r.base + start, length);
}

}  // namespace

bool OfferJPEGPreview(const NoteReader& r, uint64_t at, uint32_t length) {
  KIVLocalImageInfoRec& L = *r.local;
  if (!(r.IsJPEGFile() || r.IsPEFFile()) || L.previewOffset || !length) return false;
  // A place past the end of the file is no preview.
  if (r.fileSize <= 0 || at + length > uint64_t(r.fileSize) || at > UINT32_MAX) return false;
  int32_t w = 0, h = 0;
  if (!r.JPEGSize(at, &w, &h)) return false;
  L.previewOffset = static_cast<uint32_t>(at);
  L.previewLength = length;
  L.previewJPEGWidth = w;
  L.previewJPEGHeight = h;
  L.previewFound = true;
  return true;
}

void FindJPEGMakerNotePreview(const NoteReader& r) {
  uint8_t h[6] = {};
  if (!(r.IsJPEGFile() || r.IsPEFFile()) || !r.BytesAt(r.note, h, sizeof h)) return;
  NoteReader q = r;
  if (std::memcmp(h, "AOC\0", 4) == 0) {
    // The note's own byte order follows its name; blanks keep the file's.
    if (std::memcmp(h + 4, "MM", 2) == 0) q.be = true;
    else if (std::memcmp(h + 4, "II", 2) == 0) q.be = false;
    ReadPreview(q, r.note + 6);
  } else if (r.IsPEFFile() && std::memcmp(h, "PENTAX", 6) == 0) {
    // The newer layout in the raw files: "PENTAX \0", the byte order, the entries;
    // its offsets count from the note's first byte.
    uint8_t head[10] = {};
    if (!r.BytesAt(r.note, head, sizeof head) || head[6] != ' ' || head[7] != 0) return;
    if (head[8] == 'M' && head[9] == 'M') q.be = true;
    else if (head[8] == 'I' && head[9] == 'I') q.be = false;
    else return;
    q.base = r.note;
    ReadPreview(q, r.note + 10);
  } else if (std::memcmp(h, "STMN", 4) == 0) {
    // Samsung's compacts: the version, then the preview's start and length as 32-bit
    // words in the file's order. The start counts from the file's first byte on the
    // models seen, from the TIFF header as other notes do on others.
    uint32_t start = 0, length = 0;
    if (!q.U32At(r.note + 8, &start) || !q.U32At(r.note + 12, &length) || !start) return;
    if (!OfferJPEGPreview(q, start, length)) OfferJPEGPreview(q, r.base + start, length);
  } else if (std::memcmp(h, "QVC\0\0\0", 6) == 0) {
    // No byte order is written: the file's, else the other where the count is absurd.
    uint16_t count = 0;
    if (!q.U16At(r.note + 6, &count)) return;
    if (count == 0 || count > 500) q.be = !q.be;
    ReadPreview(q, r.note + 6);
  }
}

}  // namespace makernotes
