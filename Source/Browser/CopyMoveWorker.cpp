/*
 * Puts dropped files into a destination folder one per step, by rename where the volume allows it
 * and otherwise by copying and, for a move, deleting the source. RunCopyMoveDrop builds the
 * worker, hands it to RunThreadedWorker and afterwards has the affected folders rescanned. The two
 * share the changedFolders list, which the worker fills during the run and the caller reads once
 * it has ended. The index field is the whole progress state: it tells which file is next, when the
 * work is done and what the progress text says.
 */
#include "Browser/CopyMoveWorker.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>

#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"

CopyMoveWorker::CopyMoveWorker(const std::vector<std::string>& files_, const std::string& destination_,
                               uint32_t operation_, std::vector<std::string>& changedFolders_,
                               const std::set<std::string>& replaceable_)
    : files(files_),
      destination(destination_),
      operation(operation_),
      changedFolders(changedFolders_),
      replaceable(replaceable_) {}

// A linear search keeps the list free of duplicates and in first-seen order, so a hundred files
// moved out of one folder cause one rescan of it.
void CopyMoveWorker::noteChangedFolder(const std::string& folder) {
  if (std::find(changedFolders.begin(), changedFolders.end(), folder) == changedFolders.end())
    changedFolders.push_back(folder);
}

// The index moves on only after success, so after a failed step files[index] is the failing file
// and handledCount() the number handled before it.
bool CopyMoveWorker::DoWork() {
  if (index >= files.size()) return true;
  if (!handleFile(files[index])) return false;
  ++index;
  return true;
}

bool CopyMoveWorker::handleFile(const std::string& source) {
  std::string parent = PathUtils::GetParentPath(source);
  // The size test keeps the root "/" from being cut to an empty string.
  if (parent.size() > 1) parent = PathUtils::RemoveTrailingSlash(parent);
  // Examined at the first file and remembered for the rest; the flag stays set when the check
  // fails.
  if (needDestinationInfo) {
    struct stat info {};
    if (::stat(destination.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      SKLog("CopyMoveWorker: destination '%s' is not a folder", destination.c_str());
      return false;
    }
    destinationVolume = info.st_dev;
    needDestinationInfo = false;
  }

  struct stat sourceInfo {};
  if (::stat(source.c_str(), &sourceInfo) != 0) {
    SKLog("CopyMoveWorker: cannot examine '%s'", source.c_str());
    return false;
  }
  // Folders, and links to folders since stat follows links, are passed over and still count as
  // handled.
  if (S_ISDIR(sourceInfo.st_mode)) return true;

  const bool move = operation == kMove;
  bool sameVolume = false;
  if (move) {
    struct stat parentInfo {};
    if (::stat(parent.c_str(), &parentInfo) != 0 || !S_ISDIR(parentInfo.st_mode)) return false;
    // The parent's device is compared, not the file's: for a link, sourceInfo describes what it
    // points to, while a rename moves the entry in the parent.
    sameVolume = parentInfo.st_dev == destinationVolume;
  }

  const std::string target = PathUtils::AppendPathComponent(destination, PathUtils::GetLastPathComponent(source));
  struct stat targetInfo {};
  // lstat also sees a link whose target is gone, so such a name counts as taken.
  const bool targetExists = ::lstat(target.c_str(), &targetInfo) == 0;
  if (targetExists) {
    // Dropped onto its own folder: replacing it with itself would only risk it.
    if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) return true;
    if (!replaceable.count(source)) {
      SKLog("CopyMoveWorker: '%s' appeared in the destination; not replaced", target.c_str());
      return false;
    }
  }

  // The existing file is replaced only in one step (a rename over it), so a copy
  // that fails leaves it as it was.
  if (move && sameVolume) {
    // A failed rename does not end the step; the file then goes through the copy and delete below.
    const bool moved = targetExists ? DiskUtils::Rename(source, target) : DiskUtils::MoveFile(source, target);
    if (moved) {
      noteChangedFolder(parent);
      return true;
    }
  }
  if (!targetExists && DiskUtils::PathExists(target)) {
    SKLog("CopyMoveWorker: '%s' appeared in the destination; not replaced", target.c_str());
    return false;
  }
  if (!DiskUtils::FileCopyWithAttrs(source, target)) {
    SKLog("CopyMoveWorker: copy of '%s' failed", source.c_str());
    return false;
  }
  if (move) {
    // Reached only after a complete copy. A source that cannot be removed is logged, and the step
    // still succeeds with the file in both places.
    if (!DiskUtils::DeleteFile(source))
      SKLog("CopyMoveWorker: '%s' was copied but could not be removed", source.c_str());
    noteChangedFolder(parent);
  }
  return true;
}

bool CopyMoveWorker::IsDone() { return index >= files.size(); }

int CopyMoveWorker::GetPercentComplete() {
  if (files.empty()) return 100;
  // Widened to 64 bits before multiplying; 1 of 3 files gives 100 / 3 = 33, and 100 appears only
  // when all are handled.
  return static_cast<int>(static_cast<uint64_t>(index) * 100 / files.size());
}

void CopyMoveWorker::GetProgressMessage(std::string& message) {
  try {
    if (IsDone()) {
      message = "Operation complete.";
      return;
    }
    const std::string name = PathUtils::GetLastPathComponent(files[index]);
    if (name.empty()) return;
    message = StringPrintf("%s %s (%lu of %lu)", operation == kCopy ? "Copying" : "Moving", name.c_str(),
                           static_cast<unsigned long>(index), static_cast<unsigned long>(files.size()));
  } catch (...) {
  }
}

bool RunCopyMoveDrop(const std::vector<std::string>& files, const std::string& destination, uint32_t operation,
                     const std::set<std::string>& replaceable) {
  std::vector<std::string> changedFolders;
  CopyMoveWorker worker(files, destination, operation, changedFolders, replaceable);
  SKImageCacheSeam& cache = SKSeams::ImageCache();
  // Asked once, so that suspending and resuming always go together even if the cache comes or goes
  // during the run.
  const bool paused = cache.CacheExists();
  int result = 0;
  {
    // A busy count left raised would stop every later rescan of the program.
    AppUtils::BusyScope busy;
    if (paused) cache.SuspendWorkers();
    try {
      result = RunThreadedWorker(nullptr, nullptr, &worker, 0.5f);
    } catch (...) {
      if (paused) cache.ResumeWorkers();
      throw;
    }
    if (paused) cache.ResumeWorkers();
  }
  if (result != 0) return false;

  // The desktop's file monitors see the changes themselves; the open documents are told here.
  AppUtils::RescanPath(destination, true);
  if (operation == CopyMoveWorker::kMove)
    for (const std::string& folder : changedFolders) AppUtils::RescanPath(folder, true);
  return true;
}
