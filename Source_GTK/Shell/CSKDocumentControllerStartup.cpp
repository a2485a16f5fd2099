// The start-up sequence and the launch action. Each step logs its line (with the
// STARTUP_LOGGING switch) before it runs; a failed hard requirement shows its
// message and the sequence stops there, leaving the shut-down to tolerate modules
// that never started.
#include <gdk/gdk.h>
#include <glib.h>
#include <libxml/parser.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>

#include "AppDialogs/CrashReporterCore.h"
#include "Source_GTK/Shell/CustomSortDialog.h"
#include "Browser/FavoritesViewData.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Cache/CThumbfileCache.h"
#include "Cache/SKCache.h"
#include "Cache/SKCacheDocuments.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtils.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Foundation/CrashSignals.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FileNotifications.h"
#include "Foundation/MD5.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTDateTime.h"
#include "Foundation/VTExceptionHandler.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Ingest/IngestDialog.h"
#include "Print/PrintSettings.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIV.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVPrefsFromPreferences.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"
#include "Source_GTK/FindReplace/CustomFindPanels.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Preferences/SettingsTransferModules.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SKSortCache.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/MultiFolderNameDialog.h"
#include "Source_GTK/Shell/SharedPageSetup.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/NewsAgency/QWCustomWindows.h"
#include "Source_GTK/Shell/SingleInstance.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "Source_GTK/Shell/X11DisplayProfiles.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Upload/TemplateUploadWindows.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/BatchTools/BatchToolsWindows.h"
#include "Source_GTK/GPS/GPSWindowsInstall.h"
#include "Source_GTK/VariablesDialogs/EditServicesInstall.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "Upload/FTPTransferInterfaces.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"
#include "Variables/UserClientValues.h"
#include "Search/SKMetadataQuery.h"
#include "Source_GTK/Search/SearchPanelController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Variables/VariablesInstall.h"
#include "Source_GTK/Slideshow/SlideshowClutter.h"
#include "Source_GTK/Keywords/StructuredKeywordsWindow.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"

#define STARTUP_LOG(...) SKLogIf(SKDebug::STARTUP_LOGGING, __VA_ARGS__)

namespace {

// A function-local static is initialised once even when several threads arrive together, so the
// date and time callbacks can take the lock from any thread without a set-up step. Being
// recursive, it also lets a thread that already holds it enter again.
std::recursive_mutex& FormatterLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The object lives until the process exits, so the pointer DoStartup gives to SKCacheSetDocuments
// stays valid through SKCache::ShutdownCache.
CSKDocCacheDocuments& CacheDocuments() {
  static CSKDocCacheDocuments documents;
  return documents;
}

// Depth of the default screen's visual; 24 when no display is open (headless).
int ScreenDepth() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return 24;
  GdkVisual* visual = gdk_screen_get_system_visual(screen);
  return visual ? gdk_visual_get_depth(visual) : 24;
}

constexpr char kSystemVersionMessage[] = "This version of Skarda requires a newer version of your Linux system.";

constexpr char kScreenDepthMessage[] =
    "Your screen is not set to 24-bit color (millions of colors). Skarda is not compatible with screen modes of "
    "fewer colors: set your display to 24-bit color depth and start Skarda again. Skarda will now quit.";

constexpr char kMissingDisplayProfileMessage[] =
    "Skarda was unable to obtain the color profile for your display.  This could be because no profile is currently "
    "assigned or that a previously assigned profile no longer exists.\n\nIf you have a color calibration device "
    "please use it to create and assign a profile to your display and then relaunch Skarda.\n\nIf you do not have a "
    "way to profile your display, then open your desktop's Settings, go to Color (Color Management on KDE Plasma), "
    "choose your display and pick one of the profiles in its list.\n\nSkarda will use a default profile in the "
    "meantime.";

constexpr char kCacheFolderMessage[] =
    "Your current Skarda cache path may be in a location that the desktop's file search (Tracker on GNOME, Baloo "
    "on KDE Plasma) indexes, thus reducing performance significantly.  Skarda can reset your cache path to a "
    "location that is ignored by the file search.\n\nIf you wish to continue using the current path, you should make "
    "sure that the file search is set to not index your current cache path.  You can view your current cache path "
    "in the Skarda Preferences dialog under the 'Caching' tab.  You can keep the file search out of your cache "
    "folder in your desktop's Settings: under Search (File Search on KDE Plasma), add your cache folder to the "
    "folders it leaves out.\n\nWould you like to use the default cache path that is ignored by the file search?";

}  // namespace

bool CSKDocumentController::CacheFolderOutsideDefault(const std::string& current, const std::string& defaultPath) {
  // The slash on both sides makes the prefix test stop at a folder boundary: "/home/u/cache2/"
  // does not begin with "/home/u/cache/" and counts as outside, while "/home/u/cache/sub/" and the
  // default folder itself count as inside. The comparison is on text alone; symbolic links are not
  // resolved.
  const std::string folder = PathUtils::AddTrailingSlash(current);
  const std::string base = PathUtils::AddTrailingSlash(defaultPath);
  return folder.compare(0, base.size(), base) != 0;
}

bool CSKDocumentController::CheckCacheFolder() {
  NativeGeneralSettings& native = GetNativeGeneralSettings();
  // One answer lasts until the cache folder changes: ApplicationWillTerminate clears the flag when
  // the path at quit differs from the one at start.
  if (native.cachePathWarned) return true;
  const std::string defaultPath = GetDiskCacheFolder();
  if (!CacheFolderOutsideDefault(SKLibUtils::GetDiskCachePath(), defaultPath)) return true;
  const bool reset = AfxMessageBox(kCacheFolderMessage, MB_YESNO) == IDYES;
  // Set for Yes and No alike, and before the folder is made, so a default folder that cannot be
  // made does not bring the question back at each start.
  native.cachePathWarned = true;
  if (!reset) return true;
  // The start-up goes on over the default folder; the old one is left as it is.
  if (!MakeFolderPath(defaultPath)) {
    // errno is copied into text before anything else runs, because later calls may overwrite it.
    const std::string reason = std::strerror(errno);
    const std::string text = "The default cache folder \"" + defaultPath + "\" could not be made (" + reason +
                             "). Skarda goes on with the cache folder \"" + SKLibUtils::GetDiskCachePath() + "\".";
    AfxMessageBox(text.c_str(), MB_OK);
    return true;
  }
  SKLibUtils::SetDiskCachePath(defaultPath);
  // Both paths move together. If only the disk cache path changed, ApplicationWillTerminate would
  // see a difference and run the cache-changed dialog for a change already agreed to here.
  m_startupCachePath = defaultPath;
  SKLog("start-up: the cache folder is now %s", defaultPath.c_str());
  return true;
}

std::string CSKDocumentController::ConvertColonPath(const std::string& path) {
  // Only a path that begins with "/:" is converted, so an ordinary name with a colon, such as
  // "/home/u/a:b", stays as it is.
  if (path.size() <= 1 || path.compare(0, 2, "/:") != 0) return path;
  std::string out = path;
  for (char& c : out)
    if (c == ':') c = '/';
  // Erasing one slash at a time until no pair is left also handles longer runs. "/:a:b::c" has
  // become "//a/b//c" by now, then turns into "/a/b//c" and finally "/a/b/c".
  size_t at;
  while ((at = out.find("//")) != std::string::npos) out.erase(at, 1);
  return out;
}

bool CSKDocumentController::SystemClockIsPlausible(time_t now) {
  struct tm local;
  localtime_r(&now, &local);
  // Starting from a copy of the local time keeps the time of day, so the distance to the limit
  // comes out in days. At 10:00 on 31 May 2012 the limit is 10:00 on 1 June, 86400 seconds ahead,
  // which gives 1 and fails. At any time on 1 June the distance is 0 and passes; later dates give
  // zero or less.
  struct tm limit = local;
  limit.tm_year = 2012 - 1900;
  limit.tm_mon = 5;
  limit.tm_mday = 1;
  // The copied flag belongs to the current date, which may be in winter time while 1 June is in
  // summer time; -1 lets mktime work it out for the limit.
  limit.tm_isdst = -1;
  time_t limitTime = mktime(&limit);
  // Whole days from now to the limit: above zero fails.
  return static_cast<long long>(difftime(limitTime, now)) / 86400 <= 0;
}

std::string CSKDocumentController::SystemClockMessage(time_t now) {
  struct tm local;
  localtime_r(&now, &local);
  char message[512];
  // struct tm counts months from 0 and years from 1900, so tm_mon 4, tm_mday 31 and tm_year 112
  // print as 5/31/2012, month first. snprintf keeps the text within the buffer.
  snprintf(message, sizeof message,
           "Error: Your system date (%d/%d/%d) appears to be incorrect.  Skarda requires a correct date in order to "
           "function properly.  Please use the Date & Time settings of your desktop to correct your system date.  "
           "Skarda will now exit.",
           local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return message;
}

std::vector<std::string> CSKDocumentController::StartupMessages(time_t now) {
  return {kSystemVersionMessage, SystemClockMessage(now), kCacheFolderMessage, kScreenDepthMessage,
          kMissingDisplayProfileMessage};
}

bool CSKDocumentController::CheckDisplayProfile() {
  if (MainDisplayHasProfile()) return false;
  SKPostDesktopNotice(kMissingDisplayProfileMessage);
  return true;
}

void CSKDocumentController::FormatDateTimeString(const VTDateTime& dateTime, std::string* out, bool isDate) {
  if (!out) return;
  // Held to the end, so one call at a time goes through mktime and strftime, whichever thread the
  // variable engine calls from.
  std::lock_guard<std::recursive_mutex> lock(FormatterLock());
  struct tm t = {};
  t.tm_year = dateTime.year - 1900;
  t.tm_mon = dateTime.month - 1;
  t.tm_mday = dateTime.day;
  t.tm_hour = dateTime.hour;
  t.tm_min = dateTime.minute;
  t.tm_sec = dateTime.second;
  t.tm_isdst = -1;
  // Called for its effect on `t`, not its result: it fills in the weekday, the day of the year and
  // the daylight-saving flag, which a locale's format may use and VTDateTime is not asked for.
  mktime(&t);
  // The locale's short date and its time with seconds: the system's styles.
  char buffer[128];
  // strftime returns 0 when the text does not fit and leaves the buffer undefined; assigning
  // exactly n characters then gives an empty string instead of stray bytes.
  size_t n = strftime(buffer, sizeof buffer, isDate ? "%x" : "%X", &t);
  out->assign(buffer, n);
}

void CSKDocumentController::DateStringCallback(const VTDateTime& dateTime, std::string& out) {
  FormatDateTimeString(dateTime, &out, true);
}

void CSKDocumentController::TimeStringCallback(const VTDateTime& dateTime, std::string& out) {
  FormatDateTimeString(dateTime, &out, false);
}

// Derives its paths from the program's folder and the main log, with the reports in "CrashReports"
// beside that log. A failure in either part is logged and the program runs on without it, so a
// caller has no result to check.
void CSKDocumentController::InitializeCrashReporter() {
  const std::string reporter = PathUtils::AppendPathComponent(AppUtils::GetBundleContentsPath(), kCrashReporterName);
  const std::string log = SKGetMainLogger().GetFilePath();
  const std::string reports = PathUtils::AppendPathComponent(PathUtils::GetParentPath(log), "CrashReports");
  if (!InstallCrashSignalHandlers(reporter, log, reports)) SKLog("crash reporter: paths too long; no handlers");
  // The version line may end in line breaks; they are stripped before it is handed over with the
  // crash log folder.
  std::string version = SKGetVersionLine();
  while (!version.empty() && version.back() == '\n') version.pop_back();
  if (!SetCrashLogFolder(CrashReporter::CrashLogFolder(), version))
    SKLog("crash reporter: cannot make %s", CrashReporter::CrashLogFolder().c_str());
  signal(SIGPIPE, SIG_IGN);
}

// The constant false lets a failed check in DoStartup show its message and stop the sequence in
// one return statement.
bool CSKDocumentController::QuitWithMessage(const char* message) {
  AfxMessageBox(message, MB_OK);
  return false;
}

// For stops that show no message here. The quit request makes ApplicationShouldTerminate answer
// true before it asks anything; the constant false ends DoStartup as QuitWithMessage does.
bool CSKDocumentController::CloseWithoutQuestions() {
  AppUtils::SetQuitRequested();
  return false;
}

void CSKDocumentController::ApplicationWillFinishLaunching() {
  STARTUP_LOG("applicationWillFinishLaunching: starting up");
  // DoStartup clears this just before it returns true, so a sequence that stops early goes into
  // the shut-down with it still set.
  AppUtils::SetStartingUp(true);
  // GLib's threads need no starter thread; caught exceptions reach the handler
  // through the framework's guards, uncaught ones through the terminate handler.
  VTExceptionHandler::Install();
  STARTUP_LOG("applicationWillFinishLaunching: calling doStartup");
}

// The order carries dependencies: preference hooks before the first load, the cache folder settled
// before the caches open on it, and the timer near the end. Each early return leaves later modules
// unstarted, which ApplicationWillTerminate has to accept. A new step that acquires something
// therefore needs a matching release there that also works when the step never ran.
bool CSKDocumentController::DoStartup() {
  ShellServices& services = Services();
  STARTUP_LOG("doStartup enter");
  SKThemeRegisterAtStartup(GetAccessibilitySettings().useLightUITheme);

  STARTUP_LOG("doStartup xmlInitParser()");
  xmlInitParser();
  STARTUP_LOG("doStartup SXMPMeta::Initialize()");
  STARTUP_LOG("doStartup IPTC_XMP_Utils::RegisterNamespaces()");
  IPTC_XMP_Utils::InitXMP();

  // The pushes and transfers must be in place before the first load.
  KIVInstallPreferencesSource();
  VariablesInstall();
  InstallIPTCDialogsWithEditors();
  InstallIngestDialogPreferencesTransfer();
  InstallPrintSettingsPreferencesTransfer();
  InstallPreferencesTransfersOfDialogs();
  InstallSlideshow();
  InstallBatchTools();
  InstallFindReplacePanels([] {
    // The panel can report focus when no application object exists, hence the null test.
    if (VORIzu* app = VORIzu::Shared()) app->PanelBecameKey();
  });
  InstallGPSWindows();
  InstallNewsAgencyWindows();
  InstallEditServices();
  STARTUP_LOG("doStartup CPreferences::GetPreferences()");
  CPreferences::GetPreferences();

  STARTUP_LOG("doStartup SKLibUtils::GetDiskCachePath()");
  // An empty stored path stands for no choice yet and becomes the default folder. This has to
  // follow the loading of the preferences, or a folder the user chose would be missed.
  if (SKLibUtils::GetDiskCachePath().empty()) SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
  MakeFolderPath(SKLibUtils::GetDiskCachePath());
  // Kept for the comparison at quit. From here on the value is no longer "unset", so even a
  // start-up that fails at a later check takes part in it.
  m_startupCachePath = SKLibUtils::GetDiskCachePath();

  STARTUP_LOG("doStartup Getting SKTheme");
  STARTUP_LOG("doStartup rebuildColorCache");
  // Reads the light-theme setting again, now that the preferences have been loaded; the
  // registration at the top of the sequence ran before that call.
  SKThemeApplyStoredLook(GetAccessibilitySettings().useLightUITheme);
  SKGradientThemeRegisterAtStartup(GetAccessibilitySettings().useLightUITheme);
  SKThemeInstallCSS();

  STARTUP_LOG("doStartup Checking OS requirements");
  if (!IsSystemVersionAtLeast(10, 6, 1)) return QuitWithMessage(kSystemVersionMessage);

  STARTUP_LOG("doStartup initialize_ruby_bridge()");
  services.InitializeScriptingBridge();

  STARTUP_LOG("doStartup setting up ignore for sigpipe");
  // By default SIGPIPE ends the process. Ignored, a write to a pipe or socket whose reader has
  // gone fails with EPIPE, and the caller can handle it.
  signal(SIGPIPE, SIG_IGN);

  STARTUP_LOG("doStartup BuiltInCrashReporter runCheckForRecentCrash");
  services.CheckForRecentCrash();
  InitializeCrashReporter();

  STARTUP_LOG("doStartup Checking for bad system clock date");
  // The temporary message string lives until the whole expression ends, so the pointer stays valid
  // while QuitWithMessage shows its box.
  if (!SystemClockIsPlausible(time(nullptr))) return QuitWithMessage(SystemClockMessage(time(nullptr)).c_str());

  STARTUP_LOG("doStartup Checking for Spotlight conflicts");
  // Has to come after m_startupCachePath is taken, because a Yes replaces it, and before the
  // thumbnail and sort caches start, because they work on the folder chosen here.
  if (!CheckCacheFolder()) return CloseWithoutQuestions();

  STARTUP_LOG("doStartup Checking for bad screen depth");
  // Depths of 24 and above pass, 30-bit screens included. ScreenDepth answers 24 without a
  // display, so a headless run is not stopped here.
  if (ScreenDepth() <= 23)
    return QuitWithMessage(
        kScreenDepthMessage);

  STARTUP_LOG("doStartup Checking for missing monitor profile");
  InstallDisplayProfileSource();
  // The result is not used: a missing profile only posts a notice and the start-up goes on.
  CheckDisplayProfile();

  STARTUP_LOG("doStartup FavoritesViewData sharedFavoritesViewData");
  // Set before the shared favorites are first asked for, so they have the name dialog from the
  // start; the shut-down sets it back to null after releasing them.
  FavoritesViewData::SetMultiFolderNameDialog(&RunMultiFolderNameDialog);
  FavoritesViewData::sharedFavoritesViewData();
  STARTUP_LOG("doStartup FileSysNavigatorViewData sharedNavigatorViewData");
  FileSysNavigatorViewData::sharedNavigatorViewData();
  services.CreateNavigatorData();

  STARTUP_LOG("doStartup Getting NSNotificationCenter");
  STARTUP_LOG("doStartup Adding volume mounted notification observer");
  // The callback captures this controller. Its id goes into m_observers so that
  // ApplicationWillTerminate can remove it before the documents are destroyed. An event without an
  // object carries no path and is ignored.
  m_observers.push_back(SKNotificationCenter::AddObserver(
      VT_VolumeMounted, nullptr, [this](const std::string&, const void* object) {
        if (object) VolumeMounted(static_cast<const VolumeEvent*>(object)->rootPath);
      }));

  STARTUP_LOG("doStartup CColorManagement::GetColorManagement()");
  CColorManagement::GetColorManagement();

  STARTUP_LOG("doStartup DiscBurnerStatus initializeDiscBurnerStatus");
  services.InitializeDiscBurnerStatus();
  STARTUP_LOG("doStartup CFTPAsDialog::CleanupLeftoverFiles()");
  services.CleanupLeftoverUploadFiles();
  STARTUP_LOG("doStartup SendPhotosDialog_CleanupLeftoverAttachments()");
  services.CleanupLeftoverMailAttachments();

  STARTUP_LOG("doStartup g_pPreferences->ReadBinary(KEY_PAGESETUP_INFO, NULL, &pageSetupInfoSize)");
  LoadSharedPageSetup();

  STARTUP_LOG("doStartup KIVInit()");
  // Zero means success; any other result ends the start-up with no message from here.
  if (KIVInit() != 0) return CloseWithoutQuestions();

  STARTUP_LOG("doStartup CUserClientVariablesDialog::UpdateUserClientJobVariables()");
  UpdateUserClientJobVariables();
  KIVSetProfileDigestCallback(MD5HexDigest);
  // These two may run on any thread, which is why both go through the lock in
  // FormatDateTimeString.
  SetDateFormatCallback(DateStringCallback);
  SetTimeFormatCallback(TimeStringCallback);
  // Adapts the signatures: the callback receives an int and the loader takes a bool, so 0 becomes
  // false and any other value true. The lambda captures nothing and depends on no object's
  // lifetime.
  SetLoadIPTCForImageFunction(
      [](KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int flags) {
        return KIVLoadIPTCForImage(prefs, info, record, flags != 0);
      });

  STARTUP_LOG("doStartup KIVSetHistogramBackgroundColor()");
  uint32_t histogram = ThemeHistogramBackgroundPacked();
  KIVSetHistogramBackgroundColor(static_cast<uint8_t>(histogram >> 24), static_cast<uint8_t>(histogram >> 16),
                                 static_cast<uint8_t>(histogram));

  STARTUP_LOG("doStartup Initializing system color profiles");
  KIVScanColorSyncProfiles();
  KIVPrefs::SetDefaultICCProfileFromPreferences();

  STARTUP_LOG("doStartup FileNotifications initializeFileNotifications");
  FileNotifications::SetAutoRescanContactSheet(GetContactSheetSettings().autoRescan);
  FileNotifications::InitializeFileNotifications();

  STARTUP_LOG("doStartup CodeReplacement::LoadCodeReplacements()");
  CodeReplacement::LoadCodeReplacements();
  STARTUP_LOG("doStartup CIPTCStationeryLists::InitializeIPTCStationeryLists()");
  services.InitializePickLists();
  STARTUP_LOG("doStartup CSequence::InitGlobalSequence()");
  CSequence::InitGlobalSequence();

  STARTUP_LOG("doStartup CThumbfileCache::GetThumbfileCache()");
  CThumbfileCache* thumbfiles = CThumbfileCache::GetThumbfileCache();
  if (thumbfiles->ShouldQuit()) {
    // Takes the path as it stands now, so the shut-down finds no difference and this way out does
    // not end in the cache-changed dialog.
    m_startupCachePath = SKLibUtils::GetDiskCachePath();
    return CloseWithoutQuestions();
  }
  // The disk store and the document source are handed over before SKCache is first asked for, so
  // the cache does not start without them.
  SKInstallThumbfileDiskStore();
  SKCacheSetDocuments(&CacheDocuments());
  SKCache::GetCache();
  FileTransferQueue::InstallTransferStatus();

  STARTUP_LOG("doStartup SKSortCache::InitSortCache()");
  // Uses the folder as CheckCacheFolder left it. The purge below works on this cache, so it cannot
  // move above this line.
  SKSortCache::InitSortCache(SKLibUtils::GetDiskCachePath());
  if (GetCachingSettings().sortCacheCheckDate) {
    STARTUP_LOG("doStartup SKSortCache::PurgeEntriesDaysOld");
    SKSortCache::PurgeEntriesDaysOld(GetCachingSettings().sortCacheDays);
  }

  STARTUP_LOG("doStartup CPreferences::PushPreferencesToExternalModules()");
  CPreferences::PushPreferencesToExternalModules();

  STARTUP_LOG("doStartup AsyncSoundPlayer::initSoundPlayer()");
  AsyncSoundPlayer::initSoundPlayer();

  if (GetApplicationSettings().qwCustomFeaturesEnabled) {
    STARTUP_LOG("doStartup QWCustomDataLoader::LoadQWCustomDataOnBackgroundThread()");
    if (!services.LoadNewsAgencyData()) {
      // Failing to load this data is not a reason to stop: the feature is switched off in the
      // settings, the user is told, and the start-up goes on.
      GetApplicationSettings().qwCustomFeaturesEnabled = false;
      AfxMessageBox("Unable to load QW Custom database.\n\nQW Custom features are now disabled.", MB_OK);
    }
  }

  STARTUP_LOG("doStartup CIngestDialog::Initialize()");
  services.InitializeIngest();
  STARTUP_LOG("doStartup LiveIngestDialog::Initialize()");
  LiveIngestDialog::Initialize();
  InstallScriptedDialogs();
  InstallTemplateUploadWindows();
  InstallPhotoOutput();
  InstallCaptureAndRawTools();
  InstallMetadataSearch();
  InstallSearchPanel(OpenSearchQueryInDocument);

  STARTUP_LOG("doStartup startAppTimer");
  // Placed after the module set-up above, so the first tick does not meet modules that are still
  // missing. ApplicationWillTerminate stops the timer before it closes the windows.
  StartAppTimer();

  STARTUP_LOG("doStartup CCheckForUpdatesDialog::CheckForUpdates()");
  services.StartUpdateCheck();

  AppUtils::SetStartingUp(false);
  STARTUP_LOG("doStartup exit");
  return true;
}

bool CSKDocumentController::ApplicationOpenFile(const std::string& givenPath) {
  if (Services().IsDiscBurning()) return false;
  std::string path = ConvertColonPath(givenPath);
  // A std::string can hold a NUL byte but a C file call stops at it: "/tmp/a", NUL, "b" would open
  // "/tmp/a", a different path from the one asked for.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  // An engaged optional means a turn is already scheduled, so later paths only join the batch.
  // Three files opened together make one call of ProcessPathsDroppedOnApplication with three
  // paths. Engaged, it also tells ApplicationDidFinishLaunching to leave out the start-up action.
  if (m_pendingPaths) {
    m_pendingPaths->push_back(path);
  } else {
    m_pendingPaths.emplace(std::vector<std::string>{path});
    RunAtNextTurn([this] { ProcessPathsDroppedOnApplication(); });
  }
  return true;
}

void CSKDocumentController::ApplicationDidFinishLaunching() {
  // Paths already waiting take the place of the start-up action; otherwise an untitled or restored
  // sheet would open beside them.
  if (!m_pendingPaths) {
    // A copy, so that DoImageCaptureLaunch can set it to 0 for this launch without touching the
    // stored preference. 0 reaches the default case, which opens nothing.
    int action = GetGeneralSettings().startupOperation;
    DoImageCaptureLaunch(action);
    switch (action) {
      case 1:
        OpenDocument();
        // A cancelled chooser leaves an empty sheet, never a program without a window.
        if (m_documents.empty()) NewDocument();
        break;
      case 2:
        Services().RunIngest();
        break;
      case 4: {
        // Tries the most specific choice first: the saved session, then the last folder, then the
        // empty sheet of case 3. With the only saved folder on an unplugged card and the last
        // folder gone too, the fall-through still gives the user a window.
        if (RestoreSession()) break;
        const std::string& last = GetApplicationSettings().contactSheetLastPath;
        if (!last.empty() && DiskUtils::PathExists(last) && NewDocumentFromPath(last, nullptr)) break;
        [[fallthrough]];
      }
      case 3:
        // An untitled document made before the launch completed already serves as the empty sheet,
        // so a second one is not added.
        if (!m_untitledMadeEarly) NewDocument();
        break;
      default:
        break;
    }
  }
  // Set on every path, also when waiting files replaced the action. AppResumed may open untitled
  // sheets from now on, and the quit may overwrite the stored session.
  m_launchComplete = true;
  // Later starts of the program hand their paths over from now on.
  SingleInstance::SetOpenHandler(
      [this](const std::vector<std::string>& paths, bool cameraCard) { HandleLaterStart(paths, cameraCard); });
}
