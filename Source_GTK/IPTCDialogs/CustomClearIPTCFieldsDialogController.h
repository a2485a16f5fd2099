// The clear-fields chooser's window ("CustomClearIPTCInfoDialog" or
// "CustomClearIPTCStationeryDialog"): the labelled check-box table, the
// all-other-fields box, Clear All, Clear None, OK and Cancel over a
// CCustomClearIPTCFields. Main thread only.
#pragma once

#include <memory>

#include "IPTCDialogs/CCustomClearIPTCFields.h"
#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CLabeledMultiColumnCheckboxTable.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CCustomClearIPTCFieldsDialog : public CDialog, public CWindowPositionSize {
 public:
  enum : int32_t { kClearAllButtonID = 1001, kClearNoneButtonID = 1002, kClearAllOthersCheckID = 1003 };

  explicit CCustomClearIPTCFieldsDialog(bool stationery) : m_logic(stationery) {}

  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return CCustomClearIPTCFields::PositionName(); }

  void OnBnClickedClearAllButton() { SetAllRows(true); }
  void OnBnClickedClearNoneButton() { SetAllRows(false); }

  // The chooser of that kind, with its window; run it, then release it.
  static CDialog* CreateDialog(bool stationery);
  static void ReleaseDialog(CDialog* dialog);

  CCustomClearIPTCFields m_logic;
  CButton m_clearAllOthersCheck;
  CLabeledMultiColumnCheckboxTable m_checkListTable;

 private:
  void SetAllRows(bool on);
};

class CustomClearIPTCFieldsDialogController : public SKWindowController {
 public:
  explicit CustomClearIPTCFieldsDialogController(bool stationery);
  CCustomClearIPTCFieldsDialog* Dialog() const { return static_cast<CCustomClearIPTCFieldsDialog*>(GetDialog()); }
};

// The chooser the Clear buttons of the IPTC dialogs open (Alt-click, right-click).
void RunCustomClearIPTCFieldsChooser(bool stationery);
// Installs the windows of IPTC Info and the Stationery Pad.
void IPTCDialogsWindowsInstall();
