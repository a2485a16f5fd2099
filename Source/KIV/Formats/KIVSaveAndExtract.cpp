#include "KIV/Formats/KIVSaveAndExtract.h"

#include <cstdint>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVFileCopy.h"
#include "KIV/KIVFileOps.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefs.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCRec.h"

namespace {

// The hidden work file beside the destination. One thread extracts one preview at a
// time, so the thread's identifier makes the name unique.
std::string PreviewWorkPath(const std::string& destination) {
  std::string folder = PathUtils::GetParentPath(destination);
  if (folder.empty() || folder.back() != '/') folder += '/';
  const uint64_t thread = GetCurrentThreadID();
  return StringPrintf("%s.%08lx%08lx.tmp", folder.c_str(), static_cast<unsigned long>(thread & 0xffffffffu),
                      static_cast<unsigned long>(thread >> 32));
}

// Extracts through the work file, describes it as a JPEG and moves it to the
// destination with the metadata and profile the caller asked for.
int ExtractWithMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, const KIVPluginProcs* procs,
                        const std::string& destination, bool withMetadata, bool prefsInMetadata, bool withProfile,
                        bool option) {
  const std::string work = PreviewWorkPath(destination);
  // Only a crashed earlier run of a thread with the same identifier leaves one.
  if (DiskUtils::PathExists(work)) FILEDeleteFile(work.c_str());
  if (int status = procs->ExtractPreview(prefs, rec, work.c_str(), option)) return status;

  KIVImageInfoRec* preview = nullptr;
  int status = KIVGetDescription(prefs, work.c_str(), KIVFourCC("JPEG"), &preview);
  if (status == kKIVOK) status = KIVGetImageInfo(prefs, preview, 1);
  if (status != kKIVOK) {
    KIVCloseImage(&preview);
    FILEDeleteFile(work.c_str());
    return status;
  }
  KIVCopyImagePrefsForPreview(rec, preview);

  IPTCRec* iptc = nullptr;
  if (withMetadata || prefsInMetadata) {
    iptc = IPTCNewRecord();
    // A new record's date of today is no date of the photo.
    IPTCClearDateCreated(iptc);
    if (iptc && withMetadata) KIVLoadIPTC(prefs, rec, iptc, false, nullptr);
    if (iptc && prefsInMetadata) KIVPutPrefsInIPTC(prefs, preview, iptc);
  }

  bool addSourceProfile = false;
  if (withProfile) {
    if (KIVIsBuiltInProfileKind(rec->profileKind)) {
      preview->profileKind = rec->profileKind;
      preview->embedProfileOnCopy = true;
    } else if (preview->profileKind == 1) {
      preview->embedProfileOnCopy = true;
    } else {
      addSourceProfile = true;
    }
  }

  // The copy writes metadata only when there is a record to write.
  status = KIVCopyFile(prefs, preview, destination.c_str(), withMetadata && iptc, iptc, false, true);
  if (iptc) IPTCDisposeRecord(&iptc);
  KIVCloseImage(&preview);
  if (DiskUtils::PathExists(work)) FILEDeleteFile(work.c_str());

  if (status == kKIVOK && addSourceProfile) {
    // The profile is an extra: a failure here leaves a good preview without it.
    uint8_t* data = nullptr;
    uint32_t length = 0;
    bool owned = false;
    if (KIVLoadICCProfile(prefs, rec, &data, &length, &owned, true) == kKIVOK && data && length) {
      KIVImageInfoRec* written = nullptr;
      if (KIVGetDescription(prefs, destination.c_str(), KIVFourCC("JPEG"), &written) == kKIVOK &&
          KIVGetImageInfo(prefs, written, 1) == kKIVOK)
        KIVEmbedICCProfile(prefs, written, data, length, true, false);
      KIVCloseImage(&written);
    }
    if (owned) free(data);
  }
  return status;
}

}  // namespace

int KIVCanExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !can || !kiv_internal::FindModule(rec->typeCode, nullptr, nullptr, &procs) ||
        !procs->CanExtractPreview)
      return kKIVBadArgument;
    return procs->CanExtractPreview(prefs, rec, can);
  } catch (...) {
    SKLog("Unexpected exception in KIVCanExtractPreview()");
    return kKIVException;
  }
}

int KIVExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destination, bool withMetadata,
                      bool withProfile, bool withPrefs, bool option) {
  try {
    KIVPrefs defaults;
    const KIVPrefs& p = prefs ? *prefs : defaults;
    const bool prefsInMetadata = withPrefs && p.saveEditsInMetadata == 2;
    if (!KIVGetLocalImageInfo(rec) || !destination || !destination[0]) return kKIVBadArgument;
    // A stale record still extracts from the places it knows.
    KIVGetImageInfo(prefs, rec, 1);
    const KIVPluginProcs* procs = nullptr;
    if (!kiv_internal::FindModule(rec->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    if (!procs->ExtractPreview) return kKIVBadArgument;
    // The copy and move below would replace a file of that name; extraction never does.
    if (DiskUtils::PathExists(destination)) return kKIVFileError;

    const bool profileWanted =
        withProfile && (rec->profileKind == 1 || KIVIsBuiltInProfileKind(rec->profileKind));
    int status;
    if (!withMetadata && !prefsInMetadata && !profileWanted)
      status = procs->ExtractPreview(prefs, rec, destination, option);
    else
      status = ExtractWithMetadata(prefs, rec, procs, destination, withMetadata, prefsInMetadata, profileWanted,
                                   option);
    if (status == kKIVOK && withPrefs) KIVSaveEOFPrefs(prefs, rec, destination, 0, nullptr);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVExtractPreview()");
    return kKIVException;
  }
}
