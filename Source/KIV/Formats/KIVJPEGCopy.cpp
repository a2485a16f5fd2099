#include "KIV/Formats/KIVJPEGCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVFileCopy.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVJPEGExif.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCaptureDates.h"
#include "KIV/KIVGPS.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVLoadGate.h"
#include "Records/KIVPrefs.h"
#include "KIV/Formats/KIVSaveAsSource.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFCarry.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Metadata/XMPExtension.h"
#include "Metadata/XMPWrite.h"

namespace {

constexpr size_t kChunk = 65536;
constexpr uint32_t kMaxSegmentSize = 65537;
constexpr uint32_t kICCSingleLimit = 65520;
constexpr char kXMPNamespace[] = "http://ns.adobe.com/xap/1.0/";

// The density of the JFIF header the encoder put first in the new file: the
// resolution the new file states everywhere else (the encoder's own says none).
bool SetJFIFDensity(const std::string& path, int16_t unit, int16_t resolution) {
  if ((unit != 1 && unit != 2) || resolution <= 0) return true;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  uint8_t head[18] = {};
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head && head[0] == 0xFF && head[1] == 0xD8 &&
            head[2] == 0xFF && head[3] == 0xE0 && ((head[4] << 8) | head[5]) >= 16 &&
            std::memcmp(head + 6, "JFIF\0", 5) == 0;
  if (ok) {
    const uint8_t density[5] = {uint8_t(unit), uint8_t(resolution >> 8), uint8_t(resolution),
                                uint8_t(resolution >> 8), uint8_t(resolution)};
    ok = std::fseek(f, 13, SEEK_SET) == 0 && std::fwrite(density, 1, 5, f) == 5;
  }
  return std::fclose(f) == 0 && ok;
}

// A hidden work file beside `destination`, removed unless it was renamed into place.
class WorkFile {
 public:
  explicit WorkFile(const std::string& destination) {
    const std::string folder = destination.substr(0, destination.rfind('/') + 1);
    char name[64];
    std::snprintf(name, sizeof name, ".%ld_%lu_copy.tmp", long(getpid()), (unsigned long)NextSequenceNumber());
    mPath = folder + name;
  }
  ~WorkFile() {
    if (!mCommitted) ::unlink(mPath.c_str());
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  const std::string& path() const { return mPath; }
  // Renames the work file over the destination (replacing it in one step).
  bool CommitTo(const std::string& destination) {
    ImageLoadGate::ExclusiveHolder gate;
    ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
    mCommitted = ::rename(mPath.c_str(), destination.c_str()) == 0;
    return mCommitted;
  }

 private:
  std::string mPath;
  bool mCommitted = false;
};

// Writes all bytes, flushed and synced, so a rename never exposes a partial file.
class OutFile {
 public:
  explicit OutFile(const std::string& path) { mFile = std::fopen(path.c_str(), "wb"); }
  ~OutFile() {
    if (mFile) std::fclose(mFile);
  }
  bool ok() const { return mFile != nullptr; }
  bool Write(const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, mFile) == n; }
  bool Close() {
    bool good = std::fflush(mFile) == 0 && ::fsync(fileno(mFile)) == 0;
    good = std::fclose(mFile) == 0 && good;
    mFile = nullptr;
    return good;
  }

 private:
  std::FILE* mFile = nullptr;
};

// The source's bytes before its image data, checked against the record. 0, 1, 5, 7.
int ReadHeader(VTFILE* f, const KIVLocalImageInfoRec* L, std::vector<uint8_t>& header) {
  const uint64_t end = L->imageDataOffset;
  if (end < uint64_t(L->soiOffset) + 2) return kKIVBadArgument;
  header.assign(end + 2, 0);
  uint32_t got = 0;
  if (!vtfseek(f, 0, SEEK_SET) || !vtfread(f, header.data(), uint32_t(end + 2), &got) || got != end + 2)
    return kKIVFileError;
  // A file changed since its scan must not be edited from stale places.
  if (header[L->soiOffset] != 0xFF || header[L->soiOffset + 1] != 0xD8 || header[end] != 0xFF) return kKIVBadArgument;
  header.resize(end);
  return kKIVOK;
}

constexpr char kXMPExtensionID[] = "http://ns.adobe.com/xmp/extension/";  // with its NUL: 35 bytes

uint32_t BigEndian32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The APP1 segments of an extension's text: each its GUID, the whole text's length
// and the piece's place in it, then the piece.
std::string ExtendedXMPSegments(const std::string& text, const std::string& guid) {
  constexpr size_t kPiece = 65400;
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
  };
  std::string out;
  for (size_t at = 0; at < text.size(); at += kPiece) {
    const size_t n = std::min(kPiece, text.size() - at);
    const size_t length = 2 + sizeof kXMPExtensionID + 32 + 8 + n;
    out += "\xFF\xE1";
    out += char(length >> 8);
    out += char(length & 0xFF);
    out.append(kXMPExtensionID, sizeof kXMPExtensionID);
    out += guid;
    out += be32(uint32_t(text.size())) + be32(uint32_t(at));
    out.append(text, at, n);
  }
  return out;
}

// The copy's new attributes: permissions of a new file, the source's modification
// time, the capture date as creation date.
void FinishAttributes(const std::string& source, const std::string& copy, KIVImageInfoRec* rec) {
  FILECopyResourceFork(source.c_str(), copy.c_str());
  uint32_t type = 0, creator = 0;
  const bool typed = DiskUtils::GetFileTypeAndCreator(source, &type, &creator) == 0;
  if (typed) DiskUtils::SetFileTypeAndCreator(copy, type, creator);
  // Read and write for everyone, as far as the user's umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(copy.c_str(), 0666 & ~mask);
  if (const int64_t mtime = DiskUtils::GetModificationTime(source)) DiskUtils::SetFileTime(copy, mtime);
  VTDateTime capture = rec->captureDate;
  int64_t t = 0;
  if (capture.year > 0 && capture.ToTime(t)) DiskUtils::SetCreationDate(copy, t);
}

int CopyWithEdits(KIVPrefs& P, KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, const std::string& destination,
                  KIVJPEGIPTCEdit& edit, IPTCRec* iptc, const std::string& iccSegments, bool move) {
  const std::string source = rec->GetFullPath();
  VTFILE* in = vtfopen(source.c_str(), "rb", false, true);
  if (!in) return kKIVFileError;
  struct Closer {
    VTFILE* f;
    ~Closer() { vtfclose(f); }
  } closer{in};

  std::vector<uint8_t> header;
  if (int status = ReadHeader(in, L, header)) return status;
  if (edit.writeXMP) {
    std::string old;
    if (L->xmpPacketOffset && L->xmpPacketLength) {
      if (uint64_t(L->xmpPacketOffset) + L->xmpPacketLength <= header.size())
        old.assign(reinterpret_cast<const char*>(header.data() + L->xmpPacketOffset), L->xmpPacketLength);
      else
        L->xmpPacketOffset = L->xmpPacketLength = 0;
    }
    if (!KIVJPEGPrepareIPTCPacket(&P, rec, iptc, old, edit.packet)) edit.writeXMP = false;
  }
  std::vector<uint8_t> fresh = header;
  int64_t iccShift = 0;
  if (edit.writeIPTC || edit.writeXMP)
    if (int status = KIVJPEGEditHeaderForIPTC(&P, L, header, edit, fresh, &iccShift)) return status;
  if (!iccSegments.empty()) {
    const int64_t at = int64_t(L->iccInsertionOffset) + iccShift;
    if (at < 2 || uint64_t(at) > fresh.size()) return kKIVBadArgument;
    fresh.insert(fresh.begin() + at, iccSegments.begin(), iccSegments.end());
  }

  WorkFile work(destination);
  {
    OutFile out(work.path());
    if (!out.ok()) return kKIVFileError;
    if (!out.Write(fresh.data(), fresh.size())) return kKIVFileError;
    if (!vtfseek(in, int64_t(L->imageDataOffset), SEEK_SET)) return kKIVFileError;
    std::vector<uint8_t> chunk(kChunk);
    for (;;) {
      uint32_t got = 0;
      vtfread(in, chunk.data(), uint32_t(kChunk), &got);
      if (got == 0) break;
      if (!out.Write(chunk.data(), got)) return kKIVFileError;
      if (got < kChunk) break;
    }
    if (!out.Close()) return kKIVFileError;
  }
  // The copy must hold all of the source's image data.
  int64_t sourceSize = 0, copySize = 0;
  if (!VTFileGetSize(source.c_str(), &sourceSize) || !VTFileGetSize(work.path().c_str(), &copySize) ||
      copySize - int64_t(fresh.size()) != sourceSize - int64_t(L->imageDataOffset))
    return kKIVFileError;
  if (L->hasEOFPrefs || L->prefsDirty) KIVSaveEOFPrefs(&P, rec, work.path().c_str(), 0, nullptr);
  FinishAttributes(source, work.path(), rec);
  if (!work.CommitTo(destination)) return kKIVFileError;
  if (move) FILEDeleteFile(source.c_str());
  return kKIVOK;
}

// Whether the record holds anything an EXIF segment would say of the photo: without
// it a built segment would state only versions and defaults the photo never had.
bool RecordHasExif(KIVImageInfoRec* rec) {
  const KIVExifExposure& c = rec->exifExposure;
  return c.exposureTime != 0 || c.fNumber != 0 || c.exposureProgram || c.isoSpeed || c.exposureBias != 9999 ||
         c.subjectDistance != 0 || c.meteringMode || c.lightSource || c.flash != 32767 || c.focalLength != 0 ||
         !rec->userComment.empty() || !rec->cameraMake.empty() || !rec->cameraModel.empty() ||
         !rec->software.empty() || KIVCaptureTimeIsStated(rec) || KIVHasGPSInfo(rec);
}

// The encoder writes the start of image and its JFIF header, then the Exif segment:
// its TIFF header stands past the segment's marker, length and "Exif\0\0".
constexpr uint64_t kNewExifTIFFHeader = 2 + 18 + 4 + 6;

// The photo's own EXIF as an APP1 segment, as a JPEG source's segment is carried;
// empty when it has none the reader knows or it does not fit a segment.
std::string CarriedExifSegment(const KIVPrefs& P, KIVImageInfoRec* source, int32_t width, int32_t height) {
  EXIFCarriedTree tree;
  if (!EXIFReadSourceTree(source, tree) || tree.Empty()) return std::string();
  EXIFCarriedUpright(tree);
  tree.layoutFileBase = kNewExifTIFFHeader;
  // A JPEG's IFD0 must state a resolution and where its chroma samples sit: where the
  // photo's (a TIFF's, say) gives neither, the new file's own resolution and centred
  // samples, as the encoder writes them.
  const bool be = tree.bigEndian;
  auto has = [&](uint16_t tag) {
    return std::any_of(tree.ifd0.begin(), tree.ifd0.end(), [&](const EXIFCarriedEntry& e) { return e.tag == tag; });
  };
  // (A resolution of zero states none; a unit the photo left out is the inch the value meant.)
  auto states = [&](uint16_t tag) {
    for (const EXIFCarriedEntry& e : tree.ifd0)
      if (e.tag == tag)
        return e.type == kEXIFTypeRational && e.value.size() >= 8 && EXIFGetULong(e.value.data(), be) != 0 &&
               EXIFGetULong(e.value.data() + 4, be) != 0;
    return false;
  };
  if ((!states(282) || !states(283) || P.saveAsResolutionReplacesPhotos) && P.saveAsResolution > 0) {
    std::string rational(8, '\0'), unit(2, '\0');
    EXIFPutULong(rational.data(), uint32_t(P.saveAsResolution), be);
    EXIFPutULong(rational.data() + 4, 1, be);
    EXIFPutUShort(unit.data(), P.resolutionUnit == 2 ? 3 : 2, be);
    EXIFCarriedSet(tree.ifd0, 282, kEXIFTypeRational, 1, rational);
    EXIFCarriedSet(tree.ifd0, 283, kEXIFTypeRational, 1, rational);
    EXIFCarriedSet(tree.ifd0, 296, kEXIFTypeShort, 1, unit);
  } else if (!has(296)) {
    std::string inch(2, '\0');
    EXIFPutUShort(inch.data(), 2, be);
    EXIFCarriedSet(tree.ifd0, 296, kEXIFTypeShort, 1, inch);
  }
  if (!has(531)) {
    std::string centred(2, '\0');
    EXIFPutUShort(centred.data(), 1, be);
    EXIFCarriedSet(tree.ifd0, 531, kEXIFTypeShort, 1, centred);
  }
  // A JPEG's Exif directory must state its versions, the order of its components (the
  // encoder's Y, Cb, Cr), a colour space ("uncalibrated" where the photo's states none:
  // the profile the file embeds tells) and the size of the new pixels.
  if (!tree.exif.empty()) {
    auto hasExif = [&](uint16_t tag) {
      return std::any_of(tree.exif.begin(), tree.exif.end(), [&](const EXIFCarriedEntry& e) { return e.tag == tag; });
    };
    if (!hasExif(0x9000))
      EXIFCarriedSet(tree.exif, 0x9000, kEXIFTypeUndefined, 4, EXIFLowestVersionFor(tree.exif));
    if (!hasExif(0x9101)) EXIFCarriedSet(tree.exif, 0x9101, kEXIFTypeUndefined, 4, std::string("\x01\x02\x03\x00", 4));
    if (!hasExif(0xA000)) EXIFCarriedSet(tree.exif, 0xA000, kEXIFTypeUndefined, 4, "0100");
    if (!hasExif(0xA001)) EXIFCarriedSet(tree.exif, 0xA001, kEXIFTypeShort, 1, std::string("\xFF\xFF", 2));
    std::string w(4, '\0'), h(4, '\0');
    EXIFPutULong(w.data(), uint32_t(std::max(width, 0)), be);
    EXIFPutULong(h.data(), uint32_t(std::max(height, 0)), be);
    EXIFCarriedSet(tree.exif, 0xA002, kEXIFTypeLong, 1, w);
    EXIFCarriedSet(tree.exif, 0xA003, kEXIFTypeLong, 1, h);
  }
  // Its GPS directory must state its version: where the photo's states none, 2.2, as
  // the one built from the record does.
  if (!tree.gps.empty() &&
      std::none_of(tree.gps.begin(), tree.gps.end(), [](const EXIFCarriedEntry& e) { return e.tag == 0; }))
    EXIFCarriedSet(tree.gps, 0, kEXIFTypeByte, 4, std::string("\x02\x02\x00\x00", 4));
  // A segment holds 64 KB: where the tree is larger, a maker note's embedded preview of
  // the old pixels goes first, then the bytes behind and before the note, then the note; the rest
  // of the EXIF still does.
  std::string block = EXIFBuildCarriedBlock(tree);
  if (block.size() + 8 > 65535 && EXIFDropNotePreview(tree)) block = EXIFBuildCarriedBlock(tree);
  if (block.size() + 8 > 65535 && !(tree.makerNoteTail.empty() && tree.makerNoteHead.empty())) {
    tree.makerNoteTail.clear();
    tree.makerNoteHead.clear();
    block = EXIFBuildCarriedBlock(tree);
  }
  if (block.size() + 8 > 65535 && EXIFCarriedRemove(tree.exif, 37500)) block = EXIFBuildCarriedBlock(tree);
  const size_t length = block.size() + 8;
  if (length > 65535) return std::string();
  std::string segment = "\xFF\xE1";
  segment += char((length >> 8) & 0xFF);
  segment += char(length & 0xFF);
  segment.append("Exif\0\0", 6);
  return segment + block;
}

// The photo's own header bytes up to its image data; empty when they cannot be read.
std::string SourceHeader(KIVImageInfoRec* source, const KIVLocalImageInfoRec* L) {
  std::vector<uint8_t> header;
  VTFILE* f = vtfopen(source->GetFullPath().c_str(), "rb", false, true);
  if (!f) return std::string();
  const int status = ReadHeader(f, L, header);
  vtfclose(f);
  return status == kKIVOK ? std::string(header.begin(), header.end()) : std::string();
}

}  // namespace

namespace {

// A JUMBF segment (APP11 "JP"): the instance number its box's pieces share, and
// whether this piece opens a C2PA manifest store (the description box that starts
// the box names it "c2pa", or "cai" as the first manifests did).
struct JUMBFPiece {
  bool jumbf = false;
  uint16_t instance = 0;
  bool opensManifest = false;
};
JUMBFPiece ReadJUMBFPiece(const uint8_t* body, size_t length) {
  JUMBFPiece p;
  // "JP", the instance, the sequence, then the box: its length and "jumb", and the
  // description box: its length, "jumd", a 16-byte type, the toggles and (when
  // toggle 2 is set) its label.
  if (length < 8 || body[0] != 'J' || body[1] != 'P') return p;
  p.jumbf = true;
  p.instance = uint16_t((body[2] << 8) | body[3]);
  const uint32_t sequence = (uint32_t(body[4]) << 24) | (uint32_t(body[5]) << 16) | (uint32_t(body[6]) << 8) | body[7];
  constexpr size_t kLabel = 8 + 8 + 8 + 16 + 1;
  if (sequence != 1 || length < kLabel + 4 || std::memcmp(body + 12, "jumb", 4) != 0 ||
      std::memcmp(body + 20, "jumd", 4) != 0 || !(body[kLabel - 1] & 0x02))
    return p;
  const char* label = reinterpret_cast<const char*>(body + kLabel);
  p.opensManifest = std::memcmp(label, "c2pa", 4) == 0 || std::memcmp(label, "cai\0", 4) == 0;
  return p;
}

bool StartsWith(const uint8_t* body, size_t length, const char* id, size_t idLength) {
  return length >= idLength && std::memcmp(body, id, idLength) == 0;
}

// Whether a new file of the photo's pixels leaves out this APP segment: the new file
// builds its own (JFIF, EXIF, XMP and its extension, the ICC profile, the Photoshop
// block), or it tells of the photo's own pixels or JPEG stream, which the new file
// does not have. Every other segment is the photo's metadata and goes with it.
bool LeftOutOfANewFile(uint8_t code, const uint8_t* body, size_t length) {
  static const struct {
    uint8_t code;
    const char* id;
    size_t length;
  } kLeftOut[] = {
      {0xE0, "JFIF\0", 5},          // the new file's own header
      {0xE0, "JFXX\0", 5},          // the thumbnail of the old pixels
      {0xE0, "AVI1", 4},            // a motion-JPEG frame's field coding
      {0xE1, "Exif\0", 5},          // built anew
      {0xE1, "http://ns.adobe.com/", 20},  // XMP and its extension, written from the packet
      {0xE1, "XMP\0", 4},
      {0xE2, "ICC_PROFILE\0", 12},  // built anew
      {0xE2, "MPF\0", 4},           // the places of further images in the old file
      {0xE6, "NITF\0", 5},          // the old stream's image header (blocks, coding, bit depth)
      {0xE8, "SPIFF\0", 6},         // the old stream's header (size, colour space, compression)
      {0xEB, "HDR_RI", 6},          // the ratio image of the old pixels' high dynamic range
      {0xED, "Photoshop 3.0\0", 14},  // built anew
      {0xEE, "Adobe", 5},           // the old stream's colour transform
      {0xEF, "Q ", 2},              // the quality the old stream was coded at
  };
  for (const auto& c : kLeftOut)
    if (code == c.code && StartsWith(body, length, c.id, c.length)) return true;
  return false;
}

}  // namespace

std::string KIVJPEGCarriedAPPSegments(const uint8_t* h, size_t size) {
  std::string out;
  if (!h || size < 4 || h[0] != 0xFF || h[1] != 0xD8) return out;
  // A C2PA manifest holds the digest of the old file's bytes: it would state a false
  // provenance of a new one. Its pieces share the instance number of the first.
  std::set<uint16_t> manifests;
  size_t at = 2;
  while (at + 4 <= size && h[at] == 0xFF) {
    const uint8_t code = h[at + 1];
    if (code == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // no length of their own
      at += 2;
      continue;
    }
    if (code == 0xDA || code == 0xD9) break;
    const size_t length = (size_t(h[at + 2]) << 8) | h[at + 3];
    if (length < 2 || at + 2 + length > size) break;
    const uint8_t* body = h + at + 4;
    const size_t bodyLength = length - 2;
    bool carried = code >= 0xE0 && code <= 0xEF && !LeftOutOfANewFile(code, body, bodyLength);
    if (carried && code == 0xEB) {
      const JUMBFPiece piece = ReadJUMBFPiece(body, bodyLength);
      if (piece.opensManifest) manifests.insert(piece.instance);
      if (piece.jumbf && manifests.count(piece.instance)) carried = false;
    }
    if (carried) out.append(reinterpret_cast<const char*>(h + at), 2 + length);
    at += 2 + length;
  }
  return out;
}

int KIVJPEGCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destination, bool writeMetadata,
                    IPTCRec* iptc, bool move) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !destination || !*destination || (writeMetadata && !iptc)) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs& P = prefs ? *prefs : defaults;
    KIVJPEGIPTCEdit edit;
    if (writeMetadata) {
      edit.writeIPTC = P.standardAddIPTC || (L->iptcDataOffset && L->iptcDataLength);
      edit.writeXMP = P.standardAddEmbeddedXMP || (L->xmpPacketOffset && L->xmpPacketLength);
    }

    std::string iccSegments;
    if (rec->profileKind != 1 && L->iccInsertionOffset &&
        (rec->embedProfileOnCopy || (L->isUntouchedCameraFile && P.embedICCProfilesDuringCopy))) {
      uint8_t* data = nullptr;
      uint32_t length = 0;
      bool owned = false;
      if (KIVLoadICCProfile(&P, rec, &data, &length, &owned, true) == kKIVOK && data && length)
        iccSegments = KIVJPEGBuildICCSegments(data, length);
      if (owned) std::free(data);
    }

    const std::string source = rec->GetFullPath();
    if (!edit.writeIPTC && !edit.writeXMP && iccSegments.empty()) {
      const int status = move ? FILEMoveFile(source.c_str(), destination) : FILECopyFile(source.c_str(), destination);
      if (status == 0 && (L->hasEOFPrefs || L->prefsDirty)) {
        KIVNoteCopyRewritten();
        KIVSaveEOFPrefs(&P, rec, destination, 0, nullptr);
      }
      return status;
    }

    if (edit.writeIPTC) {
      const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(P);
      uint8_t* iim = nullptr;
      uint32_t iimLength = 0;
      if (int err = IPTCPackRecToBinary(&coding, iptc, &iim, &iimLength, false)) return err;
      if (!iim || !iimLength) {
        std::free(iim);
        return kKIVOutOfMemory;
      }
      edit.iim.assign(reinterpret_cast<const char*>(iim), iimLength);
      std::free(iim);
    }
    edit.copyrighted = iptc && !iptc->copyrightNotice.empty();
    // Against the record the source was read with, where there is one.
    edit.copyrightChanged = edit.copyrighted && (!rec->iptc || rec->iptc->copyrightNotice != iptc->copyrightNotice);
    KIVNoteCopyRewritten();
    return CopyWithEdits(P, rec, L, destination, edit, iptc, iccSegments, move);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVJPEGCopyFile()");
    return kKIVException;
  }
}

int KIVJPEGSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* source, KIVBitmapBase* bitmap,
                            KIVBitmapBase* thumbnail, const char* path, int quality, int32_t sizeLimit,
                            bool chroma2x2, IPTCRec* iptc, bool, bool, int16_t profileKind) {
  if (!source || !bitmap || !path || !*path) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs& P = prefs ? *prefs : defaults;
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(source);
    const bool jpegSource = KIVIsJPEGImage(source);

    std::string exif;
    if (P.preserveExif && L) {
      if (jpegSource) {
        if (L->exifSegmentOffset && L->exifSegmentSize >= 4)
          if (VTFILE* f = vtfopen(source->GetFullPath().c_str(), "rb", false, true)) {
            std::string bytes(L->exifSegmentSize, '\0');
            uint32_t got = 0;
            if (vtfseek(f, L->exifSegmentOffset, SEEK_SET) && vtfread(f, bytes.data(), L->exifSegmentSize, &got) &&
                got == L->exifSegmentSize && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xE1) {
              exif = bytes;
              // (A place its maker note counts from the file's start moves with the segment.)
              // (And a preview it places behind the image data, which the new file does not hold, goes.)
              if (exif.size() > 10) {
                std::string block = exif.substr(10);
                const bool shifted = EXIFShiftNoteFilePlaces(block, uint64_t(L->exifSegmentOffset) + 10, kNewExifTIFFHeader);
                if (EXIFDropOuterNotePreview(block) || shifted) exif = exif.substr(0, 10) + block;
              }
            }
            vtfclose(f);
          }
      } else if (const std::string carried = CarriedExifSegment(P, source, bitmap->width, bitmap->height);
                 !carried.empty()) {
        exif = carried;
      } else if (RecordHasExif(source)) {
        // The pixels are written as shown: upright and unmirrored, and at the bitmap's size.
        const int16_t rotation = source->rotation;
        const bool mirrored = source->mirrored;
        const int32_t width = L->previewJPEGWidth, height = L->previewJPEGHeight;
        source->rotation = 0;
        source->mirrored = false;
        L->previewJPEGWidth = bitmap->width;
        L->previewJPEGHeight = bitmap->height;
        uint8_t* block = nullptr;
        size_t length = 0;
        if (KIVBasicJPEGBuildExif(&P, source, &block, &length) == kKIVOK && block)
          exif.assign(reinterpret_cast<char*>(block), length);
        std::free(block);
        source->rotation = rotation;
        source->mirrored = mirrored;
        L->previewJPEGWidth = width;
        L->previewJPEGHeight = height;
      }
    }

    // The photo's own IIM blocks with the record's changes in them (carried whether or
    // not new files get one), each in a Photoshop segment of its own as the photo
    // held them; the record's with the resolution and the copyright flag.
    std::string photoshop;
    const KIVNewFileIIMBlocks iim = KIVNewFileIIMAll(&P, source, iptc, P.standardAddEmbeddedXMP);
    if (!iim.blocks.empty() && (P.standardAddIPTC || iim.photosOwn))
      for (size_t i = 0; i < iim.blocks.size(); ++i) {
        const std::string& block = iim.blocks[i];
        if (i != iim.record) {
          const std::string segment = KIVNewFileIIMSegment(block);
          if (segment.empty())
            SKLog("KIVJPEGSaveBitmapAsFile(): an IIM block of %zu bytes does not fit a segment", block.size());
          photoshop += segment;
          continue;
        }
        void* out = nullptr;
        uint32_t size = 0;
        if (PSDCreateResourcesWithFlag(block.data(), uint32_t(block.size()), KIVNewFileCopyrightFlag(source, iptc),
                                       P.resolutionUnit, P.saveAsResolution, nullptr, 0, nullptr, 0,
                                       kPSDCreateAPP13Segment, &out, &size) == 0 &&
            out) {
          photoshop.append(static_cast<char*>(out), size);
        }
        std::free(out);
      }

    std::string xmp, xmpExtension;
    if (P.standardAddEmbeddedXMP && iptc) {
      // The photo's own packet with the record in it; a new one where it has none or it does not fit.
      std::string packet = KIVNewFileXMPPacket(&P, source, iptc, false);
      // Too large for one segment: its largest properties go into extended XMP, as a
      // JPEG holds such a packet, rather than lost.
      std::string split, extension, guid;
      if (packet.size() + 33 > kMaxSegmentSize && XMPSplitExtension(packet, kMaxSegmentSize - 33, split, extension, guid)) {
        packet.swap(split);
        xmpExtension = ExtendedXMPSegments(extension, guid);
      }
      if (packet.size() + 33 > kMaxSegmentSize) {
        uint8_t* fresh = nullptr;
        uint32_t length = 0;
        packet.clear();
        if (XMPUpdateIPTC(&P, &fresh, &length, source, iptc, true, 0, true, true) && fresh && length) {
          const void* zero = std::memchr(fresh, 0, length);
          packet.assign(reinterpret_cast<char*>(fresh), zero ? size_t(static_cast<const uint8_t*>(zero) - fresh) : length);
        }
        std::free(fresh);
      }
      const size_t n = packet.size();
      if (n && n + 33 <= kMaxSegmentSize) {
        xmp = "\xFF\xE1";
        xmp += char(((n + 31) >> 8) & 0xFF);
        xmp += char((n + 31) & 0xFF);
        xmp.append(kXMPNamespace, 28);
        xmp += '\0';
        xmp += packet;
        // The extended XMP the packet names goes with it as the photo holds it (its
        // GUID is the digest of those bytes).
        std::string extension;
        if (!xmpExtension.empty())
          xmp += xmpExtension;
        else if (const std::string guid = XMPExtensionGUID(packet);
                 !guid.empty() && jpegSource && KIVJPEGExtendedXMP(source, guid, &extension, nullptr))
          xmp += extension;
      }
    }

    std::string icc;
    if (profileKind >= 2 && profileKind <= 5) {
      const uint8_t* data = nullptr;
      uint32_t length = 0;
      if (KIVGetBuiltInProfile(profileKind, &data, &length) == kKIVOK && data && length && length < kICCSingleLimit)
        icc = KIVJPEGBuildICCSegments(data, length);
    } else {
      uint8_t* data = nullptr;
      uint32_t length = 0;
      bool owned = false;
      if (KIVLoadICCProfile(&P, source, &data, &length, &owned, true) == kKIVOK && data && length &&
          length < kICCSingleLimit && KIVProfileDescribesRGB(data, length))
        icc = KIVJPEGBuildICCSegments(data, length);
      if (owned) std::free(data);
    }

    // The photo's own metadata segments go behind the profile, in the order it had them;
    // its APP0 ones right behind the JFIF header, as JFIF places its extensions (a
    // Canon heap there is then read where its own offsets point, not at the EXIF's).
    if (P.preserveExif && jpegSource && L) {
      const std::string header = SourceHeader(source, L);
      const std::string carried =
          KIVJPEGCarriedAPPSegments(reinterpret_cast<const uint8_t*>(header.data()), header.size());
      std::string app0;
      for (size_t at = 0; at + 4 <= carried.size();) {
        const size_t whole = 2 + ((size_t(uint8_t(carried[at + 2])) << 8) | uint8_t(carried[at + 3]));
        (uint8_t(carried[at + 1]) == 0xE0 ? app0 : icc).append(carried, at, whole);
        at += whole;
      }
      exif = app0 + exif;
    }
    const std::string blocks[4] = {exif, photoshop, xmp, icc};
    KIVJPEGMarkerSegment markers[4];
    for (int i = 0; i < 4; ++i) {
      markers[i].data = blocks[i].empty() ? nullptr : reinterpret_cast<const uint8_t*>(blocks[i].data());
      markers[i].length = uint32_t(blocks[i].size());
    }
    const std::string destination = path;
    WorkFile work(destination);
    if (int status = KIVBasicJPEGSaveBitmap(bitmap, work.path().c_str(), quality, sizeLimit, false, chroma2x2, true,
                                            markers))
      return status;
    if (!SetJFIFDensity(work.path(), P.resolutionUnit, P.saveAsResolution)) return kKIVFileError;
    // Another program's block at the photo's end goes at the new file's end.
    if (!KIVAppendNewFileTrailer(
            work.path(), KIVNewFileTrailer(source, KIVNewFileHasSamePixels(source, bitmap->width, bitmap->height))))
      return kKIVFileError;
    if (!work.CommitTo(destination)) return kKIVFileError;
    if (jpegSource) KIVBasicJPEGUpdateWrittenFile(&P, path, source, thumbnail, false, false);
    return kKIVOK;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVJPEGSaveBitmapAsFile()");
    return kKIVException;
  }
}

bool KIVJPEGExtendedXMP(KIVImageInfoRec* source, const std::string& guid, std::string* segments, std::string* text) {
  if (!source || guid.size() != 32 || !KIVIsJPEGImage(source)) return false;
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(source);
  if (!L) return false;
  try {
    VTFILE* in = vtfopen(source->GetFullPath().c_str(), "rb", false, true);
    if (!in) return false;
    std::vector<uint8_t> header;
    const int status = ReadHeader(in, L, header);
    vtfclose(in);
    if (status != kKIVOK) return false;
    // Each piece: GUID, the whole text's length and the piece's place in it.
    struct Piece {
      uint32_t offset;
      size_t at, size;
    };
    std::vector<Piece> pieces;
    std::string found;
    uint32_t whole = 0;
    constexpr size_t kHead = 4 + sizeof kXMPExtensionID + 32 + 8;
    for (size_t pos = L->soiOffset + 2; pos + 4 <= header.size();) {
      if (header[pos] != 0xFF) break;
      const uint8_t code = header[pos + 1];
      if (code == 0xFF) {  // a fill byte
        ++pos;
        continue;
      }
      if (code == 0xDA || code == 0xD9) break;
      const size_t length = (size_t(header[pos + 2]) << 8) | header[pos + 3];
      if (length < 2 || pos + 2 + length > header.size()) break;
      if (code == 0xE1 && length + 2 >= kHead &&
          std::memcmp(header.data() + pos + 4, kXMPExtensionID, sizeof kXMPExtensionID) == 0 &&
          std::memcmp(header.data() + pos + 4 + sizeof kXMPExtensionID, guid.data(), 32) == 0) {
        const uint8_t* lengths = header.data() + pos + 4 + sizeof kXMPExtensionID + 32;
        const uint32_t total = BigEndian32(lengths), offset = BigEndian32(lengths + 4);
        if (whole && total != whole) return false;
        whole = total;
        pieces.push_back({offset, pos + kHead, length + 2 - kHead});
        found.append(reinterpret_cast<const char*>(header.data() + pos), length + 2);
      }
      pos += 2 + length;
    }
    if (pieces.empty() || whole == 0) return false;
    // The pieces must make the whole text, each byte once.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    std::string assembled;
    for (const Piece& p : pieces) {
      if (p.offset != assembled.size()) return false;
      assembled.append(reinterpret_cast<const char*>(header.data() + p.at), p.size);
    }
    if (assembled.size() != whole) return false;
    if (segments) segments->swap(found);
    if (text) text->swap(assembled);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
