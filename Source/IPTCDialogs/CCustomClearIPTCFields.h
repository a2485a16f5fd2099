// What the clear-fields chooser edits: one row per field Clear can empty, under the
// label of the user's layout, with the Clear bit (and in the Stationery Pad the
// apply-box bit), and the all-other-fields box. OK stores the rows into the field
// sets and saves the preferences. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCustomClearIPTCFields {
 public:
  struct Row {
    std::vector<bool> bits;  // Clear; in the pad also Clear Apply
    std::string label;
  };

  explicit CCustomClearIPTCFields(bool stationery);

  bool IsStationery() const { return m_stationery; }
  // "Field", "Clear Field" (and "Clear Apply" in the pad).
  std::vector<std::string> Headings() const;
  uint32_t CheckColumns() const { return m_stationery ? 2 : 1; }
  // The window's name and frame name.
  const char* WindowName() const;
  static const std::string& PositionName();

  // The rows and the all-other-fields box from the stored layout and sets.
  void Load();
  void SetAll(bool on);
  // Replaces the kind's sets by the rows and saves the preferences now.
  void Store() const;
  // The field identifier shown in a row.
  std::string IdentifierOfRow(size_t row) const;

  std::vector<Row> rows;
  std::vector<uint32_t> rowMap;
  bool clearAllOthers = false;

 private:
  bool m_stationery;
};
