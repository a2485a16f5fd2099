/*
 * Carries an image-info record through its life: locking, resetting, splitting its path, comparing
 * it with the file on disk and releasing what it owns. Local records call the portable SetPath and
 * IsStale first, then add the second folder and the sidecar check. Destruction runs from the local
 * part to the portable one, and both catch exceptions so that none leaves a destructor. The
 * staleness check and the sort data draw on the same stored dates and sizes.
 */
#include "Records/KIVImageInfo.h"

#include <cassert>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/SKSortCache.h"

namespace {

uint64_t CallerThreadID() { return GetCurrentThreadID(); }

}  // namespace

bool KIVRecordLock::Lock() {
  uint64_t self = CallerThreadID();
  // A thread stores only its own id, and only while it holds the mutex, so a match proves that the
  // caller is the holder. Another thread's id cannot match, and the caller then waits on the mutex
  // as usual.
  if (mOwner.load(std::memory_order_acquire) == self) {
    // Waiting here would never end.
    assert(!"image-info record lock re-entered");
    return false;
  }
  mMutex.lock();
  mOwner.store(self, std::memory_order_release);
  return true;
}

void KIVRecordLock::Unlock() {
  // Cleared while the mutex is still held; after unlocking, this could wipe the id that the next
  // holder has just stored.
  mOwner.store(0, std::memory_order_release);
  mMutex.unlock();
}

bool KIVRecordLock::HeldByCaller() const { return mOwner.load(std::memory_order_acquire) == CallerThreadID(); }

KIVImageInfoRec::KIVImageInfoRec() { Clear(); }

KIVImageInfoRec::~KIVImageInfoRec() {
  try {
    if (moduleCloser) moduleCloser(this);
    ReleaseOwned();
  } catch (...) {
    SKLog("Unexpected exception in ~KIVImageInfoRec()");
  }
}

void KIVImageInfoRec::ReleaseOwned() {
  FreeGPSInfo();
  if (iptc && iptcDisposer) iptcDisposer(&iptc);
  if (!tempFilePath.empty()) {
    DiskUtils::DeleteFile(tempFilePath);  // makes it writable first
    tempFilePath.clear();
  }
}

void KIVImageInfoRec::Clear() {
  try {
    FreeGPSInfo();
    if (iptc && iptcDisposer) iptcDisposer(&iptc);
    // This replaces just the fields struct and sets gps and iptc to null, so both are dealt with
    // before it. The lock, moduleCloser and iptcDisposer lie outside that struct and keep their
    // values.
    static_cast<KIVImageInfoFields&>(*this) = KIVImageInfoFields();
  } catch (...) {
    SKLog("Unexpected exception in Clear()");
  }
}

void KIVImageInfoRec::SetPath(const std::string& path) {
  // The path /photos/a.jpg gives the folder /photos/ and the name a.jpg; without a slash the
  // folder is empty and the whole path is the name.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folderPath.clear();
    fileName = path;
  } else {
    folderPath = path.substr(0, slash + 1);
    fileName = path.substr(slash + 1);
  }
}

std::string KIVImageInfoRec::GetFullPath() const { return PathUtils::AppendPathComponent(folderPath.str(), fileName); }

std::string KIVImageInfoRec::GetAltFullPath() const {
  return PathUtils::AppendPathComponent(altFolderPath.str(), fileName);
}

KIVGPSInfo* KIVImageInfoRec::GetGPSInfo() {
  if (!gps) gps = new KIVGPSInfo();
  return gps;
}

void KIVImageInfoRec::FreeGPSInfo() {
  delete gps;
  gps = nullptr;
}

void KIVImageInfoRec::GetCaptureDate(VTDateTime& out) const {
  out.year = captureDate.year;
  out.month = captureDate.month;
  out.day = captureDate.day;
  out.hour = captureDate.hour;
  out.minute = captureDate.minute;
  out.second = captureDate.second;
  out.hasFraction = captureDate.hasFraction;
  out.fraction = captureDate.fraction;
  out.hasZone = captureDate.hasZone;
  out.zoneHours = captureDate.zoneHours;
  out.zoneMinutes = captureDate.zoneMinutes;
  out.time = captureDate.time;
  out.hasTime = captureDate.hasTime;
}

bool KIVImageInfoRec::IsStale(const std::string& path, bool* missing) {
  if (missing) *missing = false;
  DiskUtils::FileInfo info;
  if (!DiskUtils::GetFileInfo(info, path)) {
    if (missing) *missing = true;
    return true;
  }
  VTDateTime stored = fileDate;
  int64_t storedTime = 0;
  stored.ToTime(storedTime);
  // The times must be equal, so a file replaced by an older copy is stale too. A size at or above
  // kKIVMaxFileSize is stale even when it equals the stored one.
  return !(info.dataSize >= 0 && static_cast<uint64_t>(info.dataSize) < kKIVMaxFileSize &&
           static_cast<uint64_t>(info.dataSize) == dataForkSize && info.modificationTime == storedTime);
}

void KIVImageInfoRec::StoreSortInfo() {
  int64_t capture = 0, modified = 0;
  // A date that cannot be converted is handed on as 0, as are the sidecar values of a record
  // without a local part.
  if (!captureDate.ToTime(capture)) capture = 0;
  if (!fileDate.ToTime(modified)) modified = 0;
  int64_t sidecarTime = 0;
  uint64_t sidecarSize = 0;
  if (KIVLocalImageInfoRec* local = GetLocalInfo()) {
    sidecarTime = static_cast<int64_t>(local->xmpSidecarDate);
    sidecarSize = local->xmpSidecarSize;
  }
  // Queued: a cache worker reading records for a sheet need not wait for the database.
  SKSortCache::StoreSortInfoFor(GetFullPath(), SKSortCacheInfo(colorClass, rating, tag ? 1 : 0, captureDate.fraction,
                                                               capture, modified, dataForkSize, sidecarTime,
                                                               sidecarSize));
}

KIVLocalImageInfoRec::KIVLocalImageInfoRec() = default;

KIVLocalImageInfoRec::~KIVLocalImageInfoRec() {
  try {
    // The closer runs here while the module working data still exists and GetLocalInfo still
    // answers this record; from the base destructor it would answer null.
    if (moduleCloser) moduleCloser(this);
    // The module has let go of this file; the base destructor must not close it twice.
    moduleCloser = nullptr;
    typeCode = kKIVUnknownType;
  } catch (...) {
    SKLog("Unexpected exception in ~KIVLocalImageInfoRec()");
  }
}

void KIVLocalImageInfoRec::SetPath(const std::string& path) {
  KIVImageInfoRec::SetPath(path);
  altFolderPath = folderPath;
}

bool KIVLocalImageInfoRec::IsStale(const std::string& path, bool* missing) {
  if (KIVImageInfoRec::IsStale(path, missing)) return true;
  if (!hasXMPSidecar) return false;
  std::string base = PathUtils::RemoveExtension(path);
  for (const char* ext : {".XMP", ".xmp"}) {
    DiskUtils::FileInfo info;
    // The first spelling found decides: when the .XMP file exists, .xmp is not looked at.
    if (!DiskUtils::GetFileInfo(info, base + ext)) continue;
    return info.modificationTime != static_cast<int64_t>(xmpSidecarDate) || info.dataSize < 0 ||
           static_cast<uint64_t>(info.dataSize) >= kKIVMaxFileSize ||
           static_cast<uint64_t>(info.dataSize) != xmpSidecarSize;
  }
  return false;  // a sidecar that went away leaves the record current
}

KIVLocalImageInfoRec* KIVGetLocalImageInfo(KIVImageInfoRec* rec) { return rec ? rec->GetLocalInfo() : nullptr; }
