// The background-task pane over the one task list: two panes (the browser's and
// the preview's) show the same rows, newest first; a progress update keeps the
// rows and redraws them, since a double-click needs both presses on one row; a
// pane whose window went stops following and, set up again, fills at once; a
// double-click tells the task's owner. The pane's box draws in the theme's colours.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <string>

#include "Document/BackgroundTaskList.h"
#include "Foundation/AppTimerWork.h"
#include "Source_GTK/Browser/TasksView.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class TasksViewTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void TearDown() override {
    AppUtils::ApplicationTimerTick();
    SKTasks::Shutdown();
  }
  // The timer tick that tells the views, as in the program.
  static void Tick() { AppUtils::ApplicationTimerTick(); }
};

}  // namespace

TEST_F(TasksViewTest, TwoPanesFollowOneListAndAnUpdateKeepsTheRows) {
  Gtk::Window browser, preview;
  TasksTabBox one, two;
  browser.add(one);
  preview.add(two);
  TasksView& a = one.tasksView();
  TasksView& b = two.tasksView();
  a.setupConnections();

  std::string key;
  SKTasks::AddTask(key);
  SKTaskInfo info(key);
  info.text = "Upload: 1 of 2";
  info.statusColor = kSKTaskColorRunning;
  info.barPercentages[0] = 10;
  SKTasks::UpdateTask(info);
  Tick();
  ASSERT_EQ(a.RowCount(), 1);
  EXPECT_EQ(a.RowView(0)->info().text, "Upload: 1 of 2");
  // Set up while the task runs: the row is there at once, before any tick.
  EXPECT_EQ(b.RowCount(), 0);
  b.setupConnections();
  ASSERT_EQ(b.RowCount(), 1);
  EXPECT_EQ(b.RowView(0)->info().key, key);

  // Progress: the same row objects, with the new state.
  Gtk::ListBoxRow* listRow = a.get_row_at_index(0);
  TaskRow* row = a.RowView(0);
  info.text = "Upload: 2 of 2";
  info.barPercentages[0] = 60;
  SKTasks::UpdateTask(info);
  Tick();
  EXPECT_EQ(a.get_row_at_index(0), listRow);
  EXPECT_EQ(a.RowView(0), row);
  EXPECT_EQ(row->info().barPercentages[0], 60);
  EXPECT_EQ(row->info().text, "Upload: 2 of 2");
  EXPECT_EQ(b.RowView(0)->info().text, "Upload: 2 of 2");

  // A second task: both panes, newest first.
  std::string second;
  SKTasks::AddTask(second);
  Tick();
  for (TasksView* view : {&a, &b}) {
    ASSERT_EQ(view->RowCount(), 2);
    EXPECT_EQ(view->RowView(0)->info().key, second);
    EXPECT_EQ(view->RowView(1)->info().key, key);
  }

  // A double-click on the older row tells its owner.
  std::string clicked;
  const int id = SKTasks::GetTaskDoubleClickedSignal()->Connect([&](const std::string& k) { clicked = k; });
  a.get_row_at_index(1)->activate();
  EXPECT_EQ(clicked, key);
  SKTasks::GetTaskDoubleClickedSignal()->Disconnect(id);

  // The preview's window went: its pane no longer follows, nor takes double-clicks;
  // set up again it shows the list as it is.
  b.handleWindowWillClose();
  EXPECT_FALSE(b.IsConnected());
  SKTasks::RemoveTask(second);
  Tick();
  EXPECT_EQ(a.RowCount(), 1);
  EXPECT_EQ(b.RowCount(), 2);
  clicked.clear();
  const int again = SKTasks::GetTaskDoubleClickedSignal()->Connect([&](const std::string& k) { clicked = k; });
  b.get_row_at_index(0)->activate();
  EXPECT_TRUE(clicked.empty());
  SKTasks::GetTaskDoubleClickedSignal()->Disconnect(again);
  b.setupConnections();
  ASSERT_EQ(b.RowCount(), 1);
  EXPECT_EQ(b.RowView(0)->info().key, key);
}

// The pane is a tab box: its list sits in the themed scroll view under a strip 21
// high, and on screen the rows lie on the pane's colour, not on a white list; a
// row clicked shows only in its text colour.
TEST_F(TasksViewTest, TheListLiesInTheThemedScrollViewUnderTheStrip) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SKThemeRegisterAtStartup(true);
  ASSERT_TRUE(SKThemeApplyStoredLook(true));
  Gtk::Window window;
  window.set_default_size(240, 100);
  TasksTabBox box;
  window.add(box);
  BackgroundBorderScrollView& scroll = box.scrollView();
  EXPECT_TRUE(box.tasksView().is_ancestor(scroll));
  EXPECT_EQ(scroll.backgroundColorName(), "PanelBackground");
  box.tasksView().setupConnections();
  std::string key;
  SKTasks::AddTask(key);
  SKTaskInfo info(key);
  info.text = "Upload: 1 of 2";
  info.barPercentages[0] = -1;  // no bars: only the text is drawn that bright
  SKTasks::UpdateTask(info);
  Tick();
  window.show_all();
  ASSERT_TRUE(sktest::PumpUntil([&] { return box.get_allocated_height() == 100; }, 5));
  EXPECT_EQ(box.childFrame(scroll), (SKBoxRect{0, 21, 240, 79}));

  TaskRow* row = box.tasksView().RowView(0);
  ASSERT_NE(row, nullptr);
  const int panel = 43, strip = 76;  // grey 0.17 and 0.3
  int shownStrip = -1, belowRows = -1, besideText = -1, text = -1;
  auto brightestText = [row] {
    int brightest = 0;
    for (int y = 0; y < row->get_allocated_height(); ++y)
      for (int x = 36; x < row->get_allocated_width() / 2; ++x) brightest = std::max(brightest, sktest::ShownGreen(*row, x, y));
    return brightest;
  };
  box.tasksView().unselect_all();
  EXPECT_TRUE(sktest::PumpUntil([&] {
    shownStrip = sktest::ShownGreen(box, 200, 2);
    belowRows = sktest::ShownGreen(scroll, scroll.get_allocated_width() / 2, scroll.get_allocated_height() - 4);
    besideText = sktest::ShownGreen(*row, row->get_allocated_width() - 3, 2);
    text = brightestText();
    return shownStrip == strip && belowRows == panel && besideText == panel && text > 210;
  }, 10)) << shownStrip << ", " << belowRows << ", " << besideText << ", text " << text;

  // Clicked: no highlight behind the row, its text in the chosen colour (grey 0.7, not 0.9).
  window.present();
  ASSERT_TRUE(sktest::ClickAt(*row, row->get_allocated_width() - 10, row->get_allocated_height() / 2));
  EXPECT_TRUE(sktest::PumpUntil([&] { return box.tasksView().get_row_at_index(0)->is_selected(); }, 5));
  EXPECT_TRUE(sktest::PumpUntil([&] {
    besideText = sktest::ShownGreen(*row, row->get_allocated_width() - 3, 2);
    text = brightestText();
    return besideText == panel && text > 150 && text < 186;
  }, 10)) << besideText << ", text " << text;

  // Too low for its strip: the list gets no height.
  Gtk::Allocation low = box.get_allocation();
  low.set_height(10);
  box.size_allocate(low);
  EXPECT_EQ(box.childFrame(scroll), (SKBoxRect{0, 10, 240, 0}));
  SKThemeRegistry::Clear();
}
