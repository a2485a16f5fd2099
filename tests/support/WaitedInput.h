// Real input for walks whose every step waits on what it does (a window mapped, a
// title set, a field focused or filled, a file written): no fixed pause follows the
// xdotool call, the caller's condition wait takes its place.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/widget.h>

#include <source_location>
#include <string>
#include <vector>

#include "tests/support/GuiWalkSupport.h"

namespace sktest {

// Moves the real pointer onto the middle of the widget and clicks `button` there;
// false when the widget is not on screen or xdotool failed.
inline bool ClickThenWait(Gtk::Widget& widget, int button = 1,
                          std::source_location where = std::source_location::current()) {
  int x = 0, y = 0;
  if (!ScreenPointOf(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y)) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "the widget to click is not on screen";
    return false;
  }
  return Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}, 0, where).exitCode == 0 &&
         Xdotool({"click", std::to_string(button)}, 0, where).exitCode == 0;
}

// Sends the keys (xdotool "key" arguments); the caller waits for what they do.
inline bool KeysThenWait(const std::vector<std::string>& keys,
                         std::source_location where = std::source_location::current()) {
  std::vector<std::string> arguments{"key"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return Xdotool(arguments, 0, where).exitCode == 0;
}

}  // namespace sktest
