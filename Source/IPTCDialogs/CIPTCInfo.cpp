/*
 * Runs the editing of IPTC data over a list of photos, one photo at a time. BeginRun builds the
 * list and lends the dialog a record of its own, LoadCurrentPhoto fills that record and the
 * controls, SaveCurrentPhoto collects the controls into a copy and writes it, and EndRun gives the
 * former record back. Moving goes through MoveTo, which reloads everything for the new photo, so
 * edits have to be saved before it. The date has its own state: m_dateMode is the combo entry last
 * applied, and m_dateValue holds the photo's or typed date while a computed one is shown.
 */
#include "IPTCDialogs/CIPTCInfo.h"

#include <algorithm>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/ContactSheetGridModel.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/IPTCDialogWindowHook.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVThumbnails.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCSnapshots.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"

namespace {

int Ask(const char* text, int buttons) { return AppUtils::MessageBox(text, buttons, 0); }

// An identifier missing from the field table is shown as its two bytes: 0x0278 becomes "2:120".
std::string FieldTitle(IPTCFieldID id) {
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable())
    if (row.item == id) return row.identifier;
  char number[16];
  snprintf(number, sizeof number, "%d:%d", id >> 8, id & 0xFF);
  return number;
}

// IIM holds each field to its own length, XMP the whole text: the edits over the
// IIM length are named before the save. False when the user goes back to edit.
bool ConfirmIIMCuts(const IPTCRec& was, const IPTCRec& edited, const KIVPrefs& prefs, const std::string& path) {
  // Lengths are counted in bytes of the encoding about to be written, so prefs must already carry
  // the result of ChooseWriteEncoding.
  const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(prefs);
  std::string lines;
  for (const IIMCut& cut : IPTCIIMCuts(&coding, &edited)) {
    std::string before, after;
    IPTCGetDataSet(&was, cut.id, 1, false, before);
    IPTCGetDataSet(&edited, cut.id, 1, false, after);
    if (before == after) continue;  // a text the photo already had is not this edit's
    lines += StringPrintf("\n\n%s is %u bytes long, more than the %u bytes of its IIM field: IIM keeps the first "
                          "%u bytes, XMP the whole text.",
                          FieldTitle(cut.id).c_str(), cut.length, IIMMaxDataLength(cut.id), cut.kept);
  }
  // No cut caused by this edit means no question and the save goes on.
  if (lines.empty()) return true;
  const std::string text = "Some text of \"" + PathUtils::GetLastPathComponent(path) + "\" is too long for IIM." +
                           lines + "\n\nSave it anyway?";
  return Ask(text.c_str(), MB_OKCANCEL) == kIPTCAnswerOK;
}

std::string DefaultReadEncoding(const SettingsStore& s) { return s.iptcXmp.io.readEncoding; }
std::string DefaultWriteEncoding(const SettingsStore& s) { return s.iptcXmp.io.writeEncoding; }

// Keeps a stored value within the four entries of the date combo: 7 becomes 3 and -1 becomes 0.
int InitialDateMode(const SettingsStore& s) { return std::clamp(s.iptcXmp.infoDateFormat, 0, 3); }

// Compares down to the second and leaves out fraction and zone, because DateFromControls does not
// carry them; comparing them would make an untouched date look edited.
bool SameDateTime(const VTDateTime& a, const VTDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

VTDateTime Now() {
  VTDateTime now;
  now.SetToNow();
  return now;
}

}  // namespace

CIPTCInfo::CIPTCInfo(SettingsStore& settings) : CIPTCBaseDialog(settings) {
  m_title = "IPTC Info";
  m_dateCombo.SetItems({"Date Created", "Current Date", "Capture Date", "File Date"});
  m_dateCombo.SetCurSel(0);
  m_okButton.title = "OK";
  m_copyFromStationeryButton.title = "Apply Stationery Pad";
  m_saveUploadAndAdvanceButton.title = "Save, Upload and Next";
  m_outputUnicodeCheckbox.title = "Save as Unicode";
  m_readEncoding = DefaultReadEncoding(m_settings);
}

// Covers a run that was begun but not ended, so that its record is disposed of with the dialog.
CIPTCInfo::~CIPTCInfo() { EndRun(); }

// Returns false when there is nothing to edit: no view, a start item that cannot be updated, or no
// record. The selection is used only if it has at least two cells and contains startItem;
// otherwise all cells are taken. With 3, 7 and 9 selected and a start at 7 the run covers these
// three at index 1; with only 7 selected it covers the whole sheet.
bool CIPTCInfo::BeginRun(CSKDoc* document, ContactSheetViewRef view, CItemViewer* itemViewer, uint32_t startItem) {
  m_document = document;
  m_contactSheetView = view;
  m_itemViewer = itemViewer;
  m_currentItem = startItem;

  std::vector<unsigned long> cells;
  if (view) view->SelectedCellsInSortedOrder(&cells);
  if (view && (cells.size() < 2 || std::find(cells.begin(), cells.end(), startItem) == cells.end()))
    view->AllCellsInSortedOrder(&cells);
  m_items.clear();
  KIVPrefs& prefs = KIVPrefs::Of(m_settings);
  for (unsigned long cell : cells)
    if (SKDoc_ItemCanUpdateIPTC(&prefs, document, static_cast<uint32_t>(cell)))
      m_items.push_back(static_cast<uint32_t>(cell));
  // The search runs on the filtered list, because m_currentIndex counts updatable photos and not
  // cells.
  const auto found = std::find(m_items.begin(), m_items.end(), startItem);
  if (found == m_items.end()) return false;
  m_currentIndex = static_cast<unsigned>(found - m_items.begin());

  // An earlier run has to end before m_currentRecord is saved below; otherwise m_savedRecord would
  // point to that run's record, which is then disposed of.
  EndRun();
  m_runRecord = IPTCNewRecord();
  if (!m_runRecord) return false;
  m_savedRecord = m_currentRecord;
  m_currentRecord = m_runRecord;
  m_modal.result = 0;
  return true;
}

// Puts the former record back before disposing of the run's own, so m_currentRecord does not point
// to a disposed record. Without a run record the call does nothing.
void CIPTCInfo::EndRun() {
  if (!m_runRecord) return;
  m_currentRecord = m_savedRecord;
  m_savedRecord = nullptr;
  IPTCDisposeRecord(&m_runRecord);
}

// Returns 0 if the run could not begin, otherwise the runner's result. Without an installed runner
// it returns 2, the same value Cancel gives.
int CIPTCInfo::RunOnSelection(CSKDoc* document, ContactSheetViewRef view, CItemViewer* itemViewer,
                              uint32_t startItem) {
  if (!BeginRun(document, view, itemViewer, startItem)) return 0;
  int result = 2;
  if (IPTCDialogWindowRunner runner = GetIPTCDialogWindowRunner())
    result = runner(*this, false);
  else
    SKLog("RunIPTCInfoDialog: no IPTC Info window is installed; nothing shown");
  // Takes the photo out of the preview while the run still exists; 0xFFFFFFFF is the value the
  // other methods test for as no item.
  m_currentPhoto.SetItem(nullptr, 0xFFFFFFFFu);
  EndRun();
  return result;
}

bool CIPTCInfo::OnInitDialog() {
  CSequence::ClearUsed(nullptr);
  CIPTCBaseDialog::OnInitDialog();
  if (m_settings.general.synchColorClassAndUrgency) m_urgencyStatic.shown = false;
  m_firstFocus = &m_captionEdit;

  m_encodingCombo.items.clear();
  for (int i = 0; i < IPTCGetEncodingCount(); ++i) m_encodingCombo.items.push_back(IPTCGetEncodingDisplayName(i));
  m_readEncoding = DefaultReadEncoding(m_settings);
  m_encodingCombo.SetCurSel(IPTCFindEncoding(m_readEncoding));
  // Encoding 0 is the one used when the Unicode box is ticked, so the box starts ticked if the
  // settings already write that encoding.
  m_outputUnicodeCheckbox.SetCheck(DefaultWriteEncoding(m_settings) == IPTCGetEncodingName(0));

  m_currentPhoto.interactive = true;
  // The photo must be loaded before UpdateNavigationButtons, which reads the m_canUpdate set here.
  LoadCurrentPhoto();
  m_timerRunning = true;
  UpdateNavigationButtons();
  m_uploadButtonTitle = m_saveUploadAndAdvanceButton.title;
  if (!m_settings.accessibility.enableSaveUploadAndNextButton) m_saveUploadAndAdvanceButton.shown = false;
  // Follows the Windows rule for this handler: false says that the dialog has chosen the first
  // focus itself.
  return m_firstFocus == nullptr;
}

void CIPTCInfo::OnDestroy() { m_timerRunning = false; }

// Leaves the result in m_modal, 1 from OK and 2 from Cancel.
void CIPTCInfo::EndDialog(int result) {
  m_timerRunning = false;
  m_modal.result = result;
}

void CIPTCInfo::OnTimer(uintptr_t id) {
  CIPTCBaseDialog::OnTimer(id);
  UpdateModifierTitles();
  // Playback ends by itself, without a call to this dialog, so the Stop button follows it by
  // polling.
  m_stopButton.enabled = AsyncSoundPlayer::IsPlaying();
}

void CIPTCInfo::UpdateControlStates() { CIPTCBaseDialog::UpdateControlStates(); }

// Clears out first, so a caller gets null and not an older photo's info when there is no document
// or current item.
void CIPTCInfo::GetCurrentImageInfo(std::shared_ptr<KIVImageInfoRec>& out) {
  out.reset();
  if (m_document && m_currentItem != 0xFFFFFFFFu) SKDoc_ItemImageInfoPtr(&m_kivPrefs, m_document, m_currentItem, out);
}

bool CIPTCInfo::PerformWrap() const { return m_itemViewer && m_itemViewer->PerformWrap(); }

// ---- Loading, saving, moving ----

void CIPTCInfo::LoadCurrentPhoto() {
  // Starts from an empty record, so a photo that cannot be updated does not show the previous
  // photo's texts.
  m_currentRecord->clearRecord();
  m_canUpdate = SKDoc_ItemCanUpdateIPTC(&KIVPrefs::Of(m_settings), m_document, m_currentItem);
  if (m_canUpdate) {
    std::shared_ptr<KIVImageInfoRec> info;
    GetCurrentImageInfo(info);
    if (info && KIVGetLocalImageInfo(info.get()) && DiskUtils::CanModifyPath(info->GetFolderPath())) {
      KIVResetImageInfo(info.get());
      KIVDisposeImageIPTC(info.get());
    }
    if (!SKDoc_LoadItemIntoIPTCRec(&m_kivPrefs, m_document, m_currentItem, m_currentRecord)) {
      Ask(kIPTCReadCaptionError, kIPTCBoxOK);
      // Saving the empty record would replace the file's metadata with the few fields typed.
      m_currentRecord->clearRecord();
      m_canUpdate = false;
    }
  }
  m_windowTitle = "IPTC Info for " + SKDoc_ItemName(m_document, m_currentItem);
  // Mode 0 also fills in the present time for a photo without a date.
  SetFieldsFromRecord(m_currentRecord, 0);
  // Comes after the controls are set: if the settings start with a computed date, m_dateValue
  // would otherwise still hold the previous photo's date when the user goes back to entry 0.
  IPTCGetDateCreated(m_currentRecord, m_dateValue);
  m_okButton.enabled = m_canUpdate;
  m_mustSave = false;
  m_fieldsCleared = false;
}

// Collects into a copy, so asking does not alter the current record. A computed date, such as the
// current one, nearly always differs from the photo's; if it is the only difference it does not
// count here and raises no question. SaveCurrentPhoto does not make this exception and writes it.
bool CIPTCInfo::HasChanges() {
  IPTCRec copy(*m_currentRecord);
  bool changed = false, dateOnly = false;
  GetFieldsIntoRecord(&copy, changed, dateOnly);
  if (changed && dateOnly && m_dateCombo.GetCurSel() != 0) return false;
  return changed;
}

// Decides prefs.iptcWriteEncoding for this save; false means the user cancelled and nothing may be
// written. Encoding 0 is used when the Unicode box is ticked or no IIM will be written. Otherwise
// the encoding from the settings is used, and the user is asked only if the text does not survive
// the round trip through it.
bool CIPTCInfo::ChooseWriteEncoding(IPTCRec* record, KIVImageInfoRec* info, KIVPrefs& prefs) {
  bool writesIIM = false;
  // If the query fails, the photo is treated as one without IIM to write.
  if (KIVWillUpdateIPTC(&prefs, info, &writesIIM) != 0) writesIIM = false;
  if (!m_outputUnicodeCheckbox.GetCheck() && writesIIM) {
    const std::string writeEncoding = DefaultWriteEncoding(m_settings);
    prefs.iptcWriteEncoding = writeEncoding;
    if (writeEncoding == IPTCGetEncodingName(0)) return true;
    if (record->validateRoundTripEncoding(writeEncoding, DefaultReadEncoding(m_settings))) {
      record->isUTF8 = false;
      return true;
    }
    switch (Ask(kIPTCUnicodeQuestion, kIPTCBoxYesNoCancel)) {
      case kIPTCAnswerYes:
        // Ticking the box makes the answer hold for the following photos of this run as well.
        m_outputUnicodeCheckbox.SetCheck(1);
        prefs.iptcWriteEncoding = IPTCGetEncodingName(0);
        return true;
      // The user accepts the encoding from the settings although some characters may not survive
      // it.
      case kIPTCAnswerNo: return true;
      // Keeps the photo marked for saving, so the next attempt does not stop at the test for
      // unchanged fields.
      default: m_mustSave = true; return false;
    }
  }
  prefs.iptcWriteEncoding = IPTCGetEncodingName(0);
  return true;
}

// True means the caller may go on, which includes a photo that cannot be updated and one without
// changes. False keeps the dialog on the photo. All work is done on a copy, so after a failure
// m_currentRecord still holds the loaded state and the next attempt compares against it.
bool CIPTCInfo::SaveCurrentPhoto() {
  if (!m_canUpdate) return true;
  bool changed = false, dateOnly = false;
  IPTCRec edited(*m_currentRecord);
  GetFieldsIntoRecord(&edited, changed, dateOnly);
  if (!changed && !m_fieldsCleared && !m_mustSave) return true;

  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  // Without image info or write access nothing would be written: never report a save.
  if (!info || !IPTCCanWritePhoto(info->GetFullPath())) {
    Ask(kIPTCSaveError, kIPTCBoxOK);
    m_mustSave = true;
    ++m_failedSaves;
    return false;
  }
  // Variables are expanded first, so code replacement also sees the text they produce. Both run
  // before the encoding and length checks, which have to judge the final text.
  ExpandVariablesInIPTCRecord(&m_kivPrefs, nullptr, info.get(), &edited);
  CodeReplacement::ReplaceCodesInIPTCRecord(&edited);

  // A copy, so the encoding chosen for this photo does not change the dialog's own preferences.
  KIVPrefs prefs = m_kivPrefs;
  if (!IsFixedLayoutForm() && !ChooseWriteEncoding(&edited, info.get(), prefs)) return false;
  if (!ConfirmIIMCuts(*m_currentRecord, edited, prefs, info->GetFullPath())) {
    m_mustSave = true;
    return false;
  }
  if (!IsFixedLayoutForm()) {
    // These three are taken from the image info at the time of the save, not from the record
    // loaded earlier.
    edited.colorClassText = std::to_string(info->colorClass);
    edited.ratingText = std::to_string(info->rating);
    edited.tagText = info->tag ? "1" : "0";
  }
  std::string why;
  if (!SKDoc_SaveItemIPTCRecord(&prefs, m_document, m_currentItem, &edited, &why)) {
    // The joined message is a temporary that lives until the end of this statement, so its c_str()
    // is valid throughout the call.
    Ask(why.empty() ? kIPTCSaveError : (std::string(kIPTCSaveError) + "\n" + why).c_str(), kIPTCBoxOK);
    m_mustSave = true;
    ++m_failedSaves;
    return false;
  }
  // The number goes only to a photo that was written.
  if (CSequence::AdvanceIfUsed(nullptr, true)) CSequence::SaveGlobalSequence();
  // From here on the written record is what later edits are compared with.
  m_currentRecord->copy(edited);
  m_mustSave = false;
  m_fieldsCleared = false;
  return true;
}

// Must run after the load, since both Save buttons depend on m_canUpdate. With three photos, index
// 2 and no wrapping, 2 + 1 >= 3 makes this the last one: Next is off and Previous on. With
// wrapping both stay on, but a single photo has neither.
void CIPTCInfo::UpdateNavigationButtons() {
  const bool several = m_items.size() >= 2;
  const bool wrap = PerformWrap();
  const bool last = m_currentIndex + 1 >= m_items.size();
  m_pasteButton.enabled = HaveIPTCSnapshots();
  m_prevButton.enabled = several && (wrap || m_currentIndex != 0);
  m_nextButton.enabled = several && (wrap || !last);
  m_saveAndPrevButton.enabled = m_prevButton.enabled && m_canUpdate;
  m_saveAndNextButton.enabled = m_nextButton.enabled && m_canUpdate;
  const bool sounds = SKDoc_ItemHasSound(&m_kivPrefs, m_document, m_currentItem);
  m_playButton.enabled = AsyncSoundPlayer::IsInitialized() && sounds;
  m_deleteButton.enabled = sounds;
  m_currentPhoto.SetItem(m_document, m_currentItem);
}

void CIPTCInfo::SelectCurrentEncoding() {
  // An encoding that is not in the list gives a negative index, and the combo keeps its selection.
  const int index = IPTCFindEncoding(m_readEncoding);
  if (index >= 0) m_encodingCombo.SetCurSel(index);
}

// The index must be below m_items.size(); there is no check here. An encoding picked for the
// previous photo is dropped in favour of the one from the settings.
void CIPTCInfo::MoveTo(unsigned index) {
  m_readEncoding = DefaultReadEncoding(m_settings);
  SelectCurrentEncoding();
  m_currentIndex = index;
  m_currentItem = m_items[index];
  if (m_itemViewer) m_itemViewer->MakeItemVisible(m_currentItem);
  StopSounds();
  LoadCurrentPhoto();
  UpdateNavigationButtons();
  // If the settings start at entry 0, loading resets the combo but not the enabled state of the
  // controls. This call makes date and time editable again after a photo that was left on a
  // computed date.
  if (!IsFixedLayoutForm()) OnChangeDateCombo();
}

// At index 0 wrapping leads to the last photo, 2 of three; without it the index stays 0 and the
// same photo is loaded again.
void CIPTCInfo::GoPrevious() {
  if (m_items.empty()) return;
  unsigned index = m_currentIndex;
  if (index > 0)
    --index;
  else if (PerformWrap())
    index = static_cast<unsigned>(m_items.size() - 1);
  MoveTo(index);
}

void CIPTCInfo::GoNext() {
  if (m_items.empty()) return;
  unsigned index = m_currentIndex + 1;
  // The last photo without wrapping is loaded again, which is what happens after saving and
  // uploading it.
  if (index >= m_items.size()) index = PerformWrap() ? 0 : static_cast<unsigned>(m_items.size() - 1);
  MoveTo(index);
}

bool CIPTCInfo::SaveBeforeMoveIfWanted() {
  if (!HasChanges()) return true;
  // Any answer but Yes lets the move go on, and the reload then discards the edits. After Yes, a
  // failed save stops the move.
  if (Ask(kIPTCChangesQuestion, kIPTCBoxYesNo) != kIPTCAnswerYes) return true;
  return SaveCurrentPhoto();
}

void CIPTCInfo::OnBnClickedIptcPrevButton() {
  if (m_prevButton.enabled && SaveBeforeMoveIfWanted()) GoPrevious();
}

void CIPTCInfo::OnBnClickedIptcNextButton() {
  if (m_nextButton.enabled && SaveBeforeMoveIfWanted()) GoNext();
}

void CIPTCInfo::OnBnClickedIptcSavePrevButton() {
  if (m_saveAndPrevButton.enabled && SaveCurrentPhoto()) GoPrevious();
}

void CIPTCInfo::OnBnClickedIptcSaveNextButton() {
  if (m_saveAndNextButton.enabled && SaveCurrentPhoto()) GoNext();
}

void CIPTCInfo::OnBnClickedIptcSaveUploadAndAdvanceButton() {
  if (!m_saveUploadAndAdvanceButton.shown || !m_saveUploadAndAdvanceButton.enabled) return;
  // Option: the selection's upload settings only, nothing saved or sent.
  if (AppUtils::IsOptionKeyDown()) {
    GetContactSheetCommandServices().FileUpload(m_contactSheetView, 0xFFFFFFFFu, "", false, true);
    return;
  }
  if (!SaveCurrentPhoto()) return;
  // The upload has to be requested before GoNext, which changes m_currentItem. It is also
  // requested when there was nothing to save, because SaveCurrentPhoto returns true then.
  GetContactSheetCommandServices().FileUpload(m_contactSheetView, m_currentItem, "", true, false);
  GoNext();
}

void CIPTCInfo::OnBnClickedOk() {
  // With Option held the button evaluates and the dialog stays open, with nothing saved.
  if (AppUtils::IsOptionKeyDown()) {
    Evaluate();
    return;
  }
  if (!SaveCurrentPhoto()) return;
  EndDialog(1);
}

void CIPTCInfo::OnBnClickedCancel() {
  if (HasChanges()) {
    const int answer = Ask(kIPTCChangesQuestion, kIPTCBoxYesNoCancel);
    if (answer == kIPTCAnswerCancel) return;
    if (answer == kIPTCAnswerYes) {
      // Yes takes the path of OK, so a failed save leaves the dialog open.
      OnBnClickedOk();
      return;
    }
  }
  CSequence::AdvanceIfUsed(nullptr, false);
  EndDialog(2);
}

// Acts on the document at once and is not part of the edited record, so Cancel does not take it
// back.
void CIPTCInfo::ToggleCurrentTag() {
  if (!m_document || m_currentItem == 0xFFFFFFFFu) return;
  SKDoc_SetItemTag(&m_kivPrefs, m_document, m_currentItem, !SKDoc_ItemTag(&m_kivPrefs, m_document, m_currentItem));
}

// ---- Sounds ----

void CIPTCInfo::PlaySounds() {
  StopSounds();
  if (!SKDoc_ItemHasSound(&m_kivPrefs, m_document, m_currentItem)) return;
  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  int16_t count = 0;
  if (!info || KIVCountSounds(&m_kivPrefs, info.get(), &count) != 0) return;
  // Sounds are numbered from 1. One whose file name cannot be found is skipped, and playback
  // starts once after all the others are loaded.
  for (int16_t n = 1; n <= count; ++n) {
    std::string path;
    if (KIVGetNthSoundFileName(info.get(), n, path) == 0) AsyncSoundPlayer::LoadSound(path);
  }
  AsyncSoundPlayer::PlaySound();
}

void CIPTCInfo::StopSounds() { AsyncSoundPlayer::StopSound(); }

// ---- Dates ----

void CIPTCInfo::SetDateControls(const VTDateTime& date) {
  m_timeControl.value = date;
  m_timeControl.hasDate = true;
  VTDateTime dateOnly = date;
  // The date control gets midnight and the time control the full value: 2020-05-04 13:07:09 is
  // split into 2020-05-04 00:00:00 and 13:07:09, which DateFromControls joins again.
  dateOnly.hour = dateOnly.minute = dateOnly.second = 0;
  dateOnly.hasFraction = false;
  m_dateControl.value = dateOnly;
  m_dateControl.hasDate = true;
}

// Zone and fraction are not taken over; GetFieldsIntoRecord puts the photo's zone back.
VTDateTime CIPTCInfo::DateFromControls() const {
  VTDateTime value;
  value.year = m_dateControl.value.year;
  value.month = m_dateControl.value.month;
  value.day = m_dateControl.value.day;
  value.hour = m_timeControl.value.hour;
  value.minute = m_timeControl.value.minute;
  value.second = m_timeControl.value.second;
  return value;
}

void CIPTCInfo::SetFieldsFromRecord(const IPTCRec* record, int mode) {
  CIPTCBaseDialog::SetFieldsFromRecord(record, mode);
  // Bit 4 of the mode leaves the date controls and the combo as they are.
  if (mode & 4) return;
  const int d = IsFixedLayoutForm() ? 0 : InitialDateMode(m_settings);
  m_dateCombo.SetCurSel(d);
  // Set before OnChangeDateCombo is called, so that it does not take the old control contents for
  // a typed date and store them in m_dateValue.
  m_dateMode = d;
  m_dateDefaulted = false;
  if (d != 0) {
    OnChangeDateCombo();
    return;
  }
  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  VTDateTime date;
  if (IPTCPhotoDate(info.get(), record, date)) {
    // In mode 2 the date is taken over only if the record's flag for this field is set; otherwise
    // the shown date stays.
    if ((mode & ~4) != 2 || IPTCGetFieldFlag(record, kIPTCDateCreated, 0)) SetDateControls(date);
  } else if ((mode & ~4) == 0) {
    // The exact value is remembered so that GetFieldsIntoRecord can tell an untouched default from
    // a date the user typed.
    m_defaultedDate = Now();
    m_dateDefaulted = true;
    SetDateControls(m_defaultedDate);
  }
}

// A photo dated 10:20:30.25 +02:00 and left alone reads back as 10:20:30, counts as equal and
// keeps its stored form. Changed to 10:21:30, it sets changed, regains +02:00 and is written
// without the fraction.
void CIPTCInfo::GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateOnlyChanged) {
  CIPTCBaseDialog::GetFieldsIntoRecord(record, changed, dateOnlyChanged);
  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  VTDateTime value = DateFromControls();
  VTDateTime photo;
  const bool hasDate = IPTCPhotoDate(info.get(), record, photo);
  // The "now" shown for a photo without a date is no edit and is never written.
  if (!hasDate && m_dateDefaulted && m_dateCombo.GetCurSel() == 0 && SameDateTime(value, m_defaultedDate)) return;
  if (!SameDateTime(value, photo)) {
    // Set only if the base found no change, so both flags together mean that nothing but the date
    // differs. HasChanges relies on this.
    if (!changed) dateOnlyChanged = true;
    changed = true;
  } else if (hasDate && m_dateCombo.GetCurSel() == 0) {
    // The photo's date as shown is no edit: the record keeps it whole (its fraction,
    // zone, a date without time, or no date of its own).
    return;
  }
  // The controls show no zone, so without this step editing the time would lose it.
  if (photo.hasZone) {
    value.hasZone = true;
    value.zoneHours = photo.zoneHours;
    value.zoneMinutes = photo.zoneMinutes;
  }
  // A photo's date without a time gets none from a time field the user left empty.
  if (hasDate && photo.dateOnly && m_timeControl.value.dateOnly && m_dateCombo.GetCurSel() == 0 &&
      value.hour == photo.hour && value.minute == photo.minute && value.second == photo.second)
    value.dateOnly = true;
  IPTCSetDateCreated(record, value);
}

void CIPTCInfo::ShowFileDate(KIVImageInfoRec* info) {
  // Without image info the controls keep what they show.
  if (!info) return;
  VTDateTime date;
  int64_t t = 0;
  VTDateTime file = info->fileDate;
  if (file.ToTime(t))
    date.SetFromTime(t);
  else
    date = file;
  SetDateControls(date);
}

// Choosing the current, capture or file date shows a computed value and locks the controls. A
// typed 2019-01-02 goes into m_dateValue when entry 0 is left, and comes back when it is chosen
// again.
void CIPTCInfo::OnChangeDateCombo() {
  const int index = m_dateCombo.GetCurSel();
  // No selection: date, mode and enabled state stay as they are.
  if (index < 0) return;
  if (m_dateMode == 0) {
    m_dateValue = DateFromControls();
    m_dateValue.hasZone = false;
  }
  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  const bool enabled = index == 0;
  m_dateControl.enabled = m_timeControl.enabled = enabled;
  switch (index) {
    case 0:
      // If entry 0 was already active, the controls hold the user's date and are left alone.
      if (m_dateMode != 0) SetDateControls(m_dateValue);
      break;
    case 1: SetDateControls(Now()); break;
    case 2:
      if (info) SetDateControls(info->captureDate);
      break;
    default: ShowFileDate(info.get()); break;
  }
  // Must come last, because the tests above need the mode that was active before.
  m_dateMode = index;
}

// ---- Text encoding ----

void CIPTCInfo::OnChangeEncodingCombo() {
  if (HasChanges() && Ask(kIPTCReloadQuestion, kIPTCBoxYesNoCancel) != kIPTCAnswerYes) {
    // Puts the combo back to the encoding still in use, since the selection has already changed on
    // screen.
    SelectCurrentEncoding();
    return;
  }
  const int index = m_encodingCombo.GetCurSel();
  if (index < 0) return;
  const std::string name = IPTCGetEncodingName(index);
  KIVPrefs prefs = m_kivPrefs;
  prefs.iptcReadEncoding = name;
  prefs.iptcGuessReadEncoding = false;  // the user's choice, not a default
  // Flushed before the load so that the item is read again with the chosen encoding.
  SKDoc_FlushItemIPTCRec(&prefs, m_document, m_currentItem);
  // Read into a separate record, so a failure leaves the current record and the fields as they
  // were.
  IPTCRec reread;
  if (!SKDoc_LoadItemIntoIPTCRec(&prefs, m_document, m_currentItem, &reread)) {
    Ask(kIPTCReadEncodingError, kIPTCBoxOK);
    SelectCurrentEncoding();
    return;
  }
  m_currentRecord->copy(reread);
  SetFieldsFromRecord(m_currentRecord, 0);
  // Asks only if the box is not ticked and the text just read would not survive the write encoding
  // from the settings.
  if (!m_outputUnicodeCheckbox.GetCheck() &&
      !m_currentRecord->validateRoundTripEncoding(DefaultWriteEncoding(m_settings), DefaultReadEncoding(m_settings)) &&
      Ask(kIPTCUnicodeQuestion, kIPTCBoxYesNo) == kIPTCAnswerYes)
    m_outputUnicodeCheckbox.SetCheck(1);
  // Flushes again with the dialog's own preferences, so the trial encoding is not left behind in
  // the document's record.
  SKDoc_FlushItemIPTCRec(&m_kivPrefs, m_document, m_currentItem);
  // Stored only after success; until then the error paths use the old name to restore the combo.
  m_readEncoding = name;
}
