#include "Source_GTK/Framework/SKControlCreation.h"

#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/fixed.h>
#include <gtkmm/layout.h>

#include <algorithm>

SKControlPlacement SKBeginControlCreation(CWnd* parent) {
  SKControlPlacement placement;
  if (!parent) return placement;
  SKNativeObject object = parent->GetNativeObject();
  placement.container = GetContainerView(object);
  placement.themed = !object.IsNull() && IsProUI(object);
  return placement;
}

SKControlFrame SKFrameForRect(const RECT& rect) {
  return ControlFrameForRect(rect.left, rect.top, rect.right, rect.bottom);
}

SKOrphanedControl::~SKOrphanedControl() {
  if (!m_widget) return;
  gtk_widget_destroy(m_widget);
  g_object_unref(m_widget);
}

void SKOrphanedControl::Hold(Gtk::Widget& widget) {
  m_widget = GTK_WIDGET(g_object_ref_sink(widget.gobj()));
}

namespace {
int Clamped(int64_t value, int64_t low) { return static_cast<int>(std::clamp<int64_t>(value, low, INT32_MAX)); }
}  // namespace

void SKPlaceControl(const SKControlPlacement& placement, Gtk::Widget& control, const SKControlFrame& frame,
                    SKOrphanedControl& orphan) {
  control.set_no_show_all(true);
  control.set_size_request(Clamped(frame.width, 1), Clamped(frame.height, 1));
  int x = Clamped(frame.x, INT32_MIN), y = Clamped(frame.y, INT32_MIN);
  if (auto* fixed = dynamic_cast<Gtk::Fixed*>(placement.container))
    fixed->put(control, x, y);
  else if (auto* layout = dynamic_cast<Gtk::Layout*>(placement.container))
    layout->put(control, x, y);
  else if (auto* container = dynamic_cast<Gtk::Container*>(placement.container))
    container->add(control);
  else
    orphan.Hold(control);
  control.show();
}

void SKFinishControlCreation(CWnd& control, uint32_t style) {
  if (style & kControlStyleDisabled) {
    control.EnableWindow(false);
    // A group box has no enabled state of its own; its contents follow it.
    if (Gtk::Widget* widget = control.GetNativeObject().AsWidget()) widget->set_sensitive(false);
  }
  if (!(style & kControlStyleVisible)) control.ShowWindow(SW_HIDE);
}
