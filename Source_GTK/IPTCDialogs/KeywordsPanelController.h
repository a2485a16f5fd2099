// The floating keywords panel ("IPTCKeywordsPanel"): the master keyword list with
// its edit field, Add, Delete and Change, Load and Save of the keywords pick list,
// snapshots of the list or of its selected rows, and Apply, which writes the
// selected keywords into the photos selected in the focused sheet behind the
// progress window. Made on first show, hidden (never destroyed) by its close box.
// Main thread only.
#pragma once

#include <string>

#include "IPTCDialogs/KeywordsLists.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/IPTCDialogs/PickListEditorListView.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
}  // namespace Gtk

class CIPTCKeywordsPanel : public CDialog, public SnapshotMenuHandler, public CWindowPositionSize {
 public:
  enum : int32_t {
    kAddMasterID = 1650,
    kDeleteMasterID = 1651,
    kChangeMasterID = 1652,
    kMasterEditID = 1670,
    kLoadButtonID = 1671,
    kSaveButtonID = 1672,
    kSnapshotButtonID = 1673,
    kSnapshotFromSelectedID = 1674,
    kExampleEditID = 1675,
    kApplyStyleID = 1676,
    kApplyButtonID = 1677,
  };

  bool OnInitDialog() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshotEx(XMLDocument& document, int snapshotID, int selector) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  void OnLbnSelchangeMasterKeywordsList();
  void OnEnChangeKeywordsMasterRichedit();
  void OnBnClickedAddKeywordMasterButton();
  void OnBnClickedDeleteKeywordMasterButton();
  void OnBnClickedChangeKeywordMasterButton();
  void OnBnClickedKeywordsLoadMasterButton();
  void OnBnClickedKeywordsSaveMasterButton();
  void OnBnClickedMakeSnapshotFromSelectedButton();
  void OnBnClickedApplyKeywordsButton();
  void ShowState(bool rows);

  KeywordsPanelState m_state;
  PickListEditorListView m_masterKeywordsList;
  Gtk::Entry* m_masterKeywordsEdit = nullptr;
  Gtk::Button* m_addMasterButton = nullptr;
  Gtk::Button* m_deleteMasterButton = nullptr;
  Gtk::Button* m_changeMasterButton = nullptr;
  Gtk::Entry* m_exampleKeywordsEdit = nullptr;
  Gtk::ComboBoxText* m_applyStyle = nullptr;
  CSnapshotMenuButton m_snapshotMenuButton;

 private:
  bool m_showing = false;
};

class IPTCKeywordsPanelController : public SKWindowController {
 public:
  IPTCKeywordsPanelController();
  CIPTCKeywordsPanel* Panel() const { return static_cast<CIPTCKeywordsPanel*>(GetDialog()); }
  // The close box only hides the panel.
  bool WindowShouldClose() override;
};

// Shows the panel (made on first use) or hides it when it is visible.
void ShowIPTCKeywordsPanel();
// The panel's controller, or null before the first show.
IPTCKeywordsPanelController* GetIPTCKeywordsPanelController();
