#include "IPTCDialogs/IPTCAutocomplete.h"

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "Settings/PreferencesAutocomplete.h"

namespace {

bool FieldsOnly() { return GetAutocompleteSettings().iptcFieldsOnly; }

}  // namespace

bool IPTCGetAutocompleteMatch(const std::string& key, const std::string& prefix, std::string& completion) {
  if (!FieldsOnly()) return false;
  const IPTCPickList* list = CIPTCStationeryLists::GetList(key);
  if (!list) return false;
  int looked = 0;
  for (auto it = list->lower_bound(prefix); it != list->end() && looked < 5; ++it, ++looked) {
    if (it->compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = it->substr(prefix.size());
    if (rest.size() < it->size()) {
      completion = rest;
      return true;
    }
  }
  return false;
}

bool IPTCGetAutocompleteMatches(const std::string& key, const std::string& prefix, std::vector<std::string>& matches) {
  if (!FieldsOnly()) return false;
  const IPTCPickList* list = CIPTCStationeryLists::GetList(key);
  if (!list) return false;
  const size_t before = matches.size();
  for (auto it = list->lower_bound(prefix); it != list->end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
    matches.push_back(*it);
  return matches.size() > before;
}

bool IPTCUseGeneralAutocomplete() { return !FieldsOnly(); }
