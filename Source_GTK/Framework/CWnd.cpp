#include "Source_GTK/Framework/CWnd.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/viewport.h>
#include <glibmm/main.h>

#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SKWindowController.h"

CWnd CWnd::wndTop;

void WindowActionCallbackHandler::OnWindowResize(CWnd*, int, int) {}
bool WindowActionCallbackHandler::OnWindowShouldClose(CWnd*) { return true; }

SKActionTarget::~SKActionTarget() {
  for (sigc::connection& c : m_connections) c.disconnect();
}

void SKActionTarget::Send(int action) {
  if (m_handler) m_handler->OnWindowAction(m_window, m_window->GetDlgCtrlID(), action);
}

// Reports resizing and closing of the wrapped window to the handler.
class CWnd::WindowDelegate {
 public:
  WindowDelegate(CWnd* represented, Gtk::Window* window) : m_represented(represented) {
    m_close = window->signal_delete_event().connect(
        [this, window](GdkEventAny*) {
          WindowActionCallbackHandler* handler = m_represented->m_pHandler;
          bool mayClose = handler ? handler->OnWindowShouldClose(m_represented) : true;
          // GTK would destroy the window; it stays alive and is only put away.
          if (mayClose) window->hide();
          return true;
        },
        false);
    m_resize = window->signal_size_allocate().connect([this, window](Gtk::Allocation&) {
      Gtk::Widget* content = window->get_child();
      int width = content ? content->get_allocated_width() : 0;
      int height = content ? content->get_allocated_height() : 0;
      if (width == m_lastWidth && height == m_lastHeight) return;
      m_lastWidth = width;
      m_lastHeight = height;
      if (WindowActionCallbackHandler* handler = m_represented->m_pHandler)
        handler->OnWindowResize(m_represented, width, height);
      if (content) content->queue_draw();
    });
  }
  ~WindowDelegate() {
    m_close.disconnect();
    m_resize.disconnect();
  }

 private:
  CWnd* m_represented;
  sigc::connection m_close;
  sigc::connection m_resize;
  int m_lastWidth = -1;
  int m_lastHeight = -1;
};

CWnd::CWnd() = default;

CWnd::~CWnd() {
  m_pWindowDelegate.reset();
  // A running timer would call into a destroyed object.
  m_pTimer.disconnect();
  if (!m_bOwnsNativeObject) return;
  m_pTarget.reset();
  if (!m_ownedWindow) {
    if (Gtk::Widget* widget = m_pNativeObject.AsWidget()) {
      // Managed widgets are freed by destroying them, which also takes them out of their parent.
      if (widget->get_parent()) gtk_widget_destroy(widget->gobj());
    }
  }
  m_ownedWindow.reset();
  m_pNativeObject = SKNativeObject();
  m_bOwnsNativeObject = false;
}

void CWnd::Attach(SKNativeObject nativeObject) { m_pNativeObject = nativeObject; }

void CWnd::TakeOwnedWindow(std::unique_ptr<Gtk::Window> window, CWnd* parent) {
  m_ownedWindow = std::move(window);
  m_pNativeObject = SKNativeObject(m_ownedWindow.get());
  m_pParentWnd = parent;
  m_bOwnsNativeObject = true;
}

void CWnd::TakeOwnedWidget(Gtk::Widget* widget, CWnd* parent, uint32_t id) {
  m_pNativeObject = SKNativeObject(widget);
  m_pParentWnd = parent;
  m_nID = id;
  m_bOwnsNativeObject = true;
  if (widget) SKSetTag(*widget, static_cast<int32_t>(id));
}

namespace {

bool AnyWindowActive() {
  GList* windows = gtk_window_list_toplevels();
  bool active = false;
  for (GList* l = windows; l; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data))) active = true;
  g_list_free(windows);
  return active;
}

// Brings a window forward; without an active window of ours it asks for attention.
void OrderFront(Gtk::Window* window) {
  if (AnyWindowActive()) {
    window->present();
  } else {
    window->show();
    window->set_urgency_hint(true);
  }
}

}  // namespace

int CWnd::ShowWindow(int command) {
  SK_GUARD("CWnd::ShowWindow", [&] {
    SKNativeObject& object = m_pNativeObject;
    if (command == SW_HIDE) {
      if (SKWindowController* controller = object.Controller()) {
        if (Gtk::Window* window = controller->GetWindow()) window->hide();
      } else if (object.Answers(kCapOrderOut)) {
        object.AsWindow()->hide();
      } else if (object.Answers(kCapSetHidden)) {
        if (Gtk::Widget* view = GetView().AsWidget()) view->hide();
      } else {
        EnableWindow(false);
      }
    } else if (command == SW_SHOW) {
      if (SKWindowController* controller = object.Controller()) {
        controller->WindowWillShow();
        if (Gtk::Window* window = controller->GetWindow()) OrderFront(window);
      } else if (object.Answers(kCapMakeKeyAndFront)) {
        OrderFront(object.AsWindow());
      } else if (object.Answers(kCapSetHidden)) {
        if (Gtk::Widget* view = GetView().AsWidget()) view->show();
      } else {
        EnableWindow(true);
      }
    }
  });
  return 1;
}

int CWnd::EnableWindow(bool enable) {
  SK_GUARD("CWnd::EnableWindow", [&] {
    if (m_pNativeObject.Answers(kCapSetEnabled)) {
      if (Gio::SimpleAction* action = m_pNativeObject.AsAction())
        action->set_enabled(enable);
      else
        m_pNativeObject.AsWidget()->set_sensitive(enable);
    } else if (m_pNativeObject.Answers(kCapSetEditable)) {
      auto* view = dynamic_cast<Gtk::TextView*>(m_pNativeObject.AsWidget());
      if (!view) return;
      // Commit what an input method is still composing before the state changes.
      if (view->has_focus()) view->reset_im_context();
      view->set_editable(enable);
      view->set_cursor_visible(enable);
    }
  });
  return 1;
}

bool CWnd::IsWindowEnabled() {
  bool enabled = true;
  SK_GUARD("CWnd::IsWindowEnabled", [&] {
    if (m_pNativeObject.Answers(kCapSetEnabled)) {
      if (Gio::SimpleAction* action = m_pNativeObject.AsAction())
        enabled = action->get_enabled();
      else
        enabled = m_pNativeObject.AsWidget()->get_sensitive();
    } else if (m_pNativeObject.Answers(kCapSetEditable)) {
      if (auto* view = dynamic_cast<Gtk::TextView*>(m_pNativeObject.AsWidget())) enabled = view->get_editable();
    }
  });
  return enabled;
}

bool CWnd::IsWindowVisible() {
  bool visible = false;
  SK_GUARD("CWnd::IsWindowVisible", [&] {
    if (m_pNativeObject.Answers(kCapOrderOut)) {
      visible = m_pNativeObject.AsWindow()->get_visible();
    } else if (m_pNativeObject.Answers(kCapSetHidden)) {
      // The view's own hidden flag, as a view's isHidden is, not whether its window shows.
      visible = m_pNativeObject.AsWidget()->get_visible();
    } else if (m_pNativeObject.Answers(kCapWindow)) {
      Gtk::Window* window = m_pNativeObject.OwningWindow();
      visible = window && window->get_visible();
    }
  });
  return visible;
}

void CWnd::Invalidate() {
  SK_GUARD("CWnd::Invalidate", [&] {
    if (m_pNativeObject.Answers(kCapNeedsDisplay)) {
      m_pNativeObject.AsWidget()->queue_draw();
    } else if (m_pNativeObject.Answers(kCapContentView)) {
      m_pNativeObject.AsWindow()->queue_draw();
    } else if (m_pNativeObject.Answers(kCapWindow)) {
      if (Gtk::Window* window = m_pNativeObject.OwningWindow()) window->queue_draw();
    }
  });
}

void CWnd::SetWindowText(const char* text) {
  SK_GUARD("CWnd::SetWindowText", [&] {
    Glib::ustring value(text ? text : "");
    if (m_pNativeObject.Answers(kCapStringValue)) {
      Gtk::Widget* widget = m_pNativeObject.AsWidget();
      if (auto* entry = dynamic_cast<Gtk::Entry*>(widget))
        entry->set_text(value);
      else if (auto* label = dynamic_cast<Gtk::Label*>(widget))
        label->set_text(value);
    } else if (m_pNativeObject.Answers(kCapTitle)) {
      if (Gtk::Window* window = m_pNativeObject.AsWindow())
        window->set_title(value);
      else if (auto* button = dynamic_cast<Gtk::Button*>(m_pNativeObject.AsWidget()))
        button->set_label(value);
    } else if (SKWindowController* controller = m_pNativeObject.Controller()) {
      if (Gtk::Window* window = controller->GetWindow()) window->set_title(value);
    }
  });
}

void CWnd::GetWindowText(std::string& text) {
  text.clear();
  SK_GUARD("CWnd::GetWindowText", [&] {
    if (m_pNativeObject.Answers(kCapStringValue)) {
      Gtk::Widget* widget = m_pNativeObject.AsWidget();
      if (auto* entry = dynamic_cast<Gtk::Entry*>(widget))
        text = entry->get_text();
      else if (auto* label = dynamic_cast<Gtk::Label*>(widget))
        text = label->get_text();
    } else if (m_pNativeObject.Answers(kCapWindow)) {
      if (Gtk::Window* window = m_pNativeObject.OwningWindow()) text = window->get_title();
    }
  });
}

void CWnd::DoDataExchange(CDataExchange*) {}

bool CWnd::UpdateData(bool) { return true; }

int CWnd::DestroyWindow() {
  SK_GUARD("CWnd::DestroyWindow", [&] {
    // Closing here puts the window away; the window object still owns it.
    if (m_pNativeObject.Answers(kCapClose))
      if (Gtk::Window* window = m_pNativeObject.OwningWindow()) {
        if (auto* positioned = dynamic_cast<CWindowPosition*>(this)) positioned->RememberShownPosition();
        window->hide();
      }
  });
  OnDestroy();
  return 1;
}

void CWnd::OnTimer(uint32_t) {}
void CWnd::OnDestroy() {}
void CWnd::OnSize(int, int, int) {}

void CWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (!info) return;
  if (info->ptMinTrackSize.x == 0) info->ptMinTrackSize.x = 300;
  if (info->ptMinTrackSize.y == 0) info->ptMinTrackSize.y = 300;
}

void CWnd::SetWindowActionCallbackHandler(WindowActionCallbackHandler* handler) {
  m_pHandler = handler;
  if (m_pTarget) m_pTarget->SetHandler(handler);
}

void CWnd::ClearWindowActionCallbackHandler() {
  m_pHandler = nullptr;
  if (m_pTarget) m_pTarget->SetHandler(nullptr);
}

void CWnd::SetWindowHandler(WindowActionCallbackHandler* handler) {
  SetWindowActionCallbackHandler(handler);
  InstallWindowDelegate(m_pNativeObject.AsWindow());
}

void CWnd::InstallWindowDelegate(Gtk::Window* window) {
  m_pWindowDelegate.reset();
  if (window) m_pWindowDelegate = std::make_unique<WindowDelegate>(this, window);
}

Gtk::Widget* CWnd::GetSuperview() {
  Gtk::Widget* view = GetView().AsWidget();
  return view ? view->get_parent() : nullptr;
}

SKNativeObject CWnd::GetView() { return m_pNativeObject; }

uintptr_t CWnd::SetTimer(uint32_t timerID, uint32_t milliseconds, void*) {
  SK_GUARD("CWnd::SetTimer", [&] {
    if (m_pTimer.connected()) return;
    m_timerID = timerID;
    // GLib timers also fire inside nested modal loops, so nothing more is needed
    // for dialogs and tracking.
    m_pTimer = Glib::signal_timeout().connect(
        [this] {
          FireTimer();
          return true;
        },
        milliseconds);
  });
  return 0;
}

void CWnd::FireTimer() {
  // Nothing of this object may be touched after the call: OnTimer may delete it.
  uint32_t id = m_timerID;
  SKWindowController* controller = m_bOwnsNativeObject ? nullptr : m_pNativeObject.Controller();
  if (controller)
    controller->OnTimer(id);
  else
    OnTimer(id);
}

int CWnd::KillTimer(uint32_t) {
  SK_GUARD("CWnd::KillTimer", [&] { m_pTimer.disconnect(); });
  return 1;
}

CWnd* CWnd::SetFocus() {
  SK_GUARD("CWnd::SetFocus", [&] {
    if (Gtk::Widget* widget = m_pNativeObject.AsWidget()) widget->grab_focus();
  });
  return nullptr;
}

CWnd* CWnd::GetParent() const { return m_bOwnsNativeObject ? m_pParentWnd : nullptr; }

Gtk::Widget* CWnd::GetContentView() const { return GetContainerView(m_pNativeObject); }

int CWnd::MessageBox(const char* text, const char*, uint32_t type) { return AfxMessageBox(text, type, 0); }

namespace {
// A filled container keeps its controls in a layout of its own.
Gtk::Widget* PositionedChildrenOf(Gtk::Widget* view) {
  auto* container = dynamic_cast<ArchiveScrolledContainer*>(view);
  Gtk::Widget* positioned = container ? container->positionedChildren() : nullptr;
  return positioned ? positioned : view;
}
}  // namespace

Gtk::Widget* GetContainerView(const SKNativeObject& object) {
  if (Gtk::Window* window = object.AsWindow()) return window->get_child();
  Gtk::Widget* widget = object.AsWidget();
  if (!widget) return nullptr;
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(widget)) {
    Gtk::Widget* child = scroller->get_child();
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(child)) return PositionedChildrenOf(viewport->get_child());
    return child;
  }
  if (auto* frame = dynamic_cast<Gtk::Frame*>(widget)) return frame->get_child();
  return PositionedChildrenOf(widget);
}

Gtk::Widget* GetDlgItemView(const SKNativeObject& object, int32_t tag) {
  Gtk::Window* window = object.OwningWindow();
  return window ? SKFindWidgetWithTag(window->get_child(), tag) : nullptr;
}

bool IsProUI(const SKNativeObject& object) {
  Gtk::Widget* current = object.Controller() ? object.OwningWindow() : object.AsWidget();
  while (current) {
    if (auto* window = dynamic_cast<Gtk::Window*>(current)) {
      int mark = SKGetProUIMark(*window);
      if (mark >= 0) return mark == 1;
      Gtk::Widget* content = window->get_child();
      if (content && SKGetProUIMark(*content) >= 0) return SKGetProUIMark(*content) == 1;
      return false;
    }
    GtkWidget* top = gtk_widget_get_toplevel(current->gobj());
    if (!GTK_IS_WINDOW(top)) {
      // Not in a window, like a tab page that is not shown: ask the notebook.
      Gtk::Widget* next = SKGetParentTabView(*current);
      current = next ? next : current->get_parent();
      continue;
    }
    Gtk::Window* window = Glib::wrap(GTK_WINDOW(top));
    if (SKGetProUIMark(*window) >= 0) return SKGetProUIMark(*window) == 1;
    Gtk::Widget* content = window->get_child();
    if (content && SKGetProUIMark(*content) >= 0) return SKGetProUIMark(*content) == 1;
    if (SKGetProUIMark(*current) >= 0) return SKGetProUIMark(*current) == 1;
    Gtk::Widget* parent = current->get_parent();
    if (!parent || parent == content) return false;
    current = parent;
  }
  return false;
}

CWnd* AfxGetMainWnd() { return nullptr; }

CTabCtrlView::CTabCtrlView(Gtk::Widget* parentTabView) {
  SKSetParentTabView(*this, parentTabView);
  m_isProUI = IsProUI(SKNativeObject(parentTabView));
  set_has_window(false);
}

bool CTabCtrlView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (m_isProUI && ThemeSetSourceColor(cr->cobj(), "WindowBackground")) cr->paint();
  return Gtk::Fixed::on_draw(cr);
}
