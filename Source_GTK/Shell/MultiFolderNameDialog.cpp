/*
 * Runs the name dialog from creation to release within one call. The controller sits in a map
 * keyed by its dialog, which keeps both alive while the modal loop runs. The initial name goes
 * through m_name into the edit at init and comes back into m_name on a saving data exchange.
 */
#include "Source_GTK/Shell/MultiFolderNameDialog.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <map>
#include <memory>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/CDataExchange.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// The controllers of the dialogs handed out, by dialog.
std::map<CMultiFolderNameDialog*, std::unique_ptr<MultiFolderNameDialogController>>& Controllers() {
  static std::map<CMultiFolderNameDialog*, std::unique_ptr<MultiFolderNameDialogController>> controllers;
  return controllers;
}

}  // namespace

void CMultiFolderNameDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  if (dx->m_bSaveAndValidate) m_multiFolderNameEdit.GetWindowText(m_name);
}

bool CMultiFolderNameDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_multiFolderNameEdit.SetWindowText(m_name.c_str());
  m_multiFolderNameEdit.SetFocus();
  // The cast gives null when the native widget is no Gtk::Entry, and the selection is then
  // skipped. Selecting 0 to -1 marks the whole name, so typing replaces it.
  if (auto* entry = dynamic_cast<Gtk::Entry*>(m_multiFolderNameEdit.GetNativeObject().AsWidget()))
    entry->select_region(0, -1);
  return false;
}

MultiFolderNameDialogController::MultiFolderNameDialogController() : SKWindowController("MultiFolderNameDialog") {
  auto* dialog = new CMultiFolderNameDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  // Without a window m_frontmost stays null; CreateMultiFolderNameDialog tests the window again
  // and drops the controller.
  if (!window) return;
  SKTheme::skinWindow(*GetWindow());
  if (!RestoreFrame()) window->move(20, 40);
  m_frontmost = std::make_unique<FrontmostModalTimer>(window, 100);
  AttachOutlet(dialog->m_multiFolderNameEdit, CMultiFolderNameDialog::kNameEditID);
}

MultiFolderNameDialogController::~MultiFolderNameDialogController() {
  stopReorderingTimer();
  SaveFrame();
}

CMultiFolderNameDialog* CreateMultiFolderNameDialog() {
  auto controller = std::make_unique<MultiFolderNameDialogController>();
  if (!controller->GetWindow()) return nullptr;
  CMultiFolderNameDialog* dialog = controller->dialog();
  // The map takes ownership here; the plain pointer returned stays valid until
  // ReleaseMultiFolderNameDialog erases the entry.
  Controllers()[dialog] = std::move(controller);
  return dialog;
}

void ReleaseMultiFolderNameDialog(CMultiFolderNameDialog* dialog) {
  auto found = Controllers().find(dialog);
  if (found == Controllers().end()) return;
  found->second->stopReorderingTimer();
  if (Gtk::Window* window = found->second->GetWindow()) window->hide();
  Controllers().erase(found);
}

std::string RunMultiFolderNameDialog(const std::string& initialName) {
  CMultiFolderNameDialog* dialog = CreateMultiFolderNameDialog();
  if (!dialog) return "";
  dialog->m_name = initialName;
  const int result = AppUtils::RunModalDialog(dialog);
  // Copied before the release below, which ends the dialog's life. Any result other than 1 gives
  // "".
  std::string name = result == 1 ? dialog->m_name : std::string();
  ReleaseMultiFolderNameDialog(dialog);
  return name;
}
