// The non-modal Find and Find and Replace panels with custom fields: made on first
// use, kept hidden between uses, transient for the browser window. Their runs go
// over the front contact sheet. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FindReplace/FindFieldRows.h"
#include "FindReplace/FindPanelSettings.h"
#include "FindReplace/FindRuns.h"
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
class TextView;
}  // namespace Gtk
class LabeledMultiColumnCheckboxTable;

// The dialog objects of the two panels; they keep the windows' positions.
class CCustomFindDialog : public CDialog, public CWindowPosition {
 public:
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;
};

class CCustomFindAndReplaceDialog : public CCustomFindDialog {
 public:
  const std::string& GetPositionName() override;
};

class CustomFindPanelBase : public SKWindowController, public SnapshotMenuHandler {
 public:
  // The panel reads and stores the find settings of `find`, which outlives it.
  CustomFindPanelBase(FindSettings& find, const char* uiName, bool replacePanel);
  ~CustomFindPanelBase() override;

  bool IsReplacePanel() const { return m_replacePanel; }
  // Shows the panel when hidden, hides it when shown.
  void Toggle();
  // The Find or Replace button.
  void OnBnClickedFind();
  void SetAllFieldChecks(bool on);
  void TickHighlightedRows();
  void UpdateControlStates();

  CustomFindPanelState GetState() const;
  void SetState(const CustomFindPanelState& state);

  bool WindowShouldClose() override;
  // Snapshots carry the panel's controls, never the shared settings.
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;

  Gtk::TextView* m_findEdit = nullptr;
  Gtk::TextView* m_replaceEdit = nullptr;
  Gtk::ComboBoxText* m_findTypeCombo = nullptr;
  Gtk::ComboBoxText* m_findInWhatCombo = nullptr;
  Gtk::ComboBoxText* m_selectionHandlingCombo = nullptr;
  Gtk::CheckButton* m_findFilenamesCheck = nullptr;
  Gtk::CheckButton* m_findIPTCDataCheck = nullptr;
  Gtk::CheckButton* m_findCaseSensitiveCheck = nullptr;
  Gtk::Button* m_findSelectedButton = nullptr;
  Gtk::Button* m_findAllButton = nullptr;
  Gtk::Button* m_findNoneButton = nullptr;
  Gtk::Button* m_findDoFindButton = nullptr;
  LabeledMultiColumnCheckboxTable* m_checkListTable = nullptr;
  CSnapshotMenuButton m_snapshotMenuButton;

 private:
  std::vector<std::string> TickedFields() const;
  // The rows again from the IPTC Info layout, which may have changed since.
  void RefreshRows();
  CCustomFindDialog* PositionDialog() const { return static_cast<CCustomFindDialog*>(GetDialog()); }
  void WillHide();
  FindSettings& m_find;
  bool m_replacePanel;
  std::vector<FindFieldRow> m_rows;
};

class CustomFindPanelController : public CustomFindPanelBase {
 public:
  explicit CustomFindPanelController(FindSettings& find) : CustomFindPanelBase(find, "CustomFindPanel", false) {}
};

class CustomFindReplacePanelController : public CustomFindPanelBase {
 public:
  explicit CustomFindReplacePanelController(FindSettings& find)
      : CustomFindPanelBase(find, "CustomFindReplacePanel", true) {}
};

void ToggleCustomFindDialog();
void ToggleCustomFindAndReplaceDialog();
// The panel made by the first toggle; null before.
CustomFindPanelBase* GetCustomFindPanel(bool replacePanel);
// Deletes both panels; the next toggle makes them anew from the stored settings.
// For tests, whose cases share one process.
void DeleteCustomFindPanels();

// Puts the grid's showFindPanel and showFindReplacePanel actions in place (the
// classic panels while the classic IPTC dialogs or the military forms are in
// use) and reads the fields the panels offer from the IPTC Info layout; the
// callback runs whenever a panel becomes the active window.
void InstallFindReplacePanels(std::function<void()> panelBecameKey);
