#include "Source_GTK/Framework/HelpDialog.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

Gtk::Window* ActiveWindow() {
  GList* windows = gtk_window_list_toplevels();
  Gtk::Window* active = nullptr;
  for (GList* l = windows; l && !active; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data))) active = Glib::wrap(GTK_WINDOW(l->data));
  g_list_free(windows);
  return active;
}

bool AnyMouseButtonDown(Gtk::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdkWindow || !pointer) return false;
  GdkModifierType mask = GdkModifierType(0);
  gdk_window_get_device_position(gdkWindow, pointer, nullptr, nullptr, &mask);
  return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

// The text view becomes the program's own before the controller takes the window.
Glib::RefPtr<Gtk::Builder> LoadLayout() {
  Glib::RefPtr<Gtk::Builder> builder = Gtk::Builder::create();
  const bool loaded = SK_GUARD("HelpDialogController::init", [&] {
    builder->add_from_file(SKUIFolder() + "HelpDialog.ui");
    SKTextView* view = nullptr;
    builder->get_widget_derived("helpEdit", view);
  });
  return loaded ? builder : Glib::RefPtr<Gtk::Builder>();
}

}  // namespace

bool CHelpDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_helpEdit.SetWindowText(m_helpText.c_str());
  m_helpEdit.SetFocus();
  RestoreWindowPosition();
  return false;
}

void CHelpDialog::SaveWhileShowing() {
  Gtk::Window* window = GetDialogWindow();
  if (!window || !window->get_visible()) return;
  SaveWindowPosition();
  if (SKWindowController* controller = GetNativeObject().Controller()) controller->SaveFrame();
}

void CHelpDialog::OnOK() {
  SaveWhileShowing();
  CDialog::OnOK();
}

void CHelpDialog::OnCancel() {
  SaveWhileShowing();
  CDialog::OnCancel();
}

void CHelpDialog::OnDestroy() {
  SaveWhileShowing();
  CDialog::OnDestroy();
}

const std::string& CHelpDialog::GetPositionName() {
  static const std::string name = "HelpDialog";
  return name;
}

HelpDialogController::HelpDialogController() : SKWindowController(LoadLayout(), "HelpDialog") {
  auto* dialog = new CHelpDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  SKTheme::skinWindow(*window);
  priorFrontmostWindow = ActiveWindow();
  if (priorFrontmostWindow == window) priorFrontmostWindow = nullptr;
  if (priorFrontmostWindow) window->set_transient_for(*priorFrontmostWindow);
  frontmostModalDialogTimer = Glib::signal_timeout().connect(
      [this] {
        fireFrontmostTimer();
        return true;
      },
      200);
  Gtk::Widget* view = nullptr;
  GetBuilder()->get_widget("helpEdit", view);
  if (view) dialog->m_helpEdit.Attach(view);
}

HelpDialogController::~HelpDialogController() { stopReorderingTimer(); }

void HelpDialogController::fireFrontmostTimer() {
  Gtk::Window* window = GetWindow();
  if (!window || !priorFrontmostWindow || !window->get_visible() || !priorFrontmostWindow->get_visible()) return;
  if (AnyMouseButtonDown(*window)) return;
  GdkWindow* mine = gtk_widget_get_window(GTK_WIDGET(window->gobj()));
  GdkWindow* prior = gtk_widget_get_window(GTK_WIDGET(priorFrontmostWindow->gobj()));
  if (mine && prior) gdk_window_restack(mine, prior, TRUE);
}

void HelpDialogController::stopReorderingTimer() { frontmostModalDialogTimer.disconnect(); }

void ShowHelpDialog(const std::string& helpText, CWnd* /*callingDialog*/) {
  HelpDialogController controller;
  if (!controller.GetWindow()) return;
  controller.dialog()->m_helpText = helpText;
  AppUtils::RunModalDialog(controller.dialog());
  controller.stopReorderingTimer();
}
