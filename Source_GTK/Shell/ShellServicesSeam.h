// What the application shell asks of subsystems that are built elsewhere (disc
// burning, uploads, ingest, the scripting bridge, pick lists, vocabularies, the
// news-agency data, the update check, and the dialogs and panels the menu
// commands open). The document controller is handed them when it is made (tests
// hand it recording ones); the program's own are the methods below: a subsystem
// that is not built answers "idle, nothing pending" and logs the dialog it cannot
// open. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // ---- Start-up and shut-down of the modules ----
  // The scripting bridge: returns only with a working interpreter (else the
  // program has shown why and exits with 255); the quit waits for it at most 5 s.
  virtual void InitializeScriptingBridge();
  virtual void TerminateScriptingBridge();
  // The built-in crash reporter's offer of a new crash log.
  virtual void CheckForRecentCrash();
  virtual void CreateNavigatorData() {}
  virtual void InitializeDiscBurnerStatus();
  virtual void TerminateDiscBurnerStatus();
  // Uploads: leftover session folders go, new queues open their windows.
  virtual void CleanupLeftoverUploadFiles();
  // The e-mail attachment copies of the last run go.
  virtual void CleanupLeftoverMailAttachments();
  // The IPTC pick lists: loaded from the preferences, and saved at quit.
  virtual void InitializePickLists();
  virtual void SaveAndReleasePickLists();
  // False when the news-agency database failed to load.
  virtual bool LoadNewsAgencyData();
  virtual void SaveNewsAgencyDataAndRelease();
  virtual void SaveAndReleaseVocabulary();
  // Ingest: the log, the busy-source guard and the tasks window.
  virtual void InitializeIngest();
  virtual void TerminateIngest();
  virtual void StartUpdateCheck();
  // The cache-location dialog after the disk-cache folder changed (old folder given).
  virtual void RunDiskCacheChangedDialog(const std::string& oldPath);

  // ---- State the termination check and the commands read ----
  virtual bool IsDiscBurning();
  virtual bool AnyTransfersPending();
  virtual void TerminateAllTransferQueues();
  virtual int RunningIngestCount();
  virtual void ShowIngestTasks(bool force);
  virtual void DestroyIngestTasks();
  // True once a query engine is installed.
  virtual bool SearchAvailable();

  // ---- The variables palette ----
  virtual void PaletteAppBecameActive() {}
  virtual void PaletteAppBecameInactive() {}

  // ---- Stationery files opened on the program: true when the pad was loaded ----
  virtual bool LoadStationeryPadFromIPTFile(const std::string& /*path*/) { return false; }
  virtual bool LoadStationeryPadFromXMPFile(const std::string& /*path*/) { return false; }

  // ---- Dialogs and panels of the menu commands ----
  virtual void RunAbout();
  virtual void RunPreferences();
  virtual void RunSoftwareUpdate();
  // The editor of each file type and the custom editors.
  virtual void RunApplicationMapping();
  virtual void RunIngest();
  // The Ingest dialog with that card selected.
  virtual void RunIngestWithSelectedPath(const std::string& volumePath);
  virtual void RunLiveIngest();
  virtual void RunSetSequence() { Unavailable("Set Sequence"); }
  virtual void RunInfoText() { Unavailable("Info Text"); }
  virtual void RunSearchPanel();
  virtual void OpenOnlineManual();
  virtual void OpenSupportForums();
  virtual void RunUserClientVariables() { Unavailable("User/Client Variables"); }
  // Template "FTP", "PhotoShelter" or "" (the chooser).
  // On the selected photos of the key browser window's sheet.
  virtual void RunUpload(const std::string& templateName);
  virtual void RunPhotoDisplayer();
  virtual void RunAutocompleteSettings() { Unavailable("Autocomplete"); }
  virtual void RunCodeReplacements() { Unavailable("Code Replacements"); }
  virtual void ToggleKeywordsPanel();
  virtual void RunControlledVocabulary();
  // Hands the selected photos of the key browser window's sheet to the droplet
  // (a file name in the droplets folder).
  virtual void RunDroplet(const std::string& dropletName);
  virtual void OpenWithApplication(int /*tag*/) { Unavailable("Open With"); }
  // The file type of custom editor slot 0..9; 0 when the slot has none.
  virtual uint32_t CustomEditorTypeCode(int slot);

 protected:
  static void Unavailable(const char* what);
};

// The services the process's document controller was given, else the program's own.
ShellServices& GetShellServices();
// The program's own services (the implementations above).
ShellServices& ProgramShellServices();
