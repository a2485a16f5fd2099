/*
 * Saves the user's marks of a photo to its file and carries them between records, IPTC records and
 * a short text form. A save re-reads the record first, so a stash holds the user's values across
 * that read and across the later IPTC load, while a keeper restores the module working data on the
 * way out. The image module writes first and the IPTC record, if asked for, second, so a failing
 * module stops the save before the metadata is touched. The copy, IPTC and text helpers hold no
 * state between calls.
 */
#include "KIV/KIVImagePrefsSave.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/Records/KIVPrefs.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCRec.h"

namespace {

// The module working data of a local record, put back when the save ends. The
// preferences state that the save itself updates is left as the save made it. The
// working data holds offsets into one version of the file: once the save rewrote
// the file (or the re-read found another version) the record was read again from
// the new bytes, and the old offsets would point the next read and write astray.
class ModuleDataKeeper {
 public:
  // Must be built before the re-read: the copy and the version are taken together here, and the
  // destructor compares that version with what the record describes at the end.
  explicit ModuleDataKeeper(KIVLocalImageInfoRec* rec) : mRec(rec), mSaved(*rec), mVersion(VersionOf(rec)) {}
  ~ModuleDataKeeper() {
    if (VersionOf(mRec) != mVersion) return;
    // Both flags are read before the assignment below, which overwrites the whole
    // KIVModuleWorkData part of the record, and are then written back over the saved values.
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
    // A date that cannot be converted counts as 0, so two such readings compare equal and the
    // sizes alone decide.
    if (!rec->fileDate.ToTime(v.modified)) v.modified = 0;
    return v;
  }

  KIVLocalImageInfoRec* mRec;
  KIVModuleWorkData mSaved;
  Version mVersion;
};

// Reads one decimal number and moves p past it; on failure p and out stay as they were. Leading
// blanks and a sign are accepted, as strtol does. The ERANGE test catches overflow of long, the
// limits catch values that fit a 64-bit long but not an int.
bool ParseInt(const char*& p, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  *out = static_cast<int>(v);
  p = end;
  return true;
}

}  // namespace

// ---- Stash ----

KIVImagePrefsStash::KIVImagePrefsStash(KIVImageInfoRec* rec) { Capture(rec); }

// With a null record the earlier values stay in the fields, but captured turns false and Restore
// then does nothing.
void KIVImagePrefsStash::Capture(KIVImageInfoRec* rec) {
  captured = rec != nullptr;
  if (!rec) return;
  rotation = rec->rotation;
  colorClass = rec->colorClass;
  rating = rec->rating;
  tag = rec->tag ? 1 : 0;
  crop = rec->crop;
  draftCrop = rec->draftCrop;
  hasGPS = rec->gps != nullptr;
  gps = hasGPS ? *rec->gps : KIVGPSInfo();
  movieTime = rec->reservedTime1;
  movieFrameTime = rec->movieFrameTime;
}

void KIVImagePrefsStash::Restore(KIVImageInfoRec* rec) const {
  if (!rec || !captured) return;
  rec->rotation = rotation;
  rec->colorClass = colorClass;
  rec->rating = rating;
  rec->tag = tag != 0;
  rec->crop = crop;
  rec->draftCrop = draftCrop;
  rec->reservedTime1 = movieTime;
  rec->movieFrameTime = movieFrameTime;
  // A snapshot without GPS leaves the record's present GPS data alone instead of clearing it.
  if (hasGPS) {
    if (KIVGPSInfo* g = rec->GetGPSInfo()) *g = gps;
  }
}

// ---- Saving ----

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

    // Declared before the re-read so that its destructor covers each later return, including the
    // error ones.
    ModuleDataKeeper keeper(L);
    // A file that changed on disk is read again, but the user's values stay.
    const KIVImagePrefsStash stash(rec);
    if (int status = KIVGetImageInfo(&usePrefs, rec, 1)) return status;
    stash.Restore(rec);

    bool rawNotDNG = false;
    KIVIsRawImage(rec, &rawNotDNG);
    // Skips the module's own write for a raw file that is not DNG, takes its metadata from a
    // sidecar, has no end-of-file block yet and may not be modified by preference. The IPTC step
    // below still runs when asked for.
    const bool leaveRawAlone = rawNotDNG && info->metadataMode == kKIVMetadataRawWithSidecar && !L->hasEOFPrefs &&
                               !usePrefs.allowRawModification;
    if (!leaveRawAlone) {
      // A module with no place of its own for the prefs (TIFF) keeps them in the
      // file's metadata alone.
      if (!procs->SaveImagePrefs) {
        // With neither a module routine nor an IPTC save there is nowhere to put the values, so
        // the call is refused.
        if (!alsoIPTC) return kKIVBadArgument;
      } else if (int status = procs->SaveImagePrefs(&usePrefs, rec)) {
        return status;
      }
    }
    if (!alsoIPTC) return kKIVOK;

    IPTCRec* iptc = IPTCNewRecord();
    if (!iptc) return kKIVOutOfMemory;
    int status = kKIVOK;
    // The inner try lets an exception fall through to IPTCDisposeRecord, so the new record is
    // released on that path too.
    try {
      status = KIVLoadIPTC(&usePrefs, rec, iptc, false, nullptr);
      if (status == kKIVOK) {
        // Put back once more after the load, so that what goes into the IPTC record is the user's
        // choice whatever the load did to the record.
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

bool KIVPutPrefsInIPTC(KIVPrefs*, KIVImageInfoRec* rec, IPTCRec* iptc) {
  if (!rec || !iptc) return false;
  try {
    // The urgency is a single character: colour class 3 gives "3".
    if (IPTCGetSynchColorClassAndUrgency()) iptc->urgency.assign(1, char('0' + rec->colorClass));
    IPTCSetColorClassRatingTagNumbers(iptc, rec->colorClass, rec->rating, rec->tag ? 1 : 0);
    iptc->imageNumber = rec->imageNumber;
    return true;
  } catch (...) {
    SKLog("Unexpected exception in KIVPutPrefsInIPTC()");
    return false;
  }
}

int KIVReadIPTCXMPPrefs(KIVPrefs*, KIVImageInfoRec* rec) {
  if (!rec || !rec->iptc) return kKIVBadArgument;
  try {
    // -1 stands for "not present", so a value the IPTC record lacks leaves the record's own one in
    // place.
    int16_t colorClass = -1, rating = -1, tag = -1;
    IPTCGetColorClassRatingTag(rec->iptc, &colorClass, &rating, &tag);
    if (colorClass != -1) rec->colorClass = colorClass;
    if (IPTCGetRatingValue(rec->iptc, &rating)) rec->rating = rating;  // a rejection too
    // The end-of-file block is the tag's own home; metadata only stands in for it.
    const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (tag != -1 && !(L && L->hasEOFPrefs)) rec->tag = tag != 0;
    if (rec->iptc->imageNumber != -1) rec->imageNumber = rec->iptc->imageNumber;
  } catch (...) {
    SKLog("Unexpected exception in KIVReadIPTCXMPPrefs()");
  }
  return kKIVOK;
}

int KIVCopyImagePrefs(KIVImageInfoRec* source, KIVImageInfoRec* destination) {
  if (!source || !destination) return kKIVBadArgument;
  destination->tag = source->tag;
  destination->colorClass = source->colorClass;
  destination->rating = source->rating;
  KIVLocalImageInfoRec* from = KIVGetLocalImageInfo(source);
  KIVLocalImageInfoRec* to = KIVGetLocalImageInfo(destination);
  // -1 means no number. The flag travels with the number, because the trailer code writes a number
  // only when hasImagePrefs is set.
  if (destination->imageNumber == -1 && from && to) {
    to->hasImagePrefs = from->hasImagePrefs;
    if (from->hasImagePrefs) destination->imageNumber = source->imageNumber;
  }
  return kKIVOK;
}

int KIVCopyImagePrefsForPreview(KIVImageInfoRec* source, KIVImageInfoRec* destination) {
  if (!source || !destination) return kKIVBadArgument;
  destination->tag = source->tag;
  destination->colorClass = source->colorClass;
  destination->rating = source->rating;
  KIVLocalImageInfoRec* from = KIVGetLocalImageInfo(source);
  KIVLocalImageInfoRec* to = KIVGetLocalImageInfo(destination);
  if (from && to) {
    // The flag is copied even when false; the destination then keeps its number but no longer
    // counts as having one.
    to->hasImagePrefs = from->hasImagePrefs;
    if (from->hasImagePrefs) destination->imageNumber = source->imageNumber;
  }
  return kKIVOK;
}

void KIVFormatPrefsText(std::string& out, int colorClass, int rating, int tag, int imageNumber) {
  // The text order differs from the parameter order: class 3, rating 5, tag 1 and number 42 give
  // "1:3:5:000042".
  out = StringPrintf("%d:%d:%d:%06d", tag, colorClass, rating, imageNumber);
}

bool KIVParsePrefsText(const std::string& text, int* colorClass, int* rating, int* tag, int* imageNumber) {
  // Collected here first, so a text that fails at the fourth number changes no output.
  // "1:3:5:000042" gives 1, 3, 5, 42; base 10 keeps the leading zeros from meaning octal. Whatever
  // follows the fourth number is ignored.
  int v[4];
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != ':') return false;
      ++p;
    }
    if (!ParseInt(p, &v[i])) return false;
  }
  if (tag) *tag = v[0];
  if (colorClass) *colorClass = v[1];
  if (rating) *rating = v[2];
  if (imageNumber) *imageNumber = v[3];
  return true;
}
