#include "KIV/Formats/KIVJPEGWrite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/MD5.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEG.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFMakerNotes.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Metadata/XMPWrite.h"

namespace {

constexpr uint32_t kMaxSegmentSize = 65537;
constexpr char kXMPNamespace[] = "http://ns.adobe.com/xap/1.0/";
constexpr size_t kXMPNamespaceLength = 28;
constexpr size_t kXMPCompareLength = 23;
constexpr char kPhotoshopID[] = "Photoshop 3.0";  // with its NUL: 14 bytes
constexpr uint32_t kICCSingleLimit = 65520;
constexpr uint32_t kICCChunk = 65000;

// One replacement of [offset, offset + oldLength) of a header by new bytes. Splices
// at one offset are applied in `order`.
struct Splice {
  uint64_t offset;
  uint64_t oldLength;
  std::string bytes;
  int order;
  // A splice that keeps the bytes it replaces at their places and only adds at its
  // end (a rewritten EXIF segment): that end. 0 when the whole span is new.
  uint64_t growsAt = 0;
};

// Where the splices change the header's size, for the offsets that count across it.
std::vector<EXIFSpanMove> MovesOf(const std::vector<Splice>& splices) {
  std::vector<EXIFSpanMove> moves;
  for (const Splice& s : splices) {
    if (s.bytes.size() == s.oldLength) continue;
    if (s.growsAt)
      moves.push_back({s.growsAt, s.growsAt, s.bytes.size() - s.oldLength});
    else
      moves.push_back({s.offset, s.offset + s.oldLength, s.bytes.size()});
  }
  std::sort(moves.begin(), moves.end(), [](const EXIFSpanMove& a, const EXIFSpanMove& b) { return a.start < b.start; });
  return moves;
}

void AppendBE16(std::string& s, uint32_t v) {
  s += char((v >> 8) & 0xFF);
  s += char(v & 0xFF);
}

std::string BE16(uint32_t v) {
  std::string s;
  AppendBE16(s, v);
  return s;
}

std::string ResourceHeader(uint16_t id, uint32_t size) {
  char h[12];
  PSDWriteResourceHeader(id, size, h);
  return std::string(h, 12);
}

// A packet ends at its first zero byte: the serialiser's buffers may carry one.
std::string PacketText(const uint8_t* p, uint32_t n) {
  if (!p) return std::string();
  const void* zero = std::memchr(p, 0, n);
  const size_t len = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : n;
  return std::string(reinterpret_cast<const char*>(p), len);
}

std::string XMPSegment(uint8_t code, const std::string& packet) {
  std::string s;
  s += char(0xFF);
  s += char(code);
  AppendBE16(s, uint32_t(packet.size() + 31));
  s.append(kXMPNamespace, kXMPNamespaceLength);
  s += '\0';
  s += packet;
  return s;
}

// Segment of `code` at off whose whole extent lies in the bytes; its size (length + 2).
bool SegmentAt(const std::vector<uint8_t>& h, uint64_t off, uint8_t code, uint64_t* size) {
  if (off + 4 > h.size() || h[off] != 0xFF || h[off + 1] != code) return false;
  const uint64_t s = ((uint64_t(h[off + 2]) << 8) | h[off + 3]) + 2;
  if (s < 4 || off + s > h.size()) return false;
  if (size) *size = s;
  return true;
}

// The marker segments of a header from its SOI up to the first scan, each lying whole
// in the bytes (as SegmentAt checks it); fill bytes (0xFF 0xFF) are passed over. The
// walk stops at SOS or EOI, at a segment that does not fit, and at a byte that is not
// a marker; a lenient walk passes over such stray bytes, stuffed zeros and a second
// SOI instead, as the deletion does.
class HeaderSegments {
 public:
  HeaderSegments(const std::vector<uint8_t>& h, uint64_t soi, bool lenient = false)
      : mH(h), mAt(soi + 2), mLenient(lenient) {
    Find();
  }
  bool valid() const { return mSize != 0; }
  uint64_t offset() const { return mAt; }
  uint8_t code() const { return mH[mAt + 1]; }
  // The segment's whole size (its length field + 2).
  uint64_t size() const { return mSize; }
  void next() {
    mAt += mSize;
    Find();
  }
  // Where the walk stopped (after the last whole segment and any fill).
  uint64_t end() const { return mAt; }
  // Whether it stopped at SOS or EOI.
  bool atScan() const {
    return !valid() && mAt + 1 < mH.size() && mH[mAt] == 0xFF && (mH[mAt + 1] == 0xDA || mH[mAt + 1] == 0xD9);
  }

 private:
  void Find() {
    mSize = 0;
    while (mLenient ? mAt + 1 < mH.size() : mAt + 4 <= mH.size()) {
      if (mH[mAt] != 0xFF) {
        if (!mLenient) return;
        ++mAt;
        continue;
      }
      const uint8_t c = mH[mAt + 1];
      if (c == 0xFF) {
        ++mAt;
        continue;
      }
      if (mLenient && (c == 0x00 || c == 0xD8)) {
        mAt += 2;
        continue;
      }
      if (c != 0xDA && c != 0xD9) SegmentAt(mH, mAt, c, &mSize);
      return;
    }
  }

  const std::vector<uint8_t>& mH;
  uint64_t mAt;
  uint64_t mSize = 0;
  bool mLenient;
};

bool BytesAt(const std::vector<uint8_t>& h, uint64_t off, const void* what, size_t n) {
  return off + n <= h.size() && std::memcmp(h.data() + off, what, n) == 0;
}

// An insertion point must stand at a marker (or at the image data, where the header ends).
bool AtMarker(const std::vector<uint8_t>& h, uint64_t off) {
  if (off == h.size()) return true;
  return off + 1 < h.size() && h[off] == 0xFF && h[off + 1] != 0x00 && h[off + 1] != 0xFF;
}

bool IsXMPSegment(const std::vector<uint8_t>& h, uint64_t off) {
  return BytesAt(h, off + 4, kXMPNamespace, kXMPCompareLength);
}

bool IsICCSegment(const std::vector<uint8_t>& h, uint64_t off) { return BytesAt(h, off + 4, "ICC_PROFILE\0", 12); }

// The header with the splices applied; false when two overlap or one leaves the bytes.
bool ApplySplices(const std::vector<uint8_t>& in, const std::vector<Splice>& splices, std::vector<uint8_t>& out) {
  // Sorted by reference: a splice may carry a whole segment.
  std::vector<const Splice*> sorted;
  sorted.reserve(splices.size());
  for (const Splice& s : splices) sorted.push_back(&s);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Splice* a, const Splice* b) {
    return a->offset != b->offset ? a->offset < b->offset : a->order < b->order;
  });
  out.clear();
  uint64_t cursor = 0;
  for (const Splice* p : sorted) {
    const Splice& s = *p;
    if (s.offset < cursor || s.offset + s.oldLength > in.size()) return false;
    out.insert(out.end(), in.begin() + cursor, in.begin() + s.offset);
    out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    cursor = s.offset + s.oldLength;
  }
  out.insert(out.end(), in.begin() + cursor, in.end());
  return true;
}


// The file's bytes before its image data. Checks that the record still describes the
// file: SOI where recorded and a marker where the scan stopped. 0, 1, 5, 7.
int ReadHeader(const std::string& path, const KIVLocalImageInfoRec* L, std::vector<uint8_t>& header) {
  const uint64_t end = L->imageDataOffset;
  if (end < uint64_t(L->soiOffset) + 2) return kKIVBadArgument;
  VTFILE* f = vtfopen(path.c_str(), "rb");
  if (!f) return kKIVFileError;
  int status = kKIVOK;
  try {
    header.assign(end + 2, 0);
    uint32_t got = 0;
    if (!vtfseek(f, 0, SEEK_SET) || !vtfread(f, header.data(), uint32_t(end + 2), &got) || got < end + 1)
      status = kKIVFileError;
  } catch (const std::bad_alloc&) {
    status = kKIVOutOfMemory;
  }
  vtfclose(f);
  if (status != kKIVOK) return status;
  if (header[L->soiOffset] != 0xFF || header[L->soiOffset + 1] != 0xD8 || header[end] != 0xFF) return kKIVBadArgument;
  // Where the scan stopped stands a marker that ends a scan: SOS, EOI or an unknown code.
  const uint8_t code = header[end + 1];
  const bool ends = code == 0xDA || code == 0xD9 || (code < 0xC0 && code != 0x00) || (code > 0xEF && code != 0xFE &&
                                                                                       code != 0xFF);
  if (!ends) return kKIVBadArgument;
  header.resize(end);
  return kKIVOK;
}

// The file's bytes from its start up to the first scan (or the end of its markers).
// 0, 1 no marker at `soi`, 5, 7.
int ReadMarkers(const std::string& path, uint64_t soi, std::vector<uint8_t>& header) {
  constexpr uint64_t kLimit = 64ull << 20;
  VTFILE* f = vtfopen(path.c_str(), "rb");
  if (!f) return kKIVFileError;
  int status = kKIVOK;
  try {
    header.assign(soi + 2, 0);
    uint32_t got = 0;
    if (!vtfseek(f, 0, SEEK_SET) || !vtfread(f, header.data(), uint32_t(soi + 2), &got) || got != soi + 2)
      status = kKIVFileError;
    else if (header[soi] != 0xFF || header[soi + 1] != 0xD8)
      status = kKIVBadArgument;
    while (status == kKIVOK && header.size() < kLimit) {
      uint8_t m[4];
      const size_t at = header.size();
      if (!vtfread(f, m, 4, &got) || got < 2 || m[0] != 0xFF || m[1] == 0xDA || m[1] == 0xD9 || got < 4) break;
      const uint32_t n = (uint32_t(m[2]) << 8) | m[3];
      if (n < 2) break;
      header.resize(at + 2 + n);
      std::memcpy(header.data() + at, m, 4);
      if (n > 2 && (!vtfread(f, header.data() + at + 4, n - 2, &got) || got != n - 2)) {
        header.resize(at);
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    status = kKIVOutOfMemory;
  }
  vtfclose(f);
  return status;
}

// Writes `bytes` at `offset`; on a failure the old bytes are put back where possible.
int WriteInPlace(const std::string& path, uint64_t offset, const uint8_t* bytes, const uint8_t* old, uint32_t n) {
  VTFILE* f = vtfopen(path.c_str(), "r+b");
  if (!f) return kKIVFileError;
  bool ok = vtfseek(f, int64_t(offset), SEEK_SET) && vtfwrite(f, bytes, n) && vtfflush(f);
  if (!ok && old) {
    if (vtfseek(f, int64_t(offset), SEEK_SET)) vtfwrite(f, old, n);
    vtfflush(f);
  }
  vtfclose(f);
  return ok ? kKIVOK : kKIVFileError;
}

// The MPF segments of a header (file offsets), and where the header's segments end.
std::vector<uint64_t> MPFSegments(const std::vector<uint8_t>& h, uint64_t soi, uint64_t* end) {
  std::vector<uint64_t> found;
  HeaderSegments s(h, soi);
  for (; s.valid(); s.next())
    if (s.code() == 0xE2 && BytesAt(h, s.offset() + 4, "MPF\0", 4)) found.push_back(s.offset());
  *end = s.end();
  return found;
}

// MPF gives the places of the further images counting from its own TIFF header, so
// they change wherever the segment moves against the image data behind the header:
// the new offsets for the new header, each with its position there.
std::vector<std::pair<uint64_t, std::string>> MPFOffsetFixes(const std::vector<uint8_t>& old,
                                                             const std::vector<uint8_t>& now, uint64_t soi) {
  std::vector<std::pair<uint64_t, std::string>> fixes;
  uint64_t oldEnd = 0, newEnd = 0;
  const std::vector<uint64_t> was = MPFSegments(old, soi, &oldEnd), is = MPFSegments(now, soi, &newEnd);
  if (was.size() != is.size()) return fixes;
  for (size_t n = 0; n < is.size(); ++n) {
    const int64_t shift = (int64_t(newEnd) - int64_t(oldEnd)) - (int64_t(is[n]) - int64_t(was[n]));
    uint64_t size = 0;
    if (shift == 0 || !SegmentAt(now, is[n], 0xE2, &size)) continue;
    const uint64_t base = is[n] + 8, limit = is[n] + size;
    if (base + 8 > limit) continue;
    const bool be = now[base] == 'M';
    auto u16 = [&](uint64_t at) {
      return uint32_t(be ? (now[at] << 8) | now[at + 1] : (now[at + 1] << 8) | now[at]);
    };
    auto u32 = [&](uint64_t at) { return be ? (u16(at) << 16) | u16(at + 2) : (u16(at + 2) << 16) | u16(at); };
    const uint64_t ifd = base + u32(base + 4);
    if (ifd + 2 > limit) continue;
    const uint32_t count = u16(ifd);
    for (uint32_t i = 0; i < count && ifd + 2 + 12 * (uint64_t(i) + 1) <= limit; ++i) {
      const uint64_t e = ifd + 2 + 12 * uint64_t(i);
      if (u16(e) != 0xB002 || u16(e + 2) != 7) continue;  // the MP entries, UNDEFINED
      const uint32_t bytes = u32(e + 4);
      const uint64_t list = bytes <= 4 ? e + 8 : base + u32(e + 8);
      for (uint64_t k = 0; k + 16 <= bytes && list + k + 16 <= limit; k += 16) {
        const uint64_t at = list + k + 8;
        const uint32_t offset = u32(at);
        if (offset == 0) continue;  // the first image: this one
        const uint32_t moved = uint32_t(int64_t(offset) + shift);
        std::string v(4, '\0');
        for (int b = 0; b < 4; ++b) v[size_t(b)] = char(be ? moved >> (24 - 8 * b) : moved >> (8 * b));
        fixes.push_back({at, v});
      }
    }
  }
  return fixes;
}

// Puts the new header (or whole file image) in place of the old one: only the bytes
// that differ, in place when the size stays, else through a replaced file. With the
// record, maker-note offsets of a preview behind the image data move with it (by
// `moves` where given, else as one span of the bytes that differ).
int CommitHeader(const std::string& path, const std::vector<uint8_t>& oldBytes, const std::vector<uint8_t>& newBytes,
                 const KIVLocalImageInfoRec* L = nullptr, const std::vector<EXIFSpanMove>* moves = nullptr) {
  const size_t common = std::min(oldBytes.size(), newBytes.size());
  size_t prefix = 0;
  while (prefix < common && oldBytes[prefix] == newBytes[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < common - prefix && oldBytes[oldBytes.size() - 1 - suffix] == newBytes[newBytes.size() - 1 - suffix])
    ++suffix;
  const uint64_t oldSpan = oldBytes.size() - prefix - suffix, newSpan = newBytes.size() - prefix - suffix;
  if (L) {
    auto fixes = MPFOffsetFixes(oldBytes, newBytes, L->soiOffset);
    if (oldSpan != newSpan) {
      auto previews = moves ? EXIFTrailerPreviewFixes(*L, *moves)
                            : EXIFTrailerPreviewFixes(*L, prefix, prefix + oldSpan, newSpan);
      for (auto& fix : previews) fixes.push_back(std::move(fix));
    }
    if (!fixes.empty()) {
      std::vector<uint8_t> fixed = newBytes;
      for (const auto& [pos, bytes] : fixes)
        if (pos + bytes.size() <= fixed.size()) std::memcpy(fixed.data() + pos, bytes.data(), bytes.size());
      return CommitHeader(path, oldBytes, fixed);
    }
  }
  if (oldBytes.size() == newBytes.size()) {
    if (prefix == common) return kKIVOK;
    return WriteInPlace(path, prefix, newBytes.data() + prefix, oldBytes.data() + prefix, uint32_t(oldSpan));
  }
  if (oldSpan > UINT32_MAX || newSpan > UINT32_MAX) return kKIVFileError;
  return FILEReplaceDataInFile(path.c_str(), int64_t(prefix), uint32_t(oldSpan), uint32_t(newSpan),
                               newBytes.data() + prefix);
}

constexpr uint16_t kPSResIPTCDigest = 1061;
constexpr size_t kPhotoshopChunk = 65535 - 2 - 14;  // resource bytes one segment holds

// The identifier must lie inside the segment: a shorter one holding the first bytes of
// the next segment is no Photoshop data.
bool IsPhotoshopSegment(const std::vector<uint8_t>& h, uint64_t off, uint64_t* size) {
  uint64_t s = 0;
  if (!SegmentAt(h, off, 0xED, &s) || s < 18 || !BytesAt(h, off + 4, kPhotoshopID, 14)) return false;
  if (size) *size = s;
  return true;
}

// Photoshop continues a long resource block in the next APP13 segment: the
// consecutive segments from `off` carry one resource stream together.
uint64_t PhotoshopStream(const std::vector<uint8_t>& h, uint64_t off, std::string& stream) {
  stream.clear();
  uint64_t size = 0;
  while (IsPhotoshopSegment(h, off, &size)) {
    stream.append(reinterpret_cast<const char*>(h.data() + off + 18), size - 18);
    off += size;
  }
  return off;
}

// One resource block: "8BIM", id and name as they stand, then its data.
struct PSResource {
  uint16_t id = 0;
  std::string head;
  std::string data;
};

// The blocks of a stream; what follows the last whole block stays in `rest`. With
// `starts`, where each block begins in the stream.
std::vector<PSResource> ParseResources(const std::string& s, std::string& rest,
                                       std::vector<size_t>* starts = nullptr) {
  std::vector<PSResource> out;
  if (starts) starts->clear();
  size_t pos = 0;
  while (pos + 12 <= s.size() && s.compare(pos, 4, "8BIM") == 0) {
    const uint16_t id = uint16_t((uint8_t(s[pos + 4]) << 8) | uint8_t(s[pos + 5]));
    size_t name = 1 + uint8_t(s[pos + 6]);
    name += name & 1;
    if (pos + 6 + name + 4 > s.size()) break;
    const uint8_t* z = reinterpret_cast<const uint8_t*>(s.data() + pos + 6 + name);
    const uint64_t size = (uint64_t(z[0]) << 24) | (uint64_t(z[1]) << 16) | (uint64_t(z[2]) << 8) | z[3];
    const size_t data = pos + 10 + name;
    if (data + size > s.size()) break;
    out.push_back({id, s.substr(pos, 6 + name), s.substr(data, size_t(size))});
    if (starts) starts->push_back(pos);
    pos = data + size_t(size) + size_t(size & 1);
  }
  rest = pos < s.size() ? s.substr(pos) : std::string();
  return out;
}

std::string ResourceBytes(const PSResource& r) {
  std::string b = r.head;
  const uint32_t n = uint32_t(r.data.size());
  b += char(n >> 24);
  b += char(n >> 16);
  b += char(n >> 8);
  b += char(n);
  b += r.data;
  if (n & 1) b += '\0';
  return b;
}

// The stream as APP13 segments, split only where one segment cannot hold it.
std::string PhotoshopSegments(const std::string& stream) {
  std::string out;
  size_t at = 0;
  do {
    const size_t n = std::min(kPhotoshopChunk, stream.size() - at);
    out += "\xFF\xED";
    AppendBE16(out, uint32_t(n + 16));
    out.append(kPhotoshopID, sizeof(kPhotoshopID));
    out.append(stream, at, n);
    at += n;
  } while (at < stream.size());
  return out;
}

// Photoshop segments that carry one resource stream together: consecutive APP13
// segments where a block runs on from one into the next. A segment that starts with
// a whole block of its own begins a group (some files hold one whole stream, each
// with its own IIM block, per segment).
struct PSGroup {
  uint64_t begin = 0, end = 0;
  std::string stream;
  std::vector<std::pair<uint64_t, size_t>> segments;  // file offset, stream position
};

std::vector<PSGroup> PhotoshopGroups(const std::vector<uint8_t>& h, uint64_t soi) {
  std::vector<PSGroup> groups;
  HeaderSegments s(h, soi);
  while (s.valid()) {
    if (!IsPhotoshopSegment(h, s.offset(), nullptr)) {
      s.next();
      continue;
    }
    PSGroup run;
    run.begin = s.offset();
    // The segments of a run follow each other directly, without fill.
    uint64_t p = s.offset(), size = 0;
    while (s.valid() && s.offset() == p && IsPhotoshopSegment(h, p, &size)) {
      run.segments.push_back({p, run.stream.size()});
      run.stream.append(reinterpret_cast<const char*>(h.data() + p + 18), size - 18);
      p += size;
      s.next();
    }
    run.end = p;
    std::string rest;
    std::vector<size_t> starts;
    ParseResources(run.stream, rest, &starts);
    // Split the run where a segment begins with a block.
    size_t first = 0;
    for (size_t i = 1; i <= run.segments.size(); ++i) {
      const bool last = i == run.segments.size();
      if (!last && !std::binary_search(starts.begin(), starts.end(), run.segments[i].second)) continue;
      PSGroup g;
      const size_t from = run.segments[first].second;
      const size_t to = last ? run.stream.size() : run.segments[i].second;
      g.begin = run.segments[first].first;
      g.end = last ? run.end : run.segments[i].first;
      g.stream = run.stream.substr(from, to - from);
      for (size_t k = first; k < i; ++k) g.segments.push_back({run.segments[k].first, run.segments[k].second - from});
      groups.push_back(std::move(g));
      first = i;
    }
  }
  return groups;
}

// The IIM resource the reader takes as the record in the group holding the segment
// at `segment`: the last that begins in that segment (the first with `readFirst`);
// -1 when none does.
int RecordResource(const PSGroup& g, const std::vector<size_t>& starts, const std::vector<PSResource>& resources,
                   uint64_t segment, bool readFirst) {
  size_t from = 0, to = 0;
  for (size_t k = 0; k < g.segments.size(); ++k)
    if (g.segments[k].first == segment) {
      from = g.segments[k].second;
      to = k + 1 < g.segments.size() ? g.segments[k + 1].second : g.stream.size();
    }
  int found = -1;
  for (size_t i = 0; i < resources.size(); ++i)
    if (resources[i].id == kPSResIPTC && starts[i] >= from && starts[i] < to) {
      found = int(i);
      if (readFirst) break;
    }
  return found;
}

// The IIM block the file's Photoshop resources hold as the record.
std::string OldIIM(const std::vector<uint8_t>& h, const KIVLocalImageInfoRec* L, bool readFirst) {
  if (!L->photoshopSegmentSize) return std::string();
  for (const PSGroup& g : PhotoshopGroups(h, L->soiOffset)) {
    if (L->photoshopSegmentOffset < g.begin || L->photoshopSegmentOffset >= g.end) continue;
    std::string rest;
    std::vector<size_t> starts;
    const std::vector<PSResource> resources = ParseResources(g.stream, rest, &starts);
    const int i = RecordResource(g, starts, resources, L->photoshopSegmentOffset, readFirst);
    return i < 0 ? std::string() : resources[size_t(i)].data;
  }
  return std::string();
}

std::string IPTCDigest(const std::string& iim) {
  MD5Context ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, iim.data(), iim.size());
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

uint64_t SpliceGrowthBefore(const std::vector<Splice>& splices, uint64_t at) {
  int64_t d = 0;
  for (const Splice& s : splices)
    if (s.offset <= at) d += int64_t(s.bytes.size()) - int64_t(s.oldLength);
  return uint64_t(d);
}

// The old packet from the header bytes; an out-of-range place is forgotten.
std::string OldPacket(KIVLocalImageInfoRec* L, const std::vector<uint8_t>& header) {
  if (!L->xmpPacketOffset || !L->xmpPacketLength) return std::string();
  if (uint64_t(L->xmpPacketOffset) + L->xmpPacketLength > header.size()) {
    L->xmpPacketOffset = L->xmpPacketLength = 0;
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(header.data() + L->xmpPacketOffset), L->xmpPacketLength);
}

// The record as IIM; 7 when packing gives nothing.
int PackIIM(const IPTCCodingPrefs& coding, IPTCRec* rec, std::string& out) {
  uint8_t* iim = nullptr;
  uint32_t n = 0;
  if (int err = IPTCPackRecToBinary(&coding, rec, &iim, &n, false)) return err;
  if (!iim || !n) {
    std::free(iim);
    return kKIVOutOfMemory;
  }
  out.assign(reinterpret_cast<const char*>(iim), n);
  std::free(iim);
  return kKIVOK;
}

// A block worth adding to a file that has none: more than the version and the
// character set.
bool IIMHoldsFields(const std::string& iim) {
  std::vector<IIMDataSetBytes> sets;
  IIMSplitDataSets(iim, sets);
  for (const IIMDataSetBytes& d : sets)
    if (!(d.record == 1 && (d.number == 0 || d.number == 90)) && !(d.record == 2 && d.number == 0)) return true;
  return false;
}

struct GateHold {
  ImageLoadGate::ExclusiveHolder holder;
  GateHold() { ImageLoadGate::LockExclusive(holder, GetImageLoadGate()); }
};

}  // namespace

int KIVJPEGPhotoshopResolutionWrites(const KIVLocalImageInfoRec* L, const std::string& path, const std::string& info,
                                     std::vector<std::pair<uint64_t, std::string>>& writes) {
  writes.clear();
  if (!L) return kKIVBadArgument;
  try {
    std::vector<uint8_t> header;
    if (int err = ReadHeader(path, L, header)) return err;
    for (const PSGroup& g : PhotoshopGroups(header, L->soiOffset)) {
      std::string rest;
      std::vector<size_t> starts;
      const std::vector<PSResource> resources = ParseResources(g.stream, rest, &starts);
      for (size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].id != kPSResResolutionInfo || resources[i].data.size() < info.size()) continue;
        // The data's place in the stream, then in the segments that carry it.
        const size_t from = starts[i] + resources[i].head.size() + 4, to = from + info.size();
        for (size_t k = 0; k < g.segments.size(); ++k) {
          const size_t begins = g.segments[k].second;
          const size_t ends = k + 1 < g.segments.size() ? g.segments[k + 1].second : g.stream.size();
          const size_t a = std::max(from, begins), b = std::min(to, ends);
          if (a < b) writes.emplace_back(g.segments[k].first + 18 + (a - begins), info.substr(a - from, b - a));
        }
      }
    }
    return kKIVOK;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

std::string KIVJPEGBuildICCSegments(const uint8_t* data, uint32_t length) {
  const uint32_t chunk = length < kICCSingleLimit ? std::max<uint32_t>(length, 1) : kICCChunk;
  const uint32_t count = length < kICCSingleLimit ? 1 : (length + kICCChunk - 1) / kICCChunk;
  std::string out;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = i * chunk, n = std::min(chunk, length - at);
    out += "\xFF\xE2";
    AppendBE16(out, n + 16);
    out.append("ICC_PROFILE\0", 12);
    out += char(i + 1);
    out += char(count);
    out.append(reinterpret_cast<const char*>(data) + at, n);
  }
  return out;
}

bool KIVJPEGPrepareIPTCPacket(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const std::string& oldPacket,
                              std::string& packet) {
  auto attempt = [&](bool clearCameraRaw) {
    packet.clear();
    uint32_t n = uint32_t(oldPacket.size());
    uint8_t* p = nullptr;
    if (n) {
      p = static_cast<uint8_t*>(std::malloc(n));
      if (!p) return false;
      std::memcpy(p, oldPacket.data(), n);
    }
    const bool ok = XMPUpdateIPTC(prefs, &p, &n, rec, iptc, true, uint32_t(oldPacket.size()), clearCameraRaw, false);
    if (ok) packet = PacketText(p, n);
    std::free(p);
    return ok && !packet.empty() && packet.size() + 33 <= kMaxSegmentSize;
  };
  if (attempt(false) || attempt(true)) return true;
  packet.clear();
  SKLog("KIVJPEGCopyFile: unable to fit XMP into 64K after removing ACR adjustments");
  return false;
}

int KIVJPEGEditHeaderForIPTC(KIVPrefs* prefs, const KIVLocalImageInfoRec* L, const std::vector<uint8_t>& h,
                             KIVJPEGIPTCEdit& edit, std::vector<uint8_t>& out, int64_t* iccShift,
                             std::vector<EXIFSpanMove>* moves) {
  if (!L) return kKIVBadArgument;
  KIVPrefs defaults;
  const KIVPrefs& P = prefs ? *prefs : defaults;
  const uint64_t psOff = L->photoshopSegmentOffset, psSize = L->photoshopSegmentSize;
  const uint64_t xmpOff = L->xmpSegmentOffset, xmpSize = L->xmpSegmentSize;
  if (edit.writeIPTC && (!psOff || psOff > h.size())) return kKIVBadArgument;
  if (edit.writeXMP && (!xmpOff || xmpOff > h.size())) return kKIVBadArgument;
  if (bool(L->iptcDataOffset) != bool(L->iptcDataLength)) return kKIVBadArgument;
  if (xmpSize && !L->xmpPacketOffset) return kKIVBadArgument;
  uint64_t size = 0;
  if (psSize && (!IsPhotoshopSegment(h, psOff, &size) || size != psSize))
    return kKIVBadArgument;
  if (xmpSize && (!SegmentAt(h, xmpOff, 0xE1, &size) || size != xmpSize || !IsXMPSegment(h, xmpOff) ||
                  L->xmpPacketOffset != xmpOff + 4 + kXMPNamespaceLength + 1))
    return kKIVBadArgument;

  if (edit.writeIPTC && !psSize && !AtMarker(h, psOff)) return kKIVBadArgument;
  if (edit.writeXMP && !xmpSize && !AtMarker(h, xmpOff)) return kKIVBadArgument;
  std::vector<Splice> splices;
  if (!edit.exifSegment.empty()) {
    // After any insertion at the same place; the old bytes keep their places.
    const uint64_t exifOff = L->exifSegmentOffset;
    if (!exifOff || !SegmentAt(h, exifOff, 0xE1, &size) || size != L->exifSegmentSize ||
        edit.exifSegment.size() < size || edit.exifSegment.size() > kMaxSegmentSize)
      return kKIVBadArgument;
    splices.push_back({exifOff, size, edit.exifSegment, 2, exifOff + size});
  }
  std::string stream;
  const uint64_t psEnd = psSize ? PhotoshopStream(h, psOff, stream) : psOff;
  // Where the consecutive Photoshop segments around the record's begin.
  uint64_t runStart = psOff;
  const std::vector<PSGroup> groups = PhotoshopGroups(h, L->soiOffset);
  for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    if ((runStart >= g->begin && runStart < g->end) || g->end == runStart) runStart = g->begin;
  if (edit.writeIPTC && !psSize) {
    // A new segment: the record, and the resources its layout asks for.
    std::vector<PSResource> resources{{kPSResIPTC, ResourceHeader(kPSResIPTC, 0).substr(0, 8), edit.iim}};
    // The resolution the file gives (EXIF or JFIF), else the preference's. A file
    // whose resolution has no unit (an aspect ratio) gets none: one in inches would
    // contradict it.
    const bool stated = L->resolutionSlotCount > 0 || L->jfifDataOffset;
    const bool given = stated && L->resolution > 0 && (L->resolutionUnit == 1 || L->resolutionUnit == 2);
    if (P.addPhotoshopResolution && (given || !stated)) {
      char info[16] = {};
      if (given)
        PSDSetResolutionInfo(info, L->resolutionUnit, L->resolution);
      else
        PSDSetResolutionInfo(info, P.resolutionUnit == 2 ? 2 : 1, P.jpegResolution);
      resources.push_back(
          {kPSResResolutionInfo, ResourceHeader(kPSResResolutionInfo, 0).substr(0, 8), std::string(info, 16)});
    }
    // The flag says "copyrighted": it comes when the edit makes the photo so, not for
    // a notice the photo had (one taken from EXIF), nor for a photo that is not.
    if (edit.copyrighted && edit.copyrightChanged)
      resources.push_back({kPSResCopyrightFlag, ResourceHeader(kPSResCopyrightFlag, 0).substr(0, 8),
                           std::string(1, char(1))});
    std::string fresh;
    for (const PSResource& r : resources) fresh += ResourceBytes(r);
    splices.push_back({psOff, 0, PhotoshopSegments(fresh), 0});
  } else if (edit.writeIPTC) {
    // Every group of segments is rewritten on its own, and only where it changes: the
    // record takes the new block, any other IIM block the named changes (readers
    // differ in which block they take).
    bool recordPlaced = false;
    // A copyright the edit sets goes into the file's flag, or a new one where it has none.
    bool hasFlag = false;
    for (const PSGroup& g : groups) {
      std::string rest;
      for (const PSResource& r : ParseResources(g.stream, rest, nullptr))
        hasFlag = hasFlag || (r.id == kPSResCopyrightFlag && !r.data.empty());
    }
    for (const PSGroup& g : groups) {
      std::string rest;
      std::vector<size_t> starts;
      std::vector<PSResource> resources = ParseResources(g.stream, rest, &starts);
      const bool holdsRecord = psOff >= g.begin && psOff < g.end;
      int record = holdsRecord ? RecordResource(g, starts, resources, psOff, P.readFirstIPTCRecordIfMultiple) : -1;
      if (holdsRecord && record < 0) {
        resources.insert(resources.begin(), {kPSResIPTC, ResourceHeader(kPSResIPTC, 0).substr(0, 8), {}});
        record = 0;
      }
      recordPlaced = recordPlaced || holdsRecord;
      std::string iim;
      for (size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].id != kPSResIPTC) continue;
        if (int(i) == record)
          resources[i].data = edit.iim;
        else if (edit.otherIIM)
          resources[i].data = edit.otherIIM(resources[i].data);
        iim = resources[i].data;
      }
      if (record >= 0) iim = resources[size_t(record)].data;
      if (holdsRecord && !hasFlag && edit.copyrightChanged && edit.copyrighted)
        resources.push_back({kPSResCopyrightFlag, ResourceHeader(kPSResCopyrightFlag, 0).substr(0, 8),
                             std::string(1, char(1))});
      for (PSResource& r : resources) {
        // The digest tells other programs whether the IIM was changed behind the XMP.
        if (r.id == kPSResIPTCDigest && r.data.size() == 16) r.data = IPTCDigest(iim);
        if (r.id == kPSResCopyrightFlag && !r.data.empty() && edit.copyrightChanged)
          r.data[0] = char(edit.copyrighted ? 1 : 0);
      }
      std::string fresh;
      for (const PSResource& r : resources) fresh += ResourceBytes(r);
      fresh += rest;
      if (fresh != g.stream) splices.push_back({g.begin, g.end - g.begin, PhotoshopSegments(fresh), 0});
    }
    if (!recordPlaced) return kKIVBadArgument;
  }
  if (edit.writeXMP) {
    const std::string segment = XMPSegment(0xE1, edit.packet);
    if (segment.size() > kMaxSegmentSize) return kKIVOutOfMemory;
    if (xmpSize) {
      // A packet that would shrink the segment leaves the old one standing.
      if (segment.size() < xmpSize)
        edit.writeXMP = false;
      else
        splices.push_back({xmpOff, xmpSize, segment, 1});
    } else if (edit.writeIPTC || (psSize && xmpOff > runStart && xmpOff < psEnd)) {
      // Never between the segments of one resource stream.
      splices.push_back({psEnd, 0, segment, 1});
    } else {
      splices.push_back({xmpOff, 0, segment, 1});
    }
  }
  if (iccShift) *iccShift = L->iccInsertionOffset ? int64_t(SpliceGrowthBefore(splices, L->iccInsertionOffset)) : 0;
  if (!ApplySplices(h, splices, out)) return kKIVBadArgument;
  if (moves) *moves = MovesOf(splices);
  return kKIVOK;
}

int KIVJPEGUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t*, uint32_t) {
  if (KIVHasNoImageData(rec)) return kKIVNoImageData;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  try {
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVOK;
    KIVPrefs defaults;
    KIVPrefs& P = prefs ? *prefs : defaults;
    KIVJPEGIPTCEdit edit;
    edit.writeIPTC = P.standardAddIPTC || (L->iptcDataOffset && L->iptcDataLength);
    edit.writeXMP = !P.saveIIMOnly && (P.standardAddEmbeddedXMP || (L->xmpPacketOffset && L->xmpPacketLength));
    if (!edit.writeIPTC && !edit.writeXMP) return kKIVOK;
    edit.copyrighted = !iptc->copyrightNotice.empty();
    IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(P);
    std::string now;
    if (edit.writeIPTC) {
      if (int err = PackIIM(coding, iptc, now)) return err;
    }

    // The record as last read: what the edit is measured against. Without a cached
    // one it is read as the reader takes it (a packet that does not parse leaves the
    // values that stand in for it), so those values are not taken for edits.
    IPTCRec unpacked, asRead;
    const IPTCRec* before = rec->iptc && rec->iptc != iptc ? rec->iptc : nullptr;
    if (!before && !rec->iptc) {
      const int read = KIVLoadIPTC(&P, rec, &asRead, false, nullptr);
      if (read == kKIVOK || read == kKIVBadJPEGData) before = &asRead;
    }
    const std::string path = rec->GetFullPath();
    GateHold gate;
    std::vector<uint8_t> header;
    if (int err = ReadHeader(path, L, header)) return err;
    const std::string oldIIM = OldIIM(header, L, P.readFirstIPTCRecordIfMultiple);
    const std::string oldPacket = OldPacket(L, header);
    // The old IIM text is read as the file's own XMP twins show it.
    coding.xmpPacket = [oldPacket] { return oldPacket; };
    if (!before) {
      // A file without IIM has no date in it either.
      IPTCClearDateCreated(&unpacked);
      if (!oldIIM.empty())
        IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(oldIIM.data()),
                                     uint32_t(oldIIM.size()), &unpacked);
      before = &unpacked;
    }
    // (A re-encoding of the block alone changes no copyright status.)
    edit.copyrightChanged = !P.saveIIMOnly && before->copyrightNotice != iptc->copyrightNotice;
    // The EXIF texts follow the record only where the user changed it: where EXIF
    // and the record disagree on a text nobody edited, both stay as they are.
    EXIFSegmentEdits texts;
    texts.setCopyright = edit.copyrightChanged;
    texts.copyright = iptc->copyrightNotice;
    texts.setArtist = before->byline != iptc->byline;
    texts.artist = iptc->byline;
    texts.setDescription = before->caption != iptc->caption;
    texts.description = iptc->caption;
    const uint64_t exifOff = L->exifSegmentOffset, exifSize = L->exifSegmentSize;
    if (!P.saveIIMOnly && (texts.setCopyright || texts.setArtist || texts.setDescription) && exifOff && exifSize &&
        exifOff + exifSize <= header.size()) {
      const std::string segment(reinterpret_cast<const char*>(header.data() + exifOff), exifSize);
      std::string synced;
      if (int err = EXIFSyncTextsInSegment(segment, texts, synced))
        return err == kEXIFUpdateNoMemory ? kKIVOutOfMemory : err;
      if (synced != segment) edit.exifSegment = synced;
    }
    // A packet that does not parse is kept byte for byte; the IIM is still written.
    const bool xmpKept =
        edit.writeXMP && !IPTC_XMP_Utils::XMPPacketParses(reinterpret_cast<const uint8_t*>(oldPacket.data()),
                                                          uint32_t(oldPacket.size()));
    if (xmpKept) {
      SKLog("The XMP packet of '%s' could not be parsed; it is left unchanged", path.c_str());
      edit.writeXMP = false;
    }
    if (edit.writeXMP && !KIVJPEGPrepareIPTCPacket(&P, rec, iptc, oldPacket, edit.packet)) edit.writeXMP = false;
    // Where XMP holds the whole text, the IIM copy is cut to what IIM allows.
    coding.boundToIIMLengths = edit.writeXMP;
    if (edit.writeXMP && edit.packet == oldPacket) edit.writeXMP = false;
    if (edit.writeIPTC) {
      if (coding.boundToIIMLengths)
        if (int err = PackIIM(coding, iptc, now)) return err;
      std::string was;
      IPTCRec copy(*before);
      // The image number the loader puts in from the image record is no edit: a
      // cached record read before the number was known would make it look changed.
      if (iptc->imageNumber == rec->imageNumber) copy.imageNumber = iptc->imageNumber;
      if (int err = PackIIM(coding, &copy, was)) return err;
      if (!IIMMergeChanges(oldIIM, was, now, edit.iim, coding)) edit.iim = now;
      edit.otherIIM = [was, now, coding](const std::string& block) {
        std::string merged;
        return IIMMergeChanges(block, was, now, merged, coding) ? merged : block;
      };
      edit.writeIPTC = oldIIM.empty() ? IIMHoldsFields(edit.iim) : edit.iim != oldIIM;
    }
    int status = kKIVOK;
    if (edit.writeIPTC || edit.writeXMP || !edit.exifSegment.empty()) {
      // Everything is decided: the file takes the EXIF, IIM and XMP changes in one write.
      std::vector<uint8_t> fresh;
      std::vector<EXIFSpanMove> moves;
      if (int err = KIVJPEGEditHeaderForIPTC(&P, L, header, edit, fresh, nullptr, &moves)) return err;
      DiskUtils::WritableFile writable(path);
      if (!writable.ok()) return kKIVCannotMakeWritable;
      status = CommitHeader(path, header, fresh, L, &moves);
    }
    return status == kKIVOK && xmpKept ? kKIVBadJPEGData : status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVJPEGIIMBlocks(KIVImageInfoRec* rec, bool readFirst, std::vector<std::string>& blocks, int* record) {
  blocks.clear();
  *record = -1;
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (!L->photoshopSegmentSize) return kKIVOK;
  try {
    std::vector<uint8_t> header;
    if (int err = ReadHeader(rec->GetFullPath(), L, header)) return err;
    for (const PSGroup& g : PhotoshopGroups(header, L->soiOffset)) {
      std::string rest;
      std::vector<size_t> starts;
      const std::vector<PSResource> resources = ParseResources(g.stream, rest, &starts);
      const bool holdsRecord = L->photoshopSegmentOffset >= g.begin && L->photoshopSegmentOffset < g.end;
      const int at = holdsRecord ? RecordResource(g, starts, resources, L->photoshopSegmentOffset, readFirst) : -1;
      for (size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].id != kPSResIPTC) continue;
        if (int(i) == at) *record = int(blocks.size());
        blocks.push_back(resources[i].data);
      }
    }
  } catch (const std::bad_alloc&) {
    blocks.clear();
    *record = -1;
    return kKIVOutOfMemory;
  }
  return kKIVOK;
}

int KIVJPEGReplaceExifSegment(KIVImageInfoRec* rec, const std::string& segment) {
  if (KIVHasNoImageData(rec)) return kKIVNoImageData;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !L->exifSegmentOffset || !L->exifSegmentSize) return kKIVBadArgument;
  try {
    const std::string path = rec->GetFullPath();
    std::vector<uint8_t> header;
    if (int err = ReadMarkers(path, L->soiOffset, header)) return err;
    const uint64_t at = L->exifSegmentOffset;
    uint64_t size = 0;
    if (!SegmentAt(header, at, 0xE1, &size) || size != L->exifSegmentSize || segment.size() < size ||
        segment.size() > kMaxSegmentSize || !BytesAt(header, at, segment.data(), 2))
      return kKIVBadArgument;
    const std::vector<Splice> splices{{at, size, segment, 0, at + size}};
    std::vector<uint8_t> fresh;
    if (!ApplySplices(header, splices, fresh)) return kKIVBadArgument;
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    const std::vector<EXIFSpanMove> moves = MovesOf(splices);
    const int status = CommitHeader(path, header, fresh, L, &moves);
    if (status == kKIVOK) L->exifSegmentSize = uint32_t(segment.size());
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVJPEGUpdateXMP(KIVPrefs*, KIVImageInfoRec* rec, const uint8_t*, uint32_t) {
  if (KIVHasNoImageData(rec)) return kKIVNoImageData;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  try {
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVOK;
    const std::string path = rec->GetFullPath();
    GateHold gate;
    std::vector<uint8_t> header;
    if (int err = ReadHeader(path, L, header)) return err;
    const std::string old = OldPacket(L, header);
    uint32_t n = uint32_t(old.size());
    uint8_t* p = nullptr;
    if (n) {
      p = static_cast<uint8_t*>(std::malloc(n));
      if (!p) return kKIVOutOfMemory;
      std::memcpy(p, old.data(), n);
    }
    const bool ok = XMPUpdateXMP(&p, &n, rec, true, true, false);
    const std::string packet = ok ? PacketText(p, n) : std::string();
    std::free(p);
    if (packet.empty()) return kKIVOK;

    const uint64_t off = L->xmpSegmentOffset, oldSize = L->xmpSegmentSize;
    if (!off || (!oldSize && !AtMarker(header, off))) return kKIVBadArgument;
    if (oldSize && !L->xmpPacketOffset) return kKIVBadArgument;
    uint64_t size = 0;
    if (oldSize && (!SegmentAt(header, off, 0xE1, &size) || size != oldSize || !IsXMPSegment(header, off)))
      return kKIVBadArgument;
    const std::string segment = XMPSegment(0xE1, packet);
    if (segment.size() > kMaxSegmentSize) return kKIVOutOfMemory;
    std::vector<uint8_t> fresh;
    if (!ApplySplices(header, {{off, oldSize, segment, 0}}, fresh)) return kKIVBadArgument;
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    return CommitHeader(path, header, fresh, L);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVJPEGEmbedICCProfile(KIVPrefs*, KIVImageInfoRec* rec, const uint8_t* data, uint32_t length, bool replace) {
  if (KIVHasNoImageData(rec)) return kKIVNoImageData;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !data || !length) return kKIVBadArgument;
  if (L->maskedICCSegmentCount) return kKIVMaskedProfileChunks;
  if (uint64_t(length) > uint64_t(kICCChunk) * 255) return kKIVBadArgument;
  try {
    const bool present = L->iccSegmentCount && L->iccSegmentOffsets[0] && L->iccProfileSize;
    if (present && !replace) return kKIVProfileAlreadyPresent;
    const std::string path = rec->GetFullPath();
    GateHold gate;
    std::vector<uint8_t> header;
    if (int err = ReadHeader(path, L, header)) return err;
    std::vector<Splice> splices;
    const std::string segments = KIVJPEGBuildICCSegments(data, length);
    // Every ICC chunk of the header goes, whatever its number and count say: one the
    // scan did not take for a profile (a first chunk whose others are missing) would
    // stay beside the new profile as a second, broken sequence. The new profile takes
    // the first chunk's place; segments standing between chunks survive, stray bytes
    // between two chunks go with them (those after the last stay where they are).
    std::vector<std::pair<uint64_t, uint64_t>> chunks;  // what goes: start, length
    std::vector<uint64_t> starts;                      // the chunks' segments
    uint64_t lastChunkEnd = 0;                         // of a chunk just passed
    for (HeaderSegments seg(header, L->soiOffset, true); seg.valid(); seg.next()) {
      const uint64_t at = seg.offset();
      if (seg.code() == 0xE2 && seg.size() >= 18 && IsICCSegment(header, at)) {
        const uint64_t from = lastChunkEnd && lastChunkEnd < at ? lastChunkEnd : at;
        chunks.emplace_back(from, at + seg.size() - from);
        starts.push_back(at);
        lastChunkEnd = at + seg.size();
      } else {
        lastChunkEnd = 0;
      }
    }
    // The record's profile must be among them, or it no longer describes the file.
    if (present && std::find(starts.begin(), starts.end(), L->iccSegmentOffsets[0]) == starts.end())
      return kKIVBadArgument;
    for (size_t i = 0; i < chunks.size(); ++i)
      splices.push_back({chunks[i].first, chunks[i].second, i == 0 ? segments : std::string(), 0});
    if (chunks.empty()) {
      if (!L->iccInsertionOffset || !AtMarker(header, L->iccInsertionOffset)) return kKIVBadArgument;
      splices.push_back({L->iccInsertionOffset, 0, segments, 0});
    }
    std::vector<uint8_t> fresh;
    if (!ApplySplices(header, splices, fresh)) return kKIVBadArgument;
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    const int status = CommitHeader(path, header, fresh, L);
    int64_t size = 0;
    if (status == kKIVOK && VTFileGetSize(path.c_str(), &size)) rec->dataForkSize = uint64_t(size);
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

namespace {

constexpr char kXMPExtensionID[] = "http://ns.adobe.com/xmp/extension/";  // with its NUL: 35 bytes

// Every block of each kind in the header, visible and masked: the segment offsets
// (the code byte follows the 0xFF) and, for IPTC, the "8BIM" of each IIM resource in
// every Photoshop segment. A kind is masked only when all of it is, so that
// unmasking gives back exactly what was there.
struct JPEGMaskBlocks {
  std::vector<uint64_t> real[kMaskKindCount], masked[kMaskKindCount];
};

void FindMaskBlocks(const std::vector<uint8_t>& h, const KIVLocalImageInfoRec* L, JPEGMaskBlocks& out) {
  for (HeaderSegments seg(h, L->soiOffset, true); seg.valid(); seg.next()) {
    const uint64_t off = seg.offset(), size = seg.size();
    const uint8_t code = seg.code();
    const bool exif = size >= 8 && BytesAt(h, off + 4, "Exif", 4);
    const bool xmp = size >= 4 + kXMPNamespaceLength + 1 &&
                     (IsXMPSegment(h, off) || BytesAt(h, off + 4, kXMPExtensionID, sizeof kXMPExtensionID));
    const bool icc = size >= 18 && IsICCSegment(h, off);
    if ((code == 0xE1 || code == 0xE9) && (exif || xmp)) {
      (code == 0xE1 ? out.real : out.masked)[exif ? kMaskExif : kMaskXMP].push_back(off);
    } else if ((code == 0xE2 || code == 0xEA) && icc) {
      (code == 0xE2 ? out.real : out.masked)[kMaskICC].push_back(off);
    } else if (code == 0xED && size >= 18 && BytesAt(h, off + 4, kPhotoshopID, 14)) {
      const uint64_t end = off + size;
      for (uint64_t pos = off + 18; pos + 12 <= end && BytesAt(h, pos, "8BIM", 4);) {
        const uint16_t id = uint16_t((h[pos + 4] << 8) | h[pos + 5]);
        const uint64_t name = (uint64_t(h[pos + 6]) + 2) & ~uint64_t(1);
        if (pos + 10 + name > end) break;
        const uint64_t at = pos + 6 + name;
        const uint64_t length =
            (uint64_t(h[at]) << 24) | (uint64_t(h[at + 1]) << 16) | (uint64_t(h[at + 2]) << 8) | h[at + 3];
        if (id == kPSResIPTC) out.real[kMaskIPTC].push_back(pos);
        if (id == kPSResMaskedIPTC) out.masked[kMaskIPTC].push_back(pos);
        pos = at + 4 + length + (length & 1);
      }
    }
  }
}

void MaskStatesOf(KIVPrefs* prefs, KIVImageInfoRec* rec, const JPEGMaskBlocks& blocks, bool mask,
                  KIVMaskState states[kMaskKindCount]) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  for (int k = 0; k < kMaskKindCount; ++k) {
    const bool both = !blocks.real[k].empty() && !blocks.masked[k].empty();
    states[k] = both ? kMaskBothForms : (mask ? blocks.real[k] : blocks.masked[k]).empty() ? kMaskAbsent : kMaskReady;
  }
  // What the header scan recorded counts as well.
  if (L->exifSegmentOffset && L->maskedExifSegmentOffset) states[kMaskExif] = kMaskBothForms;
  const bool asked[3][3] = {{true, false, false}, {false, true, false}, {false, false, true}};
  const int kinds[3] = {kMaskIPTC, kMaskXMP, kMaskICC};
  for (int i = 0; i < 3; ++i) {
    bool can = true;
    KIVJPEGCanMaskUnmask(prefs, rec, asked[i][0], asked[i][1], asked[i][2], &can);
    if (!can) states[kinds[i]] = kMaskBothForms;
  }
}

}  // namespace

int KIVJPEGMaskStates(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !states) return kKIVBadArgument;
  try {
    std::vector<uint8_t> header;
    if (int err = ReadHeader(rec->GetFullPath(), L, header)) return err;
    JPEGMaskBlocks blocks;
    FindMaskBlocks(header, L, blocks);
    MaskStatesOf(prefs, rec, blocks, mask, states);
    return kKIVOK;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVJPEGMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc) {
  if (KIVHasNoImageData(rec)) return kKIVNoImageData;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (!exif && !iptc && !xmp && !icc) return kKIVOK;
  bool can = false;
  KIVJPEGCanMaskUnmask(prefs, rec, iptc, xmp, icc, &can);
  if (!can) return kKIVBadArgument;
  try {
    const std::string path = rec->GetFullPath();
    GateHold gate;
    std::vector<uint8_t> header;
    if (int err = ReadHeader(path, L, header)) return err;

    // The recorded blocks must still stand where the scan found them.
    const uint8_t app1 = mask ? 0xE1 : 0xE9;
    if (exif) {
      const uint64_t off = mask ? L->exifSegmentOffset : L->maskedExifSegmentOffset;
      if (off && (!SegmentAt(header, off, app1, nullptr) || !BytesAt(header, off + 4, "Exif", 4)))
        return kKIVBadArgument;
    }
    if (iptc) {
      const uint64_t off = mask ? L->iptcResourceOffset : L->maskedIPTCResourceOffset;
      if (off && !BytesAt(header, off, mask ? "8BIM\x04\x04" : "8BIM\x04\xED", 6)) return kKIVBadArgument;
    }
    if (xmp) {
      const uint64_t off = mask ? (L->xmpPacketOffset ? L->xmpSegmentOffset : 0) : L->maskedXMPSegmentOffset;
      if (off && (!SegmentAt(header, off, app1, nullptr) || !IsXMPSegment(header, off))) return kKIVBadArgument;
    }
    if (icc) {
      const KIVOnDemandTable<uint32_t, 64>& offsets = mask ? L->iccSegmentOffsets : L->maskedICCSegmentOffsets;
      const uint16_t count = mask ? L->iccSegmentCount : L->maskedICCSegmentCount;
      for (uint16_t i = 0; i < std::min<uint16_t>(count, 64); ++i) {
        const uint64_t off = offsets[i];
        if (off && (!SegmentAt(header, off, mask ? 0xE2 : 0xEA, nullptr) || !IsICCSegment(header, off)))
          return kKIVBadArgument;
      }
    }

    JPEGMaskBlocks blocks;
    FindMaskBlocks(header, L, blocks);
    KIVMaskState states[kMaskKindCount];
    MaskStatesOf(prefs, rec, blocks, mask, states);
    const bool asked[kMaskKindCount] = {exif, iptc, xmp, icc};
    // A kind in both forms refuses the whole call: nothing is written.
    for (int k = 0; k < kMaskKindCount; ++k)
      if (asked[k] && states[k] == kMaskBothForms) return kKIVBadArgument;

    struct Patch {
      uint64_t offset;
      std::string bytes;
    };
    std::vector<Patch> patches;
    for (int k = 0; k < kMaskKindCount; ++k) {
      if (!asked[k]) continue;
      for (uint64_t off : mask ? blocks.real[k] : blocks.masked[k]) {
        if (k == kMaskIPTC) {
          patches.push_back({off + 4, BE16(mask ? kPSResMaskedIPTC : kPSResIPTC)});
        } else {
          const uint8_t visible = k == kMaskICC ? 0xE2 : 0xE1, hidden = k == kMaskICC ? 0xEA : 0xE9;
          patches.push_back({off + 1, std::string(1, char(mask ? hidden : visible))});
        }
      }
    }
    if (patches.empty()) return kKIVOK;

    VTFILE* f = vtfopen(path.c_str(), "r+b");
    if (!f) return kKIVFileError;
    size_t done = 0;
    for (; done < patches.size(); ++done) {
      const Patch& p = patches[done];
      if (!vtfseek(f, int64_t(p.offset), SEEK_SET) || !vtfwrite(f, p.bytes.data(), uint32_t(p.bytes.size()))) break;
    }
    bool ok = done == patches.size() && vtfflush(f);
    if (!ok) {
      // All or nothing: the blocks already changed get their old bytes back.
      for (size_t i = 0; i < patches.size() && i <= done; ++i)
        if (vtfseek(f, int64_t(patches[i].offset), SEEK_SET))
          vtfwrite(f, header.data() + patches[i].offset, uint32_t(patches[i].bytes.size()));
      vtfflush(f);
    }
    vtfclose(f);
    return ok ? kKIVOK : kKIVFileError;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVJPEGDeleteMetadata(KIVPrefs*, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp, bool description,
                          bool artist, bool icc, bool imagePrefs) {
  if (KIVHasNoImageData(rec)) return kKIVNoImageData;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (!exif && !iptc && !xmp && !description && !artist && !icc && !imagePrefs) return kKIVOK;
  constexpr int kInfoOrOpenFailed = 20483, kReadFailed = 20486;
  try {
    const std::string path = rec->GetFullPath();
    GateHold gate;
    DiskUtils::FileInfo info;
    if (!DiskUtils::GetFileInfo(info, path)) return kInfoOrOpenFailed;
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    if (info.dataSize <= 0 || uint64_t(info.dataSize) >= kKIVMaxFileSize) return kReadFailed;
    std::vector<uint8_t> data;
    {
      VTFILE* f = vtfopen(path.c_str(), "rb");
      if (!f) return kInfoOrOpenFailed;
      data.assign(size_t(info.dataSize), 0);
      uint32_t got = 0;
      const bool ok = vtfread(f, data.data(), uint32_t(data.size()), &got) && got == data.size();
      vtfclose(f);
      if (!ok) return kReadFailed;
    }

    const uint64_t size = data.size();
    const uint64_t soi = L->soiOffset;
    if (soi + 2 > size || data[soi] != 0xFF || data[soi + 1] != 0xD8) return kKIVBadFormat;
    std::vector<uint8_t> out;
    out.reserve(data.size());
    out.insert(out.end(), data.begin() + soi, data.begin() + soi + 2);
    auto has = [&](uint64_t at, const void* what, size_t n) {
      return at + n <= size && std::memcmp(data.data() + at, what, n) == 0;
    };
    HeaderSegments segments(data, soi, true);
    for (; segments.valid(); segments.next()) {
      const uint64_t pos = segments.offset();
      const uint8_t code = segments.code();
      const uint64_t L2 = segments.size() - 2;
      const uint64_t segEnd = pos + 2 + L2, payload = pos + 4;
      const bool app1 = code == 0xE1 || code == 0xE9;
      const bool isExif = app1 && has(payload, "Exif", 4);
      const bool isXMP = app1 && L2 >= 2 + kXMPNamespaceLength + 1 && has(payload, kXMPNamespace, kXMPCompareLength);
      const bool isICC = (code == 0xE2 || code == 0xEA) && has(payload, "ICC_PROFILE\0", 12);
      // A segment shorter than its own signature is copied as it stands.
      const bool isPS = code == 0xED && L2 >= 2 + 14 && has(payload, kPhotoshopID, 14);
      bool copy = true;
      if (isExif) {
        copy = !exif;
        // The TIFF image description and artist of a JPEG are its Exif IFD0 entries.
        if (copy && (description || artist) && L2 > 2 + 6) {
          std::vector<uint8_t> seg(data.begin() + pos, data.begin() + segEnd);
          if (EXIFRemoveIFD0Texts(seg.data() + 10, seg.size() - 10, description, artist)) {
            out.insert(out.end(), seg.begin(), seg.end());
            continue;
          }
        }
      } else if (isXMP) {
        copy = !xmp;
        if (copy && exif) {
          const uint64_t packetAt = payload + kXMPNamespaceLength + 1;
          const uint32_t oldLength = uint32_t(segEnd - packetAt);
          uint32_t n = oldLength;
          uint8_t* p = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(n, 1)));
          if (!p) return kKIVOutOfMemory;
          std::memcpy(p, data.data() + packetAt, n);
          const bool ok = XMPUpdateXMP(&p, &n, rec, true, false, true);
          const std::string packet = ok ? PacketText(p, n) : std::string();
          std::free(p);
          if (!packet.empty() && packet.size() <= oldLength && packet.size() + 31 <= 65535) {
            const std::string seg = XMPSegment(code, packet);
            out.insert(out.end(), seg.begin(), seg.end());
            continue;
          }
        }
      } else if (isICC) {
        copy = !icc;
      } else if (isPS && iptc) {
        std::vector<uint8_t> resources(data.begin() + payload + 14, data.begin() + segEnd);
        const size_t kept = RemovePSResources(resources.data(), resources.size(), false, true, false, false);
        if (kept < resources.size()) {
          out.push_back(0xFF);
          out.push_back(0xED);
          out.push_back(uint8_t(((kept + 16) >> 8) & 0xFF));
          out.push_back(uint8_t((kept + 16) & 0xFF));
          out.insert(out.end(), data.begin() + payload, data.begin() + payload + 14);
          out.insert(out.end(), resources.begin(), resources.begin() + kept);
          copy = false;
        }
      }
      if (copy) out.insert(out.end(), data.begin() + pos, data.begin() + segEnd);
    }
    // Stray bytes are left out; a header that does not reach a scan is refused.
    if (!segments.atScan()) return kKIVBadFormat;
    const size_t start = out.size();
    out.insert(out.end(), data.begin() + segments.end(), data.end());
    if (imagePrefs) {
      const uint32_t kept =
          KIVRemovePrefsFromMemory(out.data() + start, uint32_t(out.size() - start), L->eofReservedSize);
      out.resize(start + kept);
    }
    return CommitHeader(path, data, out, L);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}
