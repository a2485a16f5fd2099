#include "KIV/Formats/KIVProxy.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/Records/KIVImageInfo.h"
#include "KIV/Records/KIVPlugin.h"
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

int KIVProxySaveImagePrefs(KIVPrefs*, KIVImageInfoRec*) { return kKIVOK; }

int KIVProxyDrawPlaceholder(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!rec || !bitmap) return kKIVBadArgument;
  // A photo of a type the program does not read says so, not only its extension.
  const std::string unlisted = UnlistedPhotoType(rec->GetFullPath());
  const std::string label = unlisted.empty() ? Label(rec) : unlisted + " photos are not supported";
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
