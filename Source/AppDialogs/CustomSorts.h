// The custom sort dialog's portable half: the working copies of the ten custom
// sorts, the position list's texts, OK's store and the snapshot of the visible sort.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Settings/PreferencesContactSheet.h"

class XMLDocument;

class CustomSortWorkingCopies {
 public:
  // Copies the ten custom sorts of `settings`, which Commit writes back.
  explicit CustomSortWorkingCopies(ContactSheetSettings& settings);
  CustomSort copies[kCustomSortCount];

  // "1: name" ... "10: name".
  std::vector<std::string> PositionItems() const;
  // Writes the copies into the settings (both texts empty: primary "{filename}") and
  // saves the preferences.
  void Commit() const;

 private:
  ContactSheetSettings& settings;
};

// The position the dialog shows first and the sort menu applies after OK; not stored.
int& CurrentCustomSortPosition();

// The snapshot of the visible custom sort, root "CustomSortSettings".
void SaveCustomSortSnapshot(XMLDocument& document, const CustomSort& visible);
// False (nothing changed) for a document of another root; a missing element empties
// its field; the flag changes only when its element reads as an integer.
bool LoadCustomSortSnapshot(XMLDocument& document, CustomSort& visible);
