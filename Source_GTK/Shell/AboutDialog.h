// The About box: the program's version and build, the legal notice, and the credits
// page in the HTML message box. Main thread only.
#pragma once

#include <string>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CAboutDlg : public CDialog {
 public:
  enum : int32_t { kVersionStaticID = 1000, kCopyrightStaticID = 1001, kCreditsButtonID = 1002 };
  bool OnInitDialog() override;
  void OnBnClickedCreditsButton();

  CWnd m_versionStatic;
  CWnd m_copyrightStatic;
};

class AboutDialogController : public SKWindowController {
 public:
  AboutDialogController();
  CAboutDlg* dialog() const { return static_cast<CAboutDlg*>(GetDialog()); }
  bool shouldCascadeWindows() const { return false; }
  // Runs the box modally; 1 after OK.
  static int runAboutDialog();
};

// "Skarda Version 5.0, build N (id)".
std::string AboutVersionText();
// The credits page's file address, or "" when the resources hold no credits folder.
std::string AboutCreditsAddress();
