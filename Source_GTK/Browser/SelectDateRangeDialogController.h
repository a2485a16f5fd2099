// The Select by Date Range window: four check boxes for the kinds of date, the
// period pop-up, two date pickers with the label between them, OK and Cancel,
// bound to a CSelectDateRangeDialog. The window's layout is built in code; its
// frame is kept under "SelectDateRangeDialog". Main thread only.
#pragma once

#include "Browser/SelectDateRangeDialog.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CContactSheetView;

// The dialog object: the portable state plus its nine controls.
class SelectDateRangeDialog : public CDialog, public CWindowPosition {
 public:
  enum : int32_t {
    kCaptureDateCheckboxID = 1001,
    kCreationDateCheckboxID = 1002,
    kModificationDateCheckboxID = 1003,
    kIptcDateCheckboxID = 1004,
    kDateStyleComboboxID = 1005,
    kStartDateCtrlID = 1006,
    kAndStaticID = 1007,
    kEndDateCtrlID = 1008,
  };
  SelectDateRangeDialog() = default;

  // Reads the settings into the controls, updates them and restores the position; true.
  bool OnInitDialog() override;
  // Saves the window position.
  void OnDestroy() override;
  // OK: the settings are saved, the dialog ends, then the sheet's photos are selected.
  void OnOK() override { OnBnClickedOk(); }
  void OnBnClickedOk();
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return CSelectDateRangeDialog::PositionName(); }

  // A check box or the period changed: OK needs a kind; the dates show only for a range.
  void UpdateControls();
  // The controls into m_logic, and back.
  void ReadControls();
  void WriteControls();

  CSelectDateRangeDialog m_logic;
  CWnd m_captureDateCheckbox;
  CWnd m_creationDateCheckbox;
  CWnd m_modificationDateCheckbox;
  CWnd m_iptcDateCheckbox;
  CWnd m_dateStyleCombobox;
  CDateTimeCtrl m_startDateCtrl;
  CWnd m_andStatic;
  CDateTimeCtrl m_endDateCtrl;
  CWnd m_okButton;

 private:
  // Set while WriteControls fills the controls, so their signals read nothing half-filled.
  bool m_filling = false;
};

class SelectDateRangeDialogController : public SKWindowController {
 public:
  // Builds the window, restores its frame (else puts it at the screen's corner)
  // and binds the controls; without a window the controller has no dialog to run.
  SelectDateRangeDialogController();
  // Keeps the frame for the next opening.
  ~SelectDateRangeDialogController() override;
  SelectDateRangeDialog* Dialog() const { return static_cast<SelectDateRangeDialog*>(GetDialog()); }
};

// Runs the dialog modally for the sheet; the sheet's new selection is the result.
void RunSelectDateRangeDialog(CContactSheetView* view);
