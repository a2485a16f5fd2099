/*
 * Reads the private note a camera maker leaves in EXIF data and stores what it holds in the image
 * record. EXIFMakerParser guards the entry and calls Parse, which fills one NoteReader and passes
 * it through every later step. Make, model and, for some makers, the note's first bytes give a set
 * of family bits. Layout turns these into the place of the entry count, the byte order and the
 * point that offsets count from; TableOf picks one table, and Walk hands the entries to Dispatch
 * for that maker's handler. The order matters, since the NoteReader accessors depend on the file
 * size and byte order set before them.
 */
#include "Metadata/EXIFMakerNotes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "Metadata/JPEGFrameSize.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVRegistry.h"
#include "Records/KIVStatus.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFMakerNotesInternal.h"
#include "Metadata/EXIFParser.h"

namespace makernotes {

namespace {

// One flat array addressed by index: a range's first index plus the code within it, so 43 + 2
// gives "Cloudy". Inserting or removing a text shifts every range after it. Equal texts repeat
// because each range must keep its own code order.
constexpr const char* kTexts[] = {
    // 0-8: EXIF exposure programs
    "Manual", "Normal", "Aperture Priority", "Shutter Priority", "Creative", "Action",
    "Portrait", "Landscape", "Bulb",
    // 9-20: Canon EasyMode 0-11
    "Auto", "Manual", "Landscape", "Fast Shutter", "Slow Shutter", "Night Scene",
    "Black & White", "Sepia", "Portrait", "Sports", "Macro", "Pan Focus",
    // 21-27: Canon exposure mode 1-7
    "Program AE", "Shutter Priority", "Aperture Priority", "Manual", "A-DEP", "M-DEP", "Bulb",
    // 28-32: Canon quality 1-5
    "Economy", "Normal", "Fine", "Raw", "Superfine",
    // 33-39: Canon focus mode 0-6
    "One Shot AF", "AI Servo AF", "AI Focus AF", "Manual", "Single", "Continuous", "Manual",
    // 40-42: -1, 0, 1
    "Low", "Normal", "High",
    // 43-55: Canon white balance, older models
    "Auto", "Daylight", "Cloudy", "Tungsten", "Fluorescent", "Flash", "Custom",
    "Black & White", "Shade", "Color Temp", "PCset1", "PCset2", "PCset3",
    // 56-68: Canon white balance, newer models
    "Auto", "Daylight", "Cloudy", "Tungsten", "Fluorescent", "Flash", "Custom", "Black&White",
    "Shade", "Temp ", "PCset1", "PCset2", "PCset3",
    // 69-73: Canon 1D sharpness 1-5
    "Rough/", "MidRough/", "Standard/", "MidFine/", "Fine/",
    // 74-80: Canon colour matrix 1-7
    "sRGB Normal", "sRGB Portrait", "sRGB High Saturation", "AdobeRGB Normal",
    "sRGB Wide Gamut", "Color Matrix 6", "Color Matrix 7",
    // 81-100: Nikon Hi 1-20
    "Hi 0.3", "Hi 0.5", "Hi 0.7", "Hi 1.0", "Hi 1.3", "Hi 1.5", "Hi 1.7", "Hi 2.0", "Hi 2.3",
    "Hi 2.5", "Hi 2.7", "Hi 3.0", "Hi 3.3", "Hi 3.5", "Hi 3.7", "Hi 4.0", "Hi 4.3", "Hi 4.5",
    "Hi 4.7", "Hi 5.0",
    // 101-104: Nikon Lo 1-4
    "Lo 0.3", "Lo 0.5", "Lo 0.7", "Lo 1.0"};
// Catches a text added or lost, but not two texts swapped.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 105);

// Written without the maker's word because they are compared with canonModel, the model text from
// its seventh character on.
constexpr const char* kOldCanonModels[] = {
    "EOS D30", "EOS D60", "EOS 10D", "EOS DIGITAL REBEL", "EOS 300D DIGITAL",
    "EOS Kiss Digital", "PowerShot G1", "PowerShot G2", "PowerShot G3", "PowerShot G5",
    "PowerShot G6", "PowerShot S30", "PowerShot S40", "PowerShot S45", "PowerShot S50",
    "PowerShot S60", "PowerShot S70", "PowerShot A5", "PowerShot A50", "PowerShot A95",
    "PowerShot 600", "PowerShot Pro1", "PowerShot Pro70", "PowerShot Pro90 IS"};

// The Canon models whose uncalibrated raw colour space means Adobe RGB, without
// the maker's word.
constexpr const char* kNewCanonModels[] = {
    "EOS 80D", "EOS-1D X Mark II", "PowerShot G5 X", "PowerShot G3 X", "EOS 760D",
    "EOS REBEL T6s", "EOS 750D", "EOS REBEL T6i", "EOS 5DS", "EOS 5DS R", "EOS 7D Mark II",
    "EOS M3", "EOS 1200D", "EOS REBEL T5", "EOS 70D", "EOS 100D", "EOS REBEL SL1", "EOS 700D",
    "EOS REBEL T5i", "EOS M", "EOS 6D", "EOS-1D X", "EOS 5D Mark III", "EOS 550D",
    "EOS REBEL T2i", "EOS 650D", "EOS REBEL T4i", "EOS 600D", "EOS REBEL T3i", "EOS 1100D",
    "EOS REBEL T3", "EOS 60D", "EOS-1D Mark IV", "EOS 7D", "EOS 500D", "EOS REBEL T1i",
    "EOS 5D Mark II", "EOS 1000D", "EOS REBEL XS", "EOS 450D", "EOS REBEL XSi", "EOS 50D",
    "EOS-1Ds Mark III", "EOS 40D", "EOS-1D Mark III", "EOS-1D Mark II N", "EOS-1Ds Mark II",
    "EOS-1D Mark II", "EOS 400D DIGITAL", "EOS DIGITAL REBEL XTi", "EOS Kiss Digital X",
    "EOS 30D", "EOS 20D", "EOS 20Da", "EOS DIGITAL REBEL XT", "EOS 350D DIGITAL", "EOS 350D",
    "EOS Kiss Digital N", "EOS 5D"};
static_assert(sizeof(kNewCanonModels) / sizeof(kNewCanonModels[0]) == 59);

// The split between this list and the next decides the layout: these notes name their own byte
// order and count offsets from the note, while the older and compact ones count from the TIFF
// header.
constexpr const char* kNewOlympusModels[] = {
    "PEN-F", "AIR-A01", "TG-4", "E-M10MarkII", "E-M5MarkII", "E-PL7", "E-M10", "E-PL6",
    "STYLUS1", "STYLUS1,1s", "E-M1", "E-P5", "XZ-2", "E-PM2", "E-PL5", "E-M5", "E-PM1",
    "E-PL3", "E-P3", "E-PL2", "XZ-1", "E-5", "E-PL1", "E-P2", "E-620", "E-450", "E-420", "E-P1",
    "E-30", "E-3", "E-410", "E-510", "E-520"};
constexpr const char* kOldOlympusModels[] = {"E-1", "E-330", "E-300", "E-400", "E-500", "E-20"};
constexpr const char* kOlympusCompactModels[] = {"C8080WZ", "C7070WZ", "C5050Z", "C5060Z",
                                                 "C4040Z",  "SP500UZ", "SP350",  "SP320",
                                                 "SP310"};
// Names such as "D-LUX 4" are matched by model alone, whatever the make says; unlisted bodies come
// in through the make test in FamiliesOf.
constexpr const char* kPanasonicModels[] = {
    "DMC-GH4", "DMC-GX7", "DMC-FZ70", "DMC-G6",  "DMC-LF1",   "DMC-GH3", "DMC-G5",
    "DMC-GF2", "DMC-GH2", "DMC-GF1",  "DMC-GH1", "DMC-LX3",   "D-LUX 4", "DMC-FZ18",
    "DMC-L1",  "Digilux 3", "DMC-LC1", "Digilux 2", "DMC-LX2", "D-LUX 3", "DMC-LX1",
    "D-LUX2",  "DMC-FZ50", "V-LUX1",  "DMC-FZ30"};
constexpr const char* kSamsungModels[] = {"NX500", "NX1", "NX3000", "NX30", "Galaxy NX", "NX10"};

// The lengths must agree, so "EOS 5D" does not match "EOS 5DS". The casts to uint8_t are needed
// because tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

template <size_t N>
bool InList(const std::string& s, const char* const (&list)[N]) {
  for (const char* m : list)
    if (EqualNoCase(s, m)) return true;
  return false;
}

// The length is tested first, so a text shorter than the prefix is refused before the cut.
bool StartsNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return s.size() >= n && EqualNoCase(s.substr(0, n), prefix);
}

// The bits are independent and several may be set: "PowerShot G5" gets both kOldCanon and
// kPowerShot. Layout and TableOf settle such overlaps by the order of their tests. kPentax is not
// set here, because Parse grants it only after seeing the note's header.
uint32_t FamiliesOf(const std::string& make, const std::string& model,
                    const std::string& canonModel) {
  uint32_t f = 0;
  if (StartsWith(make, "NIKON")) f |= kNikon;
  if (!canonModel.empty()) {
    if (InList(canonModel, kOldCanonModels)) f |= kOldCanon;
    // Whole-name matches, so later bodies such as "EOS-1D X" stay out of this group and are found
    // in kNewCanonModels.
    if (EqualNoCase(canonModel, "EOS-1D") || EqualNoCase(canonModel, "EOS-1DS")) f |= kCanon1D;
    if (InList(canonModel, kNewCanonModels)) f |= kNewCanon;
    if (StartsNoCase(canonModel, "PowerShot")) f |= kPowerShot;
  }
  if (InList(model, kNewOlympusModels)) f |= kNewOlympus;
  if (InList(model, kOldOlympusModels)) f |= kOldOlympus;
  if (InList(model, kOlympusCompactModels) || StartsNoCase(model, "C70Z")) f |= kOlympusCompact;
  // (A Panasonic body of no listed model still writes the maker's note; its header is checked.)
  if (InList(model, kPanasonicModels) || StartsNoCase(make, "Panasonic")) f |= kPanasonic;
  if (EqualNoCase(model, "LEICA M (Typ 240)")) f |= kLeicaM;
  if (InList(model, kSamsungModels)) f |= kSamsungNX;
  if (StartsWith(make, "Phase One")) f |= kPhaseOne;
  if (StartsWith(make, "SIGMA")) f |= kSigma;
  if (StartsWith(make, "SONY")) f |= kSony;
  if (StartsWith(make, "FUJIFILM")) f |= kFujifilm;
  return f;
}

// The first match wins, so the order is part of the result: a PowerShot that is also in the old
// Canon list gets kOldCanon. Phase One and Sony have no table here and give kNone, which ends
// Parse without a walk.
Table TableOf(uint32_t f) {
  if (f & kNikon) return Table::kNikon;
  if (f & kOldCanon) return Table::kOldCanon;
  if (f & kCanon1D) return Table::kCanon1D;
  if (f & kNewCanon) return Table::kNewCanon;
  if (f & kPowerShot) return Table::kPowerShot;
  if (f & (kNewOlympus | kOldOlympus)) return Table::kOlympus;
  if (f & kOlympusCompact) return Table::kOlympusCompact;
  if (f & kPanasonic) return Table::kPanasonic;
  if (f & kSamsungNX) return Table::kSamsungNX;
  if (f & kSigma) return Table::kSigma;
  if (f & kFujifilm) return Table::kFujifilm;
  if (f & kLeicaM) return Table::kLeicaM;
  if (f & kPentax) return Table::kPentax;
  return Table::kNone;
}

// The four Canon tables share one handler, which can still tell the groups apart by r.table.
void Dispatch(NoteReader& r, const NoteEntry& e) {
  switch (r.table) {
    case Table::kNikon: NikonEntry(r, e); break;
    case Table::kOldCanon: case Table::kCanon1D: case Table::kNewCanon: case Table::kPowerShot:
      CanonEntry(r, e);
      break;
    case Table::kOlympus: OlympusEntry(r, e); break;
    case Table::kOlympusCompact: OlympusCompactEntry(r, e); break;
    case Table::kPanasonic: PanasonicEntry(r, e); break;
    case Table::kSamsungNX: SamsungEntry(r, e); break;
    case Table::kSigma: SigmaEntry(r, e); break;
    case Table::kFujifilm: FujifilmEntry(r, e); break;
    case Table::kLeicaM: LeicaEntry(r, e); break;
    case Table::kPentax: PentaxEntry(r, e); break;
    case Table::kNone: break;
  }
}

void SetShared(InternedString& field, const std::string& text) {
  field.clear();
  field = text;
}

// Where the entry count sits and what offsets count from; false when the header
// does not match (nothing is read). A failed header read answers its error in *err.
// Software that moved a Canon note without rewriting its offsets leaves every one of
// them off by the same amount. A Canon note's values begin right after its entries
// and their zero link: where some value lies outside the note as read, but all of them
// do once the lowest is put there, the reference moves by that amount.
void MendMovedNoteBase(NoteReader& r, uint64_t countPos) {
  const uint32_t noteLength = r.local->makerNoteLength;
  uint16_t count = 0;
  // Any doubt about the entry list, here or in the loop below, leaves the reference as Layout set
  // it.
  if (!noteLength || !r.U16At(countPos, &count) || count == 0 || count > kEXIFMaxIFDEntries) return;
  // Bytes per value, indexed by the TIFF type code from 1 (byte) to 12 (double). Code 0 and codes
  // past the table count as size 0, so such entries have no say in the decision.
  static constexpr uint8_t kSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  // Signed, because a wrong reference may put a value before the file's start and the shift may be
  // negative.
  struct Value {
    int64_t at, size;
  };
  std::vector<Value> values;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t raw[12];
    if (!r.BytesAt(countPos + 2 + 12ull * i, raw, 12)) return;
    NoteEntry e;
    // The reference passed is 0 since only the raw offset is wanted; the current reference is
    // added below in signed arithmetic.
    DecodeEntry(raw, r.be, 0, e);
    const int64_t size = e.type < sizeof kSize ? int64_t(kSize[e.type]) * e.count : 0;
    // Values of up to four bytes sit in the entry itself and have no offset to mend. Three shorts
    // take 6 bytes and are checked; two take 4 and are skipped.
    if (size > 4) values.push_back({int64_t(r.reference) + int64_t(e.value), size});
  }
  if (values.empty()) return;
  // The values' first possible place: past the 2-byte count, the 12-byte entries and the 4-byte
  // link. With the count at 1000 and 10 entries this is 1000 + 2 + 120 + 4 = 1126.
  const int64_t start = int64_t(countPos) + 2 + 12ll * count + 4, end = int64_t(r.note) + noteLength;
  auto inside = [&](int64_t shift) {
    return std::all_of(values.begin(), values.end(),
                       [&](const Value& v) { return v.at + shift >= start && v.at + shift + v.size <= end; });
  };
  // The lowest value is taken to be the one that belongs at start. If it now lies at 1626 and
  // start is 1126, the shift is -500 for all of them.
  int64_t lowest = values.front().at;
  for (const Value& v : values) lowest = std::min(lowest, v.at);
  const int64_t shift = start - lowest;
  // The reference moves only when the values do not fit as they are and all fit after the shift. A
  // note that is already consistent, or that one shift cannot explain, is left alone.
  if (shift == 0 || inside(0) || !inside(shift)) return;
  // The reference may fall before the file's start (wrapping): only reference + offset
  // is a place, and each of those lies inside the note.
  r.reference += uint64_t(shift);
}

// The families are tested in a fixed order and the first one present decides alone. On success the
// reader's reference is set, and its byte order too where the note states one; otherwise the
// file's order stays. Parse returns *err on failure, so a header that does not match leaves it at
// 0 and counts as a note with nothing to read, while a failed read is reported.
bool Layout(NoteReader& r, uint64_t* countPos, int* err) {
  uint8_t h[12] = {};
  // Reads just as many bytes as the maker's test needs, so a note close to the end of the file is
  // not refused for bytes nobody looks at.
  auto header = [&](uint32_t n) {
    if (!r.BytesAt(r.note, h, n)) {
      *err = kEXIFErrShortRead;
      return false;
    }
    return true;
  };
  // The byte order mark is at 8 and the entry count at 12. The mark must be taken over before the
  // walk, as the count and the entries are decoded with it.
  if (r.Has(kNewOlympus)) {
    if (!header(10) || std::memcmp(h, "OLYMPUS", 7) != 0) return false;
    if (std::memcmp(h + 8, "II", 2) == 0) r.be = false;
    else if (std::memcmp(h + 8, "MM", 2) == 0) r.be = true;
    else return false;
    r.local->makerNoteBigEndian = r.be;
    *countPos = r.note + 12;
    r.reference = r.note;
    return true;
  }
  if (r.Has(kOldOlympus | kOlympusCompact)) {
    if (!header(5) || std::memcmp(h, "OLYMP", 5) != 0) return false;
    *countPos = r.note + 8;
    r.reference = r.base;
    return true;
  }
  if (r.Has(kPanasonic)) {
    if (!header(12) || std::memcmp(h, "Panasonic\0\0\0", 12) != 0) return false;
    *countPos = r.note + 12;
    r.reference = r.base;
    return true;
  }
  // There is no header to check: the note begins with its entry count, and offsets count from that
  // same place.
  if (r.Has(kSamsungNX)) {
    *countPos = r.note;
    r.reference = r.note;
    return true;
  }
  if (r.Has(kPhaseOne)) return false;  // its own directory, read apart
  if (r.Has(kFujifilm)) {
    if (!header(8) || std::memcmp(h, "FUJIFILM", 8) != 0) return false;
    *countPos = r.note + 12;
    r.reference = r.note;
    return true;
  }
  if (r.Has(kSigma)) {
    if (!header(5) || std::memcmp(h, "SIGMA", 5) != 0) return false;
    *countPos = r.note + 10;
    r.reference = r.base;
    return true;
  }
  if (r.Has(kLeicaM)) {
    if (!header(5) || std::memcmp(h, "LEICA", 5) != 0) return false;
    *countPos = r.note + 8;
    r.reference = r.base;
    return true;
  }
  if (r.Has(kPentax)) {
    // "AOC\0" and the byte order, offsets from the TIFF header; "PENTAX \0" and the
    // byte order, offsets from the note. A note without either is an older kind.
    if (!header(10)) return false;
    const bool aoc = std::memcmp(h, "AOC\0", 4) == 0, named = std::memcmp(h, "PENTAX \0", 8) == 0;
    if (!aoc && !named) return false;
    // The order mark follows the name, at 4 or at 8, and the entry count comes right after its two
    // bytes, hence 6 or 10 below.
    const uint8_t* order = h + (aoc ? 4 : 8);
    if (std::memcmp(order, "II", 2) == 0) r.be = false;
    else if (std::memcmp(order, "MM", 2) == 0) r.be = true;
    else if (!aoc || (order[0] != ' ' && order[0] != 0)) return false;  // "AOC\0  ": the file's order
    // Replaces the file's byte order, which Parse stored here before calling Layout.
    r.local->makerNoteBigEndian = r.be;
    *countPos = r.note + (aoc ? 6 : 10);
    r.reference = aoc ? r.base : r.note;
    return true;
  }
  if (r.Has(kNikon)) {
    if (!header(5)) return false;
    // The longer header is read only once the name is seen, because a note without the name is a
    // bare entry list and takes the common layout at the end.
    if (std::memcmp(h, "Nikon", 5) == 0) {
      if (!header(12)) return false;
      if (std::memcmp(h + 10, "II", 2) == 0) r.be = false;
      else if (std::memcmp(h + 10, "MM", 2) == 0) r.be = true;
      else return false;
      r.local->makerNoteBigEndian = r.be;
      *countPos = r.note + 18;
      // After ten bytes the note holds a TIFF header of its own: offsets count from its start, and
      // the entries follow its 8 bytes. For a note at 1000 the reference is 1010, the count is at
      // 1018, and an offset of 200 means 1210.
      r.reference = r.note + 10;
      return true;
    }
  }
  *countPos = r.note;
  // The common case, a bare entry list with offsets from the file's TIFF header. Canon notes,
  // Nikon notes without the name and families with no test above end here.
  r.reference = r.base;
  return true;
}

// Returns 0 also when the maker is unknown or the note has another layout, so success does not
// mean that anything was read. The local part of the record must exist before the call.
int Parse(VTFILE* file, uint64_t base, uint32_t noteOffset, bool bigEndian,
          KIVImageInfoRec* record) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
  if (!local) return kEXIFErrNoLocalInfo;
  NoteReader r;
  r.file = file;
  r.base = base;
  r.note = base + noteOffset;
  r.be = bigEndian;
  r.rec = record;
  r.local = local;
  r.make = record->cameraMake.str();
  r.model = record->cameraModel.str();
  // Drops the six characters of "Canon ", so "Canon EOS 5D" becomes "EOS 5D". Shorter models leave
  // canonModel empty, and FamiliesOf then skips the Canon tests.
  if (r.model.size() > 6) r.canonModel = r.model.substr(6);
  r.families = FamiliesOf(r.make, r.model, r.canonModel);
  // Must be set before the header checks below, since BytesAt bounds its reads by it. A size of 0
  // means unknown and turns that bound off.
  r.fileSize = EXIFGetFileSize(file, record);
  // An Olympus model none of the lists names ("E-20,E-20N,E-20P", "u760,S760")
  // still says by its note's header which layout it has.
  uint8_t olympus[8] = {};
  // Runs only when the lists gave no Olympus bit, so a listed model keeps its family whatever the
  // header says.
  if (!(r.families & (kNewOlympus | kOldOlympus | kOlympusCompact)) && StartsWith(r.make, "OLYMPUS") &&
      r.BytesAt(r.note, olympus, sizeof olympus)) {
    if (std::memcmp(olympus, "OLYMPUS\0", 8) == 0) r.families |= kNewOlympus;
    else if (std::memcmp(olympus, "OLYMP\0", 6) == 0) r.families |= kOldOlympus;
  }
  // Pentax notes of the two layouts read; an older kind without a header is not.
  uint8_t pentax[8] = {};
  // Both make and header must agree before the bit is set, so Layout meets a Pentax note only with
  // a known header.
  if ((StartsWith(r.make, "PENTAX") || StartsWith(r.make, "RICOH IMAGING")) && r.BytesAt(r.note, pentax, sizeof pentax) &&
      (std::memcmp(pentax, "AOC\0", 4) == 0 || std::memcmp(pentax, "PENTAX \0", 8) == 0))
    r.families |= kPentax;
  // These two run before the family test, so photos of unlisted makers get them as well. Layout
  // has not run yet: the reader still has the file's byte order, and no reference or table has
  // been chosen.
  FindTrailerPreviewPlaces(r);
  FindJPEGMakerNotePreview(r);
  if (!r.families) return 0;
  local->makerNoteBigEndian = bigEndian;

  if (r.Has(kNikon)) {
    // The camera's firmware names itself "Ver.1.00" (reflex models), "E5700v1.0" or
    // "COOLPIX S570V1.0" (its model and version) or "v981-79"; Nikon Transfer keeps
    // the file as it came. Any other name is software that rewrote the photo.
    const std::string& sw = record->software.str();
    // True when a "v" or "V" followed by a digit stands at this position. For the model "E5700"
    // and the software "E5700v1.0" it is asked at 5, just past the model, and finds "v1".
    auto version = [&](size_t at) {
      return sw.size() > at + 1 && (sw[at] == 'v' || sw[at] == 'V') && sw[at + 1] >= '0' && sw[at + 1] <= '9';
    };
    const bool firmware = StartsWith(sw, "Ver.") || version(0) || (!r.model.empty() && StartsWith(sw, r.model) && version(r.model.size()));
    // The flag is only ever cleared here, never set. An empty software text clears it too, as it
    // matches none of the accepted names.
    if (!firmware && !StartsWith(sw, "Nikon Transfer"))
      local->isUntouchedCameraFile = false;
    // A profile kind of 1 takes precedence and is kept, here and at the end of Parse.
    if (r.model == "NIKON D1" && record->profileKind != 1) record->profileKind = 5;
  }

  uint64_t countPos = 0;
  int err = 0;
  // Must come before Layout, which refuses Phase One notes. The other families in the test go
  // first, as they do in Layout.
  if (!r.Has(kNewOlympus | kOldOlympus | kOlympusCompact | kPanasonic | kSamsungNX) &&
      r.Has(kPhaseOne)) {
    ParsePhaseOne(r, noteOffset);
    return 0;
  }
  if (!Layout(r, &countPos, &err)) return err;
  r.table = TableOf(r.families);
  if (r.table == Table::kNone) return 0;
  // Has to stand between Layout, which sets the reference, and the walk, which resolves every
  // offset with it.
  if (r.table == Table::kOldCanon || r.table == Table::kCanon1D || r.table == Table::kNewCanon ||
      r.table == Table::kPowerShot)
    MendMovedNoteBase(r, countPos);

  // An error from the walk is held back until the end, so the finishing steps still work on the
  // entries read before it.
  err = r.Walk(countPos, kEXIFMaxIFDEntries, r.reference,
               [&](const NoteEntry& e) { Dispatch(r, e); });
  // The finishing steps wait until the walk is over, so they do not depend on the order of the
  // entries in the note.
  if (r.table == Table::kOlympus || r.table == Table::kOlympusCompact) OlympusFinish(r);
  if (r.table == Table::kSigma) SigmaFinish(r);
  // Applied last, so a kind found in the note replaces the 5 given to the NIKON D1 above, but not
  // a kind of 1.
  if (record->profileKind != 1 && r.pendingKind) record->profileKind = r.pendingKind;
  return err;
}

}  // namespace

// Gives null outside the array, so the result must be checked. Only the array as a whole is
// bounded: quality code 6 (28 + 5) would answer "One Shot AF" from the next range, so the caller
// must check the code against its own range first.
const char* MakerText(int index) {
  if (index < 0 || index >= int(sizeof(kTexts) / sizeof(kTexts[0]))) return nullptr;
  return kTexts[index];
}

// The raw bytes are kept because small values lie in bytes 8 to 11 of the entry itself. The
// position e.at makes sense only for values too large for that, whose field is an offset from ref.
void DecodeEntry(const uint8_t raw[12], bool be, uint64_t ref, NoteEntry& e) {
  std::memcpy(e.raw, raw, 12);
  EXIFUnpackIFDEntry(raw, &e.tag, &e.type, &e.count, &e.value, &e.svalue, be);
  e.at = ref + e.value;
}

bool NoteReader::IsJPEGFile() const { return rec->typeCode == kKIVJPEGType; }
bool NoteReader::IsPEFFile() const { return rec->typeCode == KIVFourCC("PEF "); }

// Compares by subtraction, because pos + n could wrap around for a damaged offset. With a size of
// 1000, four bytes at 998 are refused since only 2 remain, and a position that wrapped below zero
// is huge and fails the first test.
bool NoteReader::BytesAt(uint64_t pos, void* out, uint32_t n) const {
  if (fileSize > 0 && (pos > uint64_t(fileSize) || uint64_t(fileSize) - pos < n)) return false;
  return EXIFReadAt(file, pos, out, n) == 0;
}

// Decodes in the note's byte order, so the result is right only once Layout has settled it. On
// failure the output keeps its old value, here and in U32At.
bool NoteReader::U16At(uint64_t pos, uint16_t* out) const {
  uint8_t b[2];
  if (!BytesAt(pos, b, 2)) return false;
  *out = EXIFGetUShort(b, be);
  return true;
}

bool NoteReader::U32At(uint64_t pos, uint32_t* out) const {
  uint8_t b[4];
  if (!BytesAt(pos, b, 4)) return false;
  *out = EXIFGetULong(b, be);
  return true;
}

// The type is not checked, so the caller must know that the values are two bytes wide.
bool NoteReader::Short(const NoteEntry& e, uint32_t i, int16_t* out) const {
  if (i >= e.count) return false;
  // Up to two shorts fit in the entry's value field: index 1 is read from raw byte 10. From three
  // on, the field is an offset.
  if (e.count <= 2) {
    *out = EXIFGetShort(e.raw + 8 + 2 * i, be);
    return true;
  }
  uint16_t v = 0;
  if (!U16At(e.at + 2ull * i, &v)) return false;
  *out = static_cast<int16_t>(v);
  return true;
}

bool NoteReader::Text(const NoteEntry& e, std::string& out) const {
  // Texts of up to four bytes are in the entry itself. Setting the zero at the count cuts off
  // padding, and the copy also ends at an earlier zero, so the result may be shorter than the
  // count.
  if (e.count <= 4) {
    char buf[5] = {};
    std::memcpy(buf, e.raw + 8, 4);
    buf[e.count] = 0;
    out = buf;
    return true;
  }
  // The count comes from the file, so it is held to the limit and to the bytes left in the file
  // before a text of that length is read.
  if (e.count > kEXIFMaxTextCount) return false;
  if (fileSize > 0 && (e.at > uint64_t(fileSize) || uint64_t(fileSize) - e.at < e.count))
    return false;
  return EXIFReadTextAt(file, e.at, e.count, out) == 0;
}

bool NoteReader::Trimmed(const NoteEntry& e, std::string& out) const {
  if (!Text(e, out)) return false;
  TrimString(out);
  return true;
}

// A rational takes 8 bytes, numerator then denominator, and so never fits in the entry; e.at is
// always used. A zero denominator gives false instead of an infinite value.
bool NoteReader::Rational(const NoteEntry& e, uint32_t i, float* out) const {
  if (i >= e.count) return false;
  uint32_t n = 0, d = 0;
  // Both halves are read unsigned and reinterpreted for the signed type, so 0xFFFFFFFF over 3
  // becomes -1/3.
  if (!U32At(e.at + 8ull * i, &n) || !U32At(e.at + 8ull * i + 4, &d) || d == 0) return false;
  *out = e.type == kEXIFTypeSRational ? float(int32_t(n)) / float(int32_t(d))
                                      : float(n) / float(d);
  return true;
}

bool NoteReader::JPEGSize(uint64_t pos, int32_t* width, int32_t* height) const {
  uint16_t w = 0, h = 0;
  // Position 0 stands for no JPEG. The sizes are written only when a frame header was found, so
  // false also tells the caller that there is no usable JPEG at that place.
  if (pos == 0 || KIVBasicJPEGGetSize(file, pos, &w, &h) != 0) return false;
  *width = w;
  *height = h;
  return true;
}

void NoteReader::SetSerial(const std::string& text) const { SetShared(rec->serialNumber, text); }
void NoteReader::SetOwner(const std::string& text) const { SetShared(rec->ownerName, text); }
void NoteReader::SetSoftware(const std::string& text) const { SetShared(rec->software, text); }

// Whole hours and leftover minutes are stored apart, with extraHours added to the hours: 330
// minutes and 1 extra hour give 6 and 30. Hours beyond 13 either way leave the date's zone as it
// was.
void NoteReader::SetTimeZone(int32_t minutes, int extraHours) const {
  const int hours = minutes / 60 + extraHours;
  const int mins = std::abs(minutes % 60);
  if (hours >= -13 && hours <= 13 && mins < 60) {
    VTDateTime& d = rec->captureDate;
    d.zoneHours = static_cast<int16_t>(hours);
    // The hours normally carry the sign, so -210 is stored as -3 and 30. With 0 hours there is no
    // sign to carry, so -30 is stored as 0 and -30.
    d.zoneMinutes = static_cast<int16_t>(hours == 0 && minutes < 0 ? -mins : mins);
    d.hasZone = true;
    // Drops the time value held so far, which was set before this zone was known.
    d.hasTime = false;
    d.time = 0;
  }
  rec->captureZoneFromCamera = true;
}

}  // namespace makernotes

// No exception leaves this function; one thrown while parsing becomes an error code, and fields
// already filled in the record stay filled. A null file or record gives the same code as a record
// without its local part.
int EXIFMakerParser(VTFILE* file, uint64_t base, uint32_t noteOffset, bool bigEndian,
                    KIVImageInfoRec* record) {
  try {
    if (!file || !record) return kEXIFErrNoLocalInfo;
    return makernotes::Parse(file, base, noteOffset, bigEndian, record);
  } catch (...) {
    SKLog("Unexpected exception in EXIFMakerParser()");
    return kEXIFErrException;
  }
}

// Drops the decimal when the tenths digit is zero: 8 gives "8", 2.8 gives "2.8" and 5.04 gives
// "5". The largest float has 39 digits, so the buffer holds any value.
void EXIFFormatNumber(std::string& out, float value) {
  char buf[64];
  // Tenths decide the format; a value beyond the integer range has none to show.
  const double v10 = double(value) * 10.0;
  // The tenths are cut, not rounded, so 5.97 counts as having a decimal and prints as "6.0".
  const bool whole = std::fabs(v10) > 1e15 || std::trunc(double(value)) * 10.0 == std::trunc(v10);
  std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.1f", double(value));
  out = buf;
}
