#include "Source_GTK/VariablesDialogs/CodeReplacementDialogController.h"

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <gtkmm/button.h>

#include <map>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Source_GTK/Framework/HelpDialog.h"
#include "Source_GTK/Framework/SKTheme.h"

bool OpenFileWithDefaultApplication(const std::string& path) {
  try {
    return Gio::AppInfo::launch_default_for_uri(Gio::File::create_for_path(path)->get_uri());
  } catch (const Glib::Error& error) {
    SKLog("code replacement: cannot open %s: %s", path.c_str(), error.what().c_str());
    return false;
  }
}

void CodeReplacementDialog::SetUpFilesList(Gtk::TreeView* view) {
  m_filesList = view;
  if (!m_filesList) return;
  m_store = Gtk::ListStore::create(m_columns);
  m_filesList->set_model(m_store);
  m_filesList->append_column("File", m_columns.path);
}

std::vector<std::string> CodeReplacementDialog::ShownRows() const {
  std::vector<std::string> rows;
  if (m_store)
    for (const Gtk::TreeRow& row : m_store->children()) rows.push_back(Glib::ustring(row[m_columns.path]));
  return rows;
}

void CodeReplacementDialog::SelectRow(int row) {
  if (!m_filesList) return;
  auto selection = m_filesList->get_selection();
  if (row < 0 || row >= static_cast<int>(m_store->children().size()))
    selection->unselect_all();
  else
    selection->select(Gtk::TreePath(std::to_string(row)));
}

void CodeReplacementDialog::ShowRows() {
  if (!m_store) return;
  m_store->clear();
  for (const std::string& path : m_logic.m_files) (*m_store->append())[m_columns.path] = path;
  SelectRow(m_logic.m_selectedRow);
}

void CodeReplacementDialog::ReadControls() {
  m_logic.m_files = ShownRows();
  m_logic.m_selectedRow = -1;
  if (m_filesList)
    if (Gtk::TreeModel::iterator it = m_filesList->get_selection()->get_selected())
      m_logic.m_selectedRow = m_store->get_path(it)[0];
  m_delimiterEdit.GetWindowText(m_logic.m_delimiterText);
  m_defaultReplacementEdit.GetWindowText(m_logic.m_defaultText);
}

bool CodeReplacementDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_logic.InitCodeReplacements();
  m_delimiterEdit.SetWindowText(m_logic.m_delimiterText.c_str());
  m_defaultReplacementEdit.SetWindowText(m_logic.m_defaultText.c_str());
  ShowRows();
  RestoreWindowPosition();
  return true;
}

void CodeReplacementDialog::OnOK() {
  ReadControls();
  if (m_logic.ConfirmCodeReplacements()) CDialog::OnOK();
}

void CodeReplacementDialog::OnDestroy() {
  SaveWindowPosition();
  CDialog::OnDestroy();
}

void CodeReplacementDialog::OnBnClickedAdd() {
  ReadControls();
  if (m_logic.AddFiles()) ShowRows();
}

void CodeReplacementDialog::OnBnClickedRemove() {
  ReadControls();
  m_logic.RemoveSelected();
  ShowRows();
}

void CodeReplacementDialog::OnBnClickedEdit() {
  ReadControls();
  const std::string path = m_logic.SelectedPath();
  if (!path.empty()) OpenFileWithDefaultApplication(path);
}

void CodeReplacementDialog::OnBnClickedReload() { CCodeReplacementDialog::ReloadStoredFiles(); }

void CodeReplacementDialog::OnBnClickedHelp() { ShowHelpDialog(CCodeReplacementDialog::HelpText(), this); }

CodeReplacementDialogController::CodeReplacementDialogController() : SKWindowController("CodeReplacementDialog") {
  auto* dialog = new CodeReplacementDialog;
  SetDialog(dialog);
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  m_frontmost = std::make_unique<FrontmostModalTimer>(GetWindow());
  dialog->SetUpFilesList(dynamic_cast<Gtk::TreeView*>(GetOutletWithTag(CodeReplacementDialog::kFilesListID)));
  AttachOutlet(dialog->m_removeButton, CodeReplacementDialog::kRemoveButtonID);
  AttachOutlet(dialog->m_delimiterEdit, CodeReplacementDialog::kDelimiterEditID);
  AttachOutlet(dialog->m_defaultReplacementEdit, CodeReplacementDialog::kDefaultEditID);
  const std::map<int32_t, void (CodeReplacementDialog::*)()> actions = {
      {CodeReplacementDialog::kAddButtonID, &CodeReplacementDialog::OnBnClickedAdd},
      {CodeReplacementDialog::kRemoveButtonID, &CodeReplacementDialog::OnBnClickedRemove},
      {CodeReplacementDialog::kEditButtonID, &CodeReplacementDialog::OnBnClickedEdit},
      {CodeReplacementDialog::kReloadButtonID, &CodeReplacementDialog::OnBnClickedReload},
      {CodeReplacementDialog::kHelpButtonID, &CodeReplacementDialog::OnBnClickedHelp},
  };
  for (const auto& [tag, action] : actions)
    if (auto* button = dynamic_cast<Gtk::Button*>(GetOutletWithTag(tag)))
      button->signal_clicked().connect([dialog, action = action] { (dialog->*action)(); });
}

namespace {
std::map<CodeReplacementDialog*, std::unique_ptr<CodeReplacementDialogController>>& LiveControllers() {
  static std::map<CodeReplacementDialog*, std::unique_ptr<CodeReplacementDialogController>> controllers;
  return controllers;
}
}  // namespace

CodeReplacementDialog* CreateCodeReplacementDialog() {
  auto controller = std::make_unique<CodeReplacementDialogController>();
  CodeReplacementDialog* dialog = controller->Dialog();
  LiveControllers()[dialog] = std::move(controller);
  return dialog;
}

void ReleaseCodeReplacementDialog(CodeReplacementDialog* dialog) {
  auto it = LiveControllers().find(dialog);
  if (it == LiveControllers().end()) return;
  it->second->StopReorderingTimer();
  LiveControllers().erase(it);
}
