/*
 * Ties the preview group's variables to their preference keys: a row gives key, kind, default and
 * member, and the table made from the rows drives both loading and saving. The loaded values sit
 * in the current settings store and are reached through GetPreviewSettings. Beside that path, the
 * two templates work on a single key of a given CPreferences, using the same rows. Each default
 * stands twice, in its row and as the member's initializer in the header, and a change has to be
 * made in both places.
 */
#include "Settings/PreferencesPreview.h"

#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using Preview = PreviewSettings;

// The whole group goes into a settings archive; no transfer copies it.
constexpr SettingRow<Preview> kPreviewRows[] = {
    {"PreviewMode", SettingKind::Int, int32_t{0}, &Preview::previewMode, kSettingArchived},
    {"SharpenPreviewsForDisplay", SettingKind::Bool, false, &Preview::sharpenPreviewsForDisplay, kSettingArchived},
    {"HighDPIPreviewsQuality", SettingKind::Int, int32_t{0}, &Preview::highDPIPreviewsQuality, kSettingArchived},
    {"StretchImagesToFitPreviews", SettingKind::Int, int32_t{1}, &Preview::stretchImagesToFitPreviews,
     kSettingArchived},
    {"PreviewPerformWrap", SettingKind::Bool, false, &Preview::performWrap, kSettingArchived},
    {"PreviewShowSoftRotation", SettingKind::Bool, true, &Preview::showSoftRotation, kSettingArchived},
    {"PreviewAutoCenterThumbs", SettingKind::Bool, true, &Preview::autoCenterThumbs, kSettingArchived},
    {"PreviewAdvanceWhenTagged", SettingKind::Bool, false, &Preview::advanceWhenTagged, kSettingArchived},
    {"PreviewAdvanceWhenClassed", SettingKind::Bool, false, &Preview::advanceWhenClassed, kSettingArchived},
    {"PreviewAdvanceWhenRated", SettingKind::Bool, false, &Preview::advanceWhenRated, kSettingArchived},
    {"DoubleClickDoesPreview", SettingKind::Int, int32_t{0}, &Preview::doubleClickDoesPreview, kSettingArchived},
    {"AlwaysShowSelectedPreviewInCSheet", SettingKind::Bool, true, &Preview::alwaysShowSelectedPreviewInCSheet,
     kSettingArchived},
    {"SynchSelectionBetweenPreviewAndCSheet", SettingKind::Bool, true, &Preview::synchSelectionBetweenPreviewAndCSheet,
     kSettingArchived},
    {"RescanCSheetWhenPreviewCloses", SettingKind::Bool, true, &Preview::rescanCSheetWhenPreviewCloses,
     kSettingArchived},
    {"ClosePreviewWindowWhenEditingExternally", SettingKind::Bool, true,
     &Preview::closePreviewWindowWhenEditingExternally, kSettingArchived},
    {"PreviewBackgroundColor", SettingKind::Color, uint32_t{0x34340034}, &Preview::backgroundColor, kSettingArchived},
    {"PreviewSelectedColor", SettingKind::Color, uint32_t{0xdcdc00dc}, &Preview::selectedColor, kSettingArchived},
    {"ZoomStyleScrollWheel", SettingKind::Int, int32_t{1}, &Preview::zoomStyleScrollWheel, kSettingArchived},
    {"PreviewScrollWheelSensitivity", SettingKind::Int, int32_t{50}, &Preview::scrollWheelSensitivity,
     kSettingArchived},
};

// Joins the rows with the store member they describe; the generic load and save below get nothing
// else about this group.
constexpr SettingsTable kPreviewTable = MakeSettingsTable<Preview, &SettingsStore::preview, kPreviewRows>("preview");

}  // namespace

// A reference into the current store: a write through it changes the loaded group at once, but
// reaches a CPreferences only with a save.
PreviewSettings& GetPreviewSettings() { return SettingsStore::Current().preview; }

const SettingsTable& PreviewSettingsTable() { return kPreviewTable; }

void LoadPreviewPreferences(CPreferences* p) { LoadSettingsTable(kPreviewTable, p); }
void SavePreviewPreferences(CPreferences* p) { SaveSettingsTable(kPreviewTable, p); }

// The member pointer picks the row: &PreviewSettings::scrollWheelSensitivity leads to
// "PreviewScrollWheelSensitivity" with the default 50. The value comes from `p`, not from the
// loaded group.
template <class T>
T StoredPreviewSetting(CPreferences* p, T PreviewSettings::*member) {
  return SettingsRows::StoredValue(kPreviewRows, member, p);
}
// Gets the rows and `p` but not the loaded group, so a caller that wants GetPreviewSettings to
// show the new value has to set it there too.
template <class T>
void StorePreviewSetting(CPreferences* p, T PreviewSettings::*member, const T& value) {
  SettingsRows::StoreValue(kPreviewRows, member, value, p);
}
// The template bodies are visible in this file alone, so other files can link only against the
// types instantiated here. Storing a bool or a colour would need a further line.
template bool StoredPreviewSetting(CPreferences*, bool PreviewSettings::*);
template int32_t StoredPreviewSetting(CPreferences*, int32_t PreviewSettings::*);
template uint32_t StoredPreviewSetting(CPreferences*, uint32_t PreviewSettings::*);
template void StorePreviewSetting(CPreferences*, int32_t PreviewSettings::*, const int32_t&);
