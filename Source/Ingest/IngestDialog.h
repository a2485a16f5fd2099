// The ingest dialog's logic: the source list of cards or folders, the
// destinations and naming, validation, and one task per source volume. The
// controls are plain values (IngestDialogControls); the window controller copies
// them to and from its widgets around every handler, and tests and sktool drive
// the dialog without a display. What needs the desktop (messages, choosers, the
// stationery pad, the option key) goes through IngestDialogHost.
//
// Threads: the instance lives on the main thread. The static busy-source guard
// (IngestSourceGuard.cpp) may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Foundation/DiskUtilsVolumes.h"
#include "Ingest/IngestTaskSpec.h"
#include "Records/KIVPrefs.h"

class CPreferences;
struct SettingsTable;
class IPTCRec;
class SKLogger;
class XMLDocument;

// ---- Controls as values ----
struct IngestControl {
  bool enabled = true;
  bool shown = true;
};
struct IngestButton : IngestControl {
  bool checked = false;
  std::string title;
};
// Selection and caret in bytes of the UTF-8 text.
struct IngestText : IngestControl {
  std::string text;
  size_t selStart = 0;
  size_t selEnd = 0;
  bool focused = false;
};
struct IngestCombo : IngestControl {
  int index = 0;
};
struct IngestList : IngestControl {
  std::vector<std::string> rows;
  std::set<size_t> selected;
};

// What the dialog asks of the desktop. Main thread.
// Installs the "Preparing to Ingest" wait (null removes it); it answers true when cancelled.
void SetSeqnAllocationWaiter(bool (*waiter)());

class IngestDialogHost {
 public:
  virtual ~IngestDialogHost() = default;
  virtual void MessageBox(const std::string& text);
  // Yes/No: true for Yes.
  virtual bool AskYesNo(const std::string& text);
  virtual bool ChooseFolder(std::string& path, const std::string& title, const std::string& key, bool allowNewFolder);
  virtual bool IsOptionKeyDown();
  // The dialog's own stationery record, or null for the global stationery pad.
  virtual void RunStationeryPad(IPTCRec* local);
  virtual void RunUserClientVariables() {}
  virtual void CloseContactSheetsUnder(const std::string& path);
  virtual void HideWindow() {}
  virtual void StopTimer() {}
  // The "Preparing to Ingest" wait (SetSeqnAllocationWaiter); nothing without one.
  virtual void WaitForSeqnAllocation();
  // Ends the modal run (true: Ingest).
  virtual void EndDialog(bool /*ok*/) {}
};

// The volumes the dialog lists and ejects. The default reads the mount table; a test
// (or the program built for tests) installs folders that stand for mounted cards.
// Main thread.
class IngestVolumeService {
 public:
  virtual ~IngestVolumeService() = default;
  virtual void GetVolumes(std::vector<DiskUtils::VolInfo>& out);
  // False when the volume information cannot be read.
  virtual bool GetVolInfo(const std::string& path, DiskUtils::VolInfo& info);
  virtual std::string VolumeRoot(const std::string& path);
  virtual bool Eject(const std::string& path);
};
IngestVolumeService& GetIngestVolumeService();
// Installs (not owned; null restores the default).
void SetIngestVolumeService(IngestVolumeService* service);

// The dialog's row text: "%3s   %s" of the name and its size text, elided at 40.
std::string IngestSourceRowText(const std::string& name, bool diskMode, uint64_t usedBytes);
// Shortens in the middle with "…" to at most `maxChars` characters.
std::string ElideMiddle(const std::string& text, size_t maxChars);
// Tabs, line feeds and backslashes escaped for one item of the serialised state.
std::string EscapeIngestStateItem(const std::string& text);
std::string UnescapeIngestStateItem(const std::string& text);
// Same folder after realpath, or the same device and inode when both exist.
bool IngestDestinationsAreSame(const std::string& a, const std::string& b);

// The dialog's stored choices as they are stored (a switch as 0 or 1).
struct IngestDialogSettings {
  std::vector<std::string> userFolders;
  int32_t sourceDirStructure = 0, copyPhotos = 1;
  std::string folderName;
  int32_t mergeDisks = 1, autoIncSuffix = 0;
  std::string autoIncSuffixName;
  std::string primaryDestPath = "(undefined)";
  int32_t secondaryDestEnabled = 0;
  std::string secondaryDestPath = "(undefined)";
  int32_t applyStationery = 0;
  std::string stationeryPacket;
  int32_t unmountDisks = 0, reformatDisks = 0, openContactSheets = 0;
  int32_t ingestDisks = 1, ingestFolders = 0, incremental = 0;
  int32_t filterLocked = 0, filterRaw = 0, renameCheck = 0;
  std::string renameTemplate;
  int32_t useSequence = 0, autoIngest = 0, autoCatalog = 0;
  int32_t stationeryUseLocal = 0, stationeryUseGlobal = 1;
};
// Every key with its default.
IngestDialogSettings LoadIngestDialogSettings(CPreferences* preferences);
// Every key; the stationery packet only when `withStationery` (one was built).
void SaveIngestDialogSettings(CPreferences* preferences, const IngestDialogSettings& settings, bool withStationery);

// The table; its transfer, the settings export and import, takes every transferred
// key, each read with its default.
const SettingsTable& IngestDialogSettingsTable();
// Registers that table with the settings transfers.
void InstallIngestDialogPreferencesTransfer();

class CIngestDialog : public IngestSpec {
 public:
  // ---- The unit's static services (IngestSourceGuard.cpp) ----
  // Start-up: creates the ingest log, answers the folder-open guard and installs
  // the ingest's file copy behind the item records.
  static void Initialize();
  // Quit: deletes the ingest log.
  static void Terminate();
  // Null outside Initialize .. Terminate.
  static SKLogger* GetLog();
  static void AddBusyPaths(const std::vector<std::string>& paths);
  static void RemoveBusyPath(const std::string& path);
  static void RemoveBusyPaths(const std::vector<std::string>& paths);
  // True when some busy source overlaps the path (letter case ignored).
  static bool IsBusyPath(const std::string& path);

  // ---- The dialog ----
  // Null preferences: the program's.
  explicit CIngestDialog(IngestDialogHost* host = nullptr, CPreferences* preferences = nullptr);
  ~CIngestDialog() override;
  CIngestDialog(const CIngestDialog&) = delete;
  CIngestDialog& operator=(const CIngestDialog&) = delete;

  // How a task is started; the default builds its copy thread and hands it to the
  // tasks window. Tests and the plan record the tasks instead.
  using TaskStarter = std::function<void(std::shared_ptr<StandaloneIngestSpec>)>;
  void SetTaskStarter(TaskStarter starter) { m_taskStarter = std::move(starter); }

  void SetInitialPath(const std::string& path);
  // Loads the settings, rescans, arms auto ingest.
  void OnInitDialog();
  void OnTimer(uint32_t id);
  void OnDestroy() {}

  // ---- Handlers ----
  void OnBnClickedIngest();
  void OnBnClickedCancel();
  void OnBnClickedClose();
  void OnBnClickedAutoIngest();
  void OnBnClickedRescanAdd();
  void OnBnClickedUnmountRemove();
  void OnBnClickedIngestDisksRadio();
  void OnBnClickedIngestFoldersRadio();
  void OnBnClickedPrimaryDestButton();
  void OnBnClickedSecondaryDestButton();
  void OnBnClickedSecondaryDestCheck();
  void OnBnClickedStationeryButton();
  void OnBnClickedIPTCUseLocal();
  void OnBnClickedIPTCUseGlobal();
  void OnBnClickedAutoIncCheck();
  void OnBnClickedSeqnCheck();
  void OnBnClickedJobButton();
  void OnBnClickedIngestReformatSrcDisksCheck();
  void OnBnClickedIngestUnmountSrcDisksCheck();
  // Set Sequence: with the option key held resets the global sequence, otherwise
  // runs `runDialog`; then refreshes.
  void OnBnClickedSetSeqnButton(bool optionKeyDown, const std::function<void()>& runDialog);
  // A volume came or went.
  void OnVolumeStatusChanged(bool windowExists);
  // Pastes into the focused edit field, else the rename field.
  void PasteText(const std::string& text);

  void UpdateControls();
  void refreshMountedVolumesList(bool keepList);
  // The first failing check's message; "" when the settings pass.
  std::string ValidationMessage();
  bool ValidateIngestSettings();
  void StartIngestTasks();
  // Adds or removes "{iseq}" in the folder-name template by the auto-increment box.
  void UpdateAutoIncVariable();

  // ---- Settings ----
  void LoadSettingsFromPreferences();
  void SaveSettingsToPreferences();
  std::string SerializeState();
  void RestoreState(const std::string& state);
  bool CreateSnapshot(XMLDocument& document);
  bool ApplySnapshot(XMLDocument& document);
  static const std::string& PositionName();

  // ---- IngestSpec ----
  void GetSourcePaths(std::vector<std::string>& out) const override;
  bool UnmountWhenDone() const override { return m_unmountDisksAfterCheckbox.checked; }
  int GetOpenContactSheetsMode() const override { return m_openContactSheetsCombo.index; }
  bool ApplyStationeryPad() const override { return m_applyStationeryCheckbox.checked; }
  IPTCRec* GetStationeryRecord() const override;
  std::string GetPrimaryDestPath() const override { return m_primaryDestFolderStatic.text; }
  std::string GetSecondaryDestPath() const override { return m_secondaryDestFolderStatic.text; }
  std::string GetPrimaryDestFolder(const std::string& suffix, bool expand,
                                   const IngestVariableContext& context) const override;
  std::string GetSecondaryDestFolder(const std::string& suffix, bool expand,
                                     const IngestVariableContext& context) const override;
  bool IncrementalIngest() const override { return m_incrementalCheckbox.checked; }
  bool UseSecondaryDest() const override { return m_secondaryFolderEnabledCheckbox.checked; }
  bool UseDatedFolder() const override { return m_copyPhotosCombo.index == 1 || m_copyPhotosCombo.index == 3; }
  bool UseFolderName() const override { return m_copyPhotosCombo.index == 2 || m_copyPhotosCombo.index == 3; }
  bool AutoIncrementSuffix() const override { return m_autoIncCheckBox.checked; }
  bool FlattenSourceFolders() const override { return m_sourceDirStructureCombo.index == 0; }
  bool MergeDisks() const override { return m_mergeDisksCheckBox.checked; }
  bool SkipSingleSourceFolders() const override { return m_sourceDirStructureCombo.index == 1; }
  bool EraseWhenDone() const override { return m_reformatDisksAfterCheckbox.checked; }
  bool RenameFiles() const override { return m_renameCheck.checked; }
  bool UseSequenceCheck() const override { return m_useSeqnCheck.checked; }
  int GetLockedFilter() const override { return m_filterLockedCombo.index; }
  int GetRawFilter() const override { return m_filterRawCombo.index; }
  std::string GetRenameString() const override { return m_renameEdit.text; }
  std::string GetSequenceString() const override;
  std::string GetFolderNameString() const override { return m_folderNameEdit.text; }
  std::string GetSuffixString() const override { return m_autoIncrSuffixEditBox.text; }

  bool IsOutsideDestinations(const std::string& path) const;
  bool DiskMode() const { return m_ingestDisksRadio.checked; }
  IPTCRec* LocalStationery() const { return m_localStationery; }
  // Takes ownership; replaces the local stationery.
  void ReplaceLocalStationery(IPTCRec* record);
  const std::vector<DiskUtils::VolInfo>& ListedSources() const { return m_listedSources; }
  std::vector<std::string>& UserFolders() { return m_userFolders; }
  bool AutoIngestDone() const { return m_autoIngestDone; }
  bool TimerRunning() const { return m_timerRunning; }

  // ---- The controls ----
  IngestButton m_ingestButton;
  IngestList m_sourceDisksListBox;
  IngestCombo m_sourceDirStructureCombo;
  IngestCombo m_copyPhotosCombo;
  IngestControl m_folderNameStatic;
  IngestText m_folderNameEdit;
  IngestButton m_mergeDisksCheckBox;
  IngestButton m_autoIncCheckBox;
  IngestText m_autoIncrSuffixEditBox;
  IngestText m_primaryDestPathStatic;
  IngestControl m_secondaryDestPathLabel;
  IngestText m_secondaryDestPathStatic;
  IngestText m_totalTransferAmtStatic;
  IngestText m_primaryDestFolderStatic;
  IngestButton m_secondaryFolderEnabledCheckbox;
  IngestButton m_secondaryDestFolderButton;
  IngestText m_secondaryDestFolderStatic;
  IngestButton m_applyStationeryCheckbox;
  IngestButton m_stationeryUseLocalRadio;
  IngestButton m_stationeryUseGlobalRadio;
  IngestButton m_stationeryPadButton;
  IngestButton m_unmountDisksAfterCheckbox;
  IngestButton m_reformatDisksAfterCheckbox;
  IngestCombo m_openContactSheetsCombo;
  IngestButton m_ingestDisksRadio;
  IngestButton m_ingestFoldersRadio;
  IngestButton m_rescanAddButton;
  IngestButton m_unmountRemoveButton;
  IngestButton m_incrementalCheckbox;
  IngestButton m_watchFoldersCheckbox;
  IngestButton m_removeAfterCheckbox;
  IngestCombo m_filterLockedCombo;
  IngestCombo m_filterRawCombo;
  IngestText m_filterLockedWarningStatic;
  IngestText m_filterRawWarningStatic;
  IngestText m_seqDisplayStatic;
  IngestButton m_renameCheck;
  IngestText m_renameEdit;
  IngestButton m_useSeqnCheck;
  IngestButton m_setSeqnButton;
  IngestButton m_variablesButton;
  IngestButton m_autoIngestCheck;
  IngestButton m_autoCatalogCheck;

 private:
  std::string DestFolder(const std::string& destination, const std::string& suffix) const;
  std::vector<DiskUtils::VolInfo> SelectedSources() const;
  void SwitchMode(bool disks);
  void ChooseDestination(IngestText& destination);
  void AddSourceFolder();
  CPreferences* Prefs() const;
  IngestDialogHost& Host() const;

  IngestDialogHost* m_host;
  CPreferences* m_preferences;
  TaskStarter m_taskStarter;
  std::vector<DiskUtils::VolInfo> m_scannedSources;
  std::vector<DiskUtils::VolInfo> m_listedSources;
  std::vector<std::string> m_userFolders;
  std::string m_initialPath;
  bool m_resetTitleShown = false;
  IPTCRec* m_localStationery = nullptr;
  bool m_autoIngestDone = true;
  bool m_openedWithPath = false;
  bool m_rememberedUnmount = false;
  bool m_rememberedReformat = false;
  bool m_timerRunning = false;
  mutable KIVPrefs m_prefs;
};
