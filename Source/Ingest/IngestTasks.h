// The registry of ingest tasks behind the ingest tasks window: task ids, the
// status calls through which copy threads report, and the window's timer step,
// its actions and the follow-up work it does on the main thread (opening and
// rescanning destinations, end-of-volume messages, unmounting, questions).
// The window itself (GTK) implements IngestTasksUI; without one the registry
// still runs tasks and the timer step answers for a window that is not there.
//
// Threads: the status calls may be called from any thread and take the task
// lock (recursive). Everything else runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Records/KIVPrefs.h"

class IngestCopyThreadInterface;
class IngestTaskSpec;

// ---- Status calls of the copy threads (any thread; an unknown id does nothing) ----
void AddTaskMessage(uint32_t id, const std::string& text);
void AddTaskError(uint32_t id, const std::string& text);
void SetTaskStatusText(uint32_t id, const std::string& text);
void AddCopiedFile(uint32_t id, const std::string& path);
void SetTaskPercent(uint32_t id, int percent);
// What the copy thread copied, before it finishes: files that reached every
// destination, and files it meant to copy that did not. The finished text then
// says both when some were not copied or errors were reported.
void SetTaskFileCounts(uint32_t id, int copied, int notCopied);
void SetTaskFinished(uint32_t id, bool finished);
// The finished text: "Ingest complete." when nothing is missing (with the count of
// errors, if any), else how many files were copied and how many were not. A
// negative `copied` means no counts were given.
std::string IngestFinishedText(int errors, int copied, int notCopied);
bool IsTaskPaused(uint32_t id);
bool IsTaskCancelled(uint32_t id);
void SetSeqnAllocationDone(uint32_t id, bool done);
void AskTaskQuestion(uint32_t id, const std::string& text);
void AddFinishedVolume(uint32_t id, const std::string& root);
void AddErrorVolume(uint32_t id, const std::string& root);
bool VolumeHasErrors(uint32_t id, const std::string& root);

// Tasks started and not finished; the shell refuses to quit while it is above 0.
extern std::atomic<int> RunningIngestCount;

// The list status of a row: 0 no square, 1 green, 2 red, 3 yellow.
struct IngestTaskRow {
  uint32_t id = 0;
  int status = 0;
  std::string text;
  unsigned percent = 0;
};

// What the registry asks of the tasks window. Main thread.
class IngestTasksUI {
 public:
  virtual ~IngestTasksUI() = default;
  virtual bool IsVisible() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void AddRow(const IngestTaskRow& row) = 0;
  virtual void SetRow(const IngestTaskRow& row) = 0;
  virtual void RemoveRow(uint32_t id) = 0;
  virtual void SelectRow(uint32_t id) = 0;
  // 0 when no row is selected.
  virtual uint32_t SelectedId() = 0;
  virtual std::string MessagesText() = 0;
  virtual void SetMessagesText(const std::string& text) = 0;
  // OK and Cancel with a warning icon: true for OK.
  virtual bool AskOKCancel(const std::string& text) = 0;
  // "Stop Ingest": true for Yes.
  virtual bool AskStop(const std::string& text) = 0;
  virtual void InfoAlert(const std::string& text) = 0;
  virtual void Beep() = 0;
};

class CIngestTasksDialog {
 public:
  // Registers the task under the next id (from 1000), shows the window when the
  // settings say so, adds its row, marks its sources busy and starts the thread.
  // Takes ownership of the thread object; answers the id.
  static uint32_t StartIngestTask(IngestCopyThreadInterface* thread, std::shared_ptr<IngestTaskSpec> setup,
                                  const KIVPrefs& prefs);
  // Creates the window on first use (through the factory) and shows it when
  // forced or when "AlwaysShowIngestTasksDialog" is on. The timer step acts on
  // "AutoHideIngestTasksDialog" when tasks finish.
  static void ShowTasksDialog(bool force);
  // At termination: destroys every task record and the window.
  static void DestroyTasksDialog();
  // Tests: numbers the next task 1000 again; false (and nothing changes) while any
  // task record is left, since an id must never be reused.
  static bool ResetTaskIdsForTesting();
  static bool AnyTaskAllocatingSeqn();

  // The window: a factory that makes it on first use, and the made window.
  static void SetWindowFactory(std::function<IngestTasksUI*()> factory);
  // Installs a window made elsewhere (tests, tools); not owned.
  static void SetUI(IngestTasksUI* ui);
  static IngestTasksUI* GetUI();

  // The clock of the rescan interval (tests).
  static void SetClock(std::function<time_t()> clock);

  // The 100 ms timer step; nested calls are ignored.
  static void TimerStep();
  static void OnAbort();
  static void OnCleanup();
  static void OnSelectionChanged();

  // Registry queries for tools and tests (under the task lock).
  static bool IsTaskFinished(uint32_t id);
  static bool IsTaskDone(uint32_t id);
  static std::string GetTaskMessages(uint32_t id);
  static std::string GetTaskStatusText(uint32_t id);
  static int GetTaskErrorCount(uint32_t id);
  static int GetTaskPercent(uint32_t id);
  static void CancelTask(uint32_t id);
  // Cancels every task still working out its {seqn} numbers (the scan wait's Cancel).
  static void CancelAllocatingTasks();
  // The derived row of the task; false when there is none.
  static bool GetTaskRow(uint32_t id, IngestTaskRow& row);
  static size_t TaskCount();
  // Folders of copied images waiting or handled: what opened and what was rescanned.
  static std::set<std::string> GetOpenedFolders(uint32_t id);
};

// What the timer step does with folders; the default opens contact sheets.
class IngestFolderActions {
 public:
  virtual ~IngestFolderActions() = default;
  virtual void Open(const std::string& folder);
  // `force` when the task has finished: the sheet shows every copy at once
  // rather than when its own interval between rescans ends.
  virtual void Rescan(const std::string& folder, bool force);
};
void SetIngestFolderActions(IngestFolderActions* actions);
