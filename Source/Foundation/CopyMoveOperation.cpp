/*
 * Copies or moves one item on a worker thread, with all disk changes going through a replaceable
 * layer. Run tries a rename for a move and falls back to CopyTree when the two paths lie on
 * different file systems; a copy goes straight to CopyTree. CopyTree first lists the whole tree
 * with Count, then creates the items in that order, and finally goes back over the folders to set
 * their attributes. The worker publishes its progress under m_lock, and m_cancel carries the stop
 * request the other way.
 */
#include "Foundation/CopyMoveOperation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Foundation/DiskUtils.h"
#include "Foundation/FileLayerInternal.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"

namespace {

std::string Join(const std::string& root, const std::string& relative) {
  return relative.empty() ? root : PathUtils::AppendPathComponent(root, relative);
}

}  // namespace

// ---- the real disk ----

int CopyMoveFileLayer::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool CopyMoveFileLayer::ListFolder(const std::string& path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return true;
}

bool CopyMoveFileLayer::CopyFile(const std::string& from, const std::string& to) {
  return DiskUtils::FileCopyWithAttrs(from, to);
}

bool CopyMoveFileLayer::MakeFolder(const std::string& source, const std::string& to) {
  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0) return false;
  // Owner access first, so the contents can go in; the folder's own bits at the end.
  return ::mkdir(to.c_str(), (info.st_mode & 07777) | S_IRWXU) == 0;
}

bool CopyMoveFileLayer::CopyLink(const std::string& from, const std::string& to) {
  std::vector<char> target(4096);
  // readlink adds no terminator, so the target is built from the returned length.
  const ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
  if (n < 0) return false;
  return ::symlink(std::string(target.data(), size_t(n)).c_str(), to.c_str()) == 0;
}

bool CopyMoveFileLayer::FinishFolder(const std::string& source, const std::string& to) {
  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0) return false;
  const int from = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int into = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool ok = from >= 0 && into >= 0;
  if (ok) FileLayer::CopyUserAttributes(from, into);
  // Takes back the owner access that MakeFolder added and restores bits the umask removed. A 0555
  // folder is created with 0755 so that it can be filled, and becomes 0555 again here.
  if (ok) ok = ::fchmod(into, info.st_mode & 07777) == 0;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (ok) ok = ::futimens(into, times) == 0;
  if (from >= 0) ::close(from);
  if (into >= 0) ::close(into);
  return ok;
}

bool CopyMoveFileLayer::DeleteTree(const std::string& path) {
  struct stat info {};
  // A path that is already gone counts as deleted. lstat does not follow links, so a link to a
  // folder is removed as a file and the folder behind it stays.
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) return DiskUtils::DeleteDirectory(path);
  return DiskUtils::DeleteFile(path);
}

// ---- the operation ----

CopyMoveOperation::CopyMoveOperation(bool copy, std::string source, std::string destinationFolder,
                                     CopyMoveFileLayer* layer)
    : m_copy(copy),
      m_source(PathUtils::RemoveTrailingSlash(source)),
      m_destination(PathUtils::RemoveTrailingSlash(destinationFolder)),
      m_layer(layer) {
  if (!m_layer) {
    // m_ownLayer stays null when the caller passes a layer, since that one belongs to the caller.
    m_ownLayer = std::make_unique<CopyMoveFileLayer>();
    m_layer = m_ownLayer.get();
  }
  m_target = PathUtils::AppendPathComponent(m_destination, PathUtils::GetLastPathComponent(m_source));
}

// Blocks until the worker has ended, including any removal of a partial copy. The join is
// required: destroying a std::thread that is still joinable terminates the program.
CopyMoveOperation::~CopyMoveOperation() {
  Cancel();
  Wait();
}

int32_t CopyMoveOperation::Check() const {
  struct stat info {};
  // lstat accepts a link whose target is missing, because the link itself is what gets copied or
  // moved. The destination is checked with stat, so a link to a folder will do there.
  if (m_source.empty() || ::lstat(m_source.c_str(), &info) != 0) return ENOENT;
  if (m_destination.empty() || ::stat(m_destination.c_str(), &info) != 0) return ENOENT;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (::lstat(m_target.c_str(), &info) == 0) return EEXIST;
  // A folder into itself or one of its own sub-folders.
  const std::string prefix = m_source + "/";
  // The slash in the prefix keeps siblings apart: "/a/bc" is not inside "/a/b", but "/a/b/c" is.
  if (m_destination == m_source || m_destination.compare(0, prefix.size(), prefix) == 0) return EINVAL;
  return 0;
}

void CopyMoveOperation::Start() {
  // Holds until Wait has joined the thread, even if the work is already finished. Assigning over a
  // joinable std::thread would terminate the program.
  if (m_thread.joinable()) return;
  m_thread = std::thread([this] { Run(); });
}

// Acted on in Count and in CopyTree's item loop, so a file being copied is completed first and a
// plain rename is not stopped.
void CopyMoveOperation::Cancel() { m_cancel = true; }

void CopyMoveOperation::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

CopyMoveOperation::Progress CopyMoveOperation::Poll() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_progress;
}

void CopyMoveOperation::SetProgress(const Progress& progress) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_progress = progress;
}

void CopyMoveOperation::Run() {
  Progress done;
  int32_t status = 0;
  try {
    if (!m_copy) {
      status = m_layer->Rename(m_source, m_target);
      // Another file system: copy everything, then delete the source.
      if (status == EXDEV) {
        status = CopyTree();
        // A source that cannot be removed is only logged; the status stays 0 and the complete copy
        // is kept.
        if (status == 0 && !m_layer->DeleteTree(m_source))
          SKLog("CopyMoveOperation: '%s' was copied but could not be removed", m_source.c_str());
      } else if (status == 0) {
        done.totalObjects = done.objectsCompleted = 1;
      }
    } else {
      status = CopyTree();
    }
  } catch (...) {
    // An exception leaving the thread's function would terminate the program, so it is reported as
    // a status instead.
    status = EIO;
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A plain rename never passes through CopyTree, so its totals are still 0 and are filled in as
    // 1 of 1.
    if (status == 0 && m_progress.totalObjects == 0) {
      m_progress.totalObjects = done.totalObjects;
      m_progress.objectsCompleted = done.objectsCompleted;
    }
    // Status and stage change under one lock, so whoever polls kComplete also sees the final
    // status. Failed and cancelled runs end in kComplete too.
    m_progress.status = status;
    m_progress.stage = kComplete;
  }
}

// Lists a folder before its contents. CopyTree depends on this: going forwards, a parent exists
// before its children are created, and going backwards, children are finished before their parent.
// False means either a cancel or a read error, which the caller tells apart by m_cancel.
bool CopyMoveOperation::Count(const std::string& relative, std::vector<Item>& items, uint64_t& bytes) {
  if (m_cancel) return false;
  struct stat info {};
  if (::lstat(Join(m_source, relative).c_str(), &info) != 0) return false;
  // Links are recorded and not followed, so a link back to a parent folder cannot cause endless
  // recursion.
  if (S_ISLNK(info.st_mode)) {
    items.push_back({relative, Item::kLink, 0});
    return true;
  }
  if (!S_ISDIR(info.st_mode)) {
    if (!S_ISREG(info.st_mode)) return true;  // devices and sockets are not copied
    items.push_back({relative, Item::kFile, uint64_t(info.st_size)});
    bytes += uint64_t(info.st_size);
    return true;
  }
  items.push_back({relative, Item::kFolder, 0});
  std::vector<std::string> names;
  if (!m_layer->ListFolder(Join(m_source, relative), names)) return false;
  for (const std::string& name : names)
    if (!Count(relative.empty() ? name : relative + "/" + name, items, bytes)) return false;
  return true;
}

int32_t CopyMoveOperation::CopyTree() {
  Progress progress;
  progress.stage = kPreflighting;
  SetProgress(progress);
  std::vector<Item> items;
  uint64_t bytes = 0;
  // Nothing has been written yet, so there is nothing to clean up.
  if (!Count("", items, bytes)) return m_cancel ? ECANCELED : EIO;

  progress.stage = kRunning;
  progress.totalBytes = bytes;
  // Folders and links count as objects but add no bytes: a folder holding one 10-byte file and one
  // link makes 3 objects and 10 bytes.
  progress.totalObjects = static_cast<uint32_t>(items.size());
  SetProgress(progress);
  int32_t status = 0;
  bool wroteAnything = false;
  for (const Item& item : items) {
    if (m_cancel) {
      status = ECANCELED;
      break;
    }
    const std::string from = Join(m_source, item.relative);
    const std::string to = Join(m_target, item.relative);
    bool ok = false;
    switch (item.kind) {
      case Item::kFolder: ok = m_layer->MakeFolder(from, to); break;
      case Item::kFile: ok = m_layer->CopyFile(from, to); break;
      case Item::kLink: ok = m_layer->CopyLink(from, to); break;
    }
    if (!ok) {
      status = errno ? errno : EIO;
      SKLog("CopyMoveOperation: could not copy '%s'", from.c_str());
      // An item that was already there is none of ours to remove.
      if (item.relative.empty()) return status;
      break;
    }
    wroteAnything = true;
    progress.objectsCompleted += 1;
    progress.bytesCompleted += item.size;
    SetProgress(progress);
  }
  // From here on a cancel has no effect, and a folder whose attributes cannot be set is logged
  // without failing the copy.
  if (status == 0) {
    // Deepest folders first, so that setting a folder's times is not undone by its children.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (it->kind == Item::kFolder && !m_layer->FinishFolder(Join(m_source, it->relative), Join(m_target, it->relative)))
        SKLog("CopyMoveOperation: could not set the attributes of '%s'", Join(m_target, it->relative).c_str());
    return 0;
  }
  // A cancel before the first item leaves wroteAnything false, so m_target is not touched.
  if (wroteAnything && !m_layer->DeleteTree(m_target))
    SKLog("CopyMoveOperation: could not remove the partial copy '%s'", m_target.c_str());
  return status;
}
