#include "Settings/PreferencesApplication.h"

#include <ctime>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"

namespace {
constexpr int64_t kUpdateCheckDelaySeconds = 1209600;  // 14 days
}  // namespace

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
  s.warnedAboutOldQuickTimeVersion = p->GetBool("WarnedAboutOldQuickTimeVersion", false);
  s.photoEditorAppPath = p->GetString("PhotoEditorAppPath", "");
  s.movieEditorAppPath = p->GetString("MovieEditorAppPath", "");
  s.dropletsPath = p->GetString("DropletsPath", "");
  s.exporterTemplatesPath = p->GetString("ExporterTemplatesPath", "");
  if (s.exporterTemplatesPath.empty()) s.exporterTemplatesPath = p->GetString("HTMLUserTemplatesPath", "");
  s.userHTMLTemplatesPath = p->GetString("UserHTMLTemplatesPath", "");
  s.userUploadTemplatesPath = p->GetString("UserUploadTemplatesPath", "");
  s.extractPreviewsPath = p->GetString("ExtractPreviewsPath", "");
  s.contactSheetLastPath = p->GetString("ContactSheetLastPath", "");
  SKLogIf(SKDebug::LAST_CSHEET_LOGGING, "CPreferences::LoadPreferences(): loaded last contact sheet path: '%s'",
          s.contactSheetLastPath.c_str());
  s.defaultIccProfile = p->GetString("DefaultIccProfile", "2");
  s.proofIccProfile = p->GetString("ProofIccProfile", "");
  s.updateCheck2 = p->GetInt("UpdateCheck2", 0);
  int32_t month = 0, day = 0, year = 0;
  GetUpdateCheckDefaultDate(static_cast<int64_t>(std::time(nullptr)), month, day, year);
  s.updateCheckMonth = p->GetInt("UpdateCheckMonth", month);
  s.updateCheckDay = p->GetInt("UpdateCheckDay", day);
  s.updateCheckYear = p->GetInt("UpdateCheckYear", year);
  s.updateEmails = p->GetBool("UpdateEmails", false);
  s.extractCopyIPTC = p->GetBool("ExtractCopyIPTC", true);
  s.extractPreservePrefs = p->GetBool("ExtractPreservePrefs", true);
  s.extractPreserveExif = p->GetBool("ExtractPreserveExif", true);
  s.extractEmbedICCProfile = p->GetBool("ExtractEmbedICCProfile", false);
  s.extractToSourceFolder = p->GetBool("ExtractToSourceFolder", false);
  s.alwaysShowIngestTasksDialog = p->GetBool("AlwaysShowIngestTasksDialog", true);
  s.autoHideIngestTasksDialog = p->GetInt("AutoHideIngestTasksDialog", 1);
  s.putSearchResultsInto = p->GetInt("PutSearchResultsInto", 1);
  if (GetPreferencesGroupsLoaded().iptcEncodings) {
    s.convertIPTCInputEncoding = GetMetadataIOSettings().readEncoding;
    s.convertIPTCOutputEncoding = GetMetadataIOSettings().writeEncoding;
  }
  s.colorClassDefaults = p->GetString("ColorClassDefaults", "1111111111");
  s.fiveStarDefaults = p->GetString("FiveStarDefaults", "1111111");
  s.uploadStallWarningEnabled = p->GetBool("UploadStallWarningEnabled", false);
  s.uploadStallWarningTimeout = p->GetInt("UploadStallWarningTimeout", 60);
  s.uploadAllowConcurrentUploads = p->GetBool("UploadAllowConcurrentUploads", true);
  const bool qwEnabled = p->GetBool("QWCustomFeaturesEnabled", false);
  s.qwCustomShowFindWhen = p->GetInt("QWCustomShowFindWhen", 2);
  p->GetStringArray("QWCustomRecentLookups", s.qwCustomRecentLookups);
  s.qwCustomWriteInsAlreadyChecked = p->GetBool("QWCustomWriteInsAlreadyChecked", false);
  s.qwCustomDataPath = p->GetString("QWCustomDataPath", "");
  s.qwCustomArchivePassword = p->GetString("QWCustomArchivePassword", "mulbiron");
  s.qwCustomUpdateURL = p->GetString("QWCustomUpdateURL", "");
  // A news-agency database that has gone away turns the features off.
  if (qwEnabled && !s.qwCustomDataPath.empty() && !DiskUtils::PathExists(s.qwCustomDataPath)) {
    s.qwCustomDataPath.clear();
    s.qwCustomFeaturesEnabled = false;
  } else {
    s.qwCustomFeaturesEnabled = qwEnabled;
  }
  s.cropIsConstrained = p->GetBool("CropIsConstrained", false);
  s.cropConstrainedWidth = p->GetDouble("CropConstrainedWidth", 10.0);
  s.cropConstrainedHeight = p->GetDouble("CropConstrainedHeight", 8.0);
  s.shieldCropInPreview = p->GetBool("ShieldCropInPreview", false);
  s.shieldCropOpacity = p->GetDouble("ShieldCropOpacity", 0.5);
  s.overlayCropInPreview = p->GetBool("OverlayCropInPreview", false);
  s.showCropCrosshairInPreview = p->GetBool("ShowCropCrosshairInPreview", false);
}

void SaveApplicationPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const ApplicationSettings& s = GetApplicationSettings();
  p->SetBool("WarnedAboutOldQuickTimeVersion", s.warnedAboutOldQuickTimeVersion);
  p->SetString("PhotoEditorAppPath", s.photoEditorAppPath);
  p->SetString("MovieEditorAppPath", s.movieEditorAppPath);
  p->SetString("DropletsPath", s.dropletsPath);
  p->SetString("ExporterTemplatesPath", s.exporterTemplatesPath);
  p->SetString("UserHTMLTemplatesPath", s.userHTMLTemplatesPath);
  p->SetString("UserUploadTemplatesPath", s.userUploadTemplatesPath);
  p->SetString("ExtractPreviewsPath", s.extractPreviewsPath);
  p->SetString("ContactSheetLastPath", s.contactSheetLastPath);
  SKLogIf(SKDebug::LAST_CSHEET_LOGGING, "CPreferences::SavePreferences(): wrote last contact sheet path as: '%s'",
          s.contactSheetLastPath.c_str());
  p->SetString("DefaultIccProfile", s.defaultIccProfile);
  p->SetString("ProofIccProfile", s.proofIccProfile);
  p->SetInt("UpdateCheck2", s.updateCheck2);
  p->SetInt("UpdateCheckMonth", s.updateCheckMonth);
  p->SetInt("UpdateCheckDay", s.updateCheckDay);
  p->SetInt("UpdateCheckYear", s.updateCheckYear);
  p->SetBool("UpdateEmails", s.updateEmails);
  p->SetBool("ExtractCopyIPTC", s.extractCopyIPTC);
  p->SetBool("ExtractPreservePrefs", s.extractPreservePrefs);
  p->SetBool("ExtractPreserveExif", s.extractPreserveExif);
  p->SetBool("ExtractEmbedICCProfile", s.extractEmbedICCProfile);
  p->SetBool("ExtractToSourceFolder", s.extractToSourceFolder);
  p->SetBool("AlwaysShowIngestTasksDialog", s.alwaysShowIngestTasksDialog);
  p->SetInt("AutoHideIngestTasksDialog", s.autoHideIngestTasksDialog);
  p->SetInt("PutSearchResultsInto", s.putSearchResultsInto);
  p->SetString("ConvertIPTCInputEncoding", s.convertIPTCInputEncoding);
  p->SetString("ConvertIPTCOutputEncoding", s.convertIPTCOutputEncoding);
  p->SetString("ColorClassDefaults", s.colorClassDefaults);
  p->SetString("FiveStarDefaults", s.fiveStarDefaults);
  p->SetBool("UploadStallWarningEnabled", s.uploadStallWarningEnabled);
  p->SetInt("UploadStallWarningTimeout", s.uploadStallWarningTimeout);
  p->SetBool("UploadAllowConcurrentUploads", s.uploadAllowConcurrentUploads);
  p->SetBool("QWCustomFeaturesEnabled", s.qwCustomFeaturesEnabled);
  p->SetInt("QWCustomShowFindWhen", s.qwCustomShowFindWhen);
  p->SetStringArray("QWCustomRecentLookups", s.qwCustomRecentLookups);
  p->SetBool("QWCustomWriteInsAlreadyChecked", s.qwCustomWriteInsAlreadyChecked);
  p->SetString("QWCustomDataPath", s.qwCustomDataPath);
  p->SetBool("CropIsConstrained", s.cropIsConstrained);
  p->SetDouble("CropConstrainedWidth", s.cropConstrainedWidth);
  p->SetDouble("CropConstrainedHeight", s.cropConstrainedHeight);
  p->SetBool("ShieldCropInPreview", s.shieldCropInPreview);
  p->SetDouble("ShieldCropOpacity", s.shieldCropOpacity);
  p->SetBool("OverlayCropInPreview", s.overlayCropInPreview);
  p->SetBool("ShowCropCrosshairInPreview", s.showCropCrosshairInPreview);
}
