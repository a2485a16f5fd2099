// Type detection and the queries about a type or a record's type.
#include <cstring>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/MD5.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVInternal.h"
#include "Metadata/EXIFByteOrder.h"

namespace kiv_internal {

std::string DetectionExtension(const std::string& name) {
  size_t n = name.size();
  if (n >= 5 && name[n - 4] == '.' && name.find('.', n - 3) == std::string::npos) return name.substr(n - 4);
  if (n >= 6 && name[n - 5] == '.' && name.find('.', n - 4) == std::string::npos) return name.substr(n - 5);
  return std::string();
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  if (suffix.empty() || name.size() < suffix.size()) return false;
  return strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

bool NameHasModuleExtension(const std::string& name, const KIVPluginInfo& info) {
  for (int slot = 0; slot < 4; ++slot) {
    const char* ext = info.extensions[slot];
    if (!ext[0]) continue;
    size_t minimum = slot < 2 ? 5 : 6;
    if (name.size() >= minimum && EndsWithNoCase(name, ext)) return true;
  }
  return false;
}

}  // namespace kiv_internal

using namespace kiv_internal;

namespace {

// The one open file of a detection: opened at the first probe, rewound before
// each later one, closed at the end. A file that cannot be opened is probed as none.
class ProbeFile {
 public:
  explicit ProbeFile(const char* path) : mPath(path) {}
  ~ProbeFile() { vtfclose(mFile); }
  VTFILE* Get() {
    if (!mTried) {
      mTried = true;
      mFile = vtfopen(mPath, "rb", false, true);
    } else if (mFile) {
      vtfseek(mFile, 0, 0);
    }
    return mFile;
  }
  // The file was opened for a probe (one that could not open it read nothing).
  bool Read() const { return mTried && mFile; }

 private:
  const char* mPath;
  VTFILE* mFile = nullptr;
  bool mTried = false;
};

bool Accepts(KIVPrefs* prefs, const KIVPluginProcs* procs, ProbeFile& file, const char* path) {
  bool accepts = false;
  if (procs && procs->ProbeFile) procs->ProbeFile(prefs, file.Get(), path, &accepts);
  return accepts;
}

// The best candidate of a walk over the modules: lowest priority value, earlier
// module on a tie.
template <typename Match>
int BestCandidate(KIVPrefs* prefs, const char* path, ProbeFile& file, Match matches) {
  int best = -1;
  int16_t count = KIVGetPluginCount();
  for (int i = 0; i < count; ++i) {
    const KIVPluginInfo* info = KIVGetPluginInfo(i);
    if (!matches(*info)) continue;
    if (info->needsProbe && !Accepts(prefs, KIVGetPluginProcs(i), file, path)) continue;
    if (best < 0 || info->matchPriority < KIVGetPluginInfo(best)->matchPriority) best = i;
  }
  return best;
}

// A TIFF-structured file whose first IFD holds DNGVersion is a DNG whatever its
// name (GoPro's GPR files are DNGs under their own extension).
bool LooksLikeDNG(VTFILE* file) {
  uint8_t h[8];
  if (!file || EXIFReadAt(file, 0, h, sizeof h)) return false;
  const bool be = h[0] == 'M';
  if (!((h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) || (be && h[1] == 'M' && h[2] == 0 && h[3] == 42)))
    return false;
  const uint32_t ifd = EXIFGetULong(h + 4, be);
  uint8_t c[2];
  if (ifd < 8 || EXIFReadAt(file, ifd, c, 2)) return false;
  const uint16_t count = EXIFGetUShort(c, be);
  if (count == 0 || count > 1000) return false;
  std::vector<uint8_t> entries(size_t(count) * 12);
  if (EXIFReadAt(file, uint64_t(ifd) + 2, entries.data(), uint32_t(entries.size()))) return false;
  for (uint16_t i = 0; i < count; ++i)
    if (EXIFGetUShort(entries.data() + 12 * i, be) == 50706) return true;
  return false;
}

bool ReadFinderType(const char* path, uint32_t* type) {
  uint32_t creator = 0;
  return DiskUtils::GetFileTypeAndCreator(path, type, &creator) == 0;
}

}  // namespace

int KIVGetType(KIVPrefs* prefs, const char* path, uint32_t* type, bool allowProxy, bool checkSize) {
  return KIVGetType(prefs, path, type, allowProxy, checkSize, nullptr);
}

int KIVGetType(KIVPrefs* prefs, const char* path, uint32_t* type, bool allowProxy, bool checkSize,
               bool* fromContent) {
  if (fromContent) *fromContent = false;
  if (!path || !type) return kKIVBadArgument;
  try {
    if (checkSize) {
      int64_t size = 0;
      if (!DiskUtils::GetFileSizesAndDates(path, nullptr, nullptr, &size, nullptr)) return kKIVFileError;
      if (static_cast<uint64_t>(size) >= kKIVMaxFileSize) {
        if (!allowProxy) return kKIVUnsupportedFile;
        *type = kKIVProxyType;
        return kKIVOK;
      }
    }
    ProbeFile file(path);
    // Told on every answer below: whether the file's bytes decided it.
    struct Tell {
      const ProbeFile& file;
      bool* out;
      ~Tell() {
        if (out) *out = file.Read();
      }
    } tell{file, fromContent};
    std::string name(path);
    std::string ext = DetectionExtension(name);
    int best = -1;
    if (!ext.empty()) {
      int firstSlot = ext.size() == 4 ? 0 : 2;
      best = BestCandidate(prefs, path, file, [&](const KIVPluginInfo& info) {
        if (!info.enabled) return false;
        for (int slot = firstSlot; slot < firstSlot + 2; ++slot)
          if (info.extensions[slot][0] && strcasecmp(info.extensions[slot], ext.c_str()) == 0) return true;
        return false;
      });
    } else {
      uint32_t finderType = 0;
      if (ReadFinderType(path, &finderType) && finderType != 0 && finderType != kKIVUnknownType) {
        // A Finder-type match ignores `enabled`.
        best = BestCandidate(prefs, path, file,
                             [&](const KIVPluginInfo& info) { return info.macFileType == finderType; });
      }
    }
    if (best >= 0) {
      *type = KIVGetPluginInfo(best)->typeCode;
      return kKIVOK;
    }
    // A name no module claims: a DNG is known by its content, where its module reads.
    int dng = -1;
    if (FindModule(kKIVDNGType, &dng, nullptr, nullptr) && KIVGetPluginInfo(dng)->enabled && LooksLikeDNG(file.Get())) {
      *type = kKIVDNGType;
      return kKIVOK;
    }
    if (allowProxy && KIVGetPluginCount() > kKIVProxyIndex) {
      const KIVPluginProcs* proxy = KIVGetPluginProcs(kKIVProxyIndex);
      bool accepts = false;
      if (proxy->ProbeFile && proxy->ProbeFile(prefs, file.Get(), path, &accepts) == kKIVOK && accepts) {
        *type = KIVGetPluginInfo(kKIVProxyIndex)->typeCode;
        return kKIVOK;
      }
    }
    return kKIVUnsupportedFile;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetType()");
    return kKIVException;
  }
}

uint32_t KIVTypeDetectionStamp() {
  // Raised whenever a module's probe or the content checks above change what they answer.
  constexpr uint32_t kDetectionRevision = 1;
  MD5Context md5;
  MD5Init(&md5);
  MD5Update(&md5, &kDetectionRevision, sizeof kDetectionRevision);
  const int16_t count = KIVGetPluginCount();
  for (int i = 0; i < count; ++i) {
    const KIVPluginInfo* info = KIVGetPluginInfo(i);
    const uint32_t words[] = {info->typeCode, info->macFileType, static_cast<uint32_t>(info->matchPriority),
                              uint32_t(info->needsProbe) | uint32_t(info->enabled) << 1};
    MD5Update(&md5, words, sizeof words);
    for (const char* ext : info->extensions) {
      const uint32_t length = static_cast<uint32_t>(strnlen(ext, sizeof info->extensions[0]));
      MD5Update(&md5, &length, sizeof length);
      MD5Update(&md5, ext, length);
    }
  }
  uint8_t digest[16];
  MD5Final(digest, &md5);
  return uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 | uint32_t(digest[3]) << 24;
}

int KIVGetMacTypeFromExtension(const char* name, uint32_t* macFileType) {
  if (!name || !macFileType) return kKIVBadArgument;
  std::string n(name);
  int16_t count = KIVGetPluginCount();
  for (int i = 0; i < count; ++i) {
    const KIVPluginInfo* info = KIVGetPluginInfo(i);
    if (info->extensionIsDecisive && NameHasModuleExtension(n, *info)) {
      *macFileType = info->macFileType;
      return kKIVOK;
    }
  }
  return kKIVUnsupportedFile;
}

int KIVGetTypeFromExtension(const char* name, uint32_t* macFileType) {
  return KIVGetMacTypeFromExtension(name, macFileType);
}

int KIVIsKnownExtension(const char* name, bool* known) {
  if (!name || !known) return kKIVBadArgument;
  *known = false;
  std::string n(name);
  if (n.size() < 5) return kKIVOK;
  static const char* const kCompanions[] = {".wav", ".xip", ".xmp", ".ipt", ".thm", ".ori"};
  for (const char* ext : kCompanions)
    if (EndsWithNoCase(n, ext)) {
      *known = true;
      return kKIVOK;
    }
  int16_t count = KIVGetPluginCount();
  for (int i = 0; i < count; ++i)
    if (NameHasModuleExtension(n, *KIVGetPluginInfo(i))) {
      *known = true;
      break;
    }
  return kKIVOK;
}

int KIVCouldRepresentWithProxy(KIVPrefs* prefs, const char* path, bool* could) {
  if (!path || !could) return kKIVBadArgument;
  *could = false;
  try {
    const KIVPluginProcs* proxy = KIVGetPluginProcs(kKIVProxyIndex);
    if (!proxy || !proxy->ProbeFile) return kKIVOK;
    bool accepts = false;
    if (proxy->ProbeFile(prefs, nullptr, path, &accepts) == kKIVOK) *could = accepts;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVCouldRepresentWithProxy()");
    return kKIVException;
  }
}
