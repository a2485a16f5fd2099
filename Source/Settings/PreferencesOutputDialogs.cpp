#include "Settings/PreferencesOutputDialogs.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

BurnSettings& GetBurnSettings() { return SettingsStore::Current().burn; }

std::string& GetRenameString() { return SettingsStore::Current().renameString; }

CopySettings& GetCopySettings() { return SettingsStore::Current().copy; }

void LoadBurnPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  BurnSettings& s = GetBurnSettings();
  s.burnWaveFiles = p->GetInt("BurnWaveFiles", 0);
  s.burnParentFolders = p->GetInt("BurnParentFolders", 0);
  s.burnName = p->GetString("BurnName", "");
  s.burnVerifyDiscs = p->GetInt("BurnVerifyDiscs", 0);
}

void SaveBurnPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const BurnSettings& s = GetBurnSettings();
  p->SetInt("BurnWaveFiles", s.burnWaveFiles);
  p->SetInt("BurnParentFolders", s.burnParentFolders);
  p->SetString("BurnName", s.burnName);
  p->SetInt("BurnVerifyDiscs", s.burnVerifyDiscs);
}

void LoadRenamePreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  GetRenameString() = p->GetString("RenameString", "");
  SKLogIf(SKDebug::RENAME_STRING_LOGGING, "LoadRenamePreferences() loaded rename string as: %s",
          GetRenameString().c_str());
}

void SaveRenamePreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  // Logged before the write, so the log shows the value even when the write fails.
  SKLogIf(SKDebug::RENAME_STRING_LOGGING, "SaveRenamePreferences() saving rename string as: %s",
          GetRenameString().c_str());
  p->SetString("RenameString", GetRenameString());
}

void LoadCopyPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  CopySettings& s = GetCopySettings();
  s.copyRawPlusJPEGOptions = p->GetInt("CopyRawPlusJPEGOptions", 0);
  s.copyWaveFiles = p->GetInt("CopyWaveFiles", 1);
}

void SaveCopyPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const CopySettings& s = GetCopySettings();
  p->SetInt("CopyRawPlusJPEGOptions", s.copyRawPlusJPEGOptions);
  p->SetInt("CopyWaveFiles", s.copyWaveFiles);
}
