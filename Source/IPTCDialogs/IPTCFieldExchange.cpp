/*
 * Copies values between dialog controls and an IPTCRec in both directions. The Set functions read
 * a record value and let the mode decide whether the control takes it; the Get functions write the
 * control's text back and compare it with the old value. Two templates do the same for tables,
 * with one row per entry and one cell per string, and the exported table functions only bind them
 * to an entry type. The `changed` flag is raised here but never lowered, so a caller can collect
 * several fields in one flag and has to clear it before the first call.
 */
#include "IPTCDialogs/IPTCFieldExchange.h"

#include "Foundation/StringUtils.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/XMPNamespaces.h"

namespace {

// Whether a field of the record is written at all in this mode.
bool ModeSetsField(const IPTCRec* record, IPTCFieldID item, uint8_t occurrence, int mode, bool valueEmpty) {
  // The mask drops bit 4, so 0 and 4 write without a condition, 1 and 5 write only a value with
  // text, and 2 and 6 follow the flag the record holds for the field. A 3 or 7 ends in the default
  // and writes nothing.
  switch (mode & ~4) {
    case 0: return true;
    case 1: return !valueEmpty;
    case 2: return IPTCGetFieldFlag(record, item, occurrence);
    default: return false;
  }
}

std::string JoinItems(const std::vector<std::string>& items) {
  std::string joined;
  IPTCFormatVectorAsString(items, joined, true);
  return joined;
}

template <class T>
void FillTable(const std::vector<T>& list, CIPTCTableField& table) {
  table.DeleteAllItems();
  std::vector<CIPTCTableField::Row> rows;
  for (const T& entry : list) {
    CIPTCTableField::Row row;
    bool anyText = false;
    // Empty cells are pushed too, because ReadTable maps cells back to strings by position.
    for (int i = 0; i < entry.GetStringCount(); ++i) {
      row.push_back(*entry.GetStringAtIndex(i));
      anyText = anyText || !row.back().empty();
    }
    if (anyText) rows.push_back(std::move(row));
  }
  table.AddItems(rows);
}

template <class T>
void ReadTable(const CIPTCTableField& table, std::vector<T>& list, bool& changed) {
  const std::vector<CIPTCTableField::Row>& rows = table.rows;
  // Compared with the list as passed in, blank entries included: three entries of which one is
  // blank fill two rows, and reading those back counts as a change.
  if (rows.size() != list.size()) changed = true;
  // The list is refilled in place, so the comparison below needs its own copy of the old entries.
  const std::vector<T> old = list;
  list.clear();
  const int count = T().GetStringCount();
  // An empty table leaves the list empty; the size test above has already raised `changed` if
  // there was anything to lose.
  if (rows.empty() || static_cast<int>(rows.front().size()) != count) return;
  for (size_t r = 0; r < rows.size(); ++r) {
    T entry;
    // Only the first row's width was tested, so a shorter later row ends the loop early and its
    // missing strings keep what a new T holds.
    for (int i = 0; i < count && i < static_cast<int>(rows[r].size()); ++i) *entry.GetStringAtIndex(i) = rows[r][i];
    // Rows past the old length need no test, since the differing size has already raised
    // `changed`.
    if (r < old.size() && !(entry == old[r])) changed = true;
    list.push_back(std::move(entry));
  }
}

}  // namespace

// The items of a list field's text; the file's own keywords and By-lines that hold
// the separator stay one item each.
static void ItemsOf(const IPTCRec* record, IPTCFieldID item, const std::string& text,
                    std::vector<std::string>& items) {
  IPTCGetFieldItems(record, item, text, items);
}

void SetFieldText(const IPTCRec* record, IPTCFieldID item, uint8_t occurrence, int mode, CIPTCEditField& control) {
  std::string value;
  // When the lookup answers false the control keeps its text, whatever the mode.
  if (!IPTCGetDataSet(record, item, occurrence, true, value)) return;
  if (ModeSetsField(record, item, occurrence, mode, value.empty())) control.text = value;
}

void SetRepeatableFieldText(const IPTCRec* record, IPTCFieldID item, uint8_t occurrence, int mode,
                            CIPTCEditField& edit) {
  std::string value;
  if (!IPTCGetDataSet(record, item, occurrence, true, value)) return;
  std::vector<std::string> recordItems;
  ItemsOf(record, item, value, recordItems);
  // With a comma as separator, a field "sea, sky," and a record "sky, sun" give "sea, sky, sun":
  // the field's items stay in front and only the missing one is added.
  if ((mode & ~4) == 1 && !value.empty()) {
    std::string current = edit.text;
    TrimString(current, " \t\r\n,");
    edit.text = current;
    std::vector<std::string> items;
    ItemsOf(record, item, current, items);
    // The test runs against the growing list, so an item that the record repeats is added once.
    for (const std::string& candidate : recordItems)
      if (!IPTCItemExistsInVector(candidate, items)) items.push_back(candidate);
    edit.text = JoinItems(items);
    return;
  }
  // Mode 1 comes here only with an empty value, which ModeSetsField then refuses, so the field is
  // left alone.
  if (ModeSetsField(record, item, occurrence, mode, value.empty())) edit.text = JoinItems(recordItems);
}

void GetFieldText(IPTCRec* record, const CIPTCEditField& control, IPTCFieldID item, uint8_t occurrence,
                  bool& changed) {
  std::string old;
  // Read before the store below replaces it. The store runs even when the texts are equal, so
  // `changed` is the only sign of a difference.
  IPTCGetDataSet(record, item, occurrence, true, old);
  if (old != control.text) changed = true;
  IPTCSetDataSet(record, item, occurrence, control.text);
}

void GetRepeatableFieldText(IPTCRec* record, const CIPTCEditField& edit, IPTCFieldID item, uint8_t occurrence,
                            bool& changed) {
  std::string old;
  IPTCGetDataSet(record, item, occurrence, true, old);
  std::vector<std::string> oldItems, newItems;
  ItemsOf(record, item, old, oldItems);
  ItemsOf(record, item, edit.text, newItems);
  const std::string joined = JoinItems(newItems);
  // Both texts pass through the same split and join first, so differences that the split drops do
  // not count, while a new order does.
  if (oldItems.size() != newItems.size() || JoinItems(oldItems) != joined) changed = true;
  // Finds items that were cut differently but read alike when joined: "a, b" and "c" against "a"
  // and "b, c" have equal counts and equal joined text, yet "a" is not among the old items.
  for (const std::string& candidate : newItems)
    if (!IPTCItemExistsInVector(candidate, oldItems)) changed = true;
  IPTCSetDataSet(record, item, occurrence, joined);
}

void FillNameIDPairTable(const std::vector<PLUSNameIDPair>& list, CIPTCTableField& table) { FillTable(list, table); }
void FillImageRegistryTable(const std::vector<IPTCImageRegistry>& list, CIPTCTableField& table) {
  FillTable(list, table);
}
void FillLocationTable(const std::vector<IPTCLocation>& list, CIPTCTableField& table) { FillTable(list, table); }
void FillArtworkTable(const std::vector<IPTCArtworkOrObject>& list, CIPTCTableField& table) {
  FillTable(list, table);
}
void ReadNameIDPairTable(const CIPTCTableField& table, std::vector<PLUSNameIDPair>& list, bool& changed) {
  ReadTable(table, list, changed);
}
void ReadImageRegistryTable(const CIPTCTableField& table, std::vector<IPTCImageRegistry>& list, bool& changed) {
  ReadTable(table, list, changed);
}
void ReadLocationTable(const CIPTCTableField& table, std::vector<IPTCLocation>& list, bool& changed) {
  ReadTable(table, list, changed);
}
void ReadArtworkTable(const CIPTCTableField& table, std::vector<IPTCArtworkOrObject>& list, bool& changed) {
  ReadTable(table, list, changed);
}

// Leaves the control as it was when the structure has no string for the index.
void SetEditFromStruct(const IPTCTextStruct& structure, int index, CIPTCEditField& control) {
  if (const std::string* text = structure.GetStringAtIndex(index); index < structure.GetStringCount() && text)
    control.text = *text;
}

// An index at or past the count, or one without a string, leaves both the structure and `changed`
// alone.
void ReadStructFromEdit(const CIPTCEditField& control, IPTCTextStruct& structure, int index, bool& changed) {
  if (index >= structure.GetStringCount()) return;
  std::string* text = structure.GetStringAtIndex(index);
  if (!text) return;
  if (*text != control.text) changed = true;
  *text = control.text;
}

const std::vector<std::string>& IPTCUrgencyChoices() {
  // The position is the stored code, "High" being 0, "Normal" 4 and "Undefined" 8, so a text may
  // be reworded but not moved, and an insertion would give the later codes another meaning.
  static const std::vector<std::string> texts = {"High", "2", "3", "4", "Normal", "6", "7", "Low", "Undefined"};
  return texts;
}

const std::vector<std::string>& IPTCModelAgeDisclosureChoices() {
  // From "Age 15" at index 3 to "Age 24" at index 12 the index is the age less 12.
  static const std::vector<std::string> texts = {
      "None",          "Age Unknown",   "Age 14 or Under", "Age 15",        "Age 16",
      "Age 17",        "Age 18",        "Age 19",          "Age 20",        "Age 21",
      "Age 22",        "Age 23",        "Age 24",          "Age 25 or Over"};
  return texts;
}

const std::vector<std::string>& IPTCModelReleaseStatusChoices() {
  // The first two entries are separate codes although both begin with "None"; joining them would
  // shift the three that follow.
  static const std::vector<std::string> texts = {"None", "None (No Release)", "Not Applicable",
                                                 "Unlimited Model Releases", "Limited or Incomplete Model Releases"};
  return texts;
}

const std::vector<std::string>& IPTCPropertyReleaseStatusChoices() {
  static const std::vector<std::string> texts = {"None", "None (No Release)", "Not Applicable",
                                                 "Unlimited Property Releases",
                                                 "Limited or Incomplete Property Releases"};
  return texts;
}

const std::vector<std::string>& IPTCDigitalSourceTypeChoices() {
  static const std::vector<std::string> texts = {"None",
                                                 "Original digital capture of a real life scene",
                                                 "Digitised from a negative on film",
                                                 "Digitised from a positive on film",
                                                 "Digitised from a print on non-transparent medium",
                                                 "Created by software"};
  return texts;
}

const std::vector<std::string>& IPTCCompositionChoices() {
  static const std::vector<std::string> texts = {"None", "Headshot", "Half Length", "Full Length"};
  return texts;
}

const std::vector<std::string>& IPTCYesNoChoices() {
  // The order lets the index serve as a truth value, 0 for "No" and 1 for "Yes".
  static const std::vector<std::string> texts = {"No", "Yes"};
  return texts;
}

const std::vector<std::string>& IPTCImageRankChoices() {
  // With "None" in front, the index of each rank equals the number shown.
  static const std::vector<std::string> texts = {"None", "1", "2", "3"};
  return texts;
}
