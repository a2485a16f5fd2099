// Hosts and recorders for the tests of controls built in code. Header-only; GUI
// test programs only.
#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include <memory>
#include <utility>
#include <vector>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKNative.h"

namespace sktest {

// Collects every action report as (id, code).
struct ActionRecorder : WindowActionCallbackHandler {
  std::vector<std::pair<uint32_t, int>> reports;
  void OnWindowAction(CWnd*, uint32_t id, int action) override { reports.emplace_back(id, action); }
};

// A window with a Gtk::Fixed content, wrapped by a window object; `dark` gives it
// the dark look that code-built dialogs have.
struct ControlHost : GtkReady {
  explicit ControlHost(bool dark = false) {
    EnsureGtk();
    window = std::make_unique<Gtk::Window>();
    window->set_title("Host");
    window->set_default_size(400, 300);
    if (dark) {
      window->get_style_context()->add_class("sk-window");
      SKSetProUI(*window, true);
    }
    window->add(fixed);
    fixed.show();
    wnd.Attach(window.get());
  }
  void Show() {
    window->show();
    PumpEvents(50);
  }
  std::unique_ptr<Gtk::Window> window;
  Gtk::Fixed fixed;
  CWnd wnd;
};

inline bool HasClass(Gtk::Widget* widget, const char* name) {
  return widget && widget->get_style_context()->has_class(name);
}

}  // namespace sktest
