// The rows of one column of a customised field layout as the layout dialogs'
// tables edit them: filled from and read back into layout entries, moved within a
// table and dragged from one table to the other, with the row-count menu of each
// row. The drag carries the rows in our own text form (same program only).
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCFieldInfo.h"

inline constexpr char kFieldRowsInternalType[] = "IPTCFIELD_MOVED_ROWS_INTERNAL_TYPE";
inline constexpr char kFieldRowsExternalType[] = "IPTCFIELD_MOVED_ROWS_EXTERNAL_TYPE";

struct IPTCFieldListRow {
  std::string identifier;
  std::string label;
  int32_t numRows = 0;
  // Made from an entry with rows; fixed for the row's life.
  bool multiline = false;
  bool enabled = false;
  bool visible = false;
  bool operator==(const IPTCFieldListRow&) const = default;
};

// The row counts of the multi-row menu, in menu order (each item's tag).
const std::vector<int32_t>& IPTCFieldMultiRowCounts();
// The single-row menu's items; a single-line row shows the second, disabled.
const std::vector<std::string>& IPTCFieldSingleRowTitles();

// The dragged rows as text and back; false for text that is not such rows.
std::string SerializeIPTCFieldRows(const std::vector<IPTCFieldListRow>& rows);
bool ParseIPTCFieldRows(const std::string& text, std::vector<IPTCFieldListRow>& rows);
std::string SerializeRowIndexes(const std::vector<int>& indexes);
bool ParseRowIndexes(const std::string& text, std::vector<int>& indexes);

class CIPTCFieldsListEditor {
 public:
  void SetEditingColumn(int32_t column) { m_column = column; }
  int32_t EditingColumn() const { return m_column; }
  void RemoveAllFields();
  // The entries of this editor's column, in order, at `row` on (-1: at the end).
  void InsertFields(const IPTCFieldLayout& fields, int32_t row);
  void AddFields(const IPTCFieldLayout& fields) { InsertFields(fields, -1); }
  // Appends one entry per row, with this editor's column.
  void GetFields(IPTCFieldLayout& fields) const;

  // The rows of `indexes` (any order) moved before `target`; answers and selects
  // their new places.
  std::vector<int> MoveRows(std::vector<int> indexes, int target);
  // The row-count menu of a row: the multi-row item of its count (-1 when none
  // matches) and enabled, or item 1 of the single-row menu, disabled.
  int RowsMenuIndex(int row, bool& enabled) const;
  // The user chose item `index` of the row's menu.
  void SetRowsMenuIndex(int row, int index);

  // A drop at `row` with the drag's data: rows from this table move; rows from
  // another table are inserted and selected, and `source` (when known) loses them.
  // False (nothing changes) without the rows of another table.
  bool AcceptDrop(int row, const std::string& internalData, const std::string* externalData,
                  CIPTCFieldsListEditor* source);
  // The drag's two texts for the selected rows.
  void DragData(std::string& internalData, std::string& externalData) const;
  void RemoveRows(std::vector<int> indexes);

  std::vector<IPTCFieldListRow> rows;
  std::vector<int> selected;  // ascending

 private:
  int32_t m_column = 0;
};
