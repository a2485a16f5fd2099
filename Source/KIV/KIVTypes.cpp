// Type detection and the queries about a type or a record's type.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/MD5.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVTypeTable.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

// The result is a view into the caller's string and lasts no longer than it. An extension counts
// only with three or four characters after the last dot and at least one byte before that dot:
// "a.jpg" gives ".jpg", ".jpg" alone gives nothing, and "ab.c.de" gives nothing because a second
// dot lies in its last four bytes.
std::string_view DetectionExtensionOf(std::string_view name) {
  const size_t n = name.size();
  if (n >= 5 && name[n - 4] == '.' && name.find('.', n - 3) == std::string_view::npos) return name.substr(n - 4);
  if (n >= 6 && name[n - 5] == '.' && name.find('.', n - 4) == std::string_view::npos) return name.substr(n - 5);
  return {};
}

// The companion kinds a name may end in to count as known.
const char* const kCompanionExtensions[] = {".wav", ".xip", ".xmp", ".ipt", ".thm", ".ori"};

}  // namespace

namespace kiv_internal {

std::string DetectionExtension(const std::string& name) { return std::string(DetectionExtensionOf(name)); }

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  if (suffix.empty() || name.size() < suffix.size()) return false;
  return strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

// A plain suffix test that pays no heed to `enabled`. The minimum lengths leave at least one byte
// before a three-letter extension with its dot (5) or a four-letter one (6), as detection does.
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
  // Keeps the pointer, not a copy, so the path must outlive the object.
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
  // Tells a failed open from one not yet tried, so an unreadable file is opened once and not again
  // at each probe.
  bool mTried = false;
};

// The probe's status is dropped and only its flag counts. A module that needs a probe but
// registered none is therefore never accepted.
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
    // The match comes first, so the file is opened only when a module that fits also needs a
    // probe. A name settled without probes leaves the file unread.
    if (info->needsProbe && !Accepts(prefs, KIVGetPluginProcs(i), file, path)) continue;
    // The strict comparison keeps the earlier module on a tie: priorities 5, 3, 3 give index 1.
    if (best < 0 || info->matchPriority < KIVGetPluginInfo(best)->matchPriority) best = i;
  }
  return best;
}

// A TIFF-structured file whose first IFD holds DNGVersion is a DNG whatever its
// name (GoPro's GPR files are DNGs under their own extension).
bool LooksLikeDNG(VTFILE* file) {
  // EXIFReadAt answers nonzero on failure, so a file too short for the eight header bytes is no
  // DNG.
  uint8_t h[8];
  if (!file || EXIFReadAt(file, 0, h, sizeof h)) return false;
  const bool be = h[0] == 'M';
  if (!((h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) || (be && h[1] == 'M' && h[2] == 0 && h[3] == 42)))
    return false;
  const uint32_t ifd = EXIFGetULong(h + 4, be);
  uint8_t c[2];
  // The first directory cannot begin inside the eight-byte header, so a smaller offset is refused
  // before it is followed.
  if (ifd < 8 || EXIFReadAt(file, ifd, c, 2)) return false;
  const uint16_t count = EXIFGetUShort(c, be);
  // The limit bounds the allocation below to 12,000 bytes whatever the file claims.
  if (count == 0 || count > 1000) return false;
  std::vector<uint8_t> entries(size_t(count) * 12);
  // The offset is widened before adding 2, since one near the 32-bit limit would otherwise wrap to
  // the file's start. A directory cut short by the file's end fails as a whole.
  if (EXIFReadAt(file, uint64_t(ifd) + 2, entries.data(), uint32_t(entries.size()))) return false;
  // Each entry is 12 bytes with its tag number first. The tag's presence is enough; its value is
  // not looked at.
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

// Tries the name's extension first, or the Finder type when there is no extension, then the DNG
// content check, then the proxy if allowed. A name with an extension nobody claims never falls
// back to its Finder type. `type` is written only on success.
int KIVGetType(KIVPrefs* prefs, const char* path, uint32_t* type, bool allowProxy, bool checkSize,
               bool* fromContent) {
  // Cleared before the first return, so the early answers on arguments and size report that no
  // content was read.
  if (fromContent) *fromContent = false;
  if (!path || !type) return kKIVBadArgument;
  try {
    if (checkSize) {
      int64_t size = 0;
      if (!DiskUtils::GetFileSizesAndDates(path, nullptr, nullptr, &size, nullptr)) return kKIVFileError;
      // The unsigned cast makes a negative size count as too large. Such files are never opened
      // here: they get the proxy's type or are refused.
      if (static_cast<uint64_t>(size) >= kKIVMaxFileSize) {
        if (!allowProxy) return kKIVUnsupportedFile;
        *type = kKIVProxyType;
        return kKIVOK;
      }
    }
    ProbeFile file(path);
    // Told on every answer below: whether the file's bytes decided it.
    struct Tell {
      // Declared after `file`, so it is destroyed first and its reference still holds. Being a
      // destructor, it also reports when an exception leaves the block.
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
      // The extension's size includes the dot: ".jpg" is 4 and is compared with slots 0 and 1,
      // ".tiff" is 5 and is compared with slots 2 and 3.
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
    // Also reached when a module claimed the extension but its probe declined. The file is asked
    // for last, so it is not opened when the DNG module is absent or disabled.
    if (FindModule(kKIVDNGType, &dng, nullptr, nullptr) && KIVGetPluginInfo(dng)->enabled && LooksLikeDNG(file.Get())) {
      *type = kKIVDNGType;
      return kKIVOK;
    }
    if (allowProxy && KIVGetPluginCount() > kKIVProxyIndex) {
      const KIVPluginProcs* proxy = KIVGetPluginProcs(kKIVProxyIndex);
      bool accepts = false;
      // Unlike the modules' probes above, the proxy's must both return success and set the flag.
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

// Condenses what decides a type into 32 bits, so a stamp kept with earlier answers shows whether
// they still apply. Module order counts, because it settles ties, and so does enabling or
// disabling a module.
uint32_t KIVTypeDetectionStamp() {
  // Raised whenever a module's probe or the content checks above change what they answer.
  constexpr uint32_t kDetectionRevision = 1;
  MD5Context md5;
  MD5Init(&md5);
  MD5Update(&md5, &kDetectionRevision, sizeof kDetectionRevision);
  const int16_t count = KIVGetPluginCount();
  for (int i = 0; i < count; ++i) {
    const KIVPluginInfo* info = KIVGetPluginInfo(i);
    // Bit 0 is the probe flag and bit 1 the enabled flag: an enabled module that needs a probe
    // gives 3.
    const uint32_t words[] = {info->typeCode, info->macFileType, static_cast<uint32_t>(info->matchPriority),
                              uint32_t(info->needsProbe) | uint32_t(info->enabled) << 1};
    MD5Update(&md5, words, sizeof words);
    for (const char* ext : info->extensions) {
      // The length is hashed before the text so that neighbouring slots cannot run together:
      // ".tif" then an empty slot differs from an empty slot then ".tif".
      const uint32_t length = static_cast<uint32_t>(strnlen(ext, sizeof info->extensions[0]));
      MD5Update(&md5, &length, sizeof length);
      MD5Update(&md5, ext, length);
    }
  }
  uint8_t digest[16];
  MD5Final(digest, &md5);
  return uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 | uint32_t(digest[3]) << 24;
}

// The first module in order wins. Neither its priority nor whether it is enabled matters, and no
// probe is run.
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

// Disabled modules count too, so a known name is not necessarily one KIVGetType can type.
int KIVIsKnownExtension(const char* name, bool* known) {
  if (!name || !known) return kKIVBadArgument;
  *known = false;
  std::string n(name);
  if (n.size() < 5) return kKIVOK;
  for (const char* ext : kCompanionExtensions)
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
    // The proxy is asked with no open file. A failed probe is reported as "could not" with
    // success, not as an error.
    if (proxy->ProbeFile(prefs, nullptr, path, &accepts) == kKIVOK) *could = accepts;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVCouldRepresentWithProxy()");
    return kKIVException;
  }
}

// Two suffixes share a key exactly when their lengths and ASCII letters agree, case aside: ".JPG"
// and ".jpg" both give 0x0400000067706A2E. Seven bytes is the limit because the eighth holds the
// length. After a false return the key may be half built and must not be used.
bool KIVTypeTable::MakeKey(const char* text, size_t length, Key& key) {
  if (length == 0 || length > 7) return false;
  key = Key(length) << 56;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes beyond ASCII (or a NUL) are left to the library's own comparison, which
    // goes by the locale's letter case.
    if (c == 0 || c >= 0x80) return false;
    key |= Key(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) << (8 * i);
  }
  return true;
}

KIVTypeTable::KIVTypeTable() {
  const auto copy = [](char (&to)[8], const char* from, size_t length) {
    // Zeroing first supplies the terminator strcasecmp needs; copied texts are at most seven bytes
    // long.
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from, length);
  };
  for (const char* ext : kCompanionExtensions) {
    Suffix suffix{};
    MakeKey(ext, std::strlen(ext), suffix.key);
    copy(suffix.spelling, ext, std::strlen(ext));
    suffix.shortestName = 5;
    m_suffixes.push_back(suffix);
  }
  const int16_t count = KIVGetPluginCount();
  for (int i = 0; i < count; ++i) {
    const KIVPluginInfo* info = KIVGetPluginInfo(i);
    for (int slot = 0; slot < 4; ++slot) {
      const char* ext = info->extensions[slot];
      const size_t length = strnlen(ext, sizeof info->extensions[slot]);
      if (length == 0) continue;
      Key key = 0;
      // A slot filled to its end has no terminator and cannot be copied as a string.
      if (length == sizeof info->extensions[slot] || !MakeKey(ext, length, key)) {
        m_usable = false;
        continue;
      }
      // Known whether or not the module is enabled (KIVIsKnownExtension).
      Suffix suffix{};
      suffix.key = key;
      copy(suffix.spelling, ext, length);
      // Never below the suffix's own length: a seven-byte extension in the first slot needs a name
      // of at least 7, not 5.
      suffix.shortestName = std::max<size_t>(slot < 2 ? 5 : 6, length);
      m_suffixes.push_back(suffix);
      // KIVGetType weighs a three-letter extension against slots 1-2, a four-letter one against 3-4.
      if (!info->enabled || !((length == 4 && slot < 2) || (length == 5 && slot >= 2))) continue;
      // A linear search, because the vector is sorted only after all modules are in.
      auto found = std::find_if(m_extensions.begin(), m_extensions.end(), [key](const Extension& e) { return e.key == key; });
      if (found == m_extensions.end()) found = m_extensions.insert(m_extensions.end(), Extension{key, {}});
      // A module that lists one extension twice is one candidate.
      if (!found->candidates.empty() && found->candidates.back().module == i) continue;
      Candidate candidate{};
      copy(candidate.spelling, ext, length);
      candidate.typeCode = info->typeCode;
      candidate.priority = info->matchPriority;
      candidate.needsProbe = info->needsProbe;
      candidate.module = i;
      found->candidates.push_back(candidate);
    }
  }
  // Find and IsKnownExtension search by halving, so both vectors must be in key order before the
  // first question.
  std::sort(m_extensions.begin(), m_extensions.end(), [](const Extension& a, const Extension& b) { return a.key < b.key; });
  std::stable_sort(m_suffixes.begin(), m_suffixes.end(), [](const Suffix& a, const Suffix& b) { return a.key < b.key; });
  for (const Suffix& suffix : m_suffixes) {
    const size_t length = size_t(suffix.key >> 56);
    if (std::find(m_suffixLengths.begin(), m_suffixLengths.end(), length) == m_suffixLengths.end())
      m_suffixLengths.push_back(length);
  }
}

const KIVTypeTable::Extension* KIVTypeTable::Find(Key key) const {
  const auto at = std::lower_bound(m_extensions.begin(), m_extensions.end(), key,
                                   [](const Extension& e, Key k) { return e.key < k; });
  return at != m_extensions.end() && at->key == key ? &*at : nullptr;
}

// `type` is left alone on false. The choice among candidates must stay in step with BestCandidate,
// or a listing and KIVGetType would disagree on a file.
bool KIVTypeTable::TypeFromName(const std::string& folder, const std::string& name, uint32_t* type) const {
  if (!m_usable || !type) return false;
  // KIVGetType takes the extension of the whole path; a name of six bytes or more
  // holds all it looks at.
  std::string joined;
  std::string_view ext;
  if (name.size() >= 6) {
    ext = DetectionExtensionOf(name);
  } else {
    // With ".tiff" the name alone is one byte too short, yet "/a/.tiff" has an extension. `joined`
    // is declared outside this branch because `ext` points into it.
    joined = folder + name;
    ext = DetectionExtensionOf(joined);
  }
  Key key = 0;
  if (ext.empty() || !MakeKey(ext.data(), ext.size(), key)) return false;
  const Extension* found = Find(key);
  if (!found) return false;
  // The view has no terminator of its own. It is at most five bytes here, so the copy always ends
  // in a NUL.
  char spelled[8] = {};
  std::memcpy(spelled, ext.data(), ext.size());
  const Candidate* best = nullptr;
  for (const Candidate& c : found->candidates) {
    // A probe reads the file; a locale that folds case otherwise is asked the library's way.
    if (c.needsProbe || strcasecmp(c.spelling, spelled) != 0) return false;
    // Candidates are in module order, so the strict comparison gives ties to the earlier module.
    if (!best || c.priority < best->priority) best = &c;
  }
  if (!best) return false;
  *type = best->typeCode;
  return true;
}

// The folder is not considered, so a file named just ".jpg" counts as unclaimed here.
bool KIVTypeTable::ModuleClaims(const std::string& name) const {
  const std::string_view ext = DetectionExtensionOf(name);
  if (ext.empty()) return false;
  if (!m_usable) return true;
  Key key = 0;
  if (!MakeKey(ext.data(), ext.size(), key)) return false;
  const Extension* found = Find(key);
  return found && !found->candidates.empty();
}

bool KIVTypeTable::IsKnownExtension(const std::string& name) const {
  const auto asked = [&name] {
    bool known = false;
    KIVIsKnownExtension(name.c_str(), &known);
    return known;
  };
  if (!m_usable) return asked();
  const size_t n = name.size();
  if (n < 5) return false;
  for (const size_t length : m_suffixLengths) {
    if (n < length) continue;
    const char* tail = name.c_str() + n - length;
    Key key = 0;
    // Any byte beyond ASCII in the tail leaves the answer to the library, but only if no shorter
    // suffix has matched already.
    if (!MakeKey(tail, length, key)) return asked();
    auto at = std::lower_bound(m_suffixes.begin(), m_suffixes.end(), key,
                               [](const Suffix& s, Key k) { return s.key < k; });
    for (; at != m_suffixes.end() && at->key == key; ++at) {
      // A suffix may fit while the name is too short for it: ".tiff" has five bytes, and a
      // four-letter extension needs six.
      if (n < at->shortestName) continue;
      if (strcasecmp(tail, at->spelling) != 0) return asked();
      return true;
    }
  }
  return false;
}
