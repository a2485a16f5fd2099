/*
 * Moves a metadata template between an IPTC record and the pad's controls, and decides which
 * fields will be applied. A static row table drives it: box vectors run parallel to the table, and
 * handlers find their box by the row's identifier text. OnInitDialog picks the working record,
 * fills the controls from it and keeps a snapshot, and edits then tick apply boxes. OK reads the
 * controls back into the record, while Cancel reads them into a copy of the snapshot to see
 * whether anything changed. The launcher at the end picks the pad class and hands it to the
 * installed window runner.
 */
#include "IPTCDialogs/CIPTCStationeryPad.h"

#include <cstring>

#include "Browser/ContactSheetGridModel.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "IPTCDialogs/IPTCDialogWindowHook.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "Variables/CSequence.h"

namespace {

using M = IPTCPadMerge;
using R = IPTCPadRowKind;

// Builds the table in three runs: 1-59, the group labels 60-79, then 80-89. A row's index is its
// number less one throughout (row 80 is at index 79), and the box vectors share that index. The
// identifiers are lookup keys as well as texts: Tick, ApplyBox and the editor matching compare
// them exactly, so a renamed row needs the same change at each use.
std::vector<IPTCPadRow> BuildRows() {
  std::vector<IPTCPadRow> rows = {
      {1, "Description/Caption", 0x0278, 0, M::CaptionPopup, R::Field},
      {2, "Description Writers", 0x027A, 0, M::Box, R::Field},
      {3, "Headline", 0x0269, 0, M::None, R::Field},
      {4, "Keywords", 0x0219, 0, M::Box, R::Field},
      {5, "Title/Object Name", 0x0205, 0, M::None, R::Field},
      {6, "Job ID/Trans Ref", 0x0267, 0, M::None, R::Field},
      {7, "Edit Status", 0x0207, 0, M::None, R::Field},
      {8, "Category", 0x020F, 0, M::None, R::Field},
      {9, "Supp Cat 1", 0x0214, 1, M::None, R::Field},
      {10, "Supp Cat 2", 0x0214, 2, M::None, R::Field},
      {11, "Supp Cat 3", 0x0214, 3, M::None, R::Field},
      {12, "IPTC Scene", 0x8001, 0, M::None, R::Field},
      {13, "IPTC Subject Code", 0x8002, 0, M::None, R::Field},
      {14, "Intellectual Genre", 0x8003, 0, M::None, R::Field},
      {15, "Rights Usage Terms", 0x8004, 0, M::None, R::Field},
      {16, "Special Instructions", 0x0228, 0, M::None, R::Field},
      {17, "Urgency", 0x020A, 0, M::None, R::Field},
      {18, "Color Class", 0, 0, M::None, R::ColorClass},
      {19, "Rating", 0, 0, M::None, R::Rating},
      {20, "Tag", 0, 0, M::None, R::Tag},
      {21, "City", 0x025A, 0, M::None, R::Field},
      {22, "Location", 0x025C, 0, M::None, R::Field},
      {23, "State/Province", 0x025F, 0, M::None, R::Field},
      {24, "Country", 0x0265, 0, M::None, R::Field},
      {25, "ISO Country Code", 0x0264, 0, M::None, R::Field},
      {26, "Date", 0x0237, 0, M::None, R::Date},
      {27, "Creator/Photographer", 0x0250, 0, M::None, R::Field},
      {28, "Creator's Job Title", 0x0255, 0, M::None, R::Field},
      {29, "Credit", 0x026E, 0, M::None, R::Field},
      {30, "Source", 0x0273, 0, M::None, R::Field},
      {31, "Copyright", 0x0274, 0, M::None, R::Field},
      {32, "Copyright URL", 0x800D, 0, M::None, R::Field},
      {33, "Contact Address", 0x8005, 0, M::None, R::Field},
      {34, "Contact City", 0x8006, 0, M::None, R::Field},
      {35, "Contact State", 0x8007, 0, M::None, R::Field},
      {36, "Contact Zip", 0x8008, 0, M::None, R::Field},
      {37, "Contact Country", 0x8009, 0, M::None, R::Field},
      {38, "Contact Emails", 0x800A, 0, M::None, R::Field},
      {39, "Contact Phones", 0x800B, 0, M::None, R::Field},
      {40, "Contact Web URLs", 0x800C, 0, M::None, R::Field},
      {41, "Persons shown", 0x800E, 0, M::None, R::Field},
      {42, "Featured Org. Name", 0x8011, 0, M::None, R::Field},
      {43, "Featured Org. Code", 0x8012, 0, M::None, R::Field},
      {44, "Event", 0x8013, 0, M::None, R::Field},
      {45, "Additional Model Info", 0x8014, 0, M::None, R::Field},
      {46, "Model Ages", 0x8015, 0, M::None, R::Field},
      {47, "Model Age Disclosure", 0x8016, 0, M::None, R::Field},
      {48, "Model Release Status", 0x8018, 0, M::None, R::Field},
      {49, "Model Release IDs", 0x8017, 0, M::None, R::Field},
      {50, "Image Creators", 0x8019, 0, M::Box, R::Field},
      {51, "Copyright Owners", 0x801A, 0, M::Box, R::Field},
      {52, "Property Release Status", 0x801D, 0, M::None, R::Field},
      {53, "Property Release IDs", 0x801C, 0, M::None, R::Field},
      {54, "Image Supplier Name", 0x801E, 0, M::None, R::Field},
      {55, "Image Supplier ID", 0x801F, 0, M::None, R::Field},
      {56, "Supplier's Image ID", 0x8020, 0, M::None, R::Field},
      {57, "Image Registry Entries", 0x8021, 0, M::Box, R::Field},
      {58, "Max. Image Dimensions", 0x8022, 0, M::None, R::Field},
      {59, "Digital Source Type", 0x8023, 0, M::None, R::Field},
  };
  // IPTCPadRow keeps a bare pointer to its identifier, so these must be texts that outlive the
  // table; labels built in a temporary std::string would leave the rows dangling.
  static const char* const kGroupLabels[20] = {
      "Group Label 1",  "Group Label 2",  "Group Label 3",  "Group Label 4",  "Group Label 5",
      "Group Label 6",  "Group Label 7",  "Group Label 8",  "Group Label 9",  "Group Label 10",
      "Group Label 11", "Group Label 12", "Group Label 13", "Group Label 14", "Group Label 15",
      "Group Label 16", "Group Label 17", "Group Label 18", "Group Label 19", "Group Label 20"};
  for (int i = 0; i < 20; ++i) rows.push_back({60 + i, kGroupLabels[i], 0, 0, M::None, R::GroupLabel});
  const std::vector<IPTCPadRow> tail = {
      {80, "Location Created", 0x800F, 0, M::None, R::Field},
      {81, "Location Shown", 0x8010, 0, M::Box, R::Field},
      {82, "Artwork or Object", 0x8024, 0, M::Box, R::Field},
      {83, "Personality", 0x8025, 0, M::None, R::Field},
      {84, "Composition", 0x8026, 0, M::None, R::Field},
      {85, "Image Rank", 0x802B, 0, M::None, R::Field},
      {86, "Call for Image", 0x802C, 0, M::None, R::Field},
      {87, "Exclusive Coverage", 0x802D, 0, M::None, R::Field},
      {88, "Routing Destinations", 0x8028, 0, M::None, R::Field},
      {89, "Routing Exclusions", 0x802A, 0, M::None, R::Field},
  };
  rows.insert(rows.end(), tail.begin(), tail.end());
  return rows;
}

// Edit Status, Copyright and Copyright URL keep their boxes in military mode.
bool MilitaryKept(const IPTCPadRow& row, const GeneralSettings& settings) {
  // For these rows both the load and the store loop skip the row, so the flags in the record stay
  // as they were whatever the box shows.
  return settings.militaryMode && (row.field == 0x0207 || row.field == 0x0274 || row.field == 0x800D);
}

// The popup index of a colour class, rating or tag text: its digit within the
// value range, 0 for empty text, else the evaluate item.
int ChoiceIndex(const std::string& text, int last, int evaluate) {
  // With the rating's limits (last 5, evaluate 6), "3" gives 3, while "7", "10" and a variable
  // text all give 6. Empty text and "0" both give 0.
  if (text.empty()) return 0;
  if (text.size() == 1 && text[0] >= '0' && text[0] - '0' <= last) return text[0] - '0';
  return evaluate;
}

VTDateTime Now() {
  VTDateTime now;
  now.SetToNow();
  return now;
}

}  // namespace

// Built on first use and unchanged afterwards, so row indexes and references into it stay valid
// for the life of the process.
const std::vector<IPTCPadRow>& IPTCStationeryPadRows() {
  static const std::vector<IPTCPadRow> rows = BuildRows();
  return rows;
}

// Sizes the box vectors to the table, fills the popups whose items are fixed, and maps each editor
// to its row. The colour class popup is filled in OnInitDialog instead, because its names come
// from GetColorClassName.
CIPTCStationeryPad::CIPTCStationeryPad(SettingsStore& settings) : CIPTCBaseDialog(settings) {
  m_title = "IPTC Stationery Pad";
  const auto& rows = IPTCStationeryPadRows();
  m_applyBoxes.resize(rows.size());
  m_mergeBoxes.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    m_applyBoxes[i].title = rows[i].identifier;
    m_applyBoxes[i].shown = rows[i].kind != R::GroupLabel;
    m_mergeBoxes[i].title = "Merge";
    m_mergeBoxes[i].shown = rows[i].merge == M::Box;
  }
  // The position in the list is the stored captionMergeStyle value, so the order of these items
  // must not change. A new pad starts at 1, replace.
  m_captionMergeCombo.SetItems({"Insert Before Existing", "Replace Existing", "Append After Existing"});
  m_captionMergeCombo.SetCurSel(1);
  // An item's position equals its digit, and "Evaluate:" comes straight after the last one: index
  // 6 here, 2 for the tag. SetFieldsFromRecord passes the same numbers to ChoiceIndex.
  m_ratingCombo.SetItems({"0: No Rating", "1: *", "2: **", "3: ***", "4: ****", "5: *****", "Evaluate:"});
  m_tagCombo.SetItems({"0: Untagged", "1: Tagged", "Evaluate:"});
  // The positions are the applyDateType values that ApplyDateMode switches on: 0 the date below, 1
  // today, 2 capture date, 3 file date.
  m_dateCombo.SetItems({"Use Date Below", "Use Today's Date", "Use Capture Date", "Use File Date"});
  m_dateCombo.SetCurSel(0);
  m_applyToSelectedButton.title = "Apply to Selected";
  m_sequenceButton.title = "Seqn...";

  // Which row an editor's typing ticks.
  for (size_t i = 0; i < rows.size(); ++i) {
    // Pairs hold addresses of this object's own editors, so they mean nothing for another pad
    // object. Table fields without an editor are passed over.
    for (const IPTCDialogFieldRow& field : IPTCDialogFieldTable())
      if (field.edit && std::strcmp(field.identifier, rows[i].identifier) == 0)
        m_editorRows.emplace_back(&Edit(field), static_cast<int>(i));
    const std::string id = rows[i].identifier;
    // Several editors may share one row: width and height both tick Max. Image Dimensions, and the
    // six location parts all tick Location Created.
    if (id == "Max. Image Dimensions") {
      m_editorRows.emplace_back(&m_maxImageWidthEdit, static_cast<int>(i));
      m_editorRows.emplace_back(&m_maxImageHeightEdit, static_cast<int>(i));
    } else if (id == "Location Created") {
      for (const CIPTCEditField* e : {&m_sublocationEdit, &m_locationCityEdit, &m_locationStateEdit,
                                      &m_locationCountryEdit, &m_locationCountryCodeEdit, &m_locationWorldRegionEdit})
        m_editorRows.emplace_back(e, static_cast<int>(i));
    } else if (rows[i].kind == R::ColorClass) {
      m_editorRows.emplace_back(&m_colorClassEval, static_cast<int>(i));
    } else if (rows[i].kind == R::Rating) {
      m_editorRows.emplace_back(&m_ratingEval, static_cast<int>(i));
    } else if (rows[i].kind == R::Tag) {
      m_editorRows.emplace_back(&m_tagEval, static_cast<int>(i));
    }
  }
}

// Group labels have a slot in m_applyBoxes only to keep the indexes aligned; asking for one gives
// null.
CIPTCCheckField* CIPTCStationeryPad::ApplyBox(const std::string& identifier) {
  const auto& rows = IPTCStationeryPadRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (identifier == rows[i].identifier && rows[i].kind != R::GroupLabel) return &m_applyBoxes[i];
  return nullptr;
}

// Only rows with a merge box answer. The caption merges through its popup, so its identifier gives
// null here.
CIPTCCheckField* CIPTCStationeryPad::MergeBox(const std::string& identifier) {
  const auto& rows = IPTCStationeryPadRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (identifier == rows[i].identifier && rows[i].merge == M::Box) return &m_mergeBoxes[i];
  return nullptr;
}

// An identifier that matches no row is ignored silently, so a misspelt one shows up only as a box
// that never ticks.
void CIPTCStationeryPad::Tick(const char* identifier) {
  if (CIPTCCheckField* box = ApplyBox(identifier)) box->SetCheck(1);
}

// Answers the first row registered for the editor, or -1 for an editor that belongs to no row.
int CIPTCStationeryPad::RowOf(const CIPTCEditField* editor) const {
  for (const auto& [edit, row] : m_editorRows)
    if (edit == editor) return row;
  return -1;
}

// The order matters: the popup items and m_currentRecord must be in place before
// SetFieldsFromRecord, which selects items and writes through m_currentRecord, and the snapshot
// can only be taken once the controls are filled.
bool CIPTCStationeryPad::OnInitDialog() {
  CIPTCBaseDialog::OnInitDialog();
  m_firstFocus = &m_captionEdit;
  std::vector<std::string> classes = {"0: No Color Class"};
  // Names 1 to 8 follow item 0, which puts "Evaluate:" at index 9, the value SetFieldsFromRecord
  // passes for this popup.
  for (int i = 1; i <= 8; ++i) classes.push_back(std::to_string(i) + ": " + GetColorClassName(i));
  classes.push_back("Evaluate:");
  m_colorClassCombo.SetItems(classes);
  // Only the visibility changes. The hidden Urgency box still carries its flag from the record and
  // back again.
  if (m_settings.general.synchColorClassAndUrgency) {
    m_urgencyCombobox.shown = false;
    if (CIPTCCheckField* box = ApplyBox("Urgency")) box->shown = false;
  }
  m_applyToSelectedButton.enabled =
      m_contactSheetView && m_contactSheetView->CalcNumItemsSelected() > 0;
  // A caller's record is edited in place and the stored pad is not read at all.
  if (m_externalRecord) {
    m_currentRecord = m_externalRecord;
  } else {
    m_currentRecord = m_record;
    // An unreadable pad opens blank rather than half-filled.
    if (!IPTC_XMP_Utils::LoadStationeryPad(&m_kivPrefs, m_record)) m_record->clearRecord();
  }
  SetFieldsFromRecord(m_currentRecord, 0);
  // Cancel asks only about what the user changed: a pad shows more than its record
  // holds (today's date when it has none, or in the today mode).
  m_shownRecord = *m_currentRecord;
  // Reading the controls into the snapshot at once absorbs the differences that filling them made;
  // the two flags are thrown away. Cancel then finds only what was edited later.
  bool changed = false, dateChanged = false;
  GetFieldsIntoRecord(&m_shownRecord, changed, dateChanged);
  m_timerRunning = true;
  // False, since a first-focus control was set above; as in an MFC dialog, that tells the window
  // not to choose the focus itself.
  return m_firstFocus == nullptr;
}

void CIPTCStationeryPad::OnTimer(uintptr_t id) {
  CIPTCBaseDialog::OnTimer(id);
  const bool option = AppUtils::IsOptionKeyDown();
  // Acts only when the key goes down or up, so the titles are not rewritten on each tick.
  // m_optionKeyDown remembers the last state seen.
  if (option && !m_optionKeyDown) {
    m_optionKeyDown = true;
    m_clearButtonTitle = "Options";
    m_sequenceButton.title = "Reset";
  } else if (!option && m_optionKeyDown) {
    m_optionKeyDown = false;
    m_clearButtonTitle = "Clear";
    m_sequenceButton.title = "Seqn...";
  }
}

void CIPTCStationeryPad::OnDestroy() { m_timerRunning = false; }

// Only records the answer, 1 for OK or 2 for Cancel, and stops the timer. The pad object lives on,
// which lets Apply to Selected go on using its record afterwards.
void CIPTCStationeryPad::EndDialog(int result) {
  m_timerRunning = false;
  m_modal.result = result;
}

// The evaluate editors depend on whether their popups are shown, so they are updated after the
// base has run.
void CIPTCStationeryPad::UpdateControlStates() {
  CIPTCBaseDialog::UpdateControlStates();
  UpdateColorClassEval();
  UpdateRatingEval();
  UpdateTagEval();
}

// ---- Field exchange ----

void CIPTCStationeryPad::SetFieldsFromRecord(const IPTCRec* record, int mode) {
  // `record` is const, so the flag is cleared through m_currentRecord, and only when both are the
  // same object. GetFieldsIntoRecord clears it again on the way back.
  if (record == m_currentRecord) IPTCSetFieldFlag(m_currentRecord, 0, kIPTCTimeCreated, 0);
  CIPTCBaseDialog::SetFieldsFromRecord(record, mode);
  const auto& rows = IPTCStationeryPadRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const IPTCPadRow& row = rows[i];
    // Colour class, rating and tag have no field identifier; their apply state is a bool in the
    // record and is handled by the table of choices below.
    if (row.kind != R::Field && row.kind != R::Date) continue;
    if (MilitaryKept(row, m_settings.general)) continue;
    m_applyBoxes[i].SetCheck(IPTCGetFieldFlag(record, row.field, row.entry));
    if (row.merge == M::Box) m_mergeBoxes[i].SetCheck(IPTCGetMergeFlag(record, row.field, row.entry));
  }
  m_captionMergeCombo.SetCurSel(static_cast<int>(record->captionMergeStyle));

  struct Choice {
    const std::string& text;
    bool apply;
    CIPTCComboField& combo;
    CIPTCEditField& eval;
    const char* id;
    int last, evaluate;
  };
  const Choice choices[] = {
      {record->colorClassText, record->applyColorClass, m_colorClassCombo, m_colorClassEval, "Color Class", 8, 9},
      {record->ratingText, record->applyRating, m_ratingCombo, m_ratingEval, "Rating", 5, 6},
      {record->tagText, record->applyTag, m_tagCombo, m_tagEval, "Tag", 1, 2},
  };
  // The editor receives the text even when it is a plain digit and the editor is hidden: rating
  // "3" selects item 3 and also puts "3" in the editor. ApplyBox is used without a null check, so
  // each id has to match a row identifier exactly.
  for (const Choice& c : choices) {
    c.eval.text = c.text;
    c.combo.SetCurSel(ChoiceIndex(c.text, c.last, c.evaluate));
    ApplyBox(c.id)->SetCheck(c.apply);
  }
  UpdateColorClassEval();
  UpdateRatingEval();
  UpdateTagEval();

  // The bit 4 of `mode` leaves the date control and the date popup as they are.
  if (!(mode & 4)) {
    VTDateTime date;
    IPTCGetDateCreatedDateOnly(record, date);
    int dateMode = static_cast<int>(record->applyDateType);
    // This preference overrides both the date and the mode of the record. The working record is
    // updated too, so ApplyDateMode below finds mode 1 as the previous one and does not treat the
    // load as a switch away from mode 0.
    if (m_settings.iptcXmp.alwaysUseTodaysDate) {
      date.SetToToday();
      date.hour = date.minute = date.second = 0;
      dateMode = 1;
      if (record == m_currentRecord) {
        m_currentRecord->applyDateType = 1;
        IPTCSetDateCreatedDateOnly(m_currentRecord, date);
      }
    }
    const int m = mode & ~4;
    // In mode 2 a valid date is shown only if the record flags it; otherwise the control keeps its
    // date. A missing date becomes today only in mode 0, and then with "Use Date Below" selected.
    if (IsValidDate(date)) {
      if (m != 2 || IPTCGetFieldFlag(record, kIPTCDateCreated, 0)) {
        m_dateControl.value = date;
        m_dateControl.hasDate = true;
      }
    } else if (m == 0) {
      m_dateControl.value = Now();
      m_dateControl.value.hour = m_dateControl.value.minute = m_dateControl.value.second = 0;
      m_dateControl.hasDate = true;
      dateMode = 0;
    }
    // The popup must be set first, because ApplyDateMode takes the new mode from it.
    m_dateCombo.SetCurSel(dateMode);
    ApplyDateMode();
  }
  // Seeds m_dateValue with the date now in the control. A pad that opens in mode 2 on a dated
  // record therefore has that date ready when the user turns to "Use Date Below". Whether anything
  // differed is of no interest here.
  bool changed = false, dateChanged = false;
  GetDateIntoRecord(m_dateValue, m_currentRecord, changed, dateChanged);
}

// Writes the controls into `record` and raises `changed` for differences it meets on the way. The
// lines here never lower the flag, so callers start with false.
void CIPTCStationeryPad::GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateChanged) {
  CIPTCBaseDialog::GetFieldsIntoRecord(record, changed, dateChanged);
  const auto& rows = IPTCStationeryPadRows();
  // A changed box is a change too: Cancel must not drop it without asking.
  auto store = [&](bool (*get)(const IPTCRec*, IPTCFieldID, uint8_t),
                   int (*set)(IPTCRec*, int, IPTCFieldID, uint8_t), const IPTCPadRow& row, bool value) {
    // The old flag must be read before the new one is written, or no difference could be seen.
    if (get(record, row.field, row.entry) != value) changed = true;
    set(record, value ? 1 : 0, row.field, row.entry);
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const IPTCPadRow& row = rows[i];
    if (row.kind != R::Field && row.kind != R::Date) continue;
    if (MilitaryKept(row, m_settings.general)) continue;
    // The Date row's flag is not stored here but at the end of the method, after the date itself.
    if (row.kind == R::Field) store(&IPTCGetFieldFlag, &IPTCSetFieldFlag, row, m_applyBoxes[i].GetCheck() != 0);
    if (row.merge == M::Box) store(&IPTCGetMergeFlag, &IPTCSetMergeFlag, row, m_mergeBoxes[i].GetCheck() != 0);
  }
  IPTCSetFieldFlag(record, 0, kIPTCTimeCreated, 0);
  const int captionMerge = m_captionMergeCombo.GetCurSel();
  // Without a selection the index is -1, which as a uint32_t would be stored as 4294967295; the
  // record keeps its old style instead.
  if (captionMerge >= 0) {
    if (record->captionMergeStyle != static_cast<uint32_t>(captionMerge)) changed = true;
    record->captionMergeStyle = static_cast<uint32_t>(captionMerge);
  }
  // Member pointers let one loop serve three sets of record fields.
  struct Choice {
    void (*set)(IPTCRec*, const std::string&, int, bool);
    std::string IPTCRec::*text;
    bool IPTCRec::*apply;
    const CIPTCComboField& combo;
    const CIPTCEditField& eval;
    const char* id;
  };
  const Choice choices[] = {
      {&IPTCSetColorClass, &IPTCRec::colorClassText, &IPTCRec::applyColorClass, m_colorClassCombo, m_colorClassEval,
       "Color Class"},
      {&IPTCSetRating, &IPTCRec::ratingText, &IPTCRec::applyRating, m_ratingCombo, m_ratingEval, "Rating"},
      {&IPTCSetTag, &IPTCRec::tagText, &IPTCRec::applyTag, m_tagCombo, m_tagEval, "Tag"},
  };
  for (const Choice& c : choices) {
    // With nothing selected in the popup the whole choice is skipped, its apply box included.
    if (c.combo.GetCurSel() < 0) continue;
    // Copies, not references: the setter overwrites both values, and it decides from the text and
    // the index what is stored, so a change can only be found by comparing before and after.
    const std::string oldText = record->*c.text;
    const bool oldApply = record->*c.apply;
    c.set(record, c.eval.text, c.combo.GetCurSel(), ApplyBox(c.id)->GetCheck() != 0);
    if (record->*c.text != oldText || record->*c.apply != oldApply) changed = true;
  }
  VTDateTime date;
  // Must come before the date is stored: it compares the control's day with the record's own.
  // Stored first, the two would be equal and a new date would go unnoticed.
  GetDateIntoRecord(date, record, changed, dateChanged);
  IPTCSetDateCreatedDateOnly(record, date);
  // Runs in every date mode, also while the date control is hidden.
  const bool dateApply = ApplyBox("Date")->GetCheck() != 0;
  if (IPTCGetFieldFlag(record, kIPTCDateCreated, 0) != dateApply) changed = true;
  IPTCSetFieldFlag(record, dateApply ? 1 : 0, kIPTCDateCreated, 0);
}

void CIPTCStationeryPad::GetDateIntoRecord(VTDateTime& date, IPTCRec* record, bool& changed, bool& dateChanged) {
  // Takes over year, month and day only; the other members keep the defaults of a new VTDateTime,
  // so a time in the control never reaches the record.
  date = VTDateTime();
  date.year = m_dateControl.value.year;
  date.month = m_dateControl.value.month;
  date.day = m_dateControl.value.day;
  VTDateTime own;
  IPTCPhotoDate(nullptr, record, own);
  if (own.year != date.year || own.month != date.month || own.day != date.day) {
    // dateChanged means that the date is the first difference found: if an edited caption has
    // already raised `changed`, it stays as it was.
    if (!changed) dateChanged = true;
    changed = true;
  }
  const int mode = m_dateCombo.GetCurSel();
  if (record && mode >= 0) record->applyDateType = static_cast<uint16_t>(mode);
}

// ---- Date mode ----

void CIPTCStationeryPad::ApplyDateMode() {
  const int selection = m_dateCombo.GetCurSel();
  // Must be read before GetDateIntoRecord, which writes the new selection into the same member;
  // read later, it would always equal the selection.
  const int previous = m_currentRecord->applyDateType;
  if (selection < 0) return;
  // Leaving mode 0 is the moment to save the typed date, because mode 1 overwrites the control
  // with today. Going from 0 to 1 and back to 0 thus brings the typed date back from m_dateValue.
  if (previous == 0) {
    bool changed = false, dateChanged = false;
    GetDateIntoRecord(m_dateValue, m_currentRecord, changed, dateChanged);
  }
  switch (selection) {
    case 0:
      m_dateControl.enabled = m_dateControl.shown = true;
      // Only on a return from another mode; while the mode was already 0 the control holds the
      // user's current date.
      if (previous != 0 && IsValidDate(m_dateValue)) m_dateControl.value = m_dateValue;
      break;
    case 1:
      m_dateControl.enabled = false;
      m_dateControl.shown = true;
      m_dateControl.value = Now();
      m_dateControl.value.hour = m_dateControl.value.minute = m_dateControl.value.second = 0;
      m_dateControl.hasDate = true;
      break;
    // Modes 2 and 3 take a date from the photo, so there is no single day to show. The hidden
    // control keeps its value.
    default:
      m_dateControl.enabled = false;
      m_dateControl.shown = false;
      break;
  }
  m_currentRecord->applyDateType = static_cast<uint16_t>(selection);
}

void CIPTCStationeryPad::OnChangeDateCombo() {
  // ApplyDateMode also runs while a record is being loaded and so must not tick the box itself;
  // only the user's own choice does that.
  ApplyDateMode();
  Tick("Date");
}

// ---- Buttons ----

void CIPTCStationeryPad::OnBnClickedOk() {
  bool changed = false, dateChanged = false;
  // A caller's record gets the values directly and the stored pad stays as it is. Without one, the
  // pad's own record is filled and saved to the preferences.
  if (m_externalRecord) {
    GetFieldsIntoRecord(m_externalRecord, changed, dateChanged);
  } else {
    GetFieldsIntoRecord(m_record, changed, dateChanged);
    IPTC_XMP_Utils::SaveStationeryPad(&m_kivPrefs, m_record);
  }
  EndDialog(1);
}

void CIPTCStationeryPad::OnBnClickedCancel() {
  // Works on a copy, so that neither the snapshot nor the working record takes the edits and a
  // second Cancel compares with the same starting point.
  IPTCRec copy(m_shownRecord);
  bool changed = false, dateChanged = false;
  GetFieldsIntoRecord(&copy, changed, dateChanged);
  if (changed) {
    const int answer = AppUtils::MessageBox(kIPTCChangesQuestion, kIPTCBoxYesNoCancel, 0);
    // Leaves the pad open with the controls as they are. Yes ends through OK with 1; No falls
    // through to 2.
    if (answer == kIPTCAnswerCancel) return;
    if (answer == kIPTCAnswerYes) {
      OnBnClickedOk();
      return;
    }
  }
  EndDialog(2);
}

void CIPTCStationeryPad::OnBnClickedApplyToSelected() {
  if (!m_applyToSelectedButton.enabled || !m_contactSheetView) return;
  bool changed = false, dateChanged = false;
  // The controls must be in the record before it is asked for flagged fields. After a refusal the
  // pad stays open, and Cancel still finds the edits because it compares with m_shownRecord, not
  // with this record.
  GetFieldsIntoRecord(m_currentRecord, changed, dateChanged);
  if (!IPTCHasFlaggedFields(m_currentRecord)) {
    AppUtils::MessageBox(
        "The IPTC Stationery Pad has no fields set to apply.\nPlease set some \"apply\" checkboxes and try again.",
        kIPTCBoxOK, 0);
    return;
  }
  // Stores the values and ends the pad with 1 before any photo is written, so the template is kept
  // however the writing turns out.
  OnBnClickedOk();
  ApplyStationeryToSelectedPhotos(&m_kivPrefs, nullptr, m_contactSheetView, m_currentRecord);
}

void CIPTCStationeryPad::OnBnClickedSequence(void (*showSetSequence)(CSequence* sequence)) {
  // Reads the key at the moment of the click; m_optionKeyDown is only as fresh as the last timer
  // call and serves the titles.
  if (AppUtils::IsOptionKeyDown())
    CSequence::ResetSequence(nullptr);
  else if (showSetSequence)
    showSetSequence(nullptr);
  else
    SKLog("CIPTCStationeryPad: no Set Sequence window is installed");
}

void CIPTCStationeryPad::OnFieldChanged(CIPTCEditField* editor) {
  // Emptying a field neither ticks nor unticks its box.
  if (!editor || editor->text.empty()) return;
  const int row = RowOf(editor);
  if (row >= 0) m_applyBoxes[static_cast<size_t>(row)].SetCheck(1);
}

// ---- Colour class, rating, tag ----

void CIPTCStationeryPad::OnChangeColorClassCombo() {
  Tick("Color Class");
  UpdateColorClassEval();
}
// Ticks even when the text has just been emptied, unlike OnFieldChanged.
void CIPTCStationeryPad::OnEditchangeColorClassEval() { Tick("Color Class"); }
void CIPTCStationeryPad::OnChangeRatingCombo() {
  Tick("Rating");
  UpdateRatingEval();
}
void CIPTCStationeryPad::OnEditchangeRatingEval() { Tick("Rating"); }
void CIPTCStationeryPad::OnChangeTagCombo() {
  Tick("Tag");
  UpdateTagEval();
}
void CIPTCStationeryPad::OnEditchangeTagEval() { Tick("Tag"); }

// The constant must be the index of "Evaluate:", the same 9 that SetFieldsFromRecord selects for
// text that is no digit from 0 to 8; otherwise such a text would be selected with its editor
// hidden.
void CIPTCStationeryPad::UpdateColorClassEval() {
  m_colorClassEval.shown = m_colorClassCombo.shown && m_colorClassCombo.GetCurSel() == kColorClassOtherChoice;
}
void CIPTCStationeryPad::UpdateRatingEval() {
  m_ratingEval.shown = m_ratingCombo.shown && m_ratingCombo.GetCurSel() == kRatingOtherChoice;
}
void CIPTCStationeryPad::UpdateTagEval() {
  m_tagEval.shown = m_tagCombo.shown && m_tagCombo.GetCurSel() == kTagOtherChoice;
}

// A choice in these popups ticks its row directly, whatever the item chosen. The argument is the
// row's identifier, which can differ from the handler's name, as with "Composition".
void CIPTCStationeryPad::OnChangeUrgencyCombo() { Tick("Urgency"); }
void CIPTCStationeryPad::OnChangeModelAgeDisclosureCombo() { Tick("Model Age Disclosure"); }
void CIPTCStationeryPad::OnChangeModelReleaseStatusCombo() { Tick("Model Release Status"); }
void CIPTCStationeryPad::OnChangePropertyReleaseStatusCombo() { Tick("Property Release Status"); }
void CIPTCStationeryPad::OnChangeDigitalSourceTypeCombo() { Tick("Digital Source Type"); }
void CIPTCStationeryPad::OnChangeGettyCompositionCombo() { Tick("Composition"); }
void CIPTCStationeryPad::OnChangeGettyImageRankCombo() { Tick("Image Rank"); }
void CIPTCStationeryPad::OnChangeGettyCallForImageCombo() { Tick("Call for Image"); }
void CIPTCStationeryPad::OnChangeGettyExclusiveCoverageCombo() { Tick("Exclusive Coverage"); }

// ---- Extension tables ----

void CIPTCStationeryPad::OnBnClickedAddImageCreator() {
  // The base handler changes the table; the pad only adds the tick. Deleting ticks as well, since
  // a shortened list is also an edit to apply.
  CIPTCBaseDialog::OnBnClickedAddImageCreator();
  Tick("Image Creators");
}
void CIPTCStationeryPad::OnBnClickedDelImageCreator() {
  CIPTCBaseDialog::OnBnClickedDelImageCreator();
  Tick("Image Creators");
}
void CIPTCStationeryPad::OnBnClickedAddCopyrightOwner() {
  CIPTCBaseDialog::OnBnClickedAddCopyrightOwner();
  Tick("Copyright Owners");
}
void CIPTCStationeryPad::OnBnClickedDelCopyrightOwner() {
  CIPTCBaseDialog::OnBnClickedDelCopyrightOwner();
  Tick("Copyright Owners");
}
void CIPTCStationeryPad::OnBnClickedAddImageRegistry() {
  CIPTCBaseDialog::OnBnClickedAddImageRegistry();
  Tick("Image Registry Entries");
}
void CIPTCStationeryPad::OnBnClickedDelImageRegistry() {
  CIPTCBaseDialog::OnBnClickedDelImageRegistry();
  Tick("Image Registry Entries");
}
void CIPTCStationeryPad::OnBnClickedAddLocationShown() {
  CIPTCBaseDialog::OnBnClickedAddLocationShown();
  Tick("Location Shown");
}
void CIPTCStationeryPad::OnBnClickedDelLocationShown() {
  CIPTCBaseDialog::OnBnClickedDelLocationShown();
  Tick("Location Shown");
}
void CIPTCStationeryPad::OnBnClickedAddArtOrObject() {
  CIPTCBaseDialog::OnBnClickedAddArtOrObject();
  Tick("Artwork or Object");
}
void CIPTCStationeryPad::OnBnClickedDelArtOrObject() {
  CIPTCBaseDialog::OnBnClickedDelArtOrObject();
  Tick("Artwork or Object");
}
void CIPTCStationeryPad::OnBnClickedCopyToLocation() {
  // Ticks Location Shown, not Location Created.
  CIPTCBaseDialog::OnBnClickedCopyToLocation();
  Tick("Location Shown");
}

// ---- Launcher ----

int RunIPTCStationeryPad(SettingsStore& settings, ContactSheetViewRef view, IPTCRec* record) {
  IPTCDialogWindowRunner runner = GetIPTCDialogWindowRunner();
  // Answers 2 as Cancel does, so a caller cannot tell the two apart except by the log.
  if (!runner) {
    SKLog("RunIPTCStationeryPad: no Stationery Pad window is installed; nothing shown");
    return 2;
  }
  // The view and the record have to be set before the runner starts, because OnInitDialog reads
  // both to choose the record and enable Apply to Selected.
  auto run = [&](CIPTCStationeryPad& pad) {
    pad.SetContactSheetView(view);
    pad.SetExternalRecord(record);
    return runner(pad, true);
  };
  switch (ChooseIPTCInfoForm(settings.general.militaryMode, settings.application.qwCustomFeaturesEnabled,
                             settings.accessibility.useClassicIPTC)) {
    // The pad is a local of its case and is destroyed on return, so the runner must be finished
    // with it by the time it answers.
    case IPTCInfoForm::kMilitary: {
      CIPTCStationeryPadMil pad(settings);
      return run(pad);
    }
    case IPTCInfoForm::kClassic: {
      CIPTCClassicStationeryPad pad(settings);
      return run(pad);
    }
    case IPTCInfoForm::kNewsAgency:
      // The factory may be null; then the case logs and breaks out to the common pad below.
      if (auto make = GetIPTCNewsAgencyForms().pad) {
        std::unique_ptr<CIPTCStationeryPad> pad = make(settings);
        return run(*pad);
      }
      SKLog("RunIPTCStationeryPad: the current pad stands in for the news-agency pad");
      break;
    case IPTCInfoForm::kCurrent:
      break;
  }
  // Reached for the current form and for the news-agency form without a factory; the other cases
  // have returned.
  CIPTCStationeryPad pad(settings);
  return run(pad);
}
