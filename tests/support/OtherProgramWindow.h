// A window of another program for the walks that send the keyboard away from the
// program and back: a bare X window of a second connection to the display. Include
// it last: Xlib's macros would rename words of the headers after it.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Xlib's own type word, which the walks use for their status lines.
#undef Status

namespace sktest {

// A window of another program: its own connection to the X server.
struct OtherProgramWindow {
  OtherProgramWindow() {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 900, 40, 300, 200, 0, 0, 0xffffff);
    XStoreName(display, window, "Another program");
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event; XNextEvent(display, &event) == 0 && event.type != MapNotify;) {
    }
    XSync(display, False);
  }
  ~OtherProgramWindow() {
    if (!display) return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  OtherProgramWindow(const OtherProgramWindow&) = delete;
  OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;
  std::string Id() const { return std::to_string(window); }
  Display* display = nullptr;
  Window window = 0;
};

}  // namespace sktest
