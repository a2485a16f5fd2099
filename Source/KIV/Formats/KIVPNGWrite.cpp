#include "KIV/Formats/KIVPNGWrite.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "KIV/KIVPrefs.h"
#include "KIV/KIVStatus.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"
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

// True when the chunk at `offset` is still of the kind and size the record says.
bool ChunkStillThere(VTFILE* file, uint64_t fileSize, uint64_t offset, const char* type, uint32_t length) {
  KIVPNGChunk chunk;
  return offset && KIVPNGReadChunkHeader(file, offset, fileSize, &chunk) == kKIVOK && chunk.Is(type) &&
         chunk.length == length;
}

// Which metadata chunks a scan meets.
enum class ChunkKind { kOther, kPrefs, kXMP, kIPTC, kEnd };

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
  if (!itxt && KIVPNGStartsWith(data, kKIVPNGIPTCKeyword)) return ChunkKind::kIPTC;
  return ChunkKind::kOther;
}

// The IPTC chunk of the record. 0, the packing code, or 7.
int MakeIPTCChunk(const KIVPrefs& prefs, IPTCRec* iptc, std::string& out) {
  const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(prefs);
  uint8_t* iim = nullptr;
  uint32_t length = 0;
  if (int status = IPTCPackRecToBinary(&coding, iptc, &iim, &length, false)) return status;
  MallocPtr hold(iim, std::free);
  if (!iim || !length) return kKIVOutOfMemory;
  return KIVPNGBuildIPTCChunk(iim, length, out) ? kKIVOK : kKIVOutOfMemory;
}

// The XMP chunk: the packet (given or the file's) merged with the record. `pending`
// gets the error of reading the file's packet. False when no chunk is to be written.
bool MakeXMPChunk(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc,
                  const uint8_t* given, uint32_t givenLength, uint32_t oldLength, int* pending, int* error,
                  std::string& out) {
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  if (given) {
    packet = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(givenLength, 1)));
    if (!packet) {
      *error = kKIVOutOfMemory;
      return false;
    }
    std::memcpy(packet, given, givenLength);
    length = givenLength;
  } else if (oldLength) {
    const int status = KIVPNGLoadXMPPacket(prefs, rec, &packet, &length, nullptr);
    if (status != kKIVOK) {
      packet = nullptr;
      length = 0;
      *pending = status;
    }
  }
  const uint32_t target = oldLength > kXMPHeaderLength ? oldLength - kXMPHeaderLength : 0;
  const bool merged = XMPUpdateIPTC(prefs, &packet, &length, rec, iptc, true, target, true, false);
  MallocPtr hold(packet, std::free);
  if (!merged || !packet) return false;
  out = KIVPNGBuildXMPChunk(packet, length);
  return true;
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


// Writes the rebuilt copy of `source` to `work`. 0, 5, or `pending`.
int WriteCopy(const std::string& source, const std::string& work, bool dropIPTC, bool dropXMP,
              const std::string& tail, int pending) {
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
  if (status == kKIVOK && pending) status = pending;
  for (uint64_t at = 8; status == kKIVOK;) {
    KIVPNGChunk chunk;
    if (KIVPNGReadChunkHeader(from, at, size, &chunk)) {
      status = kKIVFileError;
      break;
    }
    const ChunkKind kind = Classify(from, chunk);
    if (kind == ChunkKind::kEnd) {
      if (!WriteString(to, tail)) status = kKIVFileError;
      break;
    }
    const bool drop = kind == ChunkKind::kPrefs || (kind == ChunkKind::kIPTC && dropIPTC) ||
                      (kind == ChunkKind::kXMP && dropXMP);
    if (!drop && !CopyBytes(from, at, chunk.Size(), to)) status = kKIVFileError;
    at += chunk.Size();
  }
  vtfclose(from);
  // The copy must be on the disk before it takes the destination's name.
  if (status == kKIVOK && !vtfflush(to)) status = kKIVFileError;
  vtfclose(to);
  return status;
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

bool KIVPNGBuildIPTCChunk(const uint8_t* iim, uint32_t length, std::string& out) {
  if (!iim || !length) return false;
  static const char kHex[] = "0123456789abcdef";
  std::string text = StringPrintf("\niptc\n%8u", length);
  for (uint32_t i = 0; i < length; ++i) {
    if (i % 36 == 0) text.push_back('\n');
    text.push_back(kHex[iim[i] >> 4]);
    text.push_back(kHex[iim[i] & 0x0F]);
  }
  text.push_back('\n');

  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  const uLong bound = deflateBound(&z, uLong(text.size()));
  std::string data(kKIVPNGIPTCKeyword);
  data.append(2, '\0');  // keyword NUL, compression method 0
  const size_t header = data.size();
  data.resize(header + bound);
  z.next_in = reinterpret_cast<Bytef*>(text.data());
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(data.data() + header);
  z.avail_out = uInt(bound);
  const int result = deflate(&z, Z_FINISH);
  const uLong produced = z.total_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  data.resize(header + produced);
  out = KIVPNGBuildChunk("zTXt", data);
  return true;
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
        for (uint64_t at = 8;;) {
          KIVPNGChunk c;
          // A list without "IEND" is left as it is.
          if (KIVPNGReadChunkHeader(file, at, size, &c)) break;
          const ChunkKind kind = Classify(file, c);
          if (kind == ChunkKind::kPrefs && c.Size() == chunk.size()) {
            spans.push_back({at, c.Size(), chunk});
            break;
          }
          if (kind == ChunkKind::kEnd) {
            // Whatever follows "IEND" (a prefs trailer) stays behind the new end.
            spans.push_back({at, 12, chunk + IENDChunk()});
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

int KIVPNGWriteMetadata(KIVPrefs* prefsIn, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* packet,
                        uint32_t packetLength) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs* prefs = prefsIn ? prefsIn : &defaults;
    const std::string path = rec->GetFullPath();
    // The places as the image info found them; reading the packet may clear them.
    const uint32_t iptcOffset = L->iptcDataLength ? L->iptcDataOffset : 0;
    const uint32_t iptcLength = iptcOffset ? L->iptcDataLength : 0;
    const uint32_t xmpOffset = L->xmpPacketLength ? L->xmpPacketOffset : 0;
    const uint32_t xmpLength = xmpOffset ? L->xmpPacketLength : 0;
    bool writeIPTC = prefs->standardAddIPTC || iptcLength;
    bool writeXMP = prefs->standardAddEmbeddedXMP || xmpLength || packet;

    std::string iptcChunk, xmpChunk;
    if (writeIPTC)
      if (int status = MakeIPTCChunk(*prefs, iptc, iptcChunk)) return status;
    int pending = kKIVOK;
    if (writeXMP) {
      int error = kKIVOK;
      writeXMP = MakeXMPChunk(prefs, rec, iptc, packet, packetLength, xmpLength, &pending, &error, xmpChunk);
      if (error) return error;
    }
    // Nothing to add: the file would come out as it is.
    if (!writeIPTC && !writeXMP) return pending;

    FileState state;
    if (int status = PrepareFile(path, state)) return status;
    std::vector<Span> spans;
    int status = kKIVOK;
    VTFILE* file = vtfopen(path.c_str(), "rb", false, true);
    uint64_t size = 0;
    if (!file || !KIVPNGFileSize(file, &size)) status = kKIVFileError;
    if (status == kKIVOK) {
      const bool iptcFits = iptcLength && iptcChunk.size() == uint64_t(iptcLength) + 12 &&
                            ChunkStillThere(file, size, iptcOffset, "zTXt", iptcLength);
      const bool xmpFits = xmpLength && xmpChunk.size() == uint64_t(xmpLength) + 12 &&
                           ChunkStillThere(file, size, xmpOffset, "iTXt", xmpLength);
      const bool inPlace = (writeIPTC && writeXMP && iptcFits && xmpFits) ||
                           (writeIPTC && !writeXMP && iptcFits) || (!writeIPTC && writeXMP && xmpFits);
      if (inPlace) {
        if (writeIPTC) spans.push_back({iptcOffset, iptcChunk.size(), iptcChunk});
        if (writeXMP) spans.push_back({xmpOffset, xmpChunk.size(), xmpChunk});
      } else if (pending) {
        status = pending;
      } else {
        for (uint64_t at = 8;;) {
          KIVPNGChunk c;
          if (KIVPNGReadChunkHeader(file, at, size, &c)) {
            status = kKIVFileError;
            break;
          }
          const ChunkKind kind = Classify(file, c);
          if (kind == ChunkKind::kEnd) {
            spans.push_back({at, 12, iptcChunk + xmpChunk + IENDChunk()});
            break;
          }
          if ((kind == ChunkKind::kIPTC && writeIPTC) || (kind == ChunkKind::kXMP && writeXMP))
            spans.push_back({at, c.Size(), std::string()});
          at += c.Size();
        }
      }
    }
    vtfclose(file);
    if (status == kKIVOK) status = ReplaceSpans(path, spans);
    if (status == kKIVOK) status = pending;
    RestoreFile(state, false);
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGWriteMetadata()");
    return kKIVFileError;
  }
}

int KIVPNGUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t*, uint32_t) {
  if (!rec) return kKIVBadArgument;
  IPTCRec* iptc = IPTCNewRecord();
  if (!iptc) return kKIVOutOfMemory;
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  int status = kKIVOK;
  try {
    bool hasIPTC = false, hasXMP = false;
    KIVPluginHaveIPTCFromRecord(prefs, rec, &hasIPTC, &hasXMP);
    if (hasXMP) status = KIVPNGLoadXMPPacket(prefs, rec, &packet, &length, nullptr);
    if (status == kKIVOK && !XMPUpdateXMP(&packet, &length, rec, true, true, false)) status = kKIVBadJPEGData;
    if (status == kKIVOK) {
      // An unreadable IPTC chunk leaves the record blank.
      if (hasIPTC) KIVPNGLoadIPTCBlock(prefs, rec, &iptc, nullptr);
      status = KIVPNGWriteMetadata(prefs, rec, iptc, packet, length);
    }
  } catch (...) {
    SKLog("Unexpected exception in KIVPNGUpdateXMP()");
    status = kKIVFileError;
  }
  std::free(packet);
  IPTCDisposeRecord(&iptc);
  return status;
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
    const uint32_t xmpLength = L->xmpPacketOffset ? L->xmpPacketLength : 0;
    bool writeIPTC = applyIPTC && (prefs->standardAddIPTC || (L->iptcDataOffset && L->iptcDataLength));
    bool writeXMP = applyIPTC && (prefs->standardAddEmbeddedXMP || xmpLength);

    // Preferences kept outside the chunks (a trailer, or not yet saved) must travel
    // in a prefs chunk; without them and without metadata a plain copy serves.
    if (!writeIPTC && !writeXMP && !L->hasEOFPrefs && !L->prefsDirty)
      return move ? FILEMoveFile(source.c_str(), destination.c_str())
                  : FILECopyFile(source.c_str(), destination.c_str());

    std::string xml;
    KIVXMLImagePrefsExporter exporter;
    if (!exporter.ExportImagePrefsToBuffer(rec, xml, true)) return kKIVOutOfMemory;
    const std::string prefsChunk = KIVPNGBuildXIPChunk(xml);
    std::string iptcChunk, xmpChunk;
    if (writeIPTC)
      if (int status = MakeIPTCChunk(*prefs, iptc, iptcChunk)) return status;
    int pending = kKIVOK;
    if (writeXMP) {
      int error = kKIVOK;
      writeXMP = MakeXMPChunk(prefs, rec, iptc, nullptr, 0, xmpLength, &pending, &error, xmpChunk);
      if (error) return error;
    }

    struct stat sourceInfo {};
    if (::stat(source.c_str(), &sourceInfo) != 0) return kKIVFileError;
    const std::string work = KIVHiddenWorkPathBeside(destination);
    int status = WriteCopy(source, work, writeIPTC, writeXMP, iptcChunk + xmpChunk + prefsChunk + IENDChunk(),
                           pending);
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
