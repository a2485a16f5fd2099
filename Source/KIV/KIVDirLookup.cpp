// Existence and status questions about companion files.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <unordered_map>

#include "Foundation/DirCache.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIVInternal.h"

namespace kiv_internal {

// With no cache of the caller's own, every question goes to the disk.
bool CacheFileExists(DirCache* cache, const std::string& path) {
  return cache ? cache->FileExists(path) : DiskUtils::PathExists(path);
}

bool CacheGetFileInfo(DirCache* cache, const std::string& path, time_t* modification, uint64_t* size) {
  int64_t mod = 0, data = 0;
  bool known = cache ? cache->GetFileInfo(path, nullptr, &mod, &data, nullptr)
                     : DiskUtils::GetFileSizesAndDates(path, nullptr, &mod, &data, nullptr);
  if (!known) return false;
  if (modification) *modification = static_cast<time_t>(mod);
  if (size) *size = static_cast<uint64_t>(data);
  return true;
}

namespace {

// One folder's names by lower case, re-read when the folder changes. Per thread, so
// no lock; a record's companions are all looked up in one folder.
struct FolderListing {
  std::string folder;
  int64_t changeSec = -1, changeNsec = -1;
  std::unordered_map<std::string, std::string> byLowerName;
};

std::string Lower(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool Refresh(FolderListing& listing, const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  if (listing.folder == folder && listing.changeSec == st.st_mtim.tv_sec && listing.changeNsec == st.st_mtim.tv_nsec)
    return true;
  listing.folder = folder;
  listing.changeSec = st.st_mtim.tv_sec;
  listing.changeNsec = st.st_mtim.tv_nsec;
  listing.byLowerName.clear();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name(entry->d_name);
    if (name == "." || name == "..") continue;
    listing.byLowerName.emplace(Lower(name), name);
  }
  closedir(dir);
  return true;
}

}  // namespace

std::string FindNoCase(const std::string& path) {
  static thread_local FolderListing listing;
  std::string folder = PathUtils::GetParentPath(path);
  std::string name = PathUtils::GetLastPathComponent(path);
  if (folder.empty() || name.empty() || !Refresh(listing, folder)) return std::string();
  auto it = listing.byLowerName.find(Lower(name));
  return it == listing.byLowerName.end() ? std::string() : folder + it->second;
}

}  // namespace kiv_internal
