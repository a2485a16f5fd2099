// The upload queues' per-item state as the grid shows it (a bar in the cell's
// corner). The upload subsystem installs the real lookup; until then every item has
// no upload state. Main thread.
#pragma once

#include <cstdint>

// One item's upload state: 0 none, 1 queued, 2 sending, 3 sent, 4 failed.
struct FileTransferStatus {
  int32_t state = 0;
  int32_t percent = 0;  // 0..100 while queued or sending
};

namespace FileTransferQueue {
// The state of the item with that unique id; state 0 when it has none.
FileTransferStatus GetItemTransferStatus(uint32_t uniqueID);
// Installs the lookup (null restores "no state").
using StatusLookup = FileTransferStatus (*)(uint32_t uniqueID);
void SetItemTransferStatusLookup(StatusLookup lookup);
}  // namespace FileTransferQueue
