#include "Settings/PreferencesStructuredKeywords.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/PathUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

StructuredKeywordsSettings& GetStructuredKeywordsSettings() { return SettingsStore::Current().structuredKeywords; }

void LoadStructuredKeywordsPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  StructuredKeywordsSettings& s = GetStructuredKeywordsSettings();
  s.append = p->GetInt("StructuredKeywordsAppend", 1);
  s.applyToField = p->GetInt("StructuredKeywordsApplyToField", 537);
  s.vocabularyFilePath =
      PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), kStructuredKeywordsFileName);
  const int32_t style = p->GetInt("StructuredKeywordsDoubleClickStyle", 0);
  s.doubleClickStyle = style >= 2 ? 1 : style;
  s.panelDoubleClickStyle = p->GetInt("StructuredKeywordsPanelDoubleClickStyle", 0);
  s.addSynonyms = p->GetInt("StructuredKeywordsAddSynonyms", 2);
  s.findExact = p->GetBool("StructuredKeywordsFindExact", true);
  s.lastFindString = p->GetString("StructuredKeywordsLastFindString", "");
  s.showFindWhen = p->GetInt("StructuredKeywordsShowFindWhen", 2);
  s.reverseHierarchy = p->GetBool("StructuredKeywordsReverseHierarchy", false);
  s.sortCollection = p->GetBool("StructuredKeywordsSortCollection", false);
  s.useUserSeparator = p->GetBool("StructuredKeywordsUseUserSeparator", false);
}

void SaveStructuredKeywordsPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const StructuredKeywordsSettings& s = GetStructuredKeywordsSettings();
  p->SetInt("StructuredKeywordsAppend", s.append);
  p->SetInt("StructuredKeywordsApplyToField", s.applyToField);
  p->SetInt("StructuredKeywordsDoubleClickStyle", s.doubleClickStyle);
  p->SetInt("StructuredKeywordsPanelDoubleClickStyle", s.panelDoubleClickStyle);
  p->SetInt("StructuredKeywordsAddSynonyms", s.addSynonyms);
  p->SetBool("StructuredKeywordsFindExact", s.findExact);
  p->SetString("StructuredKeywordsLastFindString", s.lastFindString);
  p->SetInt("StructuredKeywordsShowFindWhen", s.showFindWhen);
  p->SetBool("StructuredKeywordsReverseHierarchy", s.reverseHierarchy);
  p->SetBool("StructuredKeywordsSortCollection", s.sortCollection);
  p->SetBool("StructuredKeywordsUseUserSeparator", s.useUserSeparator);
}

bool StructuredKeywordsShowsFindList(int32_t showFindWhen, int matches) {
  static const int kThresholds[9] = {0, 1, 2, 3, 4, 6, 11, 16, 21};
  if (showFindWhen < 1 || showFindWhen > 8) return false;
  return matches >= kThresholds[showFindWhen];
}

std::string StructuredKeywordsLevelSeparator(bool useUserSeparator, char fieldSeparator) {
  if (useUserSeparator) return " | ";
  return std::string(1, fieldSeparator) + " ";
}
