// The background task list: records, their order, the coalesced notification at
// the timer tick, the panel model and the row layout.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Document/BackgroundTaskList.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtilsCommon.h"

namespace {

// The panel reaches its table through these two calls, so a panel can be tested without a widget.
// Clearing hasWindow plays a panel that is not on screen, and reloads counts the redraws a tick
// causes.
struct FakeTable : SKTasksTableView {
  bool hasWindow = true;
  int reloads = 0;
  bool HasWindow() override { return hasWindow; }
  void ReloadTable() override { ++reloads; }
};

class TasksTest : public ::testing::Test {
 protected:
  void TearDown() override {
    AppUtils::ApplicationTimerTick();  // drain what the test left queued
    // This comes after the tick, so a queued notification is delivered while the list it belongs
    // to still exists. The list is then dropped and the next test starts from an empty one.
    SKTasks::Shutdown();
  }
};

// Keeps the order GetTasks returns, so comparing the result checks the order of the rows as well
// as which tasks exist.
std::vector<std::string> Keys() {
  std::vector<SKTaskInfo> tasks;
  SKTasks::GetTasks(&tasks);
  std::vector<std::string> keys;
  for (const auto& t : tasks) keys.push_back(t.key);
  return keys;
}

}  // namespace

TEST_F(TasksTest, AddUpdateRemoveKeepNewestFirst) {
  // AddTask writes the new task's key into the string it is passed; that key is the handle for
  // later updates and removal.
  std::string a, b, c;
  SKTasks::AddTask(a);
  SKTasks::AddTask(b);
  SKTasks::AddTask(c);
  EXPECT_EQ(a.size(), 38u);
  EXPECT_NE(a, b);
  EXPECT_EQ(Keys(), (std::vector<std::string>{c, b, a}));

  std::vector<SKTaskInfo> tasks;
  SKTasks::GetTasks(&tasks);
  EXPECT_EQ(tasks[0].statusColor, 0u);
  // A new task has one bar at zero. The -1 in the other two slots means no bar there, as the {0,
  // -1, -1} case of BarsByCount shows.
  EXPECT_EQ(tasks[0].barPercentages[0], 0);
  EXPECT_EQ(tasks[0].barPercentages[1], -1);
  EXPECT_EQ(tasks[0].barPercentages[2], -1);
  EXPECT_TRUE(tasks[0].text.empty() && tasks[0].kind.empty());

  SKTaskInfo info(b);
  info.kind = "Upload";
  info.text = "3 of 10";
  info.statusColor = kSKTaskColorRunning;
  info.barPercentages[0] = 30;
  // The record is found by its key and changed in place. The list stays c, b, a, so b is still at
  // index 1 below.
  SKTasks::UpdateTask(info);
  SKTaskInfo stranger("{not-a-task}");
  SKTasks::UpdateTask(stranger);  // unknown key: nothing added
  SKTasks::GetTasks(&tasks);
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[1].text, "3 of 10");
  EXPECT_EQ(tasks[1].kind, "Upload");
  EXPECT_EQ(tasks[1].statusColor, kSKTaskColorRunning);
  EXPECT_EQ(tasks[1].barPercentages[0], 30);

  SKTasks::RemoveTask(b);
  SKTasks::RemoveTask("{gone}");
  EXPECT_EQ(Keys(), (std::vector<std::string>{c, a}));
}

TEST_F(TasksTest, ChangesReachPanelsOncePerTick) {
  FakeTable table, hidden;
  hidden.hasWindow = false;
  SKTasksPanel panel(&table), hiddenPanel(&hidden);
  std::string key;
  SKTasks::AddTask(key);
  SKTaskInfo info(key);
  for (int i = 0; i < 10; ++i) {
    // The last pass stores 9 * 10 = 90, the value the panel must show. The nine before it may
    // never reach a panel.
    info.barPercentages[0] = i * 10;
    SKTasks::UpdateTask(info);
  }
  EXPECT_EQ(table.reloads, 0);  // nothing before the tick
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(table.reloads, 1);
  EXPECT_EQ(hidden.reloads, 0);
  ASSERT_EQ(panel.NumberOfRows(), 1);
  EXPECT_EQ(panel.RowAt(0)->barPercentages[0], 90);
  EXPECT_EQ(panel.RowAt(1), nullptr);
  EXPECT_EQ(panel.RowAt(-1), nullptr);

  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(table.reloads, 1);  // no change, no reload

  // A remove of an unknown key still notifies; an unknown update does not.
  SKTasks::UpdateTask(SKTaskInfo("{unknown}"));
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(table.reloads, 1);
  SKTasks::RemoveTask("{unknown}");
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(table.reloads, 2);

  // After this the panel no longer follows the list: the removal below is a real change, yet the
  // count stays at 2.
  panel.WindowWillClose();
  SKTasks::RemoveTask(key);
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(table.reloads, 2);
}

TEST_F(TasksTest, DoubleClickTellsTheOwnerOfTheRow) {
  FakeTable table;
  SKTasksPanel panel(&table);
  std::string first, second;
  SKTasks::AddTask(first);
  SKTasks::AddTask(second);
  std::vector<std::string> clicked;
  // The handler writes to a local vector by reference, so it is disconnected by its id before the
  // test returns.
  int id = SKTasks::GetTaskDoubleClickedSignal()->Connect([&](const std::string& k) { clicked.push_back(k); });
  AppUtils::ApplicationTimerTick();
  panel.DoubleClick(1);  // the older task: rows are newest first
  // Two tasks fill rows 0 and 1, so this row and -1 lie just outside the range and must tell
  // nobody.
  panel.DoubleClick(2);
  panel.DoubleClick(-1);
  EXPECT_EQ(clicked, (std::vector<std::string>{first}));
  SKTasks::GetTaskDoubleClickedSignal()->Disconnect(id);
  // Row 0 is a valid row, so a count that stays at 1 shows that the disconnect worked.
  panel.DoubleClick(0);
  EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(TasksTest, ShutdownLeavesNothingBehind) {
  FakeTable table;
  // Held by pointer so that the panel can be destroyed at a chosen moment, after the list it was
  // connected to has gone.
  auto panel = std::make_unique<SKTasksPanel>(&table);
  std::string key;
  SKTasks::AddTask(key);
  SKTasks::Shutdown();  // the notification is still queued
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(table.reloads, 0);
  EXPECT_TRUE(Keys().empty());  // a new, empty list
  panel.reset();                // the old connection went with the old list
  std::string again;
  SKTasks::AddTask(again);
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(Keys(), (std::vector<std::string>{again}));
}

TEST_F(TasksTest, WorkerThreadsUpdateAndTheMainThreadIsTold) {
  std::atomic<bool> reloadedOnMain{true};
  struct MainCheck : SKTasksTableView {
    std::atomic<bool>* ok;
    int reloads = 0;
    bool HasWindow() override { return true; }
    void ReloadTable() override {
      ++reloads;
      if (!AppUtils::IsMainThread()) *ok = false;
    }
  } check;
  check.ok = &reloadedOnMain;
  SKTasksPanel panel(&check);
  std::vector<std::thread> workers;
  // Sized before the threads start, so each worker writes its own element and the vector never
  // reallocates under them.
  std::vector<std::string> keys(4);
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t, &keys] {
      SKTasks::AddTask(keys[t]);
      SKTaskInfo info(keys[t]);
      for (int i = 0; i <= 100; ++i) {
        info.barPercentages[0] = i;
        SKTasks::UpdateTask(info);
      }
    });
  // Ticks meanwhile: the one-shot lock is held while the tasks lock is taken.
  for (int i = 0; i < 50; ++i) AppUtils::ApplicationTimerTick();
  for (auto& w : workers) w.join();
  // Delivers the updates that came after the last of the fifty ticks. The joins must come first,
  // or a worker could still be short of 100.
  AppUtils::ApplicationTimerTick();
  EXPECT_TRUE(reloadedOnMain);
  ASSERT_EQ(panel.NumberOfRows(), 4);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(panel.RowAt(r)->barPercentages[0], 100);
}

TEST(TaskRowLayout, BarsByCount) {
  struct Case {
    int32_t bars[3];
    double h;
    size_t count;
    double barHeight;
    bool outline;
  };
  // A single bar takes the full half height, 18 of 36, with nothing off for a gap. At height 16
  // the half is 8, so three bars get trunc(8/3 + 0.5) - 1 = 2.
  const Case cases[] = {
      {{-1, -1, -1}, 36, 0, 0, false},
      {{0, -1, -1}, 36, 1, 18, true},
      {{40, 70, -1}, 36, 2, 8, true},   // trunc(18/2 + 0.5) - 1
      {{10, 20, 30}, 36, 3, 5, true},   // trunc(18/3 + 0.5) - 1
      {{10, 20, 30}, 16, 3, 2, false},  // 3 points or less: no outline
  };
  for (const Case& c : cases) {
    SKTaskRowLayout layout = SKTaskLayoutRow(10, 100, 240, c.h, c.bars);
    SCOPED_TRACE(c.count);
    EXPECT_EQ(layout.statusSquare.x, 14);
    EXPECT_EQ(layout.statusSquare.y, 100 + c.h / 2 - 12);
    EXPECT_EQ(layout.text.x, 46);
    EXPECT_EQ(layout.text.width, 200);
    ASSERT_EQ(layout.bars.size(), c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(layout.outlineBars, c.outline);
    // The stack starts above the row's middle and is cut to a whole number. At height 36 two bars
    // start at 100 + 18 - 3 = 115.
    const double top = static_cast<int>(100 + c.h / 2 - (c.count + 1));
    for (size_t j = 0; j < c.count; ++j) {
      EXPECT_EQ(layout.bars[j].height, c.barHeight);
      // Bars lie one point apart: two bars of height 8 sit at 115 and 124.
      EXPECT_EQ(layout.bars[j].y, top + j * (c.barHeight + 1));
      EXPECT_EQ(layout.bars[j].x, 46);
      EXPECT_DOUBLE_EQ(layout.barFillWidths[j], c.bars[j] / 100.0 * 200);
    }
  }
}

TEST(TaskRowLayout, StatusColourBytes) {
  double r, g, b;
  SKTaskStatusRGB(kSKTaskColorRunning, &r, &g, &b);
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(g, 1.0);
  EXPECT_EQ(b, 0.0);
  // Green is read from bits 16 to 23 (0xFF gives 1.0) and blue from the lowest byte (0x80 gives
  // 128 / 255).
  SKTaskStatusRGB(0x00FF0080u, &r, &g, &b);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(g, 1.0);
  EXPECT_DOUBLE_EQ(b, 128 / 255.0);
}
