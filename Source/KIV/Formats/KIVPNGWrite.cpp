#include "KIV/Formats/KIVPNGWrite.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/MD5.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPImageSettings.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPWrite.h"

const uint8_t kKIVPNGIENDChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

namespace {

// Bytes of the iTXt header the module writes: keyword, NUL, flag, method, two NULs.
constexpr uint32_t kXMPHeaderLength = sizeof(kKIVPNGXMPKeyword) - 1 + 5;
// Copies stream through blocks of this size.
constexpr uint32_t kCopyBlock = 1 << 20;

using MallocPtr = std::unique_ptr<uint8_t, decltype(&std::free)>;

void PutBE32(std::string& out, uint32_t v) {
  out.push_back(char(v >> 24));
  out.push_back(char(v >> 16));
  out.push_back(char(v >> 8));
  out.push_back(char(v));
}

std::string IENDChunk() { return std::string(reinterpret_cast<const char*>(kKIVPNGIENDChunk), 12); }

std::string ITXtHeader(const char* keyword) {
  std::string data(keyword);
  data.append(5, '\0');
  return data;
}

// One part of the file to be replaced: [offset, offset + oldLength) by `bytes`.
struct Span {
  uint64_t offset;
  uint64_t oldLength;
  std::string bytes;
};

// Replaces every span in one atomic rewrite of the file: the bytes between the spans
// are read back and the covered range is replaced as a whole. 0, 5 when the bytes
// between cannot be read, or FILEReplaceDataInFile's code.
int ReplaceSpans(const std::string& path, std::vector<Span> spans) {
  if (spans.empty()) return kKIVOK;
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
  const uint64_t start = spans.front().offset;
  const uint64_t end = spans.back().offset + spans.back().oldLength;
  if (end - start > UINT32_MAX) return kKIVFileError;
  std::string covered;
  {
    VTFILE* file = vtfopen(path.c_str(), "rb", false, true);
    if (!file) return kKIVFileError;
    uint64_t at = start;
    int status = kKIVOK;
    for (const Span& span : spans) {
      if (span.offset < at) {
        status = kKIVFileError;  // overlapping spans
        break;
      }
      if (span.offset > at) {
        std::string gap(size_t(span.offset - at), '\0');
        if (EXIFReadAt(file, at, gap.data(), uint32_t(gap.size()))) {
          status = kKIVFileError;
          break;
        }
        covered += gap;
      }
      covered += span.bytes;
      at = span.offset + span.oldLength;
    }
    vtfclose(file);
    if (status) return status;
  }
  if (covered.size() > UINT32_MAX) return kKIVFileError;
  return FILEReplaceDataInFile(path.c_str(), int64_t(start), uint32_t(end - start), uint32_t(covered.size()),
                               covered.data());
}

// What a write must put back afterwards.
struct FileState {
  std::string path;
  int64_t creation = 0, modification = 0;
  uint32_t mode = 0;
};

// Reads the dates and makes the file writable. 6 when it stays unwritable.
int PrepareFile(const std::string& path, FileState& state) {
  state.path = path;
  DiskUtils::GetFileSizesAndDates(path, &state.creation, &state.modification, nullptr, nullptr);
  if (!DiskUtils::MakeWritable(path, &state.mode)) return kKIVCannotMakeWritable;
  return kKIVOK;
}

void RestoreFile(const FileState& state, bool modification) {
  if (modification) DiskUtils::SetModificationDate(state.path, state.modification);
  DiskUtils::SetCreationDate(state.path, state.creation);
  DiskUtils::RestoreFileMode(state.path, state.mode);
}

// Which metadata chunks a scan meets.
enum class ChunkKind { kOther, kPrefs, kXMP, kIPTC, kResources, kEnd };

// Classifies the chunk; text chunks are read only as far as their keyword.
ChunkKind Classify(VTFILE* file, const KIVPNGChunk& chunk) {
  if (chunk.Is("IEND")) return ChunkKind::kEnd;
  const bool itxt = chunk.Is("iTXt");
  if (!itxt && !chunk.Is("tEXt") && !chunk.Is("zTXt")) return ChunkKind::kOther;
  char key[32] = {};
  const uint32_t n = std::min<uint32_t>(chunk.length, sizeof key - 1);
  if (n && EXIFReadAt(file, chunk.offset + 8, key, n)) return ChunkKind::kOther;
  const std::string data(key, n);
  if (itxt && KIVPNGStartsWith(data, kKIVPNGXMPKeyword)) return ChunkKind::kXMP;
  if (itxt && KIVPNGStartsWith(data, kKIVPNGPrefsKeyword)) return ChunkKind::kPrefs;
  // Raw profiles by their whole keyword, in any of the three text chunks.
  // (sizeof takes the keyword's NUL along.)
  if (data.compare(0, sizeof kKIVPNGIPTCKeyword, kKIVPNGIPTCKeyword, sizeof kKIVPNGIPTCKeyword) == 0)
    return ChunkKind::kIPTC;
  if (data.compare(0, sizeof kKIVPNGResourcesKeyword, kKIVPNGResourcesKeyword, sizeof kKIVPNGResourcesKeyword) == 0)
    return ChunkKind::kResources;
  return ChunkKind::kOther;
}

// The record as IIM; 7 when packing gives nothing.
int PackIIM(const IPTCCodingPrefs& coding, IPTCRec* rec, std::string& out) {
  uint8_t* iim = nullptr;
  uint32_t n = 0;
  if (int status = IPTCPackRecToBinary(&coding, rec, &iim, &n, false)) return status;
  MallocPtr hold(iim, std::free);
  if (!iim || !n) return kKIVOutOfMemory;
  out.assign(reinterpret_cast<const char*>(iim), n);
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

std::string MD5Of(const std::string& bytes) {
  MD5Context ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, bytes.data(), bytes.size());
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

constexpr uint16_t kIPTCResource = 0x0404, kIPTCDigestResource = 0x0425;
const char kPhotoshopSignature[] = "Photoshop 3.0";  // with its NUL

// A Photoshop resource payload with `iim` as its IPTC resource (put first where it
// had none) and its IPTC digest, where it has one, made to match. Every other
// resource and any bytes after the last whole one stay as they were.
std::string ResourcesWith(const std::string& payload, const std::string& iim) {
  std::string prefix;
  size_t pos = 0;
  if (payload.compare(0, sizeof kPhotoshopSignature, std::string(kPhotoshopSignature, sizeof kPhotoshopSignature)) ==
      0)
    pos = sizeof kPhotoshopSignature;
  prefix = payload.substr(0, pos);
  struct Resource {
    uint16_t id;
    std::string head, data;
  };
  std::vector<Resource> list;
  while (pos + 12 <= payload.size() && payload.compare(pos, 4, "8BIM") == 0) {
    const uint16_t id = uint16_t((uint8_t(payload[pos + 4]) << 8) | uint8_t(payload[pos + 5]));
    size_t name = 1 + uint8_t(payload[pos + 6]);
    name += name & 1;
    if (pos + 6 + name + 4 > payload.size()) break;
    const auto* z = reinterpret_cast<const uint8_t*>(payload.data() + pos + 6 + name);
    const uint64_t size = uint64_t(z[0]) << 24 | uint64_t(z[1]) << 16 | uint64_t(z[2]) << 8 | z[3];
    const size_t data = pos + 10 + name;
    if (size > payload.size() - data) break;
    list.push_back({id, payload.substr(pos, 6 + name), payload.substr(data, size_t(size))});
    pos = std::min(payload.size(), data + size_t(size) + size_t(size & 1));
  }
  const std::string rest = payload.substr(pos);
  bool placed = false;
  for (Resource& r : list)
    if (r.id == kIPTCResource && !placed) {
      r.data = iim;
      placed = true;
    }
  if (!placed) list.insert(list.begin(), {kIPTCResource, std::string("8BIM\x04\x04\0\0", 8), iim});
  std::string out = prefix;
  for (Resource& r : list) {
    // The digest tells other programs whether the IIM was changed behind the XMP.
    if (r.id == kIPTCDigestResource && r.data.size() == 16) r.data = MD5Of(iim);
    out += r.head;
    PutBE32(out, uint32_t(r.data.size()));
    out += r.data;
    if (r.data.size() & 1) out.push_back('\0');
  }
  return out + rest;
}

// The payload of the profile with `iim` in place of the IIM it holds.
std::string PayloadWith(const KIVPNGRawProfile& profile, const std::string& iim) {
  const std::string& p = profile.payload;
  const bool resources =
      p.compare(0, 4, "8BIM") == 0 ||
      p.compare(0, sizeof kPhotoshopSignature, std::string(kPhotoshopSignature, sizeof kPhotoshopSignature)) == 0 ||
      profile.keyword == kKIVPNGResourcesKeyword;
  return resources ? ResourcesWith(p, iim) : iim;
}

// One raw-profile chunk of the file.
struct ProfileChunk {
  KIVPNGChunk chunk;
  ChunkKind kind = ChunkKind::kOther;
  bool decoded = false;
  bool holdsIIM = false;
  KIVPNGRawProfile profile;
  std::string iim;
};

// The chunk list from offset 8 to "IEND". 5 when it does not reach "IEND".
int ScanFile(VTFILE* file, uint64_t size, std::vector<std::pair<KIVPNGChunk, ChunkKind>>& out) {
  out.clear();
  for (uint64_t at = 8;;) {
    KIVPNGChunk c;
    if (KIVPNGReadChunkHeader(file, at, size, &c)) return kKIVFileError;
    const ChunkKind kind = Classify(file, c);
    out.push_back({c, kind});
    if (kind == ChunkKind::kEnd) return kKIVOK;
    at += c.Size();
  }
}

// Stands `record` in for the image record's cached IPTC record for a while.
struct CachedRecordAs {
  KIVImageInfoRec* rec;
  IPTCRec* cached;
  CachedRecordAs(KIVImageInfoRec* r, const IPTCRec* record) : rec(r), cached(r->iptc) {
    if (record) rec->iptc = const_cast<IPTCRec*>(record);
    else rec->iptc = nullptr;
  }
  ~CachedRecordAs() { rec->iptc = cached; }
  CachedRecordAs(const CachedRecordAs&) = delete;
  CachedRecordAs& operator=(const CachedRecordAs&) = delete;
};

// What a metadata write does to the chunks: some replaced where they stand (empty
// bytes: dropped), new ones put in before the image data (readers may ignore text
// chunks after it), or before "IEND" in a file without any.
struct ChunkPlan {
  std::map<uint64_t, std::pair<uint64_t, std::string>> replace;  // offset: old size, new bytes
  std::string beforeEnd;
  uint64_t endOffset = 0;
  int pending = kKIVOK;  // the error of reading the file's XMP packet
};

// Plans the IIM: the record's profile (the reader's choice: the last "iptc" profile,
// else the last Photoshop block holding IIM) takes the record merged into its old
// block, every other IIM block the same named changes, each written back in the form
// it had; a file without one gets an "iptc" profile when the record holds fields.
// 5 when a raw "iptc" profile cannot be read (nothing may be written then).
int PlanIIM(KIVPrefs& prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const IPTCRec* before, VTFILE* file,
            bool boundToIIM,
            const std::vector<std::pair<KIVPNGChunk, ChunkKind>>& chunks, bool mayAdd, ChunkPlan& plan) {
  std::vector<ProfileChunk> profiles;
  for (const auto& [c, kind] : chunks) {
    if (kind != ChunkKind::kIPTC && kind != ChunkKind::kResources) continue;
    ProfileChunk p;
    p.chunk = c;
    p.kind = kind;
    std::string data;
    p.decoded = KIVPNGReadChunkData(file, c, data) && KIVPNGDecodeRawProfile(c, data, p.profile) == kKIVOK;
    if (!p.decoded && kind == ChunkKind::kIPTC) {
      SKLog("The IPTC profile of '%s' (the chunk at offset %llu) cannot be read; the file is left unchanged",
            rec->GetFullPath().c_str(), static_cast<unsigned long long>(c.offset));
      return kKIVFileError;
    }
    if (p.decoded) p.holdsIIM = KIVPNGRawProfileIIM(p.profile, p.iim);
    profiles.push_back(std::move(p));
  }
  int record = -1;
  for (size_t i = 0; i < profiles.size(); ++i)
    if (profiles[i].kind == ChunkKind::kIPTC) record = int(i);
  if (record < 0)
    for (size_t i = 0; i < profiles.size(); ++i)
      if (profiles[i].holdsIIM) record = int(i);
  const std::string oldIIM = record >= 0 ? profiles[size_t(record)].iim : std::string();

  IPTCCodingPrefs coding = KIVIIMCodingForImage(&prefs, rec, file);
  coding.boundToIIMLengths = boundToIIM;
  std::string now, was;
  if (int status = PackIIM(coding, iptc, now)) return status;
  IPTCRec unpacked;
  if (!before) {
    // A file without IIM has no date in it either.
    IPTCClearDateCreated(&unpacked);
    if (!oldIIM.empty())
      IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(oldIIM.data()), uint32_t(oldIIM.size()),
                                   &unpacked);
    before = &unpacked;
  }
  IPTCRec copy(*before);
  // The image number the loader puts in from the image record is no edit.
  if (iptc->imageNumber == rec->imageNumber) copy.imageNumber = iptc->imageNumber;
  if (int status = PackIIM(coding, &copy, was)) return status;
  std::string merged;
  if (!IIMMergeChanges(oldIIM, was, now, merged, coding)) merged = now;

  for (size_t i = 0; i < profiles.size(); ++i) {
    const ProfileChunk& p = profiles[i];
    if (!p.decoded || (int(i) != record && !p.holdsIIM)) continue;
    std::string iim = merged;
    if (int(i) != record && !IIMMergeChanges(p.iim, was, now, iim, coding))
      continue;
    if (int(i) != record && iim == p.iim) continue;
    if (int(i) == record && (p.holdsIIM ? iim == oldIIM : !IIMHoldsFields(iim))) continue;
    std::string chunk;
    if (!KIVPNGBuildRawProfileChunkOfSize(p.profile, PayloadWith(p.profile, iim), p.chunk.Size(), chunk))
      return kKIVOutOfMemory;
    plan.replace[p.chunk.offset] = {p.chunk.Size(), chunk};
  }
  if (record < 0 && mayAdd && IIMHoldsFields(merged)) {
    std::string chunk;
    if (!KIVPNGBuildIPTCChunk(reinterpret_cast<const uint8_t*>(merged.data()), uint32_t(merged.size()), chunk))
      return kKIVOutOfMemory;
    plan.beforeEnd += chunk;
  }
  return kKIVOK;
}

// Plans the XMP chunk: the packet given (merged with the record when `merge`), else
// the file's own merged with it. The file's XMP chunk is replaced where it stands
// (any other XMP chunk goes), a file without one gets it before "IEND". A packet
// that cannot be read or merged is left as it is.
void PlanXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const IPTCRec* before, const uint8_t* given,
             uint32_t givenLength, bool merge, VTFILE* file, const std::vector<std::pair<KIVPNGChunk, ChunkKind>>& chunks, ChunkPlan& plan) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  const uint32_t xmpOffset = L->xmpPacketLength ? L->xmpPacketOffset : 0;
  const uint32_t oldLength = xmpOffset ? L->xmpPacketLength : 0;
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  if (given) {
    packet = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(givenLength, 1)));
    if (!packet) throw std::bad_alloc();
    std::memcpy(packet, given, givenLength);
    length = givenLength;
  } else if (oldLength) {
    const int status = KIVPNGLoadXMPPacket(prefs, rec, &packet, &length, nullptr);
    if (status != kKIVOK) {
      // The chunk stays as it is; the write reports the error.
      plan.pending = status;
      return;
    }
  }
  MallocPtr hold(packet, std::free);
  if (merge) {
    const uint32_t target = oldLength > kXMPHeaderLength ? oldLength - kXMPHeaderLength : 0;
    uint8_t* p = hold.release();
    // Measured against the record as read, as the IIM is: the packet alone does not
    // hold what the loader takes from elsewhere (the IIM, the capture date).
    CachedRecordAs measure(rec, before);
    const bool merged = XMPUpdateIPTC(prefs, &p, &length, rec, iptc, true, target, false, false);
    hold.reset(p);
    if (!merged) return;
  }
  if (!hold) return;
  const std::string chunk = KIVPNGBuildXMPChunk(hold.get(), length);
  // A chunk of the old size takes the old one's place; otherwise the new one goes
  // last, and the old ones go.
  bool inPlace = false;
  for (const auto& [c, kind] : chunks)
    if (kind == ChunkKind::kXMP && c.offset == xmpOffset && c.Size() == chunk.size()) inPlace = true;
  for (const auto& [c, kind] : chunks) {
    if (kind != ChunkKind::kXMP) continue;
    if (inPlace && c.offset == xmpOffset) {
      std::string old;
      if (!(KIVPNGReadChunkData(file, c, old) && KIVPNGBuildChunk("iTXt", old) == chunk))
        plan.replace[c.offset] = {c.Size(), chunk};
    } else if (!inPlace) {
      plan.replace[c.offset] = {c.Size(), std::string()};
    }
  }
  if (!inPlace) plan.beforeEnd += chunk;
}

// The file's record as the reader gives it (the cached one aside). Where the image
// library cannot read it, the IIM chunk's record, else the packet's. False when
// neither can be read.
bool ReadFileRecord(KIVPrefs& prefs, KIVImageInfoRec* rec, IPTCRec& out) {
  {
    CachedRecordAs none(rec, nullptr);
    const int read = KIVLoadIPTC(&prefs, rec, &out, false, nullptr);
    if (read == kKIVOK || read == kKIVBadJPEGData) return true;
  }
  out = IPTCRec();
  IPTCClearDateCreated(&out);  // a file that states no date has none
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (L->iptcDataOffset && L->iptcDataLength) {
    IPTCRec* target = &out;
    return KIVPNGLoadIPTCBlock(&prefs, rec, &target, nullptr) == kKIVOK;
  }
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  if (!L->xmpPacketOffset || !L->xmpPacketLength || KIVPNGLoadXMPPacket(&prefs, rec, &packet, &length, nullptr))
    return false;
  MallocPtr hold(packet, std::free);
  return packet && IPTC_XMP_Utils::LoadXMPMetadata(reinterpret_cast<const char*>(packet), length, nullptr, false,
                                                   false, &out);
}

// Plans a write of IIM (`iptc` given) and XMP into the file. 0, 5, 7, the packing codes.
int PlanMetadata(KIVPrefs& prefs, KIVImageInfoRec* rec, VTFILE* file, IPTCRec* iptc, bool writeIPTC, bool writeXMP,
                 const uint8_t* packet, uint32_t packetLength, bool mergeXMP, ChunkPlan& plan) {
  uint64_t size = 0;
  if (!KIVPNGFileSize(file, &size)) return kKIVFileError;
  std::vector<std::pair<KIVPNGChunk, ChunkKind>> chunks;
  if (int status = ScanFile(file, size, chunks)) return status;
  plan.endOffset = chunks.back().first.offset;
  for (const auto& [c, kind] : chunks)
    if (c.Is("IDAT")) {
      plan.endOffset = c.offset;
      break;
    }
  // The record as last read: what the edit is measured against, read as the reader
  // takes it, so that values the loader stands in (a date) are not taken for edits.
  IPTCRec asRead;
  const IPTCRec* before = rec->iptc && rec->iptc != iptc ? rec->iptc : nullptr;
  if (!before && iptc && ReadFileRecord(prefs, rec, asRead)) before = &asRead;
  if (writeIPTC && iptc) {
    // Where XMP holds the whole text, the IIM copy is cut to what IIM allows.
    if (int status = PlanIIM(prefs, rec, iptc, before, file, writeXMP, chunks, prefs.standardAddIPTC, plan))
      return status;
  }
  if (writeXMP) PlanXMP(&prefs, rec, iptc, before, packet, packetLength, mergeXMP, file, chunks, plan);
  return kKIVOK;
}

// The plan as spans of the file.
std::vector<Span> SpansOf(const ChunkPlan& plan) {
  std::vector<Span> spans;
  for (const auto& [offset, change] : plan.replace) spans.push_back({offset, change.first, change.second});
  if (!plan.beforeEnd.empty()) spans.push_back({plan.endOffset, 0, plan.beforeEnd});
  return spans;
}

// Streams `length` bytes at `offset` of one file to the other. False on failure.
bool CopyBytes(VTFILE* from, uint64_t offset, uint64_t length, VTFILE* to) {
  std::vector<uint8_t> block(size_t(std::min<uint64_t>(length, kCopyBlock)));
  while (length) {
    const uint32_t n = uint32_t(std::min<uint64_t>(length, kCopyBlock));
    if (EXIFReadAt(from, offset, block.data(), n) || !vtfwrite(to, block.data(), n)) return false;
    offset += n;
    length -= n;
  }
  return true;
}

bool WriteString(VTFILE* to, const std::string& bytes) {
  return bytes.empty() || vtfwrite(to, bytes.data(), uint32_t(bytes.size()));
}

// Writes the copy of `source` to `work` as the plan has it, the prefs chunks dropped
// and the new chunks with `prefs` before the image data. 0, 5.
int WriteCopy(const std::string& source, const std::string& work, const ChunkPlan& plan, const std::string& prefs) {
  VTFILE* from = vtfopen(source.c_str(), "rb", false, true);
  if (!from) return kKIVFileError;
  VTFILE* to = vtfopen(work.c_str(), "wb", false, false);
  if (!to) {
    vtfclose(from);
    return kKIVFileError;
  }
  int status = kKIVOK;
  uint64_t size = 0;
  if (!vtfwrite(to, kKIVPNGSignature, 8) || !KIVPNGFileSize(from, &size)) status = kKIVFileError;
  bool added = false;
  for (uint64_t at = 8; status == kKIVOK;) {
    KIVPNGChunk chunk;
    if (KIVPNGReadChunkHeader(from, at, size, &chunk)) {
      status = kKIVFileError;
      break;
    }
    const ChunkKind kind = Classify(from, chunk);
    if (!added && (kind == ChunkKind::kEnd || chunk.Is("IDAT"))) {
      added = true;
      if (!WriteString(to, plan.beforeEnd) || !WriteString(to, prefs)) {
        status = kKIVFileError;
        break;
      }
    }
    if (kind == ChunkKind::kEnd) {
      if (!WriteString(to, IENDChunk())) status = kKIVFileError;
      break;
    }
    const auto change = plan.replace.find(at);
    if (change != plan.replace.end()) {
      if (!WriteString(to, change->second.second)) status = kKIVFileError;
    } else if (kind != ChunkKind::kPrefs && !CopyBytes(from, at, chunk.Size(), to)) {
      status = kKIVFileError;
    }
    at += chunk.Size();
  }
  vtfclose(from);
  // The copy must be on the disk before it takes the destination's name.
  if (status == kKIVOK && !vtfflush(to)) status = kKIVFileError;
  vtfclose(to);
  return status;
}

// The text of a raw profile: "\n<name>\n<length>" and the bytes as lines of hex.
std::string RawProfileText(const std::string& name, const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = StringPrintf("\n%s\n%8u", name.c_str(), unsigned(bytes.size()));
  text.reserve(text.size() + bytes.size() * 2 + bytes.size() / 36 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 36 == 0) text.push_back('\n');
    const uint8_t b = uint8_t(bytes[i]);
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  text.push_back('\n');
  return text;
}

// Appends the zlib stream of `text`. False when zlib fails.
bool AppendDeflated(const std::string& text, std::string& data, int level = Z_DEFAULT_COMPRESSION,
                    int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, 8, strategy) != Z_OK) return false;
  const uLong bound = deflateBound(&z, uLong(text.size()));
  const size_t header = data.size();
  data.resize(header + bound);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(data.data() + header);
  z.avail_out = uInt(bound);
  const int result = deflate(&z, Z_FINISH);
  const uLong produced = z.total_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  data.resize(header + produced);
  return true;
}

}  // namespace

std::string KIVPNGBuildChunk(const char* type, const std::string& data) {
  std::string chunk;
  chunk.reserve(data.size() + 12);
  PutBE32(chunk, uint32_t(data.size()));
  chunk.append(type, 4);
  chunk += data;
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
  PutBE32(chunk, uint32_t(crc));
  return chunk;
}

std::string KIVPNGBuildXIPChunk(const std::string& xml) {
  return KIVPNGBuildChunk("iTXt", ITXtHeader(kKIVPNGPrefsKeyword) + xml);
}

std::string KIVPNGBuildXMPChunk(const uint8_t* packet, uint32_t length) {
  std::string data = ITXtHeader(kKIVPNGXMPKeyword);
  if (packet && length) data.append(reinterpret_cast<const char*>(packet), length);
  return KIVPNGBuildChunk("iTXt", data);
}

namespace {

bool BuildRawProfileChunk(const KIVPNGRawProfile& profile, const std::string& payload, int level, int strategy,
                          std::string& out) {
  const std::string text = profile.hex ? RawProfileText(profile.name, payload) : payload;
  std::string data = profile.keyword;
  data.push_back('\0');
  if (profile.type == "tEXt") {
    data += text;
  } else if (profile.type == "iTXt") {
    // Flag and method, then empty language and translated keyword.
    data.push_back(profile.compressed ? 1 : 0);
    data.append(3, '\0');
    if (!profile.compressed)
      data += text;
    else if (!AppendDeflated(text, data, level, strategy))
      return false;
  } else if (profile.type == "zTXt") {
    data.push_back('\0');  // compression method 0
    if (!AppendDeflated(text, data, level, strategy)) return false;
  } else {
    return false;
  }
  out = KIVPNGBuildChunk(profile.type.c_str(), data);
  return true;
}

}  // namespace

bool KIVPNGBuildRawProfileChunk(const KIVPNGRawProfile& profile, const std::string& payload, std::string& out) {
  return BuildRawProfileChunk(profile, payload, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY, out);
}

bool KIVPNGBuildRawProfileChunkOfSize(const KIVPNGRawProfile& profile, const std::string& payload, uint64_t size,
                                      std::string& out) {
  if (!BuildRawProfileChunk(profile, payload, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY, out)) return false;
  // Another level or strategy may give the old size, so the file keeps its layout.
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, Z_FIXED, Z_HUFFMAN_ONLY})
    for (int level = 1; out.size() != size && profile.compressed && level <= 9; ++level) {
      std::string other;
      if (BuildRawProfileChunk(profile, payload, level, strategy, other) && other.size() == size) out.swap(other);
    }
  return true;
}

bool KIVPNGBuildIPTCChunk(const uint8_t* iim, uint32_t length, std::string& out) {
  if (!iim || !length) return false;
  KIVPNGRawProfile profile;
  profile.type = "zTXt";
  profile.keyword = kKIVPNGIPTCKeyword;
  profile.name = "iptc";
  profile.compressed = true;
  return KIVPNGBuildRawProfileChunk(profile, std::string(reinterpret_cast<const char*>(iim), length), out);
}

int KIVPNGSaveImagePrefs(KIVPrefs*, KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  try {
    const std::string path = rec->GetFullPath();
    if (!DiskUtils::CanModifyPath(path)) return kKIVOK;
    std::string xml;
    KIVXMLImagePrefsExporter exporter;
    if (!exporter.ExportImagePrefsToBuffer(rec, xml, true)) return kKIVOK;
    const std::string chunk = KIVPNGBuildXIPChunk(xml);

    FileState state;
    if (int status = PrepareFile(path, state)) return status;
    std::vector<Span> spans;
    VTFILE* file = vtfopen(path.c_str(), "rb", false, true);
    if (file) {
      uint64_t size = 0;
      if (KIVPNGFileSize(file, &size)) {
        // The settings replace a chunk of theirs of the same size where it stands;
        // otherwise the old ones go and the new one stands before the image data.
        std::vector<Span> old;
        uint64_t data = 0;
        for (uint64_t at = 8;;) {
          KIVPNGChunk c;
          // A list without "IEND" is left as it is.
          if (KIVPNGReadChunkHeader(file, at, size, &c)) break;
          const ChunkKind kind = Classify(file, c);
          if (kind == ChunkKind::kPrefs && c.Size() == chunk.size()) {
            spans.push_back({at, c.Size(), chunk});
            break;
          }
          if (kind == ChunkKind::kPrefs) old.push_back({at, c.Size(), std::string()});
          if (!data && c.Is("IDAT")) data = at;
          if (kind == ChunkKind::kEnd) {
            spans = old;
            spans.push_back({data ? data : at, 0, chunk});
            break;
          }
          at += c.Size();
        }
      }
      vtfclose(file);
    }
    const int status = ReplaceSpans(path, spans);
    RestoreFile(state, true);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGSaveImagePrefs()");
    return kKIVFileError;
  }
}

int KIVPNGUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t*, uint32_t) {
  return KIVPNGWriteMetadata(prefs, rec, iptc, nullptr, 0);
}

int KIVPNGUndoSaveIPTC(KIVPrefs*, KIVImageInfoRec*, bool) { return kKIVBadArgument; }

namespace {

// Writes the planned IIM and XMP into the file in one replacement. Keeps the
// creation date and mode; a refusal or a plan without changes touches nothing.
int WriteInto(KIVPrefs* prefsIn, KIVImageInfoRec* rec, IPTCRec* iptc, bool writeIPTC, bool writeXMP,
              const uint8_t* packet, uint32_t packetLength, bool mergeXMP) {
  KIVPrefs defaults;
  KIVPrefs& prefs = prefsIn ? *prefsIn : defaults;
  const std::string path = rec->GetFullPath();
  if (!writeIPTC && !writeXMP) return kKIVOK;
  ChunkPlan plan;
  int status = kKIVOK;
  {
    VTFILE* file = vtfopen(path.c_str(), "rb", false, true);
    if (!file) return kKIVFileError;
    try {
      status = PlanMetadata(prefs, rec, file, iptc, writeIPTC, writeXMP, packet, packetLength, mergeXMP, plan);
    } catch (...) {
      vtfclose(file);
      throw;
    }
    vtfclose(file);
  }
  if (status) return status;
  const std::vector<Span> spans = SpansOf(plan);
  // Nothing to change: the file would come out as it is.
  if (spans.empty()) return plan.pending;
  FileState state;
  if (int prepared = PrepareFile(path, state)) return prepared;
  status = ReplaceSpans(path, spans);
  RestoreFile(state, false);
  return status == kKIVOK ? plan.pending : status;
}

// IFD0's Orientation entry of a TIFF block set to `value` where it stands; false when
// the block has no such entry (a SHORT of one value) or it already holds the value.
bool SetOrientationInBlock(std::string& tiff, uint16_t value) {
  if (tiff.size() < 8) return false;
  const bool be = tiff[0] == 'M';
  const auto* t = reinterpret_cast<const uint8_t*>(tiff.data());
  const uint64_t ifd0 = EXIFGetULong(t + 4, be);
  if (ifd0 + 2 > tiff.size()) return false;
  const uint32_t count = EXIFGetUShort(t + ifd0, be);
  if (ifd0 + 2 + 12ull * count > tiff.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* e = reinterpret_cast<uint8_t*>(tiff.data()) + ifd0 + 2 + 12 * i;
    if (EXIFGetUShort(e, be) != 274 || EXIFGetUShort(e + 2, be) != kEXIFTypeShort || EXIFGetULong(e + 4, be) != 1)
      continue;
    if (EXIFGetUShort(e + 8, be) == value) return false;
    EXIFPutUShort(e + 8, value, be);
    return true;
  }
  return false;
}

// The file's eXIf chunks, each with the edits; 0, 5 when a chunk cannot be read or its
// TIFF block takes no rewrite (nothing is written then), 7. An orientation alone is
// set where the entry stands, so the chunk keeps its size.
int PlanEXIF(VTFILE* file, const EXIFSegmentEdits& edits, std::vector<Span>& spans) {
  const bool orientationOnly = edits.orientation && !edits.setGPS && !edits.setCopyright && !edits.setArtist &&
                               !edits.setDescription;
  uint64_t size = 0;
  if (!KIVPNGFileSize(file, &size)) return kKIVFileError;
  std::vector<std::pair<KIVPNGChunk, ChunkKind>> chunks;
  if (int status = ScanFile(file, size, chunks)) return status;
  for (const auto& [c, kind] : chunks) {
    const bool text = c.Is("tEXt") || c.Is("zTXt") || c.Is("iTXt");
    if (!c.Is("eXIf") && !text) continue;
    std::string data, tiff, rewritten;
    if (!KIVPNGReadChunkData(file, c, data)) return kKIVFileError;
    if (!text) {
      tiff.swap(data);
    } else {
      // The raw profile other programs write EXIF into ("exif", or "APP1" of EXIF),
      // rewritten where it stands and stored back as it was: readers take its values
      // where the file has no eXIf chunk, so leaving it would keep the old ones.
      const size_t nul = data.find('\0');
      const std::string keyword = nul == std::string::npos ? std::string() : data.substr(0, nul);
      if (keyword != kKIVPNGEXIFKeyword && keyword != kKIVPNGAPP1Keyword) continue;
      if (KIVPNGChunkEXIF(c, data, tiff) != kKIVOK) {
        if (keyword == kKIVPNGAPP1Keyword) continue;  // an APP1 profile of XMP
        return kKIVFileError;
      }
    }
    if (orientationOnly) {
      rewritten = tiff;
      if (!SetOrientationInBlock(rewritten, edits.orientation)) continue;
    } else if (int err = EXIFRewriteTIFFBlock(tiff, edits, rewritten)) {
      return err == kEXIFUpdateNoMemory ? kKIVOutOfMemory : kKIVFileError;
    }
    if (!text) {
      spans.push_back({c.offset, c.Size(), KIVPNGBuildChunk("eXIf", rewritten)});
      continue;
    }
    KIVPNGRawProfile profile;
    if (KIVPNGDecodeRawProfile(c, data, profile) != kKIVOK) return kKIVFileError;
    const std::string header("Exif\0\0", 6);
    const std::string payload = (profile.payload.compare(0, 6, header) == 0 ? header : std::string()) + rewritten;
    std::string chunk;
    if (orientationOnly ? !KIVPNGBuildRawProfileChunkOfSize(profile, payload, c.Size(), chunk)
                        : !KIVPNGBuildRawProfileChunk(profile, payload, chunk))
      return kKIVOutOfMemory;
    spans.push_back({c.offset, c.Size(), chunk});
  }
  return kKIVOK;
}

}  // namespace

int KIVPNGWriteEXIF(KIVImageInfoRec* rec, const EXIFSegmentEdits& edits, bool* wrote) {
  if (wrote) *wrote = false;
  if (!KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
  try {
    const std::string path = rec->GetFullPath();
    std::vector<Span> spans;
    {
      VTFILE* file = vtfopen(path.c_str(), "rb", false, true);
      if (!file) return kKIVFileError;
      int status = kKIVOK;
      try {
        status = PlanEXIF(file, edits, spans);
      } catch (...) {
        vtfclose(file);
        throw;
      }
      vtfclose(file);
      if (status) return status;
    }
    if (spans.empty()) return kKIVOK;
    FileState state;
    if (int prepared = PrepareFile(path, state)) return prepared;
    const int status = ReplaceSpans(path, spans);
    RestoreFile(state, false);
    if (wrote) *wrote = status == kKIVOK;
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGWriteEXIF()");
    return kKIVFileError;
  }
}

int KIVPNGWriteMetadata(KIVPrefs* prefsIn, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* packet,
                        uint32_t packetLength) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs* prefs = prefsIn ? prefsIn : &defaults;
    const bool hasIPTC = L->iptcDataOffset && L->iptcDataLength;
    const bool hasXMP = L->xmpPacketOffset && L->xmpPacketLength;
    const bool writeIPTC = prefs->standardAddIPTC || hasIPTC;
    const bool writeXMP = !prefs->saveIIMOnly && (prefs->standardAddEmbeddedXMP || hasXMP || packet);
    return WriteInto(prefs, rec, iptc, writeIPTC, writeXMP, packet, packetLength, true);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGWriteMetadata()");
    return kKIVFileError;
  }
}

int KIVPNGUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t*, uint32_t) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  int status = kKIVOK;
  try {
    KIVPrefs defaults;
    KIVPrefs* P = prefs ? prefs : &defaults;
    bool hasIPTC = false, hasXMP = false;
    KIVPluginHaveIPTCFromRecord(P, rec, &hasIPTC, &hasXMP);
    if (hasXMP) status = KIVPNGLoadXMPPacket(P, rec, &packet, &length, nullptr);
    if (status == kKIVOK && !XMPUpdateXMP(&packet, &length, rec, true, false, false)) status = kKIVBadJPEGData;
    if (status == kKIVOK) {
      // The file's own record, as the reader gives it, goes back with the packet: a
      // blank one would stand for fields taken away.
      IPTCRec iptc;
      ReadFileRecord(*P, rec, iptc);
      status = KIVPNGWriteMetadata(P, rec, &iptc, packet, length);
    }
  } catch (const std::bad_alloc&) {
    status = kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGUpdateXMP()");
    status = kKIVFileError;
  }
  std::free(packet);
  return status;
}

int KIVPNGWriteGPSXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const KIVGPSInfo& asked) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs* P = prefs ? prefs : &defaults;
    std::string text;
    if (L->xmpPacketOffset && L->xmpPacketLength) {
      // A packet the reader could not parse would be replaced by one of the GPS alone.
      if (L->xmpUnreadable) return kKIVBadJPEGData;
      uint8_t* packet = nullptr;
      uint32_t length = 0;
      const int status = KIVPNGLoadXMPPacket(P, rec, &packet, &length, nullptr);
      MallocPtr hold(packet, std::free);
      if (status != kKIVOK) return status;
      if (!packet || !length || L->xmpUnreadable) return kKIVBadJPEGData;
      text.assign(reinterpret_cast<const char*>(packet), length);
    }
    bool changed = false;
    if (!IPTC_XMP_Utils::XMPSetGPSInPacket(text, asked, &changed)) return kKIVBadJPEGData;
    if (!changed) return kKIVOK;
    // Only the XMP chunk: the IIM and every other chunk stay as they are.
    return WriteInto(P, rec, nullptr, false, true, reinterpret_cast<const uint8_t*>(text.data()),
                     uint32_t(text.size()), false);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGWriteGPSXMP()");
    return kKIVFileError;
  }
}

int KIVPNGCopyFile(KIVPrefs* prefsIn, KIVImageInfoRec* rec, const char* destinationPath, bool applyIPTC,
                   IPTCRec* iptc, bool move) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !destinationPath || (applyIPTC && !iptc)) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs* prefs = prefsIn ? prefsIn : &defaults;
    const std::string source = rec->GetFullPath();
    const std::string destination = destinationPath;
    const bool hasXMP = L->xmpPacketOffset && L->xmpPacketLength;
    const bool writeIPTC = applyIPTC && (prefs->standardAddIPTC || (L->iptcDataOffset && L->iptcDataLength));
    const bool writeXMP = applyIPTC && (prefs->standardAddEmbeddedXMP || hasXMP);

    // Preferences kept outside the chunks (a trailer, or not yet saved) must travel
    // in a prefs chunk; without them and without metadata a plain copy serves.
    if (!writeIPTC && !writeXMP && !L->hasEOFPrefs && !L->prefsDirty)
      return move ? FILEMoveFile(source.c_str(), destination.c_str())
                  : FILECopyFile(source.c_str(), destination.c_str());

    std::string xml;
    KIVXMLImagePrefsExporter exporter;
    if (!exporter.ExportImagePrefsToBuffer(rec, xml, true)) return kKIVOutOfMemory;
    const std::string prefsChunk = KIVPNGBuildXIPChunk(xml);
    ChunkPlan plan;
    {
      VTFILE* file = vtfopen(source.c_str(), "rb", false, true);
      if (!file) return kKIVFileError;
      int status = kKIVOK;
      try {
        status = PlanMetadata(*prefs, rec, file, iptc, writeIPTC, writeXMP, nullptr, 0, true, plan);
      } catch (...) {
        vtfclose(file);
        throw;
      }
      vtfclose(file);
      if (status) return status;
      if (plan.pending) return plan.pending;
    }

    struct stat sourceInfo {};
    if (::stat(source.c_str(), &sourceInfo) != 0) return kKIVFileError;
    const std::string work = KIVHiddenWorkPathBeside(destination);
    int status = WriteCopy(source, work, plan, prefsChunk);
    // The copy keeps the source's permissions and is always the owner's to change.
    if (status == kKIVOK && ::chmod(work.c_str(), (sourceInfo.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0)
      status = kKIVFileError;
    if (status == kKIVOK && !DiskUtils::Rename(work, destination)) status = kKIVFileError;
    if (status != kKIVOK) {
      DiskUtils::DeleteFile(work);
      return status;
    }
    FILECopyResourceFork(source.c_str(), destination.c_str());
    if (move) FILEDeleteFile(source.c_str());
    return kKIVOK;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGCopyFile()");
    return kKIVFileError;
  }
}
