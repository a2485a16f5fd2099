#include "Browser/FavoritesNode.h"

#include <dirent.h>
#include <sys/stat.h>

#include <deque>

#include "Foundation/PathUtils.h"

namespace {

bool IsFolder(const std::string& path, dev_t device, ino_t inode) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device &&
         info.st_ino == inode;
}

// How many folders one search may open: the search runs where the pane asks for the
// path, so a favourite whose folder is gone must not walk a whole disk.
constexpr size_t kFolderBudget = 2000;

// Breadth first through `top`'s folders on the device (never through a link, never
// onto another volume, never into `skip`), nearest first; the folder with the inode.
std::optional<std::string> SearchBelow(const std::string& top, const std::string& skip, dev_t device, ino_t inode,
                                       size_t& budget) {
  std::deque<std::string> queue{top};
  while (!queue.empty() && budget > 0) {
    const std::string folder = std::move(queue.front());
    queue.pop_front();
    --budget;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
      const std::string candidate = PathUtils::AppendPathComponent(folder, name);
      if (candidate == skip) continue;
      struct stat info {};
      if (::lstat(candidate.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != device) continue;
      if (info.st_ino == inode) {
        found = candidate;
        break;
      }
      queue.push_back(candidate);
    }
    ::closedir(dir);
    if (found) return found;
  }
  return std::nullopt;
}

// The volume's folder with the device and inode: first under the folder's old parent
// (a rename, a move nearby), then under each ancestor in turn up to the volume's top.
std::optional<std::string> FindOnVolume(const std::string& oldPath, dev_t device, ino_t inode) {
  std::string folder = PathUtils::GetParentPath(PathUtils::RemoveTrailingSlash(oldPath));
  std::string searched;
  size_t budget = kFolderBudget;
  while (!folder.empty() && budget > 0) {
    folder = PathUtils::RemoveTrailingSlash(folder);
    if (folder.empty()) folder = "/";
    struct stat info {};
    const bool here = ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (here && info.st_dev != device) break;  // above the volume's top
    if (here)
      if (std::optional<std::string> found = SearchBelow(folder, searched, device, inode, budget)) return found;
    if (folder == "/") break;
    searched = here ? folder : searched;
    folder = PathUtils::GetParentPath(folder);
  }
  return std::nullopt;
}

}  // namespace

void FavoritesNode::internalSetWithName(const std::string& name, const std::string& path, int64_t modificationTime) {
  m_alias.reset();
  m_lastFound.clear();
  m_lastMiss.reset();
  struct stat info {};
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    m_alias = Alias{path, info.st_dev, info.st_ino};
  FileSysNode::internalSetWithName(name, path, modificationTime);
}

void FavoritesNode::rememberFolder() {
  const std::string path = cachedPathName();
  m_alias.reset();
  m_lastFound.clear();
  m_lastMiss.reset();
  struct stat info {};
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    m_alias = Alias{path, info.st_dev, info.st_ino};
}

std::optional<std::string> FavoritesNode::resolveAlias() const {
  if (!m_alias) return std::nullopt;
  if (IsFolder(m_alias->path, m_alias->device, m_alias->inode)) return m_alias->path;
  if (IsFolder(m_lastFound, m_alias->device, m_alias->inode)) return m_lastFound;
  // A folder that is gone would otherwise be looked for at every repaint.
  const auto now = std::chrono::steady_clock::now();
  if (m_lastMiss && now - *m_lastMiss < kMissPause) return std::nullopt;
  std::optional<std::string> found = FindOnVolume(m_alias->path, m_alias->device, m_alias->inode);
  if (found) {
    m_lastFound = *found;
    m_lastMiss.reset();
  } else {
    m_lastMiss = now;
  }
  return found;
}

std::string FavoritesNode::pathName() const {
  if (std::optional<std::string> current = resolveAlias()) return *current;
  const std::string& stored = cachedPathName();
  return stored.empty() ? std::string(kFavoritesNodeInvalidPath) : stored;
}
