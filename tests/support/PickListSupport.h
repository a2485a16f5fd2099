// The IPTC pick lists as the dialog tests set and read them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"

namespace sktest {

// The values of the pick list `key`, or "<no list>".
inline std::vector<std::string> PickListValues(const std::string& key) {
  const IPTCPickList* list = CIPTCStationeryLists::GetList(key);
  return list ? std::vector<std::string>(list->begin(), list->end()) : std::vector<std::string>{"<no list>"};
}

// Loads the preferences with military mode on or off, then the pick lists.
inline void StartPickLists(bool military = false) {
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetBool("MilitaryMode", military);
  LoadGeneralPreferences(prefs);
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
}

// Replaces the pick list `key` with `values`.
inline void SetPickList(const std::string& key, const std::vector<std::string>& values) {
  IPTCPickList* list = CIPTCStationeryLists::GetList(key);
  ASSERT_NE(list, nullptr) << key;
  list->clear();
  list->insert(values.begin(), values.end());
}

}  // namespace sktest
