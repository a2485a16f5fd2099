// The module table: one row per format module, in registration order. This is the
// one place that lists the modules; each registration function copies its row.
#include <cstring>

#include "Records/KIVPlugin.h"

namespace {

// One module's row before it becomes a KIVPluginInfo. The columns are filled by position, so a
// field added or moved here must be added or moved in every row of kRows and handled in
// KIVFillPluginInfoRow.
struct ModuleRow {
  // Four characters plus the terminator; shorter codes are padded with spaces, as in "BMP " and
  // "PEF ", to keep the width.
  char type[5];
  char mac[5];
  char kind[5];
  const char* name;
  // Entries a row leaves out are null, and the copy loop skips them; the proxy row has none at
  // all.
  const char* extensions[3];  // in the module table's order; placed by length below
  // The lowest wins. The three rows with 1 all claim ".tif", which puts them ahead of the TIFF
  // row's 2 for the same extension.
  int32_t priority;
  uint32_t capabilities;
  int16_t mode;
  bool probe;
  bool decisive;
  bool reload;
};

// The capability column's sets, each a family of formats.
// A bitmap the library decodes, rotates, crops, tags and shows.
constexpr uint32_t kStill = kKIVCanRotate | kKIVCanCrop | kKIVCanTag | kKIVMayHaveSounds | kKIVShowsThumbnail |
                            kKIVPreviewable | kKIVDecodable;
// The still sets build on one another, so a flag added to kStill also reaches this set,
// kStillSaves and kStillCopiesMetadata.
constexpr uint32_t kStillWithMetadata = kStill | kKIVIPTCInFile | kKIVXMPInFile;
constexpr uint32_t kStillSaves = kStillWithMetadata | kKIVSavesBitmaps;
constexpr uint32_t kStillCopiesMetadata = kStillSaves | kKIVCopyWritesMetadata;
// Shown from its preview only, never decoded.
constexpr uint32_t kPreviewOnly = kKIVShowsThumbnail | kKIVPreviewable | kKIVNeverDecodable;
// Unlike the stills, movies carry no rotate flag and have IPTC but not XMP in the file.
constexpr uint32_t kMovie =
    kKIVCanCrop | kKIVCanTag | kKIVIPTCInFile | kKIVShowsThumbnail | kKIVPreviewable | kKIVDecodable | kKIVMovie;
// A camera raw, shown from its embedded preview.
constexpr uint32_t kRaw =
    kKIVCanRotate | kKIVCanCrop | kKIVCanTag | kKIVMayHaveSounds | kKIVShowsThumbnail | kKIVRawPreview | kKIVCameraRaw;
constexpr uint32_t kRawWithIPTC = kRaw | kKIVIPTCInFile;
constexpr uint32_t kRawWithXMP = kRawWithIPTC | kKIVXMPInFile;
// Clears one bit of kRawWithIPTC, so later changes to that set still carry over here.
constexpr uint32_t kRawNoCrop = kRawWithIPTC & ~kKIVCanCrop;

// A row's position is its module index, so the order must match the registration order in the
// header, with the proxy at kKIVProxyIndex. A surplus row fails to compile, but a lacking one does
// not: the last entry would be zero-filled and its null name would reach strncpy.
constexpr ModuleRow kRows[kKIVModuleCount] = {
    {"JPEG", "JPEG", "STIL", "JPEG", {".jpg", ".jpe", ".jpeg"}, 2, kStillCopiesMetadata, 1, false, true, false},
    {"TIFF", "TIFF", "STIL", "TIFF", {".tif", ".tiff"}, 2, kStillSaves, 1, true, false, true},
    {"APSD", "8BPS", "STIL", "Photoshop", {".psd"}, 2, kStillCopiesMetadata, 1, false, true, true},
    {"WBMP", "BMP ", "STIL", "Windows Bitmap", {".bmp"}, 2, kStill, 4, false, true, true},
    {"PICT", "PICT", "STIL", "Mac PICT", {".pct", ".pict"}, 2, kStill, 4, false, true, true},
    {"GIFf", "GIFf", "STIL", "GIF", {".gif"}, 2, kStill, 4, false, true, true},
    {"PNGf", "PNGf", "STIL", "Portable Network Graphic", {".png"}, 2, kStillWithMetadata, 1, false, true, false},
    {"TPIC", "TPIC", "STIL", "Targa", {".tga"}, 2, kStill, 4, false, true, true},
    {"EPSF", "EPSF", "STIL", "EPS-TIFF", {".eps", ".epsf"}, 2, kPreviewOnly, 4, false, true, false},
    {"MooV", "MooV", "VIDO", "QuickTime Movie", {".mov"}, 2, kMovie, 3, false, true, false},
    {"WAVI", "VfW ", "VIDO", "AVI Movie", {".avi"}, 2, kMovie, 3, false, true, false},
    {"MPEG", "mpeg", "VIDO", "MPEG1/MPEG2 Movie", {".mpg", ".mpeg"}, 2, kMovie, 3, false, true, false},
    {"MPG4", "mpg4", "VIDO", "MPEG4 Movie", {".mp4", ".mpg4"}, 2, kMovie, 3, false, true, false},
    {"NNEF", "NEF ", "STIL", "Nikon RAW", {".nef"}, 2, kRawWithXMP, 2, false, true, false},
    {"NNRW", "NRW ", "STIL", "Nikon RAW", {".nrw"}, 2, kRawWithXMP, 2, false, true, false},
    {"C1DT", "C1DT", "STIL", "Canon 1D TIFF RAW", {".tif"}, 1, kRawWithXMP, 2, true, false, false},
    {"P1RT", "P1RT", "STIL", "PhaseOne TIFF RAW", {".tif", ".tiff"}, 1, kRawWithIPTC, 2, true, false, false},
    {"CCRW", "CRW ", "STIL", "Canon CRW RAW", {".crw"}, 2, kRaw, 3, false, true, false},
    {"CCR2", "CR2 ", "STIL", "Canon CR2 RAW", {".cr2"}, 2, kRawWithXMP, 2, false, true, false},
    {"FRAF", "RAF ", "STIL", "Fuji RAW", {".raf"}, 2, kRaw, 3, false, true, false},
    {"OORF", "OORF", "STIL", "Olympus RAW", {".orf"}, 2, kRawWithXMP, 2, false, true, false},
    {"EERF", "EERF", "STIL", "Epson RAW", {".erf"}, 2, kRawWithXMP, 2, false, true, false},
    {"LMOS", "LMOS", "STIL", "Leaf RAW", {".mos"}, 2, kRawNoCrop, 2, false, true, false},
    {"PRAW", "PRAW", "STIL", "Panasonic/Leica RAW", {".raw"}, 2, kRawWithIPTC, 3, true, true, false},
    {"PRW2", "PRW2", "STIL", "Panasonic/Leica RAW", {".rw2"}, 2, kRawWithIPTC, 3, false, true, false},
    {"PRWL", "PRWL", "STIL", "Leica RAW", {".rwl"}, 2, kRawWithIPTC, 3, false, true, false},
    {"PEF ", "PEF ", "STIL", "Pentax RAW", {".pef"}, 2, kRawWithXMP, 2, false, true, false},
    {"SSR2", "SSR2", "STIL", "Sony RAW", {".SR2"}, 2, kRawWithIPTC, 3, false, true, false},
    {"SARW", "SARW", "STIL", "Sony RAW", {".ARW"}, 2, kRawWithXMP, 2, false, true, false},
    {"SSRF", "SSRF", "STIL", "Sony RAW", {".SRF"}, 2, kRawWithXMP, 2, false, true, false},
    {"SSTI", "SSTI", "STIL", "Sinar RAW", {".sti"}, 2, kRawWithIPTC, 2, false, true, false},
    {"SSRW", "SSRW", "STIL", "Samsung RAW", {".srw"}, 2, kRawWithXMP, 2, false, true, false},
    {"P1IQ", "P1IQ", "STIL", "PhaseOne RAW", {".iiq"}, 2, kRawWithXMP, 2, true, false, false},
    {"FX3F", "FOVb", "STIL", "Sigma RAW", {".X3F"}, 2, kRaw, 3, false, true, false},
    {"KDCS", "KDCS", "STIL", "Kodak DCS RAW", {".tif"}, 1, kRawWithXMP, 3, true, false, false},
    {"ADNG", "DNeg", "STIL", "DNG RAW", {".dng"}, 2, kRawWithXMP, 1, false, true, false},
    {"PRXY", "PRXY", "UNKN", "Proxy for non-supported types", {}, 2, kPreviewOnly, 4, false, false, false},
};

}  // namespace

// Rejects bad arguments before touching `info`, then rebuilds the whole descriptor from the row,
// so nothing the caller stored there earlier survives.
int KIVFillPluginInfoRow(int index, KIVPluginInfo* info) {
  if (!info || index < 0 || index >= kKIVModuleCount) return kKIVBadArgument;
  const ModuleRow& row = kRows[index];
  // The zero fill also terminates the strings below, since each strncpy copies at most one byte
  // less than its field. It requires KIVPluginInfo to stay a plain struct.
  std::memset(info, 0, sizeof(*info));
  info->typeCode = KIVFourCC(row.type);
  info->macFileType = KIVFourCC(row.mac);
  info->kind = KIVFourCC(row.kind);
  std::strncpy(info->displayName, row.name, sizeof(info->displayName) - 1);
  bool proxy = index == kKIVProxyIndex;
  info->reserved1 = proxy ? 64 : 100;
  info->reserved2 = -1;
  // Next free slot for each length: three-letter extensions start at 0, longer ones at 2.
  int three = 0, four = 2;
  for (const char* ext : row.extensions) {
    if (!ext) continue;
    size_t len = std::strlen(ext);
    // The length counts the dot, so ".jpg" has 4. For JPEG, ".jpg" goes to slot 0, ".jpe" to 1 and
    // ".jpeg" to 2. A row may hold at most two three-letter extensions, because a third would take
    // slot 2, where the longer ones begin.
    int slot = len == 4 ? three++ : four++;
    if (slot < 4) std::strncpy(info->extensions[slot], ext, sizeof(info->extensions[slot]) - 1);
  }
  info->matchPriority = row.priority;
  info->capabilities = row.capabilities;
  info->metadataMode = row.mode;
  info->needsProbe = row.probe;
  info->extensionIsDecisive = row.decisive;
  info->enabled = false;
  info->reloadFlag = row.reload;
  return kKIVOK;
}

// Ignores the preferences and enables the module unconditionally. It must run after
// KIVFillPluginInfoRow, which resets `enabled` to false.
int KIVPluginGenericInit(KIVPrefs*, KIVPluginInfo* info) {
  if (!info) return kKIVBadArgument;
  info->enabled = true;
  return kKIVOK;
}
