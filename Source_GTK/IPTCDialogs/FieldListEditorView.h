// The table of a field list editor: one row per layout entry with its identifier
// (read-only), label, row-count menu and the enabled and visible switches; rows are
// dragged within the table and to the other table of the same dialog. Shows and
// edits a CIPTCFieldsListEditor. Main thread only.
#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <string>

#include "IPTCDialogs/FieldListEditor.h"

class FieldListEditorView {
 public:
  FieldListEditorView() = default;
  ~FieldListEditorView();
  FieldListEditorView(const FieldListEditorView&) = delete;
  FieldListEditorView& operator=(const FieldListEditorView&) = delete;

  void Bind(Gtk::TreeView* table, CIPTCFieldsListEditor* editor);
  // Shows the editor's rows and selection again.
  void Reload();
  // A drop of `data` of drag type `target` before `row`; `source` is the table the
  // drag started in (null: none of ours). False when refused.
  bool HandleDrop(int row, const std::string& target, const std::string& data, FieldListEditorView* source);
  Gtk::TreeView* Table() const { return m_table; }
  CIPTCFieldsListEditor* Editor() const { return m_editor; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(identifier);
      add(label);
      add(rowsText);
      add(rowsEditable);
      add(enabled);
      add(visible);
    }
    Gtk::TreeModelColumn<Glib::ustring> identifier, label, rowsText;
    Gtk::TreeModelColumn<bool> rowsEditable, enabled, visible;
  };
  struct RowCountColumns : Gtk::TreeModelColumnRecord {
    RowCountColumns() { add(title); }
    Gtk::TreeModelColumn<Glib::ustring> title;
  };
  static int RowOfPath(const Glib::ustring& path);
  void ReadSelection();
  void BindDrags();

  Columns m_columns;
  RowCountColumns m_countColumns;
  Glib::RefPtr<Gtk::ListStore> m_store;
  Glib::RefPtr<Gtk::ListStore> m_counts;
  Gtk::TreeView* m_table = nullptr;
  CIPTCFieldsListEditor* m_editor = nullptr;
  bool m_muted = false;
};
