/*
 * Edits the pick list of one category at a time in a modal window over m_state.
 * RunEditIPTCListDialog puts the category key into the state before the modal run, and
 * OnInitDialog fills the menu and rows from it. Handlers for the list and its edit field change
 * the state and then call ShowState to copy it into the widgets, while m_showing keeps the signals
 * this raises from counting as user input.
 */
#include "Source_GTK/IPTCDialogs/PickListEditorDialog.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include <vector>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/Pickers.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Variables/Autocomplete.h"

namespace {
// Both spellings are listed so that the file choosers are given either case.
const std::vector<std::string> kTextTypes = {"txt", "TXT"};
}  // namespace

const std::string& CEditIPTCList::GetPositionName() {
  static const std::string name = "IPTCListsDialog";
  return name;
}

bool CEditIPTCList::OnInitDialog() {
  CDialog::OnInitDialog();
  // Filling the combo raises its changed signal; without the flag, OnCbnSelchangeIptcCategoryCombo
  // would select a category in the middle of it.
  m_showing = true;
  if (m_categoryCombo) {
    m_categoryCombo->remove_all();
    for (const std::string& title : PickListEditorState::CategoryTitles()) m_categoryCombo->append(title);
    m_categoryCombo->set_active(m_state.CategoryIndex());
  }
  m_showing = false;
  m_state.RefreshAll();
  ShowState(true);
  if (m_keywordEdit) m_keywordEdit->grab_focus();
  RestoreWindowSize();
  return false;
}

void CEditIPTCList::ShowState(bool rows) {
  m_showing = true;
  // Replacing rows drops the list's selection, so the selection handler must pass false or a click
  // would undo itself.
  if (rows) m_categoryList.SetRows(m_state.rows);
  if (m_keywordEdit && m_keywordEdit->get_text() != m_state.editText) m_keywordEdit->set_text(m_state.editText);
  if (m_addButton) m_addButton->set_sensitive(m_state.states.add);
  if (m_deleteButton) m_deleteButton->set_sensitive(m_state.states.del);
  if (m_changeButton) m_changeButton->set_sensitive(m_state.states.change);
  // Return in the edit field looks up its button by this same ID.
  SetDefID(m_state.defaultID);
  m_showing = false;
}

void CEditIPTCList::OnCbnSelchangeIptcCategoryCombo() {
  if (m_showing || !m_categoryCombo) return;
  m_state.SelectCategory(m_categoryCombo->get_active_row_number());
  ShowState(true);
}

void CEditIPTCList::OnLbnSelchangeIptcCategoryList() {
  if (m_showing) return;
  m_state.SelectionChanged(m_categoryList.Selected());
  ShowState(false);
  // Only a single selected row moves the focus; with several, the user can go on selecting in the
  // list.
  if (m_state.selected.size() == 1 && m_keywordEdit) m_keywordEdit->grab_focus();
}

void CEditIPTCList::OnEnChangeIptcKeywordListEdit() {
  if (m_showing || !m_keywordEdit) return;
  m_state.EditChanged(m_keywordEdit->get_text());
  ShowState(false);
}

void CEditIPTCList::OnBnClickedAddToIptcListButton() {
  m_state.Add();
  ShowState(true);
  if (m_keywordEdit) m_keywordEdit->grab_focus();
}

void CEditIPTCList::OnBnClickedDeleteFromIptcListButton() {
  m_state.Delete();
  ShowState(true);
}

void CEditIPTCList::OnBnClickedChangeIptcListItemButton() {
  m_state.Change();
  ShowState(true);
}

void CEditIPTCList::OnBnClickedImportButton() {
  std::string path, error;
  // A false answer from the chooser ends the command with the state untouched.
  if (!Pickers::chooseFile(path, "", "Choose a file to load:", &kTextTypes, true)) return;
  if (!m_state.Import(path, error)) AppUtils::MessageBox(error.c_str(), MB_OK, 0);
  // Runs after a failed import too, so the window shows whatever the state holds by then.
  ShowState(true);
}

void CEditIPTCList::OnBnClickedExportButton() {
  std::string path;
  if (!Pickers::saveFile(path, "", "list.txt", "Choose a file name to save into", &kTextTypes)) return;
  if (!m_state.Export(path)) AppUtils::MessageBox(kListFileCreateError, MB_OK, 0);
}

// The edits are already in the pick lists, so OK has only to end the dialog and have the
// autocomplete words rebuilt.
void CEditIPTCList::OnOK() {
  CDialog::OnOK();
  AutocompleteSettingsDialog::RebuildWordList();
}

void CEditIPTCList::OnDestroy() {
  SaveWindowSize();
  CDialog::OnDestroy();
}

// Only binds and connects. The contents wait for OnInitDialog, because the category key is not set
// until this constructor has returned.
EditIPTCListDialog::EditIPTCListDialog() : SKWindowController("EditIPTCListDialog") {
  auto* dialog = new CEditIPTCList;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  using D = CEditIPTCList;
  auto button = [this](int32_t tag) { return dynamic_cast<Gtk::Button*>(GetOutletWithTag(tag)); };
  dialog->m_categoryCombo = dynamic_cast<Gtk::ComboBoxText*>(GetOutletWithTag(D::kCategoryComboID));
  dialog->m_categoryList.Bind(dynamic_cast<Gtk::TreeView*>(GetOutlet("categoryList")), "Values");
  dialog->m_keywordEdit = dynamic_cast<Gtk::Entry*>(GetOutletWithTag(D::kKeywordEditID));
  dialog->m_addButton = button(D::kAddButtonID);
  dialog->m_deleteButton = button(D::kDeleteButtonID);
  dialog->m_changeButton = button(D::kChangeButtonID);
  if (dialog->m_categoryCombo)
    dialog->m_categoryCombo->signal_changed().connect([dialog] { dialog->OnCbnSelchangeIptcCategoryCombo(); });
  dialog->m_categoryList.selectionChanged = [dialog] { dialog->OnLbnSelchangeIptcCategoryList(); };
  if (dialog->m_keywordEdit) {
    // Return clicks the default button: Add while it is, else OK.
    dialog->m_keywordEdit->signal_activate().connect([this, dialog] {
      // Looked up at each Return, since defaultID can change between presses: 1097, for example,
      // clicks Add. The test for sensitivity keeps Return from working a greyed button.
      if (auto* b = dynamic_cast<Gtk::Button*>(GetOutletWithTag(static_cast<int32_t>(dialog->m_state.defaultID))))
        if (b->is_sensitive()) b->clicked();
    });
    dialog->m_keywordEdit->signal_changed().connect([dialog] { dialog->OnEnChangeIptcKeywordListEdit(); });
  }
  const std::pair<int32_t, void (D::*)()> actions[] = {
      {D::kAddButtonID, &D::OnBnClickedAddToIptcListButton},
      {D::kDeleteButtonID, &D::OnBnClickedDeleteFromIptcListButton},
      {D::kChangeButtonID, &D::OnBnClickedChangeIptcListItemButton},
      {D::kImportButtonID, &D::OnBnClickedImportButton},
      {D::kExportButtonID, &D::OnBnClickedExportButton}};
  for (const auto& [tag, action] : actions)
    if (Gtk::Button* b = button(tag)) b->signal_clicked().connect([dialog, action = action] { (dialog->*action)(); });
  SKTheme::skinWindow(*window);
}

void RunEditIPTCListDialog(const std::string& key) {
  EditIPTCListDialog controller;
  if (!controller.GetWindow()) return;
  // Must precede the modal run, whose OnInitDialog takes the category index and rows from the
  // state.
  controller.Dialog()->m_state.categoryKey = key;
  AppUtils::RunModalDialog(controller.Dialog());
}
