#include "Settings/PreferencesFind.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

FindSettings& GetFindSettings() { return SettingsStore::Current().find; }

namespace {
std::string FlagKey(int index) { return "FindIPTCInfoFlag" + std::to_string(index); }
}  // namespace

FindSettings::FindSettings() {
  for (int32_t& flag : fieldFlags) flag = 1;
}

void LoadFindPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  FindSettings& s = GetFindSettings();
  for (int i = 0; i < kFindFieldFlagCount; ++i) s.fieldFlags[i] = p->GetInt(FlagKey(i), 1);
  s.findType = p->GetInt("FindType", 0);
  s.findWhat = p->GetInt("FindWhat", 0);
  s.selectionHandling = p->GetInt("FindSelectionHandling", 0);
  s.findFilenames = p->GetBool("FindFilenames", false);
  s.findIPTCData = p->GetBool("FindIPTCData", true);
  s.caseSensitive = p->GetBool("FindCaseSensitive", false);
  s.findString = p->GetString("FindString", "");
  s.replaceString = p->GetString("ReplaceString", "");
}

void SaveFindPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const FindSettings& s = GetFindSettings();
  for (int i = 0; i < kFindFieldFlagCount; ++i) p->SetInt(FlagKey(i), s.fieldFlags[i]);
  p->SetInt("FindType", s.findType);
  p->SetInt("FindWhat", s.findWhat);
  p->SetInt("FindSelectionHandling", s.selectionHandling);
  p->SetBool("FindFilenames", s.findFilenames);
  p->SetBool("FindIPTCData", s.findIPTCData);
  p->SetBool("FindCaseSensitive", s.caseSensitive);
  p->SetString("FindString", s.findString);
  p->SetString("ReplaceString", s.replaceString);
}
