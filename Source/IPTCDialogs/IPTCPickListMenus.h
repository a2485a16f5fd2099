// The pop-up menus beside the fields of IPTC Info and the Stationery Pad, built
// from a field's text and its pick list. Each builder empties the list it is
// given, fills it and answers true. Main thread, as a pop-up button opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/PopupMenuItem.h"

struct ApplicationSettings;
struct CIPTCTableField;

// What a menu entry does when chosen; the values are shared by the builders and
// the commands and do not change.
namespace IPTCPopupCommand {
inline constexpr int32_t AddToList = 1;
inline constexpr int32_t EditList = 2;
inline constexpr int32_t RemoveFromList = 3;
inline constexpr int32_t ReplaceText = 5;
inline constexpr int32_t AppendItem = 6;
inline constexpr int32_t RemoveItem = 7;
inline constexpr int32_t RemoveItemFromList = 8;
inline constexpr int32_t EditKeywords = 9;
inline constexpr int32_t StructuredKeywords = 10;
inline constexpr int32_t InsertAtCursor = 11;
inline constexpr int32_t AppendLine = 12;
inline constexpr int32_t RemoveLine = 13;
inline constexpr int32_t InsertCustomField = 14;
inline constexpr int32_t SetCell = 15;  // 15 + the column, up to 24
inline constexpr int32_t SetCellLast = 24;
inline constexpr int32_t Note = 9998;
inline constexpr int32_t Separator = 9999;
}  // namespace IPTCPopupCommand

// A text as a menu title: at most 48 characters, "..." when it was cut.
std::string IPTCMenuTitleText(const std::string& text);

// Entries carry `entryCommand` (ReplaceText, or InsertAtCursor for the caption).
bool BuildSingleValuePickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key,
                                  int32_t entryCommand);
// Fields of values joined by the field separator.
bool BuildRepeatablePickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key);
// Fields of one value per line.
bool BuildLineListPickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key);
// As the single-value menu with the cell's text; entries are never checked.
bool BuildTableColumnPickListMenu(std::vector<PopupMenuItem>& items, const std::string& text, const std::string& key,
                                  int32_t entryCommand);
// The news-agency custom fields the group says were recently looked up.
bool BuildQWCustomFieldMenu(const ApplicationSettings& settings, std::vector<PopupMenuItem>& items);
// A table column's menu: the column's pick list for the one selected row, else a
// single disabled note asking for one.
void BuildTableColumnMenu(std::vector<PopupMenuItem>& items, const CIPTCTableField& table, size_t column,
                          const std::string& key);

inline constexpr char kIPTCNoteSelectSingleRow[] = "Select a single row";
inline constexpr char kIPTCNoteAddRowFirst[] = "Add a row first, then select a single row";
