#include "Source_GTK/Framework/SKWindowStyle.h"

#include <gtkmm/fixed.h>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKNative.h"

std::unique_ptr<Gtk::Window> SKMakeCodeBuiltWindow(uint32_t style) {
  auto window = std::make_unique<Gtk::Window>();
  window->set_decorated((style & kStyleCaption) != 0);
  window->set_deletable((style & kStyleSysMenu) != 0);
  window->set_resizable((style & kStyleThickFrame) != 0);
  // GTK 3 leaves minimising to the window manager; a window without a minimise box
  // is only hinted as a dialog.
  if (!(style & kStyleMinimizeBox)) window->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  SKSetProUI(*window, true);
  SKShowProUILook(*window);
  auto* content = Gtk::manage(new Gtk::Fixed());
  window->add(*content);
  content->show();
  return window;
}

void SKShowProUILook(Gtk::Window& window) {
  if (IsProUI(SKNativeObject(&window))) window.get_style_context()->add_class("sk-window");
}
