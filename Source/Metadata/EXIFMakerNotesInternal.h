// Shared parts of the maker-note readers: the reader state of one note, bounded
// value reads and the per-maker entry handlers. Private to Source/Metadata.
#pragma once

#include <cstdint>
#include <string>

#include "Records/KIVImageInfo.h"

class VTFILE;

namespace makernotes {

// The most entries a note or one of its sub-directories may declare.
inline constexpr uint32_t kEXIFMaxIFDEntriesForMakers = 1000;

// Maker families; several may hold at once.
enum Family : uint32_t {
  kNikon = 1u << 0,
  kOldCanon = 1u << 1,
  kCanon1D = 1u << 2,
  kNewCanon = 1u << 3,
  kPowerShot = 1u << 4,
  kNewOlympus = 1u << 5,
  kOldOlympus = 1u << 6,
  kOlympusCompact = 1u << 7,
  kPanasonic = 1u << 8,
  kLeicaM = 1u << 9,
  kSamsungNX = 1u << 10,
  kPhaseOne = 1u << 11,
  kSigma = 1u << 12,
  kSony = 1u << 13,
  kFujifilm = 1u << 14,
  kPentax = 1u << 15,
};

// The entry table an entry is handed to.
enum class Table { kNone, kNikon, kOldCanon, kCanon1D, kNewCanon, kPowerShot, kOlympus,
                   kOlympusCompact, kPanasonic, kSamsungNX, kSigma, kFujifilm, kLeicaM, kPentax };

// One decoded 12-byte entry; `at` is the value's position (reference + value).
struct NoteEntry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0, value = 0;
  int32_t svalue = 0;
  uint8_t raw[12] = {};
  uint64_t at = 0;
};

// Everything one parse knows. Any read goes through the bounded helpers below. One
// parse, one thread: the reader lives on the caller's stack.
struct NoteReader {
  VTFILE* file = nullptr;
  uint64_t base = 0;       // the TIFF header
  uint64_t note = 0;       // the note's first byte
  uint64_t reference = 0;  // what entry offsets are added to
  bool be = false;         // the note's byte order
  KIVImageInfoRec* rec = nullptr;
  KIVLocalImageInfoRec* local = nullptr;
  uint32_t families = 0;
  Table table = Table::kNone;
  std::string make, model;
  std::string canonModel;  // the model after the maker's word and a blank
  int64_t fileSize = 0;
  int16_t pendingKind = 0;
  bool canonColorTemperature = false;
  int nikonLensFlags = 0;  // tag 131, read before the lens of tag 132
  // Sigma lens data, resolved after the walk.
  uint32_t sigmaLensID = 0;
  float sigmaFocal[2] = {0, 0};
  float sigmaAperture[2] = {0, 0};
  // The preview a Sigma note names (start from the TIFF header, length).
  uint32_t sigmaPreviewStart = 0, sigmaPreviewLength = 0;

  bool Has(uint32_t f) const { return (families & f) != 0; }
  bool IsJPEGFile() const;
  // A Pentax raw file, whose "AOC" note names a preview the way its JPEGs' does.
  bool IsPEFFile() const;

  // Element i of a SHORT array (inline when the array fits the value field).
  bool Short(const NoteEntry& e, uint32_t i, int16_t* out) const;
  // Signed and unsigned numbers at an absolute position, in the note's order.
  bool U16At(uint64_t pos, uint16_t* out) const;
  bool U32At(uint64_t pos, uint32_t* out) const;
  bool BytesAt(uint64_t pos, void* out, uint32_t n) const;
  // The entry's text (inline for up to four bytes), cut at its first zero.
  bool Text(const NoteEntry& e, std::string& out) const;
  // Same, trimmed at both ends.
  bool Trimmed(const NoteEntry& e, std::string& out) const;
  // Rational i of the entry as a float (signed halves for SRATIONAL); false on a
  // failed read or a zero denominator.
  bool Rational(const NoteEntry& e, uint32_t i, float* out) const;
  // Pixel size of the JPEG at `pos`; false when no frame header is there.
  bool JPEGSize(uint64_t pos, int32_t* width, int32_t* height) const;
  // Reads the entries of an IFD whose 16-bit count is at countPos; count outside
  // 1..maxCount reads nothing. Entries' `at` uses `ref`. Answers 0 or a read error.
  template <typename Fn>
  int Walk(uint64_t countPos, uint32_t maxCount, uint64_t ref, Fn&& fn) const;

  // Setters of the record's shared texts.
  void SetSerial(const std::string& text) const;
  void SetOwner(const std::string& text) const;
  void SetSoftware(const std::string& text) const;
  // The capture time zone from minutes east of UTC plus a daylight hour.
  void SetTimeZone(int32_t minutes, int extraHours) const;
};

void DecodeEntry(const uint8_t raw[12], bool be, uint64_t ref, NoteEntry& e);

template <typename Fn>
int NoteReader::Walk(uint64_t countPos, uint32_t maxCount, uint64_t ref, Fn&& fn) const {
  uint16_t count = 0;
  if (!U16At(countPos, &count)) return 4099;
  if (count < 1 || count > maxCount) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t raw[12];
    if (!BytesAt(countPos + 2 + 12ull * i, raw, 12)) return 4099;
    NoteEntry e;
    DecodeEntry(raw, be, ref, e);
    fn(e);
  }
  return 0;
}

// The value texts of the note tables (entries 0-8 are the EXIF exposure programs);
// null outside the table.
const char* MakerText(int index);

// Entry handlers, one per table; each ignores what it does not know.
void CanonEntry(NoteReader& r, const NoteEntry& e);
void NikonEntry(NoteReader& r, const NoteEntry& e);
void OlympusEntry(NoteReader& r, const NoteEntry& e);
void OlympusCompactEntry(NoteReader& r, const NoteEntry& e);
void OlympusFinish(NoteReader& r);
void PanasonicEntry(NoteReader& r, const NoteEntry& e);
void FujifilmEntry(NoteReader& r, const NoteEntry& e);
void PentaxEntry(NoteReader& r, const NoteEntry& e);
void SigmaEntry(NoteReader& r, const NoteEntry& e);
void SigmaFinish(NoteReader& r);
void SamsungEntry(NoteReader& r, const NoteEntry& e);
void LeicaEntry(NoteReader& r, const NoteEntry& e);
// Records the preview offsets of Minolta, Sony and Olympus notes (any model), which
// writers must shift when the JPEG trailer moves.
void FindTrailerPreviewPlaces(NoteReader& r);
// The preview a Pentax or Casio note names in a JPEG, as the record's preview.
void FindJPEGMakerNotePreview(const NoteReader& r);
// Makes the JPEG at `at` a JPEG file's preview, unless it has one, the file is no
// JPEG, or the place is no whole JPEG inside the file.
bool OfferJPEGPreview(const NoteReader& r, uint64_t at, uint32_t length);
// Phase One keeps its own directory at the note offset counted from the file start.
void ParsePhaseOne(NoteReader& r, uint64_t block);

}  // namespace makernotes
