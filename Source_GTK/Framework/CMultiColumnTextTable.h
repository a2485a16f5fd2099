// The editable multi-column text table of the IPTC dialogs' structured fields:
// rows of strings, one per column, reordered by dragging and dragged between
// tables of the same kind. Main thread only.
#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKThemedViews.h"

// Drag targets of the table's rows.
inline constexpr const char* kMovedRowsExternalType = "MULTICOLUMN_MOVED_ROWS_EXTERNAL_TYPE";
inline constexpr const char* kMovedRowsInternalType = "MULTICOLUMN_MOVED_ROWS_INTERNAL_TYPE";

// The string columns of a list store built at run time.
struct SKStringColumns : Gtk::TreeModelColumnRecord {
  explicit SKStringColumns(size_t count);
  std::deque<Gtk::TreeModelColumn<Glib::ustring>> text;
};

// Ends the cell edit that runs in a tree view (committing it); nothing when none runs.
class SKCellEditTracker {
 public:
  void Track(Gtk::CellRenderer& renderer);
  bool IsEditing() const { return m_editable != nullptr; }
  void EndEditing();
  Gtk::CellEditable* Editable() const { return m_editable; }

 private:
  Gtk::CellEditable* m_editable = nullptr;
};

// The path of a list row.
Gtk::TreeModel::Path SKRowPath(size_t row);

// Gives a cell's field editor the table's colours.
void SKThemeTableFieldEditor(Gtk::CellEditable* editable);

class MultiColumnTextTable : public SKTableView {
 public:
  using Row = std::vector<std::string>;
  // A table with `columnCount` untitled columns, configured.
  explicit MultiColumnTextTable(int columnCount);
  // A table of a .ui file: its columns are the file's; configured.
  MultiColumnTextTable(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);
  ~MultiColumnTextTable() override;

  void awakeFromNib();
  size_t numItems() const { return m_items.size(); }
  const std::vector<Row>& items() const { return m_items; }
  // Null for a row outside the table.
  const Row* itemAtIndex(size_t row) const;
  void setItems(std::vector<Row> items);
  // A row beyond the end appends.
  void insertItem(const Row& strings, size_t row);
  void getItem(Row& strings, size_t row) const;
  // Replaces the row's first strings.size() strings.
  void setItem(const Row& strings, size_t row);
  void removeRow(size_t row);
  void removeRows(const std::vector<size_t>& rows);
  // Answers the rows' new positions.
  std::vector<size_t> moveObjectsFromIndexes(const std::vector<size_t>& rows, size_t target);
  void disableReloads() { m_bReloadsEnabled = false; }
  void enableReloads();
  bool ReloadsEnabled() const { return m_bReloadsEnabled; }
  // Shows the rows as they are now.
  void reloadData();
  int ReloadCount() const { return m_reloadCount; }
  int ColumnCount() const { return static_cast<int>(get_n_columns()); }
  // Escape during an edit: the edit is dropped and the table takes the focus.
  void cancelOperation();
  // A user edit of one cell; no reload.
  void setObjectValue(const std::string& text, int column, long row);
  // The string the table shows in a cell; null for a row or column it does not have.
  const std::string* objectValue(int column, long row) const;

  std::vector<size_t> SelectedRows() const;
  void SelectRows(const std::vector<size_t>& rows);
  SKCellEditTracker& EditTracker() { return m_edits; }

  // The drag: what a drag of the rows carries, and a drop of it at `dropRow` (the
  // row it lands above; negative counts as 0) coming from `source` (this table or
  // another; null when it is no table). Answers whether the drop was taken.
  struct DragPayload {
    std::vector<size_t> indexes;  // ascending
    std::vector<Row> rows;        // the rows at those indexes
  };
  DragPayload writeRowsWithIndexes(const std::vector<size_t>& rows) const;
  bool acceptDrop(const DragPayload& payload, MultiColumnTextTable* source, long dropRow);

 protected:
  void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
  void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& data, guint info,
                        guint time) override;
  void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                             const Gtk::SelectionData& data, guint info, guint time) override;
  bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
  void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  void BindColumns();
  long DropRowAt(int x, int y);
  std::vector<Row> m_items;
  bool m_bReloadsEnabled = true;
  bool m_awake = false;
  int m_reloadCount = 0;
  std::unique_ptr<SKStringColumns> m_columns;
  Glib::RefPtr<Gtk::ListStore> m_store;
  SKCellEditTracker m_edits;
  DragPayload m_dragged;  // the rows of the drag this table started
  // A plain press on one of several selected rows keeps them for a drag; a release
  // without a drag then selects that row alone.
  bool m_keepSelection = false;
  long m_pressedRow = -1;
};

// The declared base of the table controls.
class CGridListCtrlEx : public CWnd {};

// Shared by both tables: the scroller stands for a table inside one.
SKNativeObject SKTableOuterView(const SKNativeObject& table);
int SKTableSetWindowPos(CWnd& table, const CWnd* insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                        uint32_t flags);

class CMultiColumnTextTable : public CGridListCtrlEx {
 public:
  using Row = std::vector<std::string>;
  CMultiColumnTextTable() = default;
  ~CMultiColumnTextTable() override = default;

  int SetWindowPos(const CWnd* insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) override;
  SKNativeObject GetView() override;

  void SetColumnCount(uint32_t count);
  int GetItemCount();
  void DeleteAllItems();
  void DeleteSelectedItems();
  bool HasSingleSelection();
  int GetSelectedRow();
  void GetItem(Row& strings, int row);
  void SetItem(const Row& strings, int row);
  // Ignored unless the row holds one string per column; -1 appends.
  void InsertItem(const Row& strings, int row);
  void AddItem(const Row& strings) { InsertItem(strings, -1); }
  void InsertItems(const std::vector<Row>& rows, int row);
  void AddItems(const std::vector<Row>& rows) { InsertItems(rows, -1); }
  void AddDefaultItem();
  // Appends to what `rows` already holds.
  void GetAllItems(std::vector<Row>& rows);

  MultiColumnTextTable* Table() const;

  std::vector<std::string> m_headers;
  std::string m_name;
  uint32_t m_columnCount = 0;
};
