// Extensions of a type, and the companion files found beside a photo.
#include <cstring>

#include "Foundation/DirCache.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVInternal.h"

using namespace kiv_internal;

namespace {

// A failed query counts as "not raw", so callers need no error path. IsMovie works the same way.
bool IsRawType(uint32_t type) {
  bool raw = false;
  return KIVIsRawType(type, &raw) == kKIVOK && raw;
}

bool IsMovie(uint32_t type) {
  bool movie = false;
  return KIVIsMovieType(type, &movie) == kKIVOK && movie;
}

// A type without a module has no sounds.
bool MayHaveSounds(uint32_t type) {
  const KIVPluginInfo* info = nullptr;
  return FindModule(type, nullptr, &info, nullptr) && (info->capabilities & kKIVMayHaveSounds);
}

// One companion: its extension, whether it is appended to the full name, and the
// switch that suppresses it.
struct Companion {
  const char* extension;
  bool appended;
  int switchIndex;  // -1: none
};

// The look-up list of step 4, in order. `forRecord` adds ".NKS" for JPEG and TIFF,
// which only the record's own look-up asks for.
std::vector<Companion> CompanionsFor(uint32_t type, bool forRecord) {
  // The branches exclude one another and raw is tested first, so a type that is raw never takes
  // the movie or JPEG list. The order of the entries is the order in which names are attached to a
  // record or listed for a path.
  std::vector<Companion> list;
  if (IsRawType(type)) {
    // A DNG gets no .XMP entry; KIVGetXMPFileInfo and KIVGetAttachmentExtensionsForType make the
    // same exception and must change together with this one.
    if (type != kKIVDNGType) list.push_back({".XMP", false, -1});
    list.push_back({".THM", false, kKIVIgnoreTHM});
    list.push_back({".LZN", false, kKIVIgnoreLZN});
    list.push_back({".FLT", false, kKIVIgnoreFLT});
    list.push_back({".BIB", true, kKIVIgnoreBIB});
    list.push_back({".RDSF", true, kKIVIgnoreRDSF});
    list.push_back({".IDSF", true, kKIVIgnoreIDSF});
    list.push_back({".IDPRE", true, kKIVIgnoreIDPRE});
    list.push_back({".NKS", true, kKIVIgnoreNKS});
    if (type == kKIVORFType) list.push_back({".ORI", false, kKIVIgnoreORI});
  } else if (IsMovie(type)) {
    list.push_back({".THM", false, kKIVIgnoreTHM});
    list.push_back({".XMP", false, -1});
  } else if (type == kKIVJPEGType || type == kKIVTIFFType) {
    list.push_back({".BIB", true, kKIVIgnoreBIB});
    if (forRecord) list.push_back({".NKS", true, kKIVIgnoreNKS});
  }
  if (type != kKIVJPEGType) list.push_back({".XIP", false, kKIVIgnoreXIP});
  return list;
}

// The sign is tested first because -1 is not a value of the switch enumeration.
bool Suppressed(const Companion& c) {
  return c.switchIndex >= 0 && KIVIsCompanionSwitchOn(static_cast<KIVCompanionSwitch>(c.switchIndex));
}

// A photo's path without its extension, and the extension, worked out once for all
// of its companion look-ups (a rescan asks for a dozen kinds per photo).
struct PhotoStem {
  // For "/p/A.CR2" of a matching raw type, base becomes "/p/A" and extension "CR2". When the name
  // does not carry an extension of its type, base stays the whole path and extension stays empty.
  // The reference passed along points into path, not into base, because base is changed by the
  // call.
  PhotoStem(const std::string& photoPath, uint32_t photoType) : path(photoPath), base(photoPath), type(photoType) {
    KIVRemoveExtensionVTString(base, &extension, path.c_str(), type);
  }
  std::string path;
  std::string base;
  std::string extension;
  uint32_t type;
};

// Finds one companion of the photo; the found path or empty.
std::string FindCompanion(const PhotoStem& stem, const Companion& c, DirCache* cache) {
  // An appended companion follows the full name (A.JPG gives A.JPG.BIB), the others replace the
  // extension (A.CR2 gives A.THM). The appended kind passes no photo extension, which makes the
  // upper-case spelling the first one tried.
  std::string found;
  if (c.appended)
    CheckForBasenameAtPathWithExtension(std::string(), stem.path, c.extension, found, cache);
  else
    CheckForBasenameAtPathWithExtension(stem.extension, stem.base, c.extension, found, cache);
  return found;
}

// The sound of a photo: base + ".WAV", else the SND_ name when the file name has 12
// characters. Empty when there is none.
std::string FindSound(const PhotoStem& stem, DirCache* cache) {
  Companion wav{".WAV", false, -1};
  std::string found = FindCompanion(stem, wav, cache);
  // The switch stops only the SND_ look-up; the plain .WAV beside the photo has been looked for by
  // now.
  if (!found.empty() || KIVIsCompanionSwitchOn(kKIVIgnoreSND)) return found;
  std::string name = PathUtils::GetLastPathComponent(stem.path);
  // Twelve characters are a name of eight, a dot and an extension of three. IMG_0001.JPG loses its
  // first four characters and becomes SND_0001.JPG, then base SND_0001, and so SND_0001.WAV is
  // looked for in the same folder.
  if (name.size() != 12) return found;
  std::string sndPath = PathUtils::GetParentPath(stem.path) + "SND_" + name.substr(4);
  std::string extension;
  std::string base = sndPath;
  // The extension of the made-up name is the photo's own, so its letter case decides which
  // spelling of .WAV is tried first.
  KIVRemoveExtensionVTString(base, &extension, stem.path.c_str(), stem.type);
  CheckForBasenameAtPathWithExtension(extension, base, ".WAV", found, cache);
  return found;
}

// A raw photo's sound belongs to the JPEG of the same base name when there is one.
bool HasJPEGPartner(const PhotoStem& stem, DirCache* cache) {
  for (const char* ext : {".JPG", ".JPE", ".JPEG"}) {
    std::string found;
    if (CheckForBasenameAtPathWithExtension(stem.extension, stem.base, ext, found, cache)) return true;
  }
  return false;
}

}  // namespace

// ---- Extensions of a type ----

int KIVGetExtension(const char* referencePath, uint32_t type, std::string& out, bool upperCase) {
  out.clear();
  try {
    // A proxy has no fixed extension of its own; it takes that of the reference path, which is
    // therefore required. A reference without an extension gives an empty text and still kKIVOK.
    if (type == kKIVProxyType) {
      if (!referencePath) return kKIVBadArgument;
      std::string ext = PathUtils::GetExtension(referencePath);
      if (!ext.empty()) out = "." + ext;
    } else {
      const KIVPluginInfo* info = nullptr;
      if (!FindModule(type, nullptr, &info, nullptr)) return kKIVBadArgument;
      // The first extension in the module's list stands for the type. It includes its dot, as the
      // proxy branch does.
      out = info->extensions[0];
    }
    if (upperCase) ToUpperCase(out);
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetExtension()");
    return kKIVException;
  }
}

int KIVGetExtension(const char* referencePath, uint32_t type, char* out, bool upperCase) {
  if (!out) return kKIVBadArgument;
  std::string ext;
  int status = KIVGetExtension(referencePath, type, ext, upperCase);
  // Copied on failure too: an unknown type leaves an empty string in the buffer, not its old
  // content.
  std::strcpy(out, ext.c_str());  // extensions are at most a few characters
  return status;
}

// For a proxy, the name matches when its extension equals the reference's, whatever the letter
// case; two names without any extension match as well. For other types the reference is not used
// and may be null. On an error status the answer is not written.
int KIVHasExtension(const char* name, const char* referencePath, uint32_t type, bool* has) {
  if (!name || !has) return kKIVBadArgument;
  try {
    if (type == kKIVProxyType) {
      if (!referencePath) return kKIVBadArgument;
      *has = strcasecmp(PathUtils::GetExtension(name).c_str(), PathUtils::GetExtension(referencePath).c_str()) == 0;
      return kKIVOK;
    }
    const KIVPluginInfo* info = nullptr;
    if (!FindModule(type, nullptr, &info, nullptr)) return kKIVBadArgument;
    *has = NameHasModuleExtension(name, *info);
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVHasExtension()");
    return kKIVException;
  }
}

int KIVAddExtensionVTString(std::string& name, const char* referencePath, uint32_t type, bool upperCase) {
  bool has = false;
  int status = KIVHasExtension(name.c_str(), referencePath, type, &has);
  // A name that already ends in a fitting extension stays as it is, so adding twice does not
  // double it.
  if (status != kKIVOK || has) return status;
  std::string ext;
  // The file's own extension stays when it is one of its type's (a ".tiff" is not
  // made a ".TIF" by a rename), or one no type of ours claims (a camera's own name
  // for a DNG, ".GPR"); otherwise, a name of another type's, the type's first one.
  bool ownFits = false;
  const std::string own = referencePath ? PathUtils::GetExtension(referencePath) : std::string();
  // Starts as true, so without an extension to look up the name is not treated as an unclaimed
  // one.
  bool claimed = true;
  // The look-up takes a file name, so the bare extension is given a made-up stem.
  if (!own.empty()) KIVIsKnownExtension(("name." + own).c_str(), &claimed);
  // Proxies skip this branch because KIVGetExtension takes the reference's extension for them
  // anyway.
  if (referencePath && type != kKIVProxyType && !own.empty() &&
      ((KIVHasExtension(referencePath, referencePath, type, &ownFits) == kKIVOK && ownFits) || !claimed)) {
    ext = "." + PathUtils::GetExtension(referencePath);
    if (upperCase) ToUpperCase(ext);
    name += ext;
    return kKIVOK;
  }
  status = KIVGetExtension(referencePath, type, ext, upperCase);
  // On failure the name is left without a half-made ending.
  if (status == kKIVOK) name += ext;
  return status;
}

int KIVAddExtension(char* name, const char* referencePath, uint32_t type, bool upperCase) {
  if (!name) return kKIVBadArgument;
  std::string s(name);
  int status = KIVAddExtensionVTString(s, referencePath, type, upperCase);
  std::strcpy(name, s.c_str());  // the caller's buffer has room
  return status;
}

// Removes the extension only if it belongs to the type: a name with a foreign ending comes back
// unchanged with kKIVOK and an empty extension. The extension is handed out without its dot, while
// the path is cut at the dot.
int KIVRemoveExtensionVTString(std::string& path, std::string* extension, const char* referencePath, uint32_t type) {
  if (extension) extension->clear();
  bool has = false;
  int status = KIVHasExtension(path.c_str(), referencePath, type, &has);
  if (status != kKIVOK || !has) return status;
  size_t dot = path.rfind('.');
  // A proxy name can match without having a dot, when its reference has no extension either.
  // Nothing is left to remove then.
  if (dot == std::string::npos) return kKIVOK;
  if (extension && path.size() - dot > 2) *extension = path.substr(dot + 1);
  path.resize(dot);
  return kKIVOK;
}

int KIVRemoveExtension(char* name, const char* referencePath, uint32_t type) {
  if (!name) return kKIVBadArgument;
  std::string s(name);
  int status = KIVRemoveExtensionVTString(s, nullptr, referencePath, type);
  std::strcpy(name, s.c_str());
  return status;
}

// ---- Companion look-up ----

bool CheckForBasenameAtPathWithExtension(const std::string& photoExtension, const std::string& basePath,
                                         const std::string& companionExtension, std::string& foundPath,
                                         DirCache* cache) {
  // Both spellings have the same length, so the space reserved once is enough for either.
  std::string upper = companionExtension, lower = companionExtension;
  ToUpperCase(upper);
  ToLowerCase(lower);
  // A listed folder without the name in any case answers at once: the rescan asks
  // this for every companion kind of every photo, and nearly all are absent.
  // One buffer for every name tried: base + extension in each case.
  std::string candidate;
  candidate.reserve(basePath.size() + upper.size());
  candidate = basePath;
  candidate += upper;
  std::string found;
  if (cache && cache->LookupNoCase(candidate, &found) == 0) return false;
  // Without a listing of the caller's own, a settled listing of the folder answers
  // for every spelling at once: an image record asks about a dozen kinds.
  if (!cache && FindNoCaseSettled(candidate, found) && found.empty()) return false;
  // An empty photo extension counts as upper case. With "jpg" the tries are IMG_1.xmp, then
  // IMG_1.XMP; with "JPG" the other way round. The "x." only makes a file name of the bare
  // extension for the test.
  bool upperFirst = photoExtension.empty() || PathUtils::IsExtensionUpperCase("x." + photoExtension);
  const std::string& first = upperFirst ? upper : lower;
  const std::string& second = upperFirst ? lower : upper;
  for (const std::string* ext : {&first, &second}) {
    candidate.resize(basePath.size());
    candidate += *ext;
    if (CacheFileExists(cache, candidate)) {
      foundPath = candidate;
      return true;
    }
  }
  // Mixed case as cards and copies leave it (IMG_0001.Xmp); a listed folder answers
  // without a question to the disk.
  if (found.empty()) {
    candidate.resize(basePath.size());
    candidate += upper;
    found = FindNoCase(candidate);
  }
  if (!found.empty()) {
    foundPath = found;
    return true;
  }
  return false;
}

// Names are stored without a folder. The limit is checked first because attachedAppended is
// indexed by the count.
int KIVAttachFileName(KIVImageInfoRec* rec, const char* name, bool appended) {
  if (!rec || !name || !name[0] || rec->attachedCount >= kKIVMaxAttachedFiles) return kKIVBadArgument;
  try {
    // The one step that may throw comes first, so after a failure the count still agrees with the
    // stored names.
    rec->attachedNames.push_back(name);
    rec->attachedAppended[rec->attachedCount] = appended;
    ++rec->attachedCount;
    if (KIVIsSoundFileName(name)) ++rec->soundCount;
    else if (KIVIsXMPFileName(name)) rec->hasXMPSidecar = true;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVAttachFileName()");
    return kKIVException;
  }
}

// Rebuilds the record's companion list from scratch and then decides whether the metadata read
// earlier still holds. It compares the sidecar's presence, date and size with those of the
// previous look, so the old values must be saved before the fields are cleared.
int KIVCheckForAttachedFiles(KIVImageInfoRec* rec, DirCache* cache) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local || KIVGetPluginIndex(rec->typeCode) < 0) return kKIVBadArgument;
  try {
    bool hadSidecar = rec->hasXMPSidecar;
    time_t oldDate = local->xmpSidecarDate;
    uint64_t oldSize = local->xmpSidecarSize;
    rec->hasXMPSidecar = false;
    rec->attachedNames.clear();
    rec->attachedCount = 0;
    rec->soundCount = 0;
    for (bool& a : rec->attachedAppended) a = false;

    const uint32_t type = rec->typeCode;
    const PhotoStem stem(rec->GetFullPath(), type);
    FolderListingPin oneLook;
    for (const Companion& c : CompanionsFor(type, true)) {
      if (Suppressed(c)) continue;
      std::string found = FindCompanion(stem, c, cache);
      if (!found.empty()) KIVAttachFileName(rec, PathUtils::GetLastPathComponent(found).c_str(), c.appended);
    }
    if (MayHaveSounds(type)) {
      // Has a handler of its own, so that a failure in the sound look-up does not lose the
      // companions already attached or skip the sidecar check below.
      try {
        std::string sound = FindSound(stem, cache);
        // With A.CR2, A.JPG and A.WAV side by side, the sound is not attached to the raw photo.
        // The partner look-up runs only when a sound was found.
        if (!sound.empty() && !(IsRawType(type) && HasJPEGPartner(stem, cache)))
          KIVAttachFileName(rec, PathUtils::GetLastPathComponent(sound).c_str(), false);
      } catch (...) {
        SKLog("Unexpected exception in CheckForAttachedWAVFiles()");
      }
    }
    if (rec->hasXMPSidecar) {
      time_t date = 0;
      uint64_t size = 0;
      CacheGetFileInfo(cache, KIVGetXMPSidecarPath(rec), &date, &size);
      if (size >= kKIVMaxFileSize) return kKIVFileError;
      local->xmpSidecarDate = date;
      local->xmpSidecarSize = size;
      // An unchanged sidecar keeps the metadata already loaded. One that is new, or whose date or
      // size differs, makes it out of date.
      if (!hadSidecar || date != oldDate || size != oldSize) KIVDisposeImageIPTC(rec);
    } else if (hadSidecar) {
      // The sidecar has gone since the last look, so metadata that may have come from it must go
      // too.
      KIVDisposeImageIPTC(rec);
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVCheckForAttachedFiles()");
    return kKIVOK;
  }
}

// Appends full paths to the list, without clearing it first. It differs from the record's look-up
// in two ways: no .NKS for JPEG and TIFF, and a raw photo's sound is listed even when a JPEG of
// the same base name exists.
int KIVGetAttachedFilesListForPath(const char* path, uint32_t type, DirCache* cache, std::vector<std::string>& out) {
  if (!path || KIVGetPluginIndex(type) < 0) return kKIVBadArgument;
  try {
    const PhotoStem stem(path, type);
    for (const Companion& c : CompanionsFor(type, false)) {
      if (Suppressed(c)) continue;
      std::string found = FindCompanion(stem, c, cache);
      if (!found.empty()) out.push_back(found);
    }
    if (MayHaveSounds(type)) {
      try {
        std::string sound = FindSound(stem, cache);
        if (!sound.empty()) out.push_back(sound);
      } catch (...) {
        SKLog("Unexpected exception in CheckForAttachedWAVFileAtPath()");
        return kKIVException;
      }
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetAttachedFilesListForPath()");
    return kKIVException;
  }
}

int KIVGetAttachedFilesListForPath(const char* path, DirCache* cache, std::vector<std::string>& out) {
  if (!path) return kKIVBadArgument;
  uint32_t type = 0;
  int status = KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), path, &type, true, true);
  if (status != kKIVOK) return status;
  return KIVGetAttachedFilesListForPath(path, type, cache, out);
}

// Gives the extensions that could occur, without looking at the disk. They come without a leading
// dot, and appended kinds include the photo's own extension: for A.JPG the .BIB entry is
// "JPG.BIB". The order mirrors CompanionsFor, so a change to one list needs the same change in the
// other.
int KIVGetAttachmentExtensionsForType(const char* path, uint32_t type, std::vector<std::string>& out) {
  if (!path || KIVGetPluginIndex(type) < 0) return kKIVBadArgument;
  try {
    std::string e = PathUtils::GetExtension(path);
    auto add = [&](const char* text, int switchIndex) {
      if (switchIndex < 0 || !KIVIsCompanionSwitchOn(static_cast<KIVCompanionSwitch>(switchIndex)))
        out.push_back(text);
    };
    auto addAppended = [&](const char* text, int switchIndex) {
      // Used only with a real switch, so unlike add it needs no test for -1.
      if (!KIVIsCompanionSwitchOn(static_cast<KIVCompanionSwitch>(switchIndex))) out.push_back(e + text);
    };
    if (IsRawType(type)) {
      if (type != kKIVDNGType) add("XMP", -1);
      add("THM", kKIVIgnoreTHM);
      add("LZN", kKIVIgnoreLZN);
      add("FLT", kKIVIgnoreFLT);
      addAppended(".BIB", kKIVIgnoreBIB);
      addAppended(".RDSF", kKIVIgnoreRDSF);
      addAppended(".IDSF", kKIVIgnoreIDSF);
      addAppended(".IDPRE", kKIVIgnoreIDPRE);
      addAppended(".NKS", kKIVIgnoreNKS);
      if (type == kKIVORFType) add("ORI", kKIVIgnoreORI);
    } else if (IsMovie(type)) {
      add("THM", kKIVIgnoreTHM);
      add("XMP", -1);
    } else if (type == kKIVJPEGType || type == kKIVTIFFType) {
      addAppended(".BIB", kKIVIgnoreBIB);
    }
    if (type != kKIVJPEGType) add("XIP", kKIVIgnoreXIP);
    if (MayHaveSounds(type)) add("WAV", kKIVIgnoreSND);
    out.push_back(std::string());
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetAttachmentExtensionsForType()");
    return kKIVException;
  }
}

bool KIVGetXMPFileInfo(const char* path, time_t* date, uint64_t* size, uint32_t type, DirCache* cache) {
  if (!path) return false;
  try {
    bool raw = false;
    // Only raw types other than DNG, and movies, have their sidecar looked up here. Other types
    // get false without a question to the disk.
    bool sidecarType = (KIVIsRawTypeNotDNG(type, &raw) == kKIVOK && raw) || IsMovie(type);
    if (!sidecarType) return false;
    std::string base = path;
    std::string extension;
    KIVRemoveExtensionVTString(base, &extension, path, type);
    std::string found;
    if (!CheckForBasenameAtPathWithExtension(extension, base, ".XMP", found, cache)) return false;
    return CacheGetFileInfo(cache, found, date, size);
  } catch (...) {
    SKLog("Unexpected exception in KIVGetXMPFileInfo()");
    return false;
  }
}

// Counts from 1. An n past the end is not an error: it gives an empty text and kKIVOK, so a caller
// can walk the names until one comes back empty.
int KIVGetNthAttachedFileName(KIVImageInfoRec* rec, int n, std::string& out) {
  out.clear();
  if (!rec || n <= 0 || KIVGetPluginIndex(rec->typeCode) < 0) return kKIVBadArgument;
  if (n <= rec->attachedCount && n <= static_cast<int>(rec->attachedNames.size())) out = rec->attachedNames[n - 1];
  return kKIVOK;
}

bool KIVIsSoundFileName(const char* name) {
  // Five characters means at least one before the ending, so a file called just ".wav" is not a
  // sound. The XMP test below follows the same rule.
  return name && std::strlen(name) >= 5 && EndsWithNoCase(name, ".wav");
}

bool KIVIsXMPFileName(const char* name) {
  return name && std::strlen(name) >= 5 && EndsWithNoCase(name, ".xmp");
}
