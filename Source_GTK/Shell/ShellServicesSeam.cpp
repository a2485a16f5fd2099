/*
 * Carries the shell's requests to the subsystems that fulfil them, mostly in a single forwarding
 * call, so callers depend on one overridable class and not on the subsystems' headers. The class
 * keeps no data of its own: what lasts between calls lives in the subsystems. Pick lists,
 * scripting, ingest, disc burner status and uploads have a start call and an end call here, and
 * the end belongs after the last use of that module. Uploads and droplets first look up the
 * selected sheet of the key browser window.
 */
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"

#include "Cache/SKCache.h"
#include "Document/VTSpotlightQuery.h"
#include "Foundation/QWCustomDataLoaderJob.h"
#include "Foundation/SKLog.h"
#include "NewsAgency/QWCustomData.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "Scripting/RubyBridge.h"
#include "Output/DiscBurnerStatus.h"
#include "Output/EmailSend.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Ingest/IngestDialogController.h"
#include "Source_GTK/IPTCDialogs/KeywordsPanelController.h"
#include "Source_GTK/Ingest/IngestTasksDialogController.h"
#include "Source_GTK/Keywords/StructuredKeywordsWindow.h"
#include "Source_GTK/Output/BurnPhotosToDiscDialog.h"
#include "Source_GTK/Preferences/PreferencesDialog.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Search/SearchPanelController.h"
#include "Source_GTK/Shell/AboutDialog.h"
#include "AppDialogs/ApplicationMapping.h"
#include "AppDialogs/UpdateCheck.h"
#include "Source_GTK/Shell/ApplicationMappingDialog.h"
#include "Source_GTK/Shell/BuiltInCrashReporter.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/CacheLocationDialog.h"
#include "Source_GTK/Shell/SoftwareUpdateDialog.h"
#include "Source_GTK/Slideshow/SlideshowClutter.h"
#include "Source_GTK/Upload/FTPProgressDialogController.h"
#include "Upload/FTPQueue.h"
#include "Variables/Autocomplete.h"

// The header's inline bodies for commands without a dialog end here, so such a command leaves a
// log line and does nothing else. The name is an argument to a fixed format, so a percent sign in
// it prints as it is.
void ShellServices::Unavailable(const char* what) { SKLog("shell: \"%s\" is not available in this build", what); }

// The mode is read once, at this call; a later change of the setting does not reach the word list
// through here.
void ShellServices::InitializePickLists() {
  // The word list offers the variables and pick lists of the mode the lists load in.
  AutocompleteSettingsDialog::SetMilitaryMode(GetGeneralSettings().militaryMode);
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
}

// Saving and releasing are one step, so code that still needs the lists has to run before it.
void ShellServices::SaveAndReleasePickLists() { CIPTCStationeryLists::SaveAndRelease(); }

// The installation comes before the load, and the result is the loader's alone.
bool ShellServices::LoadNewsAgencyData() {
  InstallNewsAgencyData();
  return QWCustomDataLoaderJob::LoadAtStartup();
}
void ShellServices::SaveNewsAgencyDataAndRelease() { QWCustom::SaveWriteInsAndRelease(); }

void ShellServices::InitializeScriptingBridge() { initialize_ruby_bridge(); }
void ShellServices::TerminateScriptingBridge() {
  // A running update check waits in the interpreter: it ends alone, unreported.
  UpdateCheck::UpdateChecker::DetachAtShutdown();
  terminate_ruby_bridge();
}

void ShellServices::InitializeIngest() { IngestShell::Initialize(); }
void ShellServices::TerminateIngest() { IngestShell::Terminate(); }
int ShellServices::RunningIngestCount() { return IngestShell::RunningCount(); }
void ShellServices::ShowIngestTasks(bool force) { IngestShell::ShowTasks(force); }
void ShellServices::DestroyIngestTasks() { IngestShell::DestroyTasks(); }
// The empty path means that no card is preselected; it is the same dialog that
// RunIngestWithSelectedPath opens.
void ShellServices::RunIngest() { RunIngestDialog(std::string()); }
void ShellServices::RunIngestWithSelectedPath(const std::string& volumePath) { RunIngestDialog(volumePath); }

void ShellServices::RunLiveIngest() { RunLiveIngestDialog(); }

// Does nothing, without a message, when the key window is not a browser window (the seam then
// answers null) or when the window has no selected sheet.
void ShellServices::RunUpload(const std::string& templateName) {
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  CContactSheetView* sheet = window ? window->selectedContactSheetView() : nullptr;
  // The upload goes through the command services by the sheet's handle, while RunDroplet calls the
  // sheet itself.
  if (sheet) GetContactSheetCommandServices().FileUpload(sheet->Handle(), 0xFFFFFFFFu, templateName);
}

void ShellServices::RunDroplet(const std::string& dropletName) {
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  CContactSheetView* sheet = window ? window->selectedContactSheetView() : nullptr;
  if (sheet) sheet->RunDroplet(dropletName);
}

void ShellServices::InitializeDiscBurnerStatus() { DiscBurnerStatus::initializeDiscBurnerStatus(); }
void ShellServices::TerminateDiscBurnerStatus() { DiscBurnerStatus::terminateDiscBurnerStatus(); }
// The burn dialog answers this, not the status module that the two calls above start and end.
bool ShellServices::IsDiscBurning() { return BurnPhotosToDiscDialog::isDiscBurning(); }

void ShellServices::RunAbout() { AboutDialogController::runAboutDialog(); }
void ShellServices::CheckForRecentCrash() { BuiltInCrashReporter::runCheckForRecentCrash(); }
void ShellServices::StartUpdateCheck() { CCheckForUpdatesDialog::CheckForUpdates(SettingsStore::Current().application); }
void ShellServices::RunDiskCacheChangedDialog(const std::string& oldPath) {
  CacheLocationDialogController::runDiskCacheChangedDialog(oldPath);
}
void ShellServices::RunApplicationMapping() { ApplicationMappingDialogController::RunApplicationMappingDialog(); }
void ShellServices::RunSoftwareUpdate() { SoftwareUpdateDialogController::RunSoftwareUpdateDialog(); }
void ShellServices::OpenOnlineManual() { UpdateCheck::OpenOnlineManual(); }
void ShellServices::OpenSupportForums() { UpdateCheck::OpenSupportForums(); }
// The slot is passed on without a check here, so callers keep to 0..9. The cast makes a negative
// slot a huge one: -1 becomes 4294967295 where unsigned has 32 bits.
uint32_t ShellServices::CustomEditorTypeCode(int slot) { return GetCustomEditorTypeCode(static_cast<unsigned>(slot)); }

// The panels and dialogs the shell opens itself, built beside it.
void ShellServices::RunPhotoDisplayer() { RunPhotoDisplayerDialog(); }
void ShellServices::RunControlledVocabulary() { ToggleStructuredKeywordsPanel(); }
void ShellServices::SaveAndReleaseVocabulary() { SaveAndReleaseStructuredKeywords(); }
void ShellServices::ToggleKeywordsPanel() { ShowIPTCKeywordsPanel(); }
bool ShellServices::SearchAvailable() { return VTSpotlightQueryExists(); }
void ShellServices::RunSearchPanel() { SearchPanelController::RunSearchPanel(); }
// The hooks let the preferences dialog reach the editor mapping and the cache purge without
// knowing either. They capture nothing, so they stay valid however long the dialog keeps them.
void ShellServices::RunPreferences() {
  PreferencesDialog::Hooks hooks;
  // This opens the dialog directly and not through the virtual RunApplicationMapping, so a
  // subclass that overrides that method does not see this route.
  hooks.setEditors = [] { ApplicationMappingDialogController::RunApplicationMappingDialog(); };
  hooks.purgeDiskCache = [] { SKCache::RunPurgeDiskCacheJob(); };
  PreferencesDialog::Run(hooks);
}
// This is the whole initialization of the upload module, not just a clean-up, and
// TerminateAllTransferQueues is its counterpart. It is needed even when the last run left no
// files.
void ShellServices::CleanupLeftoverUploadFiles() { UploadShell::Initialize(); }
void ShellServices::CleanupLeftoverMailAttachments() { SendPhotosDialog_CleanupLeftoverAttachments(); }
bool ShellServices::AnyTransfersPending() { return FileTransferQueue::AnyTransfersPending(); }
void ShellServices::TerminateAllTransferQueues() { UploadShell::Terminate(); }

// Built on the first call and shared from then on. It is a plain ShellServices, so it runs the
// bodies above and the header's inline defaults.
ShellServices& ProgramShellServices() {
  static ShellServices services;
  return services;
}

// The controller is looked up at each call, so the answer can change once a controller exists. Ask
// again when the services are needed instead of keeping the reference.
ShellServices& GetShellServices() {
  CSKDocumentController* controller = CSKDocumentController::Shared();
  return controller ? controller->Services() : ProgramShellServices();
}
