// The help window of the dialogs' help buttons: the caller's text in a scrollable,
// read-only text view with an OK button, modal, reopening where it was closed.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKFrontmostModalTimer.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CHelpDialog : public CDialog, public CWindowPosition {
 public:
  // The text goes into the view, which takes the focus; the window goes where it
  // was last closed.
  bool OnInitDialog() override;
  // OK, Cancel and closing keep the window's position for the next showing
  // (taken while the window still shows: a hidden window has none).
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;

  CRichEditCtrl m_helpEdit;
  std::string m_helpText;

 private:
  void SaveWhileShowing();
};

class HelpDialogController : public SKWindowController {
 public:
  HelpDialogController();
  ~HelpDialogController() override;

  CHelpDialog* dialog() const { return static_cast<CHelpDialog*>(GetDialog()); }
  bool shouldCascadeWindows() const { return false; }
  void stopReorderingTimer() { m_frontmost.reset(); }
  void ignoreAction() {}

 private:
  // Keeps the window just above the window that was active when it opened.
  std::unique_ptr<FrontmostModalTimer> m_frontmost;
};

// Shows the text modally. The calling dialog is accepted and not used.
void ShowHelpDialog(const std::string& helpText, CWnd* callingDialog = nullptr);
