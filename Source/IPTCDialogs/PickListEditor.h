// The pick-list editor's logic, and what the keyword lists share with it: which of
// Add, Delete, Change and the move button a list beside its edit field allows, and
// the list text files (UTF-8, one value a line, CR, LF or CRLF read, LF written).
// The window shows PickListEditorState and forwards the user's acts. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The editors' own trim set: ASCII white space.
inline constexpr const char* kListEditWhiteSpace = " \t\n\v\f\r";
inline constexpr const char* kListFileCreateError = "Error: couldn't create file.";
inline constexpr const char* kListFileNotTextError = "Error: the file is not a text file.";

struct ListEditStates {
  bool add = false;
  bool del = false;
  bool change = false;
  bool move = false;
  bool operator==(const ListEditStates&) const = default;
};

// `selected` ascending; `change` is Change's state before (kept for a multiple
// selection). Change and Add stay off while the trimmed edit is empty.
ListEditStates ListEditControlStates(const std::string& editText, const std::vector<std::string>& rows,
                                     const std::vector<int>& selected, bool change);

// The trimmed, non-empty lines of a list file in file order; text that is not UTF-8
// is repaired ("?") with a log line. False for a file holding NUL bytes.
bool ParseListTextFile(const std::string& bytes, std::vector<std::string>& values);
// Reads and parses; false with `error` set for an unreadable or binary file.
bool ReadListTextFile(const std::string& path, std::vector<std::string>& values, std::string& error);
// Replaces the file by the values, each followed by LF; false when the file could
// not be created, written or closed.
bool WriteListTextFile(const std::string& path, const std::vector<std::string>& values);

class PickListEditorState {
 public:
  enum : uint32_t { kAddButtonID = 1097, kOKButtonID = 1 };

  explicit PickListEditorState(std::string key = "CAT_CITIES") : categoryKey(std::move(key)) {}

  // The category menu's titles in the current mode's order, and the entry of the
  // key (-1 when the key is not in the current table).
  static std::vector<std::string> CategoryTitles();
  int CategoryIndex() const;
  void SelectCategory(int index);

  void RefreshAll();
  void FillList();
  void UpdateControlStates();
  // The table's selection changed to `rows` (ascending).
  void SelectionChanged(const std::vector<int>& rows);
  void EditChanged(const std::string& text);
  void Add();
  void Delete();
  void Change();
  // Merges the file's values into the list; false with `error` (list unchanged).
  bool Import(const std::string& path, std::string& error);
  bool Export(const std::string& path) const;

  std::string categoryKey;
  std::vector<std::string> rows;
  std::string editText;
  std::vector<int> selected;
  ListEditStates states;
  uint32_t defaultID = kOKButtonID;
};
