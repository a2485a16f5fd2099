/*
 * Loads and saves the structured keywords choices through a table of rows, and holds two small
 * rules that use them: when the find list appears and what joins the levels of a path. Loading
 * does more than the table: it also derives the vocabulary file path and corrects the double-click
 * style in the current store. The two rules take their inputs as arguments and touch no shared
 * state.
 */
#include "Settings/PreferencesStructuredKeywords.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/PathUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using StructuredKeywords = StructuredKeywordsSettings;

// Kept with the preferences, in no archive and no transfer; the vocabulary file
// travels on its own.
constexpr SettingRow<StructuredKeywords> kStructuredKeywordsRows[] = {
    {"StructuredKeywordsAppend", SettingKind::Int, int32_t{1}, &StructuredKeywords::append, 0},
    {"StructuredKeywordsApplyToField", SettingKind::Int, int32_t{537}, &StructuredKeywords::applyToField, 0},
    {"StructuredKeywordsDoubleClickStyle", SettingKind::Int, int32_t{0}, &StructuredKeywords::doubleClickStyle, 0},
    {"StructuredKeywordsPanelDoubleClickStyle", SettingKind::Int, int32_t{0},
     &StructuredKeywords::panelDoubleClickStyle, 0},
    {"StructuredKeywordsAddSynonyms", SettingKind::Int, int32_t{2}, &StructuredKeywords::addSynonyms, 0},
    {"StructuredKeywordsFindExact", SettingKind::Bool, true, &StructuredKeywords::findExact, 0},
    {"StructuredKeywordsLastFindString", SettingKind::String, "", &StructuredKeywords::lastFindString, 0},
    {"StructuredKeywordsShowFindWhen", SettingKind::Int, int32_t{2}, &StructuredKeywords::showFindWhen, 0},
    {"StructuredKeywordsReverseHierarchy", SettingKind::Bool, false, &StructuredKeywords::reverseHierarchy, 0},
    {"StructuredKeywordsSortCollection", SettingKind::Bool, false, &StructuredKeywords::sortCollection, 0},
    {"StructuredKeywordsUseUserSeparator", SettingKind::Bool, false, &StructuredKeywords::useUserSeparator, 0},
};

// vocabularyFilePath has no row, so the table neither reads nor writes it; the load below sets it.
constexpr SettingsTable kStructuredKeywordsTable =
    MakeSettingsTable<StructuredKeywords, &SettingsStore::structuredKeywords, kStructuredKeywordsRows>(
        "structured keywords");

}  // namespace

const SettingsTable& StructuredKeywordsSettingsTable() { return kStructuredKeywordsTable; }

StructuredKeywordsSettings& GetStructuredKeywordsSettings() { return SettingsStore::Current().structuredKeywords; }

void LoadStructuredKeywordsPreferences(CPreferences* p) {
  // Checked before the table is loaded because the steps after it change the store as well:
  // without preferences the path and the style stay as they were.
  if (AppUtils::IsApplicationTerminated() || !p) return;
  LoadSettingsTable(kStructuredKeywordsTable, p);
  StructuredKeywordsSettings& s = GetStructuredKeywordsSettings();
  // Built anew on each load from the preferences folder. The style check then runs on the value
  // just loaded, so a stored 3 becomes 1, and the next save writes 1.
  s.vocabularyFilePath =
      PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), kStructuredKeywordsFileName);
  // Styles past the two there are now read as the keyword's.
  if (s.doubleClickStyle >= 2) s.doubleClickStyle = 1;
}

void SaveStructuredKeywordsPreferences(CPreferences* p) { SaveSettingsTable(kStructuredKeywordsTable, p); }

// A setting of 5 has the threshold 6: five matches give false, six give true.
bool StructuredKeywordsShowsFindList(int32_t showFindWhen, int matches) {
  static const int kThresholds[9] = {0, 1, 2, 3, 4, 6, 11, 16, 21};
  // Keeps the index inside the table. Entry 0 only fills the place, since 0 means never and would
  // otherwise let any count pass.
  if (showFindWhen < 1 || showFindWhen > 8) return false;
  return matches >= kThresholds[showFindWhen];
}

// With the user separator the field separator is ignored; otherwise ';' gives "; ".
std::string StructuredKeywordsLevelSeparator(bool useUserSeparator, char fieldSeparator) {
  if (useUserSeparator) return " | ";
  return std::string(1, fieldSeparator) + " ";
}
