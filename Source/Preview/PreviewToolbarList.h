// The preview toolbar's item list as the user customises it: stored as one
// comma-separated string, "-" a separator, an empty entry a flexible space.
#pragma once

#include <string>
#include <vector>

class CPreferences;

// The stored list; identifiers the toolbar does not know are dropped. Empty when
// nothing usable is stored (the toolbar then shows its default list).
std::vector<std::string> PreviewToolbarParse(const std::string& stored);
std::string PreviewToolbarJoin(const std::vector<std::string>& ids);
// Takes the item out, or puts it in after the nearest item that precedes it in the
// default list (at the front when none of those is shown).
std::vector<std::string> PreviewToolbarToggle(std::vector<std::string> ids, const std::string& id);
// The stored list as PreviewToolbarParse reads it (empty without `preferences`), and
// the store of one.
std::vector<std::string> StoredPreviewToolbar(CPreferences* preferences);
void StorePreviewToolbar(CPreferences* preferences, const std::vector<std::string>& ids);
