// Keys the preferences lifecycle loads and saves itself, after every group: editor
// applications and template folders, colour profiles, the update check, preview
// extraction, ingest tasks, search results, filter defaults, uploads, the news
// agency's custom metadata and the crop tool. Settings archives do not carry them.
// Loaded and saved on the main thread; read from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPreferences;

struct ApplicationSettings {
  bool warnedAboutOldQuickTimeVersion = false;
  std::string photoEditorAppPath;
  std::string movieEditorAppPath;
  std::string dropletsPath;
  std::string exporterTemplatesPath;
  std::string userHTMLTemplatesPath;
  std::string userUploadTemplatesPath;
  std::string extractPreviewsPath;
  std::string contactSheetLastPath;
  std::string defaultIccProfile = "2";
  std::string proofIccProfile;
  int32_t updateCheck2 = 0;
  int32_t updateCheckMonth = 0;
  int32_t updateCheckDay = 0;
  int32_t updateCheckYear = 0;
  bool updateEmails = false;
  bool extractCopyIPTC = true;
  bool extractPreservePrefs = true;
  bool extractPreserveExif = true;
  bool extractEmbedICCProfile = false;
  bool extractToSourceFolder = false;
  bool alwaysShowIngestTasksDialog = true;
  int32_t autoHideIngestTasksDialog = 1;
  int32_t putSearchResultsInto = 1;
  // Source and target encodings the IPTC dialogs offer for converting field text.
  std::string convertIPTCInputEncoding = "MACROMAN";
  std::string convertIPTCOutputEncoding = "UTF-8";
  std::string colorClassDefaults = "1111111111";
  std::string fiveStarDefaults = "1111111";
  bool uploadStallWarningEnabled = false;
  int32_t uploadStallWarningTimeout = 60;
  bool uploadAllowConcurrentUploads = true;
  bool qwCustomFeaturesEnabled = false;
  int32_t qwCustomShowFindWhen = 2;
  std::vector<std::string> qwCustomRecentLookups;
  bool qwCustomWriteInsAlreadyChecked = false;
  std::string qwCustomDataPath;
  // The news-agency archive's password and the address of its updates; read only,
  // never written back, so the password stays out of the saved preferences.
  std::string qwCustomArchivePassword = "mulbiron";
  std::string qwCustomUpdateURL;
  bool cropIsConstrained = false;
  double cropConstrainedWidth = 10.0;
  double cropConstrainedHeight = 8.0;
  bool shieldCropInPreview = false;
  double shieldCropOpacity = 0.5;
  bool overlayCropInPreview = false;
  bool showCropCrosshairInPreview = false;
};
ApplicationSettings& GetApplicationSettings();

// The local date 14 days after `now` (seconds since 1970): month 1-12, day, year.
void GetUpdateCheckDefaultDate(int64_t now, int32_t& month, int32_t& day, int32_t& year);

// Both do nothing while the application terminates.
void LoadApplicationPreferences(CPreferences* preferences);
void SaveApplicationPreferences(CPreferences* preferences);

// What `preferences` stores for one member of the group (its default when missing
// or without preferences), and a value written as that member's key: for the
// windows that keep the keys themselves. The old templates folder is read only.
template <class T>
T StoredApplicationSetting(CPreferences* preferences, T ApplicationSettings::*member);
template <class T>
void StoreApplicationSetting(CPreferences* preferences, T ApplicationSettings::*member, const T& value);
std::string StoredOldExporterTemplatesPath(CPreferences* preferences);
