#include "Settings/PreferencesAccessibility.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

AccessibilitySettings& GetAccessibilitySettings() { return SettingsStore::Current().accessibility; }

ProxySettings& GetProxySettings() { return SettingsStore::Current().proxy; }

void LoadAccessibilityPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  AccessibilitySettings& s = GetAccessibilitySettings();
  s.useClassicIPTC = p->GetBool("UseClassicIPTC", false);
  s.enableSaveUploadAndNextButton = p->GetBool("EnableSaveUploadAndNextButton", true);
  s.useLightUITheme = p->GetBool("UseLightUITheme", true);
  s.iptcCaptionFontScale = p->GetInt("IPTCCaptionFontScale", 0);
  s.singleKeyShortcutsAreColorClassCentric = p->GetBool("SingleKeyShortcutsAreColorClassCentric", true);
  s.useGrowlNotificationsOnly = p->GetBool("UseGrowlNotificationsOnly", false);
  s.askOnQuit = p->GetBool("AskOnQuit", true);
}

void SaveAccessibilityPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const AccessibilitySettings& s = GetAccessibilitySettings();
  p->SetBool("UseClassicIPTC", s.useClassicIPTC);
  p->SetBool("EnableSaveUploadAndNextButton", s.enableSaveUploadAndNextButton);
  p->SetBool("UseLightUITheme", s.useLightUITheme);
  p->SetInt("IPTCCaptionFontScale", s.iptcCaptionFontScale);
  p->SetBool("SingleKeyShortcutsAreColorClassCentric", s.singleKeyShortcutsAreColorClassCentric);
  p->SetBool("UseGrowlNotificationsOnly", s.useGrowlNotificationsOnly);
  p->SetBool("AskOnQuit", s.askOnQuit);
}

void LoadProxyPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  ProxySettings& s = GetProxySettings();
  s.includeUnknownFilesAsProxies = p->GetBool("IncludeUnknownFilesAsProxies", true);
  s.contactSheetShowTooltips = p->GetBool("ContactSheetShowTooltips", false);
}

void SaveProxyPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const ProxySettings& s = GetProxySettings();
  p->SetBool("IncludeUnknownFilesAsProxies", s.includeUnknownFilesAsProxies);
  p->SetBool("ContactSheetShowTooltips", s.contactSheetShowTooltips);
}
