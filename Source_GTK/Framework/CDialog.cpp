/*
 * Runs dialogs modally on GTK windows and carries their result code. DoModal fills the controls
 * and enters a nested loop; OnOK and OnCancel lead to EndDialog, which stores the code, aborts
 * that loop and hides the window, and DoModal then answers the stored code. The window belongs
 * either to a controller or to the native object, and it is looked up anew at several steps
 * because a hook may have let it go. The scrollable pane builds a scroller and its document inside
 * the parent's container.
 */
#include "Source_GTK/Framework/CDialog.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>

#include "Source_GTK/Framework/CDataExchange.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKControlCreation.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKWindowStyle.h"

// The delegate of a dialog window built in code: reports resizing and refuses the
// close box.
class CDialog::DialogDelegate {
 public:
  // The handlers hold the bare dialog and window pointers, so this object must be gone before the
  // dialog is.
  DialogDelegate(CDialog* dialog, Gtk::Window* window) {
    m_close = window->signal_delete_event().connect(
        [dialog](GdkEventAny*) {
          if (auto* requestable = dynamic_cast<SKCloseRequestable*>(dialog)) requestable->RequestClose();
          // True keeps GTK from destroying the window. For a dialog that is not SKCloseRequestable
          // the close box therefore does nothing.
          return true;
        },
        false);
    m_resize = window->signal_size_allocate().connect([this, dialog, window](Gtk::Allocation&) {
      int width = 0, height = 0;
      // The outer frame, title bar included, where the window manager tells it.
      if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window->gobj()))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdkWindow, &frame);
        width = frame.width;
        height = frame.height;
      } else {
        // Before the window is realized there is no frame to ask, so this size lacks the title
        // bar.
        window->get_size(width, height);
      }
      // Allocation signals also come without a change of size. The last size starts at -1, so the
      // first allocation is reported.
      if (width == m_lastWidth && height == m_lastHeight) return;
      m_lastWidth = width;
      m_lastHeight = height;
      dialog->OnSize(0, width, height);
      if (Gtk::Widget* content = window->get_child()) content->queue_draw();
    });
  }
  ~DialogDelegate() {
    m_close.disconnect();
    m_resize.disconnect();
  }

 private:
  sigc::connection m_close;
  sigc::connection m_resize;
  int m_lastWidth = -1;
  int m_lastHeight = -1;
};

CDialog::CDialog(uint32_t, CWnd*) {}

// Cuts the window's signals while the dialog their handlers point to is still whole.
CDialog::~CDialog() { m_pDialogDelegate.reset(); }

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx(saveAndValidate, this);
  DoDataExchange(&dx);
  return true;
}

Gtk::Window* CDialog::GetDialogWindow() const {
  // A controller decides alone: if it has no window the answer is null, and the native object is
  // not tried as a window.
  if (SKWindowController* controller = m_pNativeObject.Controller()) return controller->GetWindow();
  return m_pNativeObject.AsWindow();
}

int CDialog::DoModal() {
  m_nModalResult = IDOK;
  m_bSheet = false;
  // Cleared before OnInitDialog, since that hook may already call EndDialog. Clearing it
  // afterwards would lose the request and the loop would start anyway.
  m_endRequested = false;
  OnInitDialog();
  int result = 0;
  bool ran = SK_GUARD("CDialog::DoModal", [&] {
    if (SKWindowController* controller = m_pNativeObject.Controller()) {
      controller->ShowWindow();
      result = RunModalLoop();
      // OnDestroy runs after the loop and before the window is hidden, so the hook can still reach
      // the window.
      OnDestroy();
      if (Gtk::Window* window = controller->GetWindow()) window->hide();
    } else if (m_pNativeObject.AsWindow()) {
      result = RunModalLoop();
      OnDestroy();
      // The window object may have let go of its window in OnDestroy.
      if (Gtk::Window* still = m_pNativeObject.AsWindow()) still->hide();
    }
  });
  // The answer is also 0 when there was neither a controller nor a window, as result then keeps
  // its first value.
  return ran ? result : 0;
}

int CDialog::RunModalLoop(uint32_t) {
  SK_GUARD("CDialog::RunModalLoop", [&] {
    Gtk::Window* window = nullptr;
    if (SKWindowController* controller = m_pNativeObject.Controller()) {
      window = controller->GetWindow();
      if (!window) {
        SK_FRAMEWORK_LOG("CDialog::RunModalLoop(), window object is nil");
        // DoModal has preset IDOK, which would otherwise be answered for a dialog that never
        // appeared.
        m_nModalResult = IDCANCEL;
        return;
      }
    } else {
      window = m_pNativeObject.AsWindow();
    }
    // A dialog ended during its set-up skips the loop and keeps the code given to EndDialog.
    if (!window || m_endRequested) return;
    SKModal::RunForWindow(*window);
  });
  // Read after the nested loop has returned, because the code is written while it runs.
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  // Code and flag are stored before the loop is aborted, so RunModalLoop finds them when it
  // resumes.
  m_nModalResult = result;
  m_endRequested = true;
  SK_GUARD("CDialog::EndDialog", [&] {
    Gtk::Window* window = GetDialogWindow();
    if (!window) return;
    SKModal::Abort(window);
    // The position is taken while the window is still on screen, hence before hide.
    if (auto* positioned = dynamic_cast<CWindowPosition*>(this)) positioned->RememberShownPosition();
    window->hide();
  });
}

// Unlike EndDialog this neither remembers the position nor hides the window. Under DoModal the
// window is still hidden once the loop returns.
void CDialog::EndModalLoop(int result) {
  m_nModalResult = result;
  m_endRequested = true;
  SK_GUARD("CDialog::EndModalLoop", [&] {
    if (Gtk::Window* window = GetDialogWindow()) SKModal::Abort(window);
  });
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnOK() {
  // The controls are read before the window goes away. OnCancel skips this, so the members keep
  // their earlier values.
  UpdateData(true);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::SetDefID(uint32_t id) {
  SK_GUARD("CDialog::SetDefID", [&] {
    Gtk::Window* window = GetDialogWindow();
    if (!window) return;
    auto* button = dynamic_cast<Gtk::Button*>(SKFindWidgetWithTag(window->get_child(), static_cast<int32_t>(id)));
    if (!button) return;
    // GTK refuses a default widget that is not marked as able to be one, so this has to come
    // first.
    button->set_can_default(true);
    window->set_default(*button);
  });
}

int CDialog::Create(uint32_t style, CWnd* parent) {
  auto window = SKMakeCodeBuiltWindow(style);
  window->set_default_size(256, 256);
  // Zeroed, so a hook that sets no minimum gives 0 by 0 and not stray values.
  MINMAXINFO info{};
  OnGetMinMaxInfo(&info);
  window->set_size_request(info.ptMinTrackSize.x, info.ptMinTrackSize.y);
  // The delegate needs the pointer after the unique_ptr has been moved away.
  Gtk::Window* raw = window.get();
  TakeOwnedWindow(std::move(window), parent);
  m_pDialogDelegate = std::make_unique<DialogDelegate>(this, raw);
  return 1;
}

CScrollableChildDialog::CScrollableChildDialog(int, CWnd* parent) {
  // Without a parent the object is null and the plain look is built.
  SKNativeObject parentObject = parent ? parent->GetNativeObject() : SKNativeObject();
  bool proUI = !parentObject.IsNull() && IsProUI(parentObject);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_size_request(123, 321);
  Gtk::Widget* document = nullptr;
  if (proUI) {
    // The dark look's document is filled with the window's colour and holds the
    // controls at their coordinates.
    auto* container = Gtk::manage(new ArchiveScrolledContainer("WindowBackground"));
    container->setContentSize(123, 321);
    // Its controls take the dark look's text colours wherever the pane sits.
    container->get_style_context()->add_class("sk-window");
    SKSetProUI(*container, true);
    document = container;
    // Its scrollers are the HUD control set's.
    scroller->get_style_context()->add_class(kHUDControlClass);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  } else {
    auto* layout = Gtk::manage(new Gtk::Layout());
    layout->set_size(123, 321);
    document = layout;
    scroller->set_shadow_type(Gtk::SHADOW_ETCHED_IN);
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  }
  scroller->add(*document);
  // The container is not scrollable by itself: the scroll view gave it a viewport.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller->get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    // Tab leaves the scrolling where it is, as in the plain layout.
    gtk_container_set_focus_hadjustment(GTK_CONTAINER(viewport->gobj()), nullptr);
    gtk_container_set_focus_vadjustment(GTK_CONTAINER(viewport->gobj()), nullptr);
  }
  m_pDocumentView = SKNativeObject(document);
  // A container that is neither a Gtk::Fixed nor a Gtk::Layout, or none at all, leaves the
  // scroller without a parent; the last step then takes ownership.
  Gtk::Widget* container = GetContainerView(parentObject);
  if (auto* fixed = dynamic_cast<Gtk::Fixed*>(container))
    fixed->put(*scroller, 0, 0);
  else if (auto* layout = dynamic_cast<Gtk::Layout*>(container))
    layout->put(*scroller, 0, 0);
  scroller->show_all();
  TakeOwnedWidget(scroller, parent, 0);
  // A scroller that found no container has no parent to free it.
  if (!scroller->get_parent()) m_ownedOrphan.reset(scroller);
}

// Gtk::Layout takes unsigned sizes, so negatives are raised to 0 first; -1 would otherwise turn
// into 4294967295. The dark container gets the numbers as they are.
void CScrollableChildDialog::SetContentSize(int width, int height) {
  if (auto* container = dynamic_cast<ArchiveScrolledContainer*>(GetDocumentView()))
    container->setContentSize(width, height);
  else if (auto* layout = dynamic_cast<Gtk::Layout*>(GetDocumentView()))
    layout->set_size(static_cast<guint>(std::max(0, width)), static_cast<guint>(std::max(0, height)));
}

CScrollableChildDialog::~CScrollableChildDialog() = default;
