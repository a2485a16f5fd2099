// The IPTC Stationery Pad: the template of metadata applied to many photos. One row
// per field with an apply box (and for list fields a merge box); it edits the
// stored pad or a caller's record. Like IPTC Info it holds the logic and value
// controls; a window installed through IPTCDialogWindowHook shows it and calls the
// public operations. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "IPTCDialogs/CIPTCInfoControls.h"

class CSequence;

inline constexpr uintptr_t kIPTCStationeryPadTimerID = 621;

enum class IPTCPadMerge { None, Box, CaptionPopup };
enum class IPTCPadRowKind { Field, ColorClass, Rating, Tag, Date, GroupLabel };

// One row of the pad, in build order.
struct IPTCPadRow {
  int number;              // 1-89
  const char* identifier;  // the layout's field identifier
  IPTCFieldID field;       // the identifier of its flags; 0 for colour class, rating, tag and labels
  uint8_t entry;           // 1-3 for the supplemental categories, else 0
  IPTCPadMerge merge;
  IPTCPadRowKind kind;
};
const std::vector<IPTCPadRow>& IPTCStationeryPadRows();

class CIPTCStationeryPad : public CIPTCBaseDialog {
 public:
  explicit CIPTCStationeryPad(SettingsStore& settings);

  bool OnInitDialog() override;
  void OnTimer(uintptr_t id) override;
  virtual void OnDestroy();
  void UpdateControlStates() override;
  bool IsStationeryPad() const override { return true; }
  void OnFieldEdited(CIPTCEditField* editor) override { OnFieldChanged(editor); }
  // Typing into a field (or a pick-list choice) ticks the row's apply box.
  virtual void OnFieldChanged(CIPTCEditField* editor);
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateChanged) override;
  void UpdateDateStyle() override { ApplyDateMode(); }
  void OnSelchangeDateStyle() override { OnChangeDateCombo(); }
  virtual void ApplyDateMode();
  virtual void OnChangeDateCombo();
  void OnBnClickedAddImageCreator() override;
  void OnBnClickedDelImageCreator() override;
  void OnBnClickedAddCopyrightOwner() override;
  void OnBnClickedDelCopyrightOwner() override;
  void OnBnClickedAddImageRegistry() override;
  void OnBnClickedDelImageRegistry() override;
  void OnBnClickedAddLocationShown() override;
  void OnBnClickedDelLocationShown() override;
  void OnBnClickedAddArtOrObject() override;
  void OnBnClickedDelArtOrObject() override;
  void OnBnClickedCopyToLocation() override;

  virtual CIPTCStationeryPad* GetPositionedDialog() { return this; }
  virtual std::string GetPositionName() const { return "IPTCStationeryPad"; }
  virtual void OnBnClickedApplyToSelected();
  virtual void OnBnClickedOk();
  virtual void OnBnClickedCancel();
  // "Seqn...": Alt resets the number, else the window's Set Sequence dialog opens
  // on the global sequence (null: logged, nothing opens).
  virtual void OnBnClickedSequence(void (*showSetSequence)(CSequence* sequence));
  virtual void OnChangeColorClassCombo();
  virtual void OnEditchangeColorClassEval();
  virtual void OnChangeRatingCombo();
  virtual void OnEditchangeRatingEval();
  virtual void OnChangeTagCombo();
  virtual void OnEditchangeTagEval();
  virtual void UpdateColorClassEval();
  virtual void UpdateRatingEval();
  virtual void UpdateTagEval();
  virtual void OnChangeUrgencyCombo();
  virtual void OnChangeModelAgeDisclosureCombo();
  virtual void OnChangeModelReleaseStatusCombo();
  virtual void OnChangePropertyReleaseStatusCombo();
  virtual void OnChangeDigitalSourceTypeCombo();
  virtual void OnChangeGettyCompositionCombo();
  virtual void OnChangeGettyImageRankCombo();
  virtual void OnChangeGettyCallForImageCombo();
  virtual void OnChangeGettyExclusiveCoverageCombo();

  // The date control's day into `date`; the date-mode popup into the record.
  void GetDateIntoRecord(VTDateTime& date, IPTCRec* record, bool& changed, bool& dateChanged);
  // Before set-up: the caller's record (edited instead of the stored pad; not owned)
  // and the view whose selection Apply to Selected uses.
  void SetExternalRecord(IPTCRec* record) { m_externalRecord = record; }
  void SetContactSheetView(ContactSheetViewRef view) { m_contactSheetView = view; }
  // The apply box of a row by identifier (null for labels and unknown identifiers).
  CIPTCCheckField* ApplyBox(const std::string& identifier);
  CIPTCCheckField* MergeBox(const std::string& identifier);
  void EndDialog(int result);
  const std::string& GetWindowTitle() const { return m_windowTitle; }

  IPTCRec* m_externalRecord = nullptr;
  ContactSheetViewRef m_contactSheetView = nullptr;
  bool m_optionKeyDown = false;
  // Per row of IPTCStationeryPadRows(), by index.
  std::vector<CIPTCCheckField> m_applyBoxes, m_mergeBoxes;
  CIPTCComboField m_captionMergeCombo;
  CIPTCComboField m_colorClassCombo, m_ratingCombo, m_tagCombo;
  CIPTCEditField m_colorClassEval, m_ratingEval, m_tagEval;
  CIPTCButton m_applyToSelectedButton, m_sequenceButton;
  std::string m_clearButtonTitle = "Clear";
  CIPTCEditField* m_firstFocus = nullptr;
  CIPTCModalState m_modal;
  bool m_timerRunning = false;

 private:
  void Tick(const char* identifier);
  int RowOf(const CIPTCEditField* editor) const;

  std::string m_windowTitle = "IPTC Stationery Pad";
  // The working record as set-up showed it, which Cancel compares the pad with.
  IPTCRec m_shownRecord;
  std::vector<std::pair<const CIPTCEditField*, int>> m_editorRows;
};

// Opens the pad on the stored pad (record null) or on the caller's record; the
// view's selection is what Apply to Selected writes into (may be null). Forms not
// built yet fall back to this one with a log line. Answers 1 (OK) or 2 (Cancel).
int RunIPTCStationeryPad(SettingsStore& settings, ContactSheetViewRef view, IPTCRec* record);

// Writes the stationery into every selected photo of the view that can take IPTC,
// behind the progress window; `record` must live until the call returns.
void ApplyStationeryToSelectedPhotos(KIVPrefs* prefs, void* parent, ContactSheetViewRef view, IPTCRec* record);
// The same; true when every selected photo took the stationery, false when one was
// refused or failed (the message box said why) or nothing was written.
bool ApplyStationeryToSelection(KIVPrefs* prefs, ContactSheetViewRef view, IPTCRec* record);

