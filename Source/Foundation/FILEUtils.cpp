#include "Foundation/FILEUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/FileLayerInternal.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/VTFileIO.h"

namespace {

std::atomic<FILEWriteFunction> gWrite{nullptr};
int CurrentSync(int fd) { return FileLayer::SyncFile(fd); }

ssize_t CurrentWrite(int fd, const void* data, size_t count) {
  FILEWriteFunction fn = gWrite.load();
  return fn ? fn(fd, data, count) : ::write(fd, data, count);
}

// A copy block as large as memory allows, halving from `initial` while the size
// that failed was at least 2 MiB. No larger than the `needed` bytes to move (4 KiB
// at least): a block of tens of MiB for a small file costs more to map than to copy.
std::unique_ptr<uint8_t[]> AllocateBlock(size_t initial, int64_t needed, size_t& size) {
  constexpr size_t kSmallest = 4096;
  if (needed >= 0 && static_cast<uint64_t>(needed) < initial)
    initial = std::max(kSmallest, static_cast<size_t>(needed));
  for (size = initial;; size /= 2) {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (block) return block;
    if (size < 2 * 1048576) return nullptr;
  }
}

// The block copy's memory, made when a copy first needs it: the kernel's copy needs
// none, and the block for a large file is tens of MiB.
struct CopyBlock {
  int64_t needed = 0;
  size_t size = 0;
  std::unique_ptr<uint8_t[]> data;
  uint8_t* get() {
    if (!data) data = AllocateBlock(25165824, needed, size);
    return data.get();
  }
};

// The kernel copies between the files without the bytes passing through our
// memory (on this scale the page faults of a fresh buffer cost more than the copy).
// Anything it cannot do falls back to the block copy; a test's write hook always
// takes the block copy, so injected failures stay where the test put them.
int CopyRange(int from, int to, int64_t begin, int64_t end, CopyBlock& copyBlock) {
  if (!gWrite.load()) {
    while (begin < end) {
      off_t in = begin;
      const size_t want = static_cast<size_t>(std::min<int64_t>(end - begin, 1 << 30));
      const ssize_t n = copy_file_range(from, &in, to, nullptr, want, 0);
      if (n > 0) {
        begin += n;
        continue;
      }
      if (n == 0) return kFILEReadErr;  // the file ended before the range did
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
          errno == EPERM)
        break;
      return errno == EIO ? kFILEReadErr : kFILEWriteErr;
    }
  }
  uint8_t* block = begin < end ? copyBlock.get() : nullptr;
  if (begin < end && !block) return kFILEMemErr;
  const size_t blockSize = copyBlock.size;
  while (begin < end) {
    size_t n = static_cast<size_t>(std::min<int64_t>(end - begin, static_cast<int64_t>(blockSize)));
    if (!FileLayer::ReadAllAt(from, block, n, begin)) return kFILEReadErr;
    if (!FileLayer::WriteAll(to, block, n, &CurrentWrite)) return kFILEWriteErr;
    begin += static_cast<int64_t>(n);
  }
  return kFILENoErr;
}

}  // namespace

void FILESetWriteFunctionForTesting(FILEWriteFunction fn) { gWrite.store(fn); }
void FILESetSyncFunctionForTesting(FILESyncFunction fn) { FileLayer::SetSyncFunction(fn); }

int FILEMakeRoomInFile(VTFILE* file, int64_t start, int64_t end, int32_t shift) {
  if (shift == 0) return kFILENoErr;
  if (!file || end < start) return kFILEParamErr;
  try {
    size_t blockSize = 0;
    std::unique_ptr<uint8_t[]> block = AllocateBlock(20971520, end - start, blockSize);
    if (!block) return kFILEMemErr;
    const int64_t size = static_cast<int64_t>(blockSize);
    if (shift > 0) {
      // Backwards from the end: the source bytes of each block are still intact
      // when it is read, although source and target overlap.
      while (end > start) {
        int64_t blockStart = std::max(end - size, start);
        uint32_t n = static_cast<uint32_t>(end - blockStart);
        if (!vtfseek(file, blockStart, SEEK_SET)) return kFILESeekErr;
        if (!vtfread(file, block.get(), n)) return kFILEReadErr;
        if (!vtfseek(file, blockStart + shift, SEEK_SET)) return kFILESeekErr;
        if (!vtfwrite(file, block.get(), n)) return kFILEWriteErr;
        end = blockStart;
      }
    } else {
      while (start < end) {
        int64_t blockEnd = std::min(start + size, end);
        uint32_t n = static_cast<uint32_t>(blockEnd - start);
        if (!vtfseek(file, start, SEEK_SET)) return kFILESeekErr;
        if (!vtfread(file, block.get(), n)) return kFILEReadErr;
        if (!vtfseek(file, start + shift, SEEK_SET)) return kFILESeekErr;
        if (!vtfwrite(file, block.get(), n)) return kFILEWriteErr;
        start = blockEnd;
      }
    }
    return kFILENoErr;
  } catch (...) {
    FL_LOG("Unexpected exception in FILEMakeRoomInFile()");
    return kFILEExceptionErr;
  }
}

int FILERemoveLeftoverWorkFiles(const std::string& folder) { return FileLayer::RemoveLeftoverWorkFiles(folder); }

bool FILEIsOurWorkFileName(const std::string& name) { return FileLayer::IsOurWorkFileName(name); }

int FILEReplaceDataInFile(const char* path, int64_t offset, uint32_t oldLength, uint32_t newLength,
                          const void* newBytes) {
  return FILERewriteFile(path, {}, offset, oldLength, newLength, newBytes);
}

int FILERewriteFile(const char* path, const std::vector<FILEPatch>& patches, int64_t offset, uint32_t oldLength,
                    uint32_t newLength, const void* newBytes) {
  if (!path || (!newBytes && newLength > 0) || offset < 0) return kFILEParamErr;
  std::vector<const FILEPatch*> sorted;
  for (const FILEPatch& p : patches)
    if (!p.bytes.empty()) sorted.push_back(&p);
  std::sort(sorted.begin(), sorted.end(), [](const FILEPatch* a, const FILEPatch* b) { return a->offset < b->offset; });
  for (size_t i = 0; i < sorted.size(); ++i) {
    const int64_t end = sorted[i]->offset + static_cast<int64_t>(sorted[i]->bytes.size());
    if (sorted[i]->offset < 0 || end > offset || (i + 1 < sorted.size() && end > sorted[i + 1]->offset))
      return kFILEParamErr;
  }
  int source = -1;
  int work = -1;
  std::string workPath;
  std::string target;
  bool madeReadable = false;
  uint32_t savedMode = 0;
  int status = kFILENoErr;
  try {
    // Through a link the file itself is rewritten and the link stays a link.
    char* resolved = realpath(path, nullptr);
    if (!resolved) return kFILESourceErr;
    target = resolved;
    free(resolved);

    DiskUtils::FileInfo info;
    if (!DiskUtils::GetFileInfo(info, target)) return kFILESourceErr;
    source = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0 && errno == EACCES) {
      if (!DiskUtils::MakeWritable(target, &savedMode)) return kFILESourceErr;
      madeReadable = true;
      source = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    struct stat st {};
    if (source < 0 || fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
      status = kFILESourceErr;
    } else if (static_cast<uint64_t>(offset) + oldLength > static_cast<uint64_t>(st.st_size)) {
      status = kFILEParamErr;
    }
    const mode_t mode = madeReadable ? static_cast<mode_t>(savedMode & 0777) : (st.st_mode & 0777);

    CopyBlock block;
    block.needed = static_cast<int64_t>(st.st_size);
    if (status == kFILENoErr) {
      FileLayer::RemoveLeftoverWorkFiles(PathUtils::GetParentPath(target));
      work = FileLayer::CreateWorkFile(PathUtils::GetParentPath(target), ".%ld_replace_temp.tmp", 0600, workPath);
      if (work < 0) status = kFILECreateErr;
    }
    // The bytes before the new ones, the patches put in on the way.
    int64_t copied = 0;
    for (const FILEPatch* p : sorted) {
      if (status == kFILENoErr) status = CopyRange(source, work, copied, p->offset, block);
      if (status == kFILENoErr && !FileLayer::WriteAll(work, p->bytes.data(), p->bytes.size(), &CurrentWrite))
        status = kFILEWriteErr;
      copied = p->offset + static_cast<int64_t>(p->bytes.size());
    }
    if (status == kFILENoErr) status = CopyRange(source, work, copied, offset, block);
    if (status == kFILENoErr && newLength > 0 && !FileLayer::WriteAll(work, newBytes, newLength, &CurrentWrite))
      status = kFILEWriteErr;
    if (status == kFILENoErr)
      status = CopyRange(source, work, offset + oldLength, st.st_size, block);
    if (status == kFILENoErr) {
      // Another owner's file stays theirs where the system lets us; otherwise it becomes ours.
      if (fchown(work, st.st_uid, st.st_gid) != 0) (void)!fchown(work, static_cast<uid_t>(-1), st.st_gid);
      if (fchmod(work, mode) != 0 || !FileLayer::CopyUserAttributes(source, work)) status = kFILEWriteErr;
    }
    // The new bytes must be on disk before the name points at them.
    if (status == kFILENoErr && CurrentSync(work) != 0) status = kFILEWriteErr;
    // Renamed while still open: its lock keeps another run's clean-up away until then.
    if (status == kFILENoErr && rename(workPath.c_str(), target.c_str()) != 0) {
      FL_LOG("DiskUtils::Rename() failed for path '%s' with errno: %d", workPath.c_str(), errno);
      status = kFILERenameErr;
    }
    if (work >= 0) {
      if (close(work) != 0 && status == kFILENoErr) status = kFILEWriteErr;
      work = -1;
    }
    if (status == kFILENoErr) {
      workPath.clear();
      FileLayer::SyncParentFolder(target);
      if (info.creationTime != st.st_mtim.tv_sec) DiskUtils::SetCreationDate(target, info.creationTime);
    }
  } catch (...) {
    FL_LOG("Unexpected exception in FILEReplaceDataInFile()");
    status = kFILEExceptionErr;
  }
  if (work >= 0) close(work);
  if (source >= 0) close(source);
  if (!workPath.empty()) unlink(workPath.c_str());
  if (status != kFILENoErr && madeReadable) DiskUtils::RestoreFileMode(target, savedMode);
  return status;
}

FILEWorkCopy::~FILEWorkCopy() { Abandon(); }

int FILEWorkCopy::Open(const char* path) {
  Abandon();
  if (!path) return kFILEParamErr;
  int status = kFILENoErr;
  try {
    char* resolved = realpath(path, nullptr);
    if (!resolved) return kFILESourceErr;
    mTarget = resolved;
    free(resolved);
    DiskUtils::FileInfo info;
    if (!DiskUtils::GetFileInfo(info, mTarget)) return kFILESourceErr;
    mSource = open(mTarget.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (mSource < 0 || fstat(mSource, &st) != 0 || !S_ISREG(st.st_mode)) {
      status = kFILESourceErr;
    } else {
      mCreationTime = info.creationTime;
      mModificationTime = st.st_mtim.tv_sec;
      mMode = st.st_mode & 0777;
      mOwner = st.st_uid;
      mGroup = st.st_gid;
      FileLayer::RemoveLeftoverWorkFiles(PathUtils::GetParentPath(mTarget));
      mWork = FileLayer::CreateWorkFile(PathUtils::GetParentPath(mTarget), ".%ld_replace_temp.tmp", 0600, mWorkPath);
      if (mWork < 0) status = kFILECreateErr;
    }
    if (status == kFILENoErr) {
      CopyBlock block;
      block.needed = static_cast<int64_t>(st.st_size);
      status = CopyRange(mSource, mWork, 0, st.st_size, block);
    }
  } catch (...) {
    FL_LOG("Unexpected exception in FILEWorkCopy::Open()");
    status = kFILEExceptionErr;
  }
  if (status != kFILENoErr) Abandon();
  return status;
}

int FILEWorkCopy::Write(int64_t offset, const std::string& bytes, bool truncate) {
  if (mWork < 0 || offset < 0) return kFILEParamErr;
  if (!bytes.empty() && !FileLayer::WriteAllAt(mWork, bytes.data(), bytes.size(), offset)) return kFILEWriteErr;
  if (truncate && ftruncate(mWork, static_cast<off_t>(offset + static_cast<int64_t>(bytes.size()))) != 0)
    return kFILEWriteErr;
  return kFILENoErr;
}

int FILEWorkCopy::Commit() {
  if (mWork < 0) return kFILEParamErr;
  int status = kFILENoErr;
  // Another owner's file stays theirs where the system lets us; otherwise it becomes ours.
  if (fchown(mWork, mOwner, mGroup) != 0) (void)!fchown(mWork, static_cast<uid_t>(-1), mGroup);
  if (fchmod(mWork, static_cast<mode_t>(mMode)) != 0 || !FileLayer::CopyUserAttributes(mSource, mWork))
    status = kFILEWriteErr;
  // The new bytes must be on disk before the name points at them.
  if (status == kFILENoErr && CurrentSync(mWork) != 0) status = kFILEWriteErr;
  // Renamed while still open: its lock keeps another run's clean-up away until then.
  if (status == kFILENoErr && rename(mWorkPath.c_str(), mTarget.c_str()) != 0) {
    FL_LOG("FILEWorkCopy::Commit(): renaming '%s' failed with errno: %d", mWorkPath.c_str(), errno);
    status = kFILERenameErr;
  }
  if (status != kFILENoErr) {
    Abandon();
    return status;
  }
  mWorkPath.clear();
  const int closed = close(mWork);
  mWork = -1;
  FileLayer::SyncParentFolder(mTarget);
  if (mCreationTime != mModificationTime) DiskUtils::SetCreationDate(mTarget, mCreationTime);
  Abandon();
  return closed == 0 ? kFILENoErr : kFILEWriteErr;
}

void FILEWorkCopy::Abandon() {
  if (mWork >= 0) close(mWork);
  if (mSource >= 0) close(mSource);
  if (!mWorkPath.empty()) unlink(mWorkPath.c_str());
  mWork = mSource = -1;
  mWorkPath.clear();
}

int FILEWritePatches(const char* path, const std::vector<FILEPatch>& patches) {
  if (!path) return kFILEParamErr;
  // Only a span inside one disk sector is written in place: the kernel never cuts a
  // write inside one page, and a disk writes a sector whole. A wider write cut by a
  // kill or a power loss would leave a photo part old, part new: it takes the work file.
  constexpr int64_t kSector = 512;
  int fd = -1;
  try {
    int64_t lo = INT64_MAX, hi = 0;
    for (const FILEPatch& p : patches) {
      if (p.bytes.empty()) continue;
      if (p.offset < 0) return kFILEParamErr;
      lo = std::min(lo, p.offset);
      hi = std::max(hi, p.offset + static_cast<int64_t>(p.bytes.size()));
    }
    if (hi == 0) return kFILENoErr;
    if (hi - lo > UINT32_MAX) return kFILEParamErr;
    fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return kFILESourceErr;
    struct stat st {};
    int status = kFILENoErr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) status = kFILESourceErr;
    else if (hi > st.st_size) status = kFILEParamErr;
    // The span is read only once the file is known to hold it: a patch a damaged
    // offset put past the end must not size a buffer.
    std::string old(status == kFILENoErr ? static_cast<size_t>(hi - lo) : 0, '\0');
    if (status == kFILENoErr && !FileLayer::ReadAllAt(fd, old.data(), old.size(), lo)) status = kFILEReadErr;
    std::string span = old;
    if (status == kFILENoErr)
      for (const FILEPatch& p : patches)
        if (!p.bytes.empty()) span.replace(static_cast<size_t>(p.offset - lo), p.bytes.size(), p.bytes);
    const bool unchanged = span == old;
    if (status == kFILENoErr && !unchanged && lo / kSector != (hi - 1) / kSector) {
      close(fd);
      fd = -1;
      return FILEReplaceDataInFile(path, lo, static_cast<uint32_t>(span.size()), static_cast<uint32_t>(span.size()),
                                   span.data());
    }
    if (status == kFILENoErr && !unchanged) {
      const bool written = lseek(fd, lo, SEEK_SET) == lo && FileLayer::WriteAll(fd, span.data(), span.size(), &CurrentWrite);
      if (!written) {
        status = kFILEWriteErr;
        const bool restored = lseek(fd, lo, SEEK_SET) == lo && FileLayer::WriteAll(fd, old.data(), old.size(), &CurrentWrite);
        if (!restored) FL_LOG("FILEWritePatches(): the old bytes of '%s' could not be put back", path);
        CurrentSync(fd);
      } else if (CurrentSync(fd) != 0) {
        FL_LOG("FILEWritePatches(): '%s' was written but could not be synced (errno %d)", path, errno);
        status = kFILESyncErr;
      }
    }
    close(fd);
    return status;
  } catch (...) {
    FL_LOG("Unexpected exception in FILEWritePatches()");
    if (fd >= 0) close(fd);
    return kFILEExceptionErr;
  }
}

int FILECopyResourceFork(const char* source, const char* destination) {
  return source && destination ? kFILENoErr : kFILEParamErr;
}

int FILEDeleteFile(const char* path) {
  if (!path) return kFILEParamErr;
  return DiskUtils::DeleteFile(path) ? kFILENoErr : kFILEDeleteErr;
}

int FILETruncateFile(const char* path, int64_t length) {
  if (!path) return kFILEParamErr;
  return VTFileTruncate(path, length) ? kFILENoErr : kFILEWriteErr;
}

int FILECopyFile(const char* source, const char* destination) {
  if (!source || !destination) return kFILEParamErr;
  if (FileLayer::SwitchOn(SKDebug::COPY_MOVE_LOGGING))
    FL_LOG("FILECopyFile(): copying from '%s' to '%s'", source, destination);
  if (!DiskUtils::FileCopyWithAttrs(source, destination)) return kFILEWriteErr;
  DiskUtils::UnlockFile(destination);
  return kFILENoErr;
}

int FILEMoveFile(const char* source, const char* destination) {
  if (!source || !destination) return kFILEParamErr;
  if (FileLayer::SwitchOn(SKDebug::COPY_MOVE_LOGGING))
    FL_LOG("FILEMoveFile(): moving from '%s' to '%s'", source, destination);
  if (!DiskUtils::MoveFile(source, destination)) return kFILEMoveErr;
  DiskUtils::UnlockFile(destination);
  return kFILENoErr;
}

int FILEIsReadOnly(const char* path, bool* readOnly) {
  if (!path || !readOnly) return kFILEParamErr;
  *readOnly = access(path, W_OK) != 0;
  return kFILENoErr;
}

int FILEIsLocked(const char* path, bool* locked) {
  if (!path || !locked) return kFILEParamErr;
  *locked = DiskUtils::IsLocked(path);
  return kFILENoErr;
}
