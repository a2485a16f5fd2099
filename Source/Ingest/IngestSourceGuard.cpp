/*
 * Decides whether a folder may serve as an ingest source and supplies the disk services that
 * ingest code works through. Folders in use are held in one process-wide set under a mutex;
 * CIngestDialog fills and empties it, and IsBusyPath compares by overlap, so a parent or child of
 * a busy folder counts as busy too. Initialize opens the log and publishes that test through the
 * ingest seam, and Terminate undoes both. The IngestUnitServices methods answer questions about
 * volumes, delete and eject, behind one shared default object.
 */
#include "Ingest/IngestSourceGuard.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Ingest/IngestFileCopy.h"
#include "KIV/KIV.h"

namespace {

std::recursive_mutex& BusyMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::set<std::string>& BusySet() {
  static std::set<std::string> set;
  return set;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Normalised(const std::string& path) { return Lower(PathUtils::AddTrailingSlash(path)); }

std::unique_ptr<SKLogger>& IngestLog() {
  static std::unique_ptr<SKLogger> log;
  return log;
}

class BusyPathSeam : public SKIngestSeam {
 public:
  bool IsBusyPath(const std::string& path) override { return CIngestDialog::IsBusyPath(path); }
};
// Has static lifetime because Initialize hands out its address, which stays registered until
// Terminate.
BusyPathSeam gBusyPathSeam;

const char* const kSystemMarkers[] = {
    "SKIngestIgnore", ".SKIngestIgnore", "AUTOEXEC.BAT", "BOOT.INI", "CONFIG.SYS", "ntldr",
    "pagefile.sys", "Program Files", "WINDOWS", "WINNT", "Documents and Settings", "System",
    "System Folder", "bin", "dev", "sbin", "usr", "var"};

IngestUnitServices gDefaultUnitServices;

}  // namespace

void CIngestDialog::Initialize() {
  // A repeated call keeps the open log. GetLog returns null before the first call and again after
  // Terminate.
  if (!IngestLog()) IngestLog() = std::make_unique<SKLogger>("ingest.log");
  SKSeams::SetIngest(&gBusyPathSeam);
  CCachedImageSetServices(&GetIngestCopyServices());
}

void CIngestDialog::Terminate() {
  SKSeams::SetIngest(nullptr);
  CCachedImageSetServices(nullptr);
  IngestLog().reset();
}

SKLogger* CIngestDialog::GetLog() { return IngestLog().get(); }

void CIngestDialog::AddBusyPaths(const std::vector<std::string>& paths) {
  std::lock_guard<std::recursive_mutex> lock(BusyMutex());
  // The set does not count: adding a path twice leaves one entry, and a single removal clears it.
  for (const std::string& path : paths) BusySet().insert(Normalised(path));
}

void CIngestDialog::RemoveBusyPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(BusyMutex());
  BusySet().erase(Normalised(path));
}

void CIngestDialog::RemoveBusyPaths(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) RemoveBusyPath(path);
}

bool CIngestDialog::IsBusyPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(BusyMutex());
  for (const std::string& entry : BusySet())
    if (PathsOverlap(entry, path)) return true;
  return false;
}

bool PathsOverlap(const std::string& a, const std::string& b) {
  const std::string x = Normalised(a), y = Normalised(b);
  const size_t n = std::min(x.size(), y.size());
  // Compares over the shorter length, so either path may be the parent. The trailing slash keeps
  // the match to whole components: "/a/b/" overlaps "/a/b/c/" but not "/a/bc/".
  return x.compare(0, n, y, 0, n) == 0;
}

bool HasSystemMarker(const std::string& path) {
  for (const char* marker : kSystemMarkers)
    if (DiskUtils::PathExists(PathUtils::AppendPathComponent(path, marker))) return true;
  return false;
}

// The overlap tests work both ways, so a folder that contains the application bundle or the disk
// cache is refused as well as one inside them. An empty bundle or cache path skips its test.
bool IsAcceptableIngestSource(const std::string& path) {
  if (CIngestDialog::IsBusyPath(path)) return false;
  const std::string lower = Lower(path);
  if (lower == "/network" || lower == "/") return false;
  if (HasSystemMarker(path)) return false;
  const std::string bundle = AppUtils::GetBundleContentsPath();
  if (!bundle.empty() && PathsOverlap(path, bundle)) return false;
  const std::string cache = GetDiskCacheFolder();
  if (!cache.empty() && PathsOverlap(path, cache)) return false;
  return true;
}

bool IsRecognizedImageFile(KIVPrefs* prefs, const std::string& path) {
  uint32_t type = 0;
  return KIVGetType(prefs, path.c_str(), &type, false, true) == 0 && type != kKIVProxyType;
}

// Removes one line ending at most: "a\r\n" becomes "a", and "a\n\n" becomes "a\n".
std::string& ChompLineEnding(std::string& text) {
  if (text.empty()) return text;
  if (text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  } else if (text.back() == '\r') {
    text.pop_back();
  }
  return text;
}

std::string IngestUnitServices::VolumeRoot(const std::string& path) {
  const std::string root = DiskUtils::GetMountedVolumeRoot(path);
  return root.empty() ? std::string("/") : root;
}

bool IngestUnitServices::IsRemovable(const std::string& root) { return DiskUtils::IsRemovable(root); }

bool IngestUnitServices::IsOpticalMedia(const std::string& path) { return DiskUtils::IsOpticalDisc(path); }

bool IngestUnitServices::GetFreeBytes(const std::string& path, uint64_t& freeBytes) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return false;
  // Counts the blocks open to unprivileged users, so 1000 blocks of 4096 bytes give 4096000. On
  // failure freeBytes is left unchanged.
  freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

bool IngestUnitServices::DeleteFolderContents(const std::string& folder, const std::vector<std::string>& keep) {
  namespace fs = std::filesystem;
  std::error_code ec;
  bool ok = true;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A link to a folder is handled as a file, so the folder it points to is not descended into.
    const bool isFolder = it->is_directory(ec) && !it->is_symlink(ec);
    // Folders are matched with a trailing slash: "misc/" in `keep` spares a folder Misc, while
    // "misc" spares only a file of that name.
    const std::string name = it->path().filename().string() + (isFolder ? "/" : "");
    bool kept = false;
    for (const std::string& k : keep) kept = kept || Lower(k) == Lower(name);
    if (kept) continue;
    if (isFolder) {
      // Locked items are unlocked on the way down.
      for (fs::recursive_directory_iterator r(it->path(), ec), rend; !ec && r != rend; r.increment(ec))
        fs::permissions(r->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      // Errors from unlocking are dropped; whether remove_all succeeds is what counts.
      ec.clear();
      if (fs::remove_all(it->path(), ec) == static_cast<std::uintmax_t>(-1) || ec) ok = false;
    } else if (!DiskUtils::DeleteFile(it->path().string())) {
      ok = false;
    }
    // The loop stops on a set error code, so it is cleared to go on with the remaining items; `ok`
    // remembers the failure.
    ec.clear();
  }
  return ok && !ec;
}

bool IngestUnitServices::Eject(const std::string& root) { return AppUtils::EjectPathInFinder(root); }

IngestUnitServices& GetIngestUnitServices() { return gDefaultUnitServices; }

IngestUnitServices& IngestCopyThreadInterface::Units() { return gDefaultUnitServices; }
