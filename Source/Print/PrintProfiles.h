// The output colour profiles a print can be matched to: the ICC files of the
// user's and the system's colour folders, read with lcms2. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ICCProfileItemForMatching {
  std::string path;
  std::string name;     // the profile's description, UTF-8
  uint8_t digest[16] = {};  // the profile ID, or the file's MD5 when the ID is zero
};

// $XDG_DATA_HOME/icc, ~/.color/icc and each $XDG_DATA_DIRS/color/icc; the
// colon-separated SKARDA_ICC_FOLDERS replaces them when set.
std::vector<std::string> PrintProfileFolders();

// The profiles of the folders (and their sub-folders), only output-device ones
// unless allClasses; one entry per name (ignoring case) and digest; sorted by
// name byte-wise.
std::vector<ICCProfileItemForMatching> ListPrintProfiles(bool allClasses);

// The pop-up item for the chosen path: 0 for none, n + 1 for profile n, -1 when
// the path is not listed.
int ProfilePopupIndex(const std::vector<ICCProfileItemForMatching>& profiles, const std::string& chosenPath);
