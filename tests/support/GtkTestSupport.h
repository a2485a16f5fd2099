// Helpers of the GUI tests: one display per test process, pumping the main loop,
// and driving nested modal loops by scheduling callbacks that click buttons or
// press keys inside the loop. Main thread only. Header-only: include it from GUI
// test programs only (they link the GTK framework).
#pragma once

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/button.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include <unistd.h>

#include "Foundation/LeakCheckStartup.h"
#include "Source_GTK/Framework/CProgressDialog.h"
#include "Source_GTK/Framework/SKFramework.h"
#include "Source_GTK/Framework/SKModal.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its caches until exit, and GLib drops its first quark block
// when the table grows; the leak checker is told so that it reports only real
// leaks (the quark block, allocated while the libraries start, through
// LeakCheckStartup.h). The interpreter of the scripted dialogs keeps its objects
// where the checker does not look. Weak, so that a program including this header
// from several files still links.
// A program adds its own (defined before this header) in SK_TEST_LSAN_SUPPRESSIONS
// and SK_TEST_ASAN_OPTIONS. Its suppressions may name functions of libraries
// without frame pointers: its allocation stacks are then taken the slow way, which
// reaches those frames (each allocation pays an unwind). Twelve frames reach every
// function the suppressions name and cost a third less than the thirty kept by default.
#ifdef SK_TEST_LSAN_SUPPRESSIONS
#define SK_TEST_UNWIND ":fast_unwind_on_malloc=0:malloc_context_size=12"
#else
#define SK_TEST_LSAN_SUPPRESSIONS ""
#define SK_TEST_UNWIND ""
#endif
#ifndef SK_TEST_ASAN_OPTIONS
#define SK_TEST_ASAN_OPTIONS ""
#endif
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:_dl_init\n"
         "leak:libruby-3.1.so\n" SK_TEST_LSAN_SUPPRESSIONS;
}
// The scripting interpreter (scripted dialogs) frees its threads' signal stacks
// without putting the sanitizer's back: it keeps none. GTK's style parser calls
// strspn on the rest of the theme at every token, which strict string checks
// read whole each time (seconds per process); our code calls neither strspn
// nor strcspn.
extern "C" __attribute__((weak, used)) const char* __asan_default_options() {
  return "use_sigaltstack=0:intercept_strspn=0" SK_TEST_UNWIND SK_TEST_ASAN_OPTIONS;
}

namespace sktest {

// Opens the display once; a GUI test program without a display stops at once.
// Background runs then show the real progress window, as the program's start-up
// hands it over.
inline void EnsureGtk() {
  static bool ready = [] {
    // A shared X server on a loaded machine once refused one program's connection
    // while the programs beside it connected: a refusal is said, and tried twice more.
    bool ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
      if (attempt) g_usleep(G_USEC_PER_SEC);
      ok = SKFrameworkInit(nullptr, nullptr);
      if (!ok) {
        const char* display = getenv("DISPLAY");
        const char* auth = getenv("XAUTHORITY");
        fprintf(stderr, "the display %s refused a connection (XAUTHORITY %s%s)\n", display ? display : "(unset)",
                auth ? auth : "(unset)", auth && access(auth, R_OK) != 0 ? ", not readable" : "");
      }
    }
    if (ok) {
      // The framework's message box and native services, as the program's start-up hands them over.
      ProgramServices services = GetProgramServices();
      SKFrameworkProgramServices(services);
      SetProgramServices(services);
      // Animations would keep the loop busy and make pumping slow.
      g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
      SetProgramService(&ProgramServices::progressDialog, CProgressDialog::Runner());
    }
    return ok;
  }();
  if (!ready) {
    fprintf(stderr, "no display: run GUI tests under xvfb-run\n");
    exit(1);
  }
}

// A first base class of GUI fixtures, so that widget members find the display open.
struct GtkReady {
  GtkReady() { EnsureGtk(); }
};

// Runs every pending event, then keeps running them for `ms` milliseconds.
inline void PumpEvents(int ms = 0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    if (ms > 0) g_usleep(2000);
  } while (std::chrono::steady_clock::now() < end);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// The visible top-level windows, innermost modal first when one runs.
// A window's activation as the window system reports it; nothing pumps in between,
// so the real focus of the shared display cannot interfere.
inline void SendWindowFocus(Gtk::Window& window, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in;
  gtk_widget_send_focus_change(GTK_WIDGET(window.gobj()), event);
  gdk_event_free(event);
}

// Runs the main loop until `done` holds; false after `seconds` (a guard against a
// hang, not a timing check).
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 60,
                      std::source_location where = std::source_location::current()) {
  NoteStep("PumpUntil", where);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

inline std::vector<Gtk::Window*> VisibleWindows() {
  std::vector<Gtk::Window*> out;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next)
    if (gtk_widget_get_visible(GTK_WIDGET(l->data))) out.push_back(Glib::wrap(GTK_WINDOW(l->data)));
  g_list_free(windows);
  return out;
}

// Calls `action` with the innermost modal window once a modal session runs and its
// window is visible. When no session shows up within `timeoutMs`, the test fails
// and the innermost session (if any) is ended so that the test cannot hang.
inline void WhenModal(std::function<void(Gtk::Window&)> action, int timeoutMs = 60000, int depth = 1,
                      std::source_location where = std::source_location::current()) {
  NoteStep("WhenModal (a modal window that its action answers)", where);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pending = std::make_shared<std::function<void(Gtk::Window&)>>(std::move(action));
  Glib::signal_timeout().connect(
      [pending, deadline, depth] {
        Gtk::Window* window = SKModal::InnermostWindow();
        if (window && SKModal::Depth() >= depth && window->get_visible()) {
          (*pending)(*window);
          return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "no modal window showed up";
          SKModal::AbortInnermost();
          return false;
        }
        return true;
      },
      5);
}

// The window's menu bar, or null.
inline Gtk::MenuBar* FindMenuBar(Gtk::Widget* root) {
  if (auto* bar = dynamic_cast<Gtk::MenuBar*>(root)) return bar;
  auto* container = dynamic_cast<Gtk::Container*>(root);
  if (!container) return nullptr;
  for (Gtk::Widget* child : container->get_children())
    if (Gtk::MenuBar* bar = FindMenuBar(child)) return bar;
  return nullptr;
}

// The item whose title (mnemonic left out) or accessible name is `title`.
inline Gtk::MenuItem* FindMenuItem(Gtk::MenuShell& shell, const std::string& title) {
  for (Gtk::Widget* child : shell.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (!item) continue;
    std::string label = item->get_label();
    label.erase(std::remove(label.begin(), label.end(), '_'), label.end());
    if (label == title || item->get_accessible()->get_name() == title) return item;
  }
  return nullptr;
}

// Opens the menu of the bar's item, then its submenu `submenu` (when given), as the
// pointer would; the menus validate their items when they show.
inline Gtk::Menu* OpenMenu(Gtk::MenuBar& bar, const std::string& title, const std::string& submenu = "") {
  Gtk::MenuItem* top = FindMenuItem(bar, title);
  if (!top || !top->get_submenu()) return nullptr;
  bar.select_item(*top);
  PumpEvents(50);
  Gtk::Menu* menu = top->get_submenu();
  if (submenu.empty()) return menu;
  Gtk::MenuItem* inner = FindMenuItem(*menu, submenu);
  if (!inner || !inner->get_submenu()) return nullptr;
  menu->select_item(*inner);
  PumpEvents(50);
  return inner->get_submenu();
}

// The item `title` of the menu `menu` of the window's menu bar, found with the menu
// opened as the pointer would and closed again; null when there is none.
inline Gtk::MenuItem* MenuBarItem(Gtk::Widget* window, const std::string& menu, const std::string& title) {
  Gtk::MenuBar* bar = FindMenuBar(window);
  if (!bar) return nullptr;
  Gtk::Menu* opened = OpenMenu(*bar, menu);
  Gtk::MenuItem* item = opened ? FindMenuItem(*opened, title) : nullptr;
  bar->cancel();
  return item;
}

// Every widget of type T under `root` (itself included), depth first.
template <typename T>
void CollectWidgets(Gtk::Widget* root, std::vector<T*>& out) {
  if (auto* hit = dynamic_cast<T*>(root)) out.push_back(hit);
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children()) CollectWidgets(child, out);
}

// The first button under `root` whose label is `label`, or null.
inline Gtk::Button* FindButton(Gtk::Widget* root, const std::string& label) {
  if (!root) return nullptr;
  if (auto* button = dynamic_cast<Gtk::Button*>(root))
    if (button->get_label() == label) return button;
  if (!GTK_IS_CONTAINER(root->gobj())) return nullptr;
  Gtk::Button* found = nullptr;
  struct Search {
    const std::string* label;
    Gtk::Button** found;
  } search{&label, &found};
  gtk_container_forall(
      GTK_CONTAINER(root->gobj()),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (!*s->found) *s->found = FindButton(Glib::wrap(child), *s->label);
      },
      &search);
  return found;
}

// Clicks the button labelled `label` in the window; fails the test when there is none.
inline void ClickButton(Gtk::Window& window, const std::string& label) {
  Gtk::Button* button = FindButton(&window, label);
  ASSERT_NE(button, nullptr) << "no button " << label;
  button->clicked();
}

// Delivers a key press (and release) to the window as the keyboard would.
inline void PressKey(Gtk::Window& window, unsigned keyval, unsigned state = 0) {
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    event->key.window = gdkWindow ? GDK_WINDOW(g_object_ref(gdkWindow)) : nullptr;
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    GdkDisplay* display = gdk_display_get_default();
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (seat && gdk_seat_get_keyboard(seat)) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_widget_event(GTK_WIDGET(window.gobj()), event);
    gdk_event_free(event);
  }
}

// The red, green or blue (channel 0, 1, 2; 0–255) at (x, y) of the widget as its
// window shows it; −1 when the point cannot be read.
inline int ShownChannel(Gtk::Widget& widget, int x, int y, int channel) {
  Gtk::Widget* top = widget.get_toplevel();
  GdkWindow* window = top ? gtk_widget_get_window(GTK_WIDGET(top->gobj())) : nullptr;
  int wx = 0, wy = 0;
  if (!window || !widget.translate_coordinates(*top, x, y, wx, wy)) return -1;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, wx, wy, 1, 1);
  if (!pixbuf) return -1;
  const int value = gdk_pixbuf_get_pixels(pixbuf)[channel];
  g_object_unref(pixbuf);
  return value;
}

// The grey (green channel) at (x, y) as the window shows it; −1 when unreadable.
inline int ShownGreen(Gtk::Widget& widget, int x, int y) { return ShownChannel(widget, x, y, 1); }

// Collects the framework's log lines for the test that installs it.
struct LogCapture {
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Sink(const char*, int, const char* message) { Lines().push_back(message); }
  static bool Contains(const std::string& text) {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// The widget drawn by itself at its allocated size, on a transparent surface.
inline Cairo::RefPtr<Cairo::ImageSurface> DrawnWidget(Gtk::Widget& widget) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, widget.get_allocated_width()),
                                             std::max(1, widget.get_allocated_height()));
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  return surface;
}

// A drawn pixel's red, green or blue (channel 0, 1, 2) as 0..255.
inline int DrawnChannel(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y, int channel) {
  const uint32_t pixel = *reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride() + x * 4);
  return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xff);
}

}  // namespace sktest
