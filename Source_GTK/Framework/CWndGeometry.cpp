// Geometry of window objects. Every rectangle here is y-down with inclusive right
// and bottom, for windows in root-window coordinates and for controls in their
// parent's, so that a get followed by a move puts a window object back exactly.
#include <gtk/gtk.h>
#include <gtkmm/fixed.h>
#include <gtkmm/layout.h>
#include <gtkmm/notebook.h>

#include <cmath>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKScreens.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKWindowStyle.h"

namespace {

bool IsPositioningParent(Gtk::Widget* parent) {
  return dynamic_cast<Gtk::Fixed*>(parent) || dynamic_cast<Gtk::Layout*>(parent);
}

void ControlFrame(Gtk::Widget* view, Gtk::Widget* parent, int& x, int& y, int& width, int& height) {
  x = y = width = height = 0;
  if (!view) return;
  if (parent && IsPositioningParent(parent)) {
    gtk_container_child_get(GTK_CONTAINER(parent->gobj()), view->gobj(), "x", &x, "y", &y, nullptr);
  } else if (parent && view->get_mapped()) {
    gtk_widget_translate_coordinates(view->gobj(), parent->gobj(), 0, 0, &x, &y);
  }
  // The size asked for is what MoveWindow set; a widget laid out by its parent
  // answers its allocation.
  view->get_size_request(width, height);
  if (width < 0) width = view->get_mapped() ? view->get_allocated_width() : 0;
  if (height < 0) height = view->get_mapped() ? view->get_allocated_height() : 0;
}

// A window not yet shown answers its default size, so that is set as well.
void SetWindowFrame(Gtk::Window* window, int x, int y, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  window->move(x, y);
  // GTK sizes a window the user may not resize to its request alone.
  if (!window->get_resizable()) window->set_size_request(width, height);
  if (!window->get_mapped()) window->set_default_size(width, height);
  window->resize(width, height);
}

Gtk::Window* WindowOf(const SKNativeObject& object) {
  if (SKWindowController* controller = object.Controller()) return controller->GetWindow();
  return object.AsWindow();
}

}  // namespace

void CWnd::MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool) {
  int64_t newWidth = int64_t(width) + 1, newHeight = int64_t(height) + 1;
  if (newWidth < 0 || newHeight < 0 || newWidth > INT32_MAX || newHeight > INT32_MAX) return;
  if (Gtk::Window* window = m_pNativeObject.AsWindow()) {
    SetWindowFrame(window, x, y, static_cast<int>(newWidth), static_cast<int>(newHeight));
    return;
  }
  if (!m_pNativeObject.Answers(kCapSuperview)) return;
  Gtk::Widget* view = GetView().AsWidget();
  Gtk::Widget* parent = GetSuperview();
  // A page of a notebook is placed by the notebook.
  if (!view || !parent || dynamic_cast<Gtk::Notebook*>(parent) || !IsPositioningParent(parent)) return;
  int cx, cy, cw, ch;
  ControlFrame(view, parent, cx, cy, cw, ch);
  if (cx == x && cy == y && cw == newWidth && ch == newHeight) return;
  if (auto* fixed = dynamic_cast<Gtk::Fixed*>(parent))
    fixed->move(*view, x, y);
  else if (auto* layout = dynamic_cast<Gtk::Layout*>(parent))
    layout->move(*view, x, y);
  view->set_size_request(static_cast<int>(newWidth), static_cast<int>(newHeight));
}

void CWnd::GetWindowRect(RECT* rect) {
  if (!rect) return;
  *rect = RECT{};
  int x = 0, y = 0, width = 0, height = 0;
  if (Gtk::Window* window = m_pNativeObject.AsWindow()) {
    window->get_position(x, y);
    window->get_size(width, height);
  } else if (m_pNativeObject.Answers(kCapSuperview)) {
    ControlFrame(GetView().AsWidget(), GetSuperview(), x, y, width, height);
  } else {
    return;
  }
  rect->left = x;
  rect->top = y;
  rect->right = static_cast<int32_t>(int64_t(x) + width - 1);
  rect->bottom = static_cast<int32_t>(int64_t(y) + height - 1);
}

void CWnd::GetClientRect(RECT* rect) {
  if (!rect) return;
  int width = 0, height = 0;
  if (Gtk::Window* window = WindowOf(m_pNativeObject)) {
    window->get_size(width, height);
  } else if (Gtk::Widget* widget = m_pNativeObject.AsWidget()) {
    int x, y;
    ControlFrame(widget, widget->get_parent(), x, y, width, height);
  }
  *rect = RECT{0, 0, width - 1, height - 1};
}

void CWnd::ClientToScreen(RECT* rect) {
  Gtk::Window* window = m_pNativeObject.AsWindow();
  if (!rect || !window) return;
  int x = 0, y = 0;
  GdkWindow* gdkWindow = window->get_realized() ? gtk_widget_get_window(GTK_WIDGET(window->gobj())) : nullptr;
  if (gdkWindow)
    gdk_window_get_origin(gdkWindow, &x, &y);
  else
    window->get_position(x, y);
  int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
  rect->left += x;
  rect->top += y;
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
}

int CWnd::SetWindowPos(const CWnd*, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  constexpr uint32_t kNoSize = 0x01, kNoMove = 0x02, kShow = 0x40, kHide = 0x80;
  if ((flags & (kNoSize | kNoMove)) != (kNoSize | kNoMove)) {
    RECT current;
    GetWindowRect(&current);
    if (flags & kNoSize) {
      MoveWindow(x, y, current.right - current.left, current.bottom - current.top, true);
    } else {
      if (flags & kNoMove) {
        x = current.left;
        y = current.top;
      }
      MoveWindow(x, y, cx, cy, true);
    }
  }
  if (flags & kShow)
    ShowWindow(SW_SHOW);
  else if (flags & kHide)
    ShowWindow(SW_HIDE);
  return 1;
}

void CWnd::GetWindowOrigin(int32_t* x, int32_t* y) {
  if (x) *x = 0;
  if (y) *y = 0;
  Gtk::Window* window = m_bOwnsNativeObject ? m_pNativeObject.AsWindow() : nullptr;
  if (!window) return;
  int wx = 0, wy = 0;
  window->get_position(wx, wy);
  if (x) *x = wx;
  if (y) *y = wy;
}

void CWnd::SetWindowOrigin(int32_t x, int32_t y) {
  Gtk::Window* window = m_bOwnsNativeObject ? m_pNativeObject.AsWindow() : nullptr;
  if (!window) return;
  int width = 0, height = 0;
  window->get_size(width, height);
  const SKScreenProvider& provider = SKGetScreenProvider();
  SKFrame placed = SKPlaceWindowFrame({double(x), double(y), double(width), double(height)}, provider.Screens(),
                                      provider.MainScreenIndex(), TitleBarHeight());
  SetWindowFrame(window, static_cast<int>(std::trunc(placed.x)), static_cast<int>(std::trunc(placed.y)),
                 static_cast<int>(placed.width), static_cast<int>(placed.height));
}

int CWnd::CreateEx(uint32_t, const char*, const char* title, uint32_t style, const RECT& rect, CWnd* parent,
                   uint32_t, void*) {
  int64_t width = int64_t(rect.right) - rect.left + 1, height = int64_t(rect.bottom) - rect.top + 1;
  auto window = SKMakeCodeBuiltWindow(style);
  window->set_size_request(200, 200);
  if (title) window->set_title(title);
  SetWindowFrame(window.get(), rect.left, rect.top, static_cast<int>(std::clamp<int64_t>(width, 1, INT32_MAX)),
                 static_cast<int>(std::clamp<int64_t>(height, 1, INT32_MAX)));
  Gtk::Window* raw = window.get();
  TakeOwnedWindow(std::move(window), parent);
  InstallWindowDelegate(raw);
  if (style & kStyleVisible) raw->present();
  return 1;
}
