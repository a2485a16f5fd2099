// A one-column text list over a Gtk::TreeView of a .ui file, shared by the
// pick-list editor and the keywords windows: rows shown from a vector, the
// selection read as ascending row numbers, reports muted while rows are replaced.
// Main thread only.
#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <string>
#include <vector>

class PickListEditorListView {
 public:
  // Binds the table (null leaves the view empty); several rows can be selected.
  void Bind(Gtk::TreeView* table, const char* title);
  void SetRows(const std::vector<std::string>& rows);
  std::vector<int> Selected() const;
  void SetSelected(const std::vector<int>& rows);
  Gtk::TreeView* Table() const { return m_table; }

  std::function<void()> selectionChanged;
  std::function<void()> rowActivated;

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(text); }
    Gtk::TreeModelColumn<Glib::ustring> text;
  };
  Columns m_columns;
  Glib::RefPtr<Gtk::ListStore> m_store;
  Gtk::TreeView* m_table = nullptr;
  bool m_muted = false;
};
