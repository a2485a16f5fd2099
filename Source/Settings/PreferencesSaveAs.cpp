/*
 * Describes the save-as choices as rows of key, kind, default and member, and lets one table built
 * from them drive loading and saving. Loading fills the group in the current settings store, which
 * the rest of the program reads through GetSaveAsSettings; saving goes the other way.
 * StoredSaveAsSetting skips the store and reads a single key from a given CPreferences by the same
 * rows. The defaults are repeated as member initializers in the header, so a changed default has
 * to be changed in both places.
 */
#include "Settings/PreferencesSaveAs.h"

#include <string>

#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using SaveAs = SaveAsSettings;

// The whole group goes into a settings archive; no transfer copies it.
constexpr SettingRow<SaveAs> kSaveAsRows[] = {
    {"SaveAsImageType", SettingKind::Int, int32_t{0}, &SaveAs::imageType, kSettingArchived},
    {"SaveAsJPEGQuality100", SettingKind::Int, int32_t{100}, &SaveAs::jpegQuality100, kSettingArchived},
    {"SaveAsJPEGMinQuality", SettingKind::Int, int32_t{20}, &SaveAs::jpegMinQuality, kSettingArchived},
    {"SaveAsSubsampleChroma", SettingKind::Bool, false, &SaveAs::subsampleChroma, kSettingArchived},
    {"SaveAsLimitJPEG", SettingKind::Bool, false, &SaveAs::limitJPEG, kSettingArchived},
    {"SaveAsLimitJPEGSize", SettingKind::Double, 2.0, &SaveAs::limitJPEGSize, kSettingArchived},
    {"SaveAsConvertSRGB", SettingKind::Bool, false, &SaveAs::convertSRGB, kSettingArchived},
    {"SaveAsSharpenPixels", SettingKind::Bool, false, &SaveAs::sharpenPixels, kSettingArchived},
    {"SaveAs48BitWhenAvailable", SettingKind::Int, int32_t{0}, &SaveAs::save48BitWhenAvailable, kSettingArchived},
    {"SaveAsApplyCrop", SettingKind::Bool, true, &SaveAs::applyCrop, kSettingArchived},
    {"SaveAsScaleType", SettingKind::Int, int32_t{0}, &SaveAs::scaleType, kSettingArchived},
    {"SaveAsBoxSize", SettingKind::Int, int32_t{1024}, &SaveAs::boxSize, kSettingArchived},
    {"SaveAsBoxSizeInUnits", SettingKind::Double, 5.0, &SaveAs::boxSizeInUnits, kSettingArchived},
    {"SaveAsBoxUnits", SettingKind::Int, int32_t{0}, &SaveAs::boxUnits, kSettingArchived},
    {"SaveAsPercentage", SettingKind::Int, int32_t{100}, &SaveAs::percentage, kSettingArchived},
    {"SaveAsCustomWidth", SettingKind::Int, int32_t{1280}, &SaveAs::customWidth, kSettingArchived},
    {"SaveAsCustomHeight", SettingKind::Int, int32_t{1024}, &SaveAs::customHeight, kSettingArchived},
    {"SaveAsResolution", SettingKind::Int, int32_t{200}, &SaveAs::resolution, kSettingArchived},
    {"SaveAsApplyStationeryPad", SettingKind::Bool, false, &SaveAs::applyStationeryPad, kSettingArchived},
    {"SaveAsRename", SettingKind::Bool, false, &SaveAs::rename, kSettingArchived},
    {"SaveAsCopyWavFiles", SettingKind::Bool, false, &SaveAs::copyWavFiles, kSettingArchived},
    {"SaveAsRenderWatermark", SettingKind::Bool, false, &SaveAs::renderWatermark, kSettingArchived},
    {"SaveAsWatermarkData", SettingKind::String, "", &SaveAs::watermarkData, kSettingArchived},
    {"SaveAsRawPlusJpegSource", SettingKind::Int, int32_t{1}, &SaveAs::rawPlusJpegSource, kSettingArchived},
    {"SaveAsDestinationType", SettingKind::Int, int32_t{3}, &SaveAs::destinationType, kSettingArchived},
    {"SaveAsCreateSubfolderPath", SettingKind::String, "", &SaveAs::createSubfolderPath, kSettingArchived},
    {"SaveAsSaveToFolderRoot", SettingKind::String, "", &SaveAs::saveToFolderRoot, kSettingArchived},
    {"SaveAsSaveToFolderPath", SettingKind::String, "", &SaveAs::saveToFolderPath, kSettingArchived},
    {"SaveAsLastDestPath", SettingKind::String, "", &SaveAs::lastDestPath, kSettingArchived},
    {"SaveAsAllowRAWPreviewsAsSource", SettingKind::Bool, true, &SaveAs::allowRAWPreviewsAsSource, kSettingArchived},
    {"SaveAsOpenDestination", SettingKind::Bool, true, &SaveAs::openDestination, kSettingArchived},
    {"PreserveExif", SettingKind::Bool, true, &SaveAs::preserveExif, kSettingArchived},
};

// Built at compile time from the rows and the store member they fill. A member of SaveAsSettings
// without a row is neither loaded nor saved, as the table knows the rows alone.
constexpr SettingsTable kSaveAsTable = MakeSettingsTable<SaveAs, &SettingsStore::saveAs, kSaveAsRows>("save as");

}  // namespace

// The table has internal linkage; this function is how other files reach it, along with the
// archive flags of its rows.
const SettingsTable& SaveAsSettingsTable() { return kSaveAsTable; }

// Refers to the group inside the current store, not to a copy: changes made through it are seen by
// later readers and written by the next save.
SaveAsSettings& GetSaveAsSettings() { return SettingsStore::Current().saveAs; }

// Both directions run over the same table, so a new row is loaded and saved without further code
// here. A renamed key would no longer find the value stored under the old name, and the default
// would take its place.
void LoadSaveAsPreferences(CPreferences* p) { LoadSettingsTable(kSaveAsTable, p); }
void SaveSaveAsPreferences(CPreferences* p) { SaveSettingsTable(kSaveAsTable, p); }

// Looks the row up by member pointer and reads its key from `p`; the loaded group plays no part
// and may hold something else. For &SaveAsSettings::boxSize the key is "SaveAsBoxSize", and 1024
// is the answer when `p` has no such key.
template <class T>
T StoredSaveAsSetting(CPreferences* p, T SaveAsSettings::*member) {
  return SettingsRows::StoredValue(kSaveAsRows, member, p);
}
// These four types cover the members of SaveAsSettings. As the template body is not in the header,
// a member of a new type would need its own line here before other files could link.
template int32_t StoredSaveAsSetting(CPreferences*, int32_t SaveAsSettings::*);
template bool StoredSaveAsSetting(CPreferences*, bool SaveAsSettings::*);
template double StoredSaveAsSetting(CPreferences*, double SaveAsSettings::*);
template std::string StoredSaveAsSetting(CPreferences*, std::string SaveAsSettings::*);
