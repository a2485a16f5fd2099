// The result codes a batch run over photos gives its progress window, shared by
// the batch tools and the other runs over a selection (the crop removal).
#pragma once

// The progress window's result codes of a run.
enum BatchResult : int {
  kBatchDone = 0,
  kBatchCancelled = 1,
  // Not the window's: the run went through, but a photo that needed the change did
  // not get it (BatchRunOutcome).
  kBatchLeftUnchanged = 2,
  kBatchItemFailed = 4,
  kBatchStepFailed = 6,
  kBatchException = 8,
};
