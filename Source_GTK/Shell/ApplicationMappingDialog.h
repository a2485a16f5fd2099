// The application mapping dialog: the editor of each file type and of the ten custom
// editor slots; every change is stored at once. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <vector>

class ApplicationMappingDialogController {
 public:
  ApplicationMappingDialogController();
  static void RunApplicationMappingDialog();

  void FillList();
  void UpdateSelection();
  // The chosen application for the selected row (nothing without a row or path).
  void Choose(const std::string& path);
  void OnBnClickedChoosePathButton();
  void OnBnClickedUseDefaultButton();
  int SelectedRow();
  void SelectRow(int row);

  Gtk::Window m_window;
  Gtk::TreeView m_kivToAppsListBox;
  Gtk::Button m_chooseButton{"Choose…"};
  Gtk::Button m_useDefaultButton{"Use Default"};
  Gtk::Label m_fullPathStatic;
  std::vector<uint32_t> m_codes;

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(text); }
    Gtk::TreeModelColumn<Glib::ustring> text;
  } m_columns;
  Glib::RefPtr<Gtk::ListStore> m_store;
};
