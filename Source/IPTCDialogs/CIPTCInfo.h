// IPTC Info: edits one photo's metadata at a time and steps through the photos of
// a contact sheet's selection (or of the whole sheet) without closing. The class
// holds the logic and the value controls; a window (installed through
// IPTCDialogWindowHook) shows them and calls the public operations from its
// buttons, keys and timer. Without a window the same operations drive it from
// sktool and the tests. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "IPTCDialogs/CIPTCInfoControls.h"

class CSKDoc;
class CItemViewer;

inline constexpr uintptr_t kIPTCInfoTimerID = 521;

class CIPTCInfo : public CIPTCBaseDialog {
 public:
  explicit CIPTCInfo(SettingsStore& settings);
  ~CIPTCInfo() override;

  bool OnInitDialog() override;
  void OnTimer(uintptr_t id) override;
  virtual void OnDestroy();
  void UpdateControlStates() override;
  void GetCurrentImageInfo(std::shared_ptr<KIVImageInfoRec>& out) override;
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  // dateOnlyChanged: the date and time are the only difference.
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateOnlyChanged) override;
  void OnSelchangeDateStyle() override { OnChangeDateCombo(); }
  virtual void OnChangeDateCombo();

  virtual CIPTCInfo* GetPositionedDialog() { return this; }
  virtual std::string GetPositionName() const { return "IPTCInfo"; }
  // Runs the dialog on the photo list of the view; returns when it closes (at once,
  // showing nothing, when the start photo is not in the list or no window exists).
  virtual int RunOnSelection(CSKDoc* document, ContactSheetViewRef view, CItemViewer* itemViewer,
                             uint32_t startItem);
  virtual void OnBnClickedOk();
  virtual void OnBnClickedCancel();
  virtual void OnBnClickedCopyFromStationery();

  // The run without its modal loop: BeginRun builds the photo list (false: the
  // dialog would not open) and puts a blank record in place of the working record;
  // EndRun puts the previous record back. RunOnSelection calls both.
  bool BeginRun(CSKDoc* document, ContactSheetViewRef view, CItemViewer* itemViewer, uint32_t startItem);
  void EndRun();

  // The buttons.
  virtual void OnBnClickedIptcPrevButton();
  virtual void OnBnClickedIptcSavePrevButton();
  virtual void OnBnClickedIptcSaveNextButton();
  virtual void OnBnClickedIptcNextButton();
  virtual void OnBnClickedIptcSaveUploadAndAdvanceButton();
  virtual void OnBnClickedIptcCopyButton();
  virtual void OnBnClickedIptcPasteButton();
  virtual void OnChangeEncodingCombo();
  virtual void PlaySounds();
  virtual void StopSounds();
  virtual void DeleteSounds() {}
  // Ctrl-T: the current photo's tag.
  virtual void ToggleCurrentTag();

  // Also used by the window's timer and the tests.
  bool HasChanges();
  // True when the photo needs no save or was saved.
  bool SaveCurrentPhoto();
  void LoadCurrentPhoto();
  void UpdateNavigationButtons();
  void SelectCurrentEncoding();
  // The titles for the keys held now (the timer's work).
  void UpdateModifierTitles();
  // The three commands of the stationery button.
  void ApplyStationeryPadToFields();
  void CopyToStationery();
  void ApplyToSelected();
  // OK with Alt: variables and code replacements into the fields, nothing written.
  void Evaluate();

  bool PerformWrap() const;
  void EndDialog(int result);
  const std::string& GetWindowTitle() const { return m_windowTitle; }

  CSKDoc* m_document = nullptr;
  ContactSheetViewRef m_contactSheetView = nullptr;
  CItemViewer* m_itemViewer = nullptr;
  CIPTCEditField* m_firstFocus = nullptr;
  uint32_t m_currentItem = 0xFFFFFFFFu;
  std::vector<uint32_t> m_items;
  unsigned m_currentIndex = 0;
  bool m_canUpdate = false;
  CIPTCDateField m_timeControl;
  CIPTCButton m_prevButton, m_saveAndPrevButton, m_saveAndNextButton, m_nextButton, m_saveUploadAndAdvanceButton,
      m_pasteButton;
  CIPTCThumbnailField m_currentPhoto;
  CIPTCButton m_playButton, m_stopButton, m_deleteButton;
  CIPTCButton m_copyFromStationeryButton, m_okButton;
  std::string m_clearButtonTitle = "Clear";
  unsigned m_modifierState = 0;
  bool m_mustSave = false;
  // Saves refused or failed since the dialog opened: the command-line harness's exit code.
  unsigned m_failedSaves = 0;
  std::string m_readEncoding;
  std::string m_uploadButtonTitle;
  CIPTCComboField m_encodingCombo;
  CIPTCCheckField m_outputUnicodeCheckbox;
  CIPTCControl m_urgencyStatic;
  CIPTCModalState m_modal;
  bool m_timerRunning = false;

 protected:
  void GoPrevious();
  void GoNext();
  void MoveTo(unsigned index);
  // Asks about unsaved changes before a move; false cancels the move.
  bool SaveBeforeMoveIfWanted();
  void SetDateControls(const VTDateTime& date);
  VTDateTime DateFromControls() const;
  void ShowFileDate(KIVImageInfoRec* info);
  // The Unicode question at a save: false when cancelled; `prefs` gets the encoding.
  bool ChooseWriteEncoding(IPTCRec* record, KIVImageInfoRec* info, KIVPrefs& prefs);
  // The fixed-layout form: no date mode, no Unicode question, and the photo's colour
  // class, rating and tag stay out of the record it writes.
  virtual bool IsFixedLayoutForm() const { return false; }

  std::string m_windowTitle;
  // The record's date mode (what OnChangeDateCombo switches from).
  int m_dateMode = 0;
  // Mode 0 on a photo without a date shows "now"; that value is no edit.
  bool m_dateDefaulted = false;
  VTDateTime m_defaultedDate;
  IPTCRec* m_savedRecord = nullptr;
  IPTCRec* m_runRecord = nullptr;
};

// The one entry point: chooses the form by the settings (forms not built yet fall
// back to the current one with a log line) and runs it on the view's photo list.
void RunIPTCInfoDialog(SettingsStore& settings, CSKDoc* document, ContactSheetViewRef view, CItemViewer* itemViewer,
                       uint32_t startItem);
