#include "Source_GTK/Framework/HelpDialog.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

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
  m_frontmost = std::make_unique<FrontmostModalTimer>(window, 200);
  Gtk::Widget* view = nullptr;
  GetBuilder()->get_widget("helpEdit", view);
  if (view) dialog->m_helpEdit.Attach(view);
}

HelpDialogController::~HelpDialogController() { stopReorderingTimer(); }

void ShowHelpDialog(const std::string& helpText, CWnd* /*callingDialog*/) {
  HelpDialogController controller;
  if (!controller.GetWindow()) return;
  controller.dialog()->m_helpText = helpText;
  AppUtils::RunModalDialog(controller.dialog());
  controller.stopReorderingTimer();
}
