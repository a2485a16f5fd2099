// The pick-list editor's window ("EditIPTCListDialog"): the category menu, the
// values of the chosen category, the edit field with Add, Delete and Change, Import,
// Export and OK, over a PickListEditorState. Every change goes straight into the
// pick lists; there is no Cancel. Main thread only.
#pragma once

#include <string>

#include "IPTCDialogs/PickListEditor.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/IPTCDialogs/PickListEditorListView.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
}  // namespace Gtk

class CEditIPTCList : public CDialog, public CWindowPositionSize {
 public:
  enum : int32_t {
    kCategoryComboID = 1100,
    kKeywordEditID = 1101,
    kAddButtonID = 1097,
    kDeleteButtonID = 1098,
    kChangeButtonID = 1099,
    kImportButtonID = 1102,
    kExportButtonID = 1103,
  };

  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;

  void OnCbnSelchangeIptcCategoryCombo();
  void OnLbnSelchangeIptcCategoryList();
  void OnEnChangeIptcKeywordListEdit();
  void OnBnClickedAddToIptcListButton();
  void OnBnClickedDeleteFromIptcListButton();
  void OnBnClickedChangeIptcListItemButton();
  void OnBnClickedImportButton();
  void OnBnClickedExportButton();
  // Shows the state's rows, edit text and button states.
  void ShowState(bool rows);

  PickListEditorState m_state;
  Gtk::ComboBoxText* m_categoryCombo = nullptr;
  PickListEditorListView m_categoryList;
  Gtk::Entry* m_keywordEdit = nullptr;
  Gtk::Button* m_addButton = nullptr;
  Gtk::Button* m_deleteButton = nullptr;
  Gtk::Button* m_changeButton = nullptr;

 private:
  bool m_showing = false;
};

class EditIPTCListDialog : public SKWindowController {
 public:
  EditIPTCListDialog();
  CEditIPTCList* Dialog() const { return static_cast<CEditIPTCList*>(GetDialog()); }
};

// Runs the editor modally on the category key.
void RunEditIPTCListDialog(const std::string& key);
