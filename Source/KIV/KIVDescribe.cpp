// Describing a file in an image-info record, reading and re-validating it, and
// closing it.
#include <cctype>
#include <ctime>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVImagePrefs.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVLaterSeams.h"
#include "Metadata/IPTCRec.h"

using namespace kiv_internal;

namespace {

// A module may hand a record on to another type; a chain longer than the module
// count can only be two modules handing it back and forth.
constexpr int kMaxTypeChanges = kKIVModuleCount;

// Holds the record's lock for a scope. Lock() can refuse, so callers must test held() before
// touching the record; the destructor unlocks only what was really taken.
class RecordLockGuard {
 public:
  explicit RecordLockGuard(KIVRecordLock& lock) : mLock(lock), mHeld(lock.Lock()) {}
  ~RecordLockGuard() {
    if (mHeld) mLock.Unlock();
  }
  bool held() const { return mHeld; }

 private:
  KIVRecordLock& mLock;
  bool mHeld;
};

// Closes the file on whichever way a scope is left, including the early returns and the continue
// in GetImageInfoLocked.
class FileCloser {
 public:
  explicit FileCloser(VTFILE* f) : file(f) {}
  ~FileCloser() { Close(); }
  void Close() {
    vtfclose(file);
    file = nullptr;
  }
  VTFILE* file;
};

// Takes the image number from a camera-style name of eight characters, a dot and a three-character
// extension: IMG_1234.JPG gives 1234. A number already found (anything but -1) is kept, and one
// non-digit among characters 4 to 7 leaves the record unchanged.
void TakeNumberFromName(KIVLocalImageInfoRec* local) {
  const std::string& name = local->fileName;
  if (local->imageNumber != -1 || name.size() != 12 || name[8] != '.') return;
  int number = 0;
  for (int i = 4; i < 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return;
    number = number * 10 + (name[i] - '0');
  }
  local->imageNumber = number;
  local->imageNumberFromName = true;
  local->hasImagePrefs = true;
}

// Re-initialises a record whose lock the caller holds.
int ReinitLocked(KIVPrefs* prefs, KIVLocalImageInfoRec* local, uint32_t type) {
  // A copy is needed, because InitImageInfo clears the record before it stores the path again.
  std::string path = local->GetFullPath();
  // Has to come before InitImageInfo: the module to close is looked up by the old typeCode, which
  // is overwritten there.
  KIVCloseImagePlugin(local);
  return local->InitImageInfo(prefs, type, path);
}

// The validation of step 6: 0 current, -1 changed (re-initialised, read it), else a status.
int Validate(KIVPrefs* prefs, KIVLocalImageInfoRec* local, bool* readAgain) {
  *readAgain = false;
  std::string path = local->GetFullPath();
  // The file is compared with the record only when its folder is writable. In other folders the
  // stored information is taken as current and just the IPTC step below runs.
  if (DiskUtils::IsWritable(local->GetFolderPath())) {
    int64_t modification = 0, dataSize = 0, rsrcSize = 0;
    if (!DiskUtils::GetFileSizesAndDates(path, nullptr, &modification, &dataSize, &rsrcSize)) {
      SKLog("do_KIVGetImageInfo(): Error calling DiskUtilsGetFileStatus('%s')\n", path.c_str());
      return kKIVFileError;
    }
    local->lastCheckTime = std::time(nullptr);
    // The cast also turns a negative size into a huge one, so it is refused here as well.
    if (static_cast<uint64_t>(rsrcSize) >= kKIVMaxFileSize) {
      SKLog("do_KIVGetImageInfo(): rsrcSize too big for '%s'\n", path.c_str());
      return kKIVFileError;
    }
    int64_t storedDate = 0;
    local->fileDate.ToTime(storedDate);
    time_t sidecarDate = 0;
    uint64_t sidecarSize = 0;
    // Date and size start at 0, so a sidecar for which the call fills in nothing differs from a
    // stored one with a real date or size, and the record is read again.
    if (local->hasXMPSidecar) {
      CacheGetFileInfo(nullptr, KIVGetXMPSidecarPath(local), &sidecarDate, &sidecarSize);
      if (sidecarSize >= kKIVMaxFileSize) {
        SKLog("do_KIVGetImageInfo(): XMP file size too big for '%s'\n", path.c_str());
        return kKIVFileError;
      }
    }
    if (static_cast<uint64_t>(dataSize) >= kKIVMaxFileSize) {
      int status = ReinitLocked(prefs, local, kKIVProxyType);
      if (status != kKIVOK) return status;
      const KIVPluginProcs* proxy = KIVGetPluginProcs(kKIVProxyIndex);
      if (!proxy || !proxy->GetImageInfo) return kKIVBadArgument;
      return proxy->GetImageInfo(prefs, local, nullptr);
    }
    // Both fork sizes, the modification date and, if there is a sidecar, its date and size must
    // all agree. One difference is enough to start the record afresh.
    bool unchanged = static_cast<uint64_t>(dataSize) == local->dataForkSize &&
                     static_cast<uint64_t>(rsrcSize) == local->resourceForkSize && modification == storedDate &&
                     (!local->hasXMPSidecar ||
                      (sidecarDate == local->xmpSidecarDate && sidecarSize == local->xmpSidecarSize));
    if (!unchanged) {
      uint32_t type = 0;
      // The type is determined anew, since the changed file may now hold another format under the
      // same name.
      int status = KIVGetType(prefs, path.c_str(), &type, true, false);
      if (status != kKIVOK) return status;
      status = ReinitLocked(prefs, local, type);
      if (status != kKIVOK) return status;
      *readAgain = true;
      return kKIVOK;
    }
  }
  // Reached only when the record is kept. No file is open at this point, hence the null.
  if (PreloadIPTC(local, prefs, nullptr)) KIVReadIPTCXMPPrefs(prefs, local);
  return kKIVOK;
}

// Brings the record up to date, with its lock held by the caller. Each pass asks the module of the
// current type to read the file; a module that finds another type returns kKIVTypeChanged and the
// next pass tries that one.
int GetImageInfoLocked(KIVPrefs* prefs, KIVLocalImageInfoRec* local, int mode) {
  // Mode 1 defeats the shortcut below, so that a record already read is validated against the disk
  // again.
  if (mode == 1) local->lastCheckTime = 0;
  for (int pass = 0; pass <= kMaxTypeChanges; ++pass) {
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(local->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    // Both are needed: lastCheckTime is 0 after KIVResetImageInfo though the information is still
    // there, and infoRead says a full read was completed.
    if (local->lastCheckTime != 0 && local->infoRead) return kKIVOK;
    // Validation belongs to the first pass only; later passes exist because a module has just
    // changed the type and the file must be read.
    if (local->infoRead && pass == 0) {
      bool readAgain = false;
      int status = Validate(prefs, local, &readAgain);
      if (status != kKIVOK || !readAgain) return status;
      // Validate may have given the record another type, so the module found above can be the
      // wrong one.
      if (!FindModule(local->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    }

    std::string path = local->GetFullPath();
    // Opened anew in each pass, so a module never starts from where the previous one stopped
    // reading.
    FileCloser file(vtfopen(path.c_str(), "rb", false, true));
    if (!file.file) return kKIVFileError;
    if (!procs->GetImageInfo) {
      local->typeCode = kKIVUnknownType;
      return kKIVBadArgument;
    }
    int status = procs->GetImageInfo(prefs, local, file.file);
    // The module must have stored the new type in typeCode before it returns this, because the
    // next pass looks up its module by that field.
    if (status == kKIVTypeChanged) continue;
    if (status != kKIVOK) {
      // After a failed read the type is given up, so later calls no longer hand the file to this
      // module.
      local->typeCode = kKIVUnknownType;
      return status;
    }

    // Needs the image and preview sizes the module has just filled in, so it cannot run earlier.
    KIVUpdateCropLinking(prefs, local);
    if (PreloadIPTC(local, prefs, file.file)) KIVReadIPTCXMPPrefs(prefs, local);
    // The shot's EXIF date, else the created date the file states, else the last edit's.
    if ((!local->captureDateFromExif || local->captureDateIsEditDate) && IPTCHasDateCreated(local->iptc))
      IPTCGetDateCreated(local->iptc, local->captureDate);
    file.Close();

    // A reference, so the lines below change the record itself. A month or day out of range, such
    // as month 0, means there is no usable date, and the whole date is replaced by the file's
    // modification date rather than mixed with it.
    VTDateTime& capture = local->captureDate;
    if (capture.month < 1 || capture.month > 12 || capture.day < 1 || capture.day > 31) {
      capture.year = local->fileDate.year;
      capture.month = local->fileDate.month;
      capture.day = local->fileDate.day;
      capture.hour = local->fileDate.hour;
      capture.minute = local->fileDate.minute;
      capture.second = local->fileDate.second;
    }
    // Runs after the module, so a number from the file's own data wins over one from its name.
    TakeNumberFromName(local);
    KIVGetProfileDigest(prefs, local, local->profileDigest, true);
    // Set last, together with infoRead: an exception or early return before this point leaves the
    // read unfinished, and the next call does not take the shortcut.
    local->lastCheckTime = std::time(nullptr);
    local->infoRead = true;
    return kKIVOK;
  }
  // Every allowed pass ended in a type change, so the modules are passing the record around in a
  // circle.
  local->typeCode = kKIVUnknownType;
  return kKIVBadArgument;
}

}  // namespace

// Sets the record up from the file system alone and then lets the module of the type open it; the
// contents are read later by KIVGetImageInfo. The path must not refer to a string inside this
// record, because Clear() runs before it is used.
int KIVLocalImageInfoRec::InitImageInfo(KIVPrefs* prefs, uint32_t type, const std::string& path) {
  try {
    Clear();
    SetPath(path);
    typeCode = type;
    isReadOnly = !DiskUtils::IsWritable(path);
    isLocked = DiskUtils::IsLocked(path);
    finderType = finderCreator = kKIVUnknownType;
    DiskUtils::GetFileTypeAndCreator(path, &finderType, &finderCreator);
    ResetModuleWorkData();
    captureDateFromExif = false;
    captureDateIsEditDate = false;
    hasImagePrefs = false;
    isUntouchedCameraFile = false;
    bigEndian = makerNoteBigEndian = true;

    KIVCheckForAttachedFiles(this, nullptr);

    int64_t creation = 0, modification = 0, dataSize = 0, rsrcSize = 0;
    // Negative sizes become huge through the cast and are refused with the oversized ones. By now
    // the path and type are already stored, so a failed record is not an empty one.
    if (!DiskUtils::GetFileSizesAndDates(path, &creation, &modification, &dataSize, &rsrcSize) ||
        static_cast<uint64_t>(dataSize) >= kKIVMaxFileSize || static_cast<uint64_t>(rsrcSize) >= kKIVMaxFileSize)
      return kKIVFileError;
    dataForkSize = static_cast<uint64_t>(dataSize);
    resourceForkSize = static_cast<uint64_t>(rsrcSize);
    fileCreationTime = static_cast<time_t>(creation);
    // Only a starting value: the deep read may replace it by the date of the shot or the file's
    // modification date.
    captureDate.SetFromTime(creation);
    fileDate.SetFromTime(modification);
    // Makes the next KIVGetImageInfo go to the file instead of returning at once.
    lastCheckTime = 0;

    // The record closes the module's hold on the file through the registry.
    moduleCloser = KIVCloseImagePlugin;
    const KIVPluginProcs* procs = nullptr;
    if (FindModule(type, nullptr, nullptr, &procs) && procs->OpenImage) return procs->OpenImage(prefs, this);
    return kKIVBadArgument;
  } catch (...) {
    SKLog("Unexpected exception in KIVLocalImageInfoRec::InitImageInfo()");
    return kKIVException;
  }
}

// Creates a record that the caller owns and releases with KIVCloseImage. On entry the output must
// hold null or a record that may be deleted, and the path must not point into that record, which
// is gone before the path is read. On failure after the argument check the output is null.
int KIVGetDescription(KIVPrefs* prefs, const char* path, uint32_t type, KIVImageInfoRec** out) {
  if (!path || !out) return kKIVBadArgument;
  KIVLocalImageInfoRec* rec = nullptr;
  try {
    KIVCloseImage(out);
    rec = new KIVLocalImageInfoRec();
    int status = rec->InitImageInfo(prefs, type, path);
    if (status != kKIVOK) {
      delete rec;
      return status;
    }
    *out = rec;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetDescription()");
    // Still null if the allocation itself threw, and deleting null does nothing.
    delete rec;
    *out = nullptr;
    return kKIVException;
  }
}

int KIVGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, int mode) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local) return kKIVBadArgument;
  try {
    RecordLockGuard guard(local->lock);
    // The lock was refused, so the record is left untouched and the caller gets a status of its
    // own for this case.
    if (!guard.held()) return kKIVReentered;
    return GetImageInfoLocked(prefs, local, mode);
  } catch (...) {
    SKLog("Unexpected exception in do_KIVGetImageInfo()");
    return kKIVException;
  }
}

// Starts the record afresh as the given type without a deep read. The check time is back at 0
// afterwards, so the next KIVGetImageInfo reads the file.
int KIVReloadImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, uint32_t type) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local) return kKIVBadArgument;
  try {
    RecordLockGuard guard(local->lock);
    if (!guard.held()) return kKIVReentered;
    return ReinitLocked(prefs, local, type);
  } catch (...) {
    SKLog("Unexpected exception in KIVReloadImageInfo()");
    return kKIVException;
  }
}

// Walks the JPEG segments and answers true only when an end-of-image marker comes before any start
// of scan. Other types, unreadable files and broken segment chains answer false, so true is a
// positive finding.
bool KIVHasNoImageData(KIVImageInfoRec* rec) {
  const KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local || rec->typeCode != kKIVJPEGType) return false;
  VTFILE* f = vtfopen(rec->GetFullPath().c_str(), "rb");
  if (!f) return false;
  // From where the header scan stopped (a record read by the EXIF reader alone has no
  // such place: from the start of image), over the segments up to the first scan or
  // an end of image before one.
  uint64_t p = local->imageDataOffset > local->soiOffset ? local->imageDataOffset : uint64_t(local->soiOffset) + 2;
  bool none = false;
  // The limit counts steps, fill bytes included, and ends the walk in a file made of endless tiny
  // segments.
  for (int segments = 0; segments < 4096; ++segments) {
    uint8_t m[4] = {};
    uint32_t got = 0;
    // (A read that meets the end of the file answers false with what it got.)
    if (!vtfseek(f, int64_t(p), SEEK_SET)) break;
    vtfread(f, m, 4, &got);
    if (got < 2 || m[0] != 0xFF) break;
    // A marker may be preceded by extra 0xFF bytes; moving on by one byte finds the real code.
    if (m[1] == 0xFF) {
      ++p;
      continue;
    }
    if (m[1] == 0xD9) none = true;
    // 0xD9 ends the image and 0xDA starts the scan data, where the chain of lengths stops. With
    // fewer than four bytes there is no length to follow.
    if (m[1] == 0xD9 || m[1] == 0xDA || got < 4) break;
    // A start-of-image marker carries no length, so only its two bytes are skipped.
    if (m[1] == 0xD8) {
      p += 2;
      continue;
    }
    // The length is big-endian and counts its own two bytes but not the marker. FF E1 00 10 gives
    // 16, and the next marker is 18 bytes further on; a value below 2 is impossible.
    const uint32_t length = (uint32_t(m[2]) << 8) | m[3];
    if (length < 2) break;
    p += 2 + length;
  }
  vtfclose(f);
  return none;
}

int KIVResetImageInfo(KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  if (!local) return kKIVBadArgument;
  // Drops only the check time, not the information, so the next KIVGetImageInfo validates the
  // record and reads it again only if the file changed.
  local->lastCheckTime = 0;
  return kKIVOK;
}

int KIVDisposeImageIPTC(KIVImageInfoRec* rec) {
  if (!rec) return kKIVBadArgument;
  // A cache worker may be measuring the record's IPTC under the record's lock.
  const bool take = !rec->lock.HeldByCaller();
  if (take && !rec->lock.Lock()) return kKIVException;
  if (rec->iptc) IPTCDisposeRecord(&rec->iptc);
  if (take) rec->lock.Unlock();
  return kKIVOK;
}

int KIVCloseImagePlugin(KIVImageInfoRec* rec) {
  if (!rec) return kKIVBadArgument;
  try {
    const KIVPluginProcs* procs = nullptr;
    // A type without a module or without a close procedure has nothing to release, which counts as
    // success.
    if (!FindModule(rec->typeCode, nullptr, nullptr, &procs) || !procs->CloseImage) return kKIVOK;
    return procs->CloseImage(rec);
  } catch (...) {
    SKLog("Unexpected exception in KIVCloseImagePlugin()");
    return kKIVException;
  }
}

// Deletes the record and nulls the caller's pointer, also when an exception is caught, so a second
// call finds null and returns kKIVOK.
int KIVCloseImage(KIVImageInfoRec** rec) {
  if (!rec) return kKIVBadArgument;
  if (!*rec) return kKIVOK;
  try {
    delete *rec;
    *rec = nullptr;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVCloseImage()");
    *rec = nullptr;
    return kKIVException;
  }
}
