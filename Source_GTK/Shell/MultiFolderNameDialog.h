// The small modal dialog that names a new multi-folder favourite: one name field,
// OK and Cancel. Its window stays just above the window that was active when it
// opened. Main thread only; it runs a nested modal loop.
#pragma once

#include <memory>
#include <string>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKFrontmostModalTimer.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CMultiFolderNameDialog : public CDialog {
 public:
  enum : int32_t { kNameEditID = 1000 };
  // When saving, the edit's text becomes the name.
  void DoDataExchange(CDataExchange* dx) override;
  // The edit shows the name and takes the focus; false keeps that focus.
  bool OnInitDialog() override;

  CWnd m_multiFolderNameEdit;
  std::string m_name;
};

class MultiFolderNameDialogController : public SKWindowController {
 public:
  MultiFolderNameDialogController();
  ~MultiFolderNameDialogController() override;

  CMultiFolderNameDialog* dialog() const { return static_cast<CMultiFolderNameDialog*>(GetDialog()); }
  void stopReorderingTimer() { m_frontmost.reset(); }
  bool shouldCascadeWindows() const { return false; }
  void ignoreAction() {}

 private:
  // Keeps the window directly above the window that was active at the start.
  std::unique_ptr<FrontmostModalTimer> m_frontmost;
};

// The name the user confirmed; "" when cancelled (or confirmed empty).
std::string RunMultiFolderNameDialog(const std::string& initialName);
// The dialog of a new controller; null when its window could not be loaded.
CMultiFolderNameDialog* CreateMultiFolderNameDialog();
// Stops the controller's timer and deletes the controller with its dialog.
void ReleaseMultiFolderNameDialog(CMultiFolderNameDialog* dialog);
