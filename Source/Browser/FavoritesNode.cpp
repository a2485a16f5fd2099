#include "Browser/FavoritesNode.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <deque>

#include "Foundation/PathUtils.h"

namespace {

bool gIgnoreBirthTimes = false;

struct FolderInfo {
  dev_t device = 0;
  ino_t inode = 0;
  bool hasBirth = false;
  int64_t birthSeconds = 0;
  uint32_t birthNanoseconds = 0;
};

// The folder's identity without following a link at the end of the path when
// `followLink` is off (the volume search never goes through links).
std::optional<FolderInfo> ReadFolder(const std::string& path, bool followLink) {
  if (path.empty()) return std::nullopt;
  struct statx info {};
  const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
  if (::statx(AT_FDCWD, path.c_str(), flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
  if (!S_ISDIR(info.stx_mode)) return std::nullopt;
  FolderInfo folder;
  folder.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  folder.inode = info.stx_ino;
  folder.hasBirth = !gIgnoreBirthTimes && (info.stx_mask & STATX_BTIME) != 0;
  folder.birthSeconds = info.stx_btime.tv_sec;
  folder.birthNanoseconds = info.stx_btime.tv_nsec;
  return folder;
}

std::string ParentOf(const std::string& path) { return PathUtils::GetParentPath(PathUtils::RemoveTrailingSlash(path)); }

std::string NameOf(const std::string& path) {
  return PathUtils::GetLastPathComponent(PathUtils::RemoveTrailingSlash(path));
}

// How many folders one search may open: the search runs where the pane asks for the
// path, so a favourite whose folder is gone must not walk a whole disk.
constexpr size_t kFolderBudget = 2000;

}  // namespace

void FavoritesNode::IgnoreBirthTimesForTesting(bool ignore) { gIgnoreBirthTimes = ignore; }

std::optional<FavoritesNode::Alias> FavoritesNode::MakeAlias(const std::string& path) {
  const std::optional<FolderInfo> folder = ReadFolder(path, true);
  if (!folder) return std::nullopt;
  Alias alias{path, folder->device, folder->inode, std::nullopt, NameOf(path)};
  if (folder->hasBirth) alias.birth = BirthTime{folder->birthSeconds, folder->birthNanoseconds};
  return alias;
}

void FavoritesNode::internalSetWithName(const std::string& name, const std::string& path, int64_t modificationTime) {
  m_alias = MakeAlias(path);
  m_lastFound.clear();
  m_lastMiss.reset();
  FileSysNode::internalSetWithName(name, path, modificationTime);
}

void FavoritesNode::rememberFolder() {
  m_alias = MakeAlias(cachedPathName());
  m_lastFound.clear();
  m_lastMiss.reset();
}

bool FavoritesNode::isAliasFolder(const std::string& candidate) const {
  const std::optional<FolderInfo> folder = ReadFolder(candidate, candidate == m_alias->path);
  if (!folder || folder->device != m_alias->device || folder->inode != m_alias->inode) return false;
  // A deleted folder's inode is soon given to a new folder: the inode alone is not enough.
  if (m_alias->birth)
    return folder->hasBirth && BirthTime{folder->birthSeconds, folder->birthNanoseconds} == *m_alias->birth;
  // Without birth times a folder renamed in its own parent is taken as before; anywhere
  // else its name must still be the one it had.
  return ParentOf(candidate) == ParentOf(m_alias->path) || NameOf(candidate) == m_alias->name;
}

// Breadth first through the folders on the alias's device, first under the folder's
// old parent (a rename, a move nearby), then under each folder above it up to the
// volume's top; never through a link, never onto another volume.
std::optional<std::string> FavoritesNode::searchVolume() const {
  size_t budget = kFolderBudget;
  std::string top = ParentOf(m_alias->path);
  std::string searched;  // the folder below `top` whose tree was searched already
  while (!top.empty() && budget > 0) {
    top = PathUtils::RemoveTrailingSlash(top);
    if (top.empty()) top = "/";
    const std::optional<FolderInfo> here = ReadFolder(top, true);
    if (here && here->device != m_alias->device) break;  // above the volume's top
    if (here) {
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
          if (candidate == searched) continue;
          const std::optional<FolderInfo> info = ReadFolder(candidate, false);
          if (!info || info->device != m_alias->device) continue;
          if (info->inode == m_alias->inode && isAliasFolder(candidate)) {
            found = candidate;
            break;
          }
          queue.push_back(candidate);
        }
        ::closedir(dir);
        if (found) return found;
      }
      searched = top;
    }
    if (top == "/") break;
    top = PathUtils::GetParentPath(top);
  }
  return std::nullopt;
}

std::optional<std::string> FavoritesNode::resolveAlias() const {
  if (!m_alias) return std::nullopt;
  if (isAliasFolder(m_alias->path)) return m_alias->path;
  if (!m_lastFound.empty() && isAliasFolder(m_lastFound)) return m_lastFound;
  // A folder that is gone would otherwise be looked for at every repaint.
  const auto now = std::chrono::steady_clock::now();
  if (m_lastMiss && now - *m_lastMiss < kMissPause) return std::nullopt;
  std::optional<std::string> found = searchVolume();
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
