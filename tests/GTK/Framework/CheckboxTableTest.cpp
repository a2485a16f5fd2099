/*
 * Builds a table with a label column and a chosen number of checkbox columns inside a scrolled GTK
 * window, then checks that the wrapper object and the widget below it agree. Rows go in through
 * the wrapper, Shown reads what the tree model displays, and GetItem reads what is stored. Click
 * sends hand-made button events to the widget, so host.Show() has to come first: a tree view has
 * no bin window until it is realized. The last test talks to the view directly to count its
 * reloads.
 */
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CLabeledMultiColumnCheckboxTable.h"

namespace {

using Row = LabeledMultiColumnCheckboxRowInfo;
using sktest::ControlHost;

// The scroller and view are managed widgets held by the host's container, while wnd is a plain
// member. Declare the ControlHost before the Table, so that wnd is destroyed while its view still
// exists.
struct Table {
  Table(ControlHost& host, int checks) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    view = Gtk::manage(new LabeledMultiColumnCheckboxTable(checks));
    scroller->add(*view);
    scroller->set_size_request(300, 150);
    host.fixed.put(*scroller, 0, 0);
    scroller->show_all();
    wnd.Attach(SKNativeObject(view));
    // The headers are in place before the column count is set, because setting the count decides
    // whether they stay. The count covers only the checkbox columns, so a value of 1 makes two
    // columns in all.
    wnd.m_headers = {"Field", "Find"};
    wnd.SetColumnCount(static_cast<uint32_t>(checks));
  }
  // What the table shows in a cell: the label, or "1"/"0" for a box.
  std::string Shown(int row, int column) {
    Gtk::TreeRow r = view->get_model()->children()[static_cast<size_t>(row)];
    // Column 0 of the model holds a string and the others hold booleans, so the variable passed to
    // get_value must have the matching type.
    if (column == 0) {
      Glib::ustring label;
      r.get_value(0, label);
      return label;
    }
    bool on = false;
    r.get_value(column, on);
    return on ? "1" : "0";
  }
  // A real click of the first button in the middle of the cell.
  void Click(int row, int column) {
    Gdk::Rectangle area;
    // The area comes back in bin window coordinates. The event names that same window, so the
    // centre of the cell can be used without conversion.
    view->get_cell_area(SKRowPath(static_cast<size_t>(row)), *view->get_column(column), area);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      // gdk_event_free drops a reference to the window, so the event needs one of its own.
      event->button.window = GDK_WINDOW(g_object_ref(view->get_bin_window()->gobj()));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      event->button.button = 1;
      event->button.x = area.get_x() + area.get_width() / 2.0;
      event->button.y = area.get_y() + area.get_height() / 2.0;
      GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
      // GTK expects a button event to carry its device; on a display without a pointer the field
      // stays unset.
      if (seat && gdk_seat_get_pointer(seat)) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
      gtk_widget_event(GTK_WIDGET(view->gobj()), event);
      gdk_event_free(event);
    }
    sktest::PumpEvents(10);
  }
  LabeledMultiColumnCheckboxTable* view;
  CLabeledMultiColumnCheckboxTable wnd;
};

// Two headers fit one checkbox column plus the label and are kept. With two checkbox columns three
// headers would be needed, so the whole list is replaced by numbered names, not just filled up.
TEST(CheckboxTableTest, HeadersSurviveOnlyForOneCheckColumnMoreThanTheLabel) {
  ControlHost host;
  Table one(host, 1);
  EXPECT_EQ(one.wnd.m_headers, (std::vector<std::string>{"Field", "Find"}));
  EXPECT_EQ(one.view->get_column(1)->get_title(), "Find");
  Table two(host, 2);
  EXPECT_EQ(two.wnd.m_headers, (std::vector<std::string>{"Column 0", "Column 1", "Column 2"}));
  EXPECT_EQ(two.view->get_column(2)->get_title(), "Column 2");
}

TEST(CheckboxTableTest, RowReadsBackWithItsLabelAndStates) {
  ControlHost host;
  Table table(host, 2);
  table.wnd.InsertItem(Row{{true, false}, "Caption"}, -1);
  // One state does not match two checkbox columns, so the row is refused and the count stays at 1.
  table.wnd.InsertItem(Row{{true}, "Wrong count"}, -1);
  ASSERT_EQ(table.wnd.GetItemCount(), 1);
  EXPECT_EQ(table.Shown(0, 0), "Caption");
  EXPECT_EQ(table.Shown(0, 1), "1");
  EXPECT_EQ(table.Shown(0, 2), "0");
  // The row starts with three states and another label, which shows that GetItem replaces the old
  // contents, including the length of the vector.
  Row row{{false, false, false}, "old"};
  table.wnd.GetItem(row, 0);
  EXPECT_EQ(row.label, "Caption");
  EXPECT_EQ(row.checkStates, (std::vector<bool>{true, false}));
  table.wnd.SetItem(Row{{false, true}, "Headline"}, 0);
  table.wnd.GetItem(row, 0);
  EXPECT_EQ(row.label, "Headline");
  EXPECT_EQ(row.checkStates, (std::vector<bool>{false, true}));
  table.wnd.AddItems({Row{{false, false}, "City"}, Row{{true, true}, "State"}});
  EXPECT_EQ(table.wnd.GetItemCount(), 3);
  EXPECT_EQ(table.Shown(2, 0), "State");
}

TEST(CheckboxTableTest, AClickTogglesOneBoxAndALabelNeverEdits) {
  ControlHost host;
  Table table(host, 2);
  table.wnd.AddItems({Row{{false, false}, "Caption"}, Row{{false, false}, "City"}, Row{{true, true}, "State"}});
  host.Show();
  // Table column 2 is the second checkbox, index 1 in checkStates, because column 0 is the label.
  // The rows above and below have different states, so a toggle in the wrong row or column would
  // show.
  table.Click(1, 2);
  Row row;
  for (int r = 0; r < 3; ++r) {
    table.wnd.GetItem(row, r);
    const std::vector<bool> expected = r == 1 ? std::vector<bool>{false, true}
                                       : r == 2 ? std::vector<bool>{true, true}
                                                : std::vector<bool>{false, false};
    EXPECT_EQ(row.checkStates, expected) << r;
  }
  EXPECT_EQ(table.Shown(1, 2), "1");
  table.Click(1, 2);
  table.wnd.GetItem(row, 1);
  EXPECT_EQ(row.checkStates, (std::vector<bool>{false, false}));
  // A first click selects the row, a second one would start an editable cell.
  table.Click(0, 0);
  table.Click(0, 0);
  EXPECT_TRUE(table.wnd.IsRowSelected(0));
  EXPECT_FALSE(table.wnd.IsRowSelected(1));
  // An open cell editor would be a child widget of the tree view and hold its focus.
  EXPECT_EQ(gtk_container_get_focus_child(GTK_CONTAINER(table.view->gobj())), nullptr) << "no cell editor";
  table.wnd.GetItem(row, 0);
  EXPECT_EQ(row.label, "Caption");
}

TEST(CheckboxTableTest, EnableReloadsKeepsTheCursorCell) {
  ControlHost host;
  Table table(host, 1);
  table.wnd.AddItems({Row{{false}, "Caption"}, Row{{false}, "City"}});
  host.Show();
  table.view->set_cursor(SKRowPath(1), *table.view->get_column(1), false);
  table.view->disableReloads();
  // Later checks are relative to this number, since filling the table may already have caused
  // reloads.
  const int reloads = table.view->ReloadCount();
  table.view->setItem(Row{{true}, "Town"}, 1);
  table.view->removeRow(0);
  EXPECT_EQ(table.view->ReloadCount(), reloads);
  // The stored rows are now just "Town", but the model still shows the old two until reloads are
  // enabled again.
  EXPECT_EQ(table.Shown(1, 0), "City");
  // The insertion makes the stored rows "Caption", "Town", so row 1 exists again and the cursor
  // has a place to return to. The three edits together cost one reload.
  table.view->insertItem(Row{{false}, "Caption"}, 0);
  table.view->enableReloads();
  EXPECT_EQ(table.view->ReloadCount(), reloads + 1);
  EXPECT_EQ(table.Shown(1, 0), "Town");
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  table.view->get_cursor(path, column);
  EXPECT_EQ(path.to_string(), "1");
  EXPECT_EQ(column, table.view->get_column(1));
  table.view->removeRows({0});
  EXPECT_EQ(table.view->ReloadCount(), reloads + 2) << "removeRows always reloads";
}

}  // namespace
