/*
 * Moves the sequence text between the entry and m_logic, which makes the decisions: handlers first
 * copy the field into m_logic, call it, then write back what it changed. The controller's
 * constructor builds the dialog, binds its controls and connects the signals, so it must finish
 * before the modal run.
 */
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {
Gtk::Entry* EntryOf(CWnd& control) { return dynamic_cast<Gtk::Entry*>(control.GetNativeObject().AsWidget()); }
}  // namespace

// The logic sees what the user typed only after this call, so handlers that depend on the current
// text start with it.
void SetSequenceDialog::ReadField() { m_sequenceEdit.GetWindowText(m_logic.m_sequenceText); }
void SetSequenceDialog::WriteField() { m_sequenceEdit.SetWindowText(m_logic.m_sequenceText.c_str()); }
void SetSequenceDialog::ApplyPopupEnabled() { m_sequencePopupMenuButton.EnableWindow(m_logic.m_popupEnabled); }

void SetSequenceDialog::SelectField() {
  if (Gtk::Entry* entry = EntryOf(m_sequenceEdit)) {
    entry->grab_focus();
    entry->select_region(0, -1);
  }
}

bool SetSequenceDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_logic.InitSequence();
  WriteField();
  ApplyPopupEnabled();
  RestoreWindowPosition();
  SelectField();
  return false;
}

void SetSequenceDialog::OnDestroy() {
  SaveWindowPosition();
  CDialog::OnDestroy();
}

// When ConfirmSequence returns false the base OnOK is skipped, so the dialog stays open with the
// typed text in place.
void SetSequenceDialog::OnOK() {
  ReadField();
  if (m_logic.ConfirmSequence()) CDialog::OnOK();
}

// A successful reset puts new text in the field. Otherwise the typed text stays and is selected,
// ready to be overtyped.
void SetSequenceDialog::OnResetSequence() {
  ReadField();
  if (m_logic.ResetSequence())
    WriteField();
  else
    SelectField();
}

void SetSequenceDialog::OnSequenceTextChanged() {
  ReadField();
  m_logic.RefreshPopupEnabled();
  ApplyPopupEnabled();
}

// The returned list belongs to m_logic, so the caller must not free it or use it after the dialog
// is gone.
std::vector<PopupMenuItem>* SetSequenceDialog::GetPopupMenuItems(uint32_t) {
  ReadField();
  m_logic.FillPopupMenu();
  return &m_logic.m_menuItems;
}

void SetSequenceDialog::OnPopupMenuCommand(uint32_t, int index) {
  // A negative index is dropped before the cast, which would turn -1 into the largest size_t.
  if (index >= 0) ChooseMenuItem(static_cast<size_t>(index));
}

void SetSequenceDialog::ChooseMenuItem(size_t index) {
  m_logic.ChooseMenuItem(index);
  WriteField();
  ApplyPopupEnabled();
}

SetSequenceDialogController::SetSequenceDialogController() : SKWindowController("SetSequenceDialog") {
  auto* dialog = new SetSequenceDialog;
  SetDialog(dialog);
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  AttachOutlet(dialog->m_sequenceEdit, SetSequenceDialog::kSequenceEditID);
  AttachOutlet(dialog->m_sequencePopupMenuButton, CSetSequence::kPopupButtonID);
  // EntryOf finds the widget through the control, so the outlet has to be attached before this.
  if (Gtk::Entry* entry = EntryOf(dialog->m_sequenceEdit))
    entry->signal_changed().connect([dialog] { dialog->OnSequenceTextChanged(); });
  dialog->m_sequencePopupMenuButton.m_ownerDialog = dialog;
  dialog->m_sequencePopupMenuButton.m_handler = dialog;
  dialog->m_sequencePopupMenuButton.m_commandID = CSetSequence::kPopupButtonID;
  if (auto* reset = dynamic_cast<Gtk::Button*>(GetOutletWithTag(SetSequenceDialog::kResetButtonID)))
    reset->signal_clicked().connect([dialog] { dialog->OnResetSequence(); });
}

void RunSetSequenceDialog(CSequence* sequence) {
  SetSequenceDialogController controller;
  if (!controller.GetWindow()) return;
  controller.Dialog()->m_logic.m_sequence = sequence;
  AppUtils::RunModalDialog(controller.Dialog());
}
