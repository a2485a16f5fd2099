#include "KIV/Formats/KIVImagePrefsSave.h"

#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"

namespace {

// The module working data of a local record, put back when the save ends. The
// preferences state that the save itself updates is left as the save made it. The
// working data holds offsets into one version of the file: once the save rewrote
// the file (or the re-read found another version) the record was read again from
// the new bytes, and the old offsets would point the next read and write astray.
class ModuleDataKeeper {
 public:
  explicit ModuleDataKeeper(KIVLocalImageInfoRec* rec) : mRec(rec), mSaved(*rec), mVersion(VersionOf(rec)) {}
  ~ModuleDataKeeper() {
    if (VersionOf(mRec) != mVersion) return;
    const bool hasEOFPrefs = mRec->hasEOFPrefs;
    const bool prefsDirty = mRec->prefsDirty;
    static_cast<KIVModuleWorkData&>(*mRec) = mSaved;
    mRec->hasEOFPrefs = hasEOFPrefs;
    mRec->prefsDirty = prefsDirty;
  }
  ModuleDataKeeper(const ModuleDataKeeper&) = delete;
  ModuleDataKeeper& operator=(const ModuleDataKeeper&) = delete;

 private:
  // The file version the record describes: sizes and modification time.
  struct Version {
    uint64_t dataSize = 0, resourceSize = 0;
    int64_t modified = 0;
    bool operator!=(const Version& o) const {
      return dataSize != o.dataSize || resourceSize != o.resourceSize || modified != o.modified;
    }
  };
  static Version VersionOf(KIVLocalImageInfoRec* rec) {
    Version v;
    v.dataSize = rec->dataForkSize;
    v.resourceSize = rec->resourceForkSize;
    if (!rec->fileDate.ToTime(v.modified)) v.modified = 0;
    return v;
  }

  KIVLocalImageInfoRec* mRec;
  KIVModuleWorkData mSaved;
  Version mVersion;
};

}  // namespace

int KIVSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec, bool alsoIPTC) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    // The record keeps the caller's marks; the file is not to be touched.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    const int16_t index = KIVGetPluginIndex(rec->typeCode);
    if (index < 0) return kKIVBadArgument;
    const KIVPluginInfo* info = KIVGetPluginInfo(index);
    const KIVPluginProcs* procs = KIVGetPluginProcs(index);
    if (!info || !procs) return kKIVBadArgument;
    KIVPrefs& usePrefs = prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs();

    ModuleDataKeeper keeper(L);
    // A file that changed on disk is read again, but the user's values stay.
    const KIVImagePrefsStash stash(rec);
    if (int status = KIVGetImageInfo(&usePrefs, rec, 1)) return status;
    stash.Restore(rec);

    bool rawNotDNG = false;
    KIVIsRawImage(rec, &rawNotDNG);
    const bool leaveRawAlone = rawNotDNG && info->metadataMode == kKIVMetadataRawWithSidecar && !L->hasEOFPrefs &&
                               !usePrefs.allowRawModification;
    if (!leaveRawAlone) {
      // A module with no place of its own for the prefs (TIFF) keeps them in the
      // file's metadata alone.
      if (!procs->SaveImagePrefs) {
        if (!alsoIPTC) return kKIVBadArgument;
      } else if (int status = procs->SaveImagePrefs(&usePrefs, rec)) {
        return status;
      }
    }
    if (!alsoIPTC) return kKIVOK;

    IPTCRec* iptc = IPTCNewRecord();
    if (!iptc) return kKIVOutOfMemory;
    int status = kKIVOK;
    try {
      status = KIVLoadIPTC(&usePrefs, rec, iptc, false, nullptr);
      if (status == kKIVOK) {
        stash.Restore(rec);
        KIVPutPrefsInIPTC(&usePrefs, rec, iptc);
        status = DoSaveIPTC(rec, &usePrefs, nullptr, iptc, false, false);
      }
    } catch (...) {
      SKLog("Unexpected exception in KIVSaveImagePrefs()");
      status = kKIVException;
    }
    IPTCDisposeRecord(&iptc);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVSaveImagePrefs()");
    return kKIVException;
  }
}
