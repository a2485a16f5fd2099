/*
 * Answers upload-state queries through one replaceable function pointer, falling back to a default
 * state while none is installed.
 */
#include "Browser/FileTransferQueueSeam.h"

namespace {
FileTransferQueue::StatusLookup gLookup = nullptr;
}

namespace FileTransferQueue {

FileTransferStatus GetItemTransferStatus(uint32_t uniqueID) {
  return gLookup ? gLookup(uniqueID) : FileTransferStatus{};
}

void SetItemTransferStatusLookup(StatusLookup lookup) { gLookup = lookup; }

}  // namespace FileTransferQueue
