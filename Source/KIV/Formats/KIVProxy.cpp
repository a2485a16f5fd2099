#include "KIV/Formats/KIVProxy.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPRead.h"
#include "Settings/PreferencesFileHandling.h"

namespace {

// The program's own data files, never shown as photos.
const char* const kRefusedNames[] = {".skarrangement.dat", ".SK_lock", "SK.lock", ".skingest.dat"};

std::string Label(const KIVImageInfoRec* rec) {
  std::string label = PathUtils::GetExtension(rec->fileName);
  if (label.empty()) return "???";
  const bool upper = GetFileHandlingSettings().useUppercaseExtensions;
  for (char& c : label) c = char(upper ? std::toupper(uint8_t(c)) : std::tolower(uint8_t(c)));
  return label;
}

// The photo types the peers read and the image library's format table does not list,
// known by their first bytes; empty for any other file.
std::string UnlistedPhotoType(const std::string& path) {
  uint8_t h[32] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  const size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (n >= 12 && std::memcmp(h + 4, "ftypcrx ", 8) == 0) return "CR3";
  if (n >= 6 && std::memcmp(h, "8BPS\0\2", 6) == 0) return "PSB";
  if (n >= 4 && (std::memcmp(h, "II+\0", 4) == 0 || std::memcmp(h, "MM\0+", 4) == 0)) return "BigTIFF";
  if (n >= 4 && std::memcmp(h, "\0MRM", 4) == 0) return "MRW";
  // Kyocera's raw keeps its make back to front at 25.
  if (n >= 32 && std::memcmp(h + 25, "ARECOYK", 7) == 0) return "Kyocera RAW";
  return "";
}

// Reads of a file at places; false past its end or on a failed read.
class Places {
 public:
  explicit Places(const std::string& path) : mFile(std::fopen(path.c_str(), "rb")) {
    if (mFile && fseeko(mFile, 0, SEEK_END) == 0) mSize = uint64_t(ftello(mFile));
  }
  ~Places() {
    if (mFile) std::fclose(mFile);
  }
  Places(const Places&) = delete;
  Places& operator=(const Places&) = delete;
  bool Open() const { return mFile != nullptr; }
  uint64_t Size() const { return mSize; }
  bool At(uint64_t offset, void* out, size_t n) {
    return mFile && offset <= mSize && n <= mSize - offset && fseeko(mFile, off_t(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, n, mFile) == n;
  }

 private:
  FILE* mFile;
  uint64_t mSize = 0;
};

uint32_t Get32(const uint8_t* b, bool be) {
  return be ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
            : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}
uint16_t Get16(const uint8_t* b, bool be) { return be ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]); }

// A box's or chunk's name in quotes when it is four printable characters.
std::string Named(const uint8_t* id, const char* what) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return std::string("a ") + what;
  return std::string("its '") + std::string(reinterpret_cast<const char*>(id), 4) + "' " + what;
}

std::string PastTheEnd(const std::string& what, uint64_t at, uint64_t end, uint64_t size,
                       const char* of = "the file") {
  return what + " at byte " + std::to_string(at) + " runs " + std::to_string(end - size) + " bytes past the end of " + of;
}

// What is broken in a TIFF: its header and first directory.
std::string TIFFDamage(Places& f, const uint8_t* h) {
  const bool be = h[0] == 'M';
  if (Get16(h + 2, be) == 43) {
    // BigTIFF: 8-byte offsets, stated at 4.
    const uint16_t width = Get16(h + 4, be);
    return width == 8 ? "" : "its BigTIFF header gives offsets of " + std::to_string(width) + " bytes, not 8";
  }
  const uint32_t ifd = Get32(h + 4, be);
  if (ifd < 8) return "its first directory lies inside its header";
  uint8_t c[2];
  if (!f.At(ifd, c, 2)) return "its first directory lies past the end of the file";
  const uint16_t count = Get16(c, be);
  if (count == 0) return "its first directory is empty";
  const uint64_t end = uint64_t(ifd) + 2 + 12ull * count;
  if (end > f.Size()) return PastTheEnd("its first directory", ifd, end, f.Size());
  return "";
}

// A brand of the movies the library reads; a CR3, HEIF or sound file shares the box
// layout but is none of them.
bool MovieBrand(const uint8_t* brand) {
  static const char* const kBrands[] = {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42",
                                        "avc1", "M4V ", "MSNV", "qt  "};
  for (const char* b : kBrands)
    if (std::memcmp(brand, b, 4) == 0) return true;
  return false;
}

// What is broken in an ISO movie (MP4, MOV): its top-level boxes and its movie box.
std::string MovieDamage(Places& f) {
  bool movie = false;
  for (uint64_t at = 0; at + 8 <= f.Size();) {
    uint8_t b[16];
    if (!f.At(at, b, 8)) return "";
    uint64_t size = Get32(b, true);
    if (size == 1) {
      if (!f.At(at + 8, b + 8, 8)) return PastTheEnd(Named(b + 4, "box"), at, at + 16, f.Size());
      size = uint64_t(Get32(b + 8, true)) << 32 | Get32(b + 12, true);
    } else if (size == 0) {
      size = f.Size() - at;  // to the end of the file
    }
    if (std::memcmp(b + 4, "moov", 4) == 0) movie = true;
    if (size < 8) return Named(b + 4, "box") + " at byte " + std::to_string(at) + " is smaller than its header";
    if (size > f.Size() - at) return PastTheEnd(Named(b + 4, "box"), at, at + size, f.Size());
    at += size;
  }
  return movie ? "" : "it holds no movie box ('moov')";
}

// What is broken in an AVI: its RIFF chunk and the chunks in it.
std::string AVIDamage(Places& f, const uint8_t* h) {
  const uint64_t riffEnd = 8 + uint64_t(Get32(h + 4, false));
  if (riffEnd > f.Size()) return PastTheEnd("its RIFF chunk", 0, riffEnd, f.Size());
  for (uint64_t at = 12; at + 8 <= riffEnd;) {
    uint8_t c[8];
    if (!f.At(at, c, 8)) return "";
    const uint64_t end = at + 8 + Get32(c + 4, false);
    if (end > riffEnd) return PastTheEnd(Named(c, "chunk"), at, end, riffEnd, "its RIFF chunk");
    at = end + (end & 1);
  }
  return "";
}

}  // namespace

std::string KIVProxyUnlistedTypeName(const std::string& path) {
  static const struct {
    const char* label;
    const char* name;
  } kNames[] = {{"CR3", "Canon CR3"},     {"PSB", "Photoshop large document (PSB)"}, {"BigTIFF", "BigTIFF"},
                {"MRW", "Minolta MRW"}, {"Kyocera RAW", "Kyocera raw"}};
  const std::string label = UnlistedPhotoType(path);
  for (const auto& n : kNames)
    if (label == n.label) return n.name;
  return label;
}

namespace {

// The bytes of a file that is an XMP packet (a sidecar standing alone), empty for
// any other file: after an optional byte-order mark and blanks, a packet, its
// envelope or an RDF element begins.
std::string XMPPacketText(const std::string& path) {
  constexpr size_t kLongest = 16u << 20;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  // Its beginning first: the rest is read only for a packet.
  std::string text(256, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size() && std::isspace(uint8_t(text[at]))) ++at;
  bool packet = false;
  for (const char* start : {"<?xpacket", "<x:xmpmeta", "<rdf:RDF"})
    packet = packet || text.compare(at, std::strlen(start), start) == 0;
  if (packet) {
    char chunk[65536];
    for (size_t n; text.size() <= kLongest && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  }
  std::fclose(f);
  return packet && text.size() <= kLongest ? text : std::string();
}

}  // namespace

std::string KIVProxyDamagedType(const std::string& path) {
  Places f(path);
  uint8_t h[16] = {};
  if (!f.Open() || !f.At(0, h, std::min<uint64_t>(sizeof h, f.Size()))) return "";
  std::string type, damage;
  if (f.Size() >= 8 && (std::memcmp(h, "II", 2) == 0 || std::memcmp(h, "MM", 2) == 0) &&
      (Get16(h + 2, h[0] == 'M') == 42 || Get16(h + 2, h[0] == 'M') == 43)) {
    // A raw type built on TIFF goes by the name the file bears, as a movie's does.
    static const char* const kTIFFRaws[] = {"NEF", "NRW", "CR2", "ARW", "SR2", "SRF", "PEF", "DNG", "ORF",
                                            "ERF", "SRW", "MOS", "IIQ", "3FR", "DCR", "KDC", "MEF", "RWL"};
    const std::string ext = PathUtils::GetExtension(path);
    type = "TIFF";
    for (const char* raw : kTIFFRaws)
      if (strcasecmp(ext.c_str(), raw) == 0) type = raw;
    damage = TIFFDamage(f, h);
  } else if (f.Size() >= 12 && std::memcmp(h + 4, "ftyp", 4) == 0 && MovieBrand(h + 8)) {
    // Both kinds share the box layout: the name the file bears, else its brand's.
    const std::string ext = PathUtils::GetExtension(path);
    type = strcasecmp(ext.c_str(), "mov") == 0   ? "MOV"
           : strcasecmp(ext.c_str(), "mp4") == 0 ? "MP4"
           : std::memcmp(h + 8, "qt  ", 4) == 0  ? "MOV"
                                                 : "MP4";
    damage = MovieDamage(f);
  } else if (f.Size() >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "AVI ", 4) == 0) {
    type = "AVI";
    damage = AVIDamage(f, h);
  }
  if (damage.empty()) return "";
  return type + " (damaged: " + damage + ")";
}

int KIVProxyProbeFile(KIVPrefs*, VTFILE*, const char* path, bool* accepts) {
  if (!path || !accepts) return kKIVBadArgument;
  const std::string name = PathUtils::GetLastPathComponent(path);
  *accepts = true;
  for (const char* refused : kRefusedNames)
    if (strcasecmp(name.c_str(), refused) == 0) *accepts = false;
  return kKIVOK;
}

int KIVProxyGetImageInfo(KIVPrefs*, KIVImageInfoRec* rec, VTFILE*) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  L->isColor = true;
  L->imageWidth = L->previewWidth = L->mainWidth = kKIVProxyWidth;
  L->imageHeight = L->previewHeight = L->mainHeight = kKIVProxyHeight;
  // A sidecar standing alone is dated by the shot it describes, as its photo would be.
  const std::string packet = XMPPacketText(rec->GetFullPath());
  if (!packet.empty()) {
    IPTCRec described;
    IPTCClearDateCreated(&described);  // a new record holds today's date
    if (IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, false, &described) &&
        IPTCHasDateCreated(&described))
      IPTCGetDateCreated(&described, L->captureDate);
  }
  return kKIVOK;
}

// Nothing is written into a kind shown through a stand-in: no success without a write.
int KIVProxySaveImagePrefs(KIVPrefs*, KIVImageInfoRec*) { return kKIVBadArgument; }

int KIVProxyDrawPlaceholder(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!rec || !bitmap) return kKIVBadArgument;
  // A photo of a type the program does not read says so, not only its extension; one
  // whose header names a type it reads says which, and what is damaged.
  const std::string damaged = KIVProxyDamagedType(rec->GetFullPath());
  const std::string unlisted = damaged.empty() ? UnlistedPhotoType(rec->GetFullPath()) : "";
  const std::string label = !damaged.empty()    ? damaged
                            : !unlisted.empty() ? unlisted + " photos are not supported"
                                                : Label(rec);
  int32_t w = rec->imageWidth > 0 ? rec->imageWidth : kKIVProxyWidth;
  int32_t h = rec->imageHeight > 0 ? rec->imageHeight : kKIVProxyHeight;
  KIVFitSize(w, h, targetSize > 0 ? targetSize : kKIVProxyWidth);
  if (bitmap->CreateNoThrow(w > 0 ? w : 1, h > 0 ? h : 1, 24, bitmap->profileID) != kKIVOK) return kKIVNoThumbnail;
  bitmap->DrawProxyImage(label);
  return kKIVOK;
}

int KIVProxyLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool) {
  return KIVProxyDrawPlaceholder(prefs, rec, bitmap, rec ? rec->imageWidth : 0);
}

int KIVProxyLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return KIVProxyDrawPlaceholder(prefs, rec, bitmap, targetSize);
}

int KIVProxyCopyFile(KIVPrefs*, KIVImageInfoRec* rec, const char* destinationPath, bool, IPTCRec*, bool move) {
  if (!rec || !destinationPath) return kKIVBadArgument;
  const std::string source = rec->GetFullPath();
  const int status = move ? FILEMoveFile(source.c_str(), destinationPath) : FILECopyFile(source.c_str(), destinationPath);
  return status == 0 ? kKIVOK : kKIVFileError;
}

int KIVProxyPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  if (int status = KIVFillPluginInfoRow(kKIVProxyIndex, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVPluginGenericInit;
  procs->ProbeFile = KIVProxyProbeFile;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->GetImageInfo = KIVProxyGetImageInfo;
  procs->SaveImagePrefs = KIVProxySaveImagePrefs;
  procs->HaveThumbnail = KIVPluginAlwaysYes;
  procs->LoadThumbnail = KIVProxyDrawPlaceholder;
  procs->LoadHighQualityThumbnail = KIVProxyDrawPlaceholder;
  procs->CanPreview = KIVPluginAlwaysYes;
  procs->CanExtractPreview = KIVPluginAnswerFalse;
  procs->CanRender = KIVPluginAnswerFalse;
  procs->LoadImage = KIVProxyLoadImage;
  procs->LoadImageScaled = KIVProxyLoadImageScaled;
  procs->ExtractPreview = KIVPluginUnsupported;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->LoadIPTCBlock = KIVPluginUnsupported;
  procs->LoadXMPPacket = KIVPluginUnsupported;
  procs->CanMaskUnmask = KIVPluginCannotMaskUnmask;
  procs->MaskUnmask = KIVPluginUnsupported;
  procs->CopyFile = KIVProxyCopyFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}
