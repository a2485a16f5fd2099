// The default-profile menu of the Preferences window: the display and input RGB
// profiles installed on the system, and the built-in ones the installed ones do not
// hide, sorted by name. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ICCProfileItemForEmbedding {
  std::string path;  // a file, or "2".."5" for a built-in profile
  std::string name;
  uint8_t digest[16] = {};
  uint8_t origin = 1;  // 1 installed, else the built-in number
};

// The folders the menu scans: /usr/share/color/icc, /usr/local/share/color/icc,
// $XDG_DATA_HOME/icc and ~/.color/icc.
std::vector<std::string> ProfileMenuFolders();

// Profiles of these folders (files directly inside), then the built-ins; a second
// profile of equal name (any case) and digest is left out, as is a built-in whose
// name an installed one has. The digest is the header's profile ID, or the file's MD5
// when that is zero.
std::vector<ICCProfileItemForEmbedding> BuildProfileMenu(const std::vector<std::string>& folders);
