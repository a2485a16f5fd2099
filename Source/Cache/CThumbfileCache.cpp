/*
 * Keeps thumbnails and previews as JPEG files, and failed reads as empty files, in a folder on
 * disk. What a file stands for is held in its name: a digest of the photo's path, size and time,
 * then fixed-width fields that are read back from the end. A changed photo therefore gets a new
 * name and no longer meets its old file. The constructor settles the folder, and the file
 * operations then turn relative names into paths through one check that refuses names outside the
 * cache's own subfolders. Clearing works from a saved copy of the folder path, so it does not need
 * the instance.
 */
#include "Cache/CThumbfileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/MD5.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"
#include "Settings/DiskUtilsChoosers.h"

namespace {

CThumbfileCache* gInstance = nullptr;
// Outlives the instance; empty means there is nothing to clear.
std::string gFolderToClear;

constexpr int kStopStyle = MB_ICONSTOP;
constexpr char kChooserKey[] = "{FD8FBE48-EECD-457D-AD42-D439E426F182}";
constexpr int kCacheFileQuality = 99;

// Writes a fixed byte order, so the digests made from these blocks do not depend on the machine.
void PutLittleEndian(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The error tile, or a bare flagged bitmap when not even the tile can be had, so
// the caller always has a flag to test.
std::shared_ptr<KIVMacBitmap> ErrorBitmap(int status) {
  KIVMacBitmap* tile = KIVMacCreateErrorBitmap(status, 0);
  if (!tile) {
    tile = new KIVMacBitmap(0);
    tile->flags |= kKIVBitmapIsErrorTile;
  }
  return std::shared_ptr<KIVMacBitmap>(tile);
}

// A missing folder on a removable volume is never made: when the volume is not
// mounted it would turn into a stray folder on the system disk.
bool IsOnRemovableVolume(const std::string& path) { return PathUtils::GetVolumeRoot(path).size() > 1; }

}  // namespace

// ---- Instance ----

CThumbfileCache* CThumbfileCache::GetThumbfileCache() {
  // The result of new is not stored here because the constructor sets gInstance itself.
  if (!gInstance) new CThumbfileCache();
  return gInstance;
}

void CThumbfileCache::DeleteThumbfileCache() { delete gInstance; }

// Repeats until a folder is settled or the user cancels the chooser. After a cancel m_quit is true
// and the folder path stays empty, which makes the file operations refuse their work.
CThumbfileCache::CThumbfileCache() {
  // Set before the message boxes below, so a call for the instance made while one is open gets
  // this object and not a second one.
  gInstance = this;
  for (;;) {
    std::string cachePath = SKLibUtils::GetDiskCachePath();
    if (cachePath.empty()) cachePath = GetDiskCacheFolder();
    std::string folder = PathUtils::AddTrailingSlash(cachePath);
    if (!DiskUtils::PathExists(folder) && !IsOnRemovableVolume(folder)) DiskUtils::CreateDirectoryPath(folder);

    if (DiskUtils::IsDirectory(folder)) {
      folder += "cache/";
      m_quit = false;
      // The folders are looked at again after they are made, so a plain file sitting under one of
      // their names is noticed.
      const bool made = DiskUtils::CreateDirectoryPath(folder) &&
                        DiskUtils::CreateDirectoryPath(folder + GetKindFolderName(0)) &&
                        DiskUtils::CreateDirectoryPath(folder + GetKindFolderName(1)) &&
                        DiskUtils::IsDirectory(folder + GetKindFolderName(0)) &&
                        DiskUtils::IsDirectory(folder + GetKindFolderName(1));
      if (made) {
        m_cacheFolderPath = folder;
        return;
      }
      AppUtils::MessageBoxFromAnyThread("The image cache folder could not be created at the following location:\n" +
                                            cachePath + "\nPlease choose a new location for the image cache.",
                                        kStopStyle, 0);
    } else {
      AppUtils::MessageBoxFromAnyThread(
          "The image cache folder could not be accessed at the following location:\r\n" + cachePath +
              "\r\nPlease choose a new location for the image cache.",
          kStopStyle, 0);
    }

    std::string chosen = cachePath;
    if (!DiskUtils::ChooseFolder(chosen, "Choose new image cache location:", kChooserKey, true)) {
      m_quit = true;
      AppUtils::MessageBox("Skarda will now quit.", kStopStyle, 0);
      return;
    }
    // The next turn of the loop reads this setting back and tests the new folder in the same way.
    SKLibUtils::SetDiskCachePath(chosen);
  }
}

CThumbfileCache::~CThumbfileCache() {
  if (gInstance == this) gInstance = nullptr;
}

// ---- Names ----

std::string CThumbfileCache::GetKindFolderName(int kind) { return kind == 0 ? "thumb/" : "preview/"; }

// Gives a name such as "thumb/", two digits, "/", thirty digits, "#IMG.jpg#0256#d#0#.jpg". An
// empty string means that no name can be made, and FullPath refuses it later.
std::string CThumbfileCache::MakeCacheFileName(const std::string& photoPath, int32_t size, bool highQuality,
                                               int rotation, bool isPreview, const DiskUtils::FileInfo& info,
                                               bool withSuffix) {
  // A longer path would run into the size field and two photos could share a name.
  if (photoPath.size() >= kDigestPathField || photoPath.find('\0') != std::string::npos) return std::string();
  // Zero-filled, so the bytes after a short path are the same each time and equal input gives an
  // equal digest.
  uint8_t block[kDigestBlockSize] = {};
  std::memcpy(block, photoPath.data(), photoPath.size());
  PutLittleEndian(block + kDigestPathField, static_cast<uint64_t>(info.dataSize), 8);
  // Only the low 32 bits of the time go in. Changing any field of this block would orphan the
  // files already in the cache.
  PutLittleEndian(block + kDigestPathField + 8, static_cast<uint32_t>(info.modificationTime), 4);
  char digest[33] = {};
  if (!MD5HexDigest(block, sizeof(block), digest)) return std::string();

  std::string name = GetKindFolderName(isPreview ? 1 : 0);
  // The first two hex digits become a folder, which spreads the files over up to 256 of them.
  name.append(digest, 2);
  name += '/';
  name.append(digest + 2, 30);
  name += '#';
  name += PathUtils::GetLastPathComponent(photoPath);
  // The readers below count from the end and expect 14 characters here, so the size must fit in
  // four digits and the rotation in one.
  if (withSuffix) name += StringPrintf("#%04d#%c#%d#.jpg", size, highQuality ? 'h' : 'd', rotation);
  return name;
}

std::string CThumbfileCache::GetErrorFolderName() { return "error/"; }

// Follows links and accepts regular files only; on false the stamp is left as it was.
bool CThumbfileCache::ReadFileStamp(const std::string& photoPath, SKCacheFileStamp& stamp) {
  struct stat st {};
  if (::stat(photoPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.size = st.st_size;
  stamp.modificationNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  stamp.inode = st.st_ino;
  stamp.device = st.st_dev;
  return true;
}

// Failures are tied to a finer stamp than pictures are: change time, inode and device count as
// well, so a file swapped for another of equal size and modification time gets a new name.
std::string CThumbfileCache::MakeErrorFileName(const std::string& photoPath, const SKCacheFileStamp& stamp,
                                               uint32_t readersVersion, int status, bool withSuffix) {
  if (photoPath.size() >= kDigestPathField || photoPath.find('\0') != std::string::npos) return std::string();
  // Five values of 8 bytes follow the path, hence 40.
  uint8_t block[kDigestPathField + 40] = {};
  std::memcpy(block, photoPath.data(), photoPath.size());
  uint8_t* at = block + kDigestPathField;
  for (const uint64_t value : {uint64_t(stamp.size), uint64_t(stamp.modificationNs), uint64_t(stamp.changeNs),
                               stamp.inode, stamp.device}) {
    PutLittleEndian(at, value, 8);
    at += 8;
  }
  char digest[33] = {};
  if (!MD5HexDigest(block, sizeof(block), digest)) return std::string();
  std::string name = GetErrorFolderName();
  name.append(digest, 2);
  name += '/';
  name.append(digest + 2, 30);
  name += '#';
  name += PathUtils::GetLastPathComponent(photoPath);
  // Written without the suffix too, so the short form is an exact prefix of each full name for the
  // same stamp, whatever its version and status.
  name += '#';
  // Version 42 and status 7 give "0000002a#7#.err".
  if (withSuffix) name += StringPrintf("%08x#%d#.err", readersVersion, status);
  return name;
}

// Reads from the end, because the photo's own name in the middle may itself contain "#". The
// outputs may be null and are written only once both numbers have been parsed.
bool CThumbfileCache::ParseErrorFileName(const std::string& name, uint32_t* readersVersion, int* status) {
  const std::string folder = GetErrorFolderName();
  // folder, 2 digits, "/", 30 digits, "#", a name, "#", 8 digits, "#", a status, "#.err"
  if (name.size() < folder.size() + 2 + 1 + 30 + 1 + 1 + 1 + 8 + 1 + 1 + 5) return false;
  if (name.compare(0, folder.size(), folder) != 0 || name.compare(name.size() - 5, 5, "#.err") != 0) return false;
  const size_t statusEnd = name.size() - 5;
  // Starts just before the "#" of "#.err", so it finds the one in front of the status.
  const size_t statusStart = name.rfind('#', statusEnd - 1);
  // The test for 9 comes before the subtraction, which would otherwise wrap around, as the
  // position is unsigned.
  if (statusStart == std::string::npos || statusStart < 9 || statusStart + 1 >= statusEnd ||
      name[statusStart - 9] != '#')
    return false;
  char* end = nullptr;
  const std::string statusText = name.substr(statusStart + 1, statusEnd - statusStart - 1);
  const long value = std::strtol(statusText.c_str(), &end, 10);
  // Refuses trailing characters, zero, negative values and anything that would not fit an int.
  if (!end || *end || value <= 0 || value > INT_MAX) return false;
  const std::string versionText = name.substr(statusStart - 8, 8);
  const unsigned long version = std::strtoul(versionText.c_str(), &end, 16);
  if (!end || *end) return false;
  if (readersVersion) *readersVersion = static_cast<uint32_t>(version);
  if (status) *status = static_cast<int>(value);
  return true;
}

bool CThumbfileCache::IsCacheFileName(const std::string& name) {
  const size_t n = name.size();
  if (n < kShortestName) return false;
  // Tests the ending and the four separators of "#0256#h#1#.jpg", not the digits between them.
  return name.compare(n - 4, 4, ".jpg") == 0 && name[n - 5] == '#' && name[n - 7] == '#' && name[n - 9] == '#' &&
         name[n - 14] == '#';
}

// In "#0256#h#1#.jpg" the size starts 13 characters from the end. The form is not checked here,
// and text that is no number gives 0.
int32_t CThumbfileCache::GetSizeFromName(const std::string& name) {
  if (name.size() < 13) return 0;
  return static_cast<int32_t>(std::strtol(name.substr(name.size() - 13, 4).c_str(), nullptr, 10));
}

int32_t CThumbfileCache::GetRotationFromName(const std::string& name) {
  if (name.size() < 6) return 0;
  return static_cast<int32_t>(std::strtol(name.substr(name.size() - 6, 1).c_str(), nullptr, 10));
}

bool CThumbfileCache::IsHighQualityName(const std::string& name) {
  return name.size() >= 8 && name[name.size() - 8] == 'h';
}

// Carries size, quality and rotation over to another base name: a base ending in "#B.jpg" and a
// name ending in "#A.jpg#0256#d#0#.jpg" give "#B.jpg#0256#d#0#.jpg". A name too short to have a
// suffix gives the base alone.
std::string CThumbfileCache::ApplyNameSuffix(const std::string& baseName, const std::string& name) {
  if (name.size() < kSuffixLength) return baseName;
  std::string out = baseName;
  out.append(name, name.size() - kSuffixLength, kSuffixLength);
  return out;
}

// A name must lie under one of the three cache folders, and each part after that must be a real
// name: "thumb/../x" and "thumb//x" are both refused.
bool CThumbfileCache::IsSafeCacheFileName(const std::string& name) {
  if (name.find('\0') != std::string::npos) return false;
  const std::string thumb = GetKindFolderName(0), preview = GetKindFolderName(1), error = GetErrorFolderName();
  size_t start;
  if (name.compare(0, thumb.size(), thumb) == 0) start = thumb.size();
  else if (name.compare(0, preview.size(), preview) == 0) start = preview.size();
  else if (name.compare(0, error.size(), error) == 0) start = error.size();
  else return false;
  if (start >= name.size()) return false;
  // Equality is let in to catch a trailing slash: for "thumb/ab/" the last turn starts at the end
  // and finds an empty part.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string component = name.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..") return false;
    start = slash + 1;
  }
  return true;
}

// ---- File operations ----

std::string CThumbfileCache::FullPath(const std::string& name) const {
  // Without a settled folder a name would be taken relative to the working folder.
  if (m_cacheFolderPath.empty() || !IsSafeCacheFileName(name)) return std::string();
  // Names are relative to the cache folder; callers take an empty result as a refusal.
  return PathUtils::AppendPathComponent(m_cacheFolderPath, name);
}

// Does not return null: each failure gives a bitmap flagged as an error tile, which the caller has
// to test for.
std::shared_ptr<KIVMacBitmap> CThumbfileCache::LoadFile(const std::string& name) const {
  const std::string path = FullPath(name);
  if (path.empty()) {
    SKLog("ThumbfileCache: refused cache file name '%s'", name.c_str());
    return ErrorBitmap(kKIVBadArgument);
  }
  // Read once: a writer may rename a new version over the name at any moment, and
  // a check and a decode that opened the name twice could meet two files.
  std::string bytes;
  if (!ReadFileToString(path, bytes)) return ErrorBitmap(kKIVFileError);
  // The decoder shows a truncated JPEG as far as it goes; a cache file cut short
  // (crash, full disk) must not pass for a thumbnail.
  const size_t n = bytes.size();
  // A complete JPEG ends with the bytes FF D9. The casts matter where char is signed, since there
  // a plain char would never equal 0xFF.
  if (n < 2 || uint8_t(bytes[n - 2]) != 0xFF || uint8_t(bytes[n - 1]) != 0xD9) {
    SKLog("ThumbfileCache: incomplete cache file '%s'", name.c_str());
    return ErrorBitmap(kKIVBadJPEGData);
  }
  auto bitmap = std::make_shared<KIVMacBitmap>(0);
  int status = kKIVOK;
  {
    // The bytes are in memory already: the decoder keeps its state to itself, so the
    // workers decode cache files side by side instead of one at a time.
    ImageLoadGate::SharedHold hold(GetImageLoadGate());
    // The inner braces let go of the gate as soon as decoding is done, before any logging.
    status = DecompressJPEG(reinterpret_cast<const uint8_t*>(bytes.data()), n, bitmap.get(), 0);
  }
  if (status != kKIVOK) {
    SKLog("KIV failed to load '%s': %s\n", path.c_str(), KIVStatusText(status).c_str());
    return ErrorBitmap(status);
  }
  return bitmap;
}

// The entry gets its name even on failure, so only the result tells whether its other fields were
// filled.
bool CThumbfileCache::SaveFile(const std::shared_ptr<KIVBitmapBase>& bitmap, const std::string& name,
                               DiskUtils::FileInfo& entry) const {
  bool ok = false;
  const std::string path = FullPath(name);
  if (bitmap && !path.empty() && DiskUtils::CreateDirectoryPath(path)) {
    // Written under a hidden work name and renamed, so a reader or a crash never
    // meets a half-written file under the cache name; the scan deletes leftovers.
    const std::string work = PathUtils::GetParentPath(path) +
                             StringPrintf(".%ld_%d_cache_temp.tmp", static_cast<long>(getpid()), NextSequenceNumber());
    // The work file lies in the target's own folder, so the rename stays on one volume and
    // replaces an older file in a single step. Process id and sequence number keep writers from
    // sharing a work file.
    if (bitmap->SaveJPEG(work.c_str(), kCacheFileQuality, 0, false, false, false) == kKIVOK &&
        DiskUtils::Rename(work, path)) {
      ok = DiskUtils::GetFileInfo(entry, path);
    } else {
      // Reached when the save failed and also when only the rename did.
      DiskUtils::DeleteFile(work);
    }
  }
  entry.name = name;
  return ok;
}

bool CThumbfileCache::SaveEmptyFile(const std::string& name, DiskUtils::FileInfo& entry) const {
  bool ok = false;
  const std::string path = FullPath(name);
  if (!path.empty() && DiskUtils::CreateDirectoryPath(path)) {
    // Empty, so made whole by its creation: a reader never meets half of it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      ok = DiskUtils::GetFileInfo(entry, path);
    }
  }
  entry.name = name;
  return ok;
}

bool CThumbfileCache::TouchFile(const std::string& name, DiskUtils::FileInfo& entry) const {
  const std::string path = FullPath(name);
  bool ok = false;
  if (!path.empty()) {
    DiskUtils::SetFileTime(path, static_cast<int64_t>(std::time(nullptr)));
    // Success means that the file's data could be read, not that the new time was set.
    ok = DiskUtils::GetFileInfo(entry, path);
  }
  entry.name = name;
  return ok;
}

bool CThumbfileCache::RenameFile(const std::string& oldName, const std::string& newName) const {
  const std::string from = FullPath(oldName), to = FullPath(newName);
  // The new name's digest may begin with other digits, so its folder may not exist yet.
  if (from.empty() || to.empty() || !DiskUtils::CreateDirectoryPath(to)) return false;
  return DiskUtils::Rename(from, to);
}

void CThumbfileCache::DeleteFile(const std::string& name) const {
  const std::string path = FullPath(name);
  if (!path.empty()) DiskUtils::DeleteFile(path);
}

bool CThumbfileCache::GetFreeSpaceMB(uint32_t& megabytes) const {
  if (m_cacheFolderPath.empty()) return false;
  uint64_t available = 0, total = 0;
  DiskUtils::GetVolumeSpace(m_cacheFolderPath, available, total);
  // The call's own result is not looked at; a total of 0 is taken as the sign that it failed.
  if (total == 0) return false;
  const uint64_t mb = available >> 20;
  // Shifting by 20 turns bytes into megabytes, so 5242880 gives 5; a count too large for 32 bits
  // is held at the maximum instead of wrapping.
  megabytes = mb > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(mb);
  return true;
}

// ---- Clearing at quit ----

void CThumbfileCache::SetFolderToClear() { gFolderToClear = gInstance ? gInstance->m_cacheFolderPath : ""; }

std::string CThumbfileCache::GetFolderToClear() { return gFolderToClear; }

void CThumbfileCache::ClearFolderOnExit() {
  ClearThumbfileCacheJob job;
  RunThreadedJob(nullptr, nullptr, &job, false, 1.5f);
}

// Deletes the three subfolders and leaves the cache folder itself. The result is true on every
// path, after an abort or an exception too, so it does not tell whether the folders are gone.
bool ClearThumbfileCacheJob::DoJob(CProgressInfo* progress) {
  CProgressState* dialog = progress ? progress->m_dialog : nullptr;
  try {
    ProgressDialogSetMessage(dialog, "Clearing Disk Cache...");
    const std::string folder = gFolderToClear;
    // Without this, the relative names "thumb/" and "preview/" would be deleted from the working
    // folder.
    if (folder.empty()) return true;
    int percent = 0;
    for (int kind = 0; kind < 2; ++kind) {
      // An abort takes effect only between folders; a deletion under way runs to its end.
      if (ProgressDialogDidUserAbort(dialog)) return true;
      DiskUtils::DeleteDirectory(folder + CThumbfileCache::GetKindFolderName(kind));
      if (ProgressDialogDidUserAbort(dialog)) return true;
      percent += 50;
      ProgressDialogSetPercent(dialog, percent);
    }
    // Empty files: no share of the progress.
    DiskUtils::DeleteDirectory(folder + CThumbfileCache::GetErrorFolderName());
    if (!ProgressDialogDidUserAbort(dialog)) ProgressDialogSetPercent(dialog, 100);
  } catch (const std::exception& e) {
    SKLog("Unexpected NSException in ClearThumbfileCacheJob->DoJob():");
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in ClearThumbfileCacheJob->DoJob():");
  }
  return true;
}
