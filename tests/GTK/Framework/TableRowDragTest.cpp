// Rows dragged with the real pointer (xdotool through the X server), as the user
// drags them.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CMultiColumnTextTable.h"

namespace {

using Row = std::vector<std::string>;

// One table of the test window with its controller. The scroller and view are managed, so the
// host's container owns them and view only points to them. The first column is the prefix and the
// row's old index, a0 to a4 for example, so the order after a move can be read from Firsts.
struct Table {
  Table(sktest::ControlHost& host, int x, int rows, const std::string& prefix) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    view = Gtk::manage(new MultiColumnTextTable(2));
    scroller->add(*view);
    scroller->set_size_request(180, 250);
    host.fixed.put(*scroller, x, 10);
    scroller->show_all();
    wnd.Attach(SKNativeObject(view));
    wnd.m_headers = {"Name", "Identifier"};
    wnd.SetColumnCount(2);
    for (int i = 0; i < rows; ++i) wnd.AddItem({prefix + std::to_string(i), "id"});
  }
  std::vector<std::string> Firsts() const {
    std::vector<std::string> out;
    for (const Row& row : view->items()) out.push_back(row.front());
    return out;
  }
  // The root-window point of the row's cell, `fraction` of the way down the row.
  std::pair<int, int> RootPoint(int row, double fraction) {
    // The cell area is relative to the tree's bin window, so that window's origin is added to get
    // a screen position. In a row 20 pixels high, a fraction of 0.2 lands 4 pixels down, in the
    // upper part, and 0.5 in the middle.
    Gdk::Rectangle area;
    view->get_cell_area(SKRowPath(static_cast<size_t>(row)), *view->get_column(0), area);
    int ox = 0, oy = 0;
    view->get_bin_window()->get_origin(ox, oy);
    return {ox + area.get_x() + 20, oy + area.get_y() + static_cast<int>(area.get_height() * fraction)};
  }
  MultiColumnTextTable* view;
  CMultiColumnTextTable wnd;
};

// Presses at `from`, moves in steps to `to` and releases, while the loop runs.
void Drag(std::pair<int, int> from, std::pair<int, int> to) {
  // The pauses are part of xdotool's own command chain, so this process stays free to handle the
  // events between them.
  std::vector<std::string> argv = {"xdotool", "mousemove", std::to_string(from.first), std::to_string(from.second),
                                   "sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
  for (int step = 1; step <= 6; ++step) {
    // Multiplying before dividing makes the last step land exactly on the target: a distance of
    // 200 gives 33, 66, 100, 133, 166 and 200.
    argv.insert(argv.end(), {"mousemove", std::to_string(from.first + (to.first - from.first) * step / 6),
                             std::to_string(from.second + (to.second - from.second) * step / 6), "sleep", "0.15"});
  }
  argv.insert(argv.end(), {"sleep", "0.3", "mouseup", "1", "sleep", "0.2"});
  // The pointers refer to the strings in argv, so argv must be complete before they are taken.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  // The child runs beside the main loop because GTK can only carry out the drag while that loop
  // runs. The child must be left unreaped, or the watch below could not learn of its end.
  ASSERT_TRUE(g_spawn_async(nullptr, args.data(), nullptr,
                            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                            nullptr, &pid, &error))
      << (error ? error->message : "");
  bool done = false;
  g_child_watch_add(pid, [](GPid child, gint, gpointer data) {
    g_spawn_close_pid(child);
    *static_cast<bool*>(data) = true;
  }, &done);
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < deadline) sktest::PumpEvents(10);
  // A fatal failure leaves only this function; the calling test goes on to its own checks.
  ASSERT_TRUE(done) << "xdotool did not finish";
  // Gives the drop time to be delivered after the button is released.
  sktest::PumpEvents(300);
}

struct TableRowDragTest : ::testing::Test {
  void SetUp() override {
    host.window->set_default_size(420, 300);
    host.window->move(0, 0);
    host.Show();
    sktest::PumpEvents(200);
  }
  // The tables put their widgets into the host, so it must be declared first: it is then built
  // before them and destroyed after them.
  sktest::ControlHost host;
  Table source{host, 10, 5, "a"};
  Table target{host, 220, 2, "b"};
};

TEST_F(TableRowDragTest, RowsDraggedWithinTheTableMoveThere) {
  source.view->SelectRows({0, 2});
  // The upper part of row 4 means a drop in front of a4, and the selection follows the moved rows
  // to 2 and 3.
  Drag(source.RootPoint(0, 0.5), source.RootPoint(4, 0.2));
  EXPECT_EQ(source.Firsts(), (std::vector<std::string>{"a1", "a3", "a0", "a2", "a4"}));
  EXPECT_EQ(source.view->SelectedRows(), (std::vector<size_t>{2, 3}));
  EXPECT_EQ(target.Firsts(), (std::vector<std::string>{"b0", "b1"}));
}

TEST_F(TableRowDragTest, RowsDraggedIntoAnotherTableLeaveTheirTable) {
  source.view->SelectRows({1, 3});
  Drag(source.RootPoint(1, 0.5), target.RootPoint(1, 0.2));
  EXPECT_EQ(target.Firsts(), (std::vector<std::string>{"b0", "a1", "a3", "b1"}));
  EXPECT_EQ(target.view->SelectedRows(), (std::vector<size_t>{1, 2}));
  EXPECT_EQ(source.Firsts(), (std::vector<std::string>{"a0", "a2", "a4"}));
}

}  // namespace

namespace {

TEST_F(TableRowDragTest, APlainClickOnOneOfTheSelectedRowsSelectsItAlone) {
  source.view->SelectRows({0, 2});
  // Start and end are the same, so the six moves cover no distance and the press stays a click.
  Drag(source.RootPoint(2, 0.5), source.RootPoint(2, 0.5));
  EXPECT_EQ(source.view->SelectedRows(), (std::vector<size_t>{2}));
  EXPECT_EQ(source.Firsts(), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
}

}  // namespace
