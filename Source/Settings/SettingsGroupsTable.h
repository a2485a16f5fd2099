// Every item a settings archive can carry, in the order the export offers them:
// preferences window groups, IPTC pick-list categories, custom IPTC layouts,
// dialog and tool settings, snapshot folders, the structured keyword vocabulary,
// saved searches and templates. Filled before main() and never changed; any
// thread may read it.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct SettingsGroup {
  // Levels joined by ":"; rows standing for many items end with ":". Empty ends the table.
  std::string displayPath;
  int32_t kind = 0;
  // Pick-list category key (13), snapshot folder (49), file (38) or folder (48, 32).
  std::string name;
  // Kind 13: the category key in military mode; empty when it has no list there.
  std::string militaryName;
  // Marks the item present in an archive; kind 13 holds one "%s" for the category key.
  std::string haveKey;
};

// Row kinds the readers treat specially; the others are settings groups.
inline constexpr int32_t kSettingsGroupEnd = 0;
inline constexpr int32_t kSettingsGroupArchive = 11;
inline constexpr int32_t kSettingsGroupPickList = 13;
inline constexpr int32_t kSettingsGroupSavedSearches = 32;
inline constexpr int32_t kSettingsGroupVocabularyFile = 38;
inline constexpr int32_t kSettingsGroupSettingsFolder = 48;
inline constexpr int32_t kSettingsGroupSnapshotFolder = 49;
inline constexpr int32_t kSettingsGroupExporterTemplates = 50;
inline constexpr int32_t kSettingsGroupUploaderTemplates = 53;
// Items the transfer makes from the two template rows; no table row has them.
inline constexpr int32_t kSettingsGroupExporterTemplateSettings = 51;
inline constexpr int32_t kSettingsGroupExporterTemplateSnapshot = 52;
inline constexpr int32_t kSettingsGroupUploaderTemplateSettings = 54;
inline constexpr int32_t kSettingsGroupUploaderTemplateSnapshot = 55;
inline constexpr int32_t kSettingsGroupUploaderConnection = 56;
// The groups whose copy a feature registers from its folder (SettingsTransferSteps.h).
inline constexpr int32_t kSettingsGroupLaunching = 5;
inline constexpr int32_t kSettingsGroupStationeryPad = 12;
inline constexpr int32_t kSettingsGroupAdjustCaptureTimes = 15;
inline constexpr int32_t kSettingsGroupCopyOptions = 17;
inline constexpr int32_t kSettingsGroupConvertRawToDng = 18;
inline constexpr int32_t kSettingsGroupDeleteMetadata = 19;
inline constexpr int32_t kSettingsGroupEmbedICCProfile = 20;
inline constexpr int32_t kSettingsGroupInfoText = 23;
inline constexpr int32_t kSettingsGroupIngest = 24;
inline constexpr int32_t kSettingsGroupLiveSlideShow = 25;
inline constexpr int32_t kSettingsGroupPrint = 26;
inline constexpr int32_t kSettingsGroupRemapColorClassToRating = 27;
inline constexpr int32_t kSettingsGroupRemapRatingToColorClass = 28;
inline constexpr int32_t kSettingsGroupRevertRawFiles = 30;
inline constexpr int32_t kSettingsGroupSelectDateRange = 33;
inline constexpr int32_t kSettingsGroupSendPhotos = 34;
inline constexpr int32_t kSettingsGroupSequence = 35;
inline constexpr int32_t kSettingsGroupSetDPI = 36;
inline constexpr int32_t kSettingsGroupSlideShow = 37;
inline constexpr int32_t kSettingsGroupUpdateIptcXmp = 39;
inline constexpr int32_t kSettingsGroupImportGPSCoordinates = 40;
inline constexpr int32_t kSettingsGroupSetGPSCoordinates = 41;
inline constexpr int32_t kSettingsGroupSetGPSHome = 42;
inline constexpr int32_t kSettingsGroupCustomFind = 46;
inline constexpr int32_t kSettingsGroupCustomFindReplace = 47;

// Number of rows before the end row.
inline constexpr int kSettingsGroupTableRows = 134;
// The rows followed by the end row (empty strings, kind 0).
extern const SettingsGroup SettingsGroupTable[kSettingsGroupTableRows + 1];

// Kinds 1-10, 12, 14-31, 33-37 and 39-47.
bool IsSettingsGroupKind(int32_t kind);
// The first row with this display path, or null.
const SettingsGroup* FindSettingsGroup(const std::string& displayPath);

// Kind 13: the category key in use; "" when the row has none in that mode.
std::string GetSettingsGroupCategoryKey(const SettingsGroup& row, bool militaryMode);
// The have-key with a pick-list row's category key put in; "" when it has none.
std::string GetSettingsGroupHaveKey(const SettingsGroup& row, bool militaryMode);
// True when the archive's preferences document holds exactly "true" under the row's
// have-key.
bool SettingsArchiveHasGroup(CPreferences* archive, const SettingsGroup& row, bool militaryMode);
// Stores "true" under the row's have-key; false when it has none or the write fails.
bool SettingsArchiveMarkGroup(CPreferences* archive, const SettingsGroup& row, bool militaryMode);

// The loader and saver a settings-group row runs over an archive's document, for
// the groups of the settings storage; both null for other rows.
struct SettingsGroupFunctions {
  void (*load)(CPreferences*) = nullptr;
  void (*save)(CPreferences*) = nullptr;
};
SettingsGroupFunctions GetSettingsGroupFunctions(int32_t kind);
// The archive features install the loader and saver of "Preferences:Archive"; until
// they do, that row carries nothing and is never offered.
void InstallArchivePreferencesGroup(SettingsGroupFunctions functions);
