// The small modal dialog that names a snapshot before the snapshot menu writes it:
// a name field cleaned as it is typed, a pop-up of the snapshots already in the
// folder (choosing one copies its name, which is how one is replaced), OK and
// Cancel. OK is enabled only for a name that is not empty. Main thread only.
#pragma once

#include <string>

#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/CComboBox.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/SKWindowController.h"

namespace Gtk {
class Entry;
}

class CSnapshotNameDialog : public CDialog {
 public:
  enum : int32_t { kNameEditID = 1000, kNamesComboID = 1001 };
  // Saving copies the name field into the entered name.
  void DoDataExchange(CDataExchange* dx) override;
  // Lists the folder's snapshots, shows the initial name, focuses the field and
  // disables OK. False: the focus is placed.
  bool OnInitDialog() override;
  void OnSnapshotNamesComboSelChange();
  // Cleans the field's text keeping its selection; OK follows whether it is empty.
  void ValidateName();

  CButton m_okButton;
  CEdit m_snapshotNameEdit;
  std::string m_enteredName;
  CComboBox m_snapshotNamesCombo;
  std::string m_initialName;
  std::string m_folder;

 private:
  Gtk::Entry* NameEntry() const;
  bool m_validating = false;
};

class SnapshotNameDialogController : public SKWindowController {
 public:
  SnapshotNameDialogController();
  ~SnapshotNameDialogController() override;
  CSnapshotNameDialog* Dialog() const { return static_cast<CSnapshotNameDialog*>(GetDialog()); }
  bool shouldCascadeWindows() const { return false; }
};

// Asks for a snapshot name in `folder`; "" when cancelled. The dialog stays above
// the owner's window.
std::string RunSnapshotNameDialog(const std::string& folder, const std::string& initialName, CWnd* ownerDialog);
// The dialog of a new controller; null when its window could not be loaded.
CSnapshotNameDialog* CreateSnapshotNameDialog();
// Saves the frame and deletes the controller with its dialog.
void ReleaseSnapshotNameDialog(CSnapshotNameDialog* dialog);
