#include "Browser/FavoritesNode.h"

#include <dirent.h>
#include <sys/stat.h>

#include "Foundation/PathUtils.h"

namespace {

bool IsFolder(const std::string& path, dev_t device, ino_t inode) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device &&
         info.st_ino == inode;
}

}  // namespace

void FavoritesNode::internalSetWithName(const std::string& name, const std::string& path, int64_t modificationTime) {
  m_alias.reset();
  m_lastFound.clear();
  struct stat info {};
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    m_alias = Alias{path, info.st_dev, info.st_ino};
  FileSysNode::internalSetWithName(name, path, modificationTime);
}

void FavoritesNode::rememberFolder() {
  const std::string path = cachedPathName();
  m_alias.reset();
  m_lastFound.clear();
  struct stat info {};
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    m_alias = Alias{path, info.st_dev, info.st_ino};
}

std::optional<std::string> FavoritesNode::resolveAlias() const {
  if (!m_alias) return std::nullopt;
  if (IsFolder(m_alias->path, m_alias->device, m_alias->inode)) return m_alias->path;
  if (IsFolder(m_lastFound, m_alias->device, m_alias->inode)) return m_lastFound;
  // A rename keeps the folder in its parent; looking further would mean walking the disk.
  const std::string parent = PathUtils::GetParentPath(PathUtils::RemoveTrailingSlash(m_alias->path));
  DIR* dir = parent.empty() ? nullptr : ::opendir(parent.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string candidate = PathUtils::AppendPathComponent(parent, name);
    if (IsFolder(candidate, m_alias->device, m_alias->inode)) {
      found = candidate;
      break;
    }
  }
  ::closedir(dir);
  if (found) m_lastFound = *found;
  return found;
}

std::string FavoritesNode::pathName() const {
  if (std::optional<std::string> current = resolveAlias()) return *current;
  const std::string& stored = cachedPathName();
  return stored.empty() ? std::string(kFavoritesNodeInvalidPath) : stored;
}
