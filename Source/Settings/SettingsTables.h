// The settings groups that are tables (SettingsTable.h), and the walks of the
// current store over all of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Settings/SettingsTable.h"

class CPreferences;

const SettingsTable& AccessibilitySettingsTable();
const SettingsTable& ApplicationSettingsTable();
const SettingsTable& AutocompleteSettingsTable();
const SettingsTable& BurnSettingsTable();
const SettingsTable& CachingSettingsTable();
const SettingsTable& ColorManagementSettingsTable();
const SettingsTable& ContactSheetSettingsTable();
const SettingsTable& CopySettingsTable();
const SettingsTable& FavoritesNavigatorSettingsTable();
const SettingsTable& FileHandlingSettingsTable();
const SettingsTable& FindSettingsTable();
const SettingsTable& GeneralSettingsTable();
const SettingsTable& IPTCXMPSettingsTable();
const SettingsTable& LaunchingSettingsTable();
const SettingsTable& NativeGeneralSettingsTable();
const SettingsTable& PreviewSettingsTable();
const SettingsTable& ProxySettingsTable();
const SettingsTable& RawPreviewSettingsTable();
const SettingsTable& RenameSettingsTable();
const SettingsTable& SaveAsSettingsTable();
const SettingsTable& StructuredKeywordsSettingsTable();
const SettingsTable& UserClientSettingsTable();

// Every table, in the order the groups load.
const SettingsTable* const* GetSettingsTables(size_t* count);

// Over the current store; `flags` as for SettingsTable's load and save. Nothing is
// done while the application terminates or without preferences.
void LoadSettingsTable(const SettingsTable& table, CPreferences* preferences, uint8_t flags = 0);
void SaveSettingsTable(const SettingsTable& table, CPreferences* preferences, uint8_t flags = 0);
// An export writes the archived rows into the archive's document; an import takes
// them from it.
void ExportSettingsTable(const SettingsTable& table, CPreferences* archive);
void ImportSettingsTable(const SettingsTable& table, CPreferences* archive);
// Copies every table's transferred rows, stored value or default, from one instance
// to the other.
void TransferSettingsTables(CPreferences* from, CPreferences* to);
