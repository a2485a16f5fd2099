/*
 * Turns a polled upload queue into window updates. Each tick of OnTimer rebuilds the cached rows
 * and counts if the queue reports a change, pushes texts, bars and button states to the view, and
 * ends by publishing the task row. The move and delete handlers translate the selected row into an
 * id through m_queue_lines, so that cache has to match what the view shows. OnInitDialog has to
 * run before the first tick, because it captures the statistics format; after Close the ticks do
 * nothing.
 */
#include "Upload/FTPProgressDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/MessageBoxCodes.h"
#include "Foundation/ProcessUtils.h"
#include "Settings/PreferencesApplication.h"
#include "Upload/FTPQueue.h"

namespace {

// Shared by all dialogs; passing null to SetClock puts GetTimeSeconds back.
CFTPProgressDialog::Clock gClock = &GetTimeSeconds;
// One stall warning box at a time across every upload window.
bool gStallBoxOpen = false;

int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

void CFTPProgressDialog::SetClock(Clock clock) { gClock = clock ? clock : &GetTimeSeconds; }

CFTPProgressDialog::CFTPProgressDialog(const ApplicationSettings& settings,
                                       std::shared_ptr<FTPQueueWindowSource> queue, FTPProgressView* view)
    : m_queue(std::move(queue)), m_view(view), m_settings(settings) {}

CFTPProgressDialog::~CFTPProgressDialog() {
  // The connected slot captures `this`, so it may not outlive the dialog. Close sets the id to 0,
  // which makes this a no-op afterwards.
  if (m_double_click_connection != 0) {
    if (auto* signal = SKTasks::GetTaskDoubleClickedSignal()) signal->Disconnect(m_double_click_connection);
  }
  // A window that goes without Close (the quit ends every queue) takes its row
  // out of the Tasks list, which would otherwise name a window no longer there.
  if (!m_closed && !m_task.key.empty()) SKTasks::RemoveTask(m_task.key);
}

void CFTPProgressDialog::OnInitDialog() {
  m_title = "Upload:" + m_queue->GetDisplayName();
  m_view->SetTitle(m_title);
  m_view->SetQueueRows({}, -1);
  if (m_queue->GetAgentCount() <= 1) m_view->HideSecondBar();
  // The view's initial text serves as the printf format for OnTimer, so it is read before the next
  // line blanks it.
  m_statistics_format = m_view->GetStatisticsText();
  m_view->SetStatisticsText(std::string());
  for (int bar = 0; bar < 3; ++bar) m_view->SetProgress(bar, 0);
  if (auto* signal = SKTasks::GetTaskDoubleClickedSignal()) {
    // The signal fires for other tasks' rows too, hence the key test. The key is read when the
    // signal fires, so connecting ahead of AddTask does no harm.
    m_double_click_connection = signal->Connect([this](const std::string& key) {
      if (key == m_task.key) m_view->Present();
    });
  }
  m_task.kind = "Upload";
  SKTasks::AddTask(m_task.key);
}

void CFTPProgressDialog::RefreshLists() {
  m_queue_lines.clear();
  m_status_lines.clear();
  m_queue->GetLists(m_queue_lines, m_status_lines);
  // State 4 means done, and a non-zero result then means failed. Both lists are counted, because a
  // failed file with result 3 stays in the queue list: one sending, one OK and one such failure
  // give 1, 1 and 1.
  m_not_finished = m_finished = m_failed = 0;
  for (const auto* lines : {&m_queue_lines, &m_status_lines}) {
    for (const FTPTransferListItem& line : *lines) {
      if (line.m_state != 4)
        ++m_not_finished;
      else if (line.m_result != 0)
        ++m_failed;
      else
        ++m_finished;
    }
  }
}

void CFTPProgressDialog::RefillQueueList() {
  std::vector<std::string> rows;
  int selected = -1;
  for (size_t n = 0; n < m_queue_lines.size(); ++n) {
    rows.push_back(m_queue_lines[n].text);
    // The selection follows the file's id, not its row, so it survives reordering; if the file has
    // left the list, nothing is selected.
    if (m_queue_lines[n].m_id == m_remembered_id) selected = static_cast<int>(n);
  }
  m_view->SetQueueRows(rows, selected);
}

void CFTPProgressDialog::AppendStatusLines() {
  for (const FTPTransferListItem& line : m_status_lines) {
    // Status rows are append-only. GetLists returns the whole history each time, and the set of
    // shown ids keeps a file from being listed twice.
    if (!m_shown_ids.insert(line.m_id).second) continue;
    m_view->AppendStatusRow(line.text);
  }
}

void CFTPProgressDialog::OnTimer(unsigned id) {
  if (id != kTimerID || m_closed) return;
  const bool stalled = m_queue->IsStalled();
  if (m_queue->IsChanged()) {
    // The view's row number refers to the old m_queue_lines, so it must become an id before
    // RefreshLists replaces them.
    const int row = m_view->SelectedQueueRow();
    m_remembered_id = row >= 0 && row < static_cast<int>(m_queue_lines.size()) ? m_queue_lines[row].m_id : 0xFFFFFFFFu;
    RefreshLists();
    RefillQueueList();
    AppendStatusLines();
  }
  char statistics[512];
  // The format must take three ints and a double, in this order; longer text is cut at 511
  // characters.
  std::snprintf(statistics, sizeof statistics, m_statistics_format.c_str(), m_finished, m_not_finished, m_failed,
                m_queue->GetTotalRate());
  if (m_view->GetStatisticsText() != statistics) m_view->SetStatisticsText(statistics);
  std::string message;
  m_queue->GetMessage(message);
  m_view->SetFileText(message);
  m_view->EnableRetry(m_queue->HasFailed());
  // Read again, since refilling the list may have moved the selection.
  const int row = m_view->SelectedQueueRow();
  m_view->EnableDelete(row >= 0 && row < static_cast<int>(m_queue_lines.size()) &&
                       m_queue->CanRemove(m_queue_lines[row].m_id));

  if (m_queue->IsComplete()) {
    if (m_view->GetCancelLabel() != "Close") m_view->SetCancelLabel("Close");
    for (int bar = 0; bar < 3; ++bar) m_view->SetProgress(bar, 0);
    if (m_queue->IsTerminating()) {
      // Stopped by the user: never shown as a finished transfer (a stopping queue
      // lists no files, so the counts cannot tell).
      m_task.text = "Terminated.";
      m_task.statusColor = kSKTaskColorFailed;
      m_task.barPercentages[0] = 0;
      m_task.barPercentages[1] = -1;
    } else if (m_failed > 0) {
      m_task.text = "Transfer complete (with errors.)";
      m_task.statusColor = kSKTaskColorFailed;
      m_task.barPercentages[0] = 0;
      m_task.barPercentages[1] = -1;
    } else {
      m_task.text = "Transfer complete.";
      m_task.statusColor = kSKTaskColorFinished;
      m_task.barPercentages[0] = 100;
      m_task.barPercentages[1] = -1;
      m_task.barPercentages[2] = -1;
    }
  } else {
    if (m_view->GetCancelLabel() != "Cancel") m_view->SetCancelLabel("Cancel");
    m_last_percent[0] = m_queue->GetAgentPercent(0);
    m_last_percent[1] = m_queue->GetAgentPercent(1);
    m_last_percent[2] = m_queue->GetOverallPercent();
    // The view's bars run to 10000: 45.678 percent becomes 4568.
    for (int bar = 0; bar < 3; ++bar) m_view->SetProgress(bar, RoundHalfUp(m_last_percent[bar] * 100.0));
    m_task.text = m_view->GetStatisticsText();
    m_task.statusColor = kSKTaskColorRunning;
    // The task row takes whole percents and puts the overall value first, then the agents: 45.678
    // becomes 46.
    m_task.barPercentages[0] = RoundHalfUp(m_last_percent[2]);
    m_task.barPercentages[1] = RoundHalfUp(m_last_percent[0]);
    if (m_queue->GetAgentCount() == 2) m_task.barPercentages[2] = RoundHalfUp(m_last_percent[1]);
  }

  const ApplicationSettings& settings = m_settings;
  // Comes after the state was chosen, so that the warning replaces the running text and colour on
  // each stalled tick; just the box is spaced out.
  if (stalled && settings.uploadStallWarningEnabled) {
    const std::string warning = "WARNING: Upload to " + m_queue->GetDisplayName() + " has stalled...";
    m_task.statusColor = kSKTaskColorFailed;
    m_task.text = warning;
    // A setting below 60 counts as 60 seconds.
    const double spacing = std::max(settings.uploadStallWarningTimeout, 60);
    if (gClock() - m_last_stall_warning > spacing && !gStallBoxOpen) {
      // Set before the box opens, so a tick that arrives while it is up cannot open a second one.
      gStallBoxOpen = true;
      m_view->MessageBox(warning, MB_ICONINFORMATION);
      // Stamped after the box is dismissed, so the spacing runs from the answer and not from the
      // opening.
      m_last_stall_warning = gClock();
      gStallBoxOpen = false;
    }
  }
  SKTasks::UpdateTask(m_task);
}

void CFTPProgressDialog::OnBnClickedMoveUpButton() {
  const int row = m_view->SelectedQueueRow();
  if (row < 1 || row >= static_cast<int>(m_queue_lines.size())) return;
  // Remembering the id keeps the moved file selected after the refill.
  m_remembered_id = m_queue_lines[row].m_id;
  m_queue->MoveUp(m_remembered_id);
  RefreshLists();
  RefillQueueList();
}

void CFTPProgressDialog::OnBnClickedMoveDownButton() {
  const int row = m_view->SelectedQueueRow();
  // A row needs a successor to move down: of three rows, 0 and 1 qualify.
  if (row < 0 || m_queue_lines.size() < 2 || row + 1 >= static_cast<int>(m_queue_lines.size())) return;
  m_remembered_id = m_queue_lines[row].m_id;
  m_queue->MoveDown(m_remembered_id);
  RefreshLists();
  RefillQueueList();
}

void CFTPProgressDialog::OnBnClickedRetryButton() {
  m_queue->RetryFailed();
  RefreshLists();
  RefillQueueList();
}

void CFTPProgressDialog::OnBnClickedDeleteButton() {
  const int row = m_view->SelectedQueueRow();
  if (row < 0 || row >= static_cast<int>(m_queue_lines.size())) return;
  // The button's state dates from the last tick; the file may have started sending since.
  if (!m_queue->CanRemove(m_queue_lines[row].m_id)) return;
  m_queue->Remove(m_queue_lines[row].m_id);
  RefreshLists();
  RefillQueueList();
}

void CFTPProgressDialog::OnBnClickedViewLogButton() { m_view->OpenLog(m_queue->GetLogPath()); }

void CFTPProgressDialog::OnBnClickedCancel() {
  if (m_queue->IsComplete()) {
    Close();
    return;
  }
  if (m_queue->IsTerminating()) {
    m_view->MessageBox("This transmission will be terminated as soon as possible.", MB_OK);
    // FTPQueue::Terminate passes the request on to its agents again on a repeated call.
    m_queue->Stop();
  } else if (m_view->MessageBox("This transmission is still in progress.  Abort?", MB_YESNO | MB_ICONQUESTION) ==
             IDYES) {
    // The window stays open; later ticks show the termination and relabel the button once the
    // queue is complete.
    m_queue->Stop();
  }
}

void CFTPProgressDialog::Close() {
  if (m_closed) return;
  // Set first, so that a repeated Close or a late tick returns early.
  m_closed = true;
  if (m_double_click_connection != 0) {
    if (auto* signal = SKTasks::GetTaskDoubleClickedSignal()) signal->Disconnect(m_double_click_connection);
    m_double_click_connection = 0;
  }
  SKTasks::RemoveTask(m_task.key);
  m_queue->Dispose();
  // Must stay last: the dialog may be destroyed with the window, so no member may be touched after
  // this call.
  m_view->CloseWindow();
}
