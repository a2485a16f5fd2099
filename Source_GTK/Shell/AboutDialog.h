// The About box: the program's version and build, the legal notice, and under it
// the "Credits" link, which shows the credits page in the HTML message box. Main
// thread only.
#pragma once

#include <string>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SmallControls.h"

class CAboutDlg : public CDialog {
 public:
  // The link is made in code and placed in the box of kCreditsPlaceID.
  enum : int32_t { kVersionStaticID = 1000, kCopyrightStaticID = 1001, kCreditsLinkID = 1002, kCreditsPlaceID = 1003 };
  bool OnInitDialog() override;
  void OnCreditsLink();

  CWnd m_versionStatic;
  CWnd m_copyrightStatic;
  // Null when the window's file has no place for it.
  ClickableText* m_creditsLink = nullptr;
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
