#include "Metadata/EXIFCarry.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

constexpr uint32_t kMaxEntries = 1000;
constexpr uint32_t kNowhere = 0xFFFFFFFF;  // a place past the end of any file a reader reads
const std::string kNoBytes;
constexpr uint64_t kMaxValue = 16u << 20;  // no EXIF value is near this; junk counts are
constexpr uint16_t kJpgFromRaw = 0x002E, kPrintIM = 0xC4A5, kDNGPrivateData = 0xC634;
constexpr uint16_t kExifPointer = 34665, kGPSPointer = 34853, kInteropPointer = 40965, kMakerNote = 37500;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads a TIFF structure in a file (from `base` to `end`) or in memory.
class Reader {
 public:
  Reader(std::FILE* f, uint64_t base, uint64_t end) : mFile(f), mBase(base), mEnd(end) {}
  explicit Reader(const std::string& bytes) : mBytes(&bytes), mEnd(bytes.size()) {}
  // Where the TIFF header stands in its file (0 for bytes in memory).
  uint64_t Base() const { return mBase; }
  // Where the bytes it reads end.
  uint64_t End() const { return mEnd; }
  // `n` bytes at `offset` from the TIFF header; false past the end.
  bool Read(uint64_t offset, uint64_t n, std::string& out) const {
    if (n > kMaxValue || offset > mEnd || mBase + offset + n > mEnd) return false;
    if (mBytes) {
      out.assign(*mBytes, size_t(offset), size_t(n));
      return true;
    }
    out.resize(size_t(n));
    return n == 0 || (::fseeko(mFile, off_t(mBase + offset), SEEK_SET) == 0 &&
                      std::fread(out.data(), 1, size_t(n), mFile) == size_t(n));
  }

 private:
  std::FILE* mFile = nullptr;
  const std::string* mBytes = nullptr;
  uint64_t mBase = 0, mEnd;
};

uint64_t TypeSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// The entries of the directory at `offset`, values read whole; false when it does not parse.
bool ReadDirectory(const Reader& r, uint32_t offset, bool be, std::vector<EXIFCarriedEntry>& out,
                   std::vector<uint32_t>* valueOffsets = nullptr, bool keepUnknownInField = false) {
  std::string head;
  if (!r.Read(offset, 2, head)) return false;
  const uint32_t count = EXIFGetUShort(head.data(), be);
  std::string entries;
  if (count == 0 || count > kMaxEntries || !r.Read(uint64_t(offset) + 2, 12ull * count, entries)) return false;
  std::set<uint16_t> seen;
  for (uint32_t i = 0; i < count; ++i) {
    const char* e = entries.data() + 12 * i;
    EXIFCarriedEntry x;
    x.tag = EXIFGetUShort(e, be);
    x.type = EXIFGetUShort(e + 2, be);
    x.count = EXIFGetULong(e + 4, be);
    const uint64_t size = TypeSize(x.type) * x.count;
    // (An entry of an unknown type or whose value cannot be read is junk: left out.
    // One of no value, an empty text say, is the photo's own and both peers read it.
    // In a sub-directory, one of an unknown type whose items, of a byte each as a
    // reader may take them, fit its field stays as the photo has it: one peer skips
    // it and the other reads those bytes, in the new file as in the photo. Where
    // they would not fit, nothing tells where its value ends.)
    if (!TypeSize(x.type)) {
      if (!keepUnknownInField || x.count > 4 || !seen.insert(x.tag).second) continue;
      x.value.assign(e + 8, size_t(x.count));
      out.push_back(std::move(x));
      if (valueOffsets) valueOffsets->push_back(0);
      continue;
    }
    if (!seen.insert(x.tag).second) {
      // (A damaged directory may state a sub-directory's pointer twice, the first of
      // them 0: readers follow the one that points somewhere.)
      const bool pointer = x.tag == kExifPointer || x.tag == kGPSPointer || x.tag == kInteropPointer;
      auto kept = std::find_if(out.begin(), out.end(), [&](const EXIFCarriedEntry& k) { return k.tag == x.tag; });
      if (!pointer || size != 4 || kept == out.end() || kept->value != std::string(4, '\0') ||
          EXIFGetULong(e + 8, be) == 0)
        continue;
      kept->type = x.type;
      kept->count = x.count;
      kept->value.assign(e + 8, 4);
      continue;
    }
    uint32_t at = 0;
    if (size <= 4) {
      x.value.assign(e + 8, size_t(size));
    } else {
      at = EXIFGetULong(e + 8, be);
      if (!r.Read(at, size, x.value)) continue;
    }
    out.push_back(std::move(x));
    if (valueOffsets) valueOffsets->push_back(at);
  }
  return true;
}

const EXIFCarriedEntry* Find(const std::vector<EXIFCarriedEntry>& v, uint16_t tag) {
  for (const EXIFCarriedEntry& e : v)
    if (e.tag == tag) return &e;
  return nullptr;
}

uint32_t PointerOf(const std::vector<EXIFCarriedEntry>& v, uint16_t tag, bool be) {
  const EXIFCarriedEntry* e = Find(v, tag);
  // (Some writers type a directory pointer SLONG; readers follow it all the same.)
  if (!e || e->value.size() != 4 || (e->type != 4 && e->type != 9 && e->type != 13)) return 0;
  return EXIFGetULong(e->value.data(), be);
}

// IFD0 entries that describe the old file's image and blocks rather than the photo:
// the new file states its own, or none.
bool StructureTag(uint16_t tag) {
  if (tag <= 259 || tag == 262 || tag == 263 || tag == 264 || tag == 265 || tag == 266) return true;
  if (tag == 273 || (tag >= 277 && tag <= 281) || tag == 284 || (tag >= 288 && tag <= 293)) return true;
  if (tag == 301 || tag == 317 || tag == 320 || (tag >= 321 && tag <= 325)) return true;
  if (tag == 330 || (tag >= 332 && tag <= 347) || (tag >= 512 && tag <= 532)) return true;
  // The blocks the writers make anew from the record: XMP, IIM, Photoshop, profile.
  if (tag == 700 || tag == 33723 || tag == 34377 || tag == 34675 || tag == kExifPointer || tag == kGPSPointer) return true;
  // The TIFF/EP version the old file followed: a new file is no TIFF/EP file.
  if (tag == 0x9216) return true;
  // Photoshop's layers of the old pixels (ImageSourceData): readers would show them
  // beside the new image.
  if (tag == 0x935C) return true;
  // Raw and DNG data, sensor and private camera directories.
  // (PrintIM describes the print, not the pixels; Microsoft's padding is room the photo
  // kept for its own edits; a DNG's camera model, serial number, lens and original file
  // name are the photo's, as are the owner's name, serial number and lens a raw
  // converter states in IFD0.)
  if (tag >= 0xC000)
    return tag != 0xC4A5 && tag != 0xEA1C && tag != 0xC614 && tag != 0xC615 && tag != 0xC62F && tag != 0xC630 &&
           tag != 0xC68B && !(tag >= 0xFDE8 && tag <= 0xFDEA);
  if (tag >= 0x828D && tag <= 0x828F) return true;  // the sensor's colour filter pattern
  return false;
}

// Tags the Exif standard puts in the Exif directory (and those of the
// Interoperability one): some cameras also write them in IFD0, where readers call them
// misplaced. A new file states each where the standard puts it.
bool ExifDirectoryTag(uint16_t tag) {
  // (TIFF/EP's Interlace, TimeZoneOffset and SelfTimerMode belong in IFD0.)
  if (tag >= 0x8829 && tag <= 0x882B) return false;
  if (tag == 0x829A || tag == 0x829D || tag == 0x8822 || (tag >= 0x8824 && tag <= 0x8835 && tag != 0x8825)) return true;
  if (tag == 0x9000 || (tag >= 0x9003 && tag <= 0x9004) || (tag >= 0x9010 && tag <= 0x9012)) return true;
  if (tag == 0x9101 || tag == 0x9102 || (tag >= 0x9201 && tag <= 0x920A) || tag == 0x9214 || tag == 0x9286) return true;
  if ((tag >= 0x9290 && tag <= 0x9292) || (tag >= 0x9400 && tag <= 0x9405)) return true;
  if ((tag >= 0xA000 && tag <= 0xA004) || tag == 0xA20B || tag == 0xA20C || (tag >= 0xA20E && tag <= 0xA210)) return true;
  if (tag == 0xA214 || tag == 0xA215 || tag == 0xA217 || (tag >= 0xA300 && tag <= 0xA302)) return true;
  if ((tag >= 0xA401 && tag <= 0xA40C) || tag == 0xA420 || (tag >= 0xA430 && tag <= 0xA435)) return true;
  return (tag >= 0xA460 && tag <= 0xA462) || tag == 0xA500;
}
bool InteropDirectoryTag(uint16_t tag) { return tag >= 0x1000 && tag <= 0x1002; }

// IFD0's entries of the Exif or Interoperability directory moved there; one that
// directory already states with the same value is a copy, left out. One it states
// otherwise stays in IFD0: neither value is dropped.
void MoveMisplaced(EXIFCarriedTree& tree) {
  std::vector<EXIFCarriedEntry> kept;
  for (EXIFCarriedEntry& e : tree.ifd0) {
    std::vector<EXIFCarriedEntry>* home =
        ExifDirectoryTag(e.tag) ? &tree.exif : InteropDirectoryTag(e.tag) ? &tree.interop : nullptr;
    const EXIFCarriedEntry* there = nullptr;
    if (home)
      for (const EXIFCarriedEntry& h : *home)
        if (h.tag == e.tag) there = &h;
    if (!home || (there && (there->type != e.type || there->count != e.count || there->value != e.value))) {
      kept.push_back(std::move(e));
      continue;
    }
    if (!there) home->push_back(std::move(e));
  }
  tree.ifd0 = std::move(kept);
}

bool Starts(const std::string& s, const char* magic, size_t n) { return s.size() > n && s.compare(0, n, magic, n) == 0; }
bool MakeIs(const std::string& make, const char* maker) {
  const size_t n = std::strlen(maker);
  if (make.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(make[i])) != std::tolower(static_cast<unsigned char>(maker[i])))
      return false;
  return true;
}

// Where a maker note's own directory starts when its values count from the TIFF
// header, as the makers write it (the readers' tables of maker notes); false for a
// note of its own header and offsets, or one of a layout not known here.
bool RelativeNoteDirectory(const std::string& note, const std::string& make, uint32_t* at) {
  static const struct {
    const char* magic;
    size_t size;
    uint32_t directory;
  } kHeaders[] = {{"OLYMP\0", 6, 8},           {"EPSON\0", 6, 8},        {"SANYO\0", 6, 8},
                  {"MINOL\0", 6, 8},           {"CAMER\0", 6, 8},        {"Nikon\0\1", 7, 8},
                  {"SONY DSC ", 9, 12},        {"SONY CAM ", 9, 12},    {"SONY MOBILE", 11, 12},
                  {"\0\0SONY PIC\0", 11, 12}, {"SONY PI\0", 8, 12},     {"PREMI\0", 6, 8},
                  {"Panasonic\0", 10, 12},     {"QVC\0", 4, 6},          {"DCI\0", 4, 6},
                  {"JVC ", 4, 4},              {"KDK", 3, 8},            {"SIGMA\0", 6, 10},
                  {"FOVEON\0", 7, 10},         {"LEICA CAMERA AG\0", 16, 18}, {"Ricoh", 5, 8},
                  {"RICOH", 5, 8}};
  for (const auto& h : kHeaders)
    if (Starts(note, h.magic, h.size) && note.size() > h.directory + 2) {
      *at = h.directory;
      return true;
    }
  // Leica's own-header notes but the Monochrom's, which counts from the file's start.
  if (Starts(note, "LEICA\0", 6) && !Starts(note, "LEICA\0\x02\xff", 8) && note.size() > 10) {
    *at = 8;
    return true;
  }
  // A bare directory.
  const bool nikonBare = MakeIs(make, "NIKON") && !Starts(note, "Nikon\0", 6);
  const bool sonyBare = MakeIs(make, "SONY") && !Starts(note, "\x01\x00", 2) && !Starts(note, "SONY", 4);
  if ((MakeIs(make, "Canon") || MakeIs(make, "Minolta") || MakeIs(make, "Konica Minolta") || nikonBare || sonyBare ||
       (MakeIs(make, "CASIO") && !Starts(note, "QVC\0", 4) && !Starts(note, "DCI\0", 4))) &&
      note.size() > 2) {
    *at = 0;
    return true;
  }
  return false;
}

void Put16(std::string& s, size_t at, uint32_t v, bool be) {
  char b[2];
  EXIFPutUShort(b, uint16_t(v), be);
  s.replace(at, 2, b, 2);
}
void Put32(std::string& s, size_t at, uint32_t v, bool be) {
  char b[4];
  EXIFPutULong(b, v, be);
  s.replace(at, 4, b, 4);
}

// Whether a directory of `count` entries of known types stands at `at` of the note.
bool NoteDirectoryAt(const std::string& note, uint64_t at, bool be, bool mayBeEmpty) {
  if (at + 2 > note.size()) return false;
  const uint32_t count = EXIFGetUShort(note.data() + at, be);
  if ((count == 0 && !mayBeEmpty) || count > 256 || at + 2 + 12ull * count > note.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t type = EXIFGetUShort(note.data() + at + 2 + 12 * i + 2, be);
    if (!TypeSize(type)) return false;
  }
  return true;
}

// The out-of-line values of the maker note's directory at `at` that lie inside the
// first `span` bytes from `origin` (where its values count from); each such value's
// offset moved to count from `place` when `out` is given. A pointer to a directory of
// the note's own (a preview's, say) moves too, and that directory's values with it.
uint32_t NoteValuesInside(const std::string& note, uint32_t at, bool be, uint32_t origin, uint64_t span,
                          uint32_t place = 0, std::string* out = nullptr, int depth = 0, uint16_t placeTag = 0,
                          uint64_t sourceBase = 0, uint64_t placeBase = 0, uint32_t below = 0) {
  if (uint64_t(at) + 2 > note.size() || depth > 3) return 0;
  const uint32_t count = EXIFGetUShort(note.data() + at, be);
  if (count == 0 || count > kMaxEntries || uint64_t(at) + 2 + 12ull * count > note.size()) return 0;
  uint32_t fit = 0;
  // Olympus keeps its sub-directories as blocks of bytes inside the note, their values
  // counted as the note's, and its preview (a start and a length) inside the note too.
  const bool olympus = Starts(note, "OLYMP\0", 6);
  // (Minolta's bare directory, which states its preview inside the note the same way,
  // begins with its version, "MLT0" or "MLY0".)
  const bool casio = Starts(note, "QVC\0", 4) || Starts(note, "DCI\0", 4);
  const bool minolta = depth == 0 && uint64_t(at) + 14 <= note.size() && EXIFGetUShort(note.data() + at + 2, be) == 0 &&
                       (note.compare(at + 10, 3, "MLT") == 0 || note.compare(at + 10, 3, "MLY") == 0);
  auto entryValue = [&](uint16_t tag, uint32_t* v) {
    for (uint32_t k = 0; k < count; ++k) {
      const char* x = note.data() + at + 2 + 12 * k;
      if (EXIFGetUShort(x, be) == tag && EXIFGetUShort(x + 2, be) == 4 && EXIFGetULong(x + 4, be) == 1) {
        *v = EXIFGetULong(x + 8, be);
        return true;
      }
    }
    return false;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = at + 2 + 12 * i;
    const uint16_t tag = EXIFGetUShort(note.data() + e, be);
    const uint16_t type = EXIFGetUShort(note.data() + e + 2, be);
    const uint32_t n = EXIFGetULong(note.data() + e + 4, be);
    const uint64_t size = TypeSize(type) * n;
    const uint32_t value = EXIFGetULong(note.data() + e + 8, be);
    // (A maker's entry of the main directory that holds a place inside the note,
    // counted from the start of the file, whose TIFF header stood at `sourceBase` and
    // will stand at `placeBase`.)
    if (placeTag && depth == 0 && tag == placeTag && (type == 4 || type == 13) && n == 1 && value >= sourceBase &&
        value - sourceBase >= origin && value - sourceBase < uint64_t(origin) + span) {
      ++fit;
      if (out) Put32(*out, e + 8, uint32_t(value - sourceBase - origin + place + placeBase), be);
      continue;
    }
    uint32_t length = 0;
    // (Casio's, of a header, the same with its length before its place.)
    const bool casioPreview = casio && depth == 0 && tag == 0x0004 && entryValue(0x0003, &length);
    if (((olympus || minolta) && ((depth == 0 && tag == 0x0088) || (depth > 0 && tag == 0x0101)) &&
         entryValue(uint16_t(tag + 1), &length)) ||
        casioPreview) {
      if (!(type == 4 && n == 1 && length > 0 && value >= origin && uint64_t(value) + length <= uint64_t(origin) + span))
        length = 0;
    }
    if (length > 0) {
      ++fit;
      if (out) Put32(*out, e + 8, uint32_t(int64_t(value) - int64_t(origin) + int64_t(place)), be);
      continue;
    }
    if (size <= 4) {
      // (Of a LONG only one that points at a directory of entries: a number is no place.)
      // (Nor one that points into this directory's own entries: a number that happens to
      // land there, as Casio's do, is no sub-directory.)
      const uint64_t inside = uint64_t(value) - origin, own = uint64_t(at) + 2 + 12ull * count + 4;
      const bool pointer = (type == 13 || type == 4) && n == 1 && value >= origin && (inside < at || inside >= own) &&
                           NoteDirectoryAt(note, inside, be, type == 13);
      if (!pointer) continue;
      ++fit;
      if (out) Put32(*out, e + 8, uint32_t(int64_t(value) - int64_t(origin) + int64_t(place)), be);
      fit += NoteValuesInside(note, value - origin, be, origin, span, place, out, depth + 1);
      continue;
    }
    // (`below`: bytes before the note carried with it, which count as the note's.)
    if (uint64_t(value) + below < origin || uint64_t(value) + size > uint64_t(origin) + span) {
      // A value outside the note and the bytes carried behind it points at nothing of
      // the photo's in the new file: at no place there, rather than at other bytes.
      if (out) Put32(*out, e + 8, kNowhere, be);
      continue;
    }
    ++fit;
    if (out) Put32(*out, e + 8, uint32_t(int64_t(value) - int64_t(origin) + int64_t(place)), be);
    if (olympus && type == 7 && uint64_t(value) - origin + 2 <= note.size() &&
        2 + 12ull * EXIFGetUShort(note.data() + (value - origin), be) <= size &&
        NoteDirectoryAt(note, uint64_t(value) - origin, be, false))
      fit += NoteValuesInside(note, value - origin, be, origin, span, place, out, depth + 1);
  }
  return fit;
}

// Whether the out-of-line values of a note's directory at `at` fit the note counting
// from its own start rather than from `source`, its place counted from the TIFF
// header: some makers' notes of one header do either, model by model.
bool CountsFromItself(const std::string& note, uint32_t at, bool be, uint32_t source) {
  return NoteValuesInside(note, at, be, 0, note.size()) > NoteValuesInside(note, at, be, source, note.size());
}

// Canon's footer: its byte order and the place it names.
bool NoteFooter(const std::string& note, bool* be, uint32_t* stated) {
  const size_t n = note.size();
  if (n < 8 + 14 || (note.compare(n - 8, 4, "II*\0", 4) != 0 && note.compare(n - 8, 4, "MM\0*", 4) != 0)) return false;
  *be = note[n - 8] == 'M';
  *stated = EXIFGetULong(note.data() + n - 4, *be);
  return true;
}

// Where the note's values count from: its own place, or the place Canon's footer
// names where an editor moved the note without mending them (its values then fit
// the footer's place and not the note's own).
uint32_t NoteOrigin(const std::string& note, uint32_t at, uint32_t source, bool be) {
  bool footerBE = false;
  uint32_t stated = 0;
  if (NoteFooter(note, &footerBE, &stated) && stated != source &&
      NoteValuesInside(note, at, be, stated, note.size()) > NoteValuesInside(note, at, be, source, note.size()))
    return stated;
  return source;
}

// The bytes just behind a maker note that values of its directory still lie in
// (some cameras state the note shorter than its values reach): they move with it.
// `origin`: where the values count from, counted from the TIFF header (a note with a
// TIFF header of its own counts from a place inside it, past `source`).
std::string NoteTail(const Reader& r, const std::string& note, uint32_t at, uint32_t source, int64_t origin, bool be) {
  constexpr uint64_t kMaxTail = 65536;
  const uint64_t n = note.size(), end = uint64_t(source) + n;
  if (uint64_t(at) + 2 > n) return std::string();
  const uint32_t count = EXIFGetUShort(note.data() + at, be);
  if (count == 0 || count > kMaxEntries || uint64_t(at) + 2 + 12ull * count > n) return std::string();
  uint64_t reach = end;
  // (A value that runs past the bytes there are to read, as a cut Exif segment's, is
  // no part of the tail: the tail is read whole or not at all.)
  const uint64_t readable = r.End() > r.Base() ? r.End() - r.Base() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const char* e = note.data() + at + 2 + 12 * i;
    const uint64_t size = TypeSize(EXIFGetUShort(e + 2, be)) * EXIFGetULong(e + 4, be);
    const uint64_t value = EXIFGetULong(e + 8, be);
    const uint16_t type = EXIFGetUShort(e + 2, be);
    if (int64_t(value) < origin) continue;
    const uint64_t real = uint64_t(int64_t(value) - origin + source);  // where the value stands in the source
    if (size > 4 && real < end + kMaxTail && real + size > end && real + size <= end + kMaxTail &&
        real + size <= readable)
      reach = std::max(reach, real + size);
    // A directory of the note's own behind it (Nikon's preview), with its values.
    std::string head, entries;
    if (size == 4 && (type == 4 || type == 13) && real >= end && real < end + kMaxTail && r.Read(real, 2, head)) {
      const uint32_t sub = EXIFGetUShort(head.data(), be);
      if (sub > 256 || !r.Read(real + 2, 12ull * sub, entries)) continue;
      uint64_t subReach = real + 2 + 12ull * sub + 4;
      bool known = true;
      // The image its place and length entries state (a preview's) counts too: it is
      // the note's, and its place moves with the note.
      int64_t imageAt = -1;
      uint64_t imageLength = 0;
      for (uint32_t k = 0; k < sub && known; ++k) {
        const char* x = entries.data() + 12 * k;
        const uint16_t xt = EXIFGetUShort(x + 2, be);
        const uint64_t xs = TypeSize(xt) * EXIFGetULong(x + 4, be);
        known = TypeSize(xt) != 0;
        const int64_t xv = int64_t(EXIFGetULong(x + 8, be)) - origin + int64_t(source);
        if (xs > 4 && xv >= int64_t(end) && uint64_t(xv) + xs <= end + kMaxTail) subReach = std::max(subReach, uint64_t(xv) + xs);
        if (xt == 4 && xs == 4 && EXIFGetUShort(x, be) == 0x0201) imageAt = xv;
        if (xt == 4 && xs == 4 && EXIFGetUShort(x, be) == 0x0202) imageLength = EXIFGetULong(x + 8, be);
      }
      if (imageAt >= int64_t(end) && imageLength > 0 && uint64_t(imageAt) + imageLength <= end + kMaxTail)
        subReach = std::max(subReach, uint64_t(imageAt) + imageLength);
      if (known && subReach <= end + kMaxTail && subReach <= readable) reach = std::max(reach, subReach);
    }
  }
  std::string tail;
  if (reach == end || !r.Read(end, reach - end, tail)) return std::string();
  return tail;
}

// The bytes just before a maker note that a value of its directory at `at` runs from
// into the note (counted from `origin`, the note standing at `source` from the TIFF
// header): an editor moved the note and left its offsets, and readers read them so.
std::string NoteHead(const Reader& r, const std::string& note, uint32_t at, uint32_t source, int64_t origin, bool be) {
  constexpr uint64_t kMaxHead = 65536;
  if (uint64_t(at) + 2 > note.size()) return std::string();
  const uint32_t count = EXIFGetUShort(note.data() + at, be);
  if (count == 0 || count > kMaxEntries || uint64_t(at) + 2 + 12ull * count > note.size()) return std::string();
  uint64_t from = source;
  for (uint32_t i = 0; i < count; ++i) {
    const char* e = note.data() + at + 2 + 12 * i;
    const uint64_t size = TypeSize(EXIFGetUShort(e + 2, be)) * EXIFGetULong(e + 4, be);
    const int64_t real = int64_t(EXIFGetULong(e + 8, be)) - origin + int64_t(source);
    if (size > 4 && real >= 0 && uint64_t(real) < source && uint64_t(real) + size > source &&
        uint64_t(real) + size <= uint64_t(source) + note.size() && source - uint64_t(real) <= kMaxHead)
      from = std::min(from, uint64_t(real));
  }
  std::string head;
  if (from == source || !r.Read(from, source - from, head)) return std::string();
  return head;
}

// The entries of a preview's place and length (`startTag` and the next, LONGs) taken
// out of the note's directory at `at` where the preview lies outside [from, to): no
// new file holds it there. The bytes before the directory's end are rebuilt 24 bytes
// later, so that the note's values still follow its directory as readers check: the
// note starts 24 bytes later (its values' offsets stay). False, the note unchanged,
// where there is no such preview. `lengthTag` (0: the one after `startTag`) states the
// length; `dropEmpty`: a preview of no bytes, which points at nothing, goes too.
bool DropOuterPreview(std::string& note, size_t at, bool be, uint64_t from, uint64_t to, uint16_t startTag,
                      uint16_t lengthTag = 0, bool dropEmpty = false) {
  if (!lengthTag) lengthTag = uint16_t(startTag + 1);
  if (at + 2 > note.size()) return false;
  const uint32_t n = EXIFGetUShort(note.data() + at, be);
  const size_t end = at + 2 + 12 * size_t(n) + 4;
  if (n < 2 || n > kMaxEntries || end > note.size()) return false;
  size_t start = 0, length = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = at + 2 + 12 * i;
    const uint16_t tag = EXIFGetUShort(note.data() + e, be);
    const bool oneLong = EXIFGetUShort(note.data() + e + 2, be) == 4 && EXIFGetULong(note.data() + e + 4, be) == 1;
    if (oneLong && tag == startTag) start = e;
    if (oneLong && tag == lengthTag) length = e;
  }
  if (!start || !length) return false;
  const uint64_t place = EXIFGetULong(note.data() + start + 8, be), size = EXIFGetULong(note.data() + length + 8, be);
  if (size == 0 ? !dropEmpty : place >= from && place + size <= to) return false;
  std::string head = note.substr(0, at) + std::string(2, '\0');
  Put16(head, at, n - 2, be);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = at + 2 + 12 * i;
    if (e != start && e != length) head.append(note, e, 12);
  }
  head.append(note, end - 4, 4);
  note = head + note.substr(end);
  return true;
}

// The entries of a preview's place and length (0x0101 and 0x0102, LONGs) taken out of
// Olympus's camera-settings directory (0x2020 of the note's directory at `at`) where
// the preview lies outside [from, to): no new file holds it there. A value counts from
// `origin` of the note. The directory keeps its place and size: the entries behind the
// two and its link move up, zeros fill the rest, so every other value stays where its
// offset says. False, the note unchanged, where there is no such preview.
bool DropOuterSettingsPreview(std::string& note, size_t at, bool be, int64_t origin, uint64_t from, uint64_t to) {
  if (!NoteDirectoryAt(note, at, be, false)) return false;
  const uint32_t n = EXIFGetUShort(note.data() + at, be);
  int64_t sub = -1;
  for (uint32_t i = 0; i < n; ++i) {
    const char* e = note.data() + at + 2 + 12 * i;
    const uint16_t type = EXIFGetUShort(e + 2, be);
    const uint32_t count = EXIFGetULong(e + 4, be);
    if (EXIFGetUShort(e, be) == 0x2020 && (((type == 13 || type == 4) && count == 1) || (type == 7 && count > 4)))
      sub = int64_t(EXIFGetULong(e + 8, be)) - origin;
  }
  if (sub < 0 || !NoteDirectoryAt(note, uint64_t(sub), be, false)) return false;
  const size_t d = size_t(sub);
  const uint32_t m = EXIFGetUShort(note.data() + d, be);
  const size_t end = d + 2 + 12 * size_t(m) + 4;
  if (m < 2 || end > note.size()) return false;
  size_t start = 0, length = 0;
  for (uint32_t i = 0; i < m; ++i) {
    const size_t e = d + 2 + 12 * i;
    const uint16_t tag = EXIFGetUShort(note.data() + e, be);
    const bool oneLong = EXIFGetUShort(note.data() + e + 2, be) == 4 && EXIFGetULong(note.data() + e + 4, be) == 1;
    if (oneLong && tag == 0x0101) start = e;
    if (oneLong && tag == 0x0102) length = e;
  }
  if (!start || !length) return false;
  const uint64_t place = EXIFGetULong(note.data() + start + 8, be), size = EXIFGetULong(note.data() + length + 8, be);
  if (size == 0 || (place >= from && place + size <= to)) return false;
  std::string directory(2, '\0');
  Put16(directory, 0, m - 2, be);
  for (uint32_t i = 0; i < m; ++i) {
    const size_t e = d + 2 + 12 * i;
    if (e != start && e != length) directory.append(note, e, 12);
  }
  directory.append(note, end - 4, 4);
  directory.resize(end - d, '\0');
  note.replace(d, directory.size(), directory);
  return true;
}

// The maker note's bytes (and `span` bytes from its start with its tail) with the
// offsets of its directory's values moved by as much as the note moved from `source`
// to `place`. Values that count from the place Canon's footer names keep counting
// from it, moved as far, and the footer with them: the note reads as it did.
std::string MovedNote(const std::string& note, uint64_t span, uint32_t at, uint32_t source, uint32_t place, bool be,
                      uint16_t placeTag, uint64_t sourceBase, uint64_t placeBase, uint32_t below) {
  if (place == source && (!placeTag || sourceBase == placeBase)) return note;
  const uint32_t origin = NoteOrigin(note, at, source, be);
  const uint32_t shifted = uint32_t(int64_t(origin) + int64_t(place) - int64_t(source));
  std::string out = note;
  NoteValuesInside(note, at, be, origin, span, shifted, &out, 0, placeTag, sourceBase, placeBase,
                   origin == source ? below : 0);
  bool footerBE = false;
  uint32_t stated = 0;
  if (NoteFooter(note, &footerBE, &stated) && stated == origin) Put32(out, note.size() - 4, shifted, footerBE);
  return out;
}

// One directory and its values laid out at `at`; `pointers` are entries whose value
// the caller patches (their value field's places are returned).
std::string LayOut(std::vector<EXIFCarriedEntry> entries, uint32_t at, bool be, uint32_t next,
                   std::vector<std::pair<uint16_t, size_t>>* fields, const EXIFCarriedTree* tree = nullptr) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const EXIFCarriedEntry& a, const EXIFCarriedEntry& b) { return a.tag < b.tag; });
  std::string out(2 + 12 * entries.size() + 4, '\0');
  Put16(out, 0, uint32_t(entries.size()), be);
  Put32(out, 2 + 12 * entries.size(), next, be);
  for (size_t i = 0; i < entries.size(); ++i) {
    const EXIFCarriedEntry& x = entries[i];
    const size_t e = 2 + 12 * i;
    Put16(out, e, x.tag, be);
    Put16(out, e + 2, x.type, be);
    Put32(out, e + 4, x.count, be);
    if (fields) fields->push_back({x.tag, e + 8});
    if (x.value.size() <= 4) {
      out.replace(e + 8, x.value.size(), x.value);
      continue;
    }
    if (out.size() & 1) out += '\0';
    const bool noteBE = tree && tree->makerNoteOwnOrder ? tree->makerNoteBigEndian : be;
    const bool note = tree && x.tag == kMakerNote;
    const std::string& head = note && tree->makerNoteRelative ? tree->makerNoteHead : kNoBytes;
    // A maker note keeps its place where the layout has not passed it: its bytes then stay as they were.
    if (note && tree->makerNoteKeepsPlace && tree->makerNoteSource > at + out.size() + head.size() &&
        tree->makerNoteSource - (at + out.size() + head.size()) < 65536)
      out.append(tree->makerNoteSource - (at + out.size() + head.size()), '\0');
    out += head;
    const uint32_t place = at + uint32_t(out.size());
    Put32(out, e + 8, place, be);
    if (note && tree->makerNoteSource && tree->makerNoteRelative)
      out += MovedNote(x.value, x.value.size() + tree->makerNoteTail.size(), tree->makerNoteDirectory,
                       tree->makerNoteSource, place, noteBE, tree->makerNotePlaceTag, tree->fileBase,
                       tree->layoutFileBase, uint32_t(head.size())) +
             tree->makerNoteTail;
    else
      out += x.value + (tree && x.tag == kMakerNote ? tree->makerNoteTail : std::string());
  }
  if (out.size() & 1) out += '\0';
  return out;
}

uint32_t FieldOf(const std::vector<std::pair<uint16_t, size_t>>& fields, uint16_t tag) {
  for (const auto& [t, at] : fields)
    if (t == tag) return uint32_t(at);
  return 0;
}

EXIFCarriedEntry Pointer(uint16_t tag) { return {tag, kEXIFTypeLong, 1, std::string(4, '\0')}; }

// The data of a PNG's eXIf chunk: where it starts and ends.
bool PNGExifChunk(const std::string& path, uint64_t* base, uint64_t* end) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  uint64_t at = 8;
  for (int chunks = 0; chunks < 100000; ++chunks) {
    uint8_t head[8];
    if (::fseeko(f.get(), off_t(at), SEEK_SET) != 0 || std::fread(head, 1, 8, f.get()) != 8) return false;
    const uint32_t length = EXIFGetULong(head, true);
    if (std::memcmp(head + 4, "eXIf", 4) == 0) {
      *base = at + 8;
      *end = at + 8 + length;
      return length >= 8;
    }
    // (One behind the pixels counts too: some writers put it there.)
    if (std::memcmp(head + 4, "IEND", 4) == 0) return false;
    at += 12 + uint64_t(length);
  }
  return false;
}

// The camera's maker note a DNG converter kept in the DNG's private data ("Adobe",
// "MakN", its length, the note's byte order and its place in the camera's file, the
// note): carried in the Exif directory, where readers look for it, its values moved
// from that place as any relative note's are.
void DNGMakerNote(const std::string& data, const std::string& make, EXIFCarriedTree& out) {
  constexpr size_t kHead = 6 + 4 + 4 + 2 + 4;
  if (data.size() <= kHead || data.compare(0, 10, std::string("Adobe\0MakN", 10)) != 0) return;
  const uint64_t length = EXIFGetULong(data.data() + 10, true);
  if (length < 6 + 2 || 14 + length > data.size() || (data.compare(14, 2, "II") != 0 && data.compare(14, 2, "MM") != 0))
    return;
  const bool noteBE = data[14] == 'M';
  const uint32_t source = EXIFGetULong(data.data() + 16, true);
  std::string note = data.substr(kHead, size_t(length - 6));
  uint32_t directory = 0;
  const bool relative = RelativeNoteDirectory(note, make, &directory);
  // (Without knowing where its values count from, a note of another byte order would misread.)
  if (!relative && noteBE != out.bigEndian) return;
  out.makerNoteSource = source;
  out.makerNoteRelative = relative && source != 0;
  out.makerNoteDirectory = directory;
  out.makerNoteTail.clear();
  out.makerNoteKeepsPlace = false;
  out.makerNoteOwnOrder = noteBE != out.bigEndian;
  out.makerNoteBigEndian = noteBE;
  if (out.makerNoteRelative && MakeIs(make, "Canon") && directory == 0) out.makerNotePlaceTag = 0x0083;
  out.exif.push_back({kMakerNote, 7, uint32_t(note.size()), std::move(note)});
}

}  // namespace

namespace {

bool ReadTree(const Reader& r, EXIFCarriedTree& out) {
  out = EXIFCarriedTree();
  std::string head;
  if (!r.Read(0, 8, head)) return false;
  bool be;
  if (head.compare(0, 2, "MM") == 0)
    be = true;
  else if (head.compare(0, 2, "II") == 0)
    be = false;
  else
    return false;
  out.bigEndian = be;
  out.fileBase = r.Base();
  std::vector<EXIFCarriedEntry> ifd0;
  if (!ReadDirectory(r, EXIFGetULong(head.data() + 4, be), be, ifd0)) return false;
  const uint32_t exif = PointerOf(ifd0, kExifPointer, be), gps = PointerOf(ifd0, kGPSPointer, be);
  std::string make;
  if (const EXIFCarriedEntry* m = Find(ifd0, 271)) make = m->value;
  for (EXIFCarriedEntry& e : ifd0)
    // (ProcessingSoftware, a text of tag 11, names the program that made the photo's
    // file: the photo's. A Panasonic raw file's tag 11 is its raw data's compression.)
    if (!StructureTag(e.tag) || (e.tag == 11 && e.type == 2)) out.ifd0.push_back(std::move(e));
  std::vector<uint32_t> places;
  if (exif && ReadDirectory(r, exif, be, out.exif, &places, true)) {
    // (An Exif directory may chain a further one through an Exif pointer of its own, as
    // readers follow it: its entries join this one, a tag stated twice kept as first
    // found; the pointer itself would point nowhere in the new file.)
    std::set<uint32_t> visited{exif};
    for (int depth = 0; depth < 8; ++depth) {
      const auto at = std::find_if(out.exif.begin(), out.exif.end(),
                                   [](const EXIFCarriedEntry& e) { return e.tag == kExifPointer; });
      if (at == out.exif.end()) break;
      const uint32_t nested = PointerOf(out.exif, kExifPointer, be);
      places.erase(places.begin() + (at - out.exif.begin()));
      out.exif.erase(at);
      if (!nested || !visited.insert(nested).second) break;
      std::vector<EXIFCarriedEntry> more;
      std::vector<uint32_t> morePlaces;
      if (!ReadDirectory(r, nested, be, more, &morePlaces, true)) break;
      for (size_t i = 0; i < more.size(); ++i)
        if (!Find(out.exif, more[i].tag)) {
          out.exif.push_back(std::move(more[i]));
          places.push_back(morePlaces[i]);
        }
    }
    const uint32_t interop = PointerOf(out.exif, kInteropPointer, be);
    for (size_t i = 0; i < out.exif.size(); ++i)
      if (out.exif[i].tag == kMakerNote && out.exif[i].value.size() > 4) {
        out.makerNoteSource = places[i];
        out.makerNoteRelative = RelativeNoteDirectory(out.exif[i].value, make, &out.makerNoteDirectory);
        const std::string& note = out.exif[i].value;
        // (Leica's, of one header, count from the note itself in some models: copied whole.)
        if (out.makerNoteRelative && Starts(note, "LEICA", 5) &&
            CountsFromItself(note, out.makerNoteDirectory, be, places[i]))
          out.makerNoteRelative = false;
        // Pentax's note of its own byte order, whose values count from the TIFF header in
        // the cameras that write it so (and from the note in others: copied whole).
        if (Starts(note, "AOC\0", 4) && note.size() > 8 &&
            (note.compare(4, 2, "MM") == 0 || note.compare(4, 2, "II") == 0)) {
          const bool order = note[4] == 'M';
          if (NoteValuesInside(note, 6, order, places[i], note.size()) > 0 &&
              !CountsFromItself(note, 6, order, places[i])) {
            out.makerNoteRelative = true;
            out.makerNoteDirectory = 6;
            out.makerNoteOwnOrder = order != be;
            out.makerNoteBigEndian = order;
          }
        }
        // Casio's notes of a header are big-endian whatever the file's order, as readers
        // take them; another note whose directory reads only in the other order (one an
        // editor left in its first order when it turned the file's) is of that order.
        const bool casio = out.makerNoteRelative && (Starts(note, "QVC\0", 4) || Starts(note, "DCI\0", 4));
        if (out.makerNoteRelative && !out.makerNoteOwnOrder &&
            (casio || (!NoteDirectoryAt(note, out.makerNoteDirectory, be, false) &&
                       NoteDirectoryAt(note, out.makerNoteDirectory, !be, false)))) {
          out.makerNoteBigEndian = casio || !be;
          out.makerNoteOwnOrder = out.makerNoteBigEndian != be;
        }
        const bool noteBE = out.makerNoteOwnOrder ? out.makerNoteBigEndian : be;
        // (Olympus's preview its camera settings place outside the note, behind the image data.)
        if (Starts(out.exif[i].value, "OLYMPUS\0", 8) && out.exif[i].value.size() > 14)
          DropOuterSettingsPreview(out.exif[i].value, 12, out.exif[i].value[8] == 'M', 0, 0, note.size());
        else if (out.makerNoteRelative && Starts(note, "OLYMP\0", 6))
          DropOuterSettingsPreview(out.exif[i].value, out.makerNoteDirectory, noteBE, int64_t(places[i]), places[i],
                                   uint64_t(places[i]) + note.size() + NoteTail(r, note, out.makerNoteDirectory,
                                                                                places[i], places[i], noteBE).size());
        // Canon's original decision data, whose place its main directory states.
        if (out.makerNoteRelative && MakeIs(make, "Canon") && out.makerNoteDirectory == 0)
          out.makerNotePlaceTag = 0x0083;
        if (out.makerNoteRelative) {
          out.makerNoteTail = NoteTail(r, note, out.makerNoteDirectory, places[i],
                                       NoteOrigin(note, out.makerNoteDirectory, places[i], noteBE), noteBE);
          // (Minolta's and Olympus's preview stored outside the note, behind the image data.)
          if ((Starts(note, "OLYMP\0", 6) || MakeIs(make, "Minolta") || MakeIs(make, "Konica Minolta")) &&
              DropOuterPreview(out.exif[i].value, out.makerNoteDirectory, noteBE, places[i],
                               uint64_t(places[i]) + note.size() + out.makerNoteTail.size(), 0x0088)) {
            out.exif[i].count = uint32_t(out.exif[i].value.size());
            out.makerNoteSource += 24;
          }
          // (Casio's preview, its length before its place: one outside the note, or of no
          // bytes, which readers take for one at the TIFF header, points at nothing in the
          // new file.)
          if (casio && DropOuterPreview(out.exif[i].value, out.makerNoteDirectory, noteBE, places[i],
                                        uint64_t(places[i]) + note.size() + out.makerNoteTail.size(), 0x0004, 0x0003,
                                        true)) {
            out.exif[i].count = uint32_t(out.exif[i].value.size());
            out.makerNoteSource += 24;
          }
          if (NoteOrigin(note, out.makerNoteDirectory, out.makerNoteSource, noteBE) == out.makerNoteSource)
            out.makerNoteHead = NoteHead(r, note, out.makerNoteDirectory, out.makerNoteSource, out.makerNoteSource,
                                         noteBE);
        } else if (Starts(note, "Nikon\0\2", 7) && note.size() > 18 &&
                   (note.compare(10, 4, "II*\0", 4) == 0 || note.compare(10, 4, "MM\0*", 4) == 0)) {
          // Nikon's note of its own TIFF header: its values count from that header.
          const bool inner = note[10] == 'M';
          out.makerNoteTail = NoteTail(r, note, 10 + EXIFGetULong(note.data() + 14, inner), places[i], -10, inner);
        }
      }
    EXIFCarriedRemove(out.exif, kInteropPointer);
    // A raw file's Exif directory may point at further sub-directories the new file has no use for.
    EXIFCarriedRemove(out.exif, 330);
    if (interop) {
      ReadDirectory(r, interop, be, out.interop);
      // Only the interoperability entries proper: a camera's junk there is not carried.
      std::vector<EXIFCarriedEntry> kept;
      for (EXIFCarriedEntry& e : out.interop)
        if (e.tag <= 2 || e.tag == 0x1000 || e.tag == 0x1001 || e.tag == 0x1002) kept.push_back(std::move(e));
      out.interop = std::move(kept);
    }
  }
  if (gps) ReadDirectory(r, gps, be, out.gps, nullptr, true);
  if (!Find(out.exif, kMakerNote))
    if (const EXIFCarriedEntry* p = Find(ifd0, kDNGPrivateData)) DNGMakerNote(p->value, make, out);
  MoveMisplaced(out);
  return true;
}

}  // namespace

bool EXIFReadCarriedTree(const std::string& path, uint64_t base, uint64_t end, EXIFCarriedTree& out) {
  out = EXIFCarriedTree();
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  if (end == 0) {
    if (::fseeko(f.get(), 0, SEEK_END) != 0) return false;
    end = uint64_t(::ftello(f.get()));
  }
  return ReadTree(Reader(f.get(), base, end), out);
}

bool EXIFReadCarriedTreeBytes(const std::string& tiff, EXIFCarriedTree& out) { return ReadTree(Reader(tiff), out); }

namespace {

// Where the Exif segment of the JPEG of `length` bytes at `at` holds its TIFF header
// and ends, among the segments before its image data.
bool JPEGExifSegment(const Reader& r, uint64_t at, uint64_t length, uint64_t* base, uint64_t* end) {
  std::string marker;
  if (length < 4 || !r.Read(at, 2, marker) || uint8_t(marker[0]) != 0xFF || uint8_t(marker[1]) != 0xD8) return false;
  for (uint64_t p = at + 2; p + 10 <= at + length;) {
    std::string seg;
    if (!r.Read(p, 10, seg) || uint8_t(seg[0]) != 0xFF || uint8_t(seg[1]) == 0xDA) return false;
    const uint64_t l = (uint64_t(uint8_t(seg[2])) << 8) | uint8_t(seg[3]);
    if (l < 2 || p + 2 + l > at + length) return false;
    if (uint8_t(seg[1]) == 0xE1 && seg.compare(4, 6, std::string("Exif\0\0", 6)) == 0 && l > 8 + 8) {
      *base = p + 10;
      *end = p + 2 + l;
      return true;
    }
    p += 2 + l;
  }
  return false;
}

// Where the data of the first EXIF resource (1058) among the Photoshop resources from
// `start` to `end` begins and ends.
bool PhotoshopExifResource(const Reader& r, uint64_t start, uint64_t end, uint64_t* base, uint64_t* stop) {
  for (uint64_t pos = start; pos + 12 <= end;) {
    std::string head, size;
    if (!r.Read(pos, 7, head) || head.compare(0, 4, "8BIM") != 0) return false;
    const uint16_t id = EXIFGetUShort(head.data() + 4, true);
    const uint64_t name = (uint64_t(uint8_t(head[6])) + 2) & ~uint64_t(1);
    if (!r.Read(pos + 6 + name, 4, size)) return false;
    const uint64_t length = EXIFGetULong(size.data(), true), data = pos + 10 + name;
    if (data + length > end) return false;
    if (id == 1058) {
      *base = data;
      *stop = data + length;
      return length >= 8;
    }
    pos = data + length + (length & 1);
  }
  return false;
}

std::atomic<EXIFCodedBlockReader> gCodedBlockReader{nullptr};

// The file at `path` whole, for a walk that `find` makes; false when it cannot be opened.
template <typename Find>
bool InFile(const std::string& path, Find find) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f || ::fseeko(f.get(), 0, SEEK_END) != 0) return false;
  return find(Reader(f.get(), 0, uint64_t(::ftello(f.get()))));
}

}  // namespace

bool EXIFJPEGExifSegment(const std::string& path, uint64_t at, uint64_t length, uint64_t* base, uint64_t* end) {
  return InFile(path, [&](const Reader& r) { return JPEGExifSegment(r, at, length, base, end); });
}

bool EXIFPhotoshopExifResource(const std::string& path, uint64_t start, uint64_t end, uint64_t* base,
                               uint64_t* stop) {
  return InFile(path, [&](const Reader& r) { return PhotoshopExifResource(r, start, end, base, stop); });
}

void EXIFSetCodedBlockReader(EXIFCodedBlockReader reader) { gCodedBlockReader.store(reader); }

bool EXIFEmbeddedJPEGExif(const std::string& path, uint64_t* base, uint64_t* end) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f || ::fseeko(f.get(), 0, SEEK_END) != 0) return false;
  const uint64_t size = uint64_t(::ftello(f.get()));
  const Reader r(f.get(), 0, size);
  std::string head;
  if (!r.Read(0, 8, head) || (head.compare(0, 2, "II") != 0 && head.compare(0, 2, "MM") != 0)) return false;
  const bool be = head[0] == 'M';
  std::string count, entries;
  const uint32_t ifd0 = EXIFGetULong(head.data() + 4, be);
  if (!r.Read(ifd0, 2, count)) return false;
  const uint32_t n = EXIFGetUShort(count.data(), be);
  if (n == 0 || n > kMaxEntries || !r.Read(uint64_t(ifd0) + 2, 12ull * n, entries)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const char* e = entries.data() + 12 * i;
    if (EXIFGetUShort(e, be) != kJpgFromRaw || EXIFGetUShort(e + 2, be) != 7) continue;
    const uint64_t at = EXIFGetULong(e + 8, be), length = EXIFGetULong(e + 4, be);
    if (length < 4 || at + length > size) return false;
    return JPEGExifSegment(r, at, length, base, end);
  }
  return false;
}

bool EXIFJPEGPrintIM(const std::string& path, std::string& out) {
  out.clear();
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f || ::fseeko(f.get(), 0, SEEK_END) != 0) return false;
  const Reader r(f.get(), 0, uint64_t(::ftello(f.get())));
  std::string head;
  if (!r.Read(0, 2, head) || uint8_t(head[0]) != 0xFF || uint8_t(head[1]) != 0xD8) return false;
  for (uint64_t p = 2;;) {
    std::string seg;
    if (!r.Read(p, 4, seg) || uint8_t(seg[0]) != 0xFF) return false;
    const uint8_t code = uint8_t(seg[1]);
    if (code == 0xDA || code == 0xD9) return false;
    const uint64_t length = (uint64_t(uint8_t(seg[2])) << 8) | uint8_t(seg[3]);
    if (length < 2) return false;
    std::string id;
    // (The segment holds a TIFF structure of its own whose IFD0 has the block.)
    if (code == 0xE6 && length > 2 + 6 + 8 && r.Read(p + 4, 6, id) && id.compare(0, 6, std::string("EPPIM\0", 6)) == 0) {
      f.reset();
      EXIFCarriedTree segment;
      const EXIFCarriedEntry* e = nullptr;
      if (!EXIFReadCarriedTree(path, p + 10, p + 2 + length, segment) || !(e = Find(segment.ifd0, kPrintIM)) ||
          e->value.compare(0, 8, std::string("PrintIM\0", 8)) != 0)
        return false;
      out = e->value;
      return true;
    }
    p += 2 + length;
  }
}

namespace {

// A Canon raw file of the older kind (its CIFF heap) holds no TIFF structure: its
// records, found in the heap and its sub-heaps by their ids (the storage bits left out).
using CIFFRecords = std::map<uint16_t, std::string>;
constexpr int kCIFFMaxDepth = 8;
constexpr uint32_t kCIFFMaxValue = 4096;  // no record taken here is near this

bool CIFFWalk(const Reader& r, uint64_t start, uint64_t length, bool be, int depth, uint32_t& entriesLeft,
              CIFFRecords& out) {
  std::string tail, count;
  if (depth > kCIFFMaxDepth || length < 6 || !r.Read(start + length - 4, 4, tail)) return false;
  const uint64_t directory = EXIFGetULong(tail.data(), be);
  if (directory + 2 > length - 4 || !r.Read(start + directory, 2, count)) return false;
  const uint32_t n = EXIFGetUShort(count.data(), be);
  std::string entries;
  if (n > entriesLeft || 10ull * n > length - 4 - directory - 2 || !r.Read(start + directory + 2, 10ull * n, entries))
    return false;
  entriesLeft -= n;
  for (uint32_t i = 0; i < n; ++i) {
    const char* e = entries.data() + 10 * i;
    const uint16_t tag = EXIFGetUShort(e, be), id = tag & 0x3FFF;
    const uint64_t size = EXIFGetULong(e + 2, be), offset = EXIFGetULong(e + 6, be);
    if ((tag & 0xC000) == 0x4000) {
      // (A value of up to eight bytes in the entry itself.)
      out.emplace(id, std::string(e + 2, 8));
      continue;
    }
    if (offset > length || size > length - offset) continue;  // another's bytes
    const uint16_t kind = tag & 0x3800;
    if (kind == 0x2800 || kind == 0x3000) {
      CIFFWalk(r, start + offset, size, be, depth + 1, entriesLeft, out);
      continue;
    }
    std::string value;
    if (size <= kCIFFMaxValue && !out.count(id) && r.Read(start + offset, size, value)) out.emplace(id, value);
  }
  return true;
}

// The heap's records with a place in a Canon maker note, under the note's tag and type.
struct CIFFNoteTag {
  uint16_t record, note, type;
};
constexpr CIFFNoteTag kCIFFNoteTags[] = {
    {0x102D, 0x0001, 3},  // camera settings
    {0x1029, 0x0002, 3},  // focal length
    {0x1028, 0x0003, 3},  // flash
    {0x102A, 0x0004, 3},  // shot info
    {0x0815, 0x0006, 2},  // image type
    {0x080B, 0x0007, 2},  // firmware version
    {0x1817, 0x0008, 4},  // file number
    {0x0810, 0x0009, 2},  // owner's name
    {0x180B, 0x000C, 4},  // serial number
    {0x1033, 0x000F, 3},  // custom functions
    {0x1834, 0x0010, 4},  // model id
    {0x183B, 0x0015, 4},  // serial number format
    {0x1038, 0x0012, 3},  // AF info
    {0x1093, 0x0093, 3},  // file info
    {0x10A9, 0x00A9, 3},  // white balance table
    {0x10AE, 0x00AE, 3},  // colour temperature
    {0x10B4, 0x00B4, 3},  // colour space
    {0x1031, 0x00E0, 3},  // sensor info
};

std::string CIFFText(const std::string& v) { return v.substr(0, std::min(v.find('\0'), v.size())); }

std::string Rational(uint32_t n, uint32_t d, bool be) {
  std::string v(8, '\0');
  Put32(v, 0, n, be);
  Put32(v, 4, d, be);
  return v;
}


// The TIFF block of what the heap states: IFD0's make, model, turn and date, an Exif
// directory with the exposure, and a Canon maker note (its values counting from the
// block's header) of the records that have a place in one.
bool CIFFBlock(const Reader& r, uint64_t size, std::string& block) {
  std::string head;
  if (!r.Read(0, 14, head) || (head.compare(0, 2, "II") != 0 && head.compare(0, 2, "MM") != 0) ||
      head.compare(6, 8, "HEAPCCDR") != 0)
    return false;
  const bool be = head[0] == 'M';
  const uint64_t start = EXIFGetULong(head.data() + 2, be);
  uint32_t entriesLeft = 65536;
  CIFFRecords rec;
  if (start < 14 || start >= size || !CIFFWalk(r, start, size - start, be, 0, entriesLeft, rec)) return false;
  auto text = [&](uint16_t tag, const std::string& v) {
    const std::string t = CIFFText(v);
    return EXIFCarriedEntry{tag, 2, uint32_t(t.size() + 1), t + '\0'};
  };
  auto get = [&](uint16_t id, size_t n) -> const std::string* {
    const auto it = rec.find(id);
    return it != rec.end() && it->second.size() >= n ? &it->second : nullptr;
  };
  EXIFCarriedTree t;
  t.bigEndian = be;
  if (const std::string* mm = get(0x080A, 1)) {
    const std::string make = CIFFText(*mm);
    if (make.empty()) return false;
    t.ifd0.push_back(text(271, make));
    if (make.size() + 1 < mm->size()) t.ifd0.push_back(text(272, mm->substr(make.size() + 1)));
  } else {
    return false;
  }
  std::string orientation(2, '\0');
  if (const std::string* info = get(0x1810, 16)) {
    // (The image's size, which a new file states as its own.)
    for (int axis = 0; axis < 2; ++axis)
      if (const uint32_t n = EXIFGetULong(info->data() + 4 * axis, be))
        t.exif.push_back({uint16_t(40962 + axis), 4, 1, info->substr(4 * axis, 4)});
    const int32_t degrees = int32_t(EXIFGetULong(info->data() + 12, be));
    const uint16_t o = degrees == 90 ? 6 : degrees == 180 ? 3 : degrees == 270 ? 8 : 1;
    Put16(orientation, 0, o, be);
    t.ifd0.push_back({274, 3, 1, orientation});
  }
  if (const std::string* when = get(0x180E, 4)) {
    // Seconds from 1970 on the camera's clock, which keeps local time.
    const std::time_t seconds = std::time_t(EXIFGetULong(when->data(), be));
    std::tm fields{};
    char date[20];
    if (seconds && ::gmtime_r(&seconds, &fields) &&
        std::strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &fields) == 19) {
      t.ifd0.push_back(text(306, date));
      t.exif.push_back(text(36867, date));
    }
  }
  // The exposure as the shot's record states it (aperture at element 21, time at 22).
  if (const std::string* shot = get(0x102A, 46)) {
    const int16_t aperture = int16_t(EXIFGetUShort(shot->data() + 42, be));
    const int16_t exposure = int16_t(EXIFGetUShort(shot->data() + 44, be));
    if (exposure != 0 && exposure > -32 * 16 && exposure < 32 * 32) {
      const double seconds = std::exp2(-EXIFCanonEv(exposure));
      t.exif.push_back({33434, 5, 1,
                        seconds >= 1 ? Rational(uint32_t(std::lround(seconds * 10)), 10, be)
                                     : Rational(1, uint32_t(std::lround(1 / seconds)), be)});
    }
    if (aperture > 0 && aperture < 32 * 16)
      t.exif.push_back({33437, 5, 1, Rational(uint32_t(std::lround(std::exp2(EXIFCanonEv(aperture) / 2) * 10)), 10, be)});
  }
  std::vector<EXIFCarriedEntry> note;
  for (const CIFFNoteTag& m : kCIFFNoteTags) {
    const std::string* v = get(m.record, m.type == 2 ? 1 : m.type == 3 ? 2 : 4);
    if (!v) continue;
    if (m.type == 2) {
      note.push_back(text(m.note, *v));
    } else if (m.type == 4) {
      note.push_back({m.note, 4, 1, v->substr(0, 4)});
    } else {
      // (An array stored in the entry itself is as long as it says in its first element.)
      std::string array = v->substr(0, v->size() & ~size_t(1));
      note.push_back({m.note, 3, uint32_t(array.size() / 2), array});
    }
  }
  if (!note.empty()) {
    const std::string sized = LayOut(note, 0, be, 0, nullptr);
    t.exif.push_back({kMakerNote, 7, uint32_t(sized.size()), sized});
  }
  block = EXIFBuildCarriedBlock(t);
  if (note.empty()) return true;
  // The note laid out again where the block put it, its values counting from the header.
  EXIFCarriedTree placed;
  if (!ReadTree(Reader(block), placed) || !placed.makerNoteSource) return false;
  const std::string laid = LayOut(note, placed.makerNoteSource, be, 0, nullptr);
  if (placed.makerNoteSource + laid.size() > block.size()) return false;
  block.replace(placed.makerNoteSource, laid.size(), laid);
  return true;
}

}  // namespace

bool EXIFCIFFBlock(const std::string& path, std::string& block) {
  block.clear();
  return InFile(path, [&](const Reader& r) { return CIFFBlock(r, r.End(), block); });
}

bool EXIFCIFFBlockBytes(const std::string& file, std::string& block) {
  block.clear();
  return CIFFBlock(Reader(file), file.size(), block);
}

bool EXIFReadSourceTree(KIVImageInfoRec* rec, EXIFCarriedTree& out) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return false;
  const std::string path = rec->GetFullPath();
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  char head[12] = {};
  const size_t got = std::fread(head, 1, sizeof head, f.get());
  f.reset();
  if (got >= 4 && (std::memcmp(head, "MM\0*", 4) == 0 || std::memcmp(head, "II*\0", 4) == 0 ||
                   std::memcmp(head, "IIRO", 4) == 0 || std::memcmp(head, "IIRS", 4) == 0 ||
                   std::memcmp(head, "IIU\0", 4) == 0 || std::memcmp(head, "MMOR", 4) == 0)) {
    // A raw file whose own Exif directory is a digest of the one in the JPEG it embeds
    // (Panasonic's) has its EXIF, maker note and all, in that JPEG's Exif segment.
    const bool own = EXIFReadCarriedTree(path, 0, 0, out);
    uint64_t base = 0, end = 0;
    EXIFCarriedTree embedded;
    if (EXIFEmbeddedJPEGExif(path, &base, &end) && EXIFReadCarriedTree(path, base, end, embedded) &&
        embedded.exif.size() > out.exif.size()) {
      // (With what the raw file's own directories state and that one does not.)
      auto add = [](std::vector<EXIFCarriedEntry>& to, const std::vector<EXIFCarriedEntry>& from) {
        for (const EXIFCarriedEntry& e : from)
          if (!Find(to, e.tag) && e.tag != kMakerNote) to.push_back(e);
      };
      if (embedded.bigEndian == out.bigEndian) {
        add(embedded.ifd0, out.ifd0);
        add(embedded.exif, out.exif);
        add(embedded.gps, out.gps);
      }
      out = std::move(embedded);
      return true;
    }
    return own;
  }
  if (got >= 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xD8 && L->exifSegmentOffset &&
      L->exifSegmentSize > 10) {
    if (!EXIFReadCarriedTree(path, uint64_t(L->exifSegmentOffset) + 10,
                             uint64_t(L->exifSegmentOffset) + L->exifSegmentSize, out))
      return false;
    // Print Image Matching in its own segment: a TIFF structure holds it in IFD0.
    std::string printIM;
    if (!Find(out.ifd0, kPrintIM) && EXIFJPEGPrintIM(path, printIM))
      out.ifd0.push_back({kPrintIM, 7, uint32_t(printIM.size()), printIM});
    return true;
  }
  // A Canon raw file of the older kind states its EXIF in records of its heap.
  if (got >= 12 && (std::memcmp(head, "II", 2) == 0 || std::memcmp(head, "MM", 2) == 0) &&
      std::memcmp(head + 6, "HEAP", 4) == 0) {
    std::string block;
    return EXIFCIFFBlock(path, block) && EXIFReadCarriedTreeBytes(block, out);
  }
  // A Fuji raw file's EXIF is the Exif segment of its embedded JPEG.
  if (got >= 8 && std::memcmp(head, "FUJIFILM", 8) == 0 && L->exifBlockOffset && L->exifBlockLength > 10)
    return EXIFReadCarriedTree(path, uint64_t(L->exifBlockOffset) + 10,
                               uint64_t(L->exifBlockOffset) + L->exifBlockLength, out);
  // A PNG's is its eXIf chunk, else a text profile its module decodes.
  if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
    uint64_t base = 0, end = 0;
    if (PNGExifChunk(path, &base, &end)) return EXIFReadCarriedTree(path, base, end, out);
    std::string tiff;
    const EXIFCodedBlockReader coded = gCodedBlockReader.load();
    return coded && coded(rec, tiff) && EXIFReadCarriedTreeBytes(tiff, out);
  }
  // A Photoshop file's is its EXIF resource.
  uint64_t base = 0, end = 0;
  if (got >= 4 && std::memcmp(head, "8BPS", 4) == 0 && L->psdResourceLengthPos && L->psdResourceSectionSize > 4)
    return EXIFPhotoshopExifResource(path, uint64_t(L->psdResourceLengthPos) + 4,
                                     uint64_t(L->psdResourceLengthPos) + L->psdResourceSectionSize, &base, &end) &&
           EXIFReadCarriedTree(path, base, end, out);
  // A Sigma raw file's is the Exif segment of its large JPEG rendering.
  if (got >= 4 && std::memcmp(head, "FOVb", 4) == 0 && L->previewOffset && L->previewLength)
    return EXIFJPEGExifSegment(path, L->previewOffset, L->previewLength, &base, &end) &&
           EXIFReadCarriedTree(path, base, end, out);
  return false;
}

bool EXIFCarriedResolution(const EXIFCarriedTree& tree, double* resolution, uint16_t* unit) {
  const bool be = tree.bigEndian;
  auto rational = [&](uint16_t tag) {
    const EXIFCarriedEntry* e = Find(tree.ifd0, tag);
    if (!e || e->type != kEXIFTypeRational || e->value.size() < 8) return 0.0;
    const uint32_t n = EXIFGetULong(e->value.data(), be), d = EXIFGetULong(e->value.data() + 4, be);
    return d ? double(n) / d : 0.0;
  };
  const EXIFCarriedEntry* u = Find(tree.ifd0, 296);
  *unit = u && u->type == kEXIFTypeShort && u->value.size() == 2 ? EXIFGetUShort(u->value.data(), be) : 2;
  *resolution = std::max(rational(282), rational(283));
  return *resolution > 0 && (*unit == 2 || *unit == 3);
}

bool EXIFCarriedRemove(std::vector<EXIFCarriedEntry>& entries, uint16_t tag) {
  const auto it = std::remove_if(entries.begin(), entries.end(), [&](const EXIFCarriedEntry& e) { return e.tag == tag; });
  const bool had = it != entries.end();
  entries.erase(it, entries.end());
  return had;
}

void EXIFCarriedSet(std::vector<EXIFCarriedEntry>& entries, uint16_t tag, uint16_t type, uint32_t count,
                    const std::string& value) {
  EXIFCarriedRemove(entries, tag);
  entries.push_back({tag, type, count, value});
}

std::string EXIFLayOutSubDirectories(const EXIFCarriedTree& tree, uint32_t origin, uint32_t* exifAt, uint32_t* gpsAt) {
  const bool be = tree.bigEndian;
  std::string out;
  *exifAt = *gpsAt = 0;
  if (!tree.exif.empty()) {
    *exifAt = origin;
    std::vector<EXIFCarriedEntry> exif = tree.exif;
    if (!tree.interop.empty()) exif.push_back(Pointer(kInteropPointer));
    std::vector<std::pair<uint16_t, size_t>> fields;
    out += LayOut(exif, origin, be, 0, &fields, &tree);
    if (!tree.interop.empty()) {
      Put32(out, FieldOf(fields, kInteropPointer), origin + uint32_t(out.size()), be);
      out += LayOut(tree.interop, origin + uint32_t(out.size()), be, 0, nullptr);
    }
  }
  if (!tree.gps.empty()) {
    *gpsAt = origin + uint32_t(out.size());
    out += LayOut(tree.gps, origin + uint32_t(out.size()), be, 0, nullptr);
  }
  return out;
}

std::string EXIFLayOutTree(const EXIFCarriedTree& tree, const std::vector<EXIFCarriedEntry>& ifd0In, uint32_t origin,
                           uint32_t next) {
  const bool be = tree.bigEndian;
  std::vector<EXIFCarriedEntry> ifd0 = ifd0In;
  if (!tree.exif.empty()) ifd0.push_back(Pointer(kExifPointer));
  if (!tree.gps.empty()) ifd0.push_back(Pointer(kGPSPointer));
  std::vector<std::pair<uint16_t, size_t>> fields0;
  std::string out = LayOut(ifd0, origin, be, next, &fields0);
  uint32_t exifAt = 0, gpsAt = 0;
  out += EXIFLayOutSubDirectories(tree, origin + uint32_t(out.size()), &exifAt, &gpsAt);
  if (exifAt) Put32(out, FieldOf(fields0, kExifPointer), exifAt, be);
  if (gpsAt) Put32(out, FieldOf(fields0, kGPSPointer), gpsAt, be);
  return out;
}

bool EXIFDropOuterNotePreview(std::string& block) {
  if (block.size() < 8 || (block.compare(0, 2, "II") != 0 && block.compare(0, 2, "MM") != 0)) return false;
  const bool be = block[0] == 'M';
  auto u16 = [&](uint64_t at) { return at + 2 <= block.size() ? EXIFGetUShort(block.data() + at, be) : 0; };
  auto u32 = [&](uint64_t at) { return at + 4 <= block.size() ? EXIFGetULong(block.data() + at, be) : 0; };
  // The value field of `tag` in the directory at `at`, and its count.
  auto field = [&](uint64_t at, uint16_t tag, uint32_t* count) -> uint64_t {
    const uint32_t n = u16(at);
    if (n > kMaxEntries || at + 2 + 12ull * n > block.size()) return 0;
    for (uint32_t i = 0; i < n; ++i)
      if (u16(at + 2 + 12 * i) == tag) {
        *count = u32(at + 2 + 12 * i + 4);
        return at + 2 + 12 * i + 8;
      }
    return 0;
  };
  const uint64_t ifd0 = u32(4);
  uint32_t count = 0;
  const uint64_t make = field(ifd0, 271, &count), exifField = field(ifd0, kExifPointer, &count);
  if (!make || !exifField || block.size() < 8) return false;
  uint32_t makeCount = 0;
  field(ifd0, 271, &makeCount);
  const uint64_t makeAt = makeCount <= 4 ? make : u32(make);
  if (makeAt + makeCount > block.size()) return false;
  const std::string maker = block.substr(size_t(makeAt), makeCount);
  uint32_t size = 0;
  const uint64_t noteField = field(u32(exifField), kMakerNote, &size);
  if (!noteField) return false;
  const uint64_t at = u32(noteField);
  if (size < 14 || at + size > block.size()) return false;
  std::string note = block.substr(size_t(at), size);
  // (Olympus's camera settings' preview: the note keeps its size and place.)
  bool settings = false;
  if (Starts(note, "OLYMPUS\0", 8) && DropOuterSettingsPreview(note, 12, note[8] == 'M', 0, 0, block.size() - at))
    settings = true;
  else if (Starts(note, "OLYMP\0", 6) && DropOuterSettingsPreview(note, 8, be, int64_t(at), 0, block.size()))
    settings = true;
  if (settings) block.replace(size_t(at), size, note);
  uint32_t directory = 0;
  if (!(Starts(note, "OLYMP\0", 6) || MakeIs(maker, "Minolta") || MakeIs(maker, "Konica Minolta")) ||
      !RelativeNoteDirectory(note, maker, &directory))
    return settings;
  // (The preview inside the block, which is carried whole, stays.)
  if (!DropOuterPreview(note, directory, be, 0, block.size(), 0x0088)) return settings;
  block.replace(size_t(at), size, std::string(24, '\0') + note);
  Put32(block, size_t(noteField), uint32_t(at + 24), be);
  Put32(block, size_t(noteField - 4), uint32_t(note.size()), be);
  return true;
}

bool EXIFShiftNoteFilePlaces(std::string& block, uint64_t oldBase, uint64_t newBase) {
  if (oldBase == newBase || block.size() < 8 || (block.compare(0, 2, "II") != 0 && block.compare(0, 2, "MM") != 0))
    return false;
  const bool be = block[0] == 'M';
  // The entries of the directory at `at`, each entry's place; empty when it does not fit.
  auto entries = [&](uint64_t at, std::vector<size_t>& out) {
    out.clear();
    if (at + 2 > block.size()) return;
    const uint32_t n = EXIFGetUShort(block.data() + at, be);
    if (n == 0 || n > kMaxEntries || at + 2 + 12ull * n > block.size()) return;
    for (uint32_t i = 0; i < n; ++i) out.push_back(size_t(at + 2 + 12 * i));
  };
  auto value = [&](size_t e) { return EXIFGetULong(block.data() + e + 8, be); };
  std::vector<size_t> ifd0, exif, note;
  entries(EXIFGetULong(block.data() + 4, be), ifd0);
  bool canon = false;
  uint32_t exifAt = 0;
  for (size_t e : ifd0) {
    const uint16_t tag = EXIFGetUShort(block.data() + e, be);
    const uint32_t count = EXIFGetULong(block.data() + e + 4, be);
    if (tag == kExifPointer) exifAt = value(e);
    if (tag == 271 && count >= 5) {
      const uint64_t at = value(e);
      canon = at + 5 <= block.size() && block.compare(size_t(at), 5, "Canon") == 0;
    }
  }
  if (!canon || !exifAt) return false;
  entries(exifAt, exif);
  for (size_t e : exif) {
    if (EXIFGetUShort(block.data() + e, be) != kMakerNote || EXIFGetUShort(block.data() + e + 2, be) != 7) continue;
    const uint64_t at = value(e), size = EXIFGetULong(block.data() + e + 4, be);
    if (size < 14 || at + size > block.size()) return false;
    entries(at, note);
    for (size_t x : note)
      if (EXIFGetUShort(block.data() + x, be) == 0x0083 && EXIFGetUShort(block.data() + x + 2, be) == 4 &&
          EXIFGetULong(block.data() + x + 4, be) == 1 && x + 12 <= at + size) {
        // (Only a place inside the note.)
        const uint64_t was = value(x);
        if (was < oldBase || was - oldBase < at || was - oldBase >= at + size ||
            was - oldBase + newBase > 0xFFFFFFFFull)
          return false;
        Put32(block, x + 8, uint32_t(was - oldBase + newBase), be);
        return true;
      }
  }
  return false;
}

bool EXIFDropNotePreview(EXIFCarriedTree& tree) {
  EXIFCarriedEntry* entry = nullptr;
  for (EXIFCarriedEntry& e : tree.exif)
    if (e.tag == kMakerNote) entry = &e;
  if (!entry || !Starts(entry->value, "Nikon\0\2", 7) || entry->value.size() < 18 ||
      (entry->value.compare(10, 4, "II*\0", 4) != 0 && entry->value.compare(10, 4, "MM\0*", 4) != 0))
    return false;
  // The note's own TIFF structure: offsets count from its header, 10 bytes in.
  std::string inner = entry->value.substr(10);
  const bool be = inner[0] == 'M';
  const uint32_t main = EXIFGetULong(inner.data() + 4, be);
  // The ends of a directory's out-of-line values, and the place of the entry of `tag`.
  auto scan = [&](uint32_t at, uint64_t* reach, uint16_t tag, size_t* found) {
    if (uint64_t(at) + 2 > inner.size()) return false;
    const uint32_t n = EXIFGetUShort(inner.data() + at, be);
    if (n == 0 || n > kMaxEntries || uint64_t(at) + 2 + 12ull * n + 4 > inner.size()) return false;
    *reach = std::max<uint64_t>(*reach, uint64_t(at) + 2 + 12ull * n + 4);
    for (uint32_t i = 0; i < n; ++i) {
      const size_t e = at + 2 + 12 * i;
      const uint64_t size = TypeSize(EXIFGetUShort(inner.data() + e + 2, be)) * EXIFGetULong(inner.data() + e + 4, be);
      if (size > 4) *reach = std::max<uint64_t>(*reach, uint64_t(EXIFGetULong(inner.data() + e + 8, be)) + size);
      if (EXIFGetUShort(inner.data() + e, be) == tag) *found = e;
    }
    return true;
  };
  uint64_t reach = 0;
  size_t pointer = 0, start = 0, length = 0;
  if (!scan(main, &reach, 0x0011, &pointer) || !pointer) return false;
  const uint32_t preview = EXIFGetULong(inner.data() + pointer + 8, be);
  if (!scan(preview, &reach, 0x0201, &start) || !scan(preview, &reach, 0x0202, &length) || !start || !length)
    return false;
  const uint64_t from = EXIFGetULong(inner.data() + start + 8, be), size = EXIFGetULong(inner.data() + length + 8, be);
  // Only a preview behind every other value of the note, reaching (nearly) its end.
  if (from < reach || from + size > inner.size() || inner.size() - (from + size) > 256) return false;
  // The two entries out of the preview directory (the ones behind them, and its link, move up).
  const uint32_t n = EXIFGetUShort(inner.data() + preview, be);
  std::string kept;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = preview + 2 + 12 * i;
    if (e != start && e != length) kept.append(inner, e, 12);
  }
  kept.append(inner, preview + 2 + 12 * n, 4);
  kept.append(24, '\0');
  Put16(inner, preview, n - 2, be);
  inner.replace(preview + 2, kept.size(), kept);
  inner.resize(size_t(from));
  entry->value = entry->value.substr(0, 10) + inner;
  entry->count = uint32_t(entry->value.size());
  tree.makerNoteTail.clear();
  return true;
}

void EXIFCarriedUpright(EXIFCarriedTree& tree) {
  for (EXIFCarriedEntry& e : tree.ifd0)
    if (e.tag == 274 && e.type == kEXIFTypeShort && e.value.size() == 2) Put16(e.value, 0, 1, tree.bigEndian);
}

std::string EXIFBuildCarriedBlock(const EXIFCarriedTree& tree) {
  std::string head(tree.bigEndian ? "MM" : "II", 2);
  head.append(6, '\0');
  Put16(head, 2, 42, tree.bigEndian);
  Put32(head, 4, 8, tree.bigEndian);
  return head + EXIFLayOutTree(tree, tree.ifd0, 8);
}

std::string EXIFVersionText(uint32_t stated, bool needsISOSpeed) {
  std::string version{char(stated >> 24), char(stated >> 16), char(stated >> 8), char(stated)};
  if (!std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; })) version = "0221";
  if (needsISOSpeed && version < "0230") version = "0230";
  return version;
}

std::string EXIFLowestVersionFor(const std::vector<EXIFCarriedEntry>& exif) {
  std::string version = "0221";
  for (const EXIFCarriedEntry& e : exif) {
    const uint16_t t = e.tag;
    const char* needs = (t >= 0xa460 && t <= 0xa462)                                        ? "0232"
                        : ((t >= 0x9010 && t <= 0x9012) || (t >= 0x9400 && t <= 0x9405)) ? "0231"
                        : ((t >= 0x8830 && t <= 0x8835) || (t >= 0xa430 && t <= 0xa435)) ? "0230"
                                                                                          : "0221";
    version = std::max(version, std::string(needs));
  }
  return version;
}

double EXIFCanonEv(int16_t value) {
  const int sign = value < 0 ? -1 : 1;
  int v = std::abs(int(value));
  const int frac = v & 0x1F;
  v -= frac;
  const double part = frac == 0x0C ? 32.0 / 3 : frac == 0x14 ? 64.0 / 3 : frac;
  return sign * (v + part) / 32.0;
}
