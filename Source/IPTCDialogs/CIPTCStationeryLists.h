// The IPTC pick lists: one list of remembered values per field category, kept in
// the preferences under the category's key ("CAT_CITIES", ...). With MilitaryMode
// on, the 19 twinned categories are read and written under their "_MIL" keys and
// the others stay empty. A key and its twin always name the same list.
//
// One process-wide instance, made at start-up and saved and destroyed at quit.
// Main thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

class CPreferences;

// Ascending by plain byte order; equal values may stand side by side when they
// were stored that way.
using IPTCPickList = std::multiset<std::string>;

class CIPTCStationeryLists {
 public:
  // Makes the instance unless there is one; making it loads every list.
  static void InitializeIPTCStationeryLists();
  // Saves every list of the current mode and destroys the instance; no instance, no effect.
  static void SaveAndRelease();
  // True between the two calls above.
  static bool Exists();

  // The list itself (callers may change it), or null for a key that names no
  // category or when there is no instance.
  static IPTCPickList* GetList(const std::string& key);
  // 61, or 18 in military mode.
  static int GetCategoryCount();
  // The key at that place of the current mode's table; "" out of range.
  static std::string GetCategoryKey(int index);
  // The category's own name ("Bases/Locales" for "CAT_CITIES_MIL"); "" for an unknown key.
  static const std::string& GetCategoryDisplayName(const std::string& key);
  // Inserts the value unchanged unless that exact value is there already.
  static void AddToList(const std::string& value, const std::string& key);
  // Removes every copy of exactly that value.
  static void RemoveFromList(const std::string& value, const std::string& key);
  // Empties the list and rebuilds the autocomplete word list.
  static void ClearList(const std::string& key);
  // Copies the stored list of every key of the current mode, sorted, also as an
  // empty list where the source has none. Needs no instance.
  static void TransferPreferences(CPreferences* source, CPreferences* destination);

  // Every value of every list of the current mode's table (the autocomplete's source).
  static void AppendAllEntries(std::vector<std::string>& entries);

  virtual ~CIPTCStationeryLists();

 private:
  CIPTCStationeryLists();
  CIPTCStationeryLists(const CIPTCStationeryLists&) = delete;
  CIPTCStationeryLists& operator=(const CIPTCStationeryLists&) = delete;
  void Load(CPreferences* preferences);
  void Save(CPreferences* preferences);
};
