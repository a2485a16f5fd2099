#include "KIV/Formats/EXIFUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"
#include "Records/KIVStatus.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFMakerNotes.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPImageSettings.h"

namespace {

constexpr uint16_t kTagCopyright = 33432, kTagArtist = 315, kTagDescription = 270;
constexpr uint16_t kTagGPSPointer = 34853;
constexpr uint32_t kMaxGPSEntries = 100;
// APP1 marker, length and "Exif\0\0" come before the TIFF header.
constexpr uint32_t kTIFFInSegment = 10;

struct FileCloser {
  void operator()(VTFILE* f) const { vtfclose(f); }
};
using FilePtr = std::unique_ptr<VTFILE, FileCloser>;

// Restores the mode MakeWritable changed, on every way out.
class WritableScope {
 public:
  explicit WritableScope(const std::string& path) : mPath(path) {
    mOK = DiskUtils::MakeWritable(path, &mMode);
  }
  ~WritableScope() {
    if (mOK) DiskUtils::RestoreFileMode(mPath, mMode);
  }
  bool ok() const { return mOK; }

 private:
  std::string mPath;
  uint32_t mMode = 0;
  bool mOK = false;
};

bool WriteAt(VTFILE* file, uint64_t pos, const void* data, uint32_t n) {
  return vtfseek(file, static_cast<int64_t>(pos), SEEK_SET) && vtfwrite(file, data, n);
}

// NULs after the terminator: readers that keep trailing blanks would show spaces.
std::string PaddedText(const std::string& text, uint32_t count) {
  std::string bytes = text.substr(0, count - 1);
  bytes.resize(count, '\0');
  return bytes;
}

// Stores the outcome for the caller that asked; true when the EXIF holds the values.
bool Report(int* status, int code) {
  if (status) *status = code;
  return code == 0 || code == kEXIFUpdateXMPLeft;
}

void ReadAgain(KIVPrefs* prefs, KIVImageInfoRec* record);

// The file's XMP GPS brought in line with what was asked, in one write at the
// packet's place and size. 0 also when the packet has no GPS.
int UpdateXMPGPS(KIVPrefs* prefs, KIVImageInfoRec* record, const KIVGPSInfo& asked) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(record);
  if (!L || !record->gps) return 0;
  const bool jpeg = L->xmpPacketOffset && L->xmpPacketLength;
  const uint64_t offset = jpeg ? L->xmpPacketOffset : L->xmpOffset;
  const uint32_t length = jpeg ? L->xmpPacketLength : L->xmpLength;
  if (!offset || !length) return 0;
  const std::string path = record->GetFullPath();
  std::string packet(length, '\0');
  {
    FilePtr file(vtfopen(path.c_str(), "rb", false, true));
    if (!file || EXIFReadAt(file.get(), offset, packet.data(), length)) return kEXIFUpdateXMPLeft;
  }
  bool changed = false;
  if (!IPTC_XMP_Utils::XMPReplaceGPSInPacket(packet, asked, &changed)) {
    SKLog("UpdateGPSInExif(): the XMP of '%s' does not parse or fit; its GPS was left as it was", path.c_str());
    return kEXIFUpdateXMPLeft;
  }
  if (!changed) return 0;
  int err = 0;
  {
    WritableScope writable(path);
    if (!writable.ok()) return kEXIFUpdateXMPLeft;
    err = FILEWritePatches(path.c_str(), {{int64_t(offset), packet}});
  }
  if (err == kFILESyncErr) return kEXIFUpdateSyncFailed;
  if (err) return kEXIFUpdateXMPLeft;
  ReadAgain(prefs, record);
  return 0;
}

// The sidecar's XMP GPS too, where the record has one: it may grow, and is
// replaced whole through the sidecar writer's work file.
int UpdateSidecarGPS(KIVImageInfoRec* record, const KIVGPSInfo& asked) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(record);
  if (!L || !record->gps || !L->hasXMPSidecar) return 0;
  const std::string path = KIVGetXMPSidecarPath(record);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  if (path.empty() || LoadXMPFile(path.c_str(), &data, &length) != 0 || !data) {
    std::free(data);
    return kEXIFUpdateXMPLeft;
  }
  std::string packet(reinterpret_cast<const char*>(data), length);
  std::free(data);
  bool changed = false;
  if (!IPTC_XMP_Utils::XMPReplaceGPSInPacket(packet, asked, &changed, false)) {
    SKLog("UpdateGPSInExif(): the XMP sidecar '%s' does not parse; its GPS was left as it was", path.c_str());
    return kEXIFUpdateXMPLeft;
  }
  if (!changed) return 0;
  if (KIVWriteXMPSidecar(path, reinterpret_cast<const uint8_t*>(packet.data()), uint32_t(packet.size())) != 0)
    return kEXIFUpdateXMPLeft;
  return 0;
}

// The embedded XMP and the sidecar, each left as it was on its own failure.
int UpdateAllXMPGPS(KIVPrefs* prefs, KIVImageInfoRec* record, const KIVGPSInfo& asked) {
  const int embedded = UpdateXMPGPS(prefs, record, asked);
  if (embedded == kEXIFUpdateSyncFailed) return embedded;
  const int sidecar = UpdateSidecarGPS(record, asked);
  return embedded ? embedded : sidecar;
}

// The sub-record's asked values: its position, its altitude where it has one, its
// time with `withTime` and its speed with `withSpeed`; nothing else of the file's GPS.
KIVGPSInfo AskedGPS(const KIVGPSInfo& from, bool withTime, bool withSpeed) {
  KIVGPSInfo asked;
  asked.valid = from.valid;
  asked.latitude = from.latitude;
  asked.longitude = from.longitude;
  asked.hasAltitude = from.hasAltitude;
  asked.altitude = from.altitude;
  if (withTime && from.hasTime) {
    asked.hasTime = true;
    for (int i = 0; i < 6; ++i) asked.gpsTime[i] = from.gpsTime[i];
  }
  if (withSpeed) {
    asked.speedUnit = from.speedUnit ? from.speedUnit : 'N';  // without a unit setting it is knots
    asked.speed = from.speed;
  }
  return asked;
}

// Whether the file's XMP packet or its sidecar does not parse (the record's GPS is
// kept: the check reads the file again).
bool XMPUnparsable(KIVPrefs* prefs, KIVImageInfoRec* record) {
  std::unique_ptr<KIVGPSInfo> kept;
  if (record->gps) kept = std::make_unique<KIVGPSInfo>(*record->gps);
  std::string what;
  const bool bad = KIVCheckXMPBeforeSave(prefs, record, &what) == kKIVBadJPEGData;
  if (kept) *record->GetGPSInfo() = *kept;
  if (bad) SKLog("UpdateGPSInExif(): %s of '%s' does not parse; nothing was written", what.c_str(),
                 record->GetFullPath().c_str());
  return bad;
}

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(std::string(kWhiteSpace) + '\0') == std::string::npos;
}

void SetShared(InternedString& field, const std::string& text) {
  field.clear();
  field = text;
}

// The record again from the file, as the format module reads it; until that module
// reads JPEG and TIFF itself the EXIF reader refills the record.
void ReadAgain(KIVPrefs* prefs, KIVImageInfoRec* record) {
  const uint32_t type = record->typeCode;
  const std::string path = record->GetFullPath();
  if (KIVReloadImageInfo(prefs, record, type) == 0 && KIVGetImageInfo(prefs, record, 1) == 0)
    return;
  if (record->typeCode == kKIVUnknownType) record->typeCode = type;
  EXIFReadFileMetadata(prefs, path, record);
}

// ---- The APP1 segment rewrite ----

struct RawEntry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  uint8_t value[4] = {};  // the value field as it stands, in the file's order
};

// Entries of the IFD at `offset` inside the TIFF block; false when it does not fit.
bool ReadIFD(const std::string& tiff, uint32_t offset, bool be, uint32_t maxCount,
             std::vector<RawEntry>& out, uint32_t* next) {
  const auto* p = reinterpret_cast<const uint8_t*>(tiff.data());
  if (uint64_t(offset) + 2 > tiff.size()) return false;
  const uint32_t count = EXIFGetUShort(p + offset, be);
  if (count > maxCount || uint64_t(offset) + 2 + 12ull * count + 4 > tiff.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + offset + 2 + 12 * i;
    RawEntry r;
    r.tag = EXIFGetUShort(e, be);
    r.type = EXIFGetUShort(e + 2, be);
    r.count = EXIFGetULong(e + 4, be);
    std::memcpy(r.value, e + 8, 4);
    out.push_back(r);
  }
  if (next) *next = EXIFGetULong(p + offset + 2 + 12 * count, be);
  return true;
}

// Builds a directory whose out-of-line values go into a data area appended later.
class DirectoryBuilder {
 public:
  DirectoryBuilder(bool be, std::vector<RawEntry> entries) : mBE(be), mEntries(std::move(entries)) {}

  void Remove(uint16_t tag) {
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [&](const RawEntry& e) { return e.tag == tag; }),
                   mEntries.end());
    mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                                  [&](const Pending& p) { return p.tag == tag; }),
                   mPending.end());
  }
  bool Has(uint16_t tag) const {
    for (const auto& e : mEntries)
      if (e.tag == tag) return true;
    return false;
  }
  // Values of up to four bytes stay inline.
  void Set(uint16_t tag, uint16_t type, uint32_t count, const std::string& bytes) {
    RawEntry e;
    e.tag = tag;
    e.type = type;
    e.count = count;
    if (bytes.size() <= 4) std::memcpy(e.value, bytes.data(), bytes.size());
    Put(e);
    if (bytes.size() > 4) mPending.push_back({tag, bytes});
  }
  void SetLong(uint16_t tag, uint32_t value) {
    RawEntry e;
    e.tag = tag;
    e.type = kEXIFTypeLong;
    e.count = 1;
    EXIFPutULong(e.value, value, mBE);
    Put(e);
  }
  uint32_t Size() const { return 2 + 12 * uint32_t(mEntries.size()) + 4; }
  uint32_t DataSize() const {
    uint32_t n = 0;
    for (const auto& p : mPending) n += uint32_t(p.bytes.size() + (p.bytes.size() & 1));
    return n;
  }
  // The directory bytes, with its pending values placed from dataOffset on (each at
  // an even offset); `data` gets those values. valueOffsets maps tags to offsets.
  std::string Bytes(uint32_t next, uint32_t dataOffset, std::string& data,
                    std::vector<std::pair<uint16_t, uint32_t>>* valueOffsets = nullptr) {
    for (const auto& p : mPending) {
      for (auto& e : mEntries)
        if (e.tag == p.tag) EXIFPutULong(e.value, dataOffset + uint32_t(data.size()), mBE);
      if (valueOffsets) valueOffsets->push_back({p.tag, dataOffset + uint32_t(data.size())});
      data += p.bytes;
      if (data.size() & 1) data += '\0';
    }
    std::string out(Size(), '\0');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    EXIFPutUShort(o, static_cast<uint16_t>(mEntries.size()), mBE);
    for (size_t i = 0; i < mEntries.size(); ++i) {
      uint8_t* e = o + 2 + 12 * i;
      EXIFPutUShort(e, mEntries[i].tag, mBE);
      EXIFPutUShort(e + 2, mEntries[i].type, mBE);
      EXIFPutULong(e + 4, mEntries[i].count, mBE);
      std::memcpy(e + 8, mEntries[i].value, 4);
    }
    EXIFPutULong(o + 2 + 12 * mEntries.size(), next, mBE);
    return out;
  }
  size_t Count() const { return mEntries.size(); }

 private:
  struct Pending {
    uint16_t tag;
    std::string bytes;
  };
  // An entry the directory has keeps its place; a new one goes before the first
  // with a higher tag. The file's order stays as it was, sorted or not.
  void Put(const RawEntry& e) {
    mPending.erase(std::remove_if(mPending.begin(), mPending.end(), [&](const Pending& p) { return p.tag == e.tag; }),
                   mPending.end());
    for (auto& old : mEntries)
      if (old.tag == e.tag) {
        old = e;
        return;
      }
    auto at = std::find_if(mEntries.begin(), mEntries.end(), [&](const RawEntry& o) { return o.tag > e.tag; });
    mEntries.insert(at, e);
  }
  bool mBE;
  std::vector<RawEntry> mEntries;
  std::vector<Pending> mPending;
};

std::string AsciiBytes(const std::string& text) { return text + '\0'; }

uint64_t RoundUp2(uint64_t n) { return n + (n & 1); }

std::string Rationals(const uint32_t (*r)[2], int n, bool be) {
  std::string out(8 * n, '\0');
  for (int i = 0; i < n; ++i) EXIFPutRational(out.data() + 8 * i, r[i], be);
  return out;
}

// Altitude in centimetres: a tenth of a metre would lose what the user entered.
void AltitudeRational(double altitude, uint32_t out[2]) {
  const double a = std::min(std::fabs(altitude) * 100.0 + 0.5, 4.0e9);
  out[0] = static_cast<uint32_t>(a);
  out[1] = 100;
}

void AddGPS(DirectoryBuilder& gps, const EXIFSegmentEdits& ed, bool be) {
  // What is not asked stays as the directory has it (an old altitude too); only a
  // directory made anew states its version.
  if (gps.Count() == 0) gps.Set(0, kEXIFTypeByte, 4, std::string("\x02\x03\x00\x00", 4));
  std::string coord(24, '\0');
  gps.Set(1, kEXIFTypeASCII, 2, std::string(ed.latitude < 0 ? "S" : "N") + '\0');
  EXIFWriteGPSCoordinate(coord.data(), std::fabs(ed.latitude), be);
  gps.Set(2, kEXIFTypeRational, 3, coord);
  gps.Set(3, kEXIFTypeASCII, 2, std::string(ed.longitude < 0 ? "W" : "E") + '\0');
  EXIFWriteGPSCoordinate(coord.data(), std::fabs(ed.longitude), be);
  gps.Set(4, kEXIFTypeRational, 3, coord);
  if (ed.hasAltitude) {
    gps.Set(5, kEXIFTypeByte, 1, std::string(1, ed.altitude < 0 ? '\x01' : '\0'));
    uint32_t alt[1][2];
    AltitudeRational(ed.altitude, alt[0]);
    gps.Set(6, kEXIFTypeRational, 1, Rationals(alt, 1, be));
  }
  if (ed.hasTime) {
    const uint32_t hms[3][2] = {{uint32_t(std::clamp<int>(ed.time[3], 0, 23)), 1},
                                {uint32_t(std::clamp<int>(ed.time[4], 0, 59)), 1},
                                {uint32_t(std::clamp<int>(ed.time[5], 0, 60)), 1}};
    gps.Set(7, kEXIFTypeRational, 3, Rationals(hms, 3, be));
    char date[16];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d", std::clamp<int>(ed.time[0], 0, 9999),
                  std::clamp<int>(ed.time[1], 0, 99), std::clamp<int>(ed.time[2], 0, 99));
    gps.Set(29, kEXIFTypeASCII, 11, std::string(date, 10) + '\0');
  }
  if (ed.hasSpeed) {
    gps.Set(12, kEXIFTypeASCII, 2, std::string(1, ed.speedUnit) + '\0');
    const double v = ed.speed > 0 && ed.speed < 4e6 ? ed.speed : 0;
    const uint32_t speed[1][2] = {{uint32_t(v * 1000 + 0.5), 1000}};
    gps.Set(13, kEXIFTypeRational, 1, Rationals(speed, 1, be));
  }
}

// The record's APP1 "Exif" segment, read from the file and checked to be one.
int ReadExifSegment(const KIVImageInfoRec* record, const KIVLocalImageInfoRec* local, std::string& seg) {
  if (!local || !local->exifSegmentOffset || local->exifSegmentSize < kTIFFInSegment + 8) return kEXIFUpdateFileError;
  seg.assign(local->exifSegmentSize, '\0');
  {
    FilePtr file(vtfopen(record->GetFullPath().c_str(), "rb", false, true));
    if (!file || EXIFReadAt(file.get(), local->exifSegmentOffset, seg.data(), local->exifSegmentSize))
      return kEXIFUpdateFileError;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(seg.data());
  if (s[0] != 0xFF || s[1] != 0xE1 || uint32_t(EXIFGetUShort(s + 2, true)) + 2 != seg.size() ||
      std::memcmp(s + 4, "Exif\0\0", 6) != 0)
    return kEXIFUpdateFileError;
  return 0;
}

// The byte order of the segment's TIFF block; false when it has no TIFF header.
bool SegmentOrder(const std::string& seg, bool* be) {
  if (seg.size() < kTIFFInSegment + 8) return false;
  const char* t = seg.data() + kTIFFInSegment;
  if (std::memcmp(t, "MM\0*", 4) == 0) *be = true;
  else if (std::memcmp(t, "II*\0", 4) == 0) *be = false;
  else return false;
  return true;
}

uint64_t ValueBytes(uint16_t type, uint32_t count) {
  static const uint8_t kSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? uint64_t(kSize[type]) * count : 0;
}

// How far the block's directories reach: the furthest byte inside the block that a
// directory, value, thumbnail or maker-note value of theirs claims; the least end of
// a value that lies past the block's end (a cut segment, a maker note that counts
// wrong), which a block grown that far would resolve; whether every directory
// parsed, and whether one holds strips (whose extent is not read here).
struct BlockReach {
  uint64_t end = 8;
  uint64_t danglingEnd = UINT64_MAX;
  bool parsed = true, strips = false;
};

void Claim(BlockReach& reach, uint64_t valueEnd, uint64_t blockSize) {
  if (valueEnd <= blockSize) reach.end = std::max(reach.end, valueEnd);
  else reach.danglingEnd = std::min(reach.danglingEnd, valueEnd);
}

// Where the directory of a maker note whose values count from the TIFF header starts
// (its header as the makers write it), or 0 for a note of another layout.
uint32_t MakerNoteDirectory(const std::string& tiff, uint32_t note, uint32_t count, bool canon) {
  static const struct {
    const char* magic;
    uint32_t size, directory;
  } kHeaders[] = {{"SANYO\0\1\0", 8, 8},   {"OLYMP\0\1\0", 8, 8},        {"OLYMP\0\2\0", 8, 8},
                  {"EPSON\0\1\0", 8, 8},   {"SONY DSC \0\0\0", 12, 12}, {"SONY CAM \0\0\0", 12, 12},
                  {"Panasonic\0\0\0", 12, 12}, {"QVC\0\0\0", 6, 6}};
  if (uint64_t(note) + count > tiff.size()) return 0;
  for (const auto& h : kHeaders)
    if (count > h.directory + 2 && std::memcmp(tiff.data() + note, h.magic, h.size) == 0) return note + h.directory;
  // Canon's note is a bare directory.
  return canon && count > 2 ? note : 0;
}

// The values of the maker note's directory, where its layout is known.
void ClaimMakerNote(BlockReach& reach, const std::string& tiff, uint32_t note, uint32_t count, bool be, bool canon) {
  const uint32_t at = MakerNoteDirectory(tiff, note, count, canon);
  std::vector<RawEntry> entries;
  if (!at || !ReadIFD(tiff, at, be, kEXIFMaxIFDEntries, entries, nullptr)) return;
  if (at + 2 + 12ull * entries.size() > uint64_t(note) + count) return;
  for (const RawEntry& e : entries) {
    const uint64_t bytes = ValueBytes(e.type, e.count);
    if (bytes > 4) Claim(reach, uint64_t(EXIFGetULong(e.value, be)) + bytes, tiff.size());
  }
}

BlockReach Reach(const std::string& tiff, bool be) {
  const auto* t = reinterpret_cast<const uint8_t*>(tiff.data());
  BlockReach reach;
  std::vector<uint32_t> todo{EXIFGetULong(t + 4, be)}, seen;
  bool canon = false;
  std::vector<std::pair<uint32_t, uint32_t>> notes;
  while (!todo.empty()) {
    const uint32_t at = todo.back();
    todo.pop_back();
    if (!at || std::find(seen.begin(), seen.end(), at) != seen.end() || seen.size() > 16) continue;
    seen.push_back(at);
    std::vector<RawEntry> entries;
    uint32_t next = 0;
    if (!ReadIFD(tiff, at, be, kEXIFMaxIFDEntries, entries, &next)) {
      reach.parsed = false;
      continue;
    }
    Claim(reach, at + 2 + 12ull * entries.size() + 4, tiff.size());
    if (next) todo.push_back(next);
    uint32_t thumb = 0, thumbLength = 0;
    for (const RawEntry& e : entries) {
      const uint64_t bytes = ValueBytes(e.type, e.count);
      const uint32_t value = EXIFGetULong(e.value, be);
      if (bytes > 4) Claim(reach, uint64_t(value) + bytes, tiff.size());
      if (e.tag == 34665 || e.tag == kTagGPSPointer || e.tag == 40965) todo.push_back(value);
      if (e.tag == 513) thumb = value;
      if (e.tag == 514) thumbLength = value;
      if (e.tag == 273 || e.tag == 279) reach.strips = true;
      if (e.tag == 271 && bytes >= 5 && uint64_t(value) + 5 <= tiff.size())
        canon = canon || std::memcmp(t + value, "Canon", 5) == 0;
      if (e.tag == 37500 && bytes > 4) notes.push_back({value, e.count});
    }
    if (thumb && thumbLength) Claim(reach, uint64_t(thumb) + thumbLength, tiff.size());
  }
  for (const auto& [note, count] : notes) ClaimMakerNote(reach, tiff, note, count, be, canon);
  return reach;
}

// Where the unused filler that ends the TIFF block begins (cameras pad the segment to
// its full size with zeros or 0xFF): past everything the directories reach inside the
// block. 0 when the block does not end in such bytes or does not parse.
uint32_t FillerStart(const std::string& tiff, const BlockReach& reach) {
  if (!reach.parsed || reach.strips) return 0;
  uint64_t used = reach.end;
  used += used & 1;
  if (used >= tiff.size()) return 0;
  const char fill = tiff[size_t(used)];
  if (fill != '\0' && fill != '\xFF') return 0;
  for (size_t i = size_t(used); i < tiff.size(); ++i)
    if (tiff[i] != fill) return 0;
  return uint32_t(used);
}

// The TIFF block `tiff` with the edits, grown at most to `limit` bytes: the new IFD0
// and GPS directory and their values are appended (or put into its end's filler), so
// every offset already in it stays valid. textOffsets gets the offsets of the texts.
int BuildRewrittenBlock(std::string tiff, bool be, const EXIFSegmentEdits& ed, uint64_t limit, std::string& out,
                        std::vector<std::pair<uint16_t, uint32_t>>* textOffsets) {
  const auto* t = reinterpret_cast<const uint8_t*>(tiff.data());

  std::vector<RawEntry> ifd0Entries;
  uint32_t next = 0;
  if (!ReadIFD(tiff, EXIFGetULong(t + 4, be), be, kEXIFMaxIFDEntries, ifd0Entries, &next))
    return kEXIFUpdateFileError;
  DirectoryBuilder ifd0(be, ifd0Entries);

  std::unique_ptr<DirectoryBuilder> gps;
  if (ed.setGPS) {
    std::vector<RawEntry> gpsEntries;
    for (const auto& e : ifd0Entries) {
      // A GPS directory we cannot read is replaced by a new one.
      if (e.tag == kTagGPSPointer && e.count == 1 &&
          !ReadIFD(tiff, EXIFGetULong(e.value, be), be, kMaxGPSEntries, gpsEntries, nullptr))
        gpsEntries.clear();
    }
    gps = std::make_unique<DirectoryBuilder>(be, gpsEntries);
    AddGPS(*gps, ed, be);
  }
  if (ed.setCopyright)
    ifd0.Set(kTagCopyright, kEXIFTypeASCII, uint32_t(ed.copyright.size() + 1), AsciiBytes(ed.copyright));
  if (ed.setArtist)
    ifd0.Set(kTagArtist, kEXIFTypeASCII, uint32_t(ed.artist.size() + 1), AsciiBytes(ed.artist));
  if (ed.setDescription)
    ifd0.Set(kTagDescription, kEXIFTypeASCII, uint32_t(ed.description.size() + 1),
             AsciiBytes(ed.description));

  if (gps) ifd0.SetLong(kTagGPSPointer, 0);  // sizes known; the offset follows below
  const uint64_t added = uint64_t(ifd0.Size()) + (gps ? gps->Size() : 0) + ifd0.DataSize() + (gps ? gps->DataSize() : 0);
  uint32_t ifd0Pos = static_cast<uint32_t>(RoundUp2(tiff.size()));
  // A segment that is full already, or whose growth would take in the end of a value
  // that lies past it (and so make readers resolve it), may end in filler nothing
  // reaches: the new directories go there, and the segment keeps its size.
  const BlockReach reach = Reach(tiff, be);
  bool inPadding = false;
  if (ifd0Pos + added > limit || ifd0Pos + added >= reach.danglingEnd) {
    const uint32_t padding = FillerStart(tiff, reach);
    if (!padding || padding + added > tiff.size()) return kEXIFUpdateFileError;
    ifd0Pos = padding;
    inPadding = true;
  }
  if (!inPadding && (tiff.size() & 1)) tiff += '\0';
  const uint32_t gpsPos = ifd0Pos + ifd0.Size();
  const uint32_t dataPos = gpsPos + (gps ? gps->Size() : 0);
  if (gps) ifd0.SetLong(kTagGPSPointer, gpsPos);
  std::string data;
  std::vector<std::pair<uint16_t, uint32_t>> offsets;
  const std::string ifd0Bytes = ifd0.Bytes(next, dataPos, data, &offsets);
  const std::string gpsBytes = gps ? gps->Bytes(0, dataPos + uint32_t(data.size()), data) : "";
  const std::string blocks = ifd0Bytes + gpsBytes + data;
  if (inPadding)
    tiff.replace(ifd0Pos, blocks.size(), blocks);
  else
    tiff += blocks;
  EXIFPutULong(tiff.data() + 4, ifd0Pos, be);
  out = std::move(tiff);
  if (textOffsets) *textOffsets = offsets;
  return 0;
}

// The APP1 segment with the edits, kept within 64 KiB.
int BuildRewrittenSegment(const std::string& seg, const EXIFSegmentEdits& ed, std::string& out,
                          std::vector<std::pair<uint16_t, uint32_t>>* textOffsets) {
  bool be = false;
  if (!SegmentOrder(seg, &be)) return kEXIFUpdateFileError;
  std::string tiff;
  if (int err = BuildRewrittenBlock(seg.substr(kTIFFInSegment), be, ed, 65535 + 2 - kTIFFInSegment, tiff, textOffsets))
    return err;
  out.assign("\xFF\xE1\0\0Exif\0\0", kTIFFInSegment);
  EXIFPutUShort(out.data() + 2, static_cast<uint16_t>(tiff.size() + 8), true);
  out += tiff;
  return 0;
}

// Puts the new segment into the file in one write (in place when its size stays);
// MPF offsets and a maker-note preview in the trailer follow what moved.
int CommitSegment(KIVImageInfoRec* record, const std::string& seg) {
  const int err = KIVJPEGReplaceExifSegment(record, seg);
  if (err == kFILESyncErr) return kEXIFUpdateSyncFailed;
  if (err == kKIVOutOfMemory) return kEXIFUpdateNoMemory;
  if (err == kKIVCannotMakeWritable) return kEXIFUpdateNotWritable;
  if (err) {
    SKLog("EXIFRewriteJPEGExifSegment(): replacing the EXIF segment of '%s' failed: %s",
          record->GetFullPath().c_str(), KIVStatusText(err).c_str());
    return kEXIFUpdateFileError;
  }
  return 0;
}

int RewriteSegment(KIVImageInfoRec* record, const EXIFSegmentEdits& ed) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
  std::string seg, newSeg;
  if (int err = ReadExifSegment(record, local, seg)) return err;
  std::vector<std::pair<uint16_t, uint32_t>> textOffsets;
  if (BuildRewrittenSegment(seg, ed, newSeg, &textOffsets)) {
    SKLog("EXIFRewriteJPEGExifSegment(): the EXIF segment of '%s' does not parse or would exceed 64 KiB",
          record->GetFullPath().c_str());
    return kEXIFUpdateFileError;
  }
  if (int err = CommitSegment(record, newSeg)) return err;
  local->exifSegmentSize = static_cast<uint32_t>(newSeg.size());
  // Text places as a reader would record them.
  const uint64_t base = local->exifSegmentOffset + kTIFFInSegment;
  for (const auto& [tag, offset] : textOffsets) {
    if (tag == kTagArtist) local->artistPos = static_cast<uint32_t>(base + offset);
    if (tag == kTagDescription) local->descriptionPos = static_cast<uint32_t>(base + offset);
  }
  if (ed.setArtist) {
    local->artistCount = uint32_t(ed.artist.size() + 1);
    local->hasArtistEntry = true;
  }
  if (ed.setDescription) {
    local->descriptionCount = uint32_t(ed.description.size() + 1);
    local->hasDescriptionEntry = true;
  }
  return 0;
}

}  // namespace

int EXIFRewriteJPEGExifSegment(KIVImageInfoRec* record, const EXIFSegmentEdits& edits) {
  try {
    return RewriteSegment(record, edits);
  } catch (const std::bad_alloc&) {
    return kEXIFUpdateNoMemory;
  } catch (...) {
    SKLog("Unexpected exception in EXIFRewriteJPEGExifSegment()");
    return kEXIFUpdateFileError;
  }
}

int EXIFRewriteTIFFBlock(const std::string& tiff, const EXIFSegmentEdits& edits, std::string& out) {
  try {
    bool be = false;
    if (tiff.size() < 8) return kEXIFUpdateFileError;
    if (std::memcmp(tiff.data(), "MM\0*", 4) == 0) be = true;
    else if (std::memcmp(tiff.data(), "II*\0", 4) != 0) return kEXIFUpdateFileError;
    return BuildRewrittenBlock(tiff, be, edits, UINT32_MAX - 1, out, nullptr);
  } catch (const std::bad_alloc&) {
    return kEXIFUpdateNoMemory;
  } catch (...) {
    SKLog("Unexpected exception in EXIFRewriteTIFFBlock()");
    return kEXIFUpdateFileError;
  }
}

int EXIFWriteTextPadded(const std::string& text, VTFILE* file, uint32_t count, uint64_t offset) {
  if (!file) return kEXIFUpdateFileError;
  if (count == 0) return 0;
  const std::string bytes = PaddedText(text, count);
  return WriteAt(file, offset, bytes.data(), count) ? 0 : kEXIFUpdateFileError;
}

int UpdateGPSInXMP(KIVPrefs* prefs, KIVImageInfoRec* record) {
  try {
    return record && record->gps ? UpdateAllXMPGPS(prefs, record, *record->gps) : 0;
  } catch (...) {
    SKLog("Unexpected exception in UpdateGPSInXMP()");
    return kEXIFUpdateXMPLeft;
  }
}

bool UpdateGPSInExif(KIVPrefs* prefs, KIVImageInfoRec* record, int* status) {
  return UpdateGPSInExif(prefs, record, false, false, status);
}

bool UpdateGPSInExif(KIVPrefs* prefs, KIVImageInfoRec* record, bool withTime, bool withSpeed, int* status) {
  if (status) *status = kEXIFUpdateFileError;
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(record);
    if (!L || !record->gps || !DiskUtils::CanModifyPath(record->GetFolderPath())) return false;
    if (KIVHasNoImageData(record)) return Report(status, kKIVNoImageData);
    // What is asked, taken before anything reads the file again: the position, and
    // the altitude, time and speed only where asked.
    const KIVGPSInfo gps = AskedGPS(*record->gps, withTime, withSpeed);
    // A packet that does not parse would keep its old position beside the new one.
    if (XMPUnparsable(prefs, record)) return Report(status, kEXIFUpdateXMPUnparsable);
    const std::string path = record->GetFullPath();
    const bool complete = L->gpsPositionValid && L->gpsIFDOffset && L->gpsLatitudeRefPos &&
                          L->gpsLatitudePos && L->gpsLongitudeRefPos && L->gpsLongitudePos;
    // An altitude without entries to hold it needs the rewrite too; it is never dropped.
    const bool altitudeFits = !gps.hasAltitude || (L->gpsAltitudeRefPos && L->gpsAltitudePos);
    // Time and speed come from the import; a JPEG takes them through the rewrite.
    const bool extras = (withTime && gps.hasTime) || withSpeed;
    if (!complete || !altitudeFits || (extras && record->typeCode == kKIVJPEGType)) {
      if (record->typeCode != kKIVJPEGType) return false;
      bool ok = false;
      {
        WritableScope writable(path);
        if (!writable.ok()) return Report(status, kEXIFUpdateNotWritable);
        EXIFSegmentEdits edits;
        edits.setGPS = true;
        edits.latitude = gps.latitude;
        edits.longitude = gps.longitude;
        edits.hasAltitude = gps.hasAltitude;
        edits.altitude = gps.altitude;
        edits.hasTime = withTime && gps.hasTime;
        for (int i = 0; i < 6; ++i) edits.time[i] = gps.gpsTime[i];
        edits.hasSpeed = withSpeed;
        edits.speedUnit = gps.speedUnit ? gps.speedUnit : 'N';  // without a unit setting it is knots
        edits.speed = gps.speed;
        ok = EXIFRewriteJPEGExifSegment(record, edits) == 0;
      }
      if (!ok) return Report(status, kEXIFUpdateFileError);
      ReadAgain(prefs, record);
      return Report(status, UpdateAllXMPGPS(prefs, record, gps));
    }

    const bool be = L->bigEndian;
    std::string lat(24, '\0'), lon(24, '\0');
    EXIFWriteGPSCoordinate(lat.data(), std::fabs(gps.latitude), be);
    EXIFWriteGPSCoordinate(lon.data(), std::fabs(gps.longitude), be);
    std::vector<FILEPatch> patches = {
        {L->gpsLatitudeRefPos, std::string(1, gps.latitude < 0 ? 'S' : 'N') + std::string(3, '\0')},
        {L->gpsLatitudePos, lat},
        {L->gpsLongitudeRefPos, std::string(1, gps.longitude < 0 ? 'W' : 'E') + std::string(3, '\0')},
        {L->gpsLongitudePos, lon}};
    if (gps.hasAltitude) {
      uint32_t r[2];
      AltitudeRational(gps.altitude, r);
      std::string alt(8, '\0');
      EXIFPutRational(alt.data(), r, be);
      patches.push_back({L->gpsAltitudeRefPos, std::string(1, gps.altitude < 0 ? '\1' : '\0') + std::string(3, '\0')});
      patches.push_back({L->gpsAltitudePos, alt});
    }
    int err = 0;
    {
      WritableScope writable(path);
      if (!writable.ok()) return Report(status, kEXIFUpdateNotWritable);
      // One span, so a failed write leaves the old position rather than half of each.
      err = FILEWritePatches(path.c_str(), patches);
    }
    if (err && err != kFILESyncErr) {
      SKLog("UpdateGPSInExif(): writing the GPS values of '%s' failed: %s; the file is unchanged", path.c_str(),
            KIVStatusText(err).c_str());
      return Report(status, kEXIFUpdateFileError);
    }
    ReadAgain(prefs, record);
    if (err) return Report(status, kEXIFUpdateSyncFailed);
    return Report(status, UpdateAllXMPGPS(prefs, record, gps));
  } catch (...) {
    SKLog("Unexpected exception in UpdateGPSInExif()");
    return false;
  }
}

namespace {

struct TextSlot {
  uint16_t tag;
  bool set;
  const std::string* text;
  bool* applied;
  std::string* appliedText;
};

// The IFD0 text of an entry as the segment holds it, up to its zero and without
// trailing blanks; false when its value lies outside the segment.
bool EntryText(const std::string& seg, const uint8_t* e, uint32_t count, uint32_t value, std::string* out) {
  if (count <= 4) {
    out->assign(reinterpret_cast<const char*>(e + 8), count);
  } else {
    if (uint64_t(kTIFFInSegment) + value + count > seg.size()) return false;
    *out = seg.substr(kTIFFInSegment + value, count);
  }
  out->resize(std::min(out->size(), out->find('\0')));
  while (!out->empty() && out->back() == ' ') out->pop_back();
  return true;
}

// Brings the texts that `texts` sets in line inside `seg`, where they fit; those that
// do not are collected into `rewrite`. `applied` gets what the file's texts become.
int SyncTextsInPlace(std::string& seg, const EXIFSegmentEdits& texts, EXIFSegmentEdits& rewrite,
                     bool* needRewrite, EXIFSegmentEdits& applied) {
  bool be = false;
  if (!SegmentOrder(seg, &be)) return kEXIFUpdateFileError;
  const uint32_t ifd0 = EXIFGetULong(reinterpret_cast<const uint8_t*>(seg.data()) + kTIFFInSegment + 4, be);
  const uint64_t at = uint64_t(kTIFFInSegment) + ifd0;
  if (at + 2 > seg.size()) return kEXIFUpdateFileError;
  const uint16_t count = EXIFGetUShort(reinterpret_cast<const uint8_t*>(seg.data()) + at, be);
  if (count > kEXIFMaxIFDEntries) return kEXIFErrBadEntryCount;
  const uint32_t tableSize = count * 12u + 6u;
  if (at + tableSize > seg.size()) return kEXIFUpdateFileError;
  std::vector<uint8_t> table(seg.begin() + at, seg.begin() + at + tableSize);

  TextSlot slots[] = {
      {kTagCopyright, texts.setCopyright, &texts.copyright, &applied.setCopyright, &applied.copyright},
      {kTagArtist, texts.setArtist, &texts.artist, &applied.setArtist, &applied.artist},
      {kTagDescription, texts.setDescription, &texts.description, &applied.setDescription, &applied.description},
  };
  bool changed = false;
  uint32_t n = count;
  for (uint32_t i = 0; i < n;) {
    uint8_t* e = table.data() + 2 + 12 * i;
    uint16_t tag = 0, type = 0;
    uint32_t entryCount = 0, value = 0;
    EXIFUnpackIFDEntry(e, &tag, &type, &entryCount, &value, nullptr, be);
    TextSlot* slot = nullptr;
    for (auto& sl : slots)
      if (sl.tag == tag && sl.set) slot = &sl;
    if (!slot) {
      ++i;
      continue;
    }
    const std::string& N = *slot->text;
    std::string E;
    const bool inSegment = EntryText(seg, e, entryCount, value, &E);
    const bool bothBlank = N.empty() && inSegment && IsBlank(E);
    // A blank entry already says what an empty text says: it is kept.
    if (bothBlank || (!N.empty() && inSegment && CompareCaseInsensitive(N, E) == 0)) {
      ++i;
      continue;
    }
    *slot->applied = true;
    *slot->appliedText = N;
    if (N.empty()) {
      std::memmove(e, e + 12, table.size() - (2 + 12 * (i + 1)));
      --n;
      changed = true;
      continue;
    }
    if (type != kEXIFTypeASCII || N.size() + 1 > entryCount || !inSegment) {
      // Too long for its place: the segment is rewritten.
      *needRewrite = true;
      if (tag == kTagCopyright) rewrite.setCopyright = true, rewrite.copyright = N;
      if (tag == kTagArtist) rewrite.setArtist = true, rewrite.artist = N;
      if (tag == kTagDescription) rewrite.setDescription = true, rewrite.description = N;
      ++i;
      continue;
    }
    if (entryCount <= 4) {
      std::memset(e + 8, 0, 4);
      std::memcpy(e + 8, N.data(), N.size());
      changed = true;
    } else {
      seg.replace(kTIFFInSegment + value, entryCount, PaddedText(N, entryCount));
    }
    ++i;
  }
  if (changed) {
    // The bytes after a shortened table stay, unreferenced.
    EXIFPutUShort(table.data(), static_cast<uint16_t>(n), be);
    seg.replace(at, n * 12u + 6u, reinterpret_cast<const char*>(table.data()), n * 12u + 6u);
  }
  return 0;
}

}  // namespace

int EXIFSyncTextsInSegment(const std::string& segment, const EXIFSegmentEdits& texts, std::string& out,
                           EXIFSegmentEdits* applied) {
  try {
    EXIFSegmentEdits rewrite, done;
    bool needRewrite = false;
    std::string seg = segment;
    if (int err = SyncTextsInPlace(seg, texts, rewrite, &needRewrite, done)) return err;
    if (needRewrite) {
      if (int err = BuildRewrittenSegment(seg, rewrite, out, nullptr)) return err;
    } else {
      out = std::move(seg);
    }
    if (applied) *applied = done;
    return 0;
  } catch (const std::bad_alloc&) {
    return kEXIFUpdateNoMemory;
  }
}

int EXIFSyncIFD0TextsWithIPTC(KIVPrefs*, KIVImageInfoRec* record, IPTCRec* iptc) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(record);
    if (!L || !iptc) return kEXIFErrNoLocalInfo;
    if (!L->exifSegmentOffset || !L->exifSegmentSize) return 0;
    if (!DiskUtils::CanModifyPath(record->GetFolderPath())) return 0;
    if (KIVHasNoImageData(record)) return kKIVNoImageData;
    EXIFSegmentEdits texts, applied;
    texts.setCopyright = texts.setArtist = texts.setDescription = true;
    texts.copyright = iptc->copyrightNotice;
    texts.artist = iptc->byline;
    texts.description = iptc->caption;
    std::string seg, out;
    {
      WritableScope writable(record->GetFullPath());
      if (!writable.ok()) return kEXIFUpdateNotWritable;
      if (int err = ReadExifSegment(record, L, seg)) return err;
      if (int err = EXIFSyncTextsInSegment(seg, texts, out, &applied)) return err;
      if (out == seg) return 0;
      // Every change goes into one write, so the file is old or new.
      if (int err = CommitSegment(record, out)) return err;
    }
    if (applied.setCopyright) SetShared(record->copyright, applied.copyright);
    if (applied.setArtist) SetShared(record->artist, applied.artist);
    if (applied.setDescription) SetShared(record->imageDescription, applied.description);
    // The recorded places are stale: the next read validates against the file.
    KIVResetImageInfo(record);
    return 0;
  } catch (const std::bad_alloc&) {
    return kEXIFUpdateNoMemory;
  } catch (...) {
    SKLog("Unexpected exception in EXIFSyncIFD0TextsWithIPTC()");
    return kEXIFErrException;
  }
}

bool EXIFRemoveIFD0Texts(uint8_t* tiff, uint64_t n, bool description, bool artist) {
  if (n < 8) return false;
  bool be;
  if (tiff[0] == 'M' && tiff[1] == 'M') be = true;
  else if (tiff[0] == 'I' && tiff[1] == 'I') be = false;
  else return false;
  const uint64_t ifd = EXIFGetULong(tiff + 4, be);
  if (ifd < 8 || ifd + 2 > n) return false;
  uint16_t count = EXIFGetUShort(tiff + ifd, be);
  const uint64_t end = ifd + 2 + 12ull * count + 4;
  if (end > n) return false;
  for (uint16_t i = 0; i < count;) {
    uint8_t* e = tiff + ifd + 2 + 12ull * i;
    const uint16_t tag = EXIFGetUShort(e, be);
    if (!((tag == 270 && description) || (tag == 315 && artist))) {
      ++i;
      continue;
    }
    const uint32_t valueCount = EXIFGetULong(e + 4, be);
    const uint16_t type = EXIFGetUShort(e + 2, be);
    const uint64_t size = (type == 2 || type == 1 || type == 7 || type == 6) ? valueCount : 0;
    if (size > 4) {
      const uint64_t at = EXIFGetULong(e + 8, be);
      // Text that lies outside the block or over the IFD itself is left alone.
      if (at >= 8 && at + size <= n && (at + size <= ifd || at >= end)) std::memset(tiff + at, 0, size_t(size));
    }
    std::memmove(e, e + 12, size_t(tiff + end - (e + 12)));
    std::memset(tiff + end - 12, 0, 12);
    --count;
    EXIFPutUShort(tiff + ifd, count, be);
  }
  return true;
}
