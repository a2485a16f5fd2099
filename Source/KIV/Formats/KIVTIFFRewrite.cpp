#include "KIV/Formats/KIVTIFFRewrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/MD5.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIV.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefs.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPWrite.h"

namespace {

constexpr int kBadStructure = 10;
constexpr uint32_t kMinAppendedIPTC = 2048;
constexpr int kMaxUndoPasses = 64;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

uint64_t RoundUp(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

// A packet ends at its first zero byte: serialiser buffers may carry one.
std::string PacketText(const uint8_t* p, uint32_t n) {
  if (!p) return std::string();
  const void* zero = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p), zero ? size_t(static_cast<const uint8_t*>(zero) - p) : n);
}

uint8_t* MallocCopy(const std::string& s) {
  auto* p = static_cast<uint8_t*>(std::malloc(std::max<size_t>(s.size(), 1)));
  if (p && !s.empty()) std::memcpy(p, s.data(), s.size());
  return p;
}


struct GateHold {
  ImageLoadGate::ExclusiveHolder holder;
  GateHold() { ImageLoadGate::LockExclusive(holder, GetImageLoadGate()); }
};

class OpenFile {
 public:
  OpenFile(const std::string& path, const char* mode) : mFile(vtfopen(path.c_str(), mode)) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  VTFILE* get() const { return mFile; }
  void Close() {
    vtfclose(mFile);
    mFile = nullptr;
  }

 private:
  VTFILE* mFile;
};

// ---- Committing a change as a whole ----

// What a rewrite changes: bytes overwritten where they stand (below tailStart) and,
// when replaceTail, a new tail in place of [tailStart, end of file).
struct FilePlan {
  std::vector<std::pair<uint64_t, std::string>> inPlace;
  bool replaceTail = false;
  uint64_t tailStart = 0;
  std::string tail;
};

// What a committed plan replaced, so that it can be put back.
struct FileJournal {
  std::vector<std::pair<uint64_t, std::string>> oldInPlace;
  bool tailReplaced = false;
  uint64_t tailStart = 0;
  std::string oldTail;
  uint64_t newTailLength = 0;
};

int ReadSpan(VTFILE* f, uint64_t at, uint64_t n, std::string& out) {
  if (n > UINT32_MAX) return kKIVFileError;
  out.assign(size_t(n), '\0');
  if (n == 0) return kKIVOK;
  return EXIFReadAt(f, at, out.data(), uint32_t(n)) ? kKIVFileError : kKIVOK;
}

// A save whose changes go to a private copy of the photo, renamed over it once at
// the end: its undo of an earlier save and its new version, each read back by the
// next step, reach the photo together. This thread's reads of the photo see the copy.
class WorkCopySession {
 public:
  explicit WorkCopySession(const std::string& path) : mPath(path) {}
  ~WorkCopySession() { End(); }
  WorkCopySession(const WorkCopySession&) = delete;
  WorkCopySession& operator=(const WorkCopySession&) = delete;
  int Begin() {
    if (mCopy.Open(mPath.c_str())) return kKIVFileError;
    VTFileRedirectForThread(mPath, mCopy.WorkPath());
    tCurrent = this;
    return kKIVOK;
  }
  // The photo takes the copy's bytes, when they changed; the copy goes.
  int Finish() {
    End();
    if (!mChanged) {
      mCopy.Abandon();
      return kKIVOK;
    }
    return mCopy.Commit() ? kKIVFileError : kKIVOK;
  }
  // The photo stays as it was.
  void Abandon() {
    End();
    mCopy.Abandon();
  }
  // The session writing `path` on this thread, or null.
  static WorkCopySession* For(const std::string& path) {
    return tCurrent && tCurrent->mPath == path ? tCurrent : nullptr;
  }
  int Write(int64_t at, const std::string& bytes, bool truncate) {
    mChanged = true;
    return mCopy.Write(at, bytes, truncate) ? kKIVFileError : kKIVOK;
  }

 private:
  void End() {
    if (tCurrent != this) return;
    VTFileRedirectForThread(mPath, std::string());
    tCurrent = nullptr;
  }
  static thread_local WorkCopySession* tCurrent;
  std::string mPath;
  FILEWorkCopy mCopy;
  bool mChanged = false;
};

thread_local WorkCopySession* WorkCopySession::tCurrent = nullptr;

// The spans written over the file's bytes and, when `replaceTail`, [tailStart,
// tailStart + oldTailLength) replaced by `tail`, all in one rewrite of the file
// beside itself and one rename: a kill leaves the old file or the new one, never a
// file with a new tail that nothing points at yet. Spans that overlap are merged,
// a later one over an earlier one.
int Rewrite(const std::string& path, const std::vector<std::pair<uint64_t, std::string>>& spans, bool replaceTail,
            uint64_t tailStart, uint64_t oldTailLength, const std::string& tail) {
  int64_t size = 0;
  if (!VTFileGetSize(path.c_str(), &size)) return kKIVFileError;
  if (!replaceTail) tailStart = uint64_t(size), oldTailLength = 0;
  if (oldTailLength > UINT32_MAX || tail.size() > UINT32_MAX || tailStart > uint64_t(INT64_MAX)) return kKIVFileError;
  std::vector<size_t> order(spans.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a].first < spans[b].first; });
  std::vector<FILEPatch> patches;
  for (size_t k = 0; k < order.size();) {
    // One run of spans that overlap, laid down in their own order.
    const uint64_t from = spans[order[k]].first;
    uint64_t to = from + spans[order[k]].second.size();
    size_t last = k + 1;
    while (last < order.size() && spans[order[last]].first < to)
      to = std::max<uint64_t>(to, spans[order[last]].first + spans[order[last]].second.size()), ++last;
    std::vector<size_t> run(order.begin() + long(k), order.begin() + long(last));
    std::sort(run.begin(), run.end());
    std::string bytes(size_t(to - from), '\0');
    for (size_t i : run) bytes.replace(size_t(spans[i].first - from), spans[i].second.size(), spans[i].second);
    if (!bytes.empty()) patches.push_back({int64_t(from), std::move(bytes)});
    k = last;
  }
  if (WorkCopySession* session = WorkCopySession::For(path)) {
    // The copy is private: its bytes change where they stand.
    if (tailStart + oldTailLength > uint64_t(size)) return kKIVFileError;
    for (const FILEPatch& p : patches)
      if (uint64_t(p.offset) + p.bytes.size() > tailStart) return kKIVFileError;
    std::string rest;
    if (replaceTail) {
      OpenFile f(path, "rb");
      if (!f.get() || ReadSpan(f.get(), tailStart + oldTailLength, uint64_t(size) - tailStart - oldTailLength, rest))
        return kKIVFileError;
    }
    for (const FILEPatch& p : patches)
      if (int s = session->Write(p.offset, p.bytes, false)) return s;
    return replaceTail ? session->Write(int64_t(tailStart), tail + rest, true) : kKIVOK;
  }
  const int s = FILERewriteFile(path.c_str(), patches, int64_t(tailStart), uint32_t(oldTailLength),
                                uint32_t(replaceTail ? tail.size() : 0), tail.data());
  return s == kFILENoErr ? kKIVOK : kKIVFileError;
}

// Applies the plan in one step, so that the file holds its old structure or the new
// one; on failure nothing was changed. The journal tells how to undo a successful
// commit.
int Commit(const std::string& path, const FilePlan& plan, FileJournal& j) {
  int64_t size = 0;
  if (!VTFileGetSize(path.c_str(), &size)) return kKIVFileError;
  {
    OpenFile f(path, "rb");
    if (!f.get()) return kKIVFileError;
    for (const auto& [at, bytes] : plan.inPlace) {
      if (at + bytes.size() > uint64_t(size) || (plan.replaceTail && at + bytes.size() > plan.tailStart))
        return kBadStructure;
      std::string old;
      if (ReadSpan(f.get(), at, bytes.size(), old)) return kKIVFileError;
      j.oldInPlace.emplace_back(at, std::move(old));
    }
    if (plan.replaceTail) {
      if (plan.tailStart > uint64_t(size)) return kBadStructure;
      j.tailStart = plan.tailStart;
      if (ReadSpan(f.get(), plan.tailStart, uint64_t(size) - plan.tailStart, j.oldTail)) return kKIVFileError;
      j.newTailLength = plan.tail.size();
    }
  }
  if (int s = Rewrite(path, plan.inPlace, plan.replaceTail, plan.tailStart, j.oldTail.size(), plan.tail)) {
    j = FileJournal();
    return s;
  }
  j.tailReplaced = plan.replaceTail;
  return kKIVOK;
}

struct Committed {
  FileJournal journal;
};

// ---- The in-memory IFD ----

uint32_t IFDCount(const std::vector<uint8_t>& ifd, bool be) { return EXIFGetUShort(ifd.data(), be); }

// Index of the entry with the tag, or -1.
int FindEntry(const std::vector<uint8_t>& ifd, uint16_t tag, bool be) {
  const uint32_t n = IFDCount(ifd, be);
  for (uint32_t i = 0; i < n; ++i)
    if (EXIFGetUShort(ifd.data() + 2 + 12 * i, be) == tag) return int(i);
  return -1;
}

// The 32-bit value field whose stored bytes are `bytes` (zero-filled): how an inline
// text goes through KIVBasicTIFFSetIFDEntry.
uint32_t InlineValue(const std::string& text, bool be) {
  uint8_t b[4] = {};
  std::memcpy(b, text.data(), std::min<size_t>(text.size(), 3));
  return EXIFGetULong(b, be);
}

// ---- Nikon Capture's copy of the IIM ----

std::string WithoutZeroTail(std::string s) {
  s.erase(s.find_last_not_of('\0') + 1);
  return s;
}

bool Overlaps(uint64_t a, uint64_t an, uint64_t b, uint64_t bn) { return a < b + bn && b < a + an; }

// The IIM the IPTC entry of the IFD at `offset` holds; empty when there is none or
// it does not lie before `end`.
std::string IFDIIM(VTFILE* f, uint32_t offset, uint64_t end, bool be) {
  std::vector<uint8_t> ifd;
  if (KIVBasicTIFFReadIFD(f, offset, end, be, false, ifd)) return {};
  const int at = FindEntry(ifd, kTIFFTagIPTC, be);
  if (at < 0) return {};
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  EXIFUnpackIFDEntry(ifd.data() + 2 + 12 * at, &tag, &type, &count, nullptr, nullptr, be);
  const uint32_t value = EXIFGetULong(ifd.data() + 2 + 12 * at + 8, be);
  const uint64_t bytes = KIVBasicTIFFValueSize(type, count);
  std::string out;
  if (bytes <= 4 || value < 8 || value + bytes > end || ReadSpan(f, value, bytes, out)) return {};
  return out;
}

// Nikon Capture keeps a copy of the IIM in its edit data inside the maker note;
// exiftool reads it as IPTC2 and Capture shows it. Where the copy mirrors `was`, the
// IIM being replaced, it takes `now` where it stands, zero-filled to its record's
// size, so that nothing in the note moves. A copy that differs from `was`, or a new
// IIM too long for the record, stays as it is.
void MirrorCaptureIIM(VTFILE* f, const KIVLocalImageInfoRec* L, uint64_t end, const std::string& was,
                      const std::string& now, std::vector<std::pair<uint64_t, std::string>>& spans) {
  const uint64_t at = L->captureIIMOffset, capacity = L->captureIIMCapacity;
  if (!at || !capacity || at + capacity > end) return;
  const std::string stale = WithoutZeroTail(was);
  if (stale.empty() || stale == WithoutZeroTail(now)) return;
  for (const auto& [spanAt, bytes] : spans)
    if (Overlaps(at, capacity, spanAt, bytes.size())) return;
  std::string copy;
  if (ReadSpan(f, at, capacity, copy) || WithoutZeroTail(copy) != stale) return;
  if (now.size() > capacity) {
    SKLog("KIVBasicTIFF: the IIM (%zu bytes) does not fit Nikon Capture's copy (%u bytes); the copy stays",
          now.size(), unsigned(capacity));
    return;
  }
  copy = now;
  copy.resize(size_t(capacity), '\0');
  spans.emplace_back(at, std::move(copy));
}

// ---- Undo ----

int LoadEOF(VTFILE* f, uint32_t reserved, std::string& out) {
  uint8_t* block = nullptr;
  uint32_t length = 0;
  const int s = KIVLoadEOFBlocks(f, reserved, &block, &length);
  if (s) return s;
  out.assign(reinterpret_cast<const char*>(block), block ? length : 0);
  std::free(block);
  return kKIVOK;
}

// One pass of the undo: plans and commits the removal of the header in front of
// IFD0. *removed tells whether one was removed (another pass may follow).
int UndoPass(KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, bool keepPrefs, std::vector<Committed>* journals,
             bool* removed) {
  *removed = false;
  const std::string path = rec->GetFullPath();
  const bool be = L->bigEndian;
  int64_t fileSize = 0;
  if (!VTFileGetSize(path.c_str(), &fileSize)) return kKIVFileError;
  const uint64_t size = uint64_t(fileSize);
  rec->dataForkSize = size;
  FilePlan plan;
  uint64_t end = 0;
  std::string eof;
  {
    OpenFile f(path, "rb");
    if (!f.get()) return kKIVFileError;
    uint32_t first = 0;
    if (EXIFReadULongAt(f.get(), 4, be, &first)) return kKIVFileError;
    bool canHave = first >= 25 && first < size;
    if (!canHave && !L->hasEOFPrefs) return kKIVOK;
    if (int s = LoadEOF(f.get(), L->eofReservedSize, eof)) return s;
    if (eof.size() < L->eofReservedSize) return kBadStructure;
    const uint64_t eofTotal = eof.size();
    if (!keepPrefs) eof = eof.substr(eof.size() - L->eofReservedSize);
    KIVTIFFUndoHeader h;
    if (canHave) {
      uint8_t stored[16];
      if (EXIFReadAt(f.get(), first - 16, stored, 16)) return kKIVFileError;
      // The former IFD0 must lie in the former data, and that data end in front of
      // the header; anything else is not our header.
      if (!KIVBasicTIFFUnpackUndoHeader(stored, first - 16, be, &h) || h.formerIFD0Offset < 8 ||
          h.formerIFD0Offset > size || h.formerImageEnd < 8 || h.formerImageEnd >= size ||
          h.formerImageEnd > uint64_t(first) - 16 || uint64_t(h.formerIFD0Offset) + 6 > h.formerImageEnd)
        canHave = false;
    }
    if (canHave) {
      end = h.formerImageEnd;
      std::string formerIIM;
      bool formerIIMRead = false;
      if (h.flags & 0xF) {
        std::vector<uint8_t> former;
        if (int s = KIVBasicTIFFReadIFD(f.get(), h.formerIFD0Offset, end, be, false, former)) return s;
        const uint32_t n = IFDCount(former, be);
        for (uint32_t i = 0; i < n; ++i) {
          uint16_t tag = 0, type = 0;
          uint32_t count = 0, value = 0;
          EXIFUnpackIFDEntry(former.data() + 2 + 12 * i, &tag, &type, &count, nullptr, nullptr, be);
          value = EXIFGetULong(former.data() + 2 + 12 * i + 8, be);
          const bool flagged = (tag == kTIFFTagImageDescription && (h.flags & 4) && type == kEXIFTypeASCII) ||
                               (tag == kTIFFTagArtist && (h.flags & 8) && type == kEXIFTypeASCII) ||
                               (tag == kTIFFTagXMP && (h.flags & 2) &&
                                (type == kEXIFTypeByte || type == kEXIFTypeUndefined)) ||
                               (tag == kTIFFTagIPTC && (h.flags & 1) && type == kEXIFTypeLong);
          const uint64_t bytes = KIVBasicTIFFValueSize(type, count);
          if (!flagged || bytes <= 4 || value < 8 || value + bytes > end) continue;
          std::string data;
          if (ReadSpan(f.get(), value, bytes, data)) return kKIVFileError;
          KIVBasicTIFFUnscrambleBlock(reinterpret_cast<uint8_t*>(data.data()), uint32_t(data.size()));
          if (tag == kTIFFTagIPTC) {
            formerIIM = data;
            formerIIMRead = true;
          }
          plan.inPlace.emplace_back(value, std::move(data));
        }
      }
      std::string link(4, '\0');
      EXIFPutULong(link.data(), h.formerIFD0Offset, be);
      plan.inPlace.emplace_back(4, std::move(link));
      // A copy of the IIM that followed the rewrite goes back with it.
      if (!formerIIMRead) formerIIM = IFDIIM(f.get(), h.formerIFD0Offset, end, be);
      MirrorCaptureIIM(f.get(), L, end, IFDIIM(f.get(), first, size, be), formerIIM, plan.inPlace);
    } else {
      // Without a header only a prefs block can go, and only on a real revert.
      if (!L->hasEOFPrefs || keepPrefs) return kKIVOK;
      end = size - eofTotal;
    }
    *removed = canHave;
  }
  plan.replaceTail = true;
  plan.tailStart = end;
  plan.tail = eof;
  Committed c{FileJournal{}};
  if (int s = Commit(path, plan, c.journal)) return s;
  if (journals) journals->push_back(std::move(c));
  if (!keepPrefs) L->hasEOFPrefs = false;
  rec->dataForkSize = end + eof.size();
  return kKIVOK;
}

int UndoAll(KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, bool keepPrefs, std::vector<Committed>* journals) {
  bool removed = true;
  for (int pass = 0; removed && pass < kMaxUndoPasses; ++pass)
    if (int s = UndoPass(rec, L, keepPrefs, journals, &removed)) return s;
  return kKIVOK;
}

// ---- The update ----

// The caption or by-line of the rewrite and where it goes.
struct TextPlan {
  std::string text;       // in the write encoding, without its NUL
  bool unchanged = false;
  bool inEntry = false;   // 3 bytes or fewer: stored in the value field
  bool inPlace = false;
  uint32_t position = 0;  // file position when stored outside the entry
};

// `edited` false: the record's text is what was read, and the file's entry stays as
// it stands (a caption nobody edited does not invent or replace a description).
TextPlan PlanText(VTFILE* f, std::string text, const std::string& encoding, uint32_t oldPos, uint32_t oldCount,
                  bool inFile, uint64_t dataEnd, bool edited) {
  TextPlan t;
  if (!edited) {
    t.unchanged = true;
    return t;
  }
  if (encoding != "UTF-8" && !text.empty() && !ConvertFromUTF8(text, encoding)) text.clear();
  // A text ends at its first NUL in the file; so does ours.
  text = text.substr(0, text.find('\0'));
  t.text = text;
  if (text.empty()) return t;
  const bool oldReadable = oldPos && oldCount && oldCount <= kEXIFMaxTextCount && uint64_t(oldPos) + oldCount <= dataEnd;
  if (oldReadable) {
    std::string buffer(size_t(oldCount) + 4, '\0');
    if (EXIFReadStringAt(f, oldPos, oldCount, buffer.data(), oldCount + 3) == 0) {
      EXIFTrimTrailingBlanks(buffer.data());
      if (std::strcmp(buffer.c_str(), text.c_str()) == 0) {
        t.unchanged = true;
        return t;
      }
    }
  }
  if (text.size() <= 3) {
    t.inEntry = true;
  } else if (inFile && oldReadable && oldCount > 4 && text.size() + 1 <= oldCount) {
    t.inPlace = true;
    t.position = oldPos;
  }
  return t;
}

// A recorded block that a rewrite may overwrite: it lies inside the image data.
bool BlockInData(uint32_t offset, uint64_t length, uint64_t dataEnd) {
  return offset >= 8 && length && uint64_t(offset) + length <= dataEnd;
}


struct GPSPlan {
  std::vector<uint8_t> ifd;
  std::string values;
};

void SetRational(std::string& s, size_t at, uint32_t num, uint32_t den, bool be) {
  const uint32_t r[2] = {num, den};
  EXIFPutRational(s.data() + at, r, be);
}

uint32_t Tenths(float v) { return uint32_t(double(std::fabs(v)) * 10 + 0.5); }

// The new GPS IFD at `position` and its values behind it, from the old IFD and the
// record's GPS data.
int PlanGPS(VTFILE* f, KIVLocalImageInfoRec* L, KIVGPSInfo* gps, uint64_t dataEnd, uint32_t position, GPSPlan& out) {
  const bool be = L->bigEndian;
  std::vector<uint8_t>& ifd = out.ifd;
  ifd.assign(6, 0);
  if (L->gpsIFDOffset) {
    std::vector<uint8_t> old;
    if (KIVBasicTIFFReadIFD(f, L->gpsIFDOffset, dataEnd, be, false, old) == kKIVOK) ifd = std::move(old);
  }
  // New values by tag; each is the whole value in the file's order.
  std::vector<std::pair<uint16_t, std::string>> fresh;
  auto set = [&](uint16_t tag, uint16_t type, uint32_t count, std::string value) {
    uint32_t inlineValue = 0;
    if (value.size() <= 4) {
      uint8_t b[4] = {};
      std::memcpy(b, value.data(), value.size());
      inlineValue = EXIFGetULong(b, be);
    }
    KIVBasicTIFFSetIFDEntry(ifd, tag, type, count, inlineValue, be);
    // An inline value keeps its bytes exactly as given, zero-filled.
    if (value.size() <= 4) {
      uint8_t b[4] = {};
      std::memcpy(b, value.data(), value.size());
      std::memcpy(ifd.data() + 2 + 12 * FindEntry(ifd, tag, be) + 8, b, 4);
    }
    fresh.emplace_back(tag, std::move(value));
  };
  // An old directory keeps its version; a new one states it.
  if (FindEntry(ifd, 0, be) < 0) set(0, kEXIFTypeByte, 4, std::string("\x02\x02\x00\x00", 4));
  set(1, kEXIFTypeASCII, 2, std::string(gps->latitude >= 0 ? "N" : "S", 1) + '\0');
  std::string coord(24, '\0');
  EXIFWriteGPSCoordinate(coord.data(), std::fabs(gps->latitude), be);
  set(2, kEXIFTypeRational, 3, coord);
  set(3, kEXIFTypeASCII, 2, std::string(gps->longitude >= 0 ? "E" : "W", 1) + '\0');
  EXIFWriteGPSCoordinate(coord.data(), std::fabs(gps->longitude), be);
  set(4, kEXIFTypeRational, 3, coord);
  if (gps->hasAltitude) {
    set(5, kEXIFTypeByte, 1, std::string(1, char(gps->altitude < 0 ? 1 : 0)));
    std::string v(8, '\0');
    SetRational(v, 0, Tenths(gps->altitude), 10, be);
    set(6, kEXIFTypeRational, 1, v);
  }
  if (gps->hasTime) {
    std::string v(24, '\0');
    for (int k = 0; k < 3; ++k) SetRational(v, 8 * k, uint32_t(std::max<int16_t>(gps->gpsTime[3 + k], 0)), 1, be);
    set(7, kEXIFTypeRational, 3, v);
  }
  if (gps->speedUnit) {
    set(12, kEXIFTypeASCII, 2, std::string(1, gps->speedUnit) + '\0');
    std::string v(8, '\0');
    SetRational(v, 0, Tenths(gps->speed), 10, be);
    set(13, kEXIFTypeRational, 1, v);
  }
  if (gps->hasTime && gps->gpsTime[0] && gps->gpsTime[1] && gps->gpsTime[2]) {
    char d[40];
    std::snprintf(d, sizeof d, "%4d:%02d:%02d", gps->gpsTime[0], gps->gpsTime[1], gps->gpsTime[2]);
    set(29, kEXIFTypeASCII, 11, std::string(d, 10) + '\0');
  }
  // Values over 4 bytes get fresh places behind the IFD, in entry order.
  const uint32_t n = IFDCount(ifd, be);
  uint64_t at = uint64_t(position) + ifd.size();
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* e = ifd.data() + 2 + 12 * i;
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    EXIFUnpackIFDEntry(e, &tag, &type, &count, nullptr, nullptr, be);
    if (type < 1 || type > 10 || type == kEXIFTypeSByte) continue;
    const uint64_t bytes = KIVBasicTIFFValueSize(type, count);
    if (bytes <= 4) continue;
    if (bytes > kEXIFMaxTextCount) return kBadStructure;
    std::string value;
    auto it = std::find_if(fresh.begin(), fresh.end(), [&](const auto& p) { return p.first == tag; });
    if (it != fresh.end()) {
      value = it->second;
    } else {
      const uint32_t old = EXIFGetULong(e + 8, be);
      value.assign(size_t(bytes), '\0');
      if (old < 8 || old + bytes > dataEnd || EXIFReadAt(f, old, value.data(), uint32_t(bytes)))
        value.assign(size_t(bytes), '\0');
    }
    value.resize(size_t(bytes), '\0');
    if (value.size() & 1) value += '\0';
    if (at + value.size() > UINT32_MAX) return kKIVFileError;
    EXIFPutULong(e + 8, uint32_t(at), be);
    out.values += value;
    at += value.size();
  }
  return kKIVOK;
}

// The record's GPS equals what the file's GPS IFD reads as: a save that did not
// change the position leaves the IFD (and its full precision) alone.
bool GPSAsInFile(VTFILE* f, const KIVLocalImageInfoRec* L, const KIVGPSInfo& gps) {
  if (!L->gpsIFDOffset) return false;
  KIVLocalImageInfoRec scratch;
  EXIFParseGPSIFD(nullptr, f, 0, L->gpsIFDOffset, L->bigEndian, &scratch);
  const KIVGPSInfo* file = scratch.gps;
  if (!file || file->valid != gps.valid || file->latitude != gps.latitude || file->longitude != gps.longitude)
    return false;
  if (file->hasAltitude != gps.hasAltitude || (gps.hasAltitude && file->altitude != gps.altitude)) return false;
  if (file->speedUnit != gps.speedUnit || (gps.speedUnit && file->speed != gps.speed)) return false;
  if (file->hasTime != gps.hasTime) return false;
  return std::equal(std::begin(gps.gpsTime), std::end(gps.gpsTime), std::begin(file->gpsTime));
}

// One Photoshop resource: "8BIM", id and name as they stand, then its data.
struct PSResource {
  uint16_t id = 0;
  std::string head;
  std::string data;
};

// The resources of a block; false when bytes other than whole resources remain.
bool ParsePSResources(const std::string& s, std::vector<PSResource>& out) {
  out.clear();
  size_t pos = 0;
  while (pos + 12 <= s.size() && s.compare(pos, 4, "8BIM") == 0) {
    const uint16_t id = EXIFGetUShort(reinterpret_cast<const uint8_t*>(s.data() + pos + 4), true);
    size_t name = 1 + uint8_t(s[pos + 6]);
    name += name & 1;
    if (pos + 6 + name + 4 > s.size()) return false;
    const uint64_t size = EXIFGetULong(reinterpret_cast<const uint8_t*>(s.data() + pos + 6 + name), true);
    const size_t data = pos + 10 + name;
    if (data + size > s.size()) return false;
    out.push_back({id, s.substr(pos, 6 + name), s.substr(data, size_t(size))});
    pos = data + size_t(size) + size_t(size & 1);
  }
  // Writers may pad the block; anything else is not understood.
  return s.find_first_not_of('\0', pos) == std::string::npos;
}

std::string MD5Bytes(const std::string& bytes) {
  MD5Context ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, bytes.data(), bytes.size());
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

constexpr uint16_t kTIFFTagPhotoshop = 34377;
constexpr uint16_t kPSResIIM = 1028, kPSResIPTCDigest = 1061;

// The file's Photoshop resources with the IIM edit: their own IIM block gets the
// datasets the edit changes, and the IPTC digest follows the IIM it covers (their
// own block, else `storedIIM`, the tag's IIM as written). Empty when the block is
// not there, not understood, or stays as it is.
std::string EditedPSResources(const std::string& block, const std::string& was, const std::string& now,
                              const std::string& storedIIM, const IPTCCodingPrefs& coding) {
  std::vector<PSResource> resources;
  if (block.empty() || !ParsePSResources(block, resources)) return std::string();
  const PSResource* own = nullptr;
  for (PSResource& r : resources)
    if (r.id == kPSResIIM) {
      std::string merged;
      if (IIMMergeChanges(r.data, was, now, merged, coding)) r.data = merged;
      own = &r;
    }
  for (PSResource& r : resources)
    if (r.id == kPSResIPTCDigest && r.data.size() == 16) r.data = MD5Bytes(own ? own->data : storedIIM);
  std::string out;
  for (const PSResource& r : resources) {
    out += r.head;
    std::string size(4, '\0');
    EXIFPutULong(size.data(), uint32_t(r.data.size()), true);
    out += size + r.data;
    if (r.data.size() & 1) out += '\0';
  }
  if (out.size() < block.size()) out.resize(block.size(), '\0');
  return out == block ? std::string() : out;
}

// The end of the image data the file's IFDs claim (strips, tiles, JPEG previews of
// the IFD0 chain and its SubIFDs); 0 when nothing can be read.
uint64_t ClaimedDataEnd(VTFILE* f, bool be, uint64_t fileSize) {
  uint64_t claimed = 0;
  std::vector<uint32_t> pending;
  uint32_t first = 0;
  if (EXIFReadULongAt(f, 4, be, &first)) return 0;
  for (uint32_t at = first, n = 0; at && n < 16; ++n) {
    pending.push_back(at);
    std::vector<uint8_t> ifd;
    if (KIVBasicTIFFReadIFD(f, at, fileSize, be, false, ifd)) break;
    at = EXIFGetULong(ifd.data() + ifd.size() - 4, be);
  }
  // Reads an entry's values as numbers (SHORT or LONG), at most `limit` of them.
  auto values = [&](const std::vector<uint8_t>& ifd, uint16_t tag, size_t limit) {
    std::vector<uint32_t> out;
    const int i = FindEntry(ifd, tag, be);
    if (i < 0) return out;
    uint16_t t = 0, type = 0;
    uint32_t count = 0, value = 0;
    EXIFUnpackIFDEntry(ifd.data() + 2 + 12 * i, &t, &type, &count, &value, nullptr, be);
    const uint32_t size = type == kEXIFTypeShort ? 2 : type == kEXIFTypeLong || type == 13 ? 4 : 0;
    if (!size || count == 0 || count > limit) return out;
    std::string bytes(size_t(size) * count, '\0');
    if (bytes.size() <= 4)
      std::memcpy(bytes.data(), ifd.data() + 2 + 12 * i + 8, bytes.size());
    else if (uint64_t(value) + bytes.size() > fileSize || EXIFReadAt(f, value, bytes.data(), uint32_t(bytes.size())))
      return out;
    for (uint32_t k = 0; k < count; ++k)
      out.push_back(size == 2 ? EXIFGetUShort(bytes.data() + 2 * k, be) : EXIFGetULong(bytes.data() + 4 * k, be));
    return out;
  };
  static const uint16_t kPairs[3][2] = {{273, 279}, {324, 325}, {513, 514}};
  for (size_t k = 0; k < pending.size() && k < 64; ++k) {
    std::vector<uint8_t> ifd;
    if (KIVBasicTIFFReadIFD(f, pending[k], fileSize, be, false, ifd)) continue;
    for (const auto& pair : kPairs) {
      const std::vector<uint32_t> offsets = values(ifd, pair[0], 1u << 16), counts = values(ifd, pair[1], 1u << 16);
      for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
        claimed = std::max(claimed, uint64_t(offsets[i]) + counts[i]);
    }
    for (uint32_t sub : values(ifd, 330, 10)) pending.push_back(sub);
  }
  return claimed;
}

// The first tag of the directories (IFD0 as it will be written, the chain after it,
// SubIFDs, EXIF, GPS and interoperability IFDs, read from the file) whose value,
// strips or tiles end inside [from, to), where the new tail goes; 0 when none does.
// Such a value would read as the tail's bytes: one that reached past the end and no
// reader could read would read as the rewrite's metadata. A value that still reaches
// past `to` stays unreadable, as it was. `ours` lists IFD0's tags the rewrite sets.
uint16_t ValueTakenByTail(VTFILE* f, bool be, uint64_t fileSize, const std::vector<uint8_t>& ifd0,
                          const std::vector<uint16_t>& ours, uint64_t from, uint64_t to) {
  auto taken = [&](uint64_t start, uint64_t bytes) { return start + bytes > from && start + bytes <= to; };
  // An entry's numbers (SHORT or LONG), at most `limit` of them; none where unreadable.
  auto numbers = [&](const uint8_t* e, size_t limit) {
    std::vector<uint32_t> out;
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    EXIFUnpackIFDEntry(e, &tag, &type, &count, nullptr, nullptr, be);
    const uint32_t size = type == kEXIFTypeShort ? 2 : type == kEXIFTypeLong || type == 13 ? 4 : 0;
    if (!size || count == 0 || count > limit) return out;
    std::string bytes(size_t(size) * count, '\0');
    const uint32_t value = EXIFGetULong(e + 8, be);
    if (bytes.size() <= 4)
      std::memcpy(bytes.data(), e + 8, bytes.size());
    else if (uint64_t(value) + bytes.size() > fileSize || EXIFReadAt(f, value, bytes.data(), uint32_t(bytes.size())))
      return out;
    for (uint32_t k = 0; k < count; ++k)
      out.push_back(size == 2 ? EXIFGetUShort(bytes.data() + 2 * k, be) : EXIFGetULong(bytes.data() + 4 * k, be));
    return out;
  };
  static const uint16_t kPairs[3][2] = {{273, 279}, {324, 325}, {513, 514}};
  std::vector<uint32_t> pending;
  for (size_t k = 0; k <= pending.size() && k < 64; ++k) {
    std::vector<uint8_t> read;
    const bool first = k == 0;
    if (!first && KIVBasicTIFFReadIFD(f, pending[k - 1], fileSize, be, false, read)) continue;
    const std::vector<uint8_t>& ifd = first ? ifd0 : read;
    if (ifd.size() < 6) continue;
    auto follow = [&](uint32_t at) {
      if (at && pending.size() < 63 && std::find(pending.begin(), pending.end(), at) == pending.end())
        pending.push_back(at);
    };
    follow(EXIFGetULong(ifd.data() + ifd.size() - 4, be));
    std::vector<std::pair<uint16_t, std::vector<uint32_t>>> claims;
    const uint32_t n = IFDCount(ifd, be);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = ifd.data() + 2 + 12 * i;
      uint16_t tag = 0, type = 0;
      uint32_t count = 0;
      EXIFUnpackIFDEntry(e, &tag, &type, &count, nullptr, nullptr, be);
      if (first && std::find(ours.begin(), ours.end(), tag) != ours.end()) continue;
      const uint64_t bytes = KIVBasicTIFFValueSize(type, count);
      if (bytes > 4 && taken(EXIFGetULong(e + 8, be), bytes)) return tag;
      if (tag == 330 || tag == kTIFFTagExifIFD || tag == kTIFFTagGPSInfo || tag == 40965)
        for (uint32_t sub : numbers(e, 10)) follow(sub);
      for (const auto& pair : kPairs)
        if (tag == pair[0] || tag == pair[1]) claims.emplace_back(tag, numbers(e, 1u << 16));
    }
    for (const auto& pair : kPairs) {
      const std::vector<uint32_t>*offsets = nullptr, *counts = nullptr;
      for (const auto& [tag, v] : claims) {
        if (tag == pair[0]) offsets = &v;
        if (tag == pair[1]) counts = &v;
      }
      if (!offsets || !counts) continue;
      for (size_t i = 0; i < offsets->size() && i < counts->size(); ++i)
        if ((*counts)[i] && taken((*offsets)[i], (*counts)[i])) return pair[0];
    }
  }
  return 0;
}

// The record the edit began from and the IFD0 texts beside it, read before an undo
// takes the file back: the undo is no edit of the caption or the by-line.
struct SeenBeforeUndo {
  IPTCRec record;
  bool have = false;
  std::string description, artist;
};

// The record as the reader takes it from the file, past any cached one. The reading
// leaves the photo's settings as the caller has them (the packet's crop, read on the
// way, is the old one, not the one being written).
bool RecordInFile(const KIVPrefs& P, KIVImageInfoRec* rec, IPTCRec& out) {
  const KIVImagePrefsStash stash(rec);
  IPTCRec* cached = rec->iptc;
  rec->iptc = nullptr;
  KIVPrefs readPrefs(P);
  const int read = KIVLoadIPTC(&readPrefs, rec, &out, false, nullptr);
  if (rec->iptc) IPTCDisposeRecord(&rec->iptc);
  rec->iptc = cached;
  stash.Restore(rec);
  return read == kKIVOK || read == kKIVBadJPEGData;
}

// The record as last read: the cached one (unless it is the one being written), else
// the file's.
bool RecordAsLastRead(const KIVPrefs& P, KIVImageInfoRec* rec, IPTCRec* iptc, IPTCRec& out) {
  if (rec->iptc && rec->iptc != iptc) {
    out = *rec->iptc;
    return true;
  }
  return RecordInFile(P, rec, out);
}

// Everything after the undo: plans the new IFD0, blocks and tail and commits them.
int UpdateUnrewritten(const KIVPrefs& P, KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, IPTCRec* iptc,
                      std::string packet, bool havePacket, bool writeIPTC, bool writeXMP, bool inFile, bool grow,
                      std::vector<Committed>& journals, bool gpsOnly = false, const SeenBeforeUndo* seen = nullptr) {
  const bool undone = !journals.empty();
  const std::string path = rec->GetFullPath();
  const bool be = L->bigEndian;
  // A GPS write leaves the IIM, the XMP and the texts as the file has them.
  if (gpsOnly) writeIPTC = writeXMP = false;

  // The record as last read, which the edit is measured against: read as the reader
  // takes it where none is cached, so that values nobody edited stay as they are.
  // After an undo the file is back before the earlier rewrite, and a cached record
  // describes what that rewrite wrote: the edit is then measured against the file.
  IPTCRec before;
  bool haveBefore = false;
  if (gpsOnly) {
  } else if (!undone && rec->iptc && rec->iptc != iptc) {
    before = *rec->iptc;
    haveBefore = true;
  } else if (!undone && seen) {
    before = seen->record;
    haveBefore = seen->have;
  } else {
    haveBefore = RecordInFile(P, rec, before);
  }
  // The packet as the file holds it: the twin of unmarked IIM text tells its encoding.
  std::string twinPacket = havePacket ? packet : std::string();
  if (!havePacket && writeIPTC) {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (KIVBasicTIFFLoadXMP(rec, &data, &length, nullptr) == kKIVOK && data)
      twinPacket.assign(reinterpret_cast<const char*>(data), length);
    std::free(data);
  }
  // The tag's IIM may be a Photoshop resource's: that one is rewritten with the
  // resources, never in place as a block of its own.
  const bool iimInResource = L->iptcResourceOffset != 0;
  const uint32_t oldIPTCOffset = iimInResource ? 0 : L->iptcOffset;

  // The new packet first: the IIM copy is cut to IIM's lengths only where XMP
  // keeps the whole text.
  bool xmpMade = false;
  if (writeXMP) {
    uint32_t n = havePacket ? uint32_t(packet.size()) : 0;
    uint8_t* buf = havePacket ? MallocCopy(packet) : nullptr;
    if (havePacket && !buf) n = 0;
    const bool ok = XMPUpdateIPTC(&P, &buf, &n, rec, iptc, true, L->xmpLength, false, false);
    packet = ok ? PacketText(buf, n) : std::string();
    std::free(buf);
    xmpMade = ok && !packet.empty();
  }

  // 8. The IIM block.
  std::string iim, wasPacked, nowPacked, oldIIM;
  uint32_t iimBlock = 0;
  size_t iimBytes = 0;
  bool iptcInPlace = false;
  IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(P);
  coding.xmpPacket = [twinPacket] { return twinPacket; };
  if (writeIPTC) {
    coding.boundToIIMLengths = xmpMade;
    uint8_t* block = nullptr;
    uint32_t length = 0;
    if (int s = IPTCPackRecToBinary(&coding, iptc, &block, &length, false)) return s;
    iim.assign(reinterpret_cast<const char*>(block), block ? length : 0);
    std::free(block);
  }

  OpenFile f(path, "rb");
  if (!f.get()) return kKIVFileError;
  int64_t fileSize = 0;
  if (!VTFileGetSize(path.c_str(), &fileSize)) return kKIVFileError;
  const uint64_t size = uint64_t(fileSize);
  // 9. The end-of-file blocks stay last; W is where the image data ends.
  std::string eof;
  if (int s = LoadEOF(f.get(), L->eofReservedSize, eof)) return s;
  if (eof.size() > size || size - eof.size() < 16) return kBadStructure;
  const uint64_t W = size - eof.size();
  const KIVGPSInfo* recordGPS = KIVHasGPSInfo(rec) ? rec->GetGPSInfo() : nullptr;
  const bool hasGPS = recordGPS && !GPSAsInFile(f.get(), L, *recordGPS);
  if (gpsOnly && !hasGPS) return kKIVOK;

  if (writeIPTC) {
    // Only the datasets the edit changes against the record last read are
    // replaced; the others keep their bytes.
    std::string old;
    if (L->iptcOffset && L->iptcLength && BlockInData(L->iptcOffset, L->iptcLength, W)) {
      old.assign(L->iptcLength, '\0');
      if (EXIFReadAt(f.get(), L->iptcOffset, old.data(), L->iptcLength)) old.clear();
    }
    oldIIM = old;
    // Packed as the new block is, so that only what the edit changes differs.
    IPTCRec was;
    // A file without IIM has no date in it either.
    IPTCClearDateCreated(&was);
    if (haveBefore)
      was = before;
    else if (!old.empty())
      IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(old.data()), uint32_t(old.size()), &was);
    // The image number is the camera's, never an edit; read with and without a
    // cached record it comes back as the number or as none.
    was.imageNumber = iptc->imageNumber;
    uint8_t* block = nullptr;
    uint32_t length = 0;
    std::string merged;
    nowPacked = iim;
    if (IPTCPackRecToBinary(&coding, &was, &block, &length, false) == 0) {
      wasPacked.assign(reinterpret_cast<const char*>(block), block ? length : 0);
      if (IIMMergeChanges(old, wasPacked, iim, merged, coding) &&
          !merged.empty())
        iim = merged;
    }
    std::free(block);
  }

  if (writeIPTC) {
    iimBytes = iim.size();
    const uint32_t L4 = uint32_t(RoundUp(iim.size(), 4));
    const uint32_t oldWhole = L->iptcLength / 4 * 4;
    iptcInPlace = inFile && oldIPTCOffset && oldWhole >= L4 && oldWhole && BlockInData(oldIPTCOffset, oldWhole, W);
    iimBlock = iptcInPlace ? oldWhole : std::max(L4, kMinAppendedIPTC);
    iim.resize(iimBlock, '\0');
  }

  // 6. The change in IFD0's entry count (the Orientation term follows IFD0's read).
  int S = 0;
  if (writeIPTC && !L->hasIPTCEntry) ++S;
  if (writeXMP && !L->hasXMPEntry) ++S;

  // 10. XMP.
  bool xmpInPlace = false;
  if (writeXMP) {
    if (!xmpMade) {
      SKLog("KIVBasicTIFFUpdateIPTC(): XMPUpdateIPTC() failed");
      writeXMP = false;
      if (!L->hasXMPEntry) --S;
    } else {
      xmpInPlace = inFile && L->xmpOffset && L->xmpLength && packet.size() <= L->xmpLength &&
                   BlockInData(L->xmpOffset, L->xmpLength, W);
    }
  }

  // 5 and 11. The texts.
  // After an undo a text is edited when it differs from the one the edit began from;
  // one it did not edit stays as the undone rewrite had it (the file read after the
  // undo may show the IFD0 text as the caption, where that rewrite's IIM showed none).
  auto planText = [&](const std::string& asked, std::string IPTCRec::*field, const std::string& seenText,
                      const std::string& nowText, uint32_t pos, uint32_t count) {
    const bool texts = !gpsOnly && !P.saveIIMOnly;
    if (!undone || !seen)
      return PlanText(f.get(), asked, P.iptcWriteEncoding, pos, count, inFile, W,
                      texts && (!haveBefore || before.*field != asked));
    if (texts && (!seen->have || seen->record.*field != asked))
      return PlanText(f.get(), asked, P.iptcWriteEncoding, pos, count, inFile, W, true);
    return PlanText(f.get(), seenText, P.iptcWriteEncoding, pos, count, inFile, W, texts && seenText != nowText);
  };
  TextPlan caption = planText(iptc->caption, &IPTCRec::caption, seen ? seen->description : std::string(),
                              rec->imageDescription.str(), L->descriptionPos, L->descriptionCount);
  TextPlan byline = planText(iptc->byline, &IPTCRec::byline, seen ? seen->artist : std::string(), rec->artist.str(),
                             L->artistPos, L->artistCount);
  auto countText = [&](const TextPlan& t, bool hasEntry) {
    if (t.unchanged) return;
    if (!t.text.empty() && !hasEntry) ++S;
    if (t.text.empty() && hasEntry) --S;
  };
  countText(caption, L->hasDescriptionEntry);
  countText(byline, L->hasArtistEntry);
  if (hasGPS && !L->gpsIFDOffset) ++S;

  // 12. IFD0.
  uint32_t F = 0;
  if (EXIFReadULongAt(f.get(), 4, be, &F)) return kKIVFileError;
  std::vector<uint8_t> ifd;
  if (int s = KIVBasicTIFFReadIFD(f.get(), F, W, be, true, ifd)) return s;
  const size_t oldIFDSize = 2 + 12 * size_t(EXIFGetUShort(ifd.data(), be)) + 4;
  const bool needOrientation = L->orientationEntryCount > 0;
  if (needOrientation && FindEntry(ifd, kTIFFTagOrientation, be) < 0) ++S;
  if (S > 0 && !grow) return kTIFFErrGrowNotAllowed;

  // The IIM tag keeps a BYTE or UNDEFINED type it has: its count is then the IIM's
  // own length, so that every reader's digest covers the same bytes.
  uint16_t iptcType = kEXIFTypeLong;
  if (const int at = FindEntry(ifd, kTIFFTagIPTC, be); at >= 0) {
    const uint16_t type = EXIFGetUShort(ifd.data() + 2 + 12 * at + 2, be);
    if (type == kEXIFTypeByte || type == kEXIFTypeUndefined) iptcType = type;
  }
  uint32_t iptcCount = 0;
  // Photoshop's resources: their IIM takes the edit, their digest follows.
  std::string psBlock, psOld;
  uint16_t psType = 0;
  uint32_t psOffset = 0, psCount = 0;
  bool writePS = false, psInPlace = false;
  if (const int at = writeIPTC ? FindEntry(ifd, kTIFFTagPhotoshop, be) : -1; at >= 0) {
    uint16_t tag = 0;
    EXIFUnpackIFDEntry(ifd.data() + 2 + 12 * at, &tag, &psType, &psCount, &psOffset, nullptr, be);
    if ((psType == kEXIFTypeByte || psType == kEXIFTypeUndefined) && psCount > 4 &&
        BlockInData(psOffset, psCount, W)) {
      psOld.assign(psCount, '\0');
      if (EXIFReadAt(f.get(), psOffset, psOld.data(), psCount)) psOld.clear();
    }
  }

  // 7. Revertible unless this is a file of its own format whose IFD0 keeps its size.
  bool revertible = !inFile || S > 0;

  // 17, first with placeholder values so that the new IFD0's size is known.
  auto setEntries = [&](uint32_t iptcPos, uint32_t xmpPos, uint32_t captionPos, uint32_t bylinePos, uint32_t gpsPos,
                        uint32_t psPos) {
    if (needOrientation) {
      KIVBasicTIFFSetIFDEntry(ifd, kTIFFTagOrientation, kEXIFTypeShort, 1,
                              KIVOrientationFor(rec->rotation, rec->mirrored), be);
    }
    if (writeIPTC) KIVBasicTIFFSetIFDEntry(ifd, kTIFFTagIPTC, iptcType, iptcCount, iptcPos, be);
    if (writePS) KIVBasicTIFFSetIFDEntry(ifd, kTIFFTagPhotoshop, psType, uint32_t(psBlock.size()), psPos, be);
    if (writeXMP) KIVBasicTIFFSetIFDEntry(ifd, kTIFFTagXMP, kEXIFTypeByte, uint32_t(packet.size()), xmpPos, be);
    auto text = [&](uint16_t tag, const TextPlan& t, uint32_t pos) {
      if (t.unchanged) return;
      if (t.text.empty()) {
        KIVBasicTIFFRemoveIFDEntry(ifd, tag, be);
      } else if (!t.unchanged) {
        const uint32_t value = t.inEntry ? InlineValue(t.text, be) : pos;
        KIVBasicTIFFSetIFDEntry(ifd, tag, kEXIFTypeASCII, uint32_t(t.text.size() + 1), value, be);
      }
    };
    text(kTIFFTagImageDescription, caption, captionPos);
    text(kTIFFTagArtist, byline, bylinePos);
    if (hasGPS) KIVBasicTIFFSetIFDEntry(ifd, kTIFFTagGPSInfo, kEXIFTypeLong, 1, gpsPos, be);
  };
  setEntries(0, 0, 0, 0, 0, 0);
  // The record and the file may disagree on what IFD0 holds; it never grows in place.
  if (!revertible && ifd.size() > oldIFDSize) {
    if (!grow) return kTIFFErrGrowNotAllowed;
    revertible = true;
  }
  // A revertible rewrite leaves every block the former IFD0 reaches as it was, or
  // its undo would bring back that IFD0 with blocks of the rewrite.
  if (revertible && iptcInPlace) {
    iptcInPlace = false;
    iimBlock = std::max(uint32_t(RoundUp(iimBytes, 4)), kMinAppendedIPTC);
    iim.resize(iimBlock, '\0');
  }
  if (revertible) xmpInPlace = caption.inPlace = byline.inPlace = false;
  iptcCount = iptcType == kEXIFTypeLong ? iimBlock / 4 : uint32_t(iimBytes);
  if (!psOld.empty()) {
    const std::string stored = iim.substr(0, iptcType == kEXIFTypeLong ? iimBlock : iimBytes);
    psBlock = EditedPSResources(psOld, wasPacked, nowPacked, stored, coding);
    writePS = !psBlock.empty();
    psInPlace = writePS && inFile && !revertible && psBlock.size() == psCount;
  }
  const bool appendsIPTC = writeIPTC && !iptcInPlace;
  const bool appendsXMP = writeXMP && !xmpInPlace;
  const bool appendsCaption = !caption.text.empty() && !caption.unchanged && !caption.inEntry && !caption.inPlace;
  const bool appendsByline = !byline.text.empty() && !byline.unchanged && !byline.inEntry && !byline.inPlace;
  const bool appends = appendsIPTC || appendsXMP || appendsCaption || appendsByline || hasGPS || (writePS && !psInPlace);
  // 13 and 14.
  const uint64_t Wa = appends || revertible ? RoundUp(W, 4) : W;
  const uint64_t newIFDPos = revertible ? Wa + 16 : F;

  // 14 and 15. Places of the appended blocks, each on an even offset.
  uint64_t P0 = revertible ? Wa + 16 + ifd.size() : Wa;
  uint64_t Pn = P0;
  auto place = [&](uint64_t length) {
    const uint64_t at = Pn;
    Pn = RoundUp(Pn + length, 2);
    return at;
  };
  const uint64_t xmpPos = !writeXMP ? 0 : appendsXMP ? place(packet.size()) : L->xmpOffset;
  const uint64_t iptcPos = !writeIPTC ? 0 : appendsIPTC ? place(iimBlock) : oldIPTCOffset;
  const uint64_t psPos = !writePS ? 0 : psInPlace ? psOffset : place(psBlock.size());
  const uint64_t captionPos = appendsCaption ? place(caption.text.size() + 1) : caption.position;
  const uint64_t bylinePos = appendsByline ? place(byline.text.size() + 1) : byline.position;
  GPSPlan gps;
  uint64_t gpsPos = 0;
  if (hasGPS) {
    KIVGPSInfo* info = rec->GetGPSInfo();
    if (!info) return kKIVOutOfMemory;
    gpsPos = Pn;
    if (int s = PlanGPS(f.get(), L, info, W, uint32_t(std::min<uint64_t>(gpsPos, UINT32_MAX)), gps)) return s;
    Pn += gps.ifd.size() + gps.values.size();
  }
  if (Pn + eof.size() > UINT32_MAX) return kKIVFileError;
  setEntries(uint32_t(iptcPos), uint32_t(xmpPos), uint32_t(captionPos), uint32_t(bylinePos), uint32_t(gpsPos),
             uint32_t(psPos));
  // The next-IFD link keeps pointing where it did; it must still lie in the file.
  const uint32_t next = EXIFGetULong(ifd.data() + ifd.size() - 4, be);
  if (next && uint64_t(next) + 2 > W) return kBadStructure;

  // 18 and 19. The plan.
  FilePlan plan;
  std::string tail(size_t(Pn - W), '\0');
  auto putTail = [&](uint64_t at, const std::string& bytes) { std::memcpy(tail.data() + (at - W), bytes.data(), bytes.size()); };
  auto putFile = [&](uint64_t at, std::string bytes) {
    if (at >= W) putTail(at, bytes);
    else plan.inPlace.emplace_back(at, std::move(bytes));
  };
  if (writeXMP) {
    std::string bytes = packet;
    if (xmpInPlace) bytes.resize(L->xmpLength, '\0');
    putFile(xmpPos, bytes);
  }
  if (writeIPTC) putFile(iptcPos, iim);
  if (writePS) putFile(psPos, psBlock);
  auto putText = [&](const TextPlan& t, uint64_t pos, uint32_t oldCount) {
    if (t.text.empty() || t.unchanged || t.inEntry) return;
    std::string bytes = t.text + '\0';
    if (t.inPlace) bytes.resize(std::max<size_t>(bytes.size(), oldCount), '\0');
    putFile(pos, bytes);
  };
  putText(caption, captionPos, L->descriptionCount);
  putText(byline, bylinePos, L->artistCount);
  if (hasGPS) {
    putTail(gpsPos, std::string(reinterpret_cast<const char*>(gps.ifd.data()), gps.ifd.size()));
    putTail(gpsPos + gps.ifd.size(), gps.values);
  }
  if (inFile && !revertible) {
    // A block of our own format that moved is cleared where it was.
    auto clearOld = [&](uint32_t offset, uint32_t length) {
      if (!BlockInData(offset, length, W) || Overlaps(offset, length, F, oldIFDSize)) return;
      plan.inPlace.emplace(plan.inPlace.begin(), offset, std::string(length, '\0'));
    };
    if (appendsIPTC && oldIPTCOffset) clearOld(oldIPTCOffset, L->iptcLength);
    if (appendsXMP && L->xmpOffset) clearOld(L->xmpOffset, L->xmpLength);
  }
  const std::string ifdBytes(reinterpret_cast<const char*>(ifd.data()), ifd.size());
  if (revertible) {
    KIVTIFFUndoHeader h;
    h.formerIFD0Offset = F;
    h.formerImageEnd = uint32_t(W);
    uint8_t stored[16];
    KIVBasicTIFFPackUndoHeader(h, uint32_t(Wa), be, stored);
    putTail(Wa, std::string(reinterpret_cast<const char*>(stored), 16));
    putTail(newIFDPos, ifdBytes);
    std::string link(4, '\0');
    EXIFPutULong(link.data(), uint32_t(newIFDPos), be);
    plan.inPlace.emplace_back(4, std::move(link));
  } else {
    std::string bytes = ifdBytes;
    bytes.resize(oldIFDSize, '\0');
    plan.inPlace.emplace_back(F, std::move(bytes));
  }
  if (writeIPTC) MirrorCaptureIIM(f.get(), L, W, oldIIM, iim.substr(0, iimBytes), plan.inPlace);
  // Every in-place write stays inside the image data and off the bytes the tail replaces.
  for (const auto& [at, bytes] : plan.inPlace)
    if (at < 4 || at + bytes.size() > W) return kBadStructure;
  tail += eof;
  plan.replaceTail = tail != eof;
  if (plan.replaceTail) {
    std::vector<uint16_t> ours{kTIFFTagOrientation};
    if (writeIPTC) ours.push_back(kTIFFTagIPTC);
    if (writePS) ours.push_back(kTIFFTagPhotoshop);
    if (writeXMP) ours.push_back(kTIFFTagXMP);
    if (!caption.unchanged) ours.push_back(kTIFFTagImageDescription);
    if (!byline.unchanged) ours.push_back(kTIFFTagArtist);
    if (hasGPS) ours.push_back(kTIFFTagGPSInfo);
    if (const uint16_t tag = ValueTakenByTail(f.get(), be, size, ifd, ours, W, W + tail.size())) {
      SKLog("KIVBasicTIFF: \"%s\" left as it is: the value of tag %u reaches past the end of its data, where the "
            "rewrite would append", path.c_str(), unsigned(tag));
      return kTIFFErrValuePastEnd;
    }
  }
  plan.tailStart = W;
  plan.tail = std::move(tail);
  f.Close();
  Committed c{FileJournal{}};
  if (int s = Commit(path, plan, c.journal)) return s;
  journals.push_back(std::move(c));
  rec->dataForkSize = plan.replaceTail ? W + plan.tail.size() : size;
  return kKIVOK;
}

}  // namespace

uint64_t KIVBasicTIFFValueSize(uint16_t type, uint32_t count) {
  switch (type) {
    case kEXIFTypeByte:
    case kEXIFTypeASCII:
    case kEXIFTypeSByte:
    case kEXIFTypeUndefined: return count;
    case kEXIFTypeShort:
    case kEXIFTypeSShort: return 2ull * count;
    case kEXIFTypeLong:
    case kEXIFTypeSLong:
    case 11:  // FLOAT
    case 13:  // IFD
      return 4ull * count;
    case kEXIFTypeRational:
    case kEXIFTypeSRational:
    case 12:  // DOUBLE
      return 8ull * count;
    default: return 0;
  }
}

int KIVBasicTIFFReadIFD(VTFILE* file, uint32_t offset, uint64_t end, bool be, bool dropEmptyTail,
                        std::vector<uint8_t>& ifd) {
  ifd.clear();
  if (!file) return kKIVBadArgument;
  if (offset < 8 || uint64_t(offset) + 6 > end) return kBadStructure;
  uint16_t count = 0;
  if (int s = EXIFReadUShortAt(file, offset, be, &count)) return s;
  if (count == 0 || count > kEXIFMaxIFDEntries) return kBadStructure;
  const uint64_t bytes = 2 + 12ull * count + 4;
  if (offset + bytes > end) return kBadStructure;
  try {
    ifd.assign(size_t(bytes), 0);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
  if (int s = EXIFReadAt(file, offset, ifd.data(), uint32_t(bytes))) return s;
  if (dropEmptyTail) {
    uint32_t n = count;
    while (n > 0 && EXIFGetUShort(ifd.data() + 2 + 12 * (n - 1), be) == 0) --n;
    if (n == 0) return kBadStructure;
    if (n != count) {
      ifd.erase(ifd.begin() + ptrdiff_t(2 + 12 * n), ifd.begin() + ptrdiff_t(2 + 12 * count));
      EXIFPutUShort(ifd.data(), uint16_t(n), be);
    }
  }
  return kKIVOK;
}

int KIVBasicTIFFUndoSaveIPTC(KIVPrefs*, KIVImageInfoRec* rec, bool keepPrefs) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVOK;
  const std::string path = rec->GetFullPath();
  DiskUtils::WritableFile writable(path);
  if (!writable.ok()) return kKIVCannotMakeWritable;
  GateHold gate;
  std::vector<Committed> journals;
  try {
    const int s = UndoAll(rec, L, keepPrefs, &journals);
    // A later pass that failed leaves the earlier ones: each left a sound file.
    return s;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVBasicTIFFUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp,
                           uint32_t xmpLength, bool grow) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVOK;
  const KIVPluginInfo* info = KIVGetPluginInfo(KIVGetPluginIndex(rec->typeCode));
  if (!info) return kKIVBadArgument;
  const bool inFile = info->metadataMode == kKIVMetadataInFile;
  KIVPrefs defaults;
  const KIVPrefs& P = prefs ? *prefs : defaults;
  const bool writeIPTC = (inFile ? P.standardAddIPTC : P.rawAddIPTC) || L->hasIPTCEntry;
  const bool writeXMP = !P.saveIIMOnly && ((inFile ? P.standardAddEmbeddedXMP : P.rawAddXMP) || L->hasXMPEntry);
  if (!writeIPTC && !writeXMP) return kKIVOK;

  try {
    std::string packet;
    bool havePacket = false;
    if (xmp) {
      if (!xmpLength) return kKIVBadArgument;
      packet.assign(reinterpret_cast<const char*>(xmp), xmpLength);
      havePacket = true;
    } else if (writeXMP) {
      uint8_t* data = nullptr;
      uint32_t length = 0;
      if (int s = KIVBasicTIFFLoadXMP(rec, &data, &length, nullptr)) return s;
      if (data) {
        packet.assign(reinterpret_cast<const char*>(data), length);
        havePacket = true;
      }
      std::free(data);
    }

    const std::string path = rec->GetFullPath();
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    GateHold gate;
    std::vector<Committed> journals;
    // The undo and the new version go to one copy and reach the photo in one rename.
    WorkCopySession session(path);
    if (int s = session.Begin()) return s;
    // Start from the file as it was before any earlier revertible rewrite, so that
    // repeated saves do not pile up.
    KIVImagePrefsStash stash(rec);
    SeenBeforeUndo seen;
    seen.have = RecordAsLastRead(P, rec, iptc, seen.record);
    seen.description = rec->imageDescription.str();
    seen.artist = rec->artist.str();
    int status = UndoAll(rec, L, true, &journals);
    if (status == kKIVOK && !journals.empty()) {
      status = KIVReloadImageInfo(prefs, rec, rec->typeCode);
      if (status == kKIVOK) status = KIVGetImageInfo(prefs, rec, 1);
      stash.Restore(rec);
      L = KIVGetLocalImageInfo(rec);
      if (!L) status = kKIVBadArgument;
    }
    if (status == kKIVOK) {
      const bool iptcNow = writeIPTC || L->hasIPTCEntry, xmpNow = !P.saveIIMOnly && (writeXMP || L->hasXMPEntry);
      status = UpdateUnrewritten(P, rec, L, iptc, std::move(packet), havePacket, iptcNow, xmpNow, inFile, grow,
                                 journals, false, &seen);
    }
    bool readCopy = !journals.empty();
    if (status == kKIVOK) {
      status = session.Finish();
      readCopy = readCopy || status != kKIVOK;
    } else {
      session.Abandon();
    }
    if (status != kKIVOK && readCopy) {
      // The file kept the bytes it had; the record goes back to what it described.
      if (KIVReloadImageInfo(prefs, rec, rec->typeCode) == kKIVOK) KIVGetImageInfo(prefs, rec, 1);
      stash.Restore(rec);
    }
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVBasicTIFFUpdateGPS(KIVPrefs* prefs, KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !KIVHasGPSInfo(rec)) return kKIVBadArgument;
  if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
  const KIVPluginInfo* info = KIVGetPluginInfo(KIVGetPluginIndex(rec->typeCode));
  if (!info) return kKIVBadArgument;
  KIVPrefs defaults;
  const KIVPrefs& P = prefs ? *prefs : defaults;
  try {
    DiskUtils::WritableFile writable(rec->GetFullPath());
    if (!writable.ok()) return kKIVCannotMakeWritable;
    GateHold gate;
    // No undo of an earlier rewrite first: its IPTC and XMP stay as they are, and an
    // IPTC save later undoes both and carries the GPS over.
    std::vector<Committed> journals;
    IPTCRec none;
    return UpdateUnrewritten(P, rec, L, &none, std::string(), false, false, false,
                             info->metadataMode == kKIVMetadataInFile, true, journals, true);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVBasicTIFFUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* xmp, uint32_t xmpLength, bool grow) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  if (xmp && xmpLength) {
    packet = static_cast<uint8_t*>(std::malloc(xmpLength));
    if (!packet) return kKIVOutOfMemory;
    std::memcpy(packet, xmp, xmpLength);
    length = xmpLength;
  } else if (int s = KIVBasicTIFFLoadXMP(rec, &packet, &length, nullptr)) {
    return s;
  }
  bool raw = false;
  KIVIsRawType(rec->typeCode, &raw);
  if (!XMPUpdateXMP(&packet, &length, rec, false, !raw, false)) {
    std::free(packet);
    return kBadStructure;
  }
  MallocBuffer merged(packet);
  IPTCRec* iptc = IPTCNewRecord();
  if (!iptc) return kKIVOutOfMemory;
  int status = KIVLoadIPTCForImage(prefs, rec, iptc, false);
  if (status == kKIVOK)
    status = KIVBasicTIFFUpdateIPTC(prefs, rec, iptc, length ? merged.get() : nullptr, length, grow);
  IPTCDisposeRecord(&iptc);
  return status;
}

int KIVBasicTIFFDeleteMetadata(KIVPrefs*, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp, bool description,
                               bool artist, bool icc, bool imagePrefs) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVOK;
  if (!exif && !iptc && !xmp && !description && !artist && !icc && !imagePrefs) return kKIVOK;
  const std::string path = rec->GetFullPath();
  DiskUtils::WritableFile writable(path);
  if (!writable.ok()) return kKIVCannotMakeWritable;
  GateHold gate;
  int status = kKIVOK;
  try {
    if (exif || iptc || xmp || description || artist || icc) {
      const bool be = L->bigEndian;
      FilePlan plan;
      {
        OpenFile f(path, "rb");
        if (!f.get()) return kKIVFileError;
        int64_t fileSize = 0;
        if (!VTFileGetSize(path.c_str(), &fileSize)) return kKIVFileError;
        const uint64_t size = uint64_t(fileSize);
        uint32_t F = 0;
        if (EXIFReadULongAt(f.get(), 4, be, &F)) return kKIVFileError;
        std::vector<uint8_t> ifd;
        if (int s = KIVBasicTIFFReadIFD(f.get(), F, size, be, false, ifd)) return s;
        const size_t oldSize = ifd.size();
        const std::vector<uint8_t> oldIFD = ifd;
        auto zero = [&](uint32_t offset, uint64_t length) {
          if (!BlockInData(offset, length, size) || Overlaps(offset, length, F, oldSize) || length > UINT32_MAX) return;
          plan.inPlace.emplace_back(offset, std::string(size_t(length), '\0'));
        };
        bool raw = false;
        KIVIsRawType(rec->typeCode, &raw);
        if (exif && !raw && KIVBasicTIFFRemoveIFDEntry(ifd, kTIFFTagExifIFD, be) && L->exifBlockOffset)
          zero(L->exifBlockOffset, L->exifBlockLength);
        if (exif && !xmp && L->xmpOffset && L->xmpLength && L->xmpEntryPos &&
            BlockInData(L->xmpOffset, L->xmpLength, size)) {
          uint8_t* data = nullptr;
          uint32_t length = 0;
          if (KIVBasicTIFFLoadXMP(rec, &data, &length, f.get()) == kKIVOK && data) {
            if (XMPUpdateXMP(&data, &length, rec, false, false, true) && length <= L->xmpLength) {
              std::string bytes = PacketText(data, length);
              const uint32_t newLength = uint32_t(bytes.size());
              bytes.resize(L->xmpLength, '\0');
              plan.inPlace.emplace_back(L->xmpOffset, std::move(bytes));
              // The count goes into the in-memory IFD too, which is written back whole.
              const int i = FindEntry(ifd, kTIFFTagXMP, be);
              if (i >= 0) EXIFPutULong(ifd.data() + 2 + 12 * i + 4, newLength, be);
              else if (L->xmpEntryPos + 8 <= size) {
                std::string count(4, '\0');
                EXIFPutULong(count.data(), newLength, be);
                plan.inPlace.emplace_back(L->xmpEntryPos + 4, std::move(count));
              }
            }
          }
          std::free(data);
        }
        if (iptc && KIVBasicTIFFRemoveIFDEntry(ifd, kTIFFTagIPTC, be)) zero(L->iptcOffset, L->iptcLength);
        // Photoshop's resources may hold a second copy of the IIM (and its digest):
        // it goes too, or readers of that copy would still find the IPTC.
        if (const int at = iptc ? FindEntry(ifd, kTIFFTagPhotoshop, be) : -1; at >= 0) {
          uint16_t tag = 0, type = 0;
          uint32_t count = 0, offset = 0;
          EXIFUnpackIFDEntry(ifd.data() + 2 + 12 * at, &tag, &type, &count, &offset, nullptr, be);
          std::string block;
          std::vector<PSResource> resources;
          if ((type == kEXIFTypeByte || type == kEXIFTypeUndefined) && count > 4 && BlockInData(offset, count, size) &&
              !Overlaps(offset, count, F, oldSize)) {
            block.assign(count, '\0');
            if (EXIFReadAt(f.get(), offset, block.data(), count)) block.clear();
          }
          if (!block.empty() && ParsePSResources(block, resources)) {
            const size_t had = resources.size();
            resources.erase(std::remove_if(resources.begin(), resources.end(),
                                           [](const PSResource& r) {
                                             return r.id == kPSResIIM || r.id == kPSResIPTCDigest;
                                           }),
                            resources.end());
            if (resources.size() != had) {
              std::string kept;
              for (const PSResource& r : resources) {
                kept += r.head;
                std::string length(4, '\0');
                EXIFPutULong(length.data(), uint32_t(r.data.size()), true);
                kept += length + r.data;
                if (r.data.size() & 1) kept += '\0';
              }
              if (kept.empty()) {
                KIVBasicTIFFRemoveIFDEntry(ifd, kTIFFTagPhotoshop, be);
              } else {
                EXIFPutULong(ifd.data() + 2 + 12 * at + 4, uint32_t(kept.size()), be);
              }
              kept.resize(block.size(), '\0');
              plan.inPlace.emplace_back(offset, std::move(kept));
            }
          }
        }
        if (xmp && KIVBasicTIFFRemoveIFDEntry(ifd, kTIFFTagXMP, be)) zero(L->xmpOffset, L->xmpLength);
        if (description && KIVBasicTIFFRemoveIFDEntry(ifd, kTIFFTagImageDescription, be) && L->descriptionCount > 4)
          zero(L->descriptionPos, L->descriptionCount);
        if (artist && KIVBasicTIFFRemoveIFDEntry(ifd, kTIFFTagArtist, be) && L->artistCount > 4)
          zero(L->artistPos, L->artistCount);
        if (icc) KIVBasicTIFFRemoveIFDEntry(ifd, kTIFFTagICCProfile, be);
        if (ifd != oldIFD) {
          std::string bytes(reinterpret_cast<const char*>(ifd.data()), ifd.size());
          bytes.resize(oldSize, '\0');
          plan.inPlace.emplace_back(F, std::move(bytes));
        }
      }
      if (!plan.inPlace.empty()) {
        FileJournal journal;
        status = Commit(path, plan, journal);
      }
    }
    if (imagePrefs && status == kKIVOK) status = KIVRemoveEOFPrefs(rec, path.c_str(), L->eofReservedSize);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
  return status;
}

int KIVPluginTIFFUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp,
                            uint32_t xmpLength) {
  return KIVBasicTIFFUpdateIPTC(prefs, rec, iptc, xmp, xmpLength, true);
}

int KIVPluginTIFFUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool keepPrefs) {
  return KIVBasicTIFFUndoSaveIPTC(prefs, rec, keepPrefs);
}

int KIVPluginTIFFUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* xmp, uint32_t xmpLength) {
  return KIVBasicTIFFUpdateXMP(prefs, rec, xmp, xmpLength, true);
}

int KIVPluginTIFFDeleteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp,
                                bool description, bool artist, bool icc, bool imagePrefs) {
  return KIVBasicTIFFDeleteMetadata(prefs, rec, exif, iptc, xmp, description, artist, icc, imagePrefs);
}

int KIVPluginTIFFCanUpdateRaw(KIVPrefs*, KIVImageInfoRec* rec, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  *can = false;
  const std::string path = rec->GetFullPath();
  OpenFile f(path, "rb");
  int64_t size = 0;
  if (!f.get() || !VTFileGetSize(path.c_str(), &size)) return kKIVOK;
  // A file cut short claims image data past its end, where a rewrite would append.
  *can = ClaimedDataEnd(f.get(), L->bigEndian, uint64_t(size)) <= uint64_t(size);
  if (!*can) SKLog("'%s' claims image data past its end; its metadata goes to the sidecar only", path.c_str());
  return kKIVOK;
}
