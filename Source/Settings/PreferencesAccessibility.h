// The accessibility group (classic or customisable IPTC dialogs, one IPTC Info
// button, window theme, caption font size, digit keys, notices as notifications,
// the quit question) and the small group of the two View-menu switches (unknown
// files as proxies, thumbnail tooltips). Loaded and saved on the main thread; read
// from any thread.
#pragma once

#include <cstdint>

class CPreferences;

struct AccessibilitySettings {
  bool useClassicIPTC = false;
  bool enableSaveUploadAndNextButton = true;
  bool useLightUITheme = true;
  // Caption font scaled by (100 + 10 x value) / 100.
  int32_t iptcCaptionFontScale = 0;
  bool singleKeyShortcutsAreColorClassCentric = true;
  bool useGrowlNotificationsOnly = false;
  bool askOnQuit = true;
};
AccessibilitySettings& GetAccessibilitySettings();
// What `preferences` stores for one member of the group, its default when missing
// or without preferences: for readers of the stored form rather than of the loaded
// group.
template <class T>
T StoredAccessibilitySetting(CPreferences* preferences, T AccessibilitySettings::*member);

struct ProxySettings {
  bool includeUnknownFilesAsProxies = true;
  bool contactSheetShowTooltips = false;
};
ProxySettings& GetProxySettings();

// All four do nothing while the application terminates.
void LoadAccessibilityPreferences(CPreferences* preferences);
void SaveAccessibilityPreferences(CPreferences* preferences);
void LoadProxyPreferences(CPreferences* preferences);
void SaveProxyPreferences(CPreferences* preferences);
