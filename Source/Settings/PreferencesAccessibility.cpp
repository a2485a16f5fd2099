#include "Settings/PreferencesAccessibility.h"

#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using Accessibility = AccessibilitySettings;

// The whole group goes into a settings archive; no transfer copies it.
constexpr SettingRow<Accessibility> kAccessibilityRows[] = {
    {"UseClassicIPTC", SettingKind::Bool, false, &Accessibility::useClassicIPTC, kSettingArchived},
    {"EnableSaveUploadAndNextButton", SettingKind::Bool, true, &Accessibility::enableSaveUploadAndNextButton,
     kSettingArchived},
    {"UseLightUITheme", SettingKind::Bool, true, &Accessibility::useLightUITheme, kSettingArchived},
    {"IPTCCaptionFontScale", SettingKind::Int, int32_t{0}, &Accessibility::iptcCaptionFontScale, kSettingArchived},
    {"SingleKeyShortcutsAreColorClassCentric", SettingKind::Bool, true,
     &Accessibility::singleKeyShortcutsAreColorClassCentric, kSettingArchived},
    {"UseGrowlNotificationsOnly", SettingKind::Bool, false, &Accessibility::useGrowlNotificationsOnly,
     kSettingArchived},
    {"AskOnQuit", SettingKind::Bool, true, &Accessibility::askOnQuit, kSettingArchived},
};

// The View menu's two switches: kept with the preferences, in no archive.
constexpr SettingRow<ProxySettings> kProxyRows[] = {
    {"IncludeUnknownFilesAsProxies", SettingKind::Bool, true, &ProxySettings::includeUnknownFilesAsProxies, 0},
    {"ContactSheetShowTooltips", SettingKind::Bool, false, &ProxySettings::contactSheetShowTooltips, 0},
};

constexpr SettingsTable kAccessibilityTable =
    MakeSettingsTable<Accessibility, &SettingsStore::accessibility, kAccessibilityRows>("accessibility");
constexpr SettingsTable kProxyTable = MakeSettingsTable<ProxySettings, &SettingsStore::proxy, kProxyRows>("proxies");

}  // namespace

AccessibilitySettings& GetAccessibilitySettings() { return SettingsStore::Current().accessibility; }

ProxySettings& GetProxySettings() { return SettingsStore::Current().proxy; }

const SettingsTable& AccessibilitySettingsTable() { return kAccessibilityTable; }
const SettingsTable& ProxySettingsTable() { return kProxyTable; }

void LoadAccessibilityPreferences(CPreferences* p) { LoadSettingsTable(kAccessibilityTable, p); }
void SaveAccessibilityPreferences(CPreferences* p) { SaveSettingsTable(kAccessibilityTable, p); }
void LoadProxyPreferences(CPreferences* p) { LoadSettingsTable(kProxyTable, p); }
void SaveProxyPreferences(CPreferences* p) { SaveSettingsTable(kProxyTable, p); }

template <class T>
T StoredAccessibilitySetting(CPreferences* p, T AccessibilitySettings::*member) {
  return SettingsRows::StoredValue(kAccessibilityRows, member, p);
}
template bool StoredAccessibilitySetting(CPreferences*, bool AccessibilitySettings::*);
