/*
 * Converts the toolbar's item list between its stored string and a vector, and adds or removes
 * single items. Parsing filters out unknown identifiers, while joining writes what it is given.
 * Toggling works on a copy and returns it, so a change lasts only once the result goes to
 * StorePreviewToolbar.
 */
#include "Preview/PreviewToolbarList.h"

#include <algorithm>

#include "Preview/PreviewCommands.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

// The user's list, as one string; empty until the user changes the toolbar.
struct PreviewToolbarSettings {
  std::string items;
};
constexpr SettingRow<PreviewToolbarSettings> kPreviewToolbarRows[] = {
    {"PreviewWindowToolbarIdentifier5+", SettingKind::String, "", &PreviewToolbarSettings::items, 0},
};
static_assert(SettingRowsAgree(kPreviewToolbarRows), "a row's member or default is not of its kind");

}  // namespace

std::vector<std::string> PreviewToolbarParse(const std::string& stored) {
  std::vector<std::string> ids;
  if (stored.empty()) return ids;
  bool anyItem = false;
  // The <= lets a trailing comma yield a last empty entry: "-," is read as "-" and then a flexible
  // space. Without a further comma, end is the string's size and start moves past it, which ends
  // the loop.
  for (size_t start = 0; start <= stored.size();) {
    const size_t end = std::min(stored.find(',', start), stored.size());
    std::string id = stored.substr(start, end - start);
    start = end + 1;
    const bool item = PreviewToolbarItemFor(id) != nullptr;
    if (!item && id != "-" && !id.empty()) continue;
    anyItem = anyItem || item;
    ids.push_back(std::move(id));
  }
  // Separators and spaces alone do not make a toolbar, so such a list counts as nothing stored.
  if (!anyItem) ids.clear();
  return ids;
}

std::string PreviewToolbarJoin(const std::vector<std::string>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + ids[i];
  return out;
}

std::vector<std::string> PreviewToolbarToggle(std::vector<std::string> ids, const std::string& id) {
  if (!PreviewToolbarItemFor(id)) return ids;
  const auto at = std::find(ids.begin(), ids.end(), id);
  if (at != ids.end()) {
    ids.erase(at);
    return ids;
  }
  const std::vector<std::string>& defaults = PreviewToolbarDefaultIdentifiers();
  auto place = ids.begin();
  // Walks back from the item's default place. With defaults A, B, C and a shown list A, D, adding
  // C skips the absent B, finds A and gives A, C, D. An item outside the defaults never enters the
  // loop and goes to the front.
  for (auto d = std::find(defaults.begin(), defaults.end(), id); d != defaults.begin();) {
    --d;
    if (d->empty() || *d == "-") continue;
    const auto shown = std::find(ids.begin(), ids.end(), *d);
    if (shown != ids.end()) {
      place = shown + 1;
      break;
    }
  }
  ids.insert(place, id);
  return ids;
}

std::vector<std::string> StoredPreviewToolbar(CPreferences* p) {
  return PreviewToolbarParse(SettingsRows::LoadedRows(kPreviewToolbarRows, p).items);
}

void StorePreviewToolbar(CPreferences* p, const std::vector<std::string>& ids) {
  SettingsRows::StoreValue(kPreviewToolbarRows, &PreviewToolbarSettings::items, PreviewToolbarJoin(ids), p);
}
