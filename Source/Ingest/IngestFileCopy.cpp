#include "Ingest/IngestFileCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Foundation/DirCache.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVFileOps.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVMetadataSave.h"
#include "KIV/KIVThumbnails.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesFileHandling.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kWorkPrefix[] = ".sktmp_";

thread_local IngestPreCopyCallback* tCallback = nullptr;
thread_local bool tCompareContents = false;

std::mutex& ActiveMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::string>& ActiveWorkFiles() {
  static std::set<std::string> files;
  return files;
}

std::string NextWorkBase() {
  static std::atomic<unsigned long> counter{0};
  char text[48];
  std::snprintf(text, sizeof text, "%s%08lx%08lx", kWorkPrefix, static_cast<unsigned long>(getpid()),
                ++counter);
  return text;
}

struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

// Starts writing the file's pages out without waiting; the copy thread makes the
// whole destination durable (syncfs) before it records or erases anything.
bool StartWriteback(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return ::close(fd) == 0;
}

bool SizeOf(const std::string& path, off_t& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  size = st.st_size;
  return true;
}

bool SameContents(const std::string& a, const std::string& b) {
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  constexpr size_t kChunk = 1 << 16;
  std::unique_ptr<char[]> xs(new char[kChunk]), ys(new char[kChunk]);
  char* const x = xs.get();
  char* const y = ys.get();
  while (same) {
    const ssize_t n = ::read(fa, x, kChunk);
    if (n < 0) {
      same = false;
      break;
    }
    ssize_t got = 0;
    while (got < n) {
      const ssize_t m = ::read(fb, y + got, static_cast<size_t>(n - got));
      if (m <= 0) break;
      got += m;
    }
    if (got != n || std::memcmp(x, y, static_cast<size_t>(n)) != 0) same = false;
    if (n == 0) {
      char extra;
      same = same && ::read(fb, &extra, 1) == 0;
      break;
    }
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// A plain copy that keeps the mode and the modification time; the work file must be new.
bool CopyPlainFile(const std::string& source, const std::string& destination) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  constexpr size_t kBuffer = 1 << 17;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  bool ok = true;
  while (ok) {
    const ssize_t n = ::read(in, buffer.get(), kBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ssize_t done = 0;
    while (ok && done < n) {
      const ssize_t w = ::write(out, buffer.get() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  ::fchmod(out, st.st_mode & 07777);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out, times);
  ok = ::close(out) == 0 && ok;
  ::close(in);
  return ok;
}

// Work files of one copy: the image's, and the companions KIVCopyFile named after
// it (a companion is named after the image's base or its whole name).
std::vector<std::string> WorkFamily(const std::string& folder, const std::string& workName, KIVImageInfoRec* info,
                                    const std::string& sourcePath) {
  std::vector<std::string> names;
  if (DiskUtils::PathExists(PathUtils::AppendPathComponent(folder, workName))) names.push_back(workName);
  const std::string sourceName = PathUtils::GetLastPathComponent(sourcePath);
  std::vector<std::string> attachedNames;
  if (info) {
    attachedNames = info->attachedNames;
  } else {
    std::vector<std::string> paths;
    KIVGetAttachedFilesListForPath(sourcePath.c_str(), GetDirCache(), paths);
    for (const std::string& path : paths) attachedNames.push_back(PathUtils::GetLastPathComponent(path));
  }
  for (const std::string& attached : attachedNames) {
    for (bool fullName : {false, true}) {
      std::string name;
      if (!GetNewAttachedName(fullName, attached, sourceName, workName, name) || name == workName) continue;
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      if (DiskUtils::PathExists(PathUtils::AppendPathComponent(folder, name))) names.push_back(name);
    }
  }
  return names;
}

// Renames without ever replacing an existing file.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (DiskUtils::PathExists(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

IngestCopyServices::Scope::Scope(IngestPreCopyCallback* callback, bool compareContents)
    : m_oldCallback(tCallback), m_oldCompare(tCompareContents) {
  tCallback = callback;
  tCompareContents = compareContents;
}

IngestCopyServices::Scope::~Scope() {
  tCallback = m_oldCallback;
  tCompareContents = m_oldCompare;
}

bool IngestCopyServices::IsWorkFileName(const std::string& name) {
  return name.compare(0, sizeof kWorkPrefix - 1, kWorkPrefix) == 0;
}

bool IngestCopyServices::SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

void IngestCopyServices::RemoveLeftoverWorkFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir))
    if (IsWorkFileName(entry->d_name)) stale.push_back(PathUtils::AppendPathComponent(folder, entry->d_name));
  ::closedir(dir);
  std::lock_guard<std::mutex> lock(ActiveMutex());
  for (const std::string& path : stale) {
    bool active = false;
    for (const std::string& base : ActiveWorkFiles())
      active = active || path.compare(0, base.size(), base) == 0;
    if (!active) ::unlink(path.c_str());
  }
}

bool IngestCopyServices::WriteWorkCopy(KIVPrefs* prefs, const CCachedImageCopyRequest& request,
                                       const std::string& work) {
  bool notProxy = false;
  if (request.sourceRecord && KIVIsNotProxy(request.sourceRecord, &notProxy) == 0 && notProxy)
    return KIVCopyFile(prefs, request.sourceRecord, work.c_str(), false, nullptr, true, false) == 0;
  if (!CopyPlainFile(request.sourcePath, work)) return false;
  // A file copied without its record still takes its sidecars and sounds along.
  std::vector<std::string> attached;
  KIVGetAttachedFilesListForPath(request.sourcePath.c_str(), GetDirCache(), attached);
  const std::string sourceName = PathUtils::GetLastPathComponent(request.sourcePath);
  const std::string workName = PathUtils::GetLastPathComponent(work);
  for (const std::string& path : attached) {
    std::string name;
    if (!GetNewAttachedName(false, PathUtils::GetLastPathComponent(path), sourceName, workName, name) &&
        !GetNewAttachedName(true, PathUtils::GetLastPathComponent(path), sourceName, workName, name))
      continue;
    if (!CopyPlainFile(path, PathUtils::AppendPathComponent(PathUtils::GetParentPath(work), name))) return false;
  }
  return true;
}

bool IngestCopyServices::FileCopyEx(KIVPrefs* prefs, const CCachedImageCopyRequest& request, std::string& newName) {
  if (request.moveInsteadOfCopy) return false;  // ingest never moves
  const std::string folder = request.destinationFolder;
  KIVImageInfoRec* info = request.sourceRecord;
  bool notProxy = false;
  const bool imageRoute = info && KIVIsNotProxy(info, &notProxy) == 0 && notProxy;

  // ---- The name ----
  std::string name;
  bool final = !newName.empty();
  RecordHolder record;
  bool writeIPTC = false;
  if (!imageRoute) {
    name = final ? newName : PathUtils::GetLastPathComponent(request.sourcePath);
  } else {
    bool haveIPTC = false, canWrite = false;
    KIVHaveIPTC(prefs, info, false, &haveIPTC);
    KIVCanUpdateIPTC(prefs, info, &canWrite);
    writeIPTC = canWrite && request.applyStationery;
    if (request.applyStationery || (request.rename && newName.empty())) {
      record.rec = IPTCNewRecord();
      if (!record.rec) {
        writeIPTC = false;
      } else if (haveIPTC) {
        KIVLoadIPTCForImage(prefs, info, record.rec, false);
      } else {
        IPTCSetDateCreated(record.rec, info->captureDate);
      }
    }
    if (record.rec && request.applyStationery) {
      RecordHolder loaded;
      IPTCRec* pad = request.stationery;
      if (!pad) {
        loaded.rec = IPTCNewRecord();
        if (loaded.rec && IPTC_XMP_Utils::LoadStationeryPad(prefs, loaded.rec)) pad = loaded.rec;
      }
      if (pad) ApplyIPTCStationeryPad(prefs, pad, record.rec, info, request.sequence, 2, 1, 1);
    }
    if (final) {
      name = newName;
    } else {
      name = PathUtils::GetLastPathComponent(request.sourcePath);
      if (request.rename) {
        name = request.renameTemplate;
        ::ExpandVariablesForImage(prefs, request.sequence, info, record.rec, false, false, false, false, nullptr, true,
                                name);
        KIVAddExtensionVTString(name, request.sourcePath.c_str(), info->typeCode,
                                GetFileHandlingSettings().useUppercaseExtensions);
      }
      final = !request.rename;
    }
    if (name.size() > 256) {
      SKLog("CopyFile::DoImageCopy(): ERROR filename '%s' is too long", name.c_str());
      return false;
    }
  }
  PathUtils::MakeLegalHFSFileName(name, '-');
  if (name.empty()) return false;

  std::string unique = name;
  const int style = GetFileHandlingSettings().renameResolutionStyle;
  if (!MakeUniqueName(folder, unique, request.companionExtensions, final, style)) return false;
  if (tCallback) tCallback->BeforeCopy(request.sourcePath, PathUtils::AppendPathComponent(folder, unique));

  // ---- The work copy ----
  const std::string workBase = NextWorkBase();
  const std::string extension = PathUtils::GetExtension(name);
  const std::string workName = workBase + "." + (extension.empty() ? std::string("tmp") : extension);
  const std::string work = PathUtils::AppendPathComponent(folder, workName);
  const std::string workBasePath = PathUtils::AppendPathComponent(folder, workBase);
  {
    std::lock_guard<std::mutex> lock(ActiveMutex());
    ActiveWorkFiles().insert(workBasePath);
  }
  auto discard = [&]() {
    for (const std::string& n : WorkFamily(folder, workName, imageRoute ? info : nullptr, request.sourcePath))
      ::unlink(PathUtils::AppendPathComponent(folder, n).c_str());
    std::lock_guard<std::mutex> lock(ActiveMutex());
    ActiveWorkFiles().erase(workBasePath);
  };

  bool ok = WriteWorkCopy(prefs, request, work);
  off_t sourceSize = 0, copySize = -1;
  ok = ok && SizeOf(request.sourcePath, sourceSize) && SizeOf(work, copySize) && sourceSize == copySize;
  if (ok && tCompareContents) ok = SameContents(request.sourcePath, work);
  if (ok && writeIPTC && record.rec) ok = DoSaveIPTC(nullptr, prefs, work.c_str(), record.rec, true, true) == 0;
  std::vector<std::string> family;
  if (ok) {
    family = WorkFamily(folder, workName, imageRoute ? info : nullptr, request.sourcePath);
    for (const std::string& n : family) ok = ok && StartWriteback(PathUtils::AppendPathComponent(folder, n));
  }
  if (!ok) {
    discard();
    return false;
  }

  // ---- The final names: the image, then the companions named after it ----
  std::vector<std::string> companionExts = request.companionExtensions;
  for (const std::string& n : family)
    if (n != workName && n.size() > workBase.size() + 1) companionExts.push_back(n.substr(workBase.size() + 1));
  int status = EEXIST;
  for (int attempt = 0; attempt < 5 && status == EEXIST; ++attempt) {
    if (attempt > 0 && !MakeUniqueName(folder, unique, companionExts, final, style)) break;
    status = RenameNoReplace(work, PathUtils::AppendPathComponent(folder, unique));
  }
  if (status != 0) {
    SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() failed to rename '%s' to '%s'", work.c_str(),
          unique.c_str());
    discard();
    return false;
  }
  const std::string uniqueBase = PathUtils::RemoveExtension(unique);
  for (const std::string& n : family) {
    if (n == workName) continue;
    const std::string to = PathUtils::AppendPathComponent(folder, uniqueBase + n.substr(workBase.size()));
    if (RenameNoReplace(PathUtils::AppendPathComponent(folder, n), to) != 0) {
      ::unlink(PathUtils::AppendPathComponent(folder, unique).c_str());
      discard();
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> lock(ActiveMutex());
    ActiveWorkFiles().erase(workBasePath);
  }
  newName = unique;
  return true;
}

void IngestCopyServices::CopyGlobalSequence(CSequence* target) { CSequence::CopyGlobalSequence(target, 0); }

void IngestCopyServices::SetGlobalSequence(const std::string& prefix, uint32_t number, uint16_t width) {
  CSequence::SetSequence(nullptr, prefix, number, width);
}

bool IngestCopyServices::StationeryHasSequenceVariable() { return CSequence::StationeryHasSequenceVariable(); }

IngestCopyServices& GetIngestCopyServices() {
  static IngestCopyServices services;
  return services;
}
