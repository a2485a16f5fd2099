// The Set Sequence dialog's window: loads "SetSequenceDialog", binds the sequence
// field, the recent-sequences pop-up button and the reset button to a
// CSetSequence. Main thread only.
#pragma once

#include <gtkmm/menu.h>

#include <memory>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Variables/CSetSequence.h"

class CSequence;

// The dialog object: the portable logic plus its two controls.
class SetSequenceDialog : public CDialog, public CWindowPosition {
 public:
  enum : int32_t { kSequenceEditID = 1000, kResetButtonID = 1001 };
  SetSequenceDialog() = default;
  void OnDestroy() override;
  bool OnInitDialog() override;
  void OnOK() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return CSetSequence::PositionName(); }

  void OnResetSequence();
  // Builds the pop-up menu from the current text (before it opens).
  void FillPopupMenu();
  void ChooseMenuItem(size_t index);
  void OnSequenceTextChanged();

  CSetSequence m_logic;
  CWnd m_sequenceEdit;
  CWnd m_sequencePopupMenuButton;
  Gtk::Menu m_menu;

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
