/*
 * Tests a table of text rows that keeps its own list of items and shows them through a tree model.
 * The tests compare the two: the items say what is stored, the model what is on screen, and they
 * differ on purpose while reloads are off or when bad text is repaired. Changes arrive through the
 * control object, through drops built from a drag payload, and through editing a cell. The cell
 * editing tests need the host window shown, since a cell can't be edited before that.
 */
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CMultiColumnTextTable.h"

namespace {

using Row = std::vector<std::string>;
using sktest::ControlHost;

// A table of `columns` columns in a scroller of the host, with rows "<prefix><i>".
struct Table {
  // The widgets are managed, so they belong to their containers in the host, and view is a plain
  // pointer that must not be used after the host is gone. Declaring the Table after its
  // ControlHost gives that order.
  Table(ControlHost& host, int columns, int rows, const std::string& prefix = "r") {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    view = Gtk::manage(new MultiColumnTextTable(columns));
    scroller->add(*view);
    scroller->set_size_request(300, 150);
    host.fixed.put(*scroller, 0, 0);
    scroller->show_all();
    wnd.Attach(SKNativeObject(view));
    wnd.SetColumnCount(static_cast<uint32_t>(columns));
    // Fills a row with the same string in its columns: row 1 of two columns is {"r1", "r1"}.
    for (int i = 0; i < rows; ++i) wnd.AddItem(Row(static_cast<size_t>(columns), prefix + std::to_string(i)));
  }
  // The first string of every row, as the table shows it.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const Gtk::TreeRow& row : view->get_model()->children()) {
      Glib::ustring text;
      row.get_value(0, text);
      out.push_back(text);
    }
    return out;
  }
  // The first string of the stored items, whether or not the table has been reloaded. Compare with
  // Shown() to find out if the screen follows. A row must have at least one string.
  std::vector<std::string> Firsts() const {
    std::vector<std::string> out;
    for (const Row& row : view->items()) out.push_back(row.front());
    return out;
  }
  MultiColumnTextTable* view;
  CMultiColumnTextTable wnd;
};

TEST(MultiColumnTextTableTest, ColumnCountKeepsMatchingHeadersOnly) {
  ControlHost host;
  Table table(host, 6, 0);
  // Two headers match two columns and stay. When six columns are asked for, the two don't match
  // and are replaced as a whole, not filled up: "Name" becomes "Column 0".
  table.wnd.m_headers = {"Name", "Identifier"};
  table.wnd.SetColumnCount(2);
  EXPECT_EQ(table.wnd.m_headers, (std::vector<std::string>{"Name", "Identifier"}));
  EXPECT_EQ(table.view->get_column(0)->get_title(), "Name");
  EXPECT_EQ(table.view->get_column(1)->get_title(), "Identifier");
  table.wnd.m_headers = {"Name", "Identifier"};
  table.wnd.SetColumnCount(6);
  const std::vector<std::string> made = {"Column 0", "Column 1", "Column 2", "Column 3", "Column 4", "Column 5"};
  EXPECT_EQ(table.wnd.m_headers, made);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(table.view->get_column(i)->get_title(), made[static_cast<size_t>(i)]);
  table.wnd.SetColumnCount(0);
  EXPECT_TRUE(table.wnd.m_headers.empty());
}

TEST(MultiColumnTextTableTest, RowsGoInOnlyWithOneStringPerColumn) {
  ControlHost host;
  Table table(host, 2, 0);
  table.wnd.AddDefaultItem();
  // Rows of one or three strings don't fit two columns and are dropped without a message to the
  // caller.
  table.wnd.AddItem({"a"});
  table.wnd.AddItem({"a", "b", "c"});
  table.wnd.InsertItem({"x", "y"}, 0);
  // The rows before this are x and Default. "p" goes in at 1, the refused row would have had 2,
  // and "s" goes in at 3, which gives x, p, Default, s.
  table.wnd.InsertItems({{"p", "q"}, {"bad"}, {"s", "t"}}, 1);
  // The list starts with one entry to show that GetAllItems appends and does not clear it.
  std::vector<Row> all = {{"kept"}};
  table.wnd.GetAllItems(all);
  // The refused row keeps its place in the count: "s" goes in at 1 + 2.
  EXPECT_EQ(all, (std::vector<Row>{{"kept"}, {"x", "y"}, {"p", "q"}, {"Default", "Default"}, {"s", "t"}}));
  EXPECT_EQ(table.Shown(), (std::vector<std::string>{"x", "p", "Default", "s"}));
  Row row;
  table.wnd.GetItem(row, 2);
  EXPECT_EQ(row, (Row{"Default", "Default"}));
  // Unlike adding, setting takes a shorter row: the strings given replace the first cells and the
  // others keep their text.
  table.wnd.SetItem({"first"}, 2);
  table.wnd.GetItem(row, 2);
  EXPECT_EQ(row, (Row{"first", "Default"}));
  // Bad UTF-8 is shown repaired and kept as given.
  table.wnd.AddItem({"a\xFF", "b"});
  EXPECT_EQ(table.Shown().back(), "a?");
  table.wnd.GetItem(row, 4);
  EXPECT_EQ(row.front(), "a\xFF");
}

// The drop row is counted before the dragged rows are taken out. Dropping 0 and 2 at 4 puts them
// above r4; two rows above it are gone by then, so they land in rows 2 and 3. A drop below 0
// counts as 0, and 5, the row count, means the end. The moved rows are selected afterwards.
TEST(MultiColumnTextTableTest, RowsDroppedOnTheirOwnTableMoveAboveTheDropRow) {
  struct Case {
    std::vector<size_t> dragged;
    long drop;
    std::vector<std::string> order;
    std::vector<size_t> selected;
  } cases[] = {
      {{0, 2}, 4, {"r1", "r3", "r0", "r2", "r4"}, {2, 3}},
      {{3, 4}, 0, {"r3", "r4", "r0", "r1", "r2"}, {0, 1}},
      {{3, 4}, -7, {"r3", "r4", "r0", "r1", "r2"}, {0, 1}},
      {{1}, 5, {"r0", "r2", "r3", "r4", "r1"}, {4}},
  };
  for (const Case& c : cases) {
    ControlHost host;
    Table table(host, 2, 5);
    ASSERT_TRUE(table.view->acceptDrop(table.view->writeRowsWithIndexes(c.dragged), table.view, c.drop));
    EXPECT_EQ(table.Firsts(), c.order) << c.drop;
    EXPECT_EQ(table.Shown(), c.order) << c.drop;
    EXPECT_EQ(table.view->SelectedRows(), c.selected) << c.drop;
  }
}

TEST(MultiColumnTextTableTest, RowsDraggedIntoAnotherTableMoveThere) {
  ControlHost host;
  Table source(host, 2, 5, "a");
  Table target(host, 2, 2, "b");
  // The rows are named as 3, 1 but arrive in table order, a1 before a3. They leave the source, and
  // the target selects them where they landed.
  ASSERT_TRUE(target.view->acceptDrop(source.view->writeRowsWithIndexes({3, 1}), source.view, 1));
  EXPECT_EQ(target.Firsts(), (std::vector<std::string>{"b0", "a1", "a3", "b1"}));
  EXPECT_EQ(target.view->SelectedRows(), (std::vector<size_t>{1, 2}));
  EXPECT_EQ(source.Firsts(), (std::vector<std::string>{"a0", "a2", "a4"}));
  EXPECT_EQ(source.Shown(), (std::vector<std::string>{"a0", "a2", "a4"}));
}

TEST(MultiColumnTextTableTest, DroppedRowsOfAnotherWidthStayInTheirTable) {
  ControlHost host;
  Table wide(host, 3, 2, "w");
  Table target(host, 2, 1, "b");
  // Three strings don't fit two columns. The drop is refused and neither table changes, so the
  // rows aren't lost.
  EXPECT_FALSE(target.view->acceptDrop(wide.view->writeRowsWithIndexes({0, 1}), wide.view, 0));
  EXPECT_EQ(target.Firsts(), (std::vector<std::string>{"b0"}));
  EXPECT_EQ(wide.Firsts(), (std::vector<std::string>{"w0", "w1"}));
  // Of a mixed drop only the rows that fit move; the others stay in the source.
  Table source(host, 2, 3, "a");
  MultiColumnTextTable::DragPayload payload = source.view->writeRowsWithIndexes({0, 2});
  // Makes the second dragged row, a2, three strings wide. Only a0 fits the target, and only a0 may
  // be taken from the source.
  payload.rows[1].push_back("extra");
  ASSERT_TRUE(target.view->acceptDrop(payload, source.view, 1));
  EXPECT_EQ(target.Firsts(), (std::vector<std::string>{"b0", "a0"}));
  EXPECT_EQ(source.Firsts(), (std::vector<std::string>{"a1", "a2"}));
  // Nothing to drop, nothing taken.
  EXPECT_FALSE(target.view->acceptDrop({}, source.view, 0));
  EXPECT_FALSE(target.view->acceptDrop({}, target.view, 0));
}

TEST(MultiColumnTextTableTest, OnlyRemoveRowsReloadsWhileReloadsAreOff) {
  ControlHost host;
  Table table(host, 2, 4);
  table.view->disableReloads();
  // These calls change the items at once but not the screen, so the model still shows r0 to r3
  // while the items are already x, y and z.
  const int reloads = table.view->ReloadCount();
  table.view->removeRow(0);
  table.view->insertItem({"n", "n"}, 0);
  table.view->setItem({"s"}, 1);
  table.view->setItems({{"x", "x"}, {"y", "y"}, {"z", "z"}});
  EXPECT_EQ(table.view->ReloadCount(), reloads);
  EXPECT_EQ(table.Shown(), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
  // Removing y by removeRows reloads even now, which brings the earlier changes to the screen as
  // well. Turning reloads on again adds one more.
  table.view->removeRows({1});
  EXPECT_EQ(table.view->ReloadCount(), reloads + 1);
  EXPECT_EQ(table.Shown(), (std::vector<std::string>{"x", "z"}));
  table.view->enableReloads();
  EXPECT_EQ(table.view->ReloadCount(), reloads + 2);
}

TEST(MultiColumnTextTableTest, EnableReloadsCommitsTheRunningEdit) {
  ControlHost host;
  Table table(host, 2, 3);
  host.Show();
  // The last argument starts editing in the second column of row 1. The events have to run before
  // the entry exists and can be asked for.
  table.view->set_cursor(SKRowPath(1), *table.view->get_column(1), true);
  sktest::PumpEvents(20);
  ASSERT_TRUE(table.view->EditTracker().IsEditing());
  auto* entry = dynamic_cast<Gtk::Entry*>(table.view->EditTracker().Editable());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->get_style_context()->has_class("sk-table-field-editor"));
  entry->set_text("typed");
  table.view->disableReloads();
  // Turning reloads on ends the edit and keeps its text, so "typed" reaches the stored item before
  // the reload could overwrite it.
  table.view->enableReloads();
  EXPECT_FALSE(table.view->EditTracker().IsEditing());
  EXPECT_EQ(table.view->items()[1], (Row{"r1", "typed"}));
}

TEST(MultiColumnTextTableTest, EscapeDropsTheEdit) {
  ControlHost host;
  Table table(host, 2, 2);
  host.Show();
  table.view->set_cursor(SKRowPath(0), *table.view->get_column(0), true);
  sktest::PumpEvents(20);
  auto* entry = dynamic_cast<Gtk::Entry*>(table.view->EditTracker().Editable());
  ASSERT_NE(entry, nullptr);
  entry->set_text("dropped");
  // Escape ends the edit without storing it, and the focus returns to the table, so the keyboard
  // goes on working there.
  sktest::PressKey(*host.window, GDK_KEY_Escape);
  sktest::PumpEvents(20);
  EXPECT_FALSE(table.view->EditTracker().IsEditing());
  EXPECT_EQ(table.view->items()[0].front(), "r0");
  EXPECT_TRUE(table.view->is_focus());
}

TEST(MultiColumnTextTableTest, TheScrollerStandsForTheTable) {
  ControlHost host;
  Table table(host, 2, 1);
  // The control's view is the scroller around the table, not the table itself, so moving and
  // sizing act on the scroller.
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(table.wnd.GetView().AsWidget());
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(table.view->get_parent(), scroller);
  // The size asked for comes out one larger each way: 199 x 99 gives 200 x 100.
  table.wnd.MoveWindow(10, 20, 199, 99);
  int width = 0, height = 0;
  scroller->get_size_request(width, height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  // The rectangle read back has the plain sums as its edges: 5 + 99 = 104 and 5 + 49 = 54.
  EXPECT_EQ(table.wnd.SetWindowPos(nullptr, 5, 5, 99, 49, 0), 1);
  RECT rect;
  table.wnd.GetWindowRect(&rect);
  EXPECT_EQ(rect, (RECT{5, 5, 104, 54}));
}

TEST(MultiColumnTextTableTest, SelectionOperations) {
  ControlHost host;
  Table table(host, 2, 4);
  EXPECT_EQ(table.wnd.GetSelectedRow(), -1);
  EXPECT_FALSE(table.wnd.HasSingleSelection());
  table.view->SelectRows({2});
  EXPECT_TRUE(table.wnd.HasSingleSelection());
  EXPECT_EQ(table.wnd.GetSelectedRow(), 2);
  // Rows 0 and 3 go together and leave r1 and r2. Deleting row 0 first must not shift the number
  // of the other.
  table.view->SelectRows({0, 3});
  table.wnd.DeleteSelectedItems();
  EXPECT_EQ(table.Firsts(), (std::vector<std::string>{"r1", "r2"}));
  table.wnd.DeleteAllItems();
  EXPECT_EQ(table.wnd.GetItemCount(), 0);
  EXPECT_TRUE(table.Shown().empty());
}

}  // namespace
