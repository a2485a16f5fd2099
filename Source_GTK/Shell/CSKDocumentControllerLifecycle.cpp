// The application timer, activation, the termination check and the ordered
// shut-down. Every shut-down step accepts a module that never started, because a
// failed start-up check goes straight here.
#include <glibmm/main.h>
#include <libxml/parser.h>

#include "Browser/FavoritesViewData.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Cache/CThumbfileCache.h"
#include "Cache/SKCache.h"
#include "Document/BackgroundTaskList.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtils.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Foundation/FileNotifications.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/VTFileIO.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SKSortCache.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/GPS/GPSMapBrowserWindow.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/SharedPageSetup.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Shell/SingleInstance.h"
#include "Source_GTK/Shell/X11DisplayProfiles.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"

void CSKDocumentController::StartAppTimer() {
  // Stopping first keeps a second start from leaving two timers; with none running, StopAppTimer
  // does nothing.
  StopAppTimer();
  AppUtils::StartApplicationTimer();
  m_appTimer = true;
}

// m_appTimer makes this repeatable. The shut-down calls it even when the start-up stopped before
// StartAppTimer.
void CSKDocumentController::StopAppTimer() {
  if (!m_appTimer) return;
  AppUtils::StopApplicationTimer();
  m_appTimer = false;
}

void CSKDocumentController::FireAppTimer() { AppUtils::ApplicationTimerTick(); }

void CSKDocumentController::AppResumed() {
  ShellServices& services = Services();
  services.PaletteAppBecameActive();
  if (AppUtils::IsBusy()) return;
  if (!m_documents.empty()) {
    // Documents() returns a copy of the order, so a Rescan that reorders or drops documents cannot
    // invalidate the loop.
    if (!SKLogIsActiveFor(SKDebug::NEVER_RESCAN_ON_RESUME))
      for (CSKDoc* doc : Documents()) doc->Rescan(false);
    return;
  }
  // Requiring m_launchComplete keeps an activation during the launch from adding a sheet beside
  // the one the start-up action opens.
  if (!services.IsDiscBurning() && m_launchComplete && GetContactSheetSettings().openUntitled) {
    Glib::signal_timeout().connect_once([this] { NewDocument(); }, 100);
  }
}

void CSKDocumentController::AppBecameInactive() { Services().PaletteAppBecameInactive(); }

// A requested quit wins over every check below it. Then a burning disc refuses silently, pending
// transfers ask, running ingests refuse, and the general question comes last. `confirmed` skips
// that last question only.
bool CSKDocumentController::ApplicationShouldTerminate() {
  // Taken whatever this check decides: a quit refused here asks again next time.
  const bool confirmed = AppUtils::TakeQuitConfirmed();
  try {
    // CloseWithoutQuestions sets this, so a start-up that was told to close ends without a dialog.
    if (AppUtils::IsQuitRequested()) return true;
    ShellServices& services = Services();
    if (services.IsDiscBurning()) return false;
    if (services.AnyTransfersPending() &&
        AfxMessageBox("One or more FTP transfers are in progress. Quitting will abort sending all files. Quit anyway?",
                      MB_YESNO) == IDNO)
      return false;
    if (services.RunningIngestCount() > 0) {
      AfxMessageBox(
          "One or more Ingest operations are in progress. Use the Ingest Tasks dialog to abort those ingests first.",
          MB_OK);
      services.ShowIngestTasks(true);
      return false;
    }
    bool anyItems = false;
    // Sheets without items do not count: two open sheets with 0 and 12 items lead to the question,
    // two empty ones do not.
    for (CSKDoc* doc : OpenDocuments()) anyItems = anyItems || doc->NumItems() > 0;
    if (!confirmed && GetAccessibilitySettings().askOnQuit && anyItems &&
        AfxMessageBox("Are you sure you want to quit Skarda?", MB_YESNO) == IDNO)
      return false;
  } catch (const std::exception& e) {
    SKLog("termination check: %s", e.what());
  }
  // Also reached after an exception above, so a check that throws does not keep the program from
  // quitting.
  return true;
}

void CSKDocumentController::ApplicationWillTerminate() {
  if (m_terminated) return;
  // Set before any step runs, so a second or nested call returns at once and nothing is released
  // twice.
  m_terminated = true;
  // The handler captures this controller, so it goes first: a later start can no longer hand paths
  // to documents being torn down.
  SingleInstance::SetOpenHandler(nullptr);
  ShellServices& services = Services();
  // Transfers, ingests and background tasks end while the documents, caches and preferences still
  // exist.
  services.TerminateAllTransferQueues();
  services.DestroyIngestTasks();
  services.TerminateIngest();
  LiveIngestDialog::Terminate();
  SKTasks::Shutdown();
  services.TerminateScriptingBridge();
  services.TerminateDiscBurnerStatus();
  terminateNow = nullptr;
  for (int id : m_observers) SKNotificationCenter::RemoveObserver(id);
  m_observers.clear();
  StopAppTimer();

  // While the windows are still open: what they show comes back at the next start.
  if (m_launchComplete) {
    // Skipped when the launch never completed, so a failed start leaves the stored session of the
    // previous run untouched.
    try {
      SaveSession();
    } catch (const std::exception& e) {
      SKLog("quit: the open folders were not kept: %s", e.what());
    }
  }
  // An exception from a closing window is only logged, because the saving and releasing below must
  // still run.
  try {
    Browser().CloseAllWindows();
  } catch (const std::exception& e) {
    SKLog("Unexpected NSException in applicationWillTerminate");
    SKLog("Exception description: %s", e.what());
  }
  // The map window hides when its sheet closes and would go at the next idle, which
  // the ended loop no longer runs.
  CloseGPSMapBrowser();
  for (CSKDoc* doc : Documents()) doc->Close();
  m_documents.clear();
  // Closed documents normally wait here for the next turn of the loop; no turn comes now, so they
  // are deleted directly.
  m_closed.clear();
  Browser().SaveAndReleaseNavigatorData();
  FavoritesViewData::saveSharedFavoritesViewDataAndTerminate();
  FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
  FavoritesViewData::SetMultiFolderNameDialog(nullptr);

  CodeReplacement::Clear();
  FileNotifications::TerminateFileNotifications();
  AsyncSoundPlayer::terminateSoundPlayer();
  services.SaveAndReleasePickLists();
  CSequence::SaveGlobalSequenceAtExit(true);
  SKCache::ShutdownCache();
  // Read into a local because it is needed again after TerminatePreferences.
  bool emptyOnExit = GetCachingSettings().cacheEmptyOnExit;
  if (emptyOnExit) CThumbfileCache::SetFolderToClear();
  CThumbfileCache::DeleteThumbfileCache();
  // Started on /a/cache and changed to /b/cache, the dialog gets /a/cache. A path still "unset"
  // means the start-up never took one, so there is nothing to compare.
  if (m_startupCachePath != kStartupCachePathUnset && SKLibUtils::GetDiskCachePath() != m_startupCachePath) {
    services.RunDiskCacheChangedDialog(m_startupCachePath);
    // Lets CheckCacheFolder ask again at the next start, since the answer given before was about
    // another folder.
    GetNativeGeneralSettings().cachePathWarned = false;
  }
  SKSortCache::TerminateSortCache();
  services.CleanupLeftoverUploadFiles();
  KIVTerminate();
  CColorManagement::Shutdown();
  UninstallDisplayProfileSource();
  services.SaveAndReleaseVocabulary();
  services.SaveNewsAgencyDataAndRelease();
  ReleaseSharedPageSetup();
  // Follows the steps that still read or change settings, such as SaveSession and the cache-path
  // check.
  CPreferences::TerminatePreferences();
  if (emptyOnExit) CThumbfileCache::ClearFolderOnExit();
  // libxml2 must not be used after this by any thread, so it follows the modules that save their
  // data.
  xmlCleanupParser();
  VTFileDumpStatistics();
  AppUtils::SetApplicationTerminated(true);
}
