/*
 * Walks SearchableIPTCFields and looks each identifier up in the layout, so rows come out in that
 * table's order whatever order the layout has. One function-local source serves all callers and is
 * asked again on each GetFindLayout call.
 */
#include "FindReplace/FindFieldRows.h"

#include <algorithm>

#include "FindReplace/FindMatching.h"

namespace {

FindLayoutSource& Source() {
  static FindLayoutSource source;
  return source;
}

}  // namespace

void SetFindLayoutSource(FindLayoutSource source) { Source() = std::move(source); }

IPTCFieldLayout GetFindLayout() {
  if (Source()) return Source()();
  IPTCFieldLayout layout;
  for (int i = 0; *SearchableIPTCFields[i]; ++i)
    layout.emplace_back(SearchableIPTCFields[i], SearchableIPTCFields[i], 1, 0, true, true);
  return layout;
}

std::vector<FindFieldRow> BuildFindFieldRows(const IPTCFieldLayout& layout, bool replacePanel,
                                             const std::vector<std::string>& chosen) {
  std::vector<FindFieldRow> rows;
  for (int i = 0; *SearchableIPTCFields[i]; ++i) {
    const std::string id = SearchableIPTCFields[i];
    // Visibility is part of the search condition, so when an identifier occurs twice a hidden
    // first entry does not stop a later visible one from giving the row.
    auto entry = std::find_if(layout.begin(), layout.end(), [&](const CIPTCFieldInfo& info) {
      return info.identifier == id && info.visible && (!replacePanel || info.enabled);
    });
    if (entry == layout.end()) continue;
    const bool ticked = std::find(chosen.begin(), chosen.end(), id) != chosen.end();
    rows.push_back({i, id, entry->label.empty() ? id : entry->label, ticked});
  }
  return rows;
}
