// The profile, name, digest and colour-space numbers of one image, and embedding a
// profile into its file.
#include <cstdlib>
#include <cstring>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVICCProfilesInternal.h"

namespace {

const KIVPluginProcs* ProcsFor(KIVImageInfoRec* rec) {
  return KIVGetPluginProcs(KIVGetPluginIndex(rec->typeCode));
}

// The callers look at profileKind after this, so the read has to come first. Nothing is read when
// the record is already filled, and null prefs stand for the global ones.
int ReadInfoIfAsked(KIVPrefs* prefs, KIVImageInfoRec* rec, bool skipInfoRead) {
  if (skipInfoRead || rec->infoRead) return kKIVOK;
  return KIVGetImageInfo(prefs ? prefs : &KIVPrefs::GetGlobalKIVPrefs(), rec, 0);
}

// The first digest stored stays: a record that has one is left alone. The 33 bytes copied hold 32
// characters and the closing zero, which the zeroed buffer supplies for a shorter digest.
void FillRecordDigest(KIVImageInfoRec* rec, const uint8_t* data, uint32_t length) {
  KIVProfileDigestFn callback = KIVGetProfileDigestCallback();
  if (rec->profileDigest[0] || !callback || !data || !length) return;
  char buffer[40] = {};
  if (callback(data, length, buffer)) std::memcpy(rec->profileDigest, buffer, 33);
}

// Built-in kind 2..5 into the outputs: the entry's data, its digest and its name.
void UseBuiltIn(KIVImageInfoRec* rec, int16_t kind, uint8_t** data, uint32_t* length) {
  char digest[40] = {};
  const uint8_t* bytes = KIVGetBuiltInProfileEntry(kind - 2, length, digest);
  *data = const_cast<uint8_t*>(bytes);
  if (!bytes) *length = 0;
  // Unlike FillRecordDigest this replaces a digest already in the record, since the bytes now
  // stand for the built-in profile.
  if (digest[0]) std::memcpy(rec->profileDigest, digest, 33);
  rec->profileDescription = KIVGetBuiltInProfileName(kind - 2);
}

// Chooses the bytes by profileKind. *owned becomes true only for an embedded profile that the
// plug-in loaded, which the caller must then free; the other kinds point at shared bytes that the
// caller must neither change nor free.
int LoadICCProfileImpl(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, bool* owned,
                       bool skipInfoRead) {
  if (!rec || !data || !length || !owned) return kKIVBadArgument;
  const KIVPluginProcs* procs = ProcsFor(rec);
  if (!procs) return kKIVBadArgument;
  if (int status = ReadInfoIfAsked(prefs, rec, skipInfoRead)) return status;
  *owned = false;

  switch (rec->profileKind) {
    case kKIVProfileEmbedded: {
      KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
      if (!local) return kKIVBadArgument;
      // Whatever the caller's pointer held is not ours to free on a failure.
      *data = nullptr;
      *length = 0;
      int status = procs->LoadICCProfile ? procs->LoadICCProfile(prefs, local, data, length, nullptr)
                                         : kKIVBadArgument;
      // Whatever the plug-in allocated before failing is released here, and the caller gets null
      // and 0.
      if (status != kKIVOK) {
        std::free(*data);
        *data = nullptr;
        *length = 0;
        return status;
      }
      if (!*data || !*length) return kKIVOK;
      *owned = true;
      if (rec->profileDescription.empty()) {
        std::string description;
        KIVParseICCProfileHeader(*data, *length, nullptr, description);
        rec->profileDescription = description;
      }
      // A known short form of that profile, which some writers embed, stands for the
      // built-in one.
      if (rec->profileDescription.str() == "Adobe RGB (1998)" && *length == 448) {
        // The plug-in's buffer is freed before the pointer is replaced, and *owned goes back to
        // false because the caller must not free the built-in bytes. The record takes the built-in
        // entry's name, while profileKind still says embedded.
        std::free(*data);
        *owned = false;
        UseBuiltIn(rec, kKIVProfileAdobeRGB, data, length);
        return kKIVOK;
      }
      FillRecordDigest(rec, *data, *length);
      return kKIVOK;
    }
    case kKIVProfileDefault: {
      const uint8_t* file = nullptr;
      uint32_t fileLength = 0;
      int index = 0;
      // True means a default profile was loaded from a path, and its bytes win. Otherwise index
      // names a built-in kind, for example 3 for entry 1; the starting value 0 names none and ends
      // in kKIVBadProfileIndex.
      if (KIVICCDefaultProfile(&file, &fileLength, &index, nullptr, nullptr)) {
        *data = const_cast<uint8_t*>(file);
        *length = fileLength;
        return kKIVOK;
      }
      if (!KIVIsBuiltInProfileKind(int16_t(index))) {
        *data = nullptr;
        *length = 0;
        return kKIVBadProfileIndex;
      }
      *data = const_cast<uint8_t*>(KIVGetBuiltInProfileEntry(index - 2, length, nullptr));
      return kKIVOK;
    }
    case kKIVProfileSRGB:
    case kKIVProfileAdobeRGB:
    case kKIVProfileColorMatchRGB:
    case kKIVProfileNTSC1953:
      UseBuiltIn(rec, rec->profileKind, data, length);
      return kKIVOK;
    default:
      *data = nullptr;
      *length = 0;
      return kKIVOK;
  }
}

int GetColorSpaceInfoImpl(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  if (!rec) return kKIVBadArgument;
  const int16_t kind = rec->profileKind;
  if (kind == kKIVProfileDefault) {
    // The match reads the numbers already in the record, so it has to run before the default's
    // numbers overwrite them. When it succeeds, the record changes to that built-in kind and keeps
    // its own numbers.
    if (rec->exifVersion >= 808596017u && KIVMatchBuiltInProfile(rec)) return kKIVOK;
    rec->colorSpaceInfo = KIVICCDefaultColorSpaceInfo();
    return kKIVOK;
  }
  if (KIVIsBuiltInProfileKind(kind)) {
    rec->colorSpaceInfo = KIVGetBuiltInColorSpaceInfo(kind - 2);
    return kKIVOK;
  }
  if (kind != kKIVProfileEmbedded) return kKIVBadArgument;
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local) return kKIVBadArgument;
  const KIVPluginProcs* procs = ProcsFor(rec);
  if (!procs) return kKIVOK;
  if (!procs->LoadICCProfile) return kKIVBadArgument;
  uint8_t* data = nullptr;
  uint32_t length = 0;
  int status = procs->LoadICCProfile(prefs, local, &data, &length, file);
  if (status == kKIVOK && data && length) {
    status = ICCGetProfileColorants(rec->colorSpaceInfo, data, length);
    // Since the bytes are at hand, the digest is taken too, which spares KIVGetProfileDigest a
    // second load. This does not depend on the colorants having been read.
    FillRecordDigest(rec, data, length);
  }
  std::free(data);
  return status;
}

// Scaled and rounded as single-precision numbers, as the comparison was tuned with.
// A file's numbers far outside any profile's (or not numbers) all become one value
// that matches none, rather than an int they do not fit.
int Scaled(float value, float factor) {
  // The cast drops the fraction after 0.5 was added: a white x of 0.3127 at factor 100 gives 31.77
  // and so 31. A value that is not a number fails both comparisons and takes the fallback.
  const float scaled = value * factor + 0.5f;
  return scaled >= -1.0e6f && scaled <= 1.0e6f ? int(scaled) : -1000000;
}

// The tolerance is counted in scaled units. White x 0.3127 and 0.3457 at factor 100 become 31 and
// 35, a difference of 4, which a tolerance of 1 rejects.
bool Within(float a, float b, float factor, int tolerance) {
  const int d = Scaled(a, factor) - Scaled(b, factor);
  return d >= -tolerance && d <= tolerance;
}

}  // namespace

int KIVLoadICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, bool* owned,
                      bool skipInfoRead) {
  try {
    return LoadICCProfileImpl(prefs, rec, data, length, owned, skipInfoRead);
  } catch (...) {
    SKLog("Unexpected exception in KIVLoadICCProfile()");
    return kKIVException;
  }
}

int KIVGetColorSpaceInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  try {
    return GetColorSpaceInfoImpl(prefs, rec, file);
  } catch (...) {
    SKLog("Unexpected exception in KIVGetColorSpaceInfo()");
    return kKIVException;
  }
}

// Compares the record's colour numbers with the built-in entries in order and takes the first that
// fits. Gamma must round to the same tenth, while the primaries get 8 to 20 thousandths of slack,
// the most for green x. On success only profileKind changes; false leaves the record as it was.
bool KIVMatchBuiltInProfile(KIVImageInfoRec* rec) {
  if (!rec) return false;
  const KIVColorSpaceInfo& c = rec->colorSpaceInfo;
  for (int entry = 0; entry < kKIVBuiltInProfileCount; ++entry) {
    const KIVColorSpaceInfo e = KIVGetBuiltInColorSpaceInfo(entry);
    if (Scaled(c.gamma, 10) == Scaled(e.gamma, 10) && Within(c.whiteX, e.whiteX, 100, 1) &&
        Within(c.whiteY, e.whiteY, 100, 1) && Within(c.redX, e.redX, 1000, 8) && Within(c.redY, e.redY, 1000, 8) &&
        Within(c.greenX, e.greenX, 1000, 20) && Within(c.greenY, e.greenY, 1000, 10) &&
        Within(c.blueX, e.blueX, 1000, 8) && Within(c.blueY, e.blueY, 1000, 8)) {
      rec->profileKind = int16_t(entry + 2);
      return true;
    }
  }
  return false;
}

int KIVResetDefaultColorSpaceInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, bool skipInfoRead) {
  try {
    if (!rec) return kKIVBadArgument;
    if (int status = ReadInfoIfAsked(prefs, rec, skipInfoRead)) return status;
    if (rec->profileKind == kKIVProfileDefault) rec->colorSpaceInfo = KIVICCDefaultColorSpaceInfo();
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVResetDefaultColorSpaceInfo()");
    return kKIVException;
  }
}

// A name already in the record is used first. For the default kind the name goes to out without
// being stored, so the record follows a later change of default. Other kinds are loaded for the
// side effect of filling profileDescription.
int KIVGetProfileName(KIVPrefs* prefs, KIVImageInfoRec* rec, std::string& out, bool skipInfoRead) {
  try {
    if (!rec || !ProcsFor(rec)) return kKIVBadArgument;
    if (int status = ReadInfoIfAsked(prefs, rec, skipInfoRead)) return status;
    if (rec->profileDescription.empty()) {
      if (rec->profileKind == kKIVProfileDefault) {
        int index = 0;
        std::string description;
        if (KIVICCDefaultProfile(nullptr, nullptr, &index, &description, nullptr)) {
          out = description;
          return kKIVOK;
        }
        if (!KIVIsBuiltInProfileKind(int16_t(index))) return kKIVBadProfileIndex;
        out = KIVGetBuiltInProfileName(index - 2);
        return kKIVOK;
      }
      uint8_t* data = nullptr;
      uint32_t length = 0;
      bool owned = false;
      int status = KIVLoadICCProfile(prefs, rec, &data, &length, &owned, skipInfoRead);
      if (owned) std::free(data);
      if (status != kKIVOK) return status;
      if (rec->profileDescription.empty()) return kKIVBadArgument;
    }
    out = rec->profileDescription.str();
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetProfileName()");
    return kKIVException;
  }
}

// Works like KIVGetProfileName with the digest in place of the name. out must have room for 33
// bytes, and without a digest callback the request is refused at once.
int KIVGetProfileDigest(KIVPrefs* prefs, KIVImageInfoRec* rec, char* out, bool skipInfoRead) {
  try {
    if (!rec || !out || !KIVGetProfileDigestCallback() || !ProcsFor(rec)) return kKIVBadArgument;
    if (int status = ReadInfoIfAsked(prefs, rec, skipInfoRead)) return status;
    if (!rec->profileDigest[0]) {
      if (rec->profileKind == kKIVProfileDefault) {
        int index = 0;
        char digest[36] = {};
        if (KIVICCDefaultProfile(nullptr, nullptr, &index, nullptr, digest)) {
          std::memcpy(out, digest, 33);
          return kKIVOK;
        }
        if (!KIVIsBuiltInProfileKind(int16_t(index))) return kKIVBadProfileIndex;
        char entryDigest[40] = {};
        KIVGetBuiltInProfileEntry(index - 2, nullptr, entryDigest);
        std::memcpy(out, entryDigest, 33);
        return kKIVOK;
      }
      uint8_t* data = nullptr;
      uint32_t length = 0;
      bool owned = false;
      int status = KIVLoadICCProfile(prefs, rec, &data, &length, &owned, skipInfoRead);
      if (owned) std::free(data);
      if (status != kKIVOK) return status;
      if (!rec->profileDigest[0]) return kKIVBadArgument;
    }
    // A caller may pass the record's own field as out, and memcpy must not be given overlapping
    // areas.
    if (out != rec->profileDigest) std::memcpy(out, rec->profileDigest, 33);
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetProfileDigest()");
    return kKIVException;
  }
}

int KIVEmbedICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t* data, uint32_t length, bool replaceExisting,
                       bool takeOwnership) {
  // Frees data on every way out, including the early refusals and an exception, when the caller
  // gave it away. Such data must therefore come from malloc.
  struct Release {
    uint8_t* data;
    bool owned;
    ~Release() {
      if (owned) std::free(data);
    }
  } release{data, takeOwnership};
  try {
    if (!rec || !data || !length) return kKIVBadArgument;
    const KIVPluginProcs* procs = ProcsFor(rec);
    if (!procs) return kKIVBadArgument;
    if (KIVGetImageInfo(prefs, rec, 1) != kKIVOK) return kKIVBadArgument;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    if (rec->profileKind == kKIVProfileEmbedded && !replaceExisting) return kKIVProfileAlreadyPresent;
    KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
    if (!local) return kKIVBadArgument;
    if (!DiskUtils::CanModifyPath(rec->GetFullPath())) return kKIVOK;
    if (!procs->EmbedICCProfile) return kKIVBadArgument;
    int status = procs->EmbedICCProfile(prefs, local, data, length, replaceExisting);
    // The record is read again whether or not the plug-in succeeded, so that it describes the file
    // as it now is. A plug-in failure takes precedence over one from the reread.
    int reread = KIVReloadImageInfo(prefs, rec, rec->typeCode);
    if (reread == kKIVOK) reread = KIVGetImageInfo(prefs, rec, 1);
    return status != kKIVOK ? status : reread;
  } catch (...) {
    SKLog("Unexpected exception in KIVEmbedICCProfile()");
    return kKIVException;
  }
}

void KIVResetColorInfo(KIVImageInfoRec* rec) {
  if (!rec) return;
  rec->profileKind = kKIVProfileDefault;
  rec->colorSpaceInfo = KIVColorSpaceInfo();
}

void KIVClearEmbeddedProfileLocation(KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local) return;
  local->hasICCEntry = 0;
  local->iccOffset = 0;
  local->iccLength = 0;
}

// The photometric number for Lab depends on the format, 8 for TIFF and 9 for the other type code,
// so it means nothing without typeCode.
bool KIVIsLabImage(KIVImageInfoRec* rec) {
  if (!rec) return false;
  return (rec->typeCode == kKIVTIFFType && rec->photometric == 8) ||
         (rec->typeCode == KIVFourCC("APSD") && rec->photometric == 9);
}
