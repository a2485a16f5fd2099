// Getting rid of files: the Trash (freedesktop trash through GIO), deleting photos
// to the Trash or at once, and emptying a folder except for named entries.
// Any thread may call these; the switches are plain flags read without a lock.
#pragma once

#include <string>
#include <vector>

namespace DiskUtils {

// Defaults of the file-handling group's settings.
inline constexpr bool kMoveDeletedToRecycleBinDefault = true;
inline constexpr bool kPlayTrashSoundDefault = true;
void SetMoveDeletedToRecycleBin(bool on);
bool GetMoveDeletedToRecycleBin();
void SetPlayTrashSound(bool on);
bool GetPlayTrashSound();

// The result code a trash job leaves when a path could be neither trashed nor deleted.
inline constexpr int kTrashJobFailed = 9;
// Lists longer than this go through the trash job.
inline constexpr size_t kTrashInPlaceLimit = 5;

// Moves the item to the Trash of its volume; 0, -43 when it does not exist, -120
// when the volume has no Trash, -36 for any other failure. Nothing is deleted here.
int TrashItemStatus(const std::string& path);
// True when the item went to the Trash or, on a volume without one, was deleted.
bool MoveItemToTrash(const std::string& path);
// True when every path was handled (false for an empty list). Up to five paths are
// moved here one by one, every one tried; longer lists run TrashJob. After success,
// plays the Trash sound when that switch is on.
bool MoveToTrash(const std::vector<std::string>& paths);
// Deletes everything in the folder but the entries named in `keep` (compared
// ignoring case; a folder is named with a trailing "/"). False when a deletion failed.
bool DeleteFolderContents(const std::string& folder, const std::vector<std::string>& keep);

// What the trash job reports through; the progress window implements it.
class TrashJobProgress {
 public:
  virtual ~TrashJobProgress() = default;
  virtual void SetMessage(const std::string& message) = 0;
  virtual void SetPercent(int percent) = 0;
  virtual bool AbortRequested() = 0;
  virtual void SetResultCode(int code) = 0;
};

// Moves a list of paths to the Trash, stopping at the first path that can be
// neither trashed nor deleted (result code 9) or when abort is asked. The work is
// a plain call; the background-run wrapper runs DoJob on its own thread.
// One thread at a time.
class TrashJob {
 public:
  explicit TrashJob(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  virtual ~TrashJob() = default;
  // Leaves 0 in `progress` when every path was handled, 9 after a failed path.
  virtual void DoJob(TrashJobProgress& progress);

 private:
  std::vector<std::string> paths_;
};

// Stops the player, loads the Trash sound from the resources and plays it; false
// when the player or the sound is missing.
bool PlayTrashSoundNow();

}  // namespace DiskUtils

// Deletes the existing paths among `paths` (each once; paths are compared exactly),
// to the Trash when MoveDeletedToRecycleBin is on and `deleteNow` is false, else at
// once. True when done.
bool DeleteOrTrashFiles(const std::vector<std::string>& paths, bool deleteNow);
