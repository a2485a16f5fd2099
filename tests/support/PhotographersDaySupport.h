// What the walks of a photographer's day share: typing while the main loop runs,
// choosing in pop-up buttons and menu bars with the real pointer, and acting on a
// window once it shows, setting preferences in their window and quitting.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/TestSupport.h"

extern "C" char** environ;

namespace sktest::day {

// Types the text with the real keyboard while the main loop runs: xdotool lends a
// spare key each character outside the keyboard map for as long as it types it, so
// the program must read each key while xdotool runs, not after. Then the program
// handles what came for `settleMs` (0 where the caller waits for what it must do).
inline bool XdotoolWhileRunning(const std::vector<std::string>& arguments, int settleMs = 100,
                                std::source_location where = std::source_location::current()) {
  std::vector<std::string> args{"timeout", "60", sktest::FindProgram("xdotool")};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "timeout", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  std::string step = "xdotool";
  for (const std::string& a : arguments) step += " " + a;
  const bool ended = sktest::WaitForStep(step, [&] { return waitpid(pid, &status, WNOHANG) == pid; }, 70, where);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  sktest::PumpEvents(settleMs);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
inline bool TypeText(const std::string& text, std::source_location where = std::source_location::current()) {
  return XdotoolWhileRunning({"type", "--delay", "60", text}, 100, where);
}

// Types the text into the view a character at a time, each read back before the
// next: a character outside the keyboard map rides on a key xdotool remaps for it,
// and on a loaded machine the program may read that key after the map moved on (the
// character is then lost or another's). Such a character is typed again.
inline bool TypeIntoView(Gtk::TextView& view, const std::string& text, std::source_location where = std::source_location::current()) {
  auto now = [&] { return std::string(view.get_buffer()->get_text()); };
  for (size_t at = 0; at < text.size();) {
    size_t next = at + 1;
    while (next < text.size() && (uint8_t(text[next]) & 0xC0) == 0x80) ++next;
    const std::string ch = text.substr(at, next - at);
    const std::string before = now(), wanted = before + ch;
    // A capital outside the keyboard map comes with Shift, as a user's layout gives it.
    const std::vector<std::string> send =
        ch == "Ü" ? std::vector<std::string>{"key", "shift+Udiaeresis"} : std::vector<std::string>{"type", ch};
    bool typed = false;
    for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
      // (Each character is waited for: no fixed pause after each.)
      if (!XdotoolWhileRunning(send, 0, where)) return false;
      typed = sktest::WaitForStep("TypeIntoView (the view shows " + ch + ")", [&] { return now() == wanted; }, 3, where);
      if (typed) break;
      // Take back whatever came instead, then type the character again.
      const std::string got = now();
      if (got.size() < before.size() || got.compare(0, before.size(), before) != 0) return false;
      for (size_t extra = g_utf8_strlen(got.c_str() + before.size(), -1); extra > 0; --extra)
        if (!XdotoolWhileRunning({"key", "BackSpace"}, 100, where)) return false;
      if (!sktest::WaitForStep("TypeIntoView (the wrong character taken back)", [&] { return now() == before; }, 3,
                               where))
        return false;
    }
    if (!typed) return false;
    at = next;
  }
  return true;
}

// The mapped pop-up menu attached to the widget (a combo box's list), or null.
inline Gtk::Menu* MappedMenu(Gtk::Widget& widget) {
  GList* menus = gtk_menu_get_for_attach_widget(widget.gobj());
  for (GList* l = menus; l; l = l->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data))) return Glib::wrap(GTK_MENU(l->data));
  return nullptr;
}

// Chooses the entry `title` of a pop-up button as a user does: a click opens its
// list on the entry shown, the arrow keys move to the entry and Return chooses it.
inline bool ChooseInPopup(Gtk::ComboBoxText& popup, const std::string& title, std::source_location where = std::source_location::current()) {
  int row = -1, index = 0;
  for (const Gtk::TreeRow& r : popup.get_model()->children()) {
    Glib::ustring text;
    r.get_value(0, text);
    if (text == title) row = index;
    ++index;
  }
  if (row < 0) {
    ADD_FAILURE() << "the pop-up has no entry " << title;
    return false;
  }
  if (popup.get_active_row_number() == row) return true;
  // A pane just switched in is laid out and drawn before the click.
  if (!sktest::WaitForStep("ChooseInPopup " + title + " (the pop-up shown)", [&] {
        Glib::RefPtr<Gdk::Window> shown = popup.get_window();
        return popup.get_mapped() && popup.is_sensitive() && popup.get_allocated_height() > 1 && shown &&
               shown->is_viewable();
      }, 10, where)) {
    ADD_FAILURE() << "the pop-up is not shown";
    return false;
  }
  sktest::ClickWidget(popup, 1, 200, where);
  Gtk::Menu* menu = nullptr;
  if (!sktest::WaitForStep("ChooseInPopup " + title + " (its list open)",
                           [&] { return (menu = MappedMenu(popup)) != nullptr; }, 10, where)) {
    ADD_FAILURE() << "the list of the pop-up did not open";
    return false;
  }
  // The list opens on the entry shown.
  std::vector<Gtk::Widget*> items = menu->get_children();
  const int from = std::max(0, popup.get_active_row_number());
  sktest::WaitForStep("ChooseInPopup " + title + " (the list on the entry shown)",
                      [&] { return from < static_cast<int>(items.size()) && menu->get_active() == items[from]; }, 5,
                      where);
  std::vector<std::string> keys{"key", "--delay", "40"};
  for (int i = from; i < row; ++i) keys.push_back("Down");
  for (int i = from; i > row; --i) keys.push_back("Up");
  keys.push_back("Return");
  sktest::Xdotool(keys, 200, where);
  return sktest::WaitForStep("ChooseInPopup " + title + " (chosen, the list closed)",
                             [&] { return popup.get_active_text() == title && !MappedMenu(popup); }, 10, where);
}

// Chooses `menu` > `title` in the window's menu bar with the real pointer.
inline bool ChooseFromMenuBar(Gtk::Window& window, const std::string& menu, const std::string& title,
                              std::source_location where = std::source_location::current()) {
  Gtk::MenuBar* bar = sktest::FindMenuBar(&window);
  Gtk::MenuItem* top = bar ? sktest::FindMenuItem(*bar, menu) : nullptr;
  if (!top || !top->get_submenu()) return false;
  sktest::ClickWidget(*top, 1, 200, where);
  Gtk::Menu* opened = top->get_submenu();
  if (!sktest::WaitForStep("ChooseFromMenuBar (the " + menu + " menu open)", [&] { return opened->get_mapped(); }, 10,
                           where))
    return false;
  Gtk::MenuItem* item = sktest::FindMenuItem(*opened, title);
  if (!item || !sktest::WaitForStep("ChooseFromMenuBar (" + menu + " > " + title + " enabled)",
                                    [&] { return item->get_sensitive() && item->get_allocated_height() > 1; }, 10,
                                    where)) {
    bar->cancel();
    return false;
  }
  sktest::ClickWidget(*item, 1, 200, where);
  return true;
}

// Runs `action` once a visible top-level window answers `match`; fails the test
// when none shows within `seconds` (a guard, not a timing).
inline void WhenWindow(std::function<bool(Gtk::Window&)> match, std::function<void(Gtk::Window&)> action, int seconds,
                std::source_location where = std::source_location::current()) {
  sktest::NoteStep("WhenWindow", where);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto pending = std::make_shared<std::pair<decltype(match), decltype(action)>>(std::move(match), std::move(action));
  Glib::signal_timeout().connect(
      [pending, deadline] {
        for (Gtk::Window* w : sktest::VisibleWindows())
          if (w->get_mapped() && pending->first(*w)) {
            pending->second(*w);
            return false;
          }
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "the window waited for did not show up";
          return false;
        }
        return true;
      },
      20);
}

template <class T>
T* Find(Gtk::Widget* root, const std::function<bool(T&)>& match) {
  std::vector<T*> all;
  sktest::CollectWidgets(root, all);
  for (T* w : all)
    if (match(*w)) return w;
  return nullptr;
}

// One choice in a pop-up of a pane of the Preferences window.
struct PreferenceChoice {
  const char* pane;
  const char* popup;  // the pop-up's widget name
  const char* choice;
};

// Ctrl+, opens Preferences; each choice is made with the real pointer, and OK closes
// the window. False when the window did not come and go in time.
inline bool ChoosePreferences(const std::vector<PreferenceChoice>& choices, std::source_location where = std::source_location::current()) {
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& prefs) {
    shown = true;
    EXPECT_EQ(prefs.get_title(), "Preferences");
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(prefs)});
    auto named = [&](const std::string& name) {
      return Find<Gtk::ComboBoxText>(&prefs, [&](Gtk::ComboBoxText& c) { return c.get_name() == name; });
    };
    Gtk::ComboBoxText* panes = named("PaneMenu");
    ASSERT_NE(panes, nullptr);
    for (const PreferenceChoice& c : choices) {
      ASSERT_TRUE(ChooseInPopup(*panes, c.pane, where)) << c.pane;
      Gtk::ComboBoxText* popup = named(c.popup);
      ASSERT_NE(popup, nullptr) << c.popup;
      ASSERT_TRUE(ChooseInPopup(*popup, c.choice, where)) << c.choice;
    }
    Gtk::Button* ok = sktest::FindButton(&prefs, "OK");
    ASSERT_NE(ok, nullptr);
    sktest::ClickWidget(*ok, 1, 200, where);
  }, 60000, 1, where);
  sktest::Xdotool({"key", "ctrl+comma"}, 200, where);
  return sktest::WaitForStep("ChoosePreferences (the window came and went)",
                             [&] { return shown && SKModal::Depth() == 0; }, 60, where);
}

// Answers the question window in front with the keyboard: Tab until the focus ring
// is on `button` ("" leaves the focus where the question put it), then `key`; the
// window's modal session must end.
inline void PressWithKeys(Gtk::Window& box, const std::string& button, const std::string& key,
                          std::source_location where = std::source_location::current()) {
  // A window that has just shown takes the focus only once the X server has mapped
  // it, which may come after the toolkit shows it: the focus is given until it holds.
  for (int attempt = 0; attempt < 20 && !box.is_active(); ++attempt) {
    sktest::Xdotool({"windowfocus", sktest::XidOf(box)}, 0, where);
    sktest::WaitForStep("PressWithKeys (the question in front)", [&] { return box.is_active(); }, 1, where);
  }
  EXPECT_TRUE(box.is_active()) << "the question never had the keyboard";
  sktest::PumpEvents(200);
  if (!button.empty()) {
    Gtk::Button* wanted = sktest::FindButton(&box, button);
    EXPECT_NE(wanted, nullptr) << button;
    if (!wanted) return;
    for (int tabs = 0; tabs < 6 && box.get_focus() != wanted; ++tabs) sktest::Xdotool({"key", "Tab"}, 150, where);
    EXPECT_EQ(box.get_focus(), wanted) << "Tab never reached " << button;
  }
  sktest::Xdotool({"key", key}, 100, where);
  EXPECT_TRUE(sktest::WaitForStep("PressWithKeys (the question gone)", [&] { return !SKModal::IsRunningFor(&box); },
                                  10, where))
      << "the question stays after " << key;
}

// The same for a question box of the program's message boxes; the words it asked.
inline std::string AnswerWithKeys(Gtk::Window& box, const std::string& button, const std::string& key,
                                  std::source_location where = std::source_location::current()) {
  auto* alert = dynamic_cast<Gtk::MessageDialog*>(&box);
  EXPECT_NE(alert, nullptr) << box.get_title();
  if (!alert) return "";
  const std::string asked = alert->property_secondary_text().get_value();
  PressWithKeys(box, button, key, where);
  return asked;
}

// Ctrl+Q: the program asks whether to quit, and Yes quits. True when it asked.
inline bool QuitAnsweringYes(std::source_location where = std::source_location::current()) {
  bool asked = false;
  sktest::WhenModal([&](Gtk::Window& box) {
    std::vector<Gtk::Label*> labels;
    sktest::CollectWidgets(&box, labels);
    for (Gtk::Label* l : labels) asked = asked || l->get_text() == "Are you sure you want to quit Skarda?";
    EXPECT_TRUE(asked) << box.get_title();
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(box)});
    Gtk::Button* yes = sktest::FindButton(&box, "Yes");
    ASSERT_NE(yes, nullptr);
    sktest::ClickWidget(*yes, 1, 200, where);
  }, 60000, 1, where);
  sktest::Xdotool({"key", "ctrl+q"}, 200, where);
  return asked;
}


}  // namespace sktest::day
