#include "Metadata/EXIFCarry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "KIV/Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

constexpr uint32_t kMaxEntries = 1000;
constexpr uint64_t kMaxValue = 16u << 20;  // no EXIF value is near this; junk counts are
constexpr uint16_t kJpgFromRaw = 0x002E, kPrintIM = 0xC4A5;
constexpr uint16_t kExifPointer = 34665, kGPSPointer = 34853, kInteropPointer = 40965, kMakerNote = 37500;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

class Reader {
 public:
  Reader(std::FILE* f, uint64_t base, uint64_t end) : mFile(f), mBase(base), mEnd(end) {}
  // `n` bytes at `offset` from the TIFF header; false past the end.
  bool Read(uint64_t offset, uint64_t n, std::string& out) const {
    if (n > kMaxValue || mBase + offset + n > mEnd) return false;
    out.resize(size_t(n));
    return n == 0 || (::fseeko(mFile, off_t(mBase + offset), SEEK_SET) == 0 &&
                      std::fread(out.data(), 1, size_t(n), mFile) == size_t(n));
  }

 private:
  std::FILE* mFile;
  uint64_t mBase, mEnd;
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
                   std::vector<uint32_t>* valueOffsets = nullptr) {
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
    // One of no value, an empty text say, is the photo's own and both peers read it.)
    if (!TypeSize(x.type) || !seen.insert(x.tag).second) continue;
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
  // Raw and DNG data, sensor and private camera directories (PrintIM describes the
  // print, and Microsoft's padding is room the photo kept for its own edits).
  if (tag >= 0xC000) return tag != 0xC4A5 && tag != 0xEA1C;
  if (tag >= 0x828D && tag <= 0x828F) return true;  // the sensor's colour filter pattern
  return false;
}

// Tags the Exif standard puts in the Exif directory (and those of the
// Interoperability one): some cameras also write them in IFD0, where readers call them
// misplaced. A new file states each where the standard puts it.
bool ExifDirectoryTag(uint16_t tag) {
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
                          uint32_t place = 0, std::string* out = nullptr, int depth = 0) {
  if (uint64_t(at) + 2 > note.size() || depth > 3) return 0;
  const uint32_t count = EXIFGetUShort(note.data() + at, be);
  if (count == 0 || count > kMaxEntries || uint64_t(at) + 2 + 12ull * count > note.size()) return 0;
  uint32_t fit = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = at + 2 + 12 * i;
    const uint16_t type = EXIFGetUShort(note.data() + e + 2, be);
    const uint32_t n = EXIFGetULong(note.data() + e + 4, be);
    const uint64_t size = TypeSize(type) * n;
    const uint32_t value = EXIFGetULong(note.data() + e + 8, be);
    if (size <= 4) {
      // (Of a LONG only one that points at a directory of entries: a number is no place.)
      const bool pointer = (type == 13 || type == 4) && n == 1 && value >= origin && value - origin != at &&
                           NoteDirectoryAt(note, uint64_t(value) - origin, be, type == 13);
      if (!pointer) continue;
      ++fit;
      if (out) Put32(*out, e + 8, uint32_t(int64_t(value) - int64_t(origin) + int64_t(place)), be);
      fit += NoteValuesInside(note, value - origin, be, origin, span, place, out, depth + 1);
      continue;
    }
    if (value < origin || uint64_t(value) + size > uint64_t(origin) + span) continue;
    ++fit;
    if (out) Put32(*out, e + 8, uint32_t(int64_t(value) - int64_t(origin) + int64_t(place)), be);
  }
  return fit;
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
  for (uint32_t i = 0; i < count; ++i) {
    const char* e = note.data() + at + 2 + 12 * i;
    const uint64_t size = TypeSize(EXIFGetUShort(e + 2, be)) * EXIFGetULong(e + 4, be);
    const uint64_t value = EXIFGetULong(e + 8, be);
    const uint16_t type = EXIFGetUShort(e + 2, be);
    if (int64_t(value) < origin) continue;
    const uint64_t real = uint64_t(int64_t(value) - origin + source);  // where the value stands in the source
    if (size > 4 && real < end + kMaxTail && real + size > end && real + size <= end + kMaxTail)
      reach = std::max(reach, real + size);
    // A directory of the note's own behind it (Nikon's preview), with its values.
    std::string head, entries;
    if (size == 4 && (type == 4 || type == 13) && real >= end && real < end + kMaxTail && r.Read(real, 2, head)) {
      const uint32_t sub = EXIFGetUShort(head.data(), be);
      if (sub > 256 || !r.Read(real + 2, 12ull * sub, entries)) continue;
      uint64_t subReach = real + 2 + 12ull * sub + 4;
      bool known = true;
      for (uint32_t k = 0; k < sub && known; ++k) {
        const char* x = entries.data() + 12 * k;
        const uint64_t xs = TypeSize(EXIFGetUShort(x + 2, be)) * EXIFGetULong(x + 4, be);
        known = TypeSize(EXIFGetUShort(x + 2, be)) != 0;
        const int64_t xv = int64_t(EXIFGetULong(x + 8, be)) - origin + int64_t(source);
        if (xs > 4 && xv >= int64_t(end) && uint64_t(xv) + xs <= end + kMaxTail) subReach = std::max(subReach, uint64_t(xv) + xs);
      }
      if (known && subReach <= end + kMaxTail) reach = std::max(reach, subReach);
    }
  }
  std::string tail;
  if (reach == end || !r.Read(end, reach - end, tail)) return std::string();
  return tail;
}

// The maker note's bytes (and `span` bytes from its start with its tail) with the
// offsets of its directory's values moved by as much as the note moved from `source`
// to `place`. Values that count from the place Canon's footer names keep counting
// from it, moved as far, and the footer with them: the note reads as it did.
std::string MovedNote(const std::string& note, uint64_t span, uint32_t at, uint32_t source, uint32_t place, bool be) {
  if (place == source) return note;
  const uint32_t origin = NoteOrigin(note, at, source, be);
  const uint32_t shifted = uint32_t(int64_t(origin) + int64_t(place) - int64_t(source));
  std::string out = note;
  NoteValuesInside(note, at, be, origin, span, shifted, &out);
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
    // A maker note keeps its place where the layout has not passed it: its bytes then stay as they were.
    if (tree && x.tag == kMakerNote && tree->makerNoteSource > at + out.size() &&
        tree->makerNoteSource - (at + out.size()) < 65536)
      out.append(tree->makerNoteSource - (at + out.size()), '\0');
    const uint32_t place = at + uint32_t(out.size());
    Put32(out, e + 8, place, be);
    if (tree && x.tag == kMakerNote && tree->makerNoteSource && tree->makerNoteRelative)
      out += MovedNote(x.value, x.value.size() + tree->makerNoteTail.size(), tree->makerNoteDirectory,
                       tree->makerNoteSource, place, be) +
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

}  // namespace

bool EXIFReadCarriedTree(const std::string& path, uint64_t base, uint64_t end, EXIFCarriedTree& out) {
  out = EXIFCarriedTree();
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  if (end == 0) {
    if (::fseeko(f.get(), 0, SEEK_END) != 0) return false;
    end = uint64_t(::ftello(f.get()));
  }
  const Reader r(f.get(), base, end);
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
  std::vector<EXIFCarriedEntry> ifd0;
  if (!ReadDirectory(r, EXIFGetULong(head.data() + 4, be), be, ifd0)) return false;
  const uint32_t exif = PointerOf(ifd0, kExifPointer, be), gps = PointerOf(ifd0, kGPSPointer, be);
  std::string make;
  if (const EXIFCarriedEntry* m = Find(ifd0, 271)) make = m->value;
  for (EXIFCarriedEntry& e : ifd0)
    if (!StructureTag(e.tag)) out.ifd0.push_back(std::move(e));
  std::vector<uint32_t> places;
  if (exif && ReadDirectory(r, exif, be, out.exif, &places)) {
    const uint32_t interop = PointerOf(out.exif, kInteropPointer, be);
    for (size_t i = 0; i < out.exif.size(); ++i)
      if (out.exif[i].tag == kMakerNote && out.exif[i].value.size() > 4) {
        out.makerNoteSource = places[i];
        out.makerNoteRelative = RelativeNoteDirectory(out.exif[i].value, make, &out.makerNoteDirectory);
        const std::string& note = out.exif[i].value;
        if (out.makerNoteRelative) {
          out.makerNoteTail = NoteTail(r, note, out.makerNoteDirectory, places[i],
                                       NoteOrigin(note, out.makerNoteDirectory, places[i], be), be);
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
  if (gps) ReadDirectory(r, gps, be, out.gps);
  MoveMisplaced(out);
  return true;
}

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
    // The embedded JPEG's segments up to its Exif segment, within the JPEG.
    std::string marker;
    if (!r.Read(at, 2, marker) || uint8_t(marker[0]) != 0xFF || uint8_t(marker[1]) != 0xD8) return false;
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
  // A Fuji raw file's EXIF is the Exif segment of its embedded JPEG.
  if (got >= 8 && std::memcmp(head, "FUJIFILM", 8) == 0 && L->exifBlockOffset && L->exifBlockLength > 10)
    return EXIFReadCarriedTree(path, uint64_t(L->exifBlockOffset) + 10,
                               uint64_t(L->exifBlockOffset) + L->exifBlockLength, out);
  // A PNG's is its eXIf chunk.
  if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
    uint64_t base = 0, end = 0;
    return PNGExifChunk(path, &base, &end) && EXIFReadCarriedTree(path, base, end, out);
  }
  return false;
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
