// The Set Sequence dialog's window: loads "SetSequenceDialog", binds the sequence
// field, the recent-sequences pop-up button and the reset button to a
// CSetSequence. Main thread only.
#pragma once

#include <memory>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Variables/CSetSequence.h"

class CSequence;

// The dialog object: the portable logic plus its two controls.
class SetSequenceDialog : public CDialog, public PopupMenuHandler, public CWindowPosition {
 public:
  enum : int32_t { kSequenceEditID = 1000, kResetButtonID = 1001 };
  SetSequenceDialog() = default;
  void OnDestroy() override;
  bool OnInitDialog() override;
  void OnOK() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return CSetSequence::PositionName(); }

  void OnResetSequence();
  // The recent-sequences menu, built from the current text before it opens.
  std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t commandID) override;
  void OnPopupMenuCommand(uint32_t commandID, int index) override;
  void ChooseMenuItem(size_t index);
  void OnSequenceTextChanged();

  CSetSequence m_logic;
  CWnd m_sequenceEdit;
  CPopupMenuButton m_sequencePopupMenuButton;

 private:
  void ReadField();
  void WriteField();
  void ApplyPopupEnabled();
  void SelectField();
};

class SetSequenceDialogController : public SKWindowController {
 public:
  SetSequenceDialogController();
  SetSequenceDialog* Dialog() const { return static_cast<SetSequenceDialog*>(GetDialog()); }
};

// Runs the dialog modally on the sequence (null: the global one).
void RunSetSequenceDialog(CSequence* sequence);
