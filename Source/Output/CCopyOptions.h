// The portable half of the Copy Options dialog: where the chosen photos go,
// whether they are moved, overwritten, renamed from a template or given the IPTC
// stationery; the control states, the stored Copy* choices, the snapshots and the
// run of the Copy/Move job. The window controller binds the value controls to its
// widgets and forwards the actions. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Records/KIVPrefs.h"
#include "Output/OutputDialogControls.h"

class CPreferences;
struct SettingsTable;
class CSKDoc;
class XMLDocument;
struct CopySettings;
class SettingsStore;

class CCopyOptions {
 public:
  // The store's copy group is the one the dialog reads and writes, its image-library
  // snapshot is copied now for the job; `items` are the photos (document cells);
  // `singleCell` is -1 for the selection.
  CCopyOptions(SettingsStore& store, OutputDialogHost* host, CSKDoc* document, const std::vector<uint32_t>& items,
               long singleCell);
  ~CCopyOptions();
  CCopyOptions(const CCopyOptions&) = delete;
  CCopyOptions& operator=(const CCopyOptions&) = delete;

  void OnInitDialog();
  void UpdateControls();
  // Stores the choices; false (nothing stored) when the stationery pad is asked
  // for but has no field to apply.
  bool SaveChanges();

  void OnBnClickedOk();
  void OnCancel();
  void OnBnClickedCloseButton();
  void OnBnClickedJob();
  void OnBnClickedStationeryPad();
  void OnBnClickedSequenceCheck();
  void OnBnClickedSetSequenceVariableButton(bool optionDown);
  void OnBnClickedRenameCopiedPhotosCheck();
  void OnBnClickedDestinationControl();
  void OnBnClickedPickDestination();
  void OnTimer(bool optionDown);

  // Snapshots: root "CopyOptionsSettings".
  bool WriteSnapshot(XMLDocument& document) const;
  // False (nothing changed) for a document of another kind.
  bool ReadSnapshot(const XMLDocument& document);

  // The stored RAW+JPEG choice made 0 where it means nothing for these photos;
  // `hasCompanion` tells whether some photo has a companion.
  static int ClampRawPlusJpegOption(CSKDoc* document, const std::vector<uint32_t>& items, int option,
                                    bool* hasCompanion);
  // The Alt-key shortcut: copies at once with the stored settings when they still
  // qualify, with the store's copy group and image-library snapshot. True when it
  // ran a job that ended without error.
  static bool RunWithLastSettings(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                                  const std::vector<uint32_t>& items, long singleCell, bool optionDown);

  static const char* WindowPositionName() { return "CopyOptions"; }
  static const char* SnapshotFolder() { return "CopyOptionsSettings"; }

  // ---- value controls ----
  OutputCombo m_rawPlusJpegCombo;
  OutputButton m_renameCopiedPhotosCheck;
  OutputText m_renameEdit;
  OutputButton m_sequenceCheck;
  OutputText m_sequenceStatic;
  OutputButton m_setSequenceButton;
  OutputText m_pleaseUseSequenceStatic;
  OutputText m_numPhotosToRename;
  OutputText m_examples[4];
  OutputButton m_copyWAVFilesCheck;
  OutputButton m_applyStationeryCheck;
  OutputButton m_movePhotosCheck, m_clearMoveCheck;
  OutputButton m_overwritePhotosCheck, m_clearOverwriteCheck;
  // The radio group: `index` is the destination type, one control per radio.
  OutputCombo m_destinationType;
  OutputControl m_destinationRadios[4];
  OutputText m_createSubfolderEdit;
  OutputText m_copyToFolderPathEdit;  // never editable
  OutputButton m_copyToFolderButton;
  OutputText m_copyToFolderEdit;
  OutputButton m_openDestinationCheck;
  OutputButton m_okButton;
  std::string m_windowTitle = "Copy Options";

  const std::vector<uint32_t>& Items() const { return m_items; }
  bool NamesCannotCollide() const { return m_namesCannotCollide; }
  int RawPlusJpegOption() const { return m_rawPlusJpegOption; }
  // The error code of the last job OK ran (-1: none ran).
  int LastJobCode() const { return m_lastJobCode; }

 private:
  SettingsStore& m_store;
  OutputDialogHost* m_host;
  CSKDoc* m_document;
  std::vector<uint32_t> m_items;
  long m_singleCell;
  std::string m_predefinedDestination;
  bool m_hasCompanion = false;
  int m_rawPlusJpegOption = 0;
  CopySettings& m_settings;
  KIVPrefs m_prefs;
  bool m_resetShown = false;
  bool m_namesCannotCollide = false;
  int m_lastJobCode = -1;
};

// The copy and move dialog's twelve stored choices (the "Copy…" keys) as a table;
// its transfer copies them from one preferences instance to another, each with its
// dialog default, for the settings export and import and the conversion of old
// preferences.
const SettingsTable& CopyOptionsSettingsTable();
// Registers the table above with the settings transfers.
void InstallCopyOptionsPreferencesTransfer();
