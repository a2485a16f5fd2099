/*
 * Shows file types with their editors in a list and writes each change straight to the
 * preferences. The list rows and m_codes run in step, so a row number leads to the type code that
 * the preferences calls need. A selection change refreshes the path label and the Choose button;
 * both change buttons store the new value, rebuild the list and put the selection back on the same
 * row.
 */
#include "Source_GTK/Shell/ApplicationMappingDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "AppDialogs/ApplicationMapping.h"
#include "Foundation/AppUtils.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"
#include "Source_GTK/Shell/SmallDialogWindows.h"

ApplicationMappingDialogController::ApplicationMappingDialogController() {
  m_window.set_title("Editors for File Types");
  m_window.set_default_size(560, 460);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  content->set_border_width(16);
  m_store = Gtk::ListStore::create(m_columns);
  m_kivToAppsListBox.set_model(m_store);
  m_kivToAppsListBox.append_column("File type : editor", m_columns.text);
  m_kivToAppsListBox.set_headers_visible(false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  scroller->add(m_kivToAppsListBox);
  content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  m_fullPathStatic.set_xalign(0);
  m_fullPathStatic.set_selectable(true);
  m_fullPathStatic.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  content->pack_start(m_fullPathStatic, Gtk::PACK_SHRINK);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(m_chooseButton, Gtk::PACK_SHRINK);
  row->pack_start(m_useDefaultButton, Gtk::PACK_SHRINK);
  content->pack_end(*row, Gtk::PACK_SHRINK);
  SmallDialogs::AddButtonRow(*content, {{"OK", [this] { SKModal::Abort(&m_window); }}});
  m_window.add(*content);
  // The close box ends the modal run just as OK does: changes are already stored, so there is
  // nothing to confirm or undo.
  SmallDialogs::OnCloseBox(m_window, [this] { SKModal::Abort(&m_window); });
  m_chooseButton.signal_clicked().connect([this] { OnBnClickedChoosePathButton(); });
  m_useDefaultButton.signal_clicked().connect([this] { OnBnClickedUseDefaultButton(); });
  m_kivToAppsListBox.get_selection()->signal_changed().connect([this] { UpdateSelection(); });
  FillList();
  SelectRow(0);
  // Called directly as well, because an empty list selects nothing and sends no change signal;
  // Choose would then stay enabled.
  UpdateSelection();
  content->show_all();
}

void ApplicationMappingDialogController::FillList() {
  // The store is emptied before m_codes, since removing rows can fire the selection handler, which
  // still indexes m_codes. Without preferences both stay empty.
  m_store->clear();
  m_codes.clear();
  CPreferences* prefs = CPreferences::GetPreferences();
  if (!prefs) return;
  for (const ApplicationMappingRow& item : ApplicationMappingRows(prefs)) {
    (*m_store->append())[m_columns.text] = item.text;
    m_codes.push_back(item.code);
  }
}

int ApplicationMappingDialogController::SelectedRow() {
  auto selected = m_kivToAppsListBox.get_selection()->get_selected();
  if (!selected) return -1;
  // The list is flat, so the first index of the path is the row number.
  return m_store->get_path(selected)[0];
}

void ApplicationMappingDialogController::SelectRow(int row) {
  if (row < 0 || row >= static_cast<int>(m_codes.size())) return;
  Gtk::TreePath path;
  path.push_back(row);
  m_kivToAppsListBox.get_selection()->select(path);
}

void ApplicationMappingDialogController::UpdateSelection() {
  const int row = SelectedRow();
  CPreferences* prefs = CPreferences::GetPreferences();
  if (row < 0 || !prefs) {
    m_chooseButton.set_sensitive(false);
    m_fullPathStatic.set_text("");
    return;
  }
  m_chooseButton.set_sensitive(true);
  m_fullPathStatic.set_text(ApplicationMappingFullPath(prefs, m_codes[row]));
}

void ApplicationMappingDialogController::Choose(const std::string& path) {
  const int row = SelectedRow();
  CPreferences* prefs = CPreferences::GetPreferences();
  // The row test comes first because it guards m_codes[row]. The row number was read before
  // FillList, which loses the selection.
  if (row < 0 || !prefs || !ChooseApplicationForType(prefs, m_codes[row], path)) return;
  FillList();
  SelectRow(row);
  UpdateSelection();
}

void ApplicationMappingDialogController::OnBnClickedChoosePathButton() {
  if (SelectedRow() < 0) return;
  std::string path;
  if (AppUtils::ChooseApplication(path)) Choose(path);
}

void ApplicationMappingDialogController::OnBnClickedUseDefaultButton() {
  const int row = SelectedRow();
  CPreferences* prefs = CPreferences::GetPreferences();
  // This button is not disabled by UpdateSelection, so a click without a selected row ends here.
  if (row < 0 || !prefs) return;
  prefs->SetApplicationForType(m_codes[row], "");
  FillList();
  SelectRow(row);
  UpdateSelection();
}

void ApplicationMappingDialogController::RunApplicationMappingDialog() {
  ApplicationMappingDialogController controller;
  // Declared after the controller, so it is destroyed first, while the window it refers to still
  // exists.
  SKWindowPlacement placement(controller.m_window, "ApplicationMappingDialog");
  SmallDialogs::RunCentred(controller.m_window, &placement);
}
