/*
 * Keeps five sets of field names in memory and moves them to and from the preferences. A constant
 * table gives each set its key and defaults, and one enum indexes both that table and the array of
 * sets, so a single Load and a single Save serve them all. The exported functions pick a set by
 * name, by the dialog flag or by key and then work on memory alone. A set is empty until it is
 * loaded or added to, and an edit reaches the preferences only through a later save.
 */
#include "IPTCDialogs/IPTCFieldSets.h"

#include <set>

#include "IPTCDialogs/IPTCFieldLists.h"
#include "Settings/CPreferences.h"

namespace {

using FieldSet = std::set<std::string>;

struct FieldSetStore {
  const char* key;
  // Has to end with an empty string, which is where Load stops copying.
  const char* const* defaults;
  // Adds kAllUneditableFields to the defaults only; a stored list is taken as it is.
  bool withUneditable;
};

// The order must match the rows of kFieldSetStores and is also the order of IPTCFieldSetKeys.
// kSetCount stays last because it sizes both arrays; a value added here without a row there would
// leave a null key for FindKey to compare.
enum SetIndex { kInfoClear, kStationeryClear, kApplyBoxes, kFind, kFindAndReplace, kSetCount };

// The two find sets start from the same defaults but have their own keys, so they can differ once
// either is edited and saved.
constexpr FieldSetStore kFieldSetStores[kSetCount] = {
    {"IPTCInfoClearFields", IPTCInfoClearFieldList, true},
    {"IPTCStationeryClearFields", IPTCStationeryClearFieldList, true},
    {"IPTCStationeryClearApplyCheckboxes", IPTCStationeryClearFieldList, false},
    {kIPTCFindFieldsKey, IPTCFindFieldList, false},
    {kIPTCFindAndReplaceFieldsKey, IPTCFindFieldList, false},
};

FieldSet gSets[kSetCount];

void Load(CPreferences* preferences, SetIndex which) {
  // Without preferences the set in memory stays as it is, neither emptied nor given its defaults.
  if (!preferences) return;
  const FieldSetStore& store = kFieldSetStores[which];
  std::vector<std::string> stored;
  // Only a key that is not there gives the defaults: a set the user emptied stays empty.
  if (!preferences->GetStringArray(store.key, stored)) {
    // Whatever the failed read may have left behind must not mix with the defaults.
    stored.clear();
    for (const char* const* field = store.defaults; **field; ++field) stored.emplace_back(*field);
    if (store.withUneditable) stored.emplace_back(kAllUneditableFields);
  }
  // The whole set is replaced, so unsaved edits are lost. A stored "Keywords", "City", "City"
  // becomes "City", "Keywords".
  gSets[which] = FieldSet(stored.begin(), stored.end());
}

void Save(CPreferences* preferences, SetIndex which) {
  if (!preferences) return;
  // An empty set is written too; the key then exists, which is how Load tells an emptied set from
  // one that was never stored.
  preferences->SetStringArray(kFieldSetStores[which].key,
                              std::vector<std::string>(gSets[which].begin(), gSets[which].end()));
}

SetIndex ClearSet(bool stationery) { return stationery ? kStationeryClear : kInfoClear; }

// Compares keys exactly, case included. Callers test for -1 before they use the result as an
// index.
int FindKey(const std::string& key) {
  for (int i = 0; i < kSetCount; ++i)
    if (key == kFieldSetStores[i].key) return i;
  return -1;
}

}  // namespace

void LoadIPTCClearFields(CPreferences* preferences, bool stationery) { Load(preferences, ClearSet(stationery)); }
void SaveIPTCClearFields(CPreferences* preferences, bool stationery) { Save(preferences, ClearSet(stationery)); }
bool IsIPTCClearField(const std::string& identifier, bool stationery) {
  // A plain lookup: kAllUneditableFields is a member like any other and is not expanded, so it has
  // to be asked for by its own name.
  return gSets[ClearSet(stationery)].count(identifier) != 0;
}
void ClearIPTCClearFields(bool stationery) { gSets[ClearSet(stationery)].clear(); }
void AddIPTCClearField(const std::string& identifier, bool stationery) { gSets[ClearSet(stationery)].insert(identifier); }

void LoadIPTCClearApplyCheckboxes(CPreferences* preferences, bool stationery) {
  if (stationery) Load(preferences, kApplyBoxes);
}
void SaveIPTCClearApplyCheckboxes(CPreferences* preferences, bool stationery) {
  if (stationery) Save(preferences, kApplyBoxes);
}
bool IsIPTCClearApplyCheckbox(const std::string& identifier, bool stationery) {
  return stationery && gSets[kApplyBoxes].count(identifier) != 0;
}
void ClearIPTCClearApplyCheckboxes(bool stationery) {
  if (stationery) gSets[kApplyBoxes].clear();
}
void AddIPTCClearApplyCheckbox(const std::string& identifier, bool stationery) {
  if (stationery) gSets[kApplyBoxes].insert(identifier);
}

void LoadIPTCFindFields(CPreferences* preferences) { Load(preferences, kFind); }
void SaveIPTCFindFields(CPreferences* preferences) { Save(preferences, kFind); }
// The copy goes through the set in memory, which afterwards holds the source's fields. A source
// without the key gives the target the defaults, and a null source gives it whatever was in
// memory.
void CopyIPTCFindFields(CPreferences* source, CPreferences* target) {
  LoadIPTCFindFields(source);
  SaveIPTCFindFields(target);
}
bool IsIPTCFindField(const std::string& identifier) { return gSets[kFind].count(identifier) != 0; }
std::vector<std::string> IPTCFindFields() { return {gSets[kFind].begin(), gSets[kFind].end()}; }
void ClearIPTCFindFields() { gSets[kFind].clear(); }
void AddIPTCFindField(const std::string& identifier) { gSets[kFind].insert(identifier); }

void LoadIPTCFindAndReplaceFields(CPreferences* preferences) { Load(preferences, kFindAndReplace); }
void SaveIPTCFindAndReplaceFields(CPreferences* preferences) { Save(preferences, kFindAndReplace); }
// Replaces the Find and Replace set in memory in the same way; the plain Find set is not touched.
void CopyIPTCFindAndReplaceFields(CPreferences* source, CPreferences* target) {
  LoadIPTCFindAndReplaceFields(source);
  SaveIPTCFindAndReplaceFields(target);
}
bool IsIPTCFindAndReplaceField(const std::string& identifier) { return gSets[kFindAndReplace].count(identifier) != 0; }
std::vector<std::string> IPTCFindAndReplaceFields() {
  return {gSets[kFindAndReplace].begin(), gSets[kFindAndReplace].end()};
}
void ClearIPTCFindAndReplaceFields() { gSets[kFindAndReplace].clear(); }
void AddIPTCFindAndReplaceField(const std::string& identifier) { gSets[kFindAndReplace].insert(identifier); }

void LoadIPTCFieldSets(CPreferences* preferences) {
  LoadIPTCClearFields(preferences, false);
  LoadIPTCClearFields(preferences, true);
  // Does nothing for IPTC Info; the call after it loads the apply boxes.
  LoadIPTCClearApplyCheckboxes(preferences, false);
  LoadIPTCClearApplyCheckboxes(preferences, true);
  LoadIPTCFindFields(preferences);
  LoadIPTCFindAndReplaceFields(preferences);
}

// Call it only after a load: saving sets that were never filled stores empty lists, and those then
// take the place of the defaults.
void SaveIPTCFieldSets(CPreferences* preferences) {
  SaveIPTCClearFields(preferences, false);
  SaveIPTCClearFields(preferences, true);
  SaveIPTCClearApplyCheckboxes(preferences, false);
  SaveIPTCClearApplyCheckboxes(preferences, true);
  SaveIPTCFindFields(preferences);
  SaveIPTCFindAndReplaceFields(preferences);
}

const IPTCFieldSetServices& IPTCFieldSetFiles() {
  static const IPTCFieldSetServices files{&LoadIPTCFieldSets, &SaveIPTCFieldSets};
  return files;
}

const std::vector<std::string>& IPTCFieldSetKeys() {
  // Built from the store table on the first call, so a new row there appears here without further
  // work.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const FieldSetStore& store : kFieldSetStores) all.emplace_back(store.key);
    return all;
  }();
  return keys;
}

std::vector<std::string> GetIPTCFieldSetMembers(const std::string& key) {
  const int which = FindKey(key);
  if (which < 0) return {};
  return std::vector<std::string>(gSets[which].begin(), gSets[which].end());
}

bool ClearIPTCFieldSet(const std::string& key) {
  const int which = FindKey(key);
  if (which < 0) return false;
  // Only memory is emptied; the stored list stays until the set is saved.
  gSets[which].clear();
  return true;
}
