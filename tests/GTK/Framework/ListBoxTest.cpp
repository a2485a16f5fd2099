/*
 * Drives a list box through its control interface and checks the answers together with the rows
 * its tree view really shows. Most tests create the list on a fresh host window, add strings and
 * then look at counts, row numbers or the selection. The width test replaces the data source's
 * clock, so that it decides itself when a burst of additions is over. The last test records the
 * reports sent to an action handler and checks which changes stay silent.
 */
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Framework/SKFrameworkLogSink.h"

namespace {

using sktest::ActionRecorder;
using sktest::ControlHost;

// Reads the rows from the model behind the tree view, in display order, so a test sees sorting and
// repaired text as the user would.
std::vector<std::string> Shown(CListBox& list) {
  std::vector<std::string> rows;
  const auto& columns = list.DataSource().GetColumns();
  for (const Gtk::TreeRow& row : list.Table()->get_model()->children()) rows.push_back(Glib::ustring(row[columns.text]));
  return rows;
}

TEST(ListBoxTest, BuiltInAScrollerAtItsFrame) {
  ControlHost host(true);
  CListBox list;
  // The right and bottom edges of the frame count as part of it: 209 - 10 + 1 = 200 wide and 119 -
  // 20 + 1 = 100 high, as checked below.
  EXPECT_EQ(list.Create(kControlStyleVisible, {10, 20, 209, 119}, &host.wnd, 6), 1);
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(list.GetView().AsWidget());
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->get_parent(), &host.fixed);
  EXPECT_EQ(list.Table()->get_parent(), scroller);
  int width = 0, height = 0;
  scroller->get_size_request(width, height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  EXPECT_EQ(list.GetDlgCtrlID(), 6u);
  EXPECT_FALSE(list.Table()->get_headers_visible());
  EXPECT_TRUE(list.Table()->get_enable_search());
  EXPECT_EQ(scroller->get_shadow_type(), Gtk::SHADOW_NONE) << "no border in the dark look";
}

// The answer of a sorted AddString is the new count less one, not the row where the string went:
// "c" answers 2 but stands in row 1. A caller can't use it to address the new item.
TEST(ListBoxTest, SortedAddStringAnswersCountMinusOne) {
  ControlHost host;
  CListBox sorted;
  sorted.Create(LBS_SORT | kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 1);
  EXPECT_EQ(sorted.AddString("b"), 0);
  EXPECT_EQ(sorted.AddString("d"), 1);
  EXPECT_EQ(sorted.AddString("c"), 2);
  EXPECT_EQ(Shown(sorted), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(sorted.AddString("B"), 3);
  // Strings that differ only in case are both kept, the capital first.
  EXPECT_EQ(Shown(sorted), (std::vector<std::string>{"B", "b", "c", "d"}));
  // Bad UTF-8 is repaired, not refused.
  EXPECT_EQ(sorted.AddString("x\xFFy"), 4);
  std::string text;
  EXPECT_EQ(sorted.GetText(4, text), 3);
  EXPECT_EQ(text, "x?y");
}

TEST(ListBoxTest, NullTextIsRefusedAndLogged) {
  ControlHost host;
  CListBox list;
  list.Create(kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 1);
  // The sink is set for this one call and taken out again at once, so later messages don't reach
  // the capture.
  SKSetFrameworkLogSink(&sktest::LogCapture::Sink);
  EXPECT_EQ(list.AddString(nullptr), -1);
  SKSetFrameworkLogSink(nullptr);
  EXPECT_TRUE(sktest::LogCapture::Contains("CListBox::AddString() was passed a NULL string."));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(ListBoxTest, FindStringExactIgnoresCaseAndWraps) {
  ControlHost host;
  CListBox list;
  list.Create(kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 1);
  for (const char* item : {"Rome", "Paris", "Oslo", "paris"}) list.AddString(item);
  struct Row {
    // The search begins in the row after start, runs past the end to the top and tries the start
    // row last. With "paris" in rows 1 and 3, start 1 finds 3 and start 3 wraps to 1; start 2
    // finds "Oslo" in row 2 itself. A part of an item, such as "Pari", is no match.
    int start;
    const char* text;
    int found;
  } rows[] = {{-1, "PARIS", 1}, {1, "PARIS", 3}, {3, "PARIS", 1}, {3, "rome", 0},
              {-1, "Pari", -1}, {2, "oslo", 2}, {-1, "", -1}};
  for (const Row& row : rows) EXPECT_EQ(list.FindStringExact(row.start, row.text), row.found) << row.start << row.text;
}

TEST(ListBoxTest, FindsTheLastOf70000Items) {
  ControlHost host;
  CListBox list;
  list.Create(kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 1);
  // Row 69999 lies beyond 65535, so a row number cut to 16 bits on the way would give a wrong
  // answer here.
  for (int i = 0; i < 69999; ++i) list.AddString("item");
  EXPECT_EQ(list.AddString("Last"), 69999);
  EXPECT_EQ(list.FindStringExact(-1, "last"), 69999);
  EXPECT_EQ(list.FindStringExact(69999, "LAST"), 69999);
}

TEST(ListBoxTest, SelectionOperations) {
  ControlHost host;
  CListBox list;
  list.Create(LBS_MULTIPLESEL | kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 1);
  for (int i = 0; i < 9; ++i) list.AddString(std::to_string(i).c_str());
  // The rows are selected out of order, yet GetSelItems and GetCurSel answer in row order.
  for (int row : {7, 1, 4}) EXPECT_EQ(list.SetSel(row, true), 0);
  int items[3] = {-1, -1, -1};
  // Room for two of the three selected rows: the answer is the number written, and the third slot
  // keeps its -1.
  EXPECT_EQ(list.GetSelItems(2, items), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 4);
  EXPECT_EQ(items[2], -1);
  EXPECT_EQ(list.GetSelCount(), 3);
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_TRUE(list.GetSel(4));
  list.SetSel(4, false);
  EXPECT_FALSE(list.GetSel(4));
  // Row -1 stands for the whole list.
  list.SetSel(-1, true);
  EXPECT_EQ(list.GetSelCount(), 9);
  list.SetSel(-1, false);
  EXPECT_EQ(list.GetSelCount(), 0);
  EXPECT_EQ(list.SetCurSel(5), 0);
  list.SetSel(6, true);
  // SetCurSel drops the earlier selection, here rows 5 and 6, even in a multiple-selection list;
  // -1 leaves nothing selected.
  EXPECT_EQ(list.SetCurSel(2), 0);
  EXPECT_EQ(list.GetSelCount(), 1);
  EXPECT_EQ(list.SetCurSel(-1), 0);
  EXPECT_EQ(list.GetCurSel(), -1);

  list.SetSel(2, true);
  list.SetSel(5, true);
  // Rows 2 and 5 go together. Removing row 2 first and then row 5 by number would take out "6"
  // instead of "5".
  list.DeleteSelectedItems();
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"0", "1", "3", "4", "6", "7", "8"}));
  EXPECT_EQ(list.GetSelCount(), 0);
  // Seven rows are left, so 7 is one past the end. A successful delete answers the count that
  // remains, 6.
  EXPECT_EQ(list.DeleteString(static_cast<uint32_t>(-1)), -1);
  EXPECT_EQ(list.DeleteString(7), -1);
  EXPECT_EQ(list.DeleteString(0), 6);
  std::string text = "kept";
  EXPECT_EQ(list.GetText(6, text), -1);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(list.GetTopIndex(), 0);
  // After the delete the last row is 5; row numbers outside the list give empty text.
  EXPECT_EQ(list.DataSource().ObjectValueForRow(6), "");
  EXPECT_EQ(list.DataSource().ObjectValueForRow(-1), "");
  list.ResetContent();
  EXPECT_EQ(list.GetTopIndex(), -1);
}

TEST(ListBoxTest, OneWidthComputationPerBurst) {
  ControlHost host;
  CListBox list;
  double now = 1000.0;
  list.DataSource().SetClock([&now] { return now; });
  list.Create(kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 1);
  CListBoxDataSource& source = list.DataSource();
  int before = source.SizeUpdateCount();
  // Each addition comes 0.001 s after the one before and the timer is fired after it, so the wait
  // starts again before it can run out.
  for (int i = 0; i < 200; ++i) {
    list.AddString(i == 150 ? "a much longer item than all the others in this list" : "short");
    now += 0.001;
    source.FireUpdateSizesTimer();
  }
  EXPECT_EQ(source.SizeUpdateCount(), before) << "nothing is measured while the burst goes on";
  // The last addition is now 0.051 s old, which is still too early; with the next step it is 0.111
  // s old and the sizes are measured. Firing again measures nothing more.
  now += 0.05;
  source.FireUpdateSizesTimer();
  EXPECT_EQ(source.SizeUpdateCount(), before);
  now += 0.06;
  source.FireUpdateSizesTimer();
  source.FireUpdateSizesTimer();
  sktest::PumpEvents(150);  // the real timer reads the same clock
  EXPECT_EQ(source.SizeUpdateCount(), before + 1);
  // A negative time means that no measurement is waiting.
  EXPECT_LT(source.UpdateTime(), 0);
  Gtk::TreeViewColumn* column = list.Table()->get_column(0);
  int longWidth = column->get_fixed_width();
  // The scroller is 100 wide, so a column wider than 97 has taken its width from the long item.
  EXPECT_GT(longWidth, 100 - 3);

  // Emptying measures at once; an empty list stays as wide as its scroller - 3.
  list.ResetContent();
  EXPECT_EQ(source.SizeUpdateCount(), before + 2);
  EXPECT_EQ(column->get_fixed_width(), 97);
}

TEST(ListBoxTest, ReportsSelectionAndDoubleClick) {
  ControlHost host;
  ActionRecorder recorder;
  CListBox list, sorted;
  list.Create(kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 8);
  for (const char* item : {"a", "b", "c"}) list.AddString(item);
  list.SetWindowActionCallbackHandler(&recorder);
  Gtk::TreeView* table = list.Table();
  Gtk::TreeModel::Path row1;
  row1.push_back(1);
  // Selecting through the view's own selection is reported as a user's choice would be.
  table->get_selection()->select(row1);  // a click on a new row
  table->row_activated(row1, *table->get_column(0));  // a double click
  EXPECT_EQ(recorder.reports, (std::vector<std::pair<uint32_t, int>>{{8, WA_SELCHANGE}, {8, WA_DBLCLK}}));
  // Re-sorting the rows keeps the selected row number and reports nothing.
  sorted.Create(LBS_SORT | kControlStyleVisible, {0, 0, 99, 99}, &host.wnd, 9);
  sorted.AddString("m");
  sorted.AddString("z");
  sorted.SetCurSel(1);
  sorted.SetWindowActionCallbackHandler(&recorder);
  // "a" pushes "m" to row 1 and "z" to row 2. The selection stays at row 1 and so passes from "z"
  // to "m", without a report.
  sorted.AddString("a");
  EXPECT_EQ(sorted.GetCurSel(), 1);
  EXPECT_EQ(recorder.reports.size(), 2u);
  list.ClearWindowActionCallbackHandler();
  table->row_activated(row1, *table->get_column(0));
  EXPECT_EQ(recorder.reports.size(), 2u);
}

}  // namespace
