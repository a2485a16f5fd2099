#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/checkmenuitem.h>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {
Gtk::Entry* EntryOf(CWnd& control) { return dynamic_cast<Gtk::Entry*>(control.GetNativeObject().AsWidget()); }
}  // namespace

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

void SetSequenceDialog::OnOK() {
  ReadField();
  if (m_logic.ConfirmSequence()) CDialog::OnOK();
}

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

void SetSequenceDialog::FillPopupMenu() {
  ReadField();
  m_logic.FillPopupMenu();
  for (Gtk::Widget* child : m_menu.get_children()) {
    m_menu.remove(*child);
    delete child;
  }
  for (size_t i = 0; i < m_logic.m_menuItems.size(); ++i) {
    const PopupMenuItem& item = m_logic.m_menuItems[i];
    Gtk::MenuItem* menuItem;
    if (item.action == CSetSequence::kActionPick) {
      auto* check = new Gtk::CheckMenuItem(item.title);
      check->set_active(item.checked);
      check->set_draw_as_radio(true);
      menuItem = check;
    } else {
      menuItem = new Gtk::MenuItem(item.title);
    }
    menuItem->signal_activate().connect([this, i] { ChooseMenuItem(i); });
    menuItem->show();
    m_menu.append(*menuItem);
  }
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
  if (Gtk::Entry* entry = EntryOf(dialog->m_sequenceEdit))
    entry->signal_changed().connect([dialog] { dialog->OnSequenceTextChanged(); });
  if (auto* popup = dynamic_cast<Gtk::Button*>(GetOutletWithTag(CSetSequence::kPopupButtonID)))
    popup->signal_clicked().connect([dialog, popup] {
      dialog->FillPopupMenu();
      if (dialog->m_menu.get_attach_widget() == nullptr) dialog->m_menu.attach_to_widget(*popup);
      dialog->m_menu.popup_at_widget(popup, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
    });
  if (auto* reset = dynamic_cast<Gtk::Button*>(GetOutletWithTag(SetSequenceDialog::kResetButtonID)))
    reset->signal_clicked().connect([dialog] { dialog->OnResetSequence(); });
}

void RunSetSequenceDialog(CSequence* sequence) {
  SetSequenceDialogController controller;
  if (!controller.GetWindow()) return;
  controller.Dialog()->m_logic.m_sequence = sequence;
  AppUtils::RunModalDialog(controller.Dialog());
}
