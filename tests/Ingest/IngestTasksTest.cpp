// The task registry behind the tasks window: ids, the finished texts and squares,
// the show/hide table, opening and rescanning destinations, cancel and clean up.
#include <gtest/gtest.h>

#include <filesystem>

#include "Document/BackgroundTaskList.h"
#include "Foundation/ProcessUtils.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTaskSpec.h"
#include "Ingest/IngestTasks.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesApplication.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the copy thread: starting or running it does nothing, so no file is copied behind
// a test's back. The tests play the thread's part themselves with SetTaskPercent, AddCopiedFile,
// SetTaskFinished and the like, which fixes the moment of each change.
class IdleThread : public IngestCopyThreadInterface {
 public:
  void Start() override {}
  void operator()() override {}
};

// A task description with canned answers. Just the contact sheet mode and the source paths vary;
// mode 2, the default, opens no folder, so cases about other things leave the folder log empty.
class FakeTask : public IngestTaskSpec {
 public:
  explicit FakeTask(int mode = 2, std::vector<std::string> sources = {}) : m_mode(mode), m_sources(std::move(sources)) {}
  void GetSourcePaths(std::vector<std::string>& out) const override { out = m_sources; }
  bool UsesSequenceNumbers() const override { return false; }
  bool UnmountWhenDone() const override { return false; }
  int GetOpenContactSheetsMode() const override { return m_mode; }

 private:
  int m_mode;
  std::vector<std::string> m_sources;
};

// The tasks window kept in memory. Show, Hide, alerts and beeps append to one log, each entry with
// a trailing space, so a test compares both what happened and in which order. AskOKCancel agrees
// to everything, while AskStop answers with the `stop` field.
class UI : public IngestTasksUI {
 public:
  bool IsVisible() override { return visible; }
  void Show() override {
    visible = true;
    log += "show ";
  }
  void Hide() override {
    visible = false;
    log += "hide ";
  }
  // Adding and updating both store the row under its id, so `rows` holds the last state sent.
  // Reading `rows[id]` for an absent id creates an empty row; to test for absence use
  // `rows.count(id)`.
  void AddRow(const IngestTaskRow& row) override { rows[row.id] = row; }
  void SetRow(const IngestTaskRow& row) override { rows[row.id] = row; }
  void RemoveRow(uint32_t id) override { rows.erase(id); }
  void SelectRow(uint32_t id) override { selected = id; }
  uint32_t SelectedId() override { return selected; }
  std::string MessagesText() override { return pane; }
  void SetMessagesText(const std::string& text) override { pane = text; }
  bool AskOKCancel(const std::string&) override { return true; }
  bool AskStop(const std::string&) override { return stop; }
  void InfoAlert(const std::string& text) override { log += "alert(" + text + ") "; }
  void Beep() override { log += "beep "; }
  bool visible = false, stop = false;
  uint32_t selected = 0;
  std::map<uint32_t, IngestTaskRow> rows;
  std::string pane, log;
};

// Records folder requests, one line per call. A forced rescan reads "rescan at once", which keeps
// it apart from the ordinary, rate-limited one in comparisons.
class Folders : public IngestFolderActions {
 public:
  void Open(const std::string& folder) override { log += "open " + folder + "\n"; }
  void Rescan(const std::string& folder, bool force) override {
    log += (force ? "rescan at once " : "rescan ") + folder + "\n";
  }
  std::string log;
};

// Connects the process-wide task registry to a window, folder actions and clock that live in the
// fixture. GoogleTest builds a new fixture for each case, so what SetUp installs has to be taken
// out again in TearDown, or the registry would keep pointers into a destroyed object.
class IngestTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CIngestTasksDialog::SetUI(&ui);
    SetIngestFolderActions(&folders);
    // Time stands still unless a case assigns `now`, so intervals are tested without waiting.
    CIngestTasksDialog::SetClock([this] { return now; });
    GetApplicationSettings() = ApplicationSettings();
    // Task ids are process-wide; each case numbers from the first again.
    ASSERT_TRUE(CIngestTasksDialog::ResetTaskIdsForTesting());
  }
  // The dialog is destroyed first, while the window and the folder actions it may still call are
  // installed; the pointers are cleared after that.
  void TearDown() override {
    CIngestTasksDialog::DestroyTasksDialog();
    CIngestTasksDialog::SetUI(nullptr);
    SetIngestFolderActions(nullptr);
    CIngestTasksDialog::SetClock(nullptr);
  }
  uint32_t Start(int mode = 2, std::vector<std::string> sources = {}) {
    return CIngestTasksDialog::StartIngestTask(new IdleThread, std::make_shared<FakeTask>(mode, sources), KIVPrefs());
  }
  UI ui;
  Folders folders;
  time_t now = 100;
};

TEST_F(IngestTasksTest, IdsCountFrom1000AndFinishedTasksSayHowTheyEnded) {
  // The count is a process-wide global, so the case measures the change from its starting value
  // and does not assume zero.
  const int running = RunningIngestCount;
  const uint32_t a = Start(), b = Start(), c = Start();
  EXPECT_EQ(a, 1000u);
  EXPECT_EQ(b, 1001u);
  EXPECT_EQ(c, 1002u);
  EXPECT_EQ(ui.rows[c].status, 0);  // no square before the first refresh
  EXPECT_EQ(RunningIngestCount, running + 3);
  AddTaskError(b, "one");
  for (int i = 0; i < 3; ++i) AddTaskError(c, "three");
  // Rows are refreshed by the timer step, not by the setters. The statuses seen here are 3 while
  // running, 1 when finished without errors and 2 when finished with errors.
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(ui.rows[a].status, 3);
  for (uint32_t id : {a, b, c}) SetTaskFinished(id, true);
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(ui.rows[a].text, "Ingest complete.");
  EXPECT_EQ(ui.rows[a].status, 1);
  EXPECT_EQ(ui.rows[b].text, "Ingest complete. (1 error)");
  EXPECT_EQ(ui.rows[b].status, 2);
  EXPECT_EQ(ui.rows[c].text, "Ingest complete. (3 errors)");
  EXPECT_EQ(RunningIngestCount, running);
  // A percentage above the range is clamped: 250 reads back as 100.
  SetTaskPercent(a, 250);
  EXPECT_EQ(CIngestTasksDialog::GetTaskPercent(a), 100);
  AddTaskMessage(9999, "nobody");  // an unknown id does nothing
  EXPECT_FALSE(IsTaskCancelled(9999));
}

// Two tasks run and finish one after the other, so each setting is seen both while another task
// still runs and when the last one ends. Setting 3, for instance, gives a beep after the first and
// shows the window after the second.
TEST_F(IngestTasksTest, TheShowHideTableActsWhenTasksFinish) {
  struct Case {
    int index;
    bool visibleBefore;
    const char* afterFirst;
    const char* afterSecond;
  } cases[] = {
      {0, false, "beep ", "beep "},
      {1, true, "beep ", "hide beep "},
      {2, false, "show beep ", "show beep "},
      {3, false, "beep ", "show beep "},
      {4, false, "alert(Attention: an Ingest task just completed.) show beep ",
       "alert(Attention: an Ingest task just completed.) show beep "},
      {5, false, "beep ", "alert(Attention: all Ingest tasks are complete.) show beep "},
  };
  for (const Case& c : cases) {
    GetApplicationSettings().autoHideIngestTasksDialog = c.index;
    GetApplicationSettings().alwaysShowIngestTasksDialog = false;
    const uint32_t first = Start(), second = Start();
    // Set after both tasks have started, so that whatever starting does to the window cannot
    // change the case's initial state.
    ui.visible = c.visibleBefore;
    CIngestTasksDialog::TimerStep();
    // Drops what the step with two running tasks logged; the comparison then covers the effects of
    // finishing alone.
    ui.log.clear();
    SetTaskFinished(first, true);
    CIngestTasksDialog::TimerStep();
    EXPECT_EQ(ui.log, c.afterFirst) << c.index;
    ui.log.clear();
    SetTaskFinished(second, true);
    CIngestTasksDialog::TimerStep();
    EXPECT_EQ(ui.log, c.afterSecond) << c.index;
    // Empties the registry for the next setting. A leftover task would count when deciding whether
    // the last one has finished.
    CIngestTasksDialog::OnCleanup();
    EXPECT_EQ(CIngestTasksDialog::TaskCount(), 0u);
  }
}

TEST(IngestFinishedTextTest, SaysHowManyFilesWereCopiedAndHowManyWereNot) {
  struct Case {
    int errors, copied, notCopied;
    const char* text;
  };
  // With copied at -1 the text gives no file counts, even when there are errors. Otherwise the
  // total is the sum, as in 44 + 256 = 300, and it sets the singular: 0 + 1 gives "0 of 1 file".
  // Errors with nothing left over drop the "of" part: "20 files copied (1 error)".
  const Case cases[] = {
      {0, -1, 0, "Ingest complete."},
      {1, -1, 0, "Ingest complete. (1 error)"},
      {3, -1, 0, "Ingest complete. (3 errors)"},
      {0, 0, 0, "Ingest complete."},
      {0, 300, 0, "Ingest complete."},
      {1, 44, 256, "Ingest ended: 44 of 300 files copied, 256 not copied (1 error)"},
      {2, 0, 1, "Ingest ended: 0 of 1 file copied, 1 not copied (2 errors)"},
      {0, 5, 2, "Ingest ended: 5 of 7 files copied, 2 not copied"},
      {1, 20, 0, "Ingest ended: 20 files copied (1 error)"},
      {1, 1, 0, "Ingest ended: 1 file copied (1 error)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IngestFinishedText(c.errors, c.copied, c.notCopied), c.text)
        << c.errors << " " << c.copied << " " << c.notCopied;
}

TEST_F(IngestTasksTest, AFinishedTaskWithFilesLeftSaysHowManyInItsRowAndTheTasksPane) {
  const uint32_t id = Start();
  AddTaskError(id, "Error copying: /card/IMG_0045.JPG to: /dest/IMG_0045.JPG (the source volume is gone)");
  // The counts are in place before the task is marked finished, so the step that composes the
  // final text already has them.
  SetTaskFileCounts(id, 44, 256);
  SetTaskFinished(id, true);
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(ui.rows[id].text, "Ingest ended: 44 of 300 files copied, 256 not copied (1 error)");
  EXPECT_EQ(ui.rows[id].status, 2);
  std::vector<SKTaskInfo> panel;
  // The panel must show the same sentence as the window's row. Expecting exactly one entry also
  // relies on earlier cases having removed theirs.
  SKTasks::GetTasks(&panel);
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_EQ(panel[0].text, ui.rows[id].text);
  EXPECT_EQ(panel[0].statusColor, kSKTaskColorFailed);
}

// Moves the clock by hand through one task: the folder opens at 100, rescans at 101, holds the
// next request back at 104 and carries it out at 107. Opening does not start the five second wait,
// since the rescan one second later goes through.
TEST_F(IngestTasksTest, FoldersOpenOnceAndRescanAtMostEveryFiveSeconds) {
  ASSERT_EQ(KIVInit(), 0);
  const std::string folder = sktest::MakeTempDir("dest") + "/";
  for (int i = 1; i <= 4; ++i) fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), folder + std::to_string(i) + ".jpg");
  sktest::WriteFile(folder + "notes.txt", "not an image");
  const std::string other = sktest::MakeTempDir("other") + "/";
  sktest::WriteFile(other + "notes.txt", "not an image");

  // Mode 0: while the task runs.
  const uint32_t id = Start(0);
  AddCopiedFile(id, folder + "1.jpg");
  AddCopiedFile(id, other + "notes.txt");  // no image: its folder never opens
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(folders.log, "open " + folder + "\n");
  folders.log.clear();
  now = 101;
  AddCopiedFile(id, folder + "2.jpg");
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(folders.log, "rescan " + folder + "\n");
  folders.log.clear();
  now = 104;
  // Three seconds after the last rescan, so nothing is logged, yet the request has to be
  // remembered.
  AddCopiedFile(id, folder + "3.jpg");
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(folders.log, "");
  now = 107;
  // No file was added since the previous step: this rescan is the postponed one, now six seconds
  // after the last.
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(folders.log, "rescan " + folder + "\n");
  folders.log.clear();
  // The clock still reads 107, the time of the last rescan, so the final one has to ignore the
  // five second limit.
  SetTaskFinished(id, true);
  CIngestTasksDialog::TimerStep();
  // Once more at the end, at once: the sheet shows every copy when the task says it is complete.
  EXPECT_EQ(folders.log, "rescan at once " + folder + "\n");

  // Mode 1: only once finished; mode 2: never.
  folders.log.clear();
  // Both tasks report the same file. The single "open" at the end therefore belongs to the mode 1
  // task, and the mode 2 task adds nothing to the log.
  const uint32_t later = Start(1), never = Start(2);
  AddCopiedFile(later, folder + "4.jpg");
  AddCopiedFile(never, folder + "4.jpg");
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(folders.log, "");
  SetTaskFinished(later, true);
  SetTaskFinished(never, true);
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(folders.log, "open " + folder + "\nrescan at once " + folder + "\n");
}

TEST_F(IngestTasksTest, CancelledTasksStayCancelledAndNoKeepsThemRunning) {
  const uint32_t id = Start(2, {"/media/card"});
  // The source itself was given; a folder below it counts as busy too.
  EXPECT_TRUE(CIngestDialog::IsBusyPath("/media/card/DCIM"));
  ui.selected = id;
  // Answering no must leave the task neither cancelled nor paused.
  ui.stop = false;
  CIngestTasksDialog::OnAbort();
  EXPECT_FALSE(IsTaskCancelled(id));
  EXPECT_FALSE(IsTaskPaused(id));
  ui.stop = true;
  CIngestTasksDialog::OnAbort();
  EXPECT_TRUE(IsTaskCancelled(id));
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(ui.rows[id].text, "Ingest was cancelled");
  // A copy thread may still report after the cancel. Its text must not replace "Ingest was
  // cancelled", neither now nor once the task finishes.
  SetTaskStatusText(id, "Copying...");
  SetTaskFinished(id, true);
  CIngestTasksDialog::OnCleanup();  // not done until the next step
  EXPECT_EQ(CIngestTasksDialog::TaskCount(), 1u);
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(ui.rows[id].text, "Ingest was cancelled");
  EXPECT_EQ(ui.rows[id].status, 2);
  EXPECT_FALSE(CIngestDialog::IsBusyPath("/media/card/DCIM"));
  // Cleanup has to tell the two apart: the finished, cancelled task loses its row, the running one
  // keeps it.
  const uint32_t running = Start();
  CIngestTasksDialog::OnCleanup();
  EXPECT_EQ(CIngestTasksDialog::TaskCount(), 1u);
  EXPECT_EQ(ui.rows.count(id), 0u);
  EXPECT_EQ(ui.rows.count(running), 1u);
  SetTaskFinished(running, true);
}

TEST_F(IngestTasksTest, EachTaskKeepsAnEntryInTheTasksPanel) {
  // Finds an Ingest entry by key, or the first one when the key is empty. If there is none it
  // returns a default SKTaskInfo with an empty key, which is how the end of the case recognises
  // that cleanup removed the entry.
  auto entry = [](std::string key) {
    std::vector<SKTaskInfo> tasks;
    SKTasks::GetTasks(&tasks);
    for (const SKTaskInfo& t : tasks)
      if (t.kind == "Ingest" && (key.empty() || t.key == key)) return t;
    return SKTaskInfo();
  };
  const uint32_t id = Start();
  CIngestTasksDialog::TimerStep();  // the first refresh fills the entry
  const std::string key = entry("").key;
  ASSERT_FALSE(key.empty());
  SetTaskStatusText(id, "Copying 'IMG_0001.JPG' to '100CAMRA/IMG_0001.JPG'...");
  SetTaskPercent(id, 40);
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(entry(key).text, "Copying 'IMG_0001.JPG' to '100CAMRA/IMG_0001.JPG'...");
  EXPECT_EQ(entry(key).statusColor, kSKTaskColorRunning);
  EXPECT_EQ(entry(key).barPercentages[0], 40);
  ui.visible = false;
  // The panel also serves other owners, so a double click on a foreign key must not bring up the
  // ingest window.
  SKTasks::TaskDoubleClicked("someone else's key");
  EXPECT_FALSE(ui.visible);
  SKTasks::TaskDoubleClicked(key);
  EXPECT_TRUE(ui.visible);
  SetTaskFinished(id, true);
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(entry(key).statusColor, kSKTaskColorFinished);
  CIngestTasksDialog::OnCleanup();
  EXPECT_TRUE(entry(key).key.empty());
}

TEST_F(IngestTasksTest, AFinishedVolumeGetsItsMessageAndLeavesTheBusySet) {
  const uint32_t id = Start(2, {"/media/card/"});
  // Reported before the volume is finished, this turns that volume's closing message into the
  // warning.
  AddErrorVolume(id, "/media/other/");
  AddFinishedVolume(id, "/media/card/");
  AddFinishedVolume(id, "/media/other/");
  SetTaskFinished(id, true);
  // The messages pane follows the selected task, so the comparison with `ui.pane` below needs this
  // selection.
  ui.selected = id;
  CIngestTasksDialog::TimerStep();
  // Being marked finished is not enough: with two volumes queued the task becomes done on the
  // second step. The volume added last comes first in the messages.
  EXPECT_FALSE(CIngestTasksDialog::IsTaskDone(id));  // one volume per step
  CIngestTasksDialog::TimerStep();
  EXPECT_TRUE(CIngestTasksDialog::IsTaskDone(id));
  EXPECT_EQ(CIngestTasksDialog::GetTaskMessages(id),
            "Warning: Finished copying from volume \"/media/other/\", but there were errors.\r\n"
            "Finished copying from volume \"/media/card/\".\r\n");
  CIngestTasksDialog::TimerStep();
  EXPECT_EQ(ui.pane, CIngestTasksDialog::GetTaskMessages(id));
  // The source was given with a trailing slash and is asked for without one; both spellings have
  // to match the same volume.
  EXPECT_FALSE(CIngestDialog::IsBusyPath("/media/card"));
}

}  // namespace
