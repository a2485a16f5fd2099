// The classic Find and Find and Replace panels, with one check box per field: what
// Find and Find and Replace open while the classic IPTC dialogs or the military
// forms are in use. Non-modal, made on first use, hidden (never destroyed) between
// uses, transient for the browser window. A run blocks the main loop; its progress
// bar is the only feedback. Main thread only.
#pragma once

#include <string>

#include "FindReplace/ClassicFind.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

struct FindSettings;

namespace Gtk {
class Button;
class CheckButton;
class ComboBoxText;
class Entry;
class Expander;
class ProgressBar;
}  // namespace Gtk

class ClassicFindDialogBase : public CDialog, public SnapshotMenuHandler, public CWindowPosition {
 public:
  // The panel reads and stores the find settings of `find`, which outlives it.
  ClassicFindDialogBase(FindSettings& find, bool replacePanel) : m_find(find), m_replacePanel(replacePanel) {}
  bool IsReplacePanel() const { return m_replacePanel; }

  bool OnInitDialog() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }

  // The Find or Replace button.
  void OnBnClickedFind();
  void SetAllFieldChecks(bool on);
  void UpdateControlStates();
  // The IPTC-data box shows or folds the field boxes.
  void OnBnClickedIPTCData();
  // The replace panel remembers the user's tick of the country-code box.
  void OnBnClickedCountryCode();
  // Before the panel is put away: its position, and the wanted country code.
  void WillHide();

  ClassicFindPanelState GetState() const;
  void SetState(const ClassicFindPanelState& state);

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;

  Gtk::Entry* m_findEdit = nullptr;
  Gtk::Entry* m_replaceEdit = nullptr;
  Gtk::ComboBoxText* m_findTypeCombo = nullptr;
  Gtk::ComboBoxText* m_findInWhatCombo = nullptr;
  Gtk::CheckButton* m_findFilenamesCheck = nullptr;
  Gtk::CheckButton* m_findIPTCDataCheck = nullptr;
  Gtk::CheckButton* m_findCaseSensitiveCheck = nullptr;
  // In the field table's order; null where the panel has no such box.
  Gtk::CheckButton* m_fieldChecks[kClassicFindBoxCount] = {};
  Gtk::Button* m_findAllButton = nullptr;
  Gtk::Button* m_findNoneButton = nullptr;
  Gtk::Button* m_findDoFindButton = nullptr;
  Gtk::ProgressBar* m_findProgressCtrl = nullptr;
  Gtk::Expander* m_iptcFieldsDisclosable = nullptr;
  CSnapshotMenuButton m_snapshotMenuButton;
  bool m_countryCodeWanted = false;

 private:
  void SetProgress(int percent);
  FindSettings& m_find;
  bool m_replacePanel;
  bool m_updating = false;
};

class CFindDialog : public ClassicFindDialogBase {
 public:
  explicit CFindDialog(FindSettings& find) : ClassicFindDialogBase(find, false) {}
  const std::string& GetPositionName() override;
};

class CFindAndReplaceDialog : public ClassicFindDialogBase {
 public:
  explicit CFindAndReplaceDialog(FindSettings& find) : ClassicFindDialogBase(find, true) {}
  const std::string& GetPositionName() override;
};

class ClassicFindPanelController : public SKWindowController {
 public:
  ClassicFindPanelController(const char* uiName, ClassicFindDialogBase* dialog);
  ClassicFindDialogBase* Panel() const { return static_cast<ClassicFindDialogBase*>(GetDialog()); }
  // Shows the panel when hidden, hides it when shown.
  void Toggle();
  // The close box only hides the panel.
  bool WindowShouldClose() override;
};

class FindPanelController : public ClassicFindPanelController {
 public:
  explicit FindPanelController(FindSettings& find) : ClassicFindPanelController("FindPanel", new CFindDialog(find)) {}
};

class FindReplacePanelController : public ClassicFindPanelController {
 public:
  explicit FindReplacePanelController(FindSettings& find)
      : ClassicFindPanelController("FindReplacePanel", new CFindAndReplaceDialog(find)) {}
};

void ToggleFindDialog();
void ToggleFindAndReplaceDialog();
// The controller made by the first toggle; null before.
ClassicFindPanelController* GetClassicFindPanel(bool replacePanel);
// Deletes both controllers; the next toggle makes them anew from the stored settings.
// For tests, whose cases share one process.
void DeleteClassicFindPanels();
// The callback runs whenever a classic panel becomes the active window.
void SetClassicFindPanelBecameKey(std::function<void()> callback);
