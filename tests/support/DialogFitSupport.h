// What the dialog layout walks check of a shown window: that it and its buttons lie
// on the screen, and that no two of its visible controls overlap and no label is
// cut. Each answers the faults it found, one line each, so that one case over a
// table of dialogs names every fault of every dialog.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/GtkTestSupport.h"

namespace sktest {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Inside(const ScreenRect& o) const {
    return x >= o.x && y >= o.y && Right() <= o.Right() && Bottom() <= o.Bottom();
  }
  ScreenRect Meet(const ScreenRect& o) const {
    ScreenRect r;
    r.x = std::max(x, o.x);
    r.y = std::max(y, o.y);
    r.width = std::min(Right(), o.Right()) - r.x;
    r.height = std::min(Bottom(), o.Bottom()) - r.y;
    return r;
  }
  std::string Text() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  }
};

// The widget's allocation in the coordinates of its top-level window.
inline ScreenRect RectInWindow(Gtk::Widget& widget) {
  ScreenRect r;
  Gtk::Widget* top = widget.get_toplevel();
  if (!top || !widget.translate_coordinates(*top, 0, 0, r.x, r.y)) return {};
  r.width = widget.get_allocated_width();
  r.height = widget.get_allocated_height();
  return r;
}

// The part of the widget its ancestors leave to be seen (each clips its children).
inline ScreenRect SeenInWindow(Gtk::Widget& widget) {
  ScreenRect seen = RectInWindow(widget);
  for (Gtk::Widget* up = widget.get_parent(); up && !seen.Empty(); up = up->get_parent())
    seen = seen.Meet(RectInWindow(*up));
  return seen;
}

// The window's frame on the screen.
inline ScreenRect WindowOnScreen(Gtk::Window& window) {
  ScreenRect r;
  if (!window.get_window()) return r;
  window.get_window()->get_origin(r.x, r.y);
  r.width = window.get_allocated_width();
  r.height = window.get_allocated_height();
  return r;
}

// A readable name of a control for a fault's line.
inline std::string DescribeWidget(Gtk::Widget& widget) {
  std::string text;
  if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) text = button->get_label();
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) text = label->get_text();
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) text = entry->get_text();
  const char* id = GTK_IS_BUILDABLE(widget.gobj()) ? gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj())) : nullptr;
  std::string out = G_OBJECT_TYPE_NAME(widget.gobj());
  if (id && *id && std::string(id).rfind("___object_", 0) != 0) out += " #" + std::string(id);
  if (!text.empty()) out += " \"" + text + "\"";
  return out + " at " + RectInWindow(widget).Text();
}

inline bool Shown(Gtk::Widget& widget) {
  return widget.get_visible() && widget.get_mapped() && widget.get_allocated_width() > 1 &&
         widget.get_allocated_height() > 1;
}

inline bool InsideScrolledPane(Gtk::Widget& widget) {
  for (Gtk::Widget* up = widget.get_parent(); up; up = up->get_parent())
    if (dynamic_cast<Gtk::ScrolledWindow*>(up)) return true;
  return false;
}

// The controls a user reads or works, each whole: a button, pop-up, field, label or
// list (a scrolled pane stands for what it scrolls), shown.
inline void CollectControls(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  if (!Shown(widget)) return;
  // An empty label draws nothing (a hidden label of the hand-laid dialogs is emptied).
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_text().empty()) return;
  if (dynamic_cast<Gtk::Button*>(&widget) || dynamic_cast<Gtk::ComboBox*>(&widget) ||
      dynamic_cast<Gtk::Entry*>(&widget) || dynamic_cast<Gtk::Label*>(&widget) ||
      dynamic_cast<Gtk::ScrolledWindow*>(&widget) || dynamic_cast<Gtk::TextView*>(&widget) ||
      dynamic_cast<Gtk::TreeView*>(&widget)) {
    out.push_back(&widget);
    return;
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
    for (Gtk::Widget* child : container->get_children()) CollectControls(*child, out);
}

// The window lies on a screen of `screenWidth` by `screenHeight`, and every button
// outside a scrolled pane is shown whole inside it (a pane's own buttons are reached
// by scrolling, so the pane must be on the screen).
inline std::vector<std::string> DialogFitFaults(Gtk::Window& window, int screenWidth, int screenHeight) {
  std::vector<std::string> faults;
  const ScreenRect screen{0, 0, screenWidth, screenHeight};
  const ScreenRect frame = WindowOnScreen(window);
  if (!frame.Inside(screen))
    faults.push_back("the window " + frame.Text() + " is not inside the screen " + screen.Text());
  std::vector<Gtk::Button*> buttons;
  CollectWidgets(&window, buttons);
  std::vector<Gtk::ScrolledWindow*> panes;
  CollectWidgets(&window, panes);
  for (Gtk::Button* button : buttons) {
    if (!Shown(*button) || InsideScrolledPane(*button)) continue;
    const ScreenRect own = RectInWindow(*button);
    ScreenRect onScreen = own;
    onScreen.x += frame.x;
    onScreen.y += frame.y;
    if (!onScreen.Inside(screen)) faults.push_back("off the screen: " + DescribeWidget(*button));
    const ScreenRect seen = SeenInWindow(*button);
    if (seen.width != own.width || seen.height != own.height)
      faults.push_back("cut to " + seen.Text() + ": " + DescribeWidget(*button));
  }
  for (Gtk::ScrolledWindow* pane : panes) {
    if (!Shown(*pane) || InsideScrolledPane(*pane)) continue;
    ScreenRect seen = SeenInWindow(*pane);
    seen.x += frame.x;
    seen.y += frame.y;
    if (seen.Meet(screen).height < 24) faults.push_back("a scrolled pane is off the screen: " + DescribeWidget(*pane));
  }
  return faults;
}

// No two shown controls of the window overlap, and every label has at least the
// room it asks for and is not cut by what holds it.
inline std::vector<std::string> DialogLayoutFaults(Gtk::Window& window) {
  std::vector<std::string> faults;
  std::vector<Gtk::Widget*> controls;
  CollectControls(window, controls);
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const ScreenRect meet = SeenInWindow(*controls[i]).Meet(SeenInWindow(*controls[j]));
      if (!meet.Empty())
        faults.push_back(DescribeWidget(*controls[i]) + " overlaps " + DescribeWidget(*controls[j]));
    }
  for (Gtk::Widget* control : controls) {
    auto* label = dynamic_cast<Gtk::Label*>(control);
    if (!label || label->get_ellipsize() != Pango::ELLIPSIZE_NONE || label->get_line_wrap()) continue;
    int minimum = 0, natural = 0;
    label->get_preferred_width(minimum, natural);
    const ScreenRect own = RectInWindow(*label), seen = SeenInWindow(*label);
    if (own.width < minimum)
      faults.push_back("a label " + std::to_string(own.width) + " wide needs " + std::to_string(minimum) + ": " +
                       DescribeWidget(*label));
    else if (seen.width < own.width || seen.height < own.height)
      faults.push_back("a label is cut to " + seen.Text() + ": " + DescribeWidget(*label));
  }
  return faults;
}

}  // namespace sktest
