// What quitting after a change of the disk-cache folder does with the old folder:
// its "ingest" always moves into the new folder, its "cache" is deleted (0), kept
// (1) or moved (2). A sub-folder that holds the new folder (or would move onto
// itself) is left alone. Main thread, during termination.
#pragma once

#include <string>
#include <utility>

class CDiskCacheChanged {
 public:
  enum Option : int { kDelete = 0, kKeep = 1, kMove = 2 };
  explicit CDiskCacheChanged(std::string oldFolder) : m_oldFolder(std::move(oldFolder)) {}

  int chosenOption = kMove;
  const std::string& OldFolder() const { return m_oldFolder; }
  // "<old folder without trailing slashes>/<name>".
  std::string OldSubfolder(const char* name) const;

  // OK: the moves and the deletion into/for `newFolder`.
  void ApplyOK(const std::string& newFolder) const;
  // Cancel: the setting names the old folder again and is saved at once.
  void ApplyCancel() const;

 private:
  std::string m_oldFolder;
};

// True when `inner` (canonical as far as it exists) is `outer` or lies inside it.
bool IsInsideOrSame(const std::string& inner, const std::string& outer);
