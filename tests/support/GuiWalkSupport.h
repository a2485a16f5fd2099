// What the GUI walk tests share: waiting on the main loop for a condition, and
// driving the real X server through xdotool (pointer, keys, window names).
#pragma once

#include <glib.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

// Declared here rather than through gdk/gdkx.h, whose X11 macros (None, Status,
// Bool) break the code that includes this header.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace sktest {

// Pumps the main loop until `done` answers true; false after `seconds`. The step the
// watchdog names is `what` where the wait was asked for.
inline bool WaitForStep(const std::string& what, const std::function<bool()>& done, int seconds = 60,
                        std::source_location where = std::source_location::current()) {
  NoteStep(what.c_str(), where);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    PumpEvents(20);
  }
  return true;
}

// Pumps the main loop until `done` answers true; false after `seconds`.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 60,
                    std::source_location where = std::source_location::current()) {
  return WaitForStep("WaitFor", done, seconds, where);
}

// The program's path on PATH, or "".
inline std::string FindProgram(const char* name) {
  gchar* found = g_find_program_in_path(name);
  std::string path = found ? found : "";
  g_free(found);
  return path;
}

// With SK_XDOTOOL_TRACE=FILE, appends one line per input step to FILE (program,
// test, caller, fixed settle ms, xdotool's own ms, arguments), to find where the
// suite waits for nothing.
inline void TraceInputStep(const std::vector<std::string>& arguments, int settleMs, long runMs,
                           const std::source_location& where) {
  const char* file = std::getenv("SK_XDOTOOL_TRACE");
  if (!file || !*file) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string line = std::string(g_get_prgname() ? g_get_prgname() : "?") + "\t" +
                     (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("-")) + "\t" +
                     where.file_name() + ":" + std::to_string(where.line()) + "\t" + std::to_string(settleMs) +
                     "\t" + std::to_string(runMs) + "\t";
  for (const std::string& a : arguments) line += a + " ";
  line += "\n";
  if (FILE* out = std::fopen(file, "a")) {
    std::fputs(line.c_str(), out);
    std::fclose(out);
  }
}

// Runs xdotool (at most 20 s), then lets the program handle what it sent for
// `settleMs`.
inline RunResult Xdotool(const std::vector<std::string>& arguments, int settleMs = 200,
                         std::source_location where = std::source_location::current()) {
  // A hang names the command that did not return.
  std::string step = "xdotool";
  for (const std::string& a : arguments) step += " " + a;
  NoteStep(step.c_str(), where);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> argv{"timeout", "20", FindProgram("xdotool")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // "mousemove --sync" waits for the pointer to leave where it is, and when it is
  // already at the place asked for, waits 15 s for nothing.
  if (arguments.size() == 4 && arguments[0] == "mousemove" && arguments[1] == "--sync") {
    const std::string at = Run({"timeout", "20", argv[2], "getmouselocation", "--shell"}).out;
    if (at.find("X=" + arguments[2] + "\n") != std::string::npos &&
        at.find("Y=" + arguments[3] + "\n") != std::string::npos)
      argv.erase(argv.begin() + 4);
  }
  RunResult r = Run(argv);
  TraceInputStep(arguments, settleMs,
                 std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                     .count(),
                 where);
  PumpEvents(settleMs);
  return r;
}

// xdotool for a step the next one checks at once: a short settle.
inline RunResult XdotoolQuick(const std::vector<std::string>& arguments,
                              std::source_location where = std::source_location::current()) {
  return Xdotool(arguments, 100, where);
}

// Input whose next step waits on what it does: no fixed pause after it.
inline RunResult Send(const std::vector<std::string>& arguments,
                      std::source_location where = std::source_location::current()) {
  return Xdotool(arguments, 0, where);
}

// xdotool that must succeed: a failure is the case's, with xdotool's own words.
inline bool XdotoolOk(const std::vector<std::string>& arguments, int settleMs = 200,
                      std::source_location where = std::source_location::current()) {
  RunResult r = Xdotool(arguments, settleMs, where);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.exitCode == 0;
}

// The X window id of the widget's top-level window, as xdotool takes it; "" before
// it is realised.
inline std::string XidOf(Gtk::Widget& widget) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(widget.get_toplevel()->gobj()));
  return window ? std::to_string(gdk_x11_window_get_xid(window)) : "";
}

// Clicks the tree view's row `clicks` times with the real pointer, 20 pixels into
// its first column, then lets the program handle it for `settleMs`; false when
// xdotool failed.
inline bool ClickTreeRow(Gtk::TreeView& table, int row, int clicks, int settleMs = 300,
                         std::source_location where = std::source_location::current()) {
  Gtk::TreeModel::Path path;
  path.push_back(row);
  table.scroll_to_row(path);
  PumpEvents(100);
  Gdk::Rectangle cell;
  table.get_cell_area(path, *table.get_column(0), cell);
  int wx = 0, wy = 0, tx = 0, ty = 0, ox = 0, oy = 0;
  table.convert_bin_window_to_widget_coords(cell.get_x() + 20, cell.get_y() + cell.get_height() / 2, wx, wy);
  Gtk::Widget& top = *table.get_toplevel();
  table.translate_coordinates(top, wx, wy, tx, ty);
  top.get_window()->get_origin(ox, oy);
  // Without --sync: it waits long for a pointer that is already in place.
  return Xdotool({"mousemove", std::to_string(ox + tx), std::to_string(oy + ty), "sleep", "0.1", "click", "--repeat",
                  std::to_string(clicks), "--delay", "80", "1"},
                 settleMs, where)
             .exitCode == 0;
}

// The screen point of the widget's point (x, y); false before the widget is realised.
inline bool ScreenPointOf(Gtk::Widget& widget, int x, int y, int& screenX, int& screenY) {
  Gtk::Widget* top = widget.get_toplevel();
  if (!top || !top->get_window()) return false;
  int wx = 0, wy = 0, ox = 0, oy = 0;
  if (!widget.translate_coordinates(*top, x, y, wx, wy)) return false;
  top->get_window()->get_origin(ox, oy);
  screenX = ox + wx;
  screenY = oy + wy;
  return true;
}

// Moves the real pointer onto the widget's point (x, y); false when it could not.
inline bool MovePointerTo(Gtk::Widget& widget, int x, int y, int settleMs = 200,
                          std::source_location where = std::source_location::current()) {
  int sx = 0, sy = 0;
  if (!ScreenPointOf(widget, x, y, sx, sy)) return false;
  return Xdotool({"mousemove", "--sync", std::to_string(sx), std::to_string(sy)}, settleMs, where).exitCode == 0;
}

// Moves the real pointer onto the widget's point (x, y) and clicks the button there.
inline bool ClickAt(Gtk::Widget& widget, int x, int y, int button = 1, int settleMs = 200,
                    std::source_location where = std::source_location::current()) {
  return MovePointerTo(widget, x, y, 50, where) &&
         Xdotool({"click", std::to_string(button)}, settleMs, where).exitCode == 0;
}

// Moves the window as the user would drag it, and waits until the X server has it
// there (a loaded server can take seconds); false when it never got there.
inline bool MoveWindowTo(Gtk::Window& window, int x, int y,
                         std::source_location where = std::source_location::current()) {
  window.move(x, y);
  return WaitForStep(
      "MoveWindowTo (the window at its place)",
      [&] {
        int nowX = 0, nowY = 0;
        window.get_position(nowX, nowY);
        return nowX == x && nowY == y;
      },
      30, where);
}

// Clicks the middle of the widget with the real pointer (button 1 left, 3 right),
// then lets the program handle the click for `settleMs` (0 where the caller waits
// on what the click must do).
inline void ClickWidget(Gtk::Widget& widget, int button = 1, int settleMs = 200,
                        std::source_location where = std::source_location::current()) {
  int x = 0, y = 0, originX = 0, originY = 0;
  widget.translate_coordinates(*widget.get_toplevel(), widget.get_allocated_width() / 2,
                               widget.get_allocated_height() / 2, x, y);
  widget.get_toplevel()->get_window()->get_origin(originX, originY);
  // A caller that waits on the click's outcome needs no long pause after the move:
  // the X server hands over the pointer's crossing before the click.
  Xdotool({"mousemove", "--sync", std::to_string(originX + x), std::to_string(originY + y)},
          settleMs < 200 ? 50 : 200, where);
  Xdotool({"click", std::to_string(button)}, settleMs, where);
}

// The menu shown for the widget (a pop-up attached to it), when one is mapped.
inline Gtk::Menu* MappedMenuOf(Gtk::Widget& widget) {
  GList* menus = gtk_menu_get_for_attach_widget(widget.gobj());
  Gtk::Menu* mapped = nullptr;
  for (GList* l = menus; l; l = l->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data))) mapped = Glib::wrap(GTK_MENU(l->data));
  return mapped;
}

// The "Undo" and "Redo" items a menu starts with (text widgets' context menus and
// the Edit menus); both null when the menu does not start with them.
struct UndoRedoItems {
  Gtk::MenuItem* undo = nullptr;
  Gtk::MenuItem* redo = nullptr;
};
inline UndoRedoItems LeadingUndoRedo(Gtk::Menu& menu) {
  std::vector<Gtk::Widget*> items = menu.get_children();
  if (items.size() < 3) return {};
  auto* undo = dynamic_cast<Gtk::MenuItem*>(items[0]);
  auto* redo = dynamic_cast<Gtk::MenuItem*>(items[1]);
  // Undo may name what it takes back ("_Undo Rename").
  if (!undo || !redo || undo->get_label().rfind("_Undo", 0) != 0 || redo->get_label() != "_Redo") return {};
  return {undo, redo};
}

// The frame a window saved under its frame name ("x y width height"), "" when none.
inline std::string SavedWindowFrame(const std::string& frameName) {
  GKeyFile* file = g_key_file_new();
  std::string frame;
  const std::string path = GetPreferencesFolder() + "UserDefaults.ini";
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr))
    if (gchar* value = g_key_file_get_string(file, "WindowFrames", frameName.c_str(), nullptr)) {
      frame = value;
      g_free(value);
    }
  g_key_file_free(file);
  return frame;
}

// Moves the pointer to the widget's middle, rests there a tenth of a second (a
// widget that reacts to the pointer's arrival sees it), then clicks.
inline void ClickMiddle(Gtk::Widget& widget, std::source_location where = std::source_location::current()) {
  int x = 0, y = 0;
  ASSERT_TRUE(ScreenPointOf(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y));
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1"}, 200, where);
}

// Chooses the items of `path` in the window's menu bar with the real pointer: the
// bar's title, any submenus, then the item; false (and a failure naming the item)
// when an item is missing, off or does not open.
inline bool ClickMenuPath(Gtk::Window& window, const std::vector<std::string>& path) {
  Gtk::MenuBar* bar = FindMenuBar(&window);
  if (!bar || path.size() < 2) return false;
  if (Xdotool({"windowfocus", "--sync", XidOf(window)}).exitCode != 0) return false;
  Gtk::MenuShell* shell = bar;
  for (size_t i = 0; i < path.size(); ++i) {
    Gtk::MenuItem* item = FindMenuItem(*shell, path[i]);
    if (!item || !item->get_sensitive()) {
      ADD_FAILURE() << "no enabled item " << path[i];
      bar->cancel();
      return false;
    }
    if (i + 1 == path.size()) {
      ClickWidget(*item);
      return true;
    }
    if (i == 0) ClickWidget(*item);
    else MovePointerTo(*item, item->get_allocated_width() / 2, item->get_allocated_height() / 2);
    Gtk::Menu* menu = item->get_submenu();
    if (!menu || !WaitFor([&] { return menu->get_mapped(); }, 10)) {
      ADD_FAILURE() << path[i] << " did not open";
      bar->cancel();
      return false;
    }
    PumpEvents(100);
    shell = menu;
  }
  return false;
}

// Types the text into the window's focused widget key by key.
inline void TypeKeys(Gtk::Window& window, const std::string& text) {
  for (char c : text) PressKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
}

// Gives the window the X focus (xdotool) and waits until GTK calls it active: a
// widget takes keys only in the key window.
inline bool MakeKeyWindow(Gtk::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
  if (!gdkWindow) return false;
  RunResult r = Run({"timeout", "20", "xdotool", "windowfocus", "--sync", std::to_string(gdk_x11_window_get_xid(gdkWindow))});
  return r.exitCode == 0 && WaitFor([&] { return window.is_active(); });
}

// One tag of a file as exiftool prints it: its value alone (-s3), or with `binary`
// its raw bytes (-b).
inline std::string ExiftoolTag(const std::string& path, const std::string& tag, bool binary = false) {
  return Run({"exiftool", binary ? "-b" : "-s3", tag, path}).out;
}

// The first search entry under `root` (itself included), depth first; null when none.
inline Gtk::SearchEntry* FindSearchEntry(Gtk::Widget* root) {
  std::vector<Gtk::SearchEntry*> found;
  CollectWidgets(root, found);
  return found.empty() ? nullptr : found.front();
}

}  // namespace sktest
