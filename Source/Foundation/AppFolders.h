// Where the program keeps its files (XDG base directories). Any thread.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/Skarda/ (default ~/.config/Skarda/), trailing "/" kept: the
// preferences database, its backup, old XML preferences, "SKDebug.txt". Not created.
std::string GetPreferencesFolder();

// $XDG_CACHE_HOME/Skarda/ (default ~/.cache/Skarda/), trailing "/" kept: the
// default of the `CachePath` setting. Not created.
std::string GetDiskCacheFolder();

// The program's resources: "Resources/" beside the executable (build tree), else
// "share/skarda/" one or two folders up from the executable's folder (installed in
// PREFIX/bin or PREFIX/libexec/skarda); "" when none exists. Trailing "/" kept.
std::string GetResourcesFolder();

// Creates the folder and its parents (mode 0700 for new ones); true when it exists
// afterwards.
bool MakeFolderPath(const std::string& path);

namespace SKLibUtils {
// The disk-cache folder in use this run: "" until the preferences set it from
// `CachePath`. The main log and other working files go there.
std::string GetDiskCachePath();
void SetDiskCachePath(const std::string& path);
}  // namespace SKLibUtils
