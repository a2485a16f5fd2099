#include "Source_GTK/VariablesDialogs/AutocompleteSettingsDialogController.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include <vector>

#include "Foundation/MessageBoxQueue.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Source_GTK/Framework/Pickers.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Variables/Autocomplete.h"

namespace {
bool Checked(const Gtk::CheckButton* check) { return check && check->get_active(); }
void SetChecked(Gtk::CheckButton* check, bool on) {
  if (check) check->set_active(on);
}
void Enable(Gtk::Widget* widget, bool on) {
  if (widget) widget->set_sensitive(on);
}
}  // namespace

const std::string& AutocompleteSettingsWindow::GetPositionName() {
  static const std::string name = "AutocompleteSettingsDialog";
  return name;
}

bool AutocompleteSettingsWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  const AutocompleteSettings& s = GetAutocompleteSettings();
  SetChecked(m_enableAutocompleteCheck, s.enabled);
  if (m_whenITypePopup) m_whenITypePopup->set_active(s.keys >= 0 && s.keys <= 4 ? s.keys : 4);
  SetChecked(m_fromTextFileCheck, s.text);
  if (m_textFilePathEdit) m_textFilePathEdit->set_text(s.textPath);
  SetChecked(m_fromVariablesCheck, s.variables);
  SetChecked(m_fromIPTCFieldsCheck, s.iptcFields);
  SetChecked(m_onlyAllowIPTCFieldsCheck, s.iptcFieldsOnly);
  UpdateEnabledStates();
  RestoreWindowPosition();
  return true;
}

void AutocompleteSettingsWindow::UpdateEnabledStates() {
  const bool enabled = Checked(m_enableAutocompleteCheck);
  const bool fromFile = enabled && Checked(m_fromTextFileCheck);
  Enable(m_whenITypePopup, enabled);
  Enable(m_fromTextFileCheck, enabled);
  Enable(m_fromVariablesCheck, enabled);
  Enable(m_fromIPTCFieldsCheck, enabled);
  Enable(m_onlyAllowIPTCFieldsCheck, enabled);
  Enable(m_textFilePathEdit, fromFile);
  Enable(m_chooseTextFileButton, fromFile);
}

void AutocompleteSettingsWindow::OnChooseTextFile() {
  std::string path;
  const std::vector<std::string> types = {"txt", "TXT"};
  if (Pickers::chooseFile(path, "", "Choose a file to load:", &types, false) && m_textFilePathEdit)
    m_textFilePathEdit->set_text(path);
}

void AutocompleteSettingsWindow::OnOK() {
  AutocompleteSettings& s = GetAutocompleteSettings();
  s.enabled = Checked(m_enableAutocompleteCheck);
  if (m_whenITypePopup && m_whenITypePopup->get_active_row_number() >= 0)
    s.keys = m_whenITypePopup->get_active_row_number();
  s.text = Checked(m_fromTextFileCheck);
  if (m_textFilePathEdit) s.textPath = m_textFilePathEdit->get_text();
  s.variables = Checked(m_fromVariablesCheck);
  s.iptcFields = Checked(m_fromIPTCFieldsCheck);
  s.iptcFieldsOnly = Checked(m_onlyAllowIPTCFieldsCheck);
  AutocompleteSettingsDialog::RebuildWordList();
  CDialog::OnOK();
}

void AutocompleteSettingsWindow::OnDestroy() {
  SaveWindowPosition();
  CDialog::OnDestroy();
}

AutocompleteSettingsDialogController::AutocompleteSettingsDialogController()
    : SKWindowController("AutocompleteSettingsDialog") {
  auto* dialog = new AutocompleteSettingsWindow;
  SetDialog(dialog);
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  using W = AutocompleteSettingsWindow;
  auto check = [this](int32_t tag) { return dynamic_cast<Gtk::CheckButton*>(GetOutletWithTag(tag)); };
  dialog->m_enableAutocompleteCheck = check(W::kEnableCheckID);
  dialog->m_whenITypePopup = dynamic_cast<Gtk::ComboBoxText*>(GetOutletWithTag(W::kWhenITypePopupID));
  dialog->m_fromTextFileCheck = check(W::kFromTextFileCheckID);
  dialog->m_textFilePathEdit = dynamic_cast<Gtk::Entry*>(GetOutletWithTag(W::kTextFilePathEditID));
  dialog->m_chooseTextFileButton = GetOutletWithTag(W::kChooseTextFileButtonID);
  dialog->m_fromVariablesCheck = check(W::kFromVariablesCheckID);
  dialog->m_fromIPTCFieldsCheck = check(W::kFromIPTCFieldsCheckID);
  dialog->m_onlyAllowIPTCFieldsCheck = check(W::kOnlyIPTCFieldsCheckID);
  for (Gtk::CheckButton* toggle : {dialog->m_enableAutocompleteCheck, dialog->m_fromTextFileCheck})
    if (toggle) toggle->signal_toggled().connect([dialog] { dialog->UpdateEnabledStates(); });
  if (auto* choose = dynamic_cast<Gtk::Button*>(dialog->m_chooseTextFileButton))
    choose->signal_clicked().connect([dialog] { dialog->OnChooseTextFile(); });
}

void RunAutocompleteSettingsDialog() {
  AutocompleteSettingsDialogController controller;
  if (!controller.GetWindow()) return;
  AppUtils::RunModalDialog(controller.Dialog());
}
