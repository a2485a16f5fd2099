// The Trash through GIO (the freedesktop trash, ".Trash-$UID" on removable volumes).
#include "Foundation/DiskUtilsTrash.h"

#include <dirent.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "Foundation/AppFolders.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ThreadedJob.h"

namespace DiskUtils {
namespace {

constexpr float kTrashShowDelay = 1.5f;  // seconds before the window appears

std::atomic<bool> gMoveDeletedToRecycleBin{kMoveDeletedToRecycleBinDefault};
std::atomic<bool> gPlayTrashSound{kPlayTrashSoundDefault};

// The trash job behind the progress window: reports through the run's dialog.
class TrashRun final : public CJob, private TrashJobProgress {
 public:
  explicit TrashRun(const std::vector<std::string>& paths) : job_(paths) {}
  // The dialog must be stored before job_ runs, since the four overrides below forward to it.
  // Returning true says nothing about the files: a failure travels through SetResultCode into the
  // dialog's error code.
  bool DoJob(CProgressInfo* info) override {
    dialog_ = info->m_dialog;
    job_.DoJob(*this);
    return true;
  }

 private:
  void SetMessage(const std::string& message) override { ProgressDialogSetMessage(dialog_, message); }
  void SetPercent(int percent) override { ProgressDialogSetPercent(dialog_, percent); }
  bool AbortRequested() override { return ProgressDialogDidUserAbort(dialog_); }
  void SetResultCode(int code) override { ProgressDialogSetErrorCode(dialog_, code); }

  TrashJob job_;
  CProgressState* dialog_ = nullptr;
};

std::string CaseFolded(const std::string& s) {
  gchar* folded = g_utf8_casefold(s.c_str(), static_cast<gssize>(s.size()));
  std::string out = folded != nullptr ? folded : s;
  g_free(folded);
  return out;
}

}  // namespace

void SetMoveDeletedToRecycleBin(bool on) { gMoveDeletedToRecycleBin = on; }
bool GetMoveDeletedToRecycleBin() { return gMoveDeletedToRecycleBin; }
void SetPlayTrashSound(bool on) { gPlayTrashSound = on; }
bool GetPlayTrashSound() { return gPlayTrashSound; }

// PathToFileRef supplies the absolute path for GIO and catches a missing item first. It uses
// lstat, so a dangling symlink still counts as an item.
int TrashItemStatus(const std::string& path) {
  FSRef ref;
  const int status = PathToFileRef(path, &ref);
  if (status != kStatusNoError) return status;
  GFile* file = g_file_new_for_path(ref.path.c_str());
  GError* error = nullptr;
  const gboolean ok = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (ok) return kStatusNoError;
  // Starts as the general failure, and only the two GIO codes below refine it. kStatusNotAFolder
  // is the signal on which MoveItemToTrash and TrashJob::DoJob fall back to deleting, so no other
  // failure may be mapped to it.
  int result = kStatusIOError;
  if (error != nullptr && error->domain == G_IO_ERROR) {
    if (error->code == G_IO_ERROR_NOT_SUPPORTED) result = kStatusNotAFolder;  // no Trash on this volume
    else if (error->code == G_IO_ERROR_NOT_FOUND) result = kStatusNotFound;
  }
  if (error != nullptr) g_error_free(error);
  return result;
}

bool MoveItemToTrash(const std::string& path) {
  MakeWritable(path);  // an item in the Trash stays unlocked
  const int status = TrashItemStatus(path);
  // std::remove takes a directory only when it is empty, so a filled folder on a volume without a
  // Trash gives false.
  if (status == kStatusNotAFolder) return std::remove(path.c_str()) == 0;
  return status == kStatusNoError;
}

void TrashJob::DoJob(TrashJobProgress& progress) {
  progress.SetMessage("Moving files to the Trash...");
  progress.SetResultCode(0);
  const size_t n = paths_.size();
  for (size_t i = 0; i < n; ++i) {
    if (progress.AbortRequested()) return;
    const std::string& path = paths_[i];
    MakeWritable(path);
    FSRef ref;
    if (PathToFileRef(path, &ref) != kStatusNoError) continue;  // already gone
    const int status = TrashItemStatus(path);
    if (status == kStatusNotAFolder) {
      if (std::remove(path.c_str()) != 0) {
        progress.SetResultCode(kTrashJobFailed);
        return;
      }
    } else if (status != kStatusNoError) {
      progress.SetResultCode(kTrashJobFailed);
      return;
    }
    // i is the index of the item just finished, so six paths report 0, 16, 33, 50, 66 and 83; 100
    // is not reached here. The product is formed before the division, which would otherwise give 0
    // each time.
    progress.SetPercent(static_cast<int>(100 * i / n));
  }
}

bool PlayTrashSoundNow() {
  const std::string resources = GetResourcesFolder();
  if (resources.empty()) return false;
  AsyncSoundPlayer::StopSound();
  // The file name is joined without a separator, so the resources folder has to end in a slash.
  if (!AsyncSoundPlayer::LoadSound(resources + "Sounds/Move-to-Trash.wav")) return false;
  return AsyncSoundPlayer::PlaySound();
}

bool MoveToTrash(const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  bool ok = true;
  if (paths.size() <= kTrashInPlaceLimit) {
    // The call stands before `&& ok` so that a failed item does not keep the later ones from being
    // tried.
    for (const auto& p : paths) ok = MoveItemToTrash(p) && ok;
  } else {
    // Longer lists go behind the progress window, with the cache's workers paused.
    TrashRun run(paths);
    ok = RunThreadedJob(nullptr, nullptr, &run, true, kTrashShowDelay) == 0;
  }
  if (ok && GetPlayTrashSound()) PlayTrashSoundNow();
  return ok;
}

bool DeleteFolderContents(const std::string& folder, const std::vector<std::string>& keep) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  // Names are gathered before anything is deleted, so the deletions cannot disturb the readdir
  // walk.
  std::vector<std::pair<std::string, bool>> entries;  // name, is folder
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // lstat keeps a symlink to a folder from counting as a folder: DeleteFile gets the link, and
    // DeleteDirectory is not called on it.
    const bool isFolder =
        lstat(PathUtils::AppendPathComponent(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.emplace_back(name, isFolder);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());

  std::vector<std::string> keepFolded;
  for (const auto& k : keep) keepFolded.push_back(CaseFolded(k));

  bool ok = true;
  for (const auto& [name, isFolder] : entries) {
    // A kept folder needs its slash: "Cache/" in `keep` spares a folder named cache, while "Cache"
    // spares only a non-folder of that name.
    const std::string listed = isFolder ? name + "/" : name;
    if (std::find(keepFolded.begin(), keepFolded.end(), CaseFolded(listed)) != keepFolded.end()) continue;
    const std::string path = PathUtils::AppendPathComponent(folder, name);
    const bool deleted = isFolder ? DeleteDirectory(path) : DeleteFile(path);
    ok = deleted && ok;
  }
  return ok;
}

}  // namespace DiskUtils

bool DeleteOrTrashFiles(const std::vector<std::string>& paths, bool deleteNow) {
  // Exact comparison: "IMG.JPG" and "img.jpg" are two files here.
  std::vector<std::string> list;
  for (const auto& p : paths)
    if (DiskUtils::PathExists(p) && std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);

  if (!DiskUtils::GetMoveDeletedToRecycleBin() || deleteNow) {
    // Stops at the first failure and leaves the later files in place, unlike the in-place trashing
    // of short lists.
    for (const auto& p : list)
      if (FILEDeleteFile(p.c_str()) != 0) return false;
    return true;
  }
  // If none of the paths existed, MoveToTrash gets an empty list and returns false, whereas the
  // branch above returns true.
  return DiskUtils::MoveToTrash(list);
}
