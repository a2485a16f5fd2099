#include "IPTCDialogs/IPTCPickListMenus.h"

#include "Foundation/StringUtils.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogControls.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCQWCustom.h"
#include "Settings/PreferencesApplication.h"

namespace {

constexpr size_t kTitleChars = 48;

PopupMenuItem Item(std::string title, std::string value, int32_t command, bool checked = false) {
  PopupMenuItem item;
  item.title = std::move(title);
  item.value = std::move(value);
  item.command = command;
  item.marked = checked;
  return item;
}

PopupMenuItem SeparatorItem() {
  PopupMenuItem item;
  item.command = IPTCPopupCommand::Separator;
  item.separator = true;
  return item;
}

std::string Quoted(const char* verb, const std::string& text) {
  return std::string(verb) + " \"" + IPTCMenuTitleText(text) + "\"";
}

std::string EditTitle(const std::string& key) {
  return "Edit " + CIPTCStationeryLists::GetCategoryDisplayName(key) + "...";
}

const IPTCPickList& ListOf(const std::string& key) {
  static const IPTCPickList empty;
  const IPTCPickList* list = CIPTCStationeryLists::GetList(key);
  return list ? *list : empty;
}

bool IsKeywordsKey(const std::string& key) { return key == "CAT_KEYWORDS" || key == "CAT_KEYWORDS_MIL"; }

std::string TrimSet() { return std::string(kWhiteSpace) + IPTCGetFieldSeparator(); }

bool SingleOrColumn(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key,
                    int32_t entryCommand, bool checkEntries) {
  items.clear();
  const IPTCPickList& list = ListOf(key);
  if (!text.empty()) {
    if (list.count(text))
      items.push_back(Item(Quoted("Remove", text), text, IPTCPopupCommand::RemoveFromList));
    else
      items.push_back(Item(Quoted("Add", text), text, IPTCPopupCommand::AddToList));
  }
  items.push_back(Item(EditTitle(key), "", IPTCPopupCommand::EditList));
  if (!list.empty()) items.push_back(SeparatorItem());
  for (const std::string& value : list)
    items.push_back(Item(IPTCMenuTitleText(value), value, entryCommand, checkEntries && value == text));
  return true;
}

// The pieces of a repeatable or line-list text, trimmed, with the Add and Remove
// items they call for (each only when exactly one piece is of its kind).
void PieceItems(std::vector<PopupMenuItem>& items, const std::vector<std::string>& pieces,
                const IPTCPickList& list, int32_t removeCommand) {
  int found = 0, missing = 0;
  std::string lastFound, lastMissing;
  for (const std::string& piece : pieces) {
    if (list.count(piece)) {
      ++found;
      lastFound = piece;
    } else {
      ++missing;
      lastMissing = piece;
    }
  }
  if (found == 1) items.push_back(Item(Quoted("Remove", lastFound), lastFound, removeCommand));
  if (missing == 1) items.push_back(Item(Quoted("Add", lastMissing), lastMissing, IPTCPopupCommand::AddToList));
}

void EntryItems(std::vector<PopupMenuItem>& items, const std::vector<std::string>& pieces, const IPTCPickList& list,
                int32_t heldCommand, int32_t otherCommand) {
  if (!list.empty()) items.push_back(SeparatorItem());
  for (const std::string& value : list) {
    bool held = false;
    for (const std::string& piece : pieces) held = held || piece == value;
    items.push_back(Item(IPTCMenuTitleText(value), value, held ? heldCommand : otherCommand, held));
  }
}

}  // namespace

std::string IPTCMenuTitleText(const std::string& text) {
  std::string cut = TruncateUTF8(text, kTitleChars);
  if (cut != text) cut += "...";
  return cut;
}

bool BuildSingleValuePickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key,
                                  int32_t entryCommand) {
  return SingleOrColumn(items, text, key, entryCommand, true);
}

bool BuildTableColumnPickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key,
                                  int32_t entryCommand) {
  return SingleOrColumn(items, text, key, entryCommand, false);
}

bool BuildRepeatablePickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key) {
  items.clear();
  const IPTCPickList& list = ListOf(key);
  const std::string trim = TrimSet();
  const char separator[2] = {IPTCGetFieldSeparator(), 0};
  std::vector<std::string> pieces;
  if (!text.empty()) {
    TokenizeString(pieces, text, separator);
    for (std::string& piece : pieces) TrimString(piece, trim.c_str());
    PieceItems(items, pieces, list, IPTCPopupCommand::RemoveItemFromList);
  }
  const bool keywords = IsKeywordsKey(key);
  items.push_back(Item(EditTitle(key), "", keywords ? IPTCPopupCommand::EditKeywords : IPTCPopupCommand::EditList));
  if (keywords) items.push_back(Item("Structured Keywords...", "", IPTCPopupCommand::StructuredKeywords));
  EntryItems(items, pieces, list, IPTCPopupCommand::RemoveItem, IPTCPopupCommand::AppendItem);
  return true;
}

bool BuildLineListPickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key) {
  items.clear();
  const IPTCPickList& list = ListOf(key);
  const std::string trim = TrimSet();
  const std::string separatorLine(1, IPTCGetFieldSeparator());
  std::vector<std::string> lines;
  if (!text.empty()) {
    std::vector<std::string> raw;
    TokenizeString(raw, text, "\r\n");
    for (std::string& line : raw) {
      if (line == separatorLine) continue;
      TrimString(line, trim.c_str());
      lines.push_back(line);
    }
    PieceItems(items, lines, list, IPTCPopupCommand::RemoveLine);
  }
  items.push_back(Item(EditTitle(key), "", IPTCPopupCommand::EditList));
  EntryItems(items, lines, list, IPTCPopupCommand::RemoveLine, IPTCPopupCommand::AppendLine);
  return true;
}

bool BuildQWCustomFieldMenu(const ApplicationSettings& settings, std::vector<PopupMenuItem>& items) {
  items.clear();
  const IPTCQWCustomList& recent = settings.qwCustomRecentLookups;
  const uint16_t count = IPTCGetQWCustomFieldCount(recent);
  for (uint16_t n = 1; n <= count; ++n) {
    std::string name, identifier, value;
    if (IPTCGetNthQWCustomField(recent, n, name, identifier, value) != 0) continue;
    std::string field;
    IPTCBuildQWCustomField(field, name, identifier, value);
    items.push_back(Item(name + ":" + identifier, field, IPTCPopupCommand::InsertCustomField));
  }
  return true;
}

void BuildTableColumnMenu(std::vector<PopupMenuItem>& items, const CIPTCTableField& table, size_t column,
                          const std::string& key) {
  if (table.selectedRows.size() == 1 && *table.selectedRows.begin() < table.rows.size()) {
    const CIPTCTableField::Row& row = table.rows[*table.selectedRows.begin()];
    const std::string cell = column < row.size() ? row[column] : std::string();
    BuildTableColumnPickListMenu(items, cell, key, IPTCPopupCommand::SetCell + static_cast<int32_t>(column));
    return;
  }
  items.clear();
  PopupMenuItem note = Item(table.rows.empty() ? kIPTCNoteAddRowFirst : kIPTCNoteSelectSingleRow, "",
                            IPTCPopupCommand::Note);
  // It explains; there is nothing to choose.
  note.disabled = true;
  items.push_back(note);
}
