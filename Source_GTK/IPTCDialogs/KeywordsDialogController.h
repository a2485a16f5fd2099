// The keywords dialog's window ("IPTCKeywordsDialog"): the field's keywords beside
// the master list, each with its edit field, Add, Delete and Change, the two move
// buttons, Import and Export of the master list, a snapshot button for each list,
// OK and Cancel, over a KeywordsDialogState. Main thread only.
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
class Entry;
}  // namespace Gtk

class CIPTCKeywordsDialog : public CDialog, public SnapshotMenuHandler, public CWindowPosition {
 public:
  using Which = KeywordsDialogState::Which;
  enum : int32_t {
    kAddCurrentID = 1654,
    kDeleteCurrentID = 1655,
    kChangeCurrentID = 1656,
    kAddMasterID = 1650,
    kDeleteMasterID = 1651,
    kChangeMasterID = 1652,
    kMoveToCurrentID = 1660,
    kMoveToMasterID = 1661,
    kCurrentEditID = 1662,
    kMasterEditID = 1663,
    kImportButtonID = 1664,
    kExportButtonID = 1665,
    kSnapshotButtonID = 1666,
    kSnapshot2ButtonID = 1667,
  };

  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  void OnSelectionChanged(Which which);
  void OnDoubleClick(Which which);
  void OnEditChanged(Which which);
  void OnMove(Which from);
  void OnAdd(Which which);
  void OnDelete(Which which);
  void OnChange(Which which);
  void OnBnClickedImportButton();
  void OnBnClickedExportButton();
  // Shows the state: rows (when asked), edits, selections and button states.
  void ShowState(bool rows);

  struct SideWidgets {
    PickListEditorListView list;
    Gtk::Entry* edit = nullptr;
    Gtk::Button* add = nullptr;
    Gtk::Button* del = nullptr;
    Gtk::Button* change = nullptr;
    Gtk::Button* move = nullptr;  // copies out of this list
  };
  SideWidgets& Widgets(Which which) { return which == KeywordsDialogState::kCurrent ? m_current : m_master; }

  KeywordsDialogState m_state;
  SideWidgets m_current;
  SideWidgets m_master;
  CSnapshotMenuButton m_snapshotMenuButton;
  CSnapshotMenuButton m_snapshotMenu2Button;

 private:
  bool m_showing = false;
};

class IPTCKeywordsDialogController : public SKWindowController {
 public:
  IPTCKeywordsDialogController();
  CIPTCKeywordsDialog* Dialog() const { return static_cast<CIPTCKeywordsDialog*>(GetDialog()); }
};

// Edits `text` in the dialog; after OK and Cancel alike `text` is the dialog's
// text normalised (split, trimmed, repeats dropped, joined by separator and blank).
void RunIPTCKeywordsDialog(std::string& text);
