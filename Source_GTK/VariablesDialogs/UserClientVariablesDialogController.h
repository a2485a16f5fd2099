// The User/Client Variables dialog's window: loads "UserClientVariables", binds
// its 31 text fields (record order, tags 1000-1030) to a
// CUserClientVariablesDialog and runs Tab and Shift-Tab round the fields in
// record order. Main thread only.
#pragma once

#include <array>
#include <memory>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKFrontmostModalTimer.h"
#include "Variables/CUserClientVariablesDialog.h"

class UserClientVariablesDialog : public CDialog, public SnapshotMenuHandler, public CWindowPosition {
 public:
  enum : int32_t { kFirstFieldID = 1000, kClientSnapshotButtonTag = 1040, kUserSnapshotButtonTag = 1041 };
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnOK() override { OnBnClickedOk(); }
  void OnCancel() override { OnBnClickedCancel(); }
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return CUserClientVariablesDialog::PositionName(); }

  void OnBnClickedOk();
  void OnBnClickedCancel();
  void SetControlsFromValues(const UserClientJobValues& values);
  void GetValuesFromControls(UserClientJobValues& values);

  // The snapshot buttons' handler: the side of the button's id only.
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  CUserClientVariablesDialog m_logic;
  std::array<CWnd, kUserClientJobValueCount> m_edits;
  CSnapshotMenuButton m_clientSnapshotButton;
  CSnapshotMenuButton m_userSnapshotButton;

 private:
  // Typing a code in a field replaces it with its text at once.
  std::array<std::unique_ptr<SKEditChangeTracker>, kUserClientJobValueCount> m_trackers;
};

class UserClientVariablesDialogController : public SKWindowController {
 public:
  UserClientVariablesDialogController();
  UserClientVariablesDialog* Dialog() const { return static_cast<UserClientVariablesDialog*>(GetDialog()); }
  void StopReorderingTimer() { m_frontmost.reset(); }
  FrontmostModalTimer* Frontmost() const { return m_frontmost.get(); }
  // Moves the focus for Tab (or Shift-Tab) from field `index`; false when it did not.
  bool MoveFocusFrom(int index, bool backwards);

 private:
  std::unique_ptr<FrontmostModalTimer> m_frontmost;
};

// Runs the dialog modally; the calling window is not used.
void RunUserClientVariablesDialog(CWnd* caller);
