// Copies or moves files dropped onto a folder of the navigator or the favourites
// pane, one file per step, and the run of such a drop behind the modal progress
// window.
//
// Threads: the CWorker operations run on the run's own thread and touch only the
// worker's fields and the file system; RunCopyMoveDrop is main-thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Foundation/ThreadedWorker.h"

class CopyMoveWorker : public CWorker {
 public:
  // Operation values, as the drop asked for them.
  static constexpr uint32_t kCopy = 1;
  static constexpr uint32_t kMove = 16;

  // Nothing is owned: the caller keeps the lists alive for the run. A file whose
  // name already exists in the destination is put there only when its source path
  // is in `replaceable` (what the user agreed to replace); else the step fails.
  CopyMoveWorker(const std::vector<std::string>& files, const std::string& destination, uint32_t operation,
                 std::vector<std::string>& changedFolders, const std::set<std::string>& replaceable);

  // Handles files[index]; false when the step failed (the files handled before stay
  // where they went, the failing source is left whole).
  bool DoWork() override;
  bool IsDone() override;
  int GetPercentComplete() override;
  void GetProgressMessage(std::string& message) override;

  size_t handledCount() const { return index; }

 private:
  bool handleFile(const std::string& source);
  void noteChangedFolder(const std::string& folder);

  const std::vector<std::string>& files;
  std::string destination;
  uint32_t operation;
  std::vector<std::string>& changedFolders;
  const std::set<std::string>& replaceable;
  // A drop may hold more files than a 16-bit count can reach.
  size_t index = 0;
  bool needDestinationInfo = true;
  dev_t destinationVolume = 0;
};

// Runs the worker over the files behind the modal progress window, with the busy
// count raised and the image-cache workers paused; then the documents that show
// the destination (and, for a move, every source folder) rescan. False when the
// run did not end normally (stopped, a failed step, an exception: nothing is
// rescanned then). Exceptions go on to the caller after the cache is resumed.
bool RunCopyMoveDrop(const std::vector<std::string>& files, const std::string& destination, uint32_t operation,
                     const std::set<std::string>& replaceable);
