// The field "controls" of the IPTC dialogs as plain values: what a field shows and
// whether it is enabled and shown. The window controller binds each one to its
// widget and copies the values both ways; tests and tools use them without a
// display. Main thread, like the dialogs.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Foundation/VTDateTime.h"

// A label, button or anything else that is only enabled or shown.
struct CIPTCControl {
  bool enabled = true;
  bool shown = true;
};

// A text field or text view.
struct CIPTCEditField : CIPTCControl {
  std::string text;
  // The category key that feeds autocomplete ("" when the field has none).
  std::string autocompleteKey;
  // Size of the text relative to the normal field font.
  double fontScale = 1.0;
};

// A pop-up button whose selected index is a code of the record.
struct CIPTCComboField : CIPTCControl {
  std::vector<std::string> items;
  int selection = -1;

  void SetItems(std::vector<std::string> texts) {
    items = std::move(texts);
    selection = -1;
  }
  // Out of range selects nothing, as a pop-up given a bad index shows no item.
  void SetCurSel(int index) { selection = index >= 0 && index < static_cast<int>(items.size()) ? index : -1; }
  int GetCurSel() const { return selection; }
  std::string SelectedText() const { return selection >= 0 ? items[selection] : std::string(); }
};

// A table of rows of texts, one per column.
struct CIPTCTableField : CIPTCControl {
  using Row = std::vector<std::string>;
  std::vector<std::string> columnTitles;
  std::vector<Row> rows;
  std::set<size_t> selectedRows;

  void SetColumns(std::vector<std::string> titles) { columnTitles = std::move(titles); }
  size_t ColumnCount() const { return columnTitles.size(); }
  void DeleteAllItems() {
    rows.clear();
    selectedRows.clear();
  }
  void AddItems(const std::vector<Row>& more) { rows.insert(rows.end(), more.begin(), more.end()); }
  // Only a row with one text per column is added.
  bool AddItem(const Row& row) {
    if (row.size() != ColumnCount()) return false;
    rows.push_back(row);
    return true;
  }
  void AddDefaultItem() { rows.emplace_back(ColumnCount(), "Default"); }
  void DeleteSelectedItems() {
    for (auto it = selectedRows.rbegin(); it != selectedRows.rend(); ++it)
      if (*it < rows.size()) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*it));
    selectedRows.clear();
  }
};

// The Date Created picker: a date, or none when the record's date is empty.
struct CIPTCDateField : CIPTCControl {
  VTDateTime value;
  bool hasDate = false;
};
