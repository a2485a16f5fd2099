// The Code Replacement dialog's window: loads "CodeReplacementDialog" and binds
// the file list, the Add/Remove/Edit/Reload/Help buttons and the delimiter and
// default fields to a CCodeReplacementDialog. Main thread only.
#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <memory>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKFrontmostModalTimer.h"
#include "Variables/CCodeReplacementDialog.h"

class CodeReplacementDialog : public CDialog, public CWindowPosition {
 public:
  enum : int32_t {
    kFilesListID = 1000,
    kAddButtonID = 1001,
    kRemoveButtonID = 1002,
    kEditButtonID = 1003,
    kReloadButtonID = 1004,
    kHelpButtonID = 1005,
    kDelimiterEditID = 1006,
    kDefaultEditID = 1007,
  };
  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return CCodeReplacementDialog::PositionName(); }

  void OnBnClickedAdd();
  void OnBnClickedRemove();
  void OnBnClickedEdit();
  void OnBnClickedReload();
  void OnBnClickedHelp();

  // Binds the list view to its model (the controller calls it once).
  void SetUpFilesList(Gtk::TreeView* view);
  // The rows shown, in order.
  std::vector<std::string> ShownRows() const;
  void SelectRow(int row);

  CCodeReplacementDialog m_logic;
  CWnd m_removeButton;
  CWnd m_delimiterEdit;
  CWnd m_defaultReplacementEdit;

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(path); }
    Gtk::TreeModelColumn<Glib::ustring> path;
  } m_columns;
  void ReadControls();
  void ShowRows();
  Gtk::TreeView* m_filesList = nullptr;
  Glib::RefPtr<Gtk::ListStore> m_store;
};

class CodeReplacementDialogController : public SKWindowController {
 public:
  CodeReplacementDialogController();
  CodeReplacementDialog* Dialog() const { return static_cast<CodeReplacementDialog*>(GetDialog()); }
  void StopReorderingTimer() { m_frontmost.reset(); }
  FrontmostModalTimer* Frontmost() const { return m_frontmost.get(); }

 private:
  std::unique_ptr<FrontmostModalTimer> m_frontmost;
};

// The dialog of a new controller; run it with DoModal, then release it.
CodeReplacementDialog* CreateCodeReplacementDialog();
void ReleaseCodeReplacementDialog(CodeReplacementDialog* dialog);

// Opens the file in the desktop's default application for it; false when none could start.
bool OpenFileWithDefaultApplication(const std::string& path);
