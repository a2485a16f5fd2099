// The five sets of field identifiers that Clear (of IPTC Info and of the Stationery
// Pad), the Stationery Pad's apply boxes, Find and Find & Replace act on. Each set
// is kept in byte order without duplicates and stored as a list of strings under
// its preference key. A key that was never stored gives the set's defaults; a
// stored empty list stays empty. The dialog flag chooses the Stationery Pad (true)
// or IPTC Info (false). Main thread.
#pragma once

#include <string>
#include <vector>

#include "Settings/IPTCFieldSetServices.h"

class CPreferences;

// In a Clear set: every metadata field the dialog has no control for.
inline constexpr char kAllUneditableFields[] = "AllUneditableFields";

void LoadIPTCClearFields(CPreferences* preferences, bool stationery);
void SaveIPTCClearFields(CPreferences* preferences, bool stationery);
bool IsIPTCClearField(const std::string& identifier, bool stationery);
void ClearIPTCClearFields(bool stationery);
void AddIPTCClearField(const std::string& identifier, bool stationery);

// The apply-box set exists for the Stationery Pad only; with the flag false these do
// nothing and IsIPTCClearApplyCheckbox answers false.
void LoadIPTCClearApplyCheckboxes(CPreferences* preferences, bool stationery);
void SaveIPTCClearApplyCheckboxes(CPreferences* preferences, bool stationery);
bool IsIPTCClearApplyCheckbox(const std::string& identifier, bool stationery);
void ClearIPTCClearApplyCheckboxes(bool stationery);
void AddIPTCClearApplyCheckbox(const std::string& identifier, bool stationery);

// The keys of the two find panels' field sets.
inline constexpr char kIPTCFindFieldsKey[] = "IPTCFindFields";
inline constexpr char kIPTCFindAndReplaceFieldsKey[] = "IPTCFindAndReplaceFields";

void LoadIPTCFindFields(CPreferences* preferences);
void SaveIPTCFindFields(CPreferences* preferences);
void CopyIPTCFindFields(CPreferences* source, CPreferences* target);
bool IsIPTCFindField(const std::string& identifier);
// The set in memory, sorted, as a save writes it.
std::vector<std::string> IPTCFindFields();
void ClearIPTCFindFields();
void AddIPTCFindField(const std::string& identifier);

void LoadIPTCFindAndReplaceFields(CPreferences* preferences);
void SaveIPTCFindAndReplaceFields(CPreferences* preferences);
void CopyIPTCFindAndReplaceFields(CPreferences* source, CPreferences* target);
bool IsIPTCFindAndReplaceField(const std::string& identifier);
std::vector<std::string> IPTCFindAndReplaceFields();
void ClearIPTCFindAndReplaceFields();
void AddIPTCFindAndReplaceField(const std::string& identifier);

// All five, in the order the preferences load and save them.
void LoadIPTCFieldSets(CPreferences* preferences);
void SaveIPTCFieldSets(CPreferences* preferences);
// The two above, for the program services.
const IPTCFieldSetServices& IPTCFieldSetFiles();

// The preference keys of the five sets in that order, and a set's members by key
// (empty for another key).
const std::vector<std::string>& IPTCFieldSetKeys();
std::vector<std::string> GetIPTCFieldSetMembers(const std::string& key);
// Empties the set of that key; false for another key.
bool ClearIPTCFieldSet(const std::string& key);
