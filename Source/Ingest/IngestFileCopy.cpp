#include "Ingest/IngestFileCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Foundation/DirCache.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DurableBatch.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVFileCopy.h"
#include "KIV/KIVFileOps.h"
#include "KIV/KIVThumbnails.h"
#include "Variables/CSequence.h"

namespace {

thread_local IngestPreCopyCallback* tCallback = nullptr;
thread_local bool tCompareContents = false;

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

namespace {

// The file layer's own work files, ".<number>_<kind>_temp.tmp": the image copy
// writes one beside the ingest's work copy, and a kill while it wrote leaves it.
bool IsFileLayerWorkName(const std::string& name) {
  const std::string tail = "_temp.tmp";
  if (name.size() < 2 + tail.size() || name[0] != '.' ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  size_t i = 1;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  return i > 1 && name[i] == '_';
}

}  // namespace

bool IngestCopyServices::IsWorkFileName(const std::string& name) {
  return CopyFile::IsTemporaryName(name) || IsFileLayerWorkName(name) || FILEIsOurWorkFileName(name);
}

bool IngestCopyServices::SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

bool IngestCopyServices::MakeCopiesDurable(const std::string& folder, const std::vector<std::string>& names) {
  auto durable = [](const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
  };
  std::vector<std::string> bases;
  for (const std::string& name : names)
    if (!name.empty()) bases.push_back(PathUtils::RemoveExtension(name) + ".");
  bool ok = true;
  for (const std::string& name : names)
    if (!name.empty()) ok = durable(PathUtils::AppendPathComponent(folder, name), O_RDONLY) && ok;
  // A sidecar or sound file named after a copy.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string file = entry->d_name;
      if (IsWorkFileName(file) || std::find(names.begin(), names.end(), file) != names.end()) continue;
      for (const std::string& base : bases)
        if (file.compare(0, base.size(), base) == 0) {
          ok = durable(PathUtils::AppendPathComponent(folder, file), O_RDONLY) && ok;
          break;
        }
    }
    ::closedir(dir);
  }
  return durable(folder, O_RDONLY | O_DIRECTORY) && ok;
}

bool IngestCopyServices::FolderHoldsCopies(const std::string& folder, const std::vector<std::string>& sources) {
  for (const std::string& source : sources) {
    const std::string copy = PathUtils::AppendPathComponent(folder, PathUtils::GetLastPathComponent(source));
    struct stat st {};
    if (::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    off_t size = 0;
    if (!SizeOf(source, size) || size != st.st_size || !SameContents(source, copy)) return false;
  }
  return !sources.empty();
}

void IngestCopyServices::RemoveLeftoverWorkFiles(const std::string& folder) {
  // A killed ingest's work files go, never a live run's or another program's; the
  // folder is cleaned once, before this ingest copies into it.
  CopyFile::RemoveLeftoverTemporaryFiles(folder);
}

bool IngestCopyServices::WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                                       bool& sameBytes) {
  sameBytes = true;
  bool notProxy = false;
  if (request.info && KIVIsNotProxy(request.info, &notProxy) == 0 && notProxy)
    return KIVCopyFile(prefs, request.info, work.c_str(), false, nullptr, true, false, &sameBytes) == 0;
  // The durable copy of the image route: the data is on disk before the work file
  // can take its final name.
  if (!DiskUtils::FileCopyWithAttrs(request.sourcePath, work)) return false;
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
    if (!DiskUtils::FileCopyWithAttrs(path, PathUtils::AppendPathComponent(PathUtils::GetParentPath(work), name)))
      return false;
  }
  return true;
}

bool IngestCopyServices::CheckWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                                       bool sameBytes) {
  const std::string& source = request.sourcePath;
  off_t sourceSize = 0, copySize = -1;
  const bool same = SizeOf(source, sourceSize) && SizeOf(work, copySize) && sourceSize == copySize &&
                    (!tCompareContents || SameContents(source, work));
  // A copy the image library wrote into is checked by reading it back.
  if (!same && (sameBytes || !request.info || KIVCheckRewrittenCopy(prefs, request.info, work.c_str()) != kKIVOK))
    return false;
  // A batch's copies are written out by its flush, which lands in the background;
  // starting their writeback here would only hold up the next copy.
  if (DurableBatch::Current()) return true;
  return StartWriteback(work);
}

void IngestCopyServices::BeforeCopy(const std::string& source, const std::string& destination) {
  if (tCallback) tCallback->BeforeCopy(source, destination);
}

IngestCopyServices& GetIngestCopyServices() {
  static IngestCopyServices services;
  return services;
}
