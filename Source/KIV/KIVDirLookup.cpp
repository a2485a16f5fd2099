// Existence and status questions about companion files.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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

// One folder's names by lower case, replaced (never changed) when the folder changes.
struct FolderListing {
  std::string folder;
  int64_t changeSec = -1, changeNsec = -1;
  bool settled = false;  // read two seconds or more after the folder's last change
  std::unordered_map<std::string, std::string> byLowerName;
};

// A change within the file system's timestamp granularity of the read would keep
// the folder's time: only a listing read well after it vouches for absent names.
constexpr int64_t kSettledSeconds = 2;

// The listings of the folders looked in last, most recent first, shared by every
// thread: a copy a worker of a 10,000-file folder's names would cost megabytes.
// A few folders, so threads working in different folders do not read theirs anew
// at every question.
constexpr size_t kListingsKept = 8;
std::mutex gListingsMutex;
std::vector<std::shared_ptr<const FolderListing>> gListings;
std::vector<std::string> gReading;  // folders a thread is reading now
std::condition_variable gListingRead;
std::atomic<uint64_t> gListingsRead{0};

std::string Lower(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The listings a FolderListingPin of this thread holds.
thread_local int tPins = 0;
thread_local std::vector<std::shared_ptr<const FolderListing>> tPinned;

std::shared_ptr<const FolderListing> ListingFromDisk(const std::string& folder);

// The folder's listing as it is now (as it was at the pin's first look while one
// lives); null when the folder cannot be read.
std::shared_ptr<const FolderListing> ListingOf(const std::string& folder) {
  if (tPins == 0) return ListingFromDisk(folder);
  for (const auto& pinned : tPinned)
    if (pinned->folder == folder) return pinned;
  std::shared_ptr<const FolderListing> listing = ListingFromDisk(folder);
  if (listing) tPinned.push_back(listing);
  return listing;
}

std::shared_ptr<const FolderListing> ListingFromDisk(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return nullptr;
  auto current = [&](const FolderListing& listing) {
    return listing.folder == folder && listing.changeSec == st.st_mtim.tv_sec &&
           listing.changeNsec == st.st_mtim.tv_nsec;
  };
  {
    std::unique_lock<std::mutex> lock(gListingsMutex);
    for (;;) {
      for (size_t i = 0; i < gListings.size(); ++i) {
        if (!current(*gListings[i])) continue;
        std::rotate(gListings.begin(), gListings.begin() + i, gListings.begin() + i + 1);
        return gListings.front();
      }
      // The workers of a newly opened folder all ask at once: one reads the folder,
      // the others wait for its listing rather than each reading thousands of names.
      if (std::find(gReading.begin(), gReading.end(), folder) == gReading.end()) break;
      gListingRead.wait(lock);
    }
    gReading.push_back(folder);
  }
  // Told on every way out, a throw included, so no waiter waits for ever.
  struct Done {
    const std::string& folder;
    ~Done() {
      std::lock_guard<std::mutex> lock(gListingsMutex);
      std::erase(gReading, folder);
      gListingRead.notify_all();
    }
  } done{folder};
  auto listing = std::make_shared<FolderListing>();
  listing->folder = folder;
  listing->changeSec = st.st_mtim.tv_sec;
  listing->changeNsec = st.st_mtim.tv_nsec;
  listing->settled = static_cast<int64_t>(time(nullptr)) >= st.st_mtim.tv_sec + kSettledSeconds;
  DIR* dir = opendir(folder.c_str());
  if (dir) {
    ++gListingsRead;
    // A folder's size in bytes is about 40 per name on the common file systems.
    listing->byLowerName.reserve(static_cast<size_t>(std::clamp<off_t>(st.st_size / 40, 0, 1 << 20)));
    while (dirent* entry = readdir(dir)) {
      std::string name(entry->d_name);
      if (name == "." || name == "..") continue;
      listing->byLowerName.emplace(Lower(name), name);
    }
    closedir(dir);
  }
  if (!dir) return nullptr;
  std::lock_guard<std::mutex> lock(gListingsMutex);
  std::erase_if(gListings, [&](const auto& kept) { return kept->folder == folder; });
  gListings.insert(gListings.begin(), listing);
  if (gListings.size() > kListingsKept) gListings.pop_back();
  return listing;
}

// The listed spelling; false when the folder cannot be read.
bool Look(const std::string& path, std::string& found, bool& settled) {
  found.clear();
  settled = false;
  std::string folder = PathUtils::GetParentPath(path);
  std::string name = PathUtils::GetLastPathComponent(path);
  if (folder.empty() || name.empty()) return false;
  std::shared_ptr<const FolderListing> listing = ListingOf(folder);
  if (!listing) return false;
  settled = listing->settled;
  auto it = listing->byLowerName.find(Lower(name));
  if (it != listing->byLowerName.end()) found = folder + it->second;
  return true;
}

}  // namespace

uint64_t FolderListingsRead() { return gListingsRead.load(); }

}  // namespace kiv_internal

std::vector<std::string> KIVGetFolderNames(const std::string& folder) {
  std::vector<std::string> names;
  // Keyed by the folder as a companion's parent path gives it.
  std::shared_ptr<const kiv_internal::FolderListing> listing =
      kiv_internal::ListingOf(PathUtils::AddTrailingSlash(folder));
  if (!listing) return names;
  names.reserve(listing->byLowerName.size());
  for (const auto& entry : listing->byLowerName) names.push_back(entry.second);
  return names;
}

namespace kiv_internal {

FolderListingPin::FolderListingPin() { ++tPins; }

FolderListingPin::~FolderListingPin() {
  if (--tPins == 0) tPinned.clear();
}

std::string FindNoCase(const std::string& path) {
  std::string found;
  bool settled = false;
  Look(path, found, settled);
  return found;
}

bool FindNoCaseSettled(const std::string& path, std::string& found) {
  bool settled = false;
  return Look(path, found, settled) && settled;
}

}  // namespace kiv_internal
