// The Autocomplete Settings dialog's window: loads "AutocompleteSettingsDialog" and
// binds its check boxes, the threshold pop-up and the word-list file to the
// autocomplete settings; OK stores them and rebuilds the word list. Main thread only.
#pragma once

#include <string>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"

namespace Gtk {
class CheckButton;
class ComboBoxText;
class Entry;
}  // namespace Gtk

class AutocompleteSettingsWindow : public CDialog, public CWindowPosition {
 public:
  enum : int32_t {
    kEnableCheckID = 1000,
    kWhenITypePopupID = 1001,
    kFromTextFileCheckID = 1002,
    kTextFilePathEditID = 1003,
    kChooseTextFileButtonID = 1004,
    kFromVariablesCheckID = 1005,
    kFromIPTCFieldsCheckID = 1006,
    kOnlyIPTCFieldsCheckID = 1007,
  };
  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;

  // The enable and from-text-file check boxes were clicked.
  void UpdateEnabledStates();
  void OnChooseTextFile();

  Gtk::CheckButton* m_enableAutocompleteCheck = nullptr;
  Gtk::ComboBoxText* m_whenITypePopup = nullptr;
  Gtk::CheckButton* m_fromTextFileCheck = nullptr;
  Gtk::Entry* m_textFilePathEdit = nullptr;
  Gtk::Widget* m_chooseTextFileButton = nullptr;
  Gtk::CheckButton* m_fromVariablesCheck = nullptr;
  Gtk::CheckButton* m_fromIPTCFieldsCheck = nullptr;
  Gtk::CheckButton* m_onlyAllowIPTCFieldsCheck = nullptr;
};

class AutocompleteSettingsDialogController : public SKWindowController {
 public:
  AutocompleteSettingsDialogController();
  AutocompleteSettingsWindow* Dialog() const { return static_cast<AutocompleteSettingsWindow*>(GetDialog()); }
};

// Runs the dialog modally (the Tools menu's Autocomplete Settings command).
void RunAutocompleteSettingsDialog();
