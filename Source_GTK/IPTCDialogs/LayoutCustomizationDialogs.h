// The two layout customization dialogs: "CustomizeIPTCInfoDialog" (one table) and
// "CustomizeIPTCStationeryDialog" (a table per column, rows dragged between them),
// with Restore Defaults, a snapshot button, OK storing the layout and Cancel.
// Main thread only.
#pragma once

#include <string>

#include "IPTCDialogs/LayoutCustomization.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/IPTCDialogs/FieldListEditorView.h"

class CCustomizeIPTCLayoutDialog : public CDialog, public SnapshotMenuHandler, public CWindowPositionSize {
 public:
  enum : int32_t { kRestoreDefaultsID = 1700, kSnapshotButtonID = 1701 };

  explicit CCustomizeIPTCLayoutDialog(bool stationery) : m_state(stationery) {}

  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return m_positionName; }

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  void OnBnClickedRestoreDefaults();
  void ReloadTables();

  LayoutCustomizationState m_state;
  FieldListEditorView m_iptcListEditors[2];
  CSnapshotMenuButton m_snapshotMenuButton;

 private:
  std::string m_positionName = m_state.Name();
};

class CCustomizeIPTCInfoDialog : public CCustomizeIPTCLayoutDialog {
 public:
  CCustomizeIPTCInfoDialog() : CCustomizeIPTCLayoutDialog(false) {}
};

class CCustomizeIPTCStationeryDialog : public CCustomizeIPTCLayoutDialog {
 public:
  CCustomizeIPTCStationeryDialog() : CCustomizeIPTCLayoutDialog(true) {}
};

class CustomizeIPTCLayoutDialogController : public SKWindowController {
 public:
  explicit CustomizeIPTCLayoutDialogController(bool stationery);
  CCustomizeIPTCLayoutDialog* Dialog() const { return static_cast<CCustomizeIPTCLayoutDialog*>(GetDialog()); }
};

// Both answer whether the dialog ended with OK; the parent is not used.
bool RunCustomizeIPTCInfoDialog(CWnd* parent);
bool RunCustomizeIPTCStationeryDialog(CWnd* parent);
