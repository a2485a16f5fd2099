/*
 * Turns the control IDs of pop-up menus back into dialog fields and carries out the command of the
 * chosen item. Find splits an ID into a field row and a menu, and FieldOf or TableOf then gives
 * the control. GetPopupMenuItems builds a menu and keeps its items under the ID;
 * OnPopupMenuCommand takes the chosen index from those same items, so the menu must be built
 * before its command arrives. The free functions add or remove one item or line of a text, and the
 * handlers pass the result on through the valueChanged hook and the dialog.
 */
#include "IPTCDialogs/IPTCPickListCommands.h"

#include <stdexcept>

#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCPickListMenus.h"
#include "Metadata/IIMDataSets.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"
#include "Variables/Autocomplete.h"

namespace {

// The comma is stripped whatever separator is configured; PieceTrimSet adds the configured one for
// single pieces.
constexpr char kTrim[] = " \t\r\n,";
constexpr uint32_t kFirstPopupID = 2000;
// Also the limit of menus in a row: a ninth would get the first ID of the next row. Row 56, menu 3
// has the ID 2000 + 56 * 8 + 3 = 2451, and Find gets 56 and 3 back from the offset 451.
constexpr int kMenusPerRow = 8;

std::string Trimmed(std::string text, const char* set = kTrim) {
  TrimString(text, set);
  return text;
}

std::string PieceTrimSet(char separator) { return std::string(kWhiteSpace) + separator; }

// Turns "a\r\nb\rc" into "a\nb\nc": a pair counts as one line end and a lone carriage return as
// another.
std::string LineFeedsOnly(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Throws for an index outside the menu. A menu that was never built has no items, so any index
// throws.
const PopupMenuItem& ItemAt(const std::vector<PopupMenuItem>& items, int index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size())
    throw std::out_of_range("pop-up menu item index out of range");
  return items[static_cast<size_t>(index)];
}

CIPTCEditField* LocationCreatedEdit(CIPTCBaseDialog& d, int part) {
  // The position is the menu index within row 56, so the order has to follow that row's menus.
  CIPTCEditField* const parts[] = {&d.m_sublocationEdit,    &d.m_locationCityEdit,        &d.m_locationStateEdit,
                                   &d.m_locationCountryEdit, &d.m_locationCountryCodeEdit, &d.m_locationWorldRegionEdit};
  return part >= 0 && part < 6 ? parts[part] : nullptr;
}

// Keyed by the row numbers of IPTCDialogFieldTable. A row without a case here has no table, and
// TableOf then answers null for its menus.
CIPTCTableField* TableOfRow(CIPTCBaseDialog& d, int rowNumber) {
  switch (rowNumber) {
    case 46: return &d.m_imageCreatorsTable;
    case 47: return &d.m_copyrightOwnersTable;
    case 53: return &d.m_imageRegistryTable;
    case 57: return &d.m_locationShownTable;
    case 58: return &d.m_artObjectTable;
    default: return nullptr;
  }
}

void RebuildWordList() { AutocompleteSettingsDialog::RebuildWordList(); }

// The program's dialogs, or none.
const IPTCPickListDialogServices& PickListDialogs() {
  // Stands in when the program has set no dialogs, so callers need to test only the one hook they
  // want to run.
  static const IPTCPickListDialogServices none;
  const IPTCPickListDialogServices* dialogs = GetProgramServices().iptcPickListDialogs;
  return dialogs ? *dialogs : none;
}

}  // namespace

// Answers 0 for an unknown row or menu, a value that Find rejects because it lies below
// kFirstPopupID.
uint32_t IPTCPopupControlID(int rowNumber, int menu) {
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable()) {
    if (row.number != rowNumber) continue;
    if (menu < 0 || static_cast<size_t>(menu) >= IPTCDialogMenuCount(row)) return 0;
    return kFirstPopupID + static_cast<uint32_t>(rowNumber * kMenusPerRow + menu);
  }
  return 0;
}

// With a comma, "sea, sky," and "sun" give "sea, sky, sun"; an empty text gives the value alone. A
// value already present is added again.
std::string IPTCAppendItem(const std::string& text, const std::string& value, char separator) {
  std::string result = Trimmed(text);
  if (!result.empty()) {
    result += separator;
    result += ' ';
  }
  return result + value;
}

// Takes out each matching item, not just the first: removing "sea" from "sea, seaside, sea" leaves
// "seaside".
std::string IPTCRemoveItem(const std::string& text, const std::string& value, char separator) {
  const std::string trimmed = Trimmed(text);
  const std::string pieceTrim = PieceTrimSet(separator);
  const char delimiters[2] = {separator, 0};
  std::vector<std::string> pieces;
  TokenizeString(pieces, trimmed, delimiters);
  std::string result;
  bool removed = false;
  // Whole items only: a value that is part of another item leaves that item alone.
  for (std::string& piece : pieces) {
    TrimString(piece, pieceTrim.c_str());
    if (piece == value) {
      removed = true;
      continue;
    }
    if (piece.empty()) continue;
    if (!result.empty()) {
      result += separator;
      result += ' ';
    }
    result += piece;
  }
  // Without a match the text comes back trimmed at its ends but otherwise as typed, not rebuilt
  // from its pieces.
  return removed ? Trimmed(result) : trimmed;
}

std::string IPTCAppendLine(const std::string& text, const std::string& value) {
  std::vector<std::string> lines;
  TokenizeString(lines, Trimmed(text), "\r\n");
  std::string result;
  for (const std::string& line : lines) result += line + "\n";
  // Runs over the value as well, which may bring carriage returns of its own.
  return LineFeedsOnly(result + value);
}

// With a comma as separator, the line "Paris," is removed for the value "Paris". Lines that stay
// are copied as they were, without this trimming.
std::string IPTCRemoveLine(const std::string& text, const std::string& value, char separator) {
  std::vector<std::string> lines;
  TokenizeString(lines, Trimmed(text), "\r\n");
  const std::string pieceTrim = PieceTrimSet(separator);
  std::string result;
  // Compared as the menu shows them, so a checked entry always finds its line.
  for (const std::string& line : lines)
    if (Trimmed(line, pieceTrim.c_str()) != value) result += line + "\n";
  return LineFeedsOnly(Trimmed(result));
}

// Fills the target only on success. An ID also fails when the current settings give its menu no
// pick-list key, or when military mode hides the row.
bool IPTCDialogPopups::Find(uint32_t controlID, Target& target) const {
  // Tested before the subtraction, which is unsigned and would wrap for a smaller ID.
  if (controlID < kFirstPopupID) return false;
  const uint32_t offset = controlID - kFirstPopupID;
  const int number = static_cast<int>(offset / kMenusPerRow);
  const int menu = static_cast<int>(offset % kMenusPerRow);
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable()) {
    if (row.number != number) continue;
    if (static_cast<size_t>(menu) >= IPTCDialogMenuPickListKeys(m_dialog.Settings().general, row).size()) return false;
    if (row.absentInMilitary && m_dialog.Settings().general.militaryMode) return false;
    target.row = &row;
    target.menu = menu;
    return true;
  }
  return false;
}

// Needs a target that Find has just accepted, because the menu index is not tested again here.
std::string IPTCDialogPopups::KeyOf(const Target& target) const {
  return IPTCDialogMenuPickListKeys(m_dialog.Settings().general, *target.row)[static_cast<size_t>(target.menu)];
}

CIPTCEditField* IPTCDialogPopups::FieldOf(uint32_t controlID) const {
  Target target;
  if (!Find(controlID, target)) return nullptr;
  if (target.row->edit) return &m_dialog.Edit(*target.row);
  // This row has no single edit; each of its menus belongs to a different one.
  if (target.row->number == 56) return LocationCreatedEdit(m_dialog, target.menu);
  return nullptr;
}

CIPTCTableField* IPTCDialogPopups::TableOf(uint32_t controlID) const {
  Target target;
  if (!Find(controlID, target) || target.row->popup != IPTCPopupKind::Column) return nullptr;
  return TableOfRow(m_dialog, target.row->number);
}

// The result points to the items kept in m_items, which the next call for the same ID hands to a
// builder again, so it should not be held across calls.
std::vector<PopupMenuItem>* IPTCDialogPopups::GetPopupMenuItems(uint32_t controlID) {
  Target target;
  if (!Find(controlID, target)) return nullptr;
  const std::string key = KeyOf(target);
  std::vector<PopupMenuItem>& items = m_items[controlID];
  if (CIPTCTableField* table = TableOf(controlID)) {
    // For a table the menu index doubles as the column number.
    BuildTableColumnMenu(items, *table, static_cast<size_t>(target.menu), key);
    return &items;
  }
  CIPTCEditField* field = FieldOf(controlID);
  if (!field) return nullptr;
  bool built = false;
  switch (target.row->popup) {
    case IPTCPopupKind::Single:
      built = BuildSingleValuePickListMenu(items, field->text, key, IPTCPopupCommand::ReplaceText);
      break;
    case IPTCPopupKind::Cursor:
      built = BuildSingleValuePickListMenu(items, field->text, key, IPTCPopupCommand::InsertAtCursor);
      break;
    case IPTCPopupKind::Separated: built = BuildRepeatablePickListMenu(items, field->text, key); break;
    case IPTCPopupKind::Lines: built = BuildLineListPickListMenu(items, field->text, key); break;
    default: break;
  }
  // Null both when the builder reports false and when the row's kind has no builder above.
  return built ? &items : nullptr;
}

void IPTCDialogPopups::OnPopupMenuCommand(uint32_t controlID, int index) {
  // A negative index is ignored, while one past the end throws in ItemAt.
  if (index < 0) return;
  Target target;
  if (!Find(controlID, target)) return;
  std::vector<PopupMenuItem>& items = m_items[controlID];
  if (CIPTCTableField* table = TableOf(controlID))
    InsertTablePickListChoice(items, *table, index, KeyOf(target));
  else if (CIPTCEditField* field = FieldOf(controlID))
    InsertPickListChoice(items, *field, index, KeyOf(target));
}

// The text is set before either notification, so both see the new value. With `notify` false the
// dialog is not told of an edit.
void IPTCDialogPopups::SetText(CIPTCEditField& field, const std::string& text, bool notify) {
  field.text = text;
  if (valueChanged) valueChanged(field);
  if (notify) m_dialog.OnFieldEdited(&field);
}

void IPTCDialogPopups::InsertPickListChoice(const std::vector<PopupMenuItem>& items, CIPTCEditField& field,
                                            int index, const std::string& key) {
  // A copy, so `value` stays valid if a hook or dialog called below rebuilds this menu's items.
  const PopupMenuItem item = ItemAt(items, index);
  const std::string& value = item.value;
  const char separator = IPTCGetFieldSeparator();
  switch (item.command) {
    case IPTCPopupCommand::AddToList:
      CIPTCStationeryLists::AddToList(value, key);
      RebuildWordList();
      break;
    case IPTCPopupCommand::EditList:
      if (auto run = PickListDialogs().runPickListEditor)
        run(m_dialog, key);
      else
        SKLog("The pick-list editor is not available (%s)", key.c_str());
      break;
    case IPTCPopupCommand::RemoveFromList:
      CIPTCStationeryLists::RemoveFromList(value, key);
      // Empties the field without reporting an edit to the dialog.
      SetText(field, "", false);
      RebuildWordList();
      break;
    case IPTCPopupCommand::ReplaceText: SetText(field, value, true); break;
    case IPTCPopupCommand::AppendItem: SetText(field, IPTCAppendItem(field.text, value, separator), true); break;
    case IPTCPopupCommand::RemoveItemFromList:
      CIPTCStationeryLists::RemoveFromList(value, key);
      RebuildWordList();
      // The value leaves the stored list first and then the field's text, through the same code as
      // a plain removal.
      [[fallthrough]];
    case IPTCPopupCommand::RemoveItem: SetText(field, IPTCRemoveItem(field.text, value, separator), true); break;
    case IPTCPopupCommand::EditKeywords: RunKeywordsForField(); break;
    case IPTCPopupCommand::StructuredKeywords: RunStructuredKeywordsForField(); break;
    case IPTCPopupCommand::InsertAtCursor:
      // A hook that answers true has placed the text itself. Without one, or when it answers
      // false, the value goes to the end of the text and valueChanged is raised here; the dialog
      // hears of the edit either way.
      if (!replaceSelection || !replaceSelection(field, value)) {
        field.text += value;
        if (valueChanged) valueChanged(field);
      }
      m_dialog.OnFieldEdited(&field);
      break;
    case IPTCPopupCommand::AppendLine: SetText(field, IPTCAppendLine(field.text, value), true); break;
    case IPTCPopupCommand::RemoveLine: SetText(field, IPTCRemoveLine(field.text, value, separator), true); break;
    default: break;
  }
}

void IPTCDialogPopups::InsertTablePickListChoice(const std::vector<PopupMenuItem>& items, CIPTCTableField& table,
                                                 int index, const std::string& key) {
  const PopupMenuItem item = ItemAt(items, index);
  if (item.command == IPTCPopupCommand::AddToList) {
    CIPTCStationeryLists::AddToList(item.value, key);
  } else if (item.command == IPTCPopupCommand::EditList) {
    if (auto run = PickListDialogs().runPickListEditor)
      run(m_dialog, key);
    else
      SKLog("The pick-list editor is not available (%s)", key.c_str());
  } else if (item.command == IPTCPopupCommand::RemoveFromList) {
    CIPTCStationeryLists::RemoveFromList(item.value, key);
  } else if (item.command >= IPTCPopupCommand::SetCell && item.command <= IPTCPopupCommand::SetCellLast) {
    // A cell is set only when exactly one row is selected; with none or several the choice has no
    // effect.
    if (table.selectedRows.size() != 1) return;
    const size_t rowIndex = *table.selectedRows.begin();
    // The selection may name a row that the table no longer has.
    if (rowIndex >= table.rows.size()) return;
    // at() throws for a column the row lacks; working on a copy leaves the table unchanged in that
    // case.
    CIPTCTableField::Row row = table.rows[rowIndex];
    // The command carries the column: SetCell itself writes cell 0 and SetCell + 2 writes cell 2.
    row.at(static_cast<size_t>(item.command - IPTCPopupCommand::SetCell)) = item.value;
    table.rows[rowIndex] = std::move(row);
    if (valueChanged) valueChanged(table);
  }
}

// Does nothing without a focused field, and unlike InsertAtCursor it does not call OnFieldEdited
// itself.
void IPTCDialogPopups::PasteText(const std::string& text) {
  CIPTCEditField* field = focusedField ? focusedField() : nullptr;
  if (!field) return;
  if (!replaceSelection || !replaceSelection(*field, text)) {
    field->text += text;
    if (valueChanged) valueChanged(*field);
  }
}

namespace {

void RunKeywordsHook(CIPTCBaseDialog& dialog, IPTCDialogPopups& popups,
                     bool (*run)(CIPTCBaseDialog&, std::string&), const char* what) {
  if (!run) {
    SKLog("No %s is installed; the Keywords field stays as it is", what);
    return;
  }
  // The keywords edit is the target whichever field's menu held the command.
  CIPTCEditField& keywords = dialog.m_keywordsEdit;
  std::string text = keywords.text;
  // The hook works on a copy, so when it answers false its changes are dropped, and an unchanged
  // text raises no notification.
  if (!run(dialog, text) || text == keywords.text) return;
  keywords.text = text;
  if (popups.valueChanged) popups.valueChanged(keywords);
  dialog.OnFieldEdited(&keywords);
}

}  // namespace

void IPTCDialogPopups::RunKeywordsForField() {
  // A hook that is not set is passed on as null; RunKeywordsHook logs that and returns.
  RunKeywordsHook(m_dialog, *this, PickListDialogs().runKeywordsDialog, "keywords dialog");
}

void IPTCDialogPopups::RunStructuredKeywordsForField() {
  RunKeywordsHook(m_dialog, *this, PickListDialogs().runStructuredKeywords, "structured keywords");
}
