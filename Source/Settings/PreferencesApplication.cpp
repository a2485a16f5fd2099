#include "Settings/PreferencesApplication.h"

#include <ctime>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

constexpr int64_t kUpdateCheckDelaySeconds = 1209600;  // 14 days

using App = ApplicationSettings;
// The next update check's date, when none is stored, is set before the load.
constexpr uint8_t kDue = kSettingKeptWhenMissing;

// Kept with the preferences, in no archive and no transfer. The IPTC encodings are
// written for readers of the keys but taken from the IPTC/XMP group; the news
// agency's password and update address are set up outside the program.
constexpr SettingRow<App> kApplicationRows[] = {
    {"WarnedAboutOldQuickTimeVersion", SettingKind::Bool, false, &App::warnedAboutOldQuickTimeVersion, 0},
    {"PhotoEditorAppPath", SettingKind::String, "", &App::photoEditorAppPath, 0},
    {"MovieEditorAppPath", SettingKind::String, "", &App::movieEditorAppPath, 0},
    {"DropletsPath", SettingKind::String, "", &App::dropletsPath, 0},
    {"ExporterTemplatesPath", SettingKind::String, "", &App::exporterTemplatesPath, 0},
    {"UserHTMLTemplatesPath", SettingKind::String, "", &App::userHTMLTemplatesPath, 0},
    {"UserUploadTemplatesPath", SettingKind::String, "", &App::userUploadTemplatesPath, 0},
    {"ExtractPreviewsPath", SettingKind::String, "", &App::extractPreviewsPath, 0},
    {"ContactSheetLastPath", SettingKind::String, "", &App::contactSheetLastPath, 0},
    {"DefaultIccProfile", SettingKind::String, "2", &App::defaultIccProfile, 0},
    {"ProofIccProfile", SettingKind::String, "", &App::proofIccProfile, 0},
    {"UpdateCheck2", SettingKind::Int, int32_t{0}, &App::updateCheck2, 0},
    {"UpdateCheckMonth", SettingKind::Int, int32_t{0}, &App::updateCheckMonth, kDue},
    {"UpdateCheckDay", SettingKind::Int, int32_t{0}, &App::updateCheckDay, kDue},
    {"UpdateCheckYear", SettingKind::Int, int32_t{0}, &App::updateCheckYear, kDue},
    {"UpdateEmails", SettingKind::Bool, false, &App::updateEmails, 0},
    {"ExtractCopyIPTC", SettingKind::Bool, true, &App::extractCopyIPTC, 0},
    {"ExtractPreservePrefs", SettingKind::Bool, true, &App::extractPreservePrefs, 0},
    {"ExtractPreserveExif", SettingKind::Bool, true, &App::extractPreserveExif, 0},
    {"ExtractEmbedICCProfile", SettingKind::Bool, false, &App::extractEmbedICCProfile, 0},
    {"ExtractToSourceFolder", SettingKind::Bool, false, &App::extractToSourceFolder, 0},
    {"AlwaysShowIngestTasksDialog", SettingKind::Bool, true, &App::alwaysShowIngestTasksDialog, 0},
    {"AutoHideIngestTasksDialog", SettingKind::Int, int32_t{1}, &App::autoHideIngestTasksDialog, 0},
    {"PutSearchResultsInto", SettingKind::Int, int32_t{1}, &App::putSearchResultsInto, 0},
    {"ConvertIPTCInputEncoding", SettingKind::String, "MACROMAN", &App::convertIPTCInputEncoding, kSettingWriteOnly},
    {"ConvertIPTCOutputEncoding", SettingKind::String, "UTF-8", &App::convertIPTCOutputEncoding, kSettingWriteOnly},
    {"ColorClassDefaults", SettingKind::String, "1111111111", &App::colorClassDefaults, 0},
    {"FiveStarDefaults", SettingKind::String, "1111111", &App::fiveStarDefaults, 0},
    {"UploadStallWarningEnabled", SettingKind::Bool, false, &App::uploadStallWarningEnabled, 0},
    {"UploadStallWarningTimeout", SettingKind::Int, int32_t{60}, &App::uploadStallWarningTimeout, 0},
    {"UploadAllowConcurrentUploads", SettingKind::Bool, true, &App::uploadAllowConcurrentUploads, 0},
    {"QWCustomFeaturesEnabled", SettingKind::Bool, false, &App::qwCustomFeaturesEnabled, 0},
    {"QWCustomShowFindWhen", SettingKind::Int, int32_t{2}, &App::qwCustomShowFindWhen, 0},
    {"QWCustomRecentLookups", SettingKind::StringList, nullptr, &App::qwCustomRecentLookups, kSettingKeptWhenMissing},
    {"QWCustomWriteInsAlreadyChecked", SettingKind::Bool, false, &App::qwCustomWriteInsAlreadyChecked, 0},
    {"QWCustomDataPath", SettingKind::String, "", &App::qwCustomDataPath, 0},
    {"QWCustomArchivePassword", SettingKind::String, "mulbiron", &App::qwCustomArchivePassword, kSettingReadOnly},
    {"QWCustomUpdateURL", SettingKind::String, "", &App::qwCustomUpdateURL, kSettingReadOnly},
    {"CropIsConstrained", SettingKind::Bool, false, &App::cropIsConstrained, 0},
    {"CropConstrainedWidth", SettingKind::Double, 10.0, &App::cropConstrainedWidth, 0},
    {"CropConstrainedHeight", SettingKind::Double, 8.0, &App::cropConstrainedHeight, 0},
    {"ShieldCropInPreview", SettingKind::Bool, false, &App::shieldCropInPreview, 0},
    {"ShieldCropOpacity", SettingKind::Double, 0.5, &App::shieldCropOpacity, 0},
    {"OverlayCropInPreview", SettingKind::Bool, false, &App::overlayCropInPreview, 0},
    {"ShowCropCrosshairInPreview", SettingKind::Bool, false, &App::showCropCrosshairInPreview, 0},
};

// The templates folder an earlier version kept, read when the current key is empty.
constexpr SettingRow<App> kOldTemplatesRows[] = {
    {"HTMLUserTemplatesPath", SettingKind::String, "", &App::exporterTemplatesPath, kSettingReadOnly},
};

constexpr SettingsTable kApplicationTable =
    MakeSettingsTable<App, &SettingsStore::application, kApplicationRows>("applications");

}  // namespace

const SettingsTable& ApplicationSettingsTable() { return kApplicationTable; }

ApplicationSettings& GetApplicationSettings() { return SettingsStore::Current().application; }

void GetUpdateCheckDefaultDate(int64_t now, int32_t& month, int32_t& day, int32_t& year) {
  const time_t then = static_cast<time_t>(now + kUpdateCheckDelaySeconds);
  struct tm local {};
  localtime_r(&then, &local);
  month = local.tm_mon + 1;
  day = local.tm_mday;
  year = local.tm_year + 1900;
}

void LoadApplicationPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  ApplicationSettings& s = GetApplicationSettings();
  GetUpdateCheckDefaultDate(static_cast<int64_t>(std::time(nullptr)), s.updateCheckMonth, s.updateCheckDay,
                            s.updateCheckYear);
  LoadSettingsTable(kApplicationTable, p);
  if (s.exporterTemplatesPath.empty()) SettingsRows::LoadRow(kOldTemplatesRows[0], s, p);
  SKLogIf(SKDebug::LAST_CSHEET_LOGGING, "CPreferences::LoadPreferences(): loaded last contact sheet path: '%s'",
          s.contactSheetLastPath.c_str());
  if (GetPreferencesGroupsLoaded().iptcEncodings) {
    s.convertIPTCInputEncoding = GetMetadataIOSettings().readEncoding;
    s.convertIPTCOutputEncoding = GetMetadataIOSettings().writeEncoding;
  }
  // A news-agency database that has gone away turns the features off.
  if (s.qwCustomFeaturesEnabled && !s.qwCustomDataPath.empty() && !DiskUtils::PathExists(s.qwCustomDataPath)) {
    s.qwCustomDataPath.clear();
    s.qwCustomFeaturesEnabled = false;
  }
}

void SaveApplicationPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  SaveSettingsTable(kApplicationTable, p);
  SKLogIf(SKDebug::LAST_CSHEET_LOGGING, "CPreferences::SavePreferences(): wrote last contact sheet path as: '%s'",
          GetApplicationSettings().contactSheetLastPath.c_str());
}

std::string StoredOldExporterTemplatesPath(CPreferences* p) {
  return SettingsRows::StoredValue(kOldTemplatesRows, &App::exporterTemplatesPath, p);
}

template <class T>
T StoredApplicationSetting(CPreferences* p, T ApplicationSettings::*member) {
  return SettingsRows::StoredValue(kApplicationRows, member, p);
}
template <class T>
void StoreApplicationSetting(CPreferences* p, T ApplicationSettings::*member, const T& value) {
  SettingsRows::StoreValue(kApplicationRows, member, value, p);
}
template bool StoredApplicationSetting(CPreferences*, bool ApplicationSettings::*);
template int32_t StoredApplicationSetting(CPreferences*, int32_t ApplicationSettings::*);
template double StoredApplicationSetting(CPreferences*, double ApplicationSettings::*);
template std::string StoredApplicationSetting(CPreferences*, std::string ApplicationSettings::*);
template void StoreApplicationSetting(CPreferences*, bool ApplicationSettings::*, const bool&);
template void StoreApplicationSetting(CPreferences*, int32_t ApplicationSettings::*, const int32_t&);
template void StoreApplicationSetting(CPreferences*, double ApplicationSettings::*, const double&);
template void StoreApplicationSetting(CPreferences*, std::string ApplicationSettings::*, const std::string&);
