/*
 * Loads, edits and stores the choice of fields that a clear command empties, for the info dialog
 * or the stationery pad as m_stationery decides. Load builds rows and rowMap in step from a fixed
 * field list, the user's layout and the stored sets; SetAll changes only the rows in memory; Store
 * writes them back through the same list.
 */
#include "IPTCDialogs/CCustomClearIPTCFields.h"

#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "IPTCDialogs/IPTCFieldLists.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"

namespace {

const char* const* FieldList(bool stationery) {
  return stationery ? IPTCStationeryClearFieldList : IPTCInfoClearFieldList;
}

}  // namespace

CCustomClearIPTCFields::CCustomClearIPTCFields(bool stationery) : m_stationery(stationery) {}

std::vector<std::string> CCustomClearIPTCFields::Headings() const {
  if (m_stationery) return {"Field", "Clear Field", "Clear Apply"};
  return {"Field", "Clear Field"};
}

const char* CCustomClearIPTCFields::WindowName() const {
  return m_stationery ? "CustomClearIPTCStationeryDialog" : "CustomClearIPTCInfoDialog";
}

const std::string& CCustomClearIPTCFields::PositionName() {
  static const std::string name = "ClearIPTCFieldsDialog";
  return name;
}

void CCustomClearIPTCFields::Load() {
  rows.clear();
  rowMap.clear();
  IPTCFieldLayout layout;
  LoadCustomizedIPTCLayout(layout, m_stationery ? kCustomizedIPTCStationerySettings : kCustomizedIPTCInfoSettings);
  const char* const* list = FieldList(m_stationery);
  // The list ends at an empty string, so *list[i] is the terminator test. A field without a label
  // in the layout keeps its identifier as label.
  for (uint32_t i = 0; *list[i]; ++i) {
    const std::string identifier = list[i];
    Row row;
    row.label = identifier;
    for (const CIPTCFieldInfo& field : layout)
      if (field.identifier == identifier) {
        if (!field.label.empty()) row.label = field.label;
        break;
      }
    row.bits.push_back(IsIPTCClearField(identifier, m_stationery));
    if (m_stationery) row.bits.push_back(IsIPTCClearApplyCheckbox(identifier, true));
    rowMap.push_back(i);
    rows.push_back(std::move(row));
  }
  clearAllOthers = IsIPTCClearField(kAllUneditableFields, m_stationery);
}

void CCustomClearIPTCFields::SetAll(bool on) {
  // Keeps the number of bits, one or two, that Load gave the row.
  for (Row& row : rows) row.bits.assign(row.bits.size(), on);
  clearAllOthers = on;
}

std::string CCustomClearIPTCFields::IdentifierOfRow(size_t row) const {
  return row < rowMap.size() ? FieldList(m_stationery)[rowMap[row]] : "";
}

void CCustomClearIPTCFields::Store() const {
  // The sets are emptied first, because the loop only adds; without this an unticked field would
  // stay in its set.
  ClearIPTCClearFields(m_stationery);
  if (m_stationery) ClearIPTCClearApplyCheckboxes(true);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string identifier = IdentifierOfRow(i);
    if (!rows[i].bits.empty() && rows[i].bits[0]) AddIPTCClearField(identifier, m_stationery);
    if (m_stationery && rows[i].bits.size() > 1 && rows[i].bits[1]) AddIPTCClearApplyCheckbox(identifier, true);
  }
  if (clearAllOthers) AddIPTCClearField(kAllUneditableFields, m_stationery);
  CPreferences::SavePreferences();
}
