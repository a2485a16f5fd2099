// The logic of the keywords dialog (the field's keywords beside the master list)
// and of the floating keywords panel (the master list whose selected rows are
// applied to photos). Both lists stay sorted in byte order; the windows show these
// states and forward the user's acts. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IPTCDialogs/PickListEditor.h"

class XMLDocument;

inline constexpr const char* kKeywordsSnapshotRoot = "KeywordsSettings";
inline constexpr const char* kKeywordsSnapshotArray = "KeywordsArray";

// One list with its edit field and selection.
struct KeywordsListSide {
  std::vector<std::string> rows;
  std::string edit;
  std::vector<int> selected;
  ListEditStates states;

  // Inserted at its sorted place; the selection is cleared.
  void AddRow(const std::string& text);
  // Present ignoring case.
  bool Contains(const std::string& text) const;
  // The one selected row, or -1.
  int SingleSelection() const;
  std::vector<std::string> SelectedRows() const;
  void Clear();
  void Update();
  void SelectionChanged(const std::vector<int>& rows);
  void AddEdit();
  void DeleteSelected();
  void ChangeSelected();
};

// "CAT_KEYWORDS_MIL" in military mode, else "CAT_KEYWORDS".
std::string KeywordsPickListKey();
// Empties the keywords pick list and fills it with the rows; rebuilds the word list.
void StoreMasterKeywords(const std::vector<std::string>& rows);

class KeywordsDialogState {
 public:
  enum : uint32_t { kAddCurrentID = 1654, kAddMasterID = 1650, kOKButtonID = 1 };
  enum Which { kCurrent = 1, kMaster = 0 };

  // The master list from the pick list, the current list from `keywords`.
  void Init(const std::string& keywords);
  void UpdateControlStates();
  KeywordsListSide& Side(Which which) { return which == kCurrent ? current : master; }
  void SelectionChanged(Which which, const std::vector<int>& rows);
  void EditChanged(Which which, const std::string& text);
  // Copies the one selected row into the other list unless present there.
  void DoubleClick(Which which);
  // Copies the selected rows of `from` into the other list.
  void Move(Which from);
  void Add(Which which);
  void Delete(Which which);
  void Change(Which which);
  // The master list from a file; `append` (Alt held) keeps the rows there.
  bool Import(const std::string& path, bool append, std::string& error);
  bool Export(const std::string& path) const;
  // The pick list from the master list; the joined current list into `keywords`.
  void OK();
  // Snapshot id 0 is the master list, any other the current list.
  bool LoadSnapshot(XMLDocument& document, int id, bool append);
  bool SaveSnapshot(XMLDocument& document, int id) const;
  // What the runner hands back: split, trimmed, repeats dropped, ", "-joined.
  static std::string Normalised(const std::string& text);

  KeywordsListSide current;
  KeywordsListSide master;
  std::string keywords;
  uint32_t defaultID = kOKButtonID;
};

class KeywordsPanelState {
 public:
  enum : uint32_t { kAddMasterID = 1650 };

  void Load(bool append);
  void Save() const;
  void UpdateControlStates();
  void UpdateExampleKeywords();
  void SelectionChanged(const std::vector<int>& rows);
  void EditChanged(const std::string& text);
  void Add();
  void Delete();
  void Change();
  bool LoadSnapshot(XMLDocument& document, bool append);
  bool SaveSnapshot(XMLDocument& document) const;
  // Selector 1 writes the selected rows; any other only the root.
  bool SaveSelectionSnapshot(XMLDocument& document, int selector) const;

  KeywordsListSide list;
  std::string example;
  bool addIsDefault = false;
};
