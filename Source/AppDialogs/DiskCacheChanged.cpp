/*
 * Carries out at quit what was chosen for the old disk-cache folder. ApplyOK moves "ingest" first,
 * whatever the option, and then deletes, moves or leaves "cache"; ApplyCancel puts the old folder
 * back into the preferences. Paths are compared in canonical form before a move or deletion, so
 * that a new folder reached through a symbolic link is still recognised as lying inside the old
 * one.
 */
#include "AppDialogs/DiskCacheChanged.h"

#include <cstdlib>

#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"

namespace {

// The canonical path of the longest existing head, with the rest appended; no
// trailing "/".
std::string Canonical(const std::string& path) {
  std::string head = path, tail;
  while (head.size() > 1 && head.back() == '/') head.pop_back();
  // realpath fails for a path that does not exist, so the last component goes from head to tail
  // until the rest resolves. If only "/data" exists, "/data/new/sub" ends as the real path of
  // "/data" plus "/new/sub".
  while (!head.empty()) {
    if (char* real = realpath(head.c_str(), nullptr)) {
      std::string result = real;
      free(real);
      if (result.size() > 1 && result.back() == '/') result.pop_back();
      return tail.empty() ? result : (result == "/" ? "" : result) + tail;
    }
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos) break;
    tail = head.substr(slash) + tail;
    head.erase(slash);
    if (head.empty()) head = "/";
    if (head == "/" && tail.empty()) break;
  }
  return path;
}

bool Inside(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  if (outer == "/") return true;
  // The "/" after the prefix keeps siblings apart: "/a/cache2" begins with "/a/cache" but is not
  // inside it.
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/';
}

void MoveInto(const std::string& source, const std::string& newFolder) {
  if (!DiskUtils::IsDirectory(source)) return;
  const std::string target = PathUtils::AppendPathComponent(PathUtils::RemoveTrailingSlash(newFolder),
                                                            PathUtils::GetLastPathComponent(source));
  // The second test catches a new folder that is the source's own parent: the target is then the
  // source itself.
  if (IsInsideOrSame(newFolder, source) || IsInsideOrSame(target, source)) {
    SKLog("cache location: %s and the new folder %s would move into itself; left alone", source.c_str(),
          newFolder.c_str());
    return;
  }
  MakeFolderPath(newFolder);
  DiskUtils::MoveFolderInto(source, newFolder);
}

}  // namespace

bool IsInsideOrSame(const std::string& inner, const std::string& outer) {
  return Inside(Canonical(inner), Canonical(outer));
}

std::string CDiskCacheChanged::OldSubfolder(const char* name) const {
  std::string folder = m_oldFolder;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder + "/" + name;
}

void CDiskCacheChanged::ApplyOK(const std::string& newFolder) const {
  MoveInto(OldSubfolder("ingest"), newFolder);
  const std::string cache = OldSubfolder("cache");
  if (chosenOption == kDelete) {
    if (!DiskUtils::IsDirectory(cache)) return;
    // Deleting the cache would take the new folder with it.
    if (IsInsideOrSame(newFolder, cache)) {
      SKLog("cache location: the new folder %s lies inside %s; not deleted", newFolder.c_str(), cache.c_str());
      return;
    }
    DiskUtils::DeleteDirectory(cache);
  } else if (chosenOption == kMove) {
    MoveInto(cache, newFolder);
  }
}

void CDiskCacheChanged::ApplyCancel() const {
  // Opened first: opening loads the stored folder.
  CPreferences::GetPreferences();
  SKLibUtils::SetDiskCachePath(m_oldFolder);
  CPreferences::SavePreferences();
}
