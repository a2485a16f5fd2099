/*
 * Keeps the four built-in RGB profiles and the current default profile, parses profile bytes, and
 * converts Lab pixels to RGB. The built-ins are generated once with lcms2 behind EnsureBuiltIns; a
 * system file of the right name can then stand in for a generated one. Requests for their bytes go
 * through KIVGetBuiltInProfileEntry, where such a copy wins. gMutex guards the copies, digests and
 * default state and is not recursive, so code holding it must not call a function that takes it.
 * Copies and default files handed out by pointer live until KIVTerminateBuiltInProfiles.
 */
#include "KIV/KIVICCProfiles.h"

#include <lcms2.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Foundation/ICCPrimaries.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVICCProfilesInternal.h"

namespace {

// One row per built-in kind. data is the generated profile and copy a file found on disk; digest
// belongs to the first and copyDigest to the second.
struct BuiltInEntry {
  const char* name;
  const char* fileName;
  KIVColorSpaceInfo info;
  std::vector<uint8_t> data;  // made once, never changed afterwards
  char digest[40] = {};
  uint8_t* copy = nullptr;    // malloc'ed; set once, freed at termination
  uint32_t copyLength = 0;
  char copyDigest[36] = {};
};

// The order is fixed by the kinds: entry 0 is kind 2 and entry 3 is kind 5, and callers get here
// by kind - 2. The numbers run gamma, white x and y, then red, green and blue.
BuiltInEntry gEntries[kKIVBuiltInProfileCount] = {
    {"sRGB Profile", "sRGB Profile.icc", {2.2f, 0.3127f, 0.329f, 0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f}, {}},
    {"Adobe RGB (1998)", "AdobeRGB1998.icc", {2.2f, 0.3127f, 0.329f, 0.64f, 0.33f, 0.21f, 0.71f, 0.15f, 0.06f}, {}},
    {"ColorMatch RGB", "ColorMatchRGB.icc", {1.8f, 0.3457f, 0.3585f, 0.63f, 0.34f, 0.295f, 0.605f, 0.105f, 0.075f}, {}},
    {"NTSC (1953)", "NTSC1953.icc", {2.2f, 0.3101f, 0.3162f, 0.67f, 0.33f, 0.21f, 0.71f, 0.14f, 0.08f}, {}},
};

// Guards the copies, the lazily made digests and the default profile state. Profile
// bytes handed out stay alive until termination, so readers only hold it briefly.
std::mutex gMutex;
std::once_flag gBuiltInsOnce;
bool gBuiltInsMade = false;

// While data is set, the profile loaded from a path is the default and index is ignored; with data
// null, index 2 to 5 names a built-in and 0 means none was chosen.
struct DefaultProfileState {
  int index = 0;
  uint8_t* data = nullptr;  // malloc'ed
  uint32_t length = 0;
  std::string description;
  char digest[36] = {};
  KIVColorSpaceInfo info;
  // Earlier default files: a worker may still convert with one of them.
  std::vector<uint8_t*> retired;
};
// Never destroyed, so profile bytes handed out stay valid while the process ends.
DefaultProfileState& gDefault = *new DefaultProfileState;

std::once_flag gGammaOnce;
std::vector<uint16_t> gGamma16;
std::vector<uint8_t> gGamma8;

// ICC numbers are stored high byte first: 00 00 02 30 reads as 560. Widening before the shift
// keeps a high byte of 0x80 or more out of the sign bit.
uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t BE16(const uint8_t* p) { return uint16_t((uint16_t(p[0]) << 8) | p[1]); }

// Builds the same number that BE32 reads from four characters, so tags compare as integers: "acsp"
// is 0x61637370. The array of 5 is the four characters and the closing zero.
constexpr uint32_t Sig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// Version-2 display profiles made by lcms2 from the table's primaries and gammas, with
// the real white point in 'wtpt' as the common RGB profiles carry it and a fixed
// creation date so the bytes (and their digest) are the same on every run.
std::vector<uint8_t> MakeBuiltInProfile(int entry) {
  const KIVColorSpaceInfo& c = gEntries[entry].info;
  cmsCIExyY white = {c.whiteX, c.whiteY, 1.0};
  cmsCIExyYTRIPLE primaries = {{c.redX, c.redY, 1.0}, {c.greenX, c.greenY, 1.0}, {c.blueX, c.blueY, 1.0}};
  cmsToneCurve* curve = nullptr;
  if (entry == 0) {
    // The sRGB curve as a 1024-entry table, the form sRGB profiles commonly carry.
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    // lcms2 type 4 is a power curve with a straight start, the parameters being gamma, a, b, c and
    // d: (a x + b)^gamma from d = 0.04045 upward and c x below.
    cmsToneCurve* parametric = cmsBuildParametricToneCurve(nullptr, 4, params);
    if (!parametric) return {};
    std::vector<cmsUInt16Number> table(1024);
    for (size_t i = 0; i < table.size(); ++i) {
      float v = cmsEvalToneCurveFloat(parametric, float(i) / float(table.size() - 1));
      table[i] = cmsUInt16Number(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
    }
    cmsFreeToneCurve(parametric);
    curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data());
  } else {
    curve = cmsBuildGamma(nullptr, c.gamma);
  }
  if (!curve) return {};
  // The three channels share one curve, so it is freed once, after the profile has taken its own
  // copies.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  if (!profile) return {};

  std::vector<uint8_t> bytes;
  cmsSetProfileVersion(profile, 2.1);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsCIEXYZ whiteXYZ;
  cmsxyY2XYZ(&whiteXYZ, &white);
  cmsUInt32Number size = 0;
  // The first save has no buffer and yields the size, the second writes the bytes. A failure at
  // any step leaves bytes empty, which MakeBuiltIns takes as not made.
  if (description && cmsMLUsetASCII(description, "en", "US", gEntries[entry].name) &&
      cmsWriteTag(profile, cmsSigProfileDescriptionTag, description) &&
      cmsWriteTag(profile, cmsSigMediaWhitePointTag, &whiteXYZ) && cmsSaveProfileToMem(profile, nullptr, &size) &&
      size >= 128) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  if (description) cmsMLUfree(description);
  cmsCloseProfile(profile);
  if (bytes.size() >= 128) {
    static const uint8_t kDate[12] = {0x07, 0xD9, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};  // 2009-01-01 00:00:00
    // The creation date sits at byte 24 of an ICC header as six 16-bit numbers, so 07 D9 is the
    // year 2009. lcms2 puts the current time there, which would change the digest from run to run.
    std::memcpy(bytes.data() + 24, kDate, sizeof(kDate));
  }
  return bytes;
}

void MakeBuiltIns() {
  bool all = true;
  for (int i = 0; i < kKIVBuiltInProfileCount; ++i) {
    gEntries[i].data = MakeBuiltInProfile(i);
    if (gEntries[i].data.empty()) {
      SKLog("KIVDecodeBuiltInProfiles() could not make the built-in profile '%s'", gEntries[i].name);
      all = false;
    }
  }
  gBuiltInsMade = all;
}

void EnsureBuiltIns() { std::call_once(gBuiltInsOnce, MakeBuiltIns); }

void MakeGammaTables() {
  gGamma16.resize(65536);
  gGamma8.resize(65536);
  gGamma16[0] = 0;
  for (int i = 1; i < 65536; ++i) {
    int v = int(std::pow(double(i) / 65535.0, 1.0 / 2.2) * 65535.0 + 0.5);
    gGamma16[i] = uint16_t(std::min(65535, v));
  }
  // Dividing by 257 maps 65535 to 255 and drops the fraction. Linear 32768 becomes 47824 in the
  // 16-bit table and 186 here.
  for (int i = 0; i < 65536; ++i) gGamma8[i] = uint8_t(gGamma16[i] / 257);
}

void EnsureGammaTables() { std::call_once(gGammaOnce, MakeGammaTables); }

// out keeps its contents when there is no callback, no data or the callback fails, so callers pass
// a buffer that starts empty. A digest longer than outSize - 1 characters is cut.
void FillDigest(const uint8_t* data, uint32_t length, char* out, size_t outSize) {
  KIVProfileDigestFn callback = KIVGetProfileDigestCallback();
  if (!callback || !data || !length) return;
  char buffer[40] = {};
  if (callback(data, length, buffer)) {
    buffer[sizeof(buffer) - 1] = 0;
    std::snprintf(out, outSize, "%s", buffer);
  }
}

// Stores a file copy in the first entry (from `from`) without one whose file name
// equals `name` ignoring case.
void OfferCopy(const std::string& path, const std::string& name) {
  for (BuiltInEntry& entry : gEntries) {
    {
      // The lock covers just the look at the entry; the file is read and digested without it, so
      // readers do not wait on the disk.
      std::lock_guard<std::mutex> hold(gMutex);
      if (entry.copy || strcasecmp(entry.fileName, name.c_str()) != 0) continue;
    }
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (KIVReadProfileFile(path.c_str(), &data, &length) != kKIVOK || !data) continue;
    char digest[36] = {};
    FillDigest(data, length, digest, sizeof(digest));
    std::lock_guard<std::mutex> hold(gMutex);
    // Another thread may have filled the entry in the meantime. The first copy stays because its
    // pointer may already be in use, and this one is freed.
    if (entry.copy) {
      std::free(data);
      continue;
    }
    entry.copy = data;
    entry.copyLength = length;
    std::memcpy(entry.copyDigest, digest, sizeof(digest));
    SKLogIf(SKDebug::COLOR_MANAGEMENT_LOGGING, "KIVLoadBuiltInProfileCopy() using '%s' for '%s'", path.c_str(),
            entry.name);
  }
}

// A profile's first 128 bytes say whether it is an RGB display or input profile.
bool IsRGBDeviceProfile(const std::string& path) {
  VTFILE* file = vtfopen(path.c_str(), "rb", false, false);
  if (!file) return false;
  uint8_t header[128];
  bool ok = vtfread(file, header, sizeof(header));
  vtfclose(file);
  if (!ok || BE32(header + 36) != Sig("acsp")) return false;
  const uint32_t deviceClass = BE32(header + 12);
  return (deviceClass == Sig("mntr") || deviceClass == Sig("scnr")) && BE32(header + 16) == Sig("RGB ");
}

// Works in two parts: the fixed header goes to header if it is wanted, then the tag table is
// searched for the first 'desc' entry. Without such an entry, or with one of an unknown type, the
// answer is still kKIVOK and description is empty.
int ParseHeaderImpl(const uint8_t* data, size_t length, KIVICCProfileHeader* header, std::string& description) {
  const uint64_t available = length;
  if (!data || available < 40 || BE32(data + 36) != Sig("acsp")) return kKIVBadArgument;
  if (header) {
    if (available < 128) return kKIVBadJPEGData;
    std::memcpy(header, data, 128);
    header->size = BE32(data);
    header->cmmType = BE32(data + 4);
    header->version = BE32(data + 8);
    header->deviceClass = BE32(data + 12);
    header->dataColorSpace = BE32(data + 16);
    header->connectionSpace = BE32(data + 20);
    for (int i = 0; i < 6; ++i) header->dateTime[i] = BE16(data + 24 + 2 * i);
    header->signature = BE32(data + 36);
    header->platform = BE32(data + 40);
    header->flags = BE32(data + 44);
    header->manufacturer = BE32(data + 48);
    header->model = BE32(data + 52);
    header->attributes[1] = BE32(data + 60);
    header->renderingIntent = BE32(data + 64);
    for (int i = 0; i < 3; ++i) header->illuminant[i] = BE32(data + 68 + 4 * i);
    header->creator = BE32(data + 80);
    if (header->size > available) return kKIVBadJPEGData;
  }

  description.clear();
  if (available < 132) return kKIVBadJPEGData;
  const uint64_t n = BE32(data);
  // Held in 64 bits so that 12 * count cannot wrap: a count of 357,913,942 gives 4,294,967,304,
  // which in 32 bits would be 8 and pass the size test.
  const uint64_t count = BE32(data + 128);
  if (n > available || 132 + 12 * count > available) return kKIVBadJPEGData;

  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + 132 + 12 * i;
    if (BE32(entry) != Sig("desc")) continue;
    const uint64_t offset = BE32(entry + 4);
    const uint64_t size = BE32(entry + 8);
    if (offset + size > n || size < 4) return kKIVBadJPEGData;
    const uint8_t* tag = data + offset;
    const uint32_t type = BE32(tag);
    if (type == Sig("mluc")) {
      if (size < 16 || BE32(tag + 12) != 12) return kKIVBadJPEGData;
      const uint64_t records = BE32(tag + 8);
      if (records == 0 || 16 + 12 * records > size) return kKIVBadJPEGData;
      // The first record is the fallback; with two or more, the first English one that has text is
      // taken instead.
      uint64_t chosen = 0;
      if (records >= 2) {
        for (uint64_t r = 0; r < records; ++r) {
          const uint8_t* rec = tag + 16 + 12 * r;
          if (rec[0] == 'e' && rec[1] == 'n' && BE32(rec + 4) != 0) {
            chosen = r;
            break;
          }
        }
      }
      const uint8_t* rec = tag + 16 + 12 * chosen;
      const uint64_t textLength = BE32(rec + 4);
      // The offset counts from the start of the tag, so it is checked against the tag's size and
      // added to tag, not data.
      const uint64_t textOffset = BE32(rec + 8);
      if (textOffset + textLength > size) return kKIVBadJPEGData;
      std::string text;
      // Kept in UTF-8, the encoding of every text of the program.
      if (UTF16ToUTF8(tag + textOffset, size_t(textLength / 2), true, text)) {
        const size_t end = text.find('\0');
        if (end != std::string::npos) text.resize(end);
        description = text;
      }
      return kKIVOK;
    }
    if (type == Sig("desc")) {
      if (size < 12) return kKIVBadJPEGData;
      const uint64_t asciiCount = BE32(tag + 8);
      // The count includes the closing zero, which strnlen leaves out of the name; a count that
      // runs past the profile leaves description empty.
      if (asciiCount + 12 + offset <= n) {
        const char* text = reinterpret_cast<const char*>(tag + 12);
        description.assign(text, strnlen(text, size_t(asciiCount)));
      }
      return kKIVOK;
    }
    return kKIVOK;
  }
  return kKIVOK;
}

}  // namespace

// ---- Internal access for the image-profile functions ----

bool KIVICCDefaultProfile(const uint8_t** data, uint32_t* length, int* index, std::string* description,
                          char* digest) {
  // One lock covers all the copies, so they describe the same default. The bytes stay valid after
  // it is released, because a replaced default is retired rather than freed. digest needs 36
  // bytes.
  std::lock_guard<std::mutex> hold(gMutex);
  if (data) *data = gDefault.data;
  if (length) *length = gDefault.length;
  if (index) *index = gDefault.index;
  if (description) *description = gDefault.description;
  if (digest) std::memcpy(digest, gDefault.digest, sizeof(gDefault.digest));
  return gDefault.data != nullptr;
}

KIVColorSpaceInfo KIVICCDefaultColorSpaceInfo() {
  std::lock_guard<std::mutex> hold(gMutex);
  return gDefault.info;
}

// ---- Start-up and shut-down ----

int KIVDecodeBuiltInProfiles() {
  try {
    EnsureBuiltIns();
    // The gamma tables are made at the first Lab conversion: 65,536 powers would
    // cost every process start-up more than reading a photo's header.
    {
      std::lock_guard<std::mutex> hold(gMutex);
      gDefault.info = KIVColorSpaceInfo();
    }
    KIVSetDefaultICCProfileHandler(KIVSetDefaultICCProfile);
    return gBuiltInsMade ? kKIVOK : kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVDecodeBuiltInProfiles()");
    return kKIVOutOfMemory;
  }
}

std::vector<std::string> KIVSystemColorProfileFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // User folders are listed before the system ones, and that order matters: the first matching
  // file becomes a built-in's copy. An empty XDG_DATA_HOME counts as not set.
  if (dataHome && *dataHome)
    folders.push_back(PathUtils::AppendPathComponent(dataHome, "icc"));
  else if (home && *home)
    folders.push_back(PathUtils::AppendPathComponent(home, ".local/share/icc"));
  if (home && *home) folders.push_back(PathUtils::AppendPathComponent(home, ".color/icc"));
  folders.push_back("/usr/local/share/color/icc");
  folders.push_back("/usr/share/color/icc");
  return folders;
}

std::vector<std::string> KIVListSystemColorProfiles() {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  for (const std::string& folder : KIVSystemColorProfileFolders()) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    std::vector<std::string> here;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
      // Files directly in the folder have depth 0 and are taken down to depth 8; anything deeper
      // is skipped and not entered, which bounds the walk.
      if (it.depth() > 8) {
        it.disable_recursion_pending();
        continue;
      }
      std::error_code fileError;
      if (it->is_regular_file(fileError)) here.push_back(it->path().string());
    }
    // Directory order is not defined, so sorting makes the same file win on each run.
    std::sort(here.begin(), here.end());
    for (const std::string& path : here)
      if (IsRGBDeviceProfile(path)) found.push_back(path);
  }
  return found;
}

int KIVScanColorSyncProfiles() {
  try {
    EnsureBuiltIns();
    for (const std::string& path : KIVListSystemColorProfiles()) KIVLoadBuiltInProfileCopy(path.c_str());
  } catch (...) {
    SKLog("Unexpected exception in KIVScanColorSyncProfiles()");
  }
  return kKIVOK;
}

int KIVLoadBuiltInProfileCopy(const char* path) {
  if (!path) return kKIVBadArgument;
  EnsureBuiltIns();
  OfferCopy(path, PathUtils::GetLastPathComponent(path));
  return kKIVOK;
}

int KIVLoadBuiltInProfileCopiesFromFolder(const char* folder) {
  if (!folder) return kKIVBadArgument;
  EnsureBuiltIns();
  for (const BuiltInEntry& entry : gEntries)
    OfferCopy(PathUtils::AppendPathComponent(folder, entry.fileName), entry.fileName);
  return kKIVOK;
}

int KIVSetDefaultICCProfile(const char* path, int index) {
  EnsureBuiltIns();
  {
    std::lock_guard<std::mutex> hold(gMutex);
    // Clearing comes before loading, so when the new default cannot be read, none from a file
    // remains.
    if (gDefault.data) gDefault.retired.push_back(gDefault.data);
    gDefault.data = nullptr;
    gDefault.length = 0;
    gDefault.description.clear();
    gDefault.digest[0] = 0;
    gDefault.info = KIVColorSpaceInfo();
  }
  if (!path) {
    if (index == 0) {
      std::lock_guard<std::mutex> hold(gMutex);
      gDefault.index = 0;
      return kKIVOK;
    }
    if (!KIVIsBuiltInProfileKind(int16_t(index))) return kKIVBadArgument;
    uint32_t length = 0;
    // Called with gMutex free, since KIVGetBuiltInProfileEntry locks it itself and a second lock
    // on the same thread could hang.
    const uint8_t* data = KIVGetBuiltInProfileEntry(index - 2, &length, nullptr);
    KIVColorSpaceInfo info;
    int status = ICCGetProfileColorants(info, data, length);
    std::lock_guard<std::mutex> hold(gMutex);
    gDefault.index = index;
    gDefault.info = info;
    return status;
  }

  uint8_t* data = nullptr;
  uint32_t length = 0;
  int status = KIVReadProfileFile(path, &data, &length);
  if (status != kKIVOK) return status;
  if (!data) return kKIVOK;
  char digest[36] = {};
  FillDigest(data, length, digest, sizeof(digest));
  std::string description;
  status = KIVParseICCProfileHeader(data, length, nullptr, description);
  KIVColorSpaceInfo info;
  if (status == kKIVOK) status = ICCGetProfileColorants(info, data, length);
  std::lock_guard<std::mutex> hold(gMutex);
  gDefault.data = data;
  gDefault.length = length;
  std::memcpy(gDefault.digest, digest, sizeof(digest));
  gDefault.description = description;
  gDefault.info = info;
  return status;
}

void KIVTerminateBuiltInProfiles() {
  std::lock_guard<std::mutex> hold(gMutex);
  // Must run after the last reader of a copy or default file, whose pointers end here. Clearing
  // each pointer keeps a second call from freeing anything twice, and later requests fall back on
  // the generated profiles.
  for (BuiltInEntry& entry : gEntries) {
    std::free(entry.copy);
    entry.copy = nullptr;
    entry.copyLength = 0;
    entry.copyDigest[0] = 0;
    // Made again, by the callback then installed, if anyone asks after this.
    entry.digest[0] = 0;
  }
  std::free(gDefault.data);
  for (uint8_t* old : gDefault.retired) std::free(old);
  gDefault = DefaultProfileState();
  // The gamma tables stay: the Lab conversion may still be asked for while the
  // process winds down, and they cost nothing to keep.
}

// ---- Profile files and bytes ----

int KIVReadProfileFile(const char* path, uint8_t** data, uint32_t* length) {
  if (!path || !data || !length) return kKIVBadArgument;
  int64_t fileSize = 0;
  if (!VTFileGetSize(path, &fileSize) || fileSize <= 0) return kKIVFileError;
  VTFILE* file = vtfopen(path, "rb", false, true);
  if (!file) return kKIVFileError;
  uint8_t head[4];
  if (!vtfread(file, head, 4)) {
    vtfclose(file);
    return kKIVFileError;
  }
  // The first four bytes state the profile's size, and just that many are kept: a 3,000-byte file
  // declaring 2,500 gives 2,500, and one declaring 3,001 is refused.
  const uint32_t n = BE32(head);
  // A declared length below 4 could not even hold itself.
  if (n < 4 || int64_t(n) > fileSize) {
    vtfclose(file);
    return kKIVBadArgument;
  }
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(n));
  if (!buffer) {
    vtfclose(file);
    return kKIVOutOfMemory;
  }
  std::memcpy(buffer, head, 4);
  const bool complete = n == 4 || vtfread(file, buffer + 4, n - 4);
  vtfclose(file);
  // A short read answers kKIVOK and leaves *data and *length untouched, so callers have to look at
  // the pointer too.
  if (!complete) {
    std::free(buffer);
    return kKIVOK;
  }
  // The caller's previous buffer is freed here, so *data must be null or come from malloc on
  // entry.
  std::free(*data);
  *data = buffer;
  *length = n;
  return kKIVOK;
}

int KIVParseICCProfileHeader(const uint8_t* data, size_t length, KIVICCProfileHeader* header,
                             std::string& description) {
  try {
    return ParseHeaderImpl(data, length, header, description);
  } catch (...) {
    SKLog("Unexpected exception in KIVParseICCProfileHeader()");
    return kKIVException;
  }
}

bool KIVIsValidICCProfile(const uint8_t* data, size_t length) {
  return data && length >= 40 && BE32(data + 36) == Sig("acsp") && BE32(data) <= length;
}

int KIVGetBuiltInProfile(int16_t kind, const uint8_t** data, uint32_t* length) {
  if (!KIVIsBuiltInProfileKind(kind) || !data) return kKIVBadArgument;
  uint32_t n = 0;
  *data = KIVGetBuiltInProfileEntry(kind - 2, &n, nullptr);
  if (length) *length = n;
  return *data ? kKIVOK : kKIVBadArgument;
}

const uint8_t* KIVGetBuiltInProfileEntry(int entry, uint32_t* length, char* digest) {
  if (entry < 0 || entry >= kKIVBuiltInProfileCount) return nullptr;
  EnsureBuiltIns();
  BuiltInEntry& e = gEntries[entry];
  const uint8_t* data = nullptr;
  {
    std::lock_guard<std::mutex> hold(gMutex);
    if (e.copy) {
      data = e.copy;
      if (digest) std::memcpy(digest, e.copyDigest, 33);
    } else if (!e.data.empty()) {
      data = e.data.data();
      if (digest) {
        // Made on the first request and kept. The callback runs under gMutex, so it must not call
        // back into functions that take that lock.
        if (!e.digest[0]) FillDigest(data, uint32_t(e.data.size()), e.digest, sizeof(e.digest));
        std::memcpy(digest, e.digest, 33);
      }
    }
  }
  if (length) *length = data ? BE32(data) : 0;
  return data;
}

std::string KIVGetBuiltInProfileName(int entry) {
  return entry >= 0 && entry < kKIVBuiltInProfileCount ? gEntries[entry].name : "";
}

std::string KIVGetBuiltInProfileFileName(int entry) {
  return entry >= 0 && entry < kKIVBuiltInProfileCount ? gEntries[entry].fileName : "";
}

KIVColorSpaceInfo KIVGetBuiltInColorSpaceInfo(int entry) {
  return entry >= 0 && entry < kKIVBuiltInProfileCount ? gEntries[entry].info : KIVColorSpaceInfo();
}

bool KIVHasBuiltInProfileCopy(int entry) {
  if (entry < 0 || entry >= kKIVBuiltInProfileCount) return false;
  std::lock_guard<std::mutex> hold(gMutex);
  return gEntries[entry].copy != nullptr;
}

bool KIVIsBuiltInProfileKind(int16_t kind) { return kind >= kKIVProfileSRGB && kind <= kKIVProfileNTSC1953; }

bool KIVProfileDescribesRGB(const uint8_t* data, uint32_t length) {
  return data && length >= 20 && std::memcmp(data + 16, "RGB ", 4) == 0;
}

int ICCGetProfileColorants(KIVColorSpaceInfo& info, const void* data, size_t length) {
  // The array starts with the numbers already in info, so any the reader leaves alone survive the
  // copy back, which happens whatever the status.
  float values[kICCPrimariesCount] = {info.gamma, info.whiteX, info.whiteY, info.redX,  info.redY,
                                      info.greenX, info.greenY, info.blueX,  info.blueY};
  int status = ReadICCProfilePrimaries(values, data, length);
  info = {values[kICCGamma],  values[kICCWhiteX], values[kICCWhiteY], values[kICCRedX], values[kICCRedY],
          values[kICCGreenX], values[kICCGreenY], values[kICCBlueX],  values[kICCBlueY]};
  return status == kICCPrimariesOK ? kKIVOK : kKIVBadJPEGData;
}

// ---- Lab pixels ----

namespace {

// Colours outside RGB are clamped: 1.2 gives 78642 and so 255, and a negative sum gives 0. The
// table must exist by now, which LabToRGB sees to.
uint8_t LabChannel(double v) {
  const int i = int(v * 65535.0 + 0.5);
  if (i < 0) return 0;
  if (i >= 65536) return 255;
  return gGamma8[size_t(i)];
}

// A cube above the threshold and a straight line below; both give about 0.008856 where they meet,
// so there is no jump.
double LabInverse(double f) { return f > 0.206896551724138 ? f * f * f : (116.0 * f - 16.0) * 0.0011070564598794539; }

void LabToRGB(double lStar, double fx, double fz, uint8_t* red, uint8_t* green, uint8_t* blue) {
  EnsureGammaTables();
  const double X = LabInverse(fx);
  const double Y = lStar > 8.0 ? std::pow((lStar + 16.0) / 116.0, 3.0) : lStar * 0.0011070564598794539;
  const double Z = LabInverse(fz);
  // X, Y and Z are relative to white, and each row adds up to about 1, so equal inputs come out
  // nearly grey.
  const double R = 1.892315741 * X - 0.610566338 * Y - 0.281691783 * Z;
  const double G = -0.943741276 * X + 1.916118766 * Y + 0.027604967 * Z;
  const double B = 0.027656504 * X - 0.140655292 * Y + 1.112861979 * Z;
  if (red) *red = LabChannel(R);
  if (green) *green = LabChannel(G);
  if (blue) *blue = LabChannel(B);
}

}  // namespace

void KIVLabToRGB8(int L, int a, int b, uint8_t* red, uint8_t* green, uint8_t* blue) {
  // L of 0 to 255 becomes 0 to 100. a and b are signed around zero; a / 500 is added and b / 200
  // subtracted, so with both at 0 the three f values are equal and the result is close to grey.
  const double lStar = L * 0.3921568627450981;
  const double fy = 0.008620689655172414 * (lStar + 16.0);
  LabToRGB(lStar, a * 0.002 + fy, b * -0.005 + fy, red, green, blue);
}

void KIVLabToRGB16(int L, int a, int b, uint8_t* red, uint8_t* green, uint8_t* blue) {
  // L runs to 65535 here, and a and b are in 1/256 steps of the 8-bit form: a = 2560 adds 0.02,
  // just as a = 10 does there.
  const double lStar = L * 0.0015259021896696422;
  const double fy = 0.008620689655172414 * (lStar + 16.0);
  LabToRGB(lStar, a * 7.8125e-6 + fy, b * -1.953125e-5 + fy, red, green, blue);
}
