/*
 * Keeps one record per ingest task and splits the work between copy threads and the main thread.
 * Copy threads only note facts in their record through the status calls, under one recursive lock,
 * and poll it for pause and cancel. The timer step later turns those facts into rows, messages,
 * opened folders, ejected volumes and questions. A task first becomes finished, when its thread
 * says so, and then done, when the timer step has worked off its volumes and released its sources;
 * cleanup removes it only after both.
 */
#include "Ingest/IngestTasks.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "Document/BackgroundTaskList.h"
#include "Foundation/AppUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedScan.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTaskSpec.h"
#include "Settings/PreferencesApplication.h"

std::atomic<int> RunningIngestCount{0};

namespace {

// Everything known about one task. Creating the record adds an entry to the Tasks panel and
// destroying it removes that entry, so the record must not be copied.
struct IngestTaskInfo {
  IngestTaskInfo() {
    panel.kind = "Ingest";
    SKTasks::AddTask(panel.key);
  }
  ~IngestTaskInfo() {
    SKTasks::RemoveTask(panel.key);
    // Members are destroyed in reverse order of declaration, so without this reset the thread
    // object would outlive the set-up, messages and other fields declared below it.
    thread.reset();
  }
  IngestTaskInfo(const IngestTaskInfo&) = delete;
  IngestTaskInfo& operator=(const IngestTaskInfo&) = delete;

  uint32_t id = 0;
  std::unique_ptr<IngestCopyThreadInterface> thread;
  // Set by FinishStep once the follow-up work is over; later than `finished`, which the copy
  // thread reports.
  bool done = false;
  std::shared_ptr<IngestTaskSpec> setup;
  // A folder with copied images waits in newFolders, moves to openedFolders when handled, and
  // enters changedFolders when more images arrive after that.
  std::set<std::string> openedFolders, newFolders, changedFolders;
  time_t lastRescan = 0;
  KIVPrefs prefs;
  std::string statusText;
  std::vector<std::string> copiedFiles;
  std::string messages;
  unsigned percent = 0;
  int errorCount = 0;
  int filesCopied = -1;  // -1: the copy thread did not say
  int filesNotCopied = 0;
  std::atomic<bool> paused{false};
  std::atomic<bool> cancelled{false};
  bool finished = false;
  // True from SetTaskFinished until the next timer step has counted it, so each finish is
  // announced once.
  bool justFinished = false;
  // Until this is set, a task that uses sequence numbers counts as still allocating them.
  std::atomic<bool> numberingDone{false};
  std::string question;
  // Volume roots waiting for their closing message; FinishStep holds the task back until this is
  // empty.
  std::vector<std::string> finishedVolumes;
  std::set<std::string> errorVolumes;
  bool changed = false;
  SKTaskInfo panel;  // the task's entry in the application's Tasks panel
};

// Recursive because the main thread can hold it while calling the window, and a window handler
// such as OnSelectionChanged takes it again.
std::recursive_mutex& TaskLock() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Ordered by id, so the timer step visits tasks in the order they were started.
std::map<uint32_t, std::unique_ptr<IngestTaskInfo>>& Registry() {
  static std::map<uint32_t, std::unique_ptr<IngestTaskInfo>> registry;
  return registry;
}

uint32_t gNextId = 1000;
IngestTasksUI* gUI = nullptr;
std::function<IngestTasksUI*()> gFactory;
std::function<time_t()> gClock;
bool gInStep = false;
IngestFolderActions gDefaultFolderActions;
IngestFolderActions* gFolderActions = &gDefaultFolderActions;

time_t Now() { return gClock ? gClock() : time(nullptr); }

// Call with the task lock held; the pointer is good only while the record stays in the registry.
IngestTaskInfo* Find(uint32_t id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second.get();
}

IngestTaskRow DerivedRow(const IngestTaskInfo& task) {
  IngestTaskRow row;
  row.id = task.id;
  row.percent = task.percent;
  row.text = task.statusText;
  // Cancel is tested first, so a cancelled task stays red with this text even after its thread
  // reports that it finished.
  if (task.cancelled) {
    row.status = 2;
    row.text = "Ingest was cancelled";
  } else if (task.finished) {
    // Errors turn a finished task red even if files were copied.
    row.status = task.errorCount <= 0 ? 1 : 2;
  } else {
    row.status = 3;
  }
  return row;
}

void RefreshRow(IngestTaskInfo& task) {
  const IngestTaskRow row = DerivedRow(task);
  if (gUI) gUI->SetRow(row);
  // The new panel state is built in a copy and compared with the last one sent. The timer step
  // refreshes each row every time, and this keeps the Tasks panel from being updated when nothing
  // changed.
  SKTaskInfo panel = task.panel;
  panel.statusColor = row.status == 1 ? kSKTaskColorFinished : row.status == 2 ? kSKTaskColorFailed : kSKTaskColorRunning;
  panel.barPercentages[0] = static_cast<int32_t>(row.percent);
  panel.barPercentages[1] = panel.barPercentages[2] = -1;
  panel.text = row.text;
  if (panel.statusColor != task.panel.statusColor || panel.barPercentages[0] != task.panel.barPercentages[0] ||
      panel.text != task.panel.text) {
    task.panel = panel;
    SKTasks::UpdateTask(panel);
  }
  task.changed = false;
}

void RefreshMessages(IngestTaskInfo& task) {
  // Comparing with the shown text avoids setting it again at every timer step.
  if (!gUI || task.messages.empty() || task.messages == gUI->MessagesText()) return;
  gUI->SetMessagesText(task.messages);
}

// Sorts newly copied images by parent folder, then opens or rescans those folders as the contact
// sheet mode allows. The file list is emptied at once, but the folder sets persist, so a folder
// held back now is handled by a later call.
void ProcessCopiedFiles(IngestTaskInfo& task) {
  for (const std::string& path : task.copiedFiles) {
    if (!IsRecognizedImageFile(&task.prefs, path)) continue;
    const std::string folder = PathUtils::GetParentPath(path);
    if (task.openedFolders.count(folder))
      task.changedFolders.insert(folder);
    else
      task.newFolders.insert(folder);
  }
  task.copiedFiles.clear();
  const int mode = task.setup->GetOpenContactSheetsMode();
  // Mode 0 goes on while the task still runs; the other modes wait here until it has finished.
  if (!task.finished && mode != 0) return;
  for (const std::string& folder : task.newFolders) {
    // Recorded in mode 2 as well, although nothing is opened then, so later files in this folder
    // count as changes.
    task.openedFolders.insert(folder);
    if (mode != 2 && AppUtils::GetFolderUseState(folder) == 0) {
      gFolderActions->Open(folder);
      AppUtils::RefreshFavorites();
      AppUtils::RefreshNavigator();
    }
  }
  task.newFolders.clear();
  const time_t now = Now();
  // Limits rescans to one round in more than five seconds: after a rescan at 100, a step at 105
  // still waits and one at 106 rescans. Changes gathered meanwhile stay in the set.
  if (!task.changedFolders.empty() && now > task.lastRescan + 5) {
    if (mode != 2)
      for (const std::string& folder : task.changedFolders) gFolderActions->Rescan(folder, false);
    task.changedFolders.clear();
    task.lastRescan = now;
  }
}

// Handles one volume per call, the last reported first, so three waiting volumes take three timer
// steps. The root stops being busy before any unmount, and a volume with errors is left mounted.
void ProcessFinishedVolume(IngestTaskInfo& task) {
  if (task.finishedVolumes.empty()) return;
  const std::string root = task.finishedVolumes.back();
  task.finishedVolumes.pop_back();
  const bool errors = task.errorVolumes.count(root) != 0;
  CIngestDialog::RemoveBusyPath(root);
  const std::string quoted = "\"" + root + "\"";
  if (!task.setup->UnmountWhenDone()) {
    task.messages += errors ? "Warning: Finished copying from volume " + quoted + ", but there were errors.\r\n"
                            : "Finished copying from volume " + quoted + ".\r\n";
  } else if (errors) {
    task.messages +=
        "Warning: Finished copying from volume " + quoted + ", but not unmounting because there were errors.\r\n";
  } else {
    task.messages += "Finished copying from volume " + quoted + ".\r\n";
    // Uses the task's own volume services, so a thread that was given others never ejects through
    // the system's.
    if ((task.thread ? task.thread->Units() : GetIngestUnitServices()).Eject(root))
      task.messages += "Volume " + quoted + " has been unmounted and is safe to eject.\r\n";
    else
      task.messages += "Warning: Unable to unmount volume " + quoted + ".\r\n";
  }
}

void AskQuestion(IngestTaskInfo& task) {
  if (task.question.empty()) return;
  const std::string question = task.question;
  // Cleared before asking, so the next timer step does not put the same question again.
  task.question.clear();
  const bool ok = gUI ? gUI->AskOKCancel(question) : false;
  // Cancel is recorded before the pause is lifted, so the thread resumes with the answer already
  // in place.
  if (!ok) task.cancelled = true;
  task.paused = false;
}

// Closes a finished task once, after its last volume has been handled. It releases the source
// folders and, unless the mode is 2, forces a rescan of each opened folder so the sheets show the
// final copies.
void FinishStep(IngestTaskInfo& task) {
  if (!task.finished || task.done || !task.finishedVolumes.empty()) return;
  std::vector<std::string> sources;
  task.setup->GetSourcePaths(sources);
  CIngestDialog::RemoveBusyPaths(sources);
  if (task.setup->GetOpenContactSheetsMode() != 2) {
    ProcessCopiedFiles(task);
    for (const std::string& folder : task.openedFolders) gFolderActions->Rescan(folder, true);
  }
  task.done = true;
}

}  // namespace

void IngestFolderActions::Open(const std::string& folder) { AppUtils::OpenDocumentFile(folder); }
void IngestFolderActions::Rescan(const std::string& folder, bool force) { AppUtils::RescanPath(folder, force); }
// Null restores the default actions. The object is not owned and must outlive its use here.
void SetIngestFolderActions(IngestFolderActions* actions) {
  gFolderActions = actions ? actions : &gDefaultFolderActions;
}

// ---- Status calls ----

#define WITH_TASK(id)                                          \
  std::lock_guard<std::recursive_mutex> lock(TaskLock());      \
  IngestTaskInfo* task = Find(id);                             \
  if (!task)

// WITH_TASK takes the lock, finds the record and ends in an `if` that claims the following return,
// so the rest runs only for a known id and under the lock until the function ends.
void AddTaskMessage(uint32_t id, const std::string& text) {
  WITH_TASK(id) return;
  task->messages += text + "\r\n";
}

// The count raised here also makes the finished row red and goes into the finished text.
void AddTaskError(uint32_t id, const std::string& text) {
  WITH_TASK(id) return;
  ++task->errorCount;
  task->messages += text + "\r\n";
}

void SetTaskStatusText(uint32_t id, const std::string& text) {
  WITH_TASK(id) return;
  task->statusText = text;
  task->changed = true;
}

void AddCopiedFile(uint32_t id, const std::string& path) {
  WITH_TASK(id) return;
  task->copiedFiles.push_back(path);
}

void SetTaskPercent(uint32_t id, int percent) {
  WITH_TASK(id) return;
  // Clamped to 0 through 100: -5 becomes 0 and 130 becomes 100.
  task->percent = static_cast<unsigned>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
  task->changed = true;
}

void SetTaskFileCounts(uint32_t id, int copied, int notCopied) {
  WITH_TASK(id) return;
  // Raised to at least 0, because -1 in this field means that no counts were given.
  task->filesCopied = std::max(copied, 0);
  task->filesNotCopied = std::max(notCopied, 0);
}

// Examples: 2 errors without counts give "Ingest complete. (2 errors)"; 5 copied, none missing and
// 1 error give "Ingest ended: 5 files copied (1 error)"; 9 copied and 3 missing give "Ingest
// ended: 9 of 12 files copied, 3 not copied".
std::string IngestFinishedText(int errors, int copied, int notCopied) {
  const std::string errorText =
      errors > 0 ? " (" + std::to_string(errors) + " error" + (errors == 1 ? "" : "s") + ")" : std::string();
  // Without counts, or with nothing missing and nothing wrong, the short words.
  if (copied < 0 || (notCopied <= 0 && errors <= 0)) return "Ingest complete." + errorText;
  auto files = [](int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  if (notCopied <= 0) return "Ingest ended: " + files(copied) + " copied" + errorText;
  return "Ingest ended: " + std::to_string(copied) + " of " + files(copied + notCopied) + " copied, " +
         std::to_string(notCopied) + " not copied" + errorText;
}

// Report errors and file counts first, since the text is built from them here. Call it once per
// task: each call lowers the running count, which StartIngestTask raised once.
void SetTaskFinished(uint32_t id, bool finished) {
  WITH_TASK(id) return;
  task->finished = finished;
  task->statusText = IngestFinishedText(task->errorCount, task->filesCopied, task->filesNotCopied);
  task->changed = true;
  task->justFinished = true;
  --RunningIngestCount;
}

bool IsTaskPaused(uint32_t id) {
  WITH_TASK(id) return false;
  return task->paused;
}

bool IsTaskCancelled(uint32_t id) {
  WITH_TASK(id) return false;
  return task->cancelled;
}

void SetSeqnAllocationDone(uint32_t id, bool done) {
  WITH_TASK(id) return;
  task->numberingDone = done;
}

// Returns without waiting for the answer. The thread must poll IsTaskPaused, then IsTaskCancelled,
// while a timer step asks the user.
void AskTaskQuestion(uint32_t id, const std::string& text) {
  WITH_TASK(id) return;
  task->question = text;
  if (!text.empty()) task->paused = true;
}

void AddFinishedVolume(uint32_t id, const std::string& root) {
  WITH_TASK(id) return;
  task->finishedVolumes.push_back(root);
}

void AddErrorVolume(uint32_t id, const std::string& root) {
  WITH_TASK(id) return;
  task->errorVolumes.insert(root);
}

bool VolumeHasErrors(uint32_t id, const std::string& root) {
  WITH_TASK(id) return false;
  // Roots are compared as exact strings, so the spelling must match the one given to
  // AddErrorVolume.
  return task->errorVolumes.count(root) != 0;
}

// ---- The registry ----

uint32_t CIngestTasksDialog::StartIngestTask(IngestCopyThreadInterface* thread, std::shared_ptr<IngestTaskSpec> setup,
                                             const KIVPrefs& prefs) {
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  // A double click on one of our entries in the Tasks panel shows the window.
  static SKTasksImpl* connectedList = nullptr;
  // The signal belongs to the current task list object, so the handler is connected once for each
  // new one and not for every task.
  if (connectedList != SKTasks::GetTasksImpl()) {
    connectedList = SKTasks::GetTasksImpl();
    SKTasks::GetTaskDoubleClickedSignal()->Connect([](const std::string& key) {
      bool ours = false;
      {
        std::lock_guard<std::recursive_mutex> lock(TaskLock());
        for (const auto& [id, task] : Registry()) ours = ours || task->panel.key == key;
      }
      if (ours) ShowTasksDialog(true);
    });
  }
  const uint32_t id = gNextId;
  setup->taskId = id;
  auto record = std::make_unique<IngestTaskInfo>();
  IngestTaskInfo& task = *record;
  // The lock is held to the end of the function, so status calls from the new thread wait until
  // the record is complete.
  Registry()[id] = std::move(record);
  ShowTasksDialog(false);
  if (gUI) {
    gUI->AddRow(IngestTaskRow{id, 0, std::string(), 0});
    gUI->SelectRow(id);
  }
  ++gNextId;
  task.id = id;
  task.setup = setup;
  task.prefs = prefs;
  task.thread.reset(thread);
  std::vector<std::string> sources;
  setup->GetSourcePaths(sources);
  CIngestDialog::AddBusyPaths(sources);
  // Raised before the thread starts, so its finish can never be counted ahead of its start.
  ++RunningIngestCount;
  task.thread->Start();
  return id;
}

void CIngestTasksDialog::ShowTasksDialog(bool force) {
  // Even an unforced call makes the window, so rows can be added while the settings keep it
  // hidden.
  if (!gUI && gFactory) gUI = gFactory();
  if (gUI && (force || GetApplicationSettings().alwaysShowIngestTasksDialog)) gUI->Show();
}

void CIngestTasksDialog::DestroyTasksDialog() {
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  Registry().clear();
}

bool CIngestTasksDialog::ResetTaskIdsForTesting() {
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  if (!Registry().empty()) return false;
  gNextId = 1000;
  return true;
}

bool CIngestTasksDialog::AnyTaskAllocatingSeqn() {
  for (const auto& [id, task] : Registry())
    if (task->setup && task->setup->UsesSequenceNumbers() && !task->numberingDone) return true;
  return false;
}

void CIngestTasksDialog::SetWindowFactory(std::function<IngestTasksUI*()> factory) { gFactory = std::move(factory); }
void CIngestTasksDialog::SetUI(IngestTasksUI* ui) { gUI = ui; }
IngestTasksUI* CIngestTasksDialog::GetUI() { return gUI; }

void CIngestTasksDialog::SetClock(std::function<time_t()> clock) { gClock = std::move(clock); }

void CIngestTasksDialog::TimerStep() {
  // The recursive lock would not stop a nested step on the same thread, for example one fired
  // while a question is open; this flag does.
  if (gInStep || !gUI) return;
  gInStep = true;
  try {
    std::lock_guard<std::recursive_mutex> lock(TaskLock());
    int finishedSum = 0, running = 0;
    const uint32_t selected = gUI->SelectedId();
    for (auto& [id, record] : Registry()) {
      IngestTaskInfo& task = *record;
      if (task.changed) RefreshRow(task);
      if (id == selected) RefreshMessages(task);
      // The order matters: a volume must be handled before FinishStep can find the list empty, and
      // the row is refreshed last to show what these steps changed.
      ProcessCopiedFiles(task);
      ProcessFinishedVolume(task);
      AskQuestion(task);
      FinishStep(task);
      RefreshRow(task);
      // Cancelled tasks do not count as running, even if their thread has not ended yet.
      if (DerivedRow(task).status == 3) ++running;
      finishedSum += task.justFinished ? 1 : 0;
      task.justFinished = false;
    }
    const bool somethingFinished = finishedSum > 0;
    // True only in a step where some task has just finished and no other is running, so the window
    // reacts once and not at every later step.
    const bool allComplete = somethingFinished && running == 0 && !Registry().empty();
    switch (GetApplicationSettings().autoHideIngestTasksDialog) {
      case 1:
        if (allComplete && gUI->IsVisible()) gUI->Hide();
        break;
      case 2:
        if (somethingFinished) gUI->Show();
        break;
      case 3:
        if (allComplete) gUI->Show();
        break;
      case 4:
        if (somethingFinished) {
          gUI->InfoAlert("Attention: an Ingest task just completed.");
          gUI->Show();
        }
        break;
      case 5:
        if (allComplete) {
          gUI->InfoAlert("Attention: all Ingest tasks are complete.");
          gUI->Show();
        }
        break;
      default:
        break;
    }
    if (somethingFinished) gUI->Beep();
  } catch (...) {
    SKLog("CIngestTasksDialog::OnTimer: caught exception");
  }
  // Reached after an exception too, because the handler above swallows it; otherwise no later step
  // would run.
  gInStep = false;
}

void CIngestTasksDialog::OnAbort() {
  if (!gUI) return;
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  IngestTaskInfo* task = Find(gUI->SelectedId());
  if (!task || task->cancelled || task->finished) return;
  // Holds the copy thread while the user decides. The pause is lifted after either answer, so that
  // a stopped thread can go on and notice the cancel.
  task->paused = true;
  if (gUI->AskStop("Do you really want to stop the Ingest operation?")) {
    task->cancelled = true;
    task->changed = true;
  }
  task->paused = false;
}

void CIngestTasksDialog::OnCleanup() {
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  for (auto it = Registry().begin(); it != Registry().end();) {
    // Both flags are needed: a finished task may still have volumes to eject or folders to rescan.
    // Erasing the record also deletes its thread object and its Tasks panel entry.
    if (it->second->finished && it->second->done) {
      if (gUI) gUI->RemoveRow(it->first);
      it = Registry().erase(it);
    } else {
      ++it;
    }
  }
}

void CIngestTasksDialog::OnSelectionChanged() {
  if (!gUI) return;
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  IngestTaskInfo* task = Find(gUI->SelectedId());
  // Emptied first, so the previous task's messages do not remain when the new selection has none
  // or no task.
  gUI->SetMessagesText(std::string());
  if (!task) return;
  RefreshRow(*task);
  RefreshMessages(*task);
}

bool CIngestTasksDialog::IsTaskFinished(uint32_t id) {
  WITH_TASK(id) return false;
  return task->finished;
}

bool CIngestTasksDialog::IsTaskDone(uint32_t id) {
  WITH_TASK(id) return false;
  return task->done;
}

std::string CIngestTasksDialog::GetTaskMessages(uint32_t id) {
  WITH_TASK(id) return std::string();
  return task->messages;
}

std::string CIngestTasksDialog::GetTaskStatusText(uint32_t id) {
  WITH_TASK(id) return std::string();
  return DerivedRow(*task).text;
}

int CIngestTasksDialog::GetTaskErrorCount(uint32_t id) {
  WITH_TASK(id) return 0;
  return task->errorCount;
}

int CIngestTasksDialog::GetTaskPercent(uint32_t id) {
  WITH_TASK(id) return 0;
  return static_cast<int>(task->percent);
}

// Only sets a flag; the copy thread ends when it polls IsTaskCancelled and acts on it.
void CIngestTasksDialog::CancelTask(uint32_t id) {
  WITH_TASK(id) return;
  task->cancelled = true;
  task->changed = true;
}

void CIngestTasksDialog::CancelAllocatingTasks() {
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  for (auto& [id, task] : Registry())
    if (task->setup && task->setup->UsesSequenceNumbers() && !task->numberingDone) {
      task->cancelled = true;
      task->changed = true;
    }
}

bool CIngestTasksDialog::GetTaskRow(uint32_t id, IngestTaskRow& row) {
  WITH_TASK(id) return false;
  row = DerivedRow(*task);
  return true;
}

size_t CIngestTasksDialog::TaskCount() {
  std::lock_guard<std::recursive_mutex> lock(TaskLock());
  return Registry().size();
}

std::set<std::string> CIngestTasksDialog::GetOpenedFolders(uint32_t id) {
  WITH_TASK(id) return {};
  // In mode 2 this also holds folders that were recorded but never opened.
  return task->openedFolders;
}
