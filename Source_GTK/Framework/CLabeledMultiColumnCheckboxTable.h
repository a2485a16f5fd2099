// The field pickers of the find and clear dialogs: labelled rows with one or more
// check boxes beside the label. Main thread only.
#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/liststore.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Source_GTK/Framework/CMultiColumnTextTable.h"

struct LabeledMultiColumnCheckboxRowInfo {
  std::vector<bool> checkStates;  // one per check column, left to right
  std::string label;
};

class LabeledMultiColumnCheckboxTable : public SKTableView {
 public:
  using Row = LabeledMultiColumnCheckboxRowInfo;
  // A label column and `checkColumns` check columns, configured.
  explicit LabeledMultiColumnCheckboxTable(int checkColumns);
  // A table of a .ui file: its first column is the label column; configured.
  LabeledMultiColumnCheckboxTable(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);
  ~LabeledMultiColumnCheckboxTable() override;

  void awakeFromNib();
  size_t numItems() const { return m_items.size(); }
  const std::vector<Row>& items() const { return m_items; }
  const Row* itemAtIndex(size_t row) const;
  void setItems(std::vector<Row> items);
  void insertItem(const Row& row, size_t at);
  void getItem(Row& row, size_t at) const;
  // Writes the label and as many states as the record holds.
  void setItem(const Row& row, size_t at);
  void removeRow(size_t row);
  void removeRows(const std::vector<size_t>& rows);
  void disableReloads() { m_bReloadsEnabled = false; }
  // Reloads without ending an edit that runs.
  void enableReloads();
  void reloadData();
  int ReloadCount() const { return m_reloadCount; }
  int CheckColumnCount() const { return static_cast<int>(get_n_columns()) - 1; }
  // The label column is never edited.
  bool shouldEditTableColumn(int column) const { return column > 0; }
  // A click on check column `column` (1 the first) of the row.
  void setObjectValue(bool checked, int column, long row);
  std::vector<size_t> SelectedRows() const;

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    explicit Columns(size_t checks);
    Gtk::TreeModelColumn<Glib::ustring> label;
    std::deque<Gtk::TreeModelColumn<bool>> checks;
  };
  void BindColumns();
  std::vector<Row> m_items;
  bool m_bReloadsEnabled = true;
  bool m_awake = false;
  int m_reloadCount = 0;
  std::unique_ptr<Columns> m_columns;
  Glib::RefPtr<Gtk::ListStore> m_store;
};

class CLabeledMultiColumnCheckboxTable : public CGridListCtrlEx {
 public:
  using Row = LabeledMultiColumnCheckboxRowInfo;
  CLabeledMultiColumnCheckboxTable() = default;
  ~CLabeledMultiColumnCheckboxTable() override = default;

  int SetWindowPos(const CWnd* insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) override;
  SKNativeObject GetView() override;

  // The number of check columns; the headers are that many plus the label's.
  void SetColumnCount(uint32_t checkColumns);
  int GetItemCount();
  void GetItem(Row& row, int at);
  void SetItem(const Row& row, int at);
  bool IsRowSelected(int row);
  // Ignored unless the record holds one state per check column; -1 appends.
  void InsertItem(const Row& row, int at);
  void InsertItems(const std::vector<Row>& rows, int at);
  void AddItems(const std::vector<Row>& rows) { InsertItems(rows, -1); }

  LabeledMultiColumnCheckboxTable* Table() const;

  std::vector<std::string> m_headers;
  std::string m_name;
  uint32_t m_columnCount = 0;
};
