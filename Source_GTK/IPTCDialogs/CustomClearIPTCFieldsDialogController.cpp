/*
 * Shows the clear-fields chooser and carries its ticks between a CCustomClearIPTCFields and the
 * check table. Opening it creates a controller, which builds the window and its CDialog and is
 * held in a static map while the dialog runs. OnInitDialog loads the stored choice into the
 * controls, the buttons change the controls alone, and OnOK copies them back and stores them.
 * CreateDialog and ReleaseDialog have to be paired, because the map entry is what keeps the
 * controller alive.
 */
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"

#include <gtkmm/button.h>

#include <map>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/IPTCDialogs/IPTCEncodingConversionWindow.h"

namespace {

// The builder with the check table already of its own class, so that the
// controller's binding finds it as such.
Glib::RefPtr<Gtk::Builder> LoadChooserLayout(bool stationery) {
  const std::string path = SKUIFolder() + CCustomClearIPTCFields(stationery).WindowName() + ".ui";
  // gtkmm keeps one C++ wrapper per widget, so the derived table class has to be requested before
  // anything else fetches "checkListTable". A load error is logged and the builder is still
  // returned; CreateDialog then rejects a controller without a window.
  Glib::RefPtr<Gtk::Builder> builder = Gtk::Builder::create();
  try {
    builder->add_from_file(path);
    LabeledMultiColumnCheckboxTable* table = nullptr;
    builder->get_widget_derived("checkListTable", table);
  } catch (const Glib::Error& error) {
    SKLog("clear-fields chooser: cannot load %s: %s", path.c_str(), error.what().c_str());
  }
  return builder;
}

std::map<CDialog*, std::unique_ptr<CustomClearIPTCFieldsDialogController>>& LiveControllers() {
  static std::map<CDialog*, std::unique_ptr<CustomClearIPTCFieldsDialogController>> controllers;
  return controllers;
}

}  // namespace

void RunCustomClearIPTCFieldsChooser(bool stationery) {
  CDialog* dialog = CCustomClearIPTCFieldsDialog::CreateDialog(stationery);
  if (!dialog) return;
  AppUtils::RunModalDialog(dialog);
  CCustomClearIPTCFieldsDialog::ReleaseDialog(dialog);
}

// Headings and column count are set before the rows are added, and the logic is loaded before its
// rows are copied.
bool CCustomClearIPTCFieldsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_checkListTable.m_headers = m_logic.Headings();
  m_checkListTable.SetColumnCount(m_logic.CheckColumns());
  m_logic.Load();
  std::vector<CLabeledMultiColumnCheckboxTable::Row> rows;
  for (const CCustomClearIPTCFields::Row& row : m_logic.rows) rows.push_back({row.bits, row.label});
  m_checkListTable.AddItems(rows);
  m_clearAllOthersCheck.SetCheck(m_logic.clearAllOthers ? 1 : 0);
  RestoreWindowSize();
  return true;
}

// Changes the controls only; m_logic stays as loaded until OnOK, so Cancel discards a Clear All.
// Each row keeps its number of states, so one with 3 boxes gets 3 equal values.
void CCustomClearIPTCFieldsDialog::SetAllRows(bool on) {
  const int count = m_checkListTable.GetItemCount();
  for (int i = 0; i < count; ++i) {
    CLabeledMultiColumnCheckboxTable::Row row;
    m_checkListTable.GetItem(row, i);
    row.checkStates.assign(row.checkStates.size(), on);
    m_checkListTable.SetItem(row, i);
  }
  m_clearAllOthersCheck.SetCheck(on ? 1 : 0);
}

// Rows are matched by position, table row i to logic row i, and the loop stops at the shorter of
// the two. Storing comes before CDialog::OnOK, which ends the dialog.
void CCustomClearIPTCFieldsDialog::OnOK() {
  const int count = m_checkListTable.GetItemCount();
  for (int i = 0; i < count && i < static_cast<int>(m_logic.rows.size()); ++i) {
    CLabeledMultiColumnCheckboxTable::Row row;
    m_checkListTable.GetItem(row, i);
    m_logic.rows[static_cast<size_t>(i)].bits = row.checkStates;
  }
  m_logic.clearAllOthers = m_clearAllOthersCheck.GetCheck() == 1;
  m_logic.Store();
  CDialog::OnOK();
}

void CCustomClearIPTCFieldsDialog::OnDestroy() {
  SaveWindowSize();
  CDialog::OnDestroy();
}

// On failure the local unique_ptr destroys the controller and nothing enters the map, so a null
// result needs no ReleaseDialog.
CDialog* CCustomClearIPTCFieldsDialog::CreateDialog(bool stationery) {
  auto controller = std::make_unique<CustomClearIPTCFieldsDialogController>(stationery);
  CDialog* dialog = controller->Dialog();
  if (!dialog || !controller->GetWindow()) return nullptr;
  LiveControllers()[dialog] = std::move(controller);
  return dialog;
}

void CCustomClearIPTCFieldsDialog::ReleaseDialog(CDialog* dialog) { LiveControllers().erase(dialog); }

// The dialog is set even when there is no window, which is why CreateDialog tests both. The
// controls are attached here, before OnInitDialog fills them. Without a saved frame the window
// starts at (0, 0).
CustomClearIPTCFieldsDialogController::CustomClearIPTCFieldsDialogController(bool stationery)
    : SKWindowController(LoadChooserLayout(stationery), CCustomClearIPTCFields(stationery).WindowName()) {
  auto* dialog = new CCustomClearIPTCFieldsDialog(stationery);
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  if (Gtk::Widget* table = GetOutlet("checkListTable")) dialog->m_checkListTable.Attach(SKNativeObject(table));
  AttachOutlet(dialog->m_clearAllOthersCheck, CCustomClearIPTCFieldsDialog::kClearAllOthersCheckID);
  SKTheme::skinWindow(*window);
  if (auto* all = dynamic_cast<Gtk::Button*>(GetOutletWithTag(CCustomClearIPTCFieldsDialog::kClearAllButtonID)))
    all->signal_clicked().connect([dialog] { dialog->OnBnClickedClearAllButton(); });
  if (auto* none = dynamic_cast<Gtk::Button*>(GetOutletWithTag(CCustomClearIPTCFieldsDialog::kClearNoneButtonID)))
    none->signal_clicked().connect([dialog] { dialog->OnBnClickedClearNoneButton(); });
}

void IPTCDialogsWindowsInstall() { InstallIPTCDialogWindows(); }
