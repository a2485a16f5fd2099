// The upload window's logic over a fake queue and a recording view: counts, the
// selection across moves, the delete button, the task colours, the status log, the
// cancel questions and the stall warning.
#include <gtest/gtest.h>

#include <algorithm>

#include "Document/BackgroundTaskList.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/SettingsStore.h"
#include "Upload/FTPProgressDialog.h"
#include "Upload/FTPQueue.h"
#include "SettingsStoreSupport.h"

namespace {

// A queue made of public fields: a test sets what the dialog will read and looks at the counters
// afterwards. Nothing moves by itself, so each change between two ticks is the test's own.
class FakeQueue : public FTPQueueWindowSource {
 public:
  bool IsChanged() override { return changed; }
  // Handing out the lists clears the changed flag. A test that edits them later has to set it
  // again for a tick to notice.
  void GetLists(std::vector<FTPTransferListItem>& a, std::vector<FTPTransferListItem>& d) override {
    a = active;
    d = done;
    changed = false;
  }
  // Starts at 1 because the first row has nothing above it. The loop may run on after the swap:
  // the moved item now lies behind n and is not met again. The changed flag is left alone, so new
  // rows right after a click come from the dialog's own refresh.
  void MoveUp(uint32_t id) override {
    for (size_t n = 1; n < active.size(); ++n)
      if (active[n].m_id == id) std::swap(active[n], active[n - 1]);
  }
  void MoveDown(uint32_t id) override {
    // Written as n + 1 < size() because size() - 1 would wrap around on an empty list.
    for (size_t n = 0; n + 1 < active.size(); ++n)
      if (active[n].m_id == id) {
        // The return is needed here: the item now sits at n + 1 and the loop would meet it again.
        // Without it, moving 1 down in 1, 2, 3 would give 2, 3, 1 instead of 2, 1, 3.
        std::swap(active[n], active[n + 1]);
        return;
      }
  }
  // State 3 is a file being sent and cannot be removed; an unknown ID is refused as well.
  bool CanRemove(uint32_t id) override {
    for (const auto& line : active)
      if (line.m_id == id) return line.m_state != 3;
    return false;
  }
  // Removes without asking CanRemove(), so a sending file stays only if the dialog asks first.
  void Remove(uint32_t id) override {
    active.erase(std::remove_if(active.begin(), active.end(), [id](const auto& l) { return l.m_id == id; }),
                 active.end());
  }
  bool HasFailed() override { return failed; }
  void RetryFailed() override { ++retries; }
  double GetOverallPercent() override { return overall; }
  bool IsComplete() override { return complete; }
  void Dispose() override { disposed = true; }
  void Stop() override { ++stops; }
  int GetAgentCount() override { return agents; }
  double GetAgentPercent(int index) override { return index == 0 ? slot0 : slot1; }
  void GetMessage(std::string& text) override { text = message; }
  // Two decimals, so that the "%.1f" of the statistics text has something to round: 12.34 shows as
  // 12.3.
  double GetTotalRate() override { return 12.34; }
  bool IsStalled() override { return stalled; }
  // Does nothing, so a stalled queue stays stalled and the spacing of the warnings is left to the
  // dialog alone.
  void ResetStallTimers() override {}
  std::string GetLogPath() override { return "/tmp/upload.log"; }
  std::string GetDisplayName() override { return "ftp.example.com"; }
  bool IsTerminating() override { return terminating; }

  std::vector<FTPTransferListItem> active, done;
  // changed starts as true so that the first tick fetches the lists.
  bool changed = true, failed = false, complete = false, disposed = false, stalled = false, terminating = false;
  int retries = 0, stops = 0, agents = 1;
  double overall = 0, slot0 = 0, slot1 = 0;
  std::string message;
};

// Keeps what the dialog sends to the window, and plays the user through the selected and answer
// fields.
class RecordingView : public FTPProgressView {
 public:
  void SetTitle(const std::string& t) override { title = t; }
  // The dialog's selection and the user's share one field: a test assigns selected to click a row,
  // and the dialog writes it back together with the rows.
  void SetQueueRows(const std::vector<std::string>& r, int s) override {
    rows = r;
    selected = s;
  }
  int SelectedQueueRow() override { return selected; }
  void AppendStatusRow(const std::string& text) override { status.push_back(text); }
  // The field first holds the format and then the finished text, as a window label would. The
  // dialog has to take the format before its first SetStatisticsText(), after which the
  // placeholders are gone.
  std::string GetStatisticsText() override { return statistics; }
  void SetStatisticsText(const std::string& text) override { statistics = text; }
  void SetFileText(const std::string& text) override { file = text; }
  // bar indexes a plain array of three and must be 0, 1 or 2: the two transfer slots and the
  // overall progress.
  void SetProgress(int bar, int value) override { bars[bar] = value; }
  void HideSecondBar() override { secondHidden = true; }
  void EnableRetry(bool e) override { retry = e; }
  void EnableDelete(bool e) override { deletable = e; }
  std::string GetCancelLabel() override { return cancel; }
  void SetCancelLabel(const std::string& l) override { cancel = l; }
  void Present() override { ++presented; }
  int MessageBox(const std::string& text, int flags) override {
    boxes.push_back(text);
    boxFlags.push_back(flags);
    return answer;
  }
  void OpenLog(const std::string& path) override { opened = path; }
  void CloseWindow() override { closed = true; }

  std::string title, statistics = "%d sent, %d waiting, %d failed, %.1f KB/s", file, cancel = "Cancel", opened;
  std::vector<std::string> rows, status, boxes;
  std::vector<int> boxFlags;
  int selected = -1, bars[3] = {0, 0, 0}, presented = 0, answer = 7;
  bool secondHidden = false, retry = false, deletable = false, closed = false;
};

// Shared by the tests and not set back between them, so a test may rely on differences but not on
// the starting value.
double gNow = 100000;
double Now() { return gNow; }

class FTPProgressDialogTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    queue = std::make_shared<FakeQueue>();
    // The fields are the row text, the ID, the state and an error flag. State 3 is the file being
    // sent; of the two finished files only e.jpg has the flag set.
    queue->active = {{"a.jpg [sending]", 1, 3, 0}, {"b.jpg", 2, 2, 0}, {"c.jpg", 3, 0, 0}};
    queue->done = {{"d.jpg [OK]", 4, 4, 0}, {"e.jpg [error: Image Preprocessing (save as JPEG) failed.]", 5, 4, 1}};
    dialog = std::make_unique<CFTPProgressDialog>(GetApplicationSettings(), queue, &view);
    // The title and the hidden second bar are already in place after this call, before any tick.
    dialog->OnInitDialog();
  }
  void TearDown() override {
    // The dialog goes while its queue, view and clock are still there. The clock is static, so it
    // is put back for the next test.
    dialog.reset();
    CFTPProgressDialog::SetClock(nullptr);
  }
  // Finds this dialog's entry in the global task list by its key. If it is not listed the result
  // is a default SKTaskInfo with an empty key, which is how a test sees that the task is gone.
  SKTaskInfo Task() {
    std::vector<SKTaskInfo> tasks;
    SKTasks::GetTasks(&tasks);
    for (const SKTaskInfo& task : tasks)
      if (task.key == dialog->GetTask().key) return task;
    return SKTaskInfo();
  }

  std::shared_ptr<FakeQueue> queue;
  RecordingView view;
  std::unique_ptr<CFTPProgressDialog> dialog;
};

TEST_F(FTPProgressDialogTest, ATickShowsCountsStatisticsAndARunningTask) {
  EXPECT_EQ(view.title, "Upload:ftp.example.com");
  EXPECT_TRUE(view.secondHidden);
  queue->message = "Transferring: a.jpg";
  queue->overall = 40;
  queue->slot0 = 12.345;
  dialog->OnTimer(999);  // other timers are ignored
  EXPECT_TRUE(view.rows.empty());
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(view.rows, (std::vector<std::string>{"a.jpg [sending]", "b.jpg", "c.jpg"}));
  EXPECT_EQ(view.status.size(), 2u);
  // The waiting count covers all three active files, the sending one included. The two finished
  // files split into one sent and one failed.
  EXPECT_EQ(view.statistics, "1 sent, 3 waiting, 1 failed, 12.3 KB/s");
  EXPECT_EQ(view.file, "Transferring: a.jpg");
  // The bars run in hundredths of a percent: 12.345 becomes 1235 and the overall 40 becomes 4000.
  // The task list takes whole percents, so the same values are 12 and 40 there, with the overall
  // one first.
  EXPECT_EQ(view.bars[0], 1235);
  EXPECT_EQ(view.bars[2], 4000);
  EXPECT_EQ(view.cancel, "Cancel");
  const SKTaskInfo task = Task();
  EXPECT_EQ(task.statusColor, kSKTaskColorRunning);
  EXPECT_EQ(task.text, view.statistics);
  EXPECT_EQ(task.barPercentages[0], 40);
  EXPECT_EQ(task.barPercentages[1], 12);
  EXPECT_EQ(task.kind, "Upload");
  // The same finished file is logged once, however often the queue changes.
  queue->changed = true;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(view.status.size(), 2u);
}

TEST_F(FTPProgressDialogTest, TheSelectionFollowsAMovedFileAndASendingFileCannotBeDeleted) {
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  view.selected = 0;
  // The lists have not changed since the first tick, so this shows that the delete button follows
  // the selection on every tick, not just on new rows.
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_FALSE(view.deletable);
  // The click is refused as well, not merely the button greyed out: the queue still holds three
  // files.
  dialog->OnBnClickedDeleteButton();
  EXPECT_EQ(queue->active.size(), 3u);
  dialog->OnBnClickedMoveUpButton();  // the first row does not move
  EXPECT_EQ(queue->active[0].m_id, 1u);

  // Row 2 is c.jpg. Moving it up gives a, c, b, and the selection has to go to row 1 with it.
  view.selected = 2;
  dialog->OnBnClickedMoveUpButton();
  EXPECT_EQ(view.rows[1], "c.jpg");
  EXPECT_EQ(view.selected, 1);
  // Forces the rows to be rebuilt from the queue, which must not lose the selection.
  queue->changed = true;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(view.selected, 1);
  EXPECT_TRUE(view.deletable);
  view.selected = 2;
  dialog->OnBnClickedMoveDownButton();  // the last row does not move
  EXPECT_EQ(queue->active[2].m_id, 2u);
  // Row 1 is now c.jpg, which is not being sent and may go.
  view.selected = 1;
  dialog->OnBnClickedDeleteButton();
  EXPECT_EQ(view.rows, (std::vector<std::string>{"a.jpg [sending]", "b.jpg"}));
}

TEST_F(FTPProgressDialogTest, AFinishedQueueIsGreenOrRedAndCloseClosesIt) {
  queue->active.clear();
  queue->complete = true;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(view.cancel, "Close");
  // The error flag of e.jpg, still in the finished list, turns a complete queue into a failed
  // task.
  EXPECT_EQ(Task().text, "Transfer complete (with errors.)");
  EXPECT_EQ(Task().statusColor, kSKTaskColorFailed);
  EXPECT_EQ(Task().barPercentages[0], 0);

  // Takes away e.jpg, the one finished file with an error.
  queue->done.pop_back();
  queue->changed = true;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(Task().text, "Transfer complete.");
  EXPECT_EQ(Task().statusColor, kSKTaskColorFinished);
  // The fake's overall percentage is still 0, so the 100 comes from the finished state and not
  // from the queue.
  EXPECT_EQ(Task().barPercentages[0], 100);

  dialog->OnBnClickedViewLogButton();
  EXPECT_EQ(view.opened, "/tmp/upload.log");
  // Once the button says Close it asks nothing: the queue is disposed of, the window closes and
  // the task is removed.
  dialog->OnBnClickedCancel();
  EXPECT_TRUE(queue->disposed);
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(Task().key, "");  // removed from the Tasks panel
}

// A queue the user stopped ends as stopped, red, never as a finished transfer.
TEST_F(FTPProgressDialogTest, AStoppedQueueEndsTerminated) {
  // Both lists are emptied so that no failed file can account for the red task; the colour must
  // come from the termination.
  queue->active.clear();
  queue->done.clear();
  // Both flags are set: terminating decides the text and the colour, while complete still turns
  // the button into Close.
  queue->terminating = true;
  queue->complete = true;
  queue->changed = true;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(view.cancel, "Close");
  EXPECT_EQ(Task().text, "Terminated.");
  EXPECT_EQ(Task().statusColor, kSKTaskColorFailed);
  EXPECT_EQ(Task().barPercentages[0], 0);
}

TEST_F(FTPProgressDialogTest, CancelAsksFirstAndARunningTerminationOnlyTells) {
  view.answer = 7;  // No
  dialog->OnBnClickedCancel();
  EXPECT_EQ(view.boxes.back(), "This transmission is still in progress.  Abort?");
  EXPECT_EQ(view.boxFlags.back(), 36);
  EXPECT_EQ(queue->stops, 0);
  // With 6 as the answer the stop goes ahead; the refusal before it left the counter at 0.
  view.answer = 6;
  dialog->OnBnClickedCancel();
  EXPECT_EQ(queue->stops, 1);
  // The fake's Stop() only counts, so the test has to raise this flag itself.
  queue->terminating = true;
  dialog->OnBnClickedCancel();
  EXPECT_EQ(view.boxes.back(), "This transmission will be terminated as soon as possible.");
  // Stop() is called once more during a termination, so a queue has to accept repeated calls. The
  // window stays open meanwhile.
  EXPECT_EQ(queue->stops, 2);
  EXPECT_FALSE(view.closed);
}

TEST_F(FTPProgressDialogTest, AStallIsWarnedAboutOncePerSpacing) {
  // A clock the test can move makes the spacing testable without waiting.
  CFTPProgressDialog::SetClock(&Now);
  GetApplicationSettings().uploadStallWarningEnabled = true;
  GetApplicationSettings().uploadStallWarningTimeout = 30;  // spaced by 60 s at least
  queue->stalled = true;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0], "WARNING: Upload to ftp.example.com has stalled...");
  EXPECT_EQ(Task().statusColor, kSKTaskColorFailed);
  EXPECT_EQ(Task().text, view.boxes[0]);
  // 59 s after the first warning is inside the 60 s spacing and stays silent; 2 s more make 61,
  // and the second warning comes.
  gNow += 59;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(view.boxes.size(), 1u);
  gNow += 2;
  dialog->OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_EQ(view.boxes.size(), 2u);
}

TEST_F(FTPProgressDialogTest, ATwoSlotQueueShowsTheSecondBarAndTheThirdTaskPercentage) {
  // The fixture's dialog was set up with one agent and has already hidden its second bar, so two
  // slots need a queue and a window of their own.
  auto twoSlots = std::make_shared<FakeQueue>();
  twoSlots->agents = 2;
  twoSlots->slot1 = 55.5;
  twoSlots->active = {{"x.jpg [sending]", 9, 3, 0}};
  RecordingView other;
  CFTPProgressDialog window(GetApplicationSettings(), twoSlots, &other);
  window.OnInitDialog();
  window.OnTimer(CFTPProgressDialog::kTimerID);
  EXPECT_FALSE(other.secondHidden);
  EXPECT_EQ(other.bars[1], 5550);
  std::vector<SKTaskInfo> tasks;
  SKTasks::GetTasks(&tasks);
  bool found = false;
  // Task() looks for the fixture's dialog, so this window's task is searched for by hand. 55.5 is
  // rounded up to 56 in the third percentage, while the bar shows 5550.
  for (const SKTaskInfo& task : tasks)
    if (task.key == window.GetTask().key) found = task.barPercentages[2] == 56;
  EXPECT_TRUE(found);
  window.Close();
}

// The stall warning follows the group the window is given, not the current store's,
// which stays as it was.
TEST_F(FTPProgressDialogTest, TheStallWarningFollowsTheGroupTheWindowIsGiven) {
  CFTPProgressDialog::SetClock(&Now);
  // The two settings are opposed in both cases, so reading the wrong one gives the wrong number of
  // boxes each time.
  const struct {
    bool own, current;
    size_t boxes;
  } cases[] = {{true, false, 1u}, {false, true, 0u}};
  for (const auto& c : cases) {
    SettingsStore own;
    own.application.uploadStallWarningEnabled = c.own;
    own.application.uploadStallWarningTimeout = 30;
    GetApplicationSettings().uploadStallWarningEnabled = c.current;
    auto stalledQueue = std::make_shared<FakeQueue>();
    stalledQueue->active = {{"x.jpg [sending]", 9, 3, 0}};
    stalledQueue->stalled = true;
    // A new view for each pass, so the boxes are counted from zero.
    RecordingView other;
    CFTPProgressDialog window(own.application, stalledQueue, &other);
    window.OnInitDialog();
    window.OnTimer(CFTPProgressDialog::kTimerID);
    EXPECT_EQ(other.boxes.size(), c.boxes) << c.own;
    EXPECT_EQ(GetApplicationSettings().uploadStallWarningEnabled, c.current);
    window.Close();
  }
}

}  // namespace
