/*
 * Searches the file names and IPTC fields of a contact sheet's photos, or replaces text in the
 * fields, as directed by the tick boxes of two panels. One table describes the boxes, and its row
 * index ties together panel state, stored settings, snapshots and runs. State is loaded from
 * settings or a snapshot, the control-state functions decide what may be ticked and started, and
 * the run functions take a scope of cells from the view and hold the document still around the
 * item loops. Those loops reach photos only through FindItems and know nothing of the view.
 */
#include "FindReplace/ClassicFind.h"

#include <cstring>
#include <exception>

#include "Browser/ContactSheetGridModel.h"
#include "Document/SKDocAccess.h"
#include "FindReplace/FindMatching.h"
#include "FindReplace/FindPanelSettings.h"
#include "FindReplace/FindRunSupport.h"
#include "FindReplace/FindWorkers.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/XMLDocument.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesFind.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"

// The row number is the box number used by ClassicFindPanelState::boxes and both order lists
// below, so inserting or moving a row renumbers them all. The fourth column is a separate number,
// the slot in FindSettings::fieldFlags: the country code is row 21 but slot 24. The three
// supplemental category rows share one field and differ only in the index, 1 to 3. The last two
// columns are inReplace and military; urgency alone is kept out of the replace panel.
const ClassicFindBox kClassicFindBoxes[kClassicFindBoxCount] = {
    {"FindCityCheck", 0x25A, 0, 0, true, false},
    {"FindStateCheck", 0x25F, 0, 1, true, false},
    {"FindCountryCheck", 0x265, 0, 2, true, false},
    {"FindObjectNameCheck", 0x205, 0, 3, true, false},
    {"FindCategoryCheck", 0x20F, 0, 4, true, false},
    {"FindSuppCat1Check", 0x214, 1, 5, true, false},
    {"FindSuppCat2Check", 0x214, 2, 6, true, false},
    {"FindSuppCat3Check", 0x214, 3, 7, true, false},
    {"FindKeywordsCheck", 0x219, 0, 8, true, false},
    {"FindEditStatusCheck", 0x207, 0, 9, true, true},
    {"FindPhotographerCheck", 0x250, 0, 10, true, false},
    {"FindTitleCheck", 0x255, 0, 11, true, false},
    {"FindCreditCheck", 0x26E, 0, 12, true, false},
    {"FindSourceCheck", 0x273, 0, 13, true, false},
    {"FindCaptionCheck", 0x278, 0, 14, true, false},
    {"FindCaptionWritersCheck", 0x27A, 0, 15, true, false},
    {"FindHeadlineCheck", 0x269, 0, 16, true, false},
    {"FindSpecialInstructionsCheck", 0x228, 0, 17, true, false},
    {"FindTransmissionReferenceCheck", 0x267, 0, 18, true, false},
    {"FindUrgencyCheck", 0x20A, 0, 19, false, false},
    {"FindCopyrightCheck", 0x274, 0, 20, true, true},
    {"FindCountryCodeCheck", 0x264, 0, 24, true, false},
    {"FindLocationCheck", 0x25C, 0, 26, true, true},
    {"FindIPTCSceneCheck", 0x8001, 0, 27, true, true},
    {"FindIPTCSubjectCheck", 0x8002, 0, 28, true, true},
    {"FindIntellectualGenreCheck", 0x8003, 0, 29, true, true},
    {"FindUsageTermsCheck", 0x8004, 0, 30, true, true},
    {"FindContactAddressCheck", 0x8005, 0, 31, true, true},
    {"FindContactCityCheck", 0x8006, 0, 32, true, true},
    {"FindContactStateCheck", 0x8007, 0, 33, true, true},
    {"FindContactZipCheck", 0x8008, 0, 34, true, true},
    {"FindContactCountryCheck", 0x8009, 0, 35, true, true},
    {"FindContactEmailsCheck", 0x800A, 0, 36, true, true},
    {"FindContactPhonesCheck", 0x800B, 0, 37, true, true},
    {"FindContactWebUrlsCheck", 0x800C, 0, 38, true, true},
    {"FindCopyrightUrlCheck", 0x800D, 0, 39, true, true},
};

namespace {

// The order a run visits the boxes: the record's main fields, then those the
// military forms leave out.
const int kRunOrder[] = {0,  1,  2,  21, 3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                         19, 9,  20, 35, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
// The order of a snapshot's elements.
const int kSnapshotOrder[] = {0,  22, 1,  2,  21, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                              16, 17, 18, 19, 20, 35, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
// These check only the length. A new row needs its number added once to each list; a number given
// twice in place of another would still compile.
static_assert(sizeof kRunOrder / sizeof kRunOrder[0] == kClassicFindBoxCount);
static_assert(sizeof kSnapshotOrder / sizeof kSnapshotOrder[0] == kClassicFindBoxCount);

// Owns one IPTC record for the length of a scope, so it is disposed of on every way out,
// exceptions included. Copying is deleted because two holders would dispose of the same record.
struct RecordHolder {
  IPTCRec* record = IPTCNewRecord();
  ~RecordHolder() { IPTCDisposeRecord(&record); }
  RecordHolder() = default;
  RecordHolder(const RecordHolder&) = delete;
  RecordHolder& operator=(const RecordHolder&) = delete;
};

const char* RootName(bool replacePanel) { return replacePanel ? "FindReplacePanelSettings" : "FindPanelSettings"; }

// Seeds the read with the current value, so the flag stays as it is when the reader leaves the
// number untouched. Any number but 0 reads as true.
void ReadBool(XMLDocument& document, xmlNodePtr root, const char* name, bool& value) {
  int32_t read = value ? 1 : 0;
  ReadFindSnapshotInt(document, root, name, read);
  value = read != 0;
}

// Writes just the flags of boxes the panel shows. The slots of the others keep their stored value,
// so saving in military mode does not lose the ticks of the fields hidden there.
void StoreBoxFlags(FindSettings& find, const ClassicFindPanelState& state, bool replacePanel, bool military) {
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (ClassicBoxIncluded(box, replacePanel, military))
      find.fieldFlags[kClassicFindBoxes[box].flag] = state.boxes[box] ? 1 : 0;
}

// Counts bytes, not letters: "USA" passes and "US" does not, and a letter stored in several bytes
// counts as several.
bool ThreeBytes(const std::string& text) { return text.size() == 3; }

void Report(const ClassicProgress& progress, int percent) {
  if (progress) progress(percent);
}

}  // namespace

int ClassicFindBoxIndex(const std::string& key) {
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (key == kClassicFindBoxes[box].key) return box;
  return -1;
}

bool ClassicBoxIncluded(int box, bool replacePanel, bool military) {
  if (box < 0 || box >= kClassicFindBoxCount) return false;
  const ClassicFindBox& entry = kClassicFindBoxes[box];
  if (replacePanel && !entry.inReplace) return false;
  return !(military && entry.military);
}

// Boxes that are not included keep whatever the state already held. The find type is loaded for
// the find panel only, the replacement text for the replace panel only.
void LoadClassicPanelState(const FindSettings& find, ClassicFindPanelState& state, bool replacePanel, bool military) {
  if (!replacePanel) state.findType = find.findType;
  state.findInWhat = find.findWhat;
  state.findFilenames = find.findFilenames;
  state.findIPTCData = find.findIPTCData;
  state.caseSensitive = find.caseSensitive;
  state.findText = find.findString;
  if (replacePanel) state.replaceText = find.replaceString;
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (ClassicBoxIncluded(box, replacePanel, military))
      state.boxes[box] = find.fieldFlags[kClassicFindBoxes[box].flag] != 0;
  // The stored tick is also kept as a wish, because ClassicReplaceControlStates clears the box
  // itself while the texts are not three bytes long.
  if (replacePanel) state.countryCodeWanted = find.fieldFlags[24] != 0;
}

void StoreClassicFindSettings(FindSettings& find, const ClassicFindPanelState& state, bool military) {
  find.findType = state.findType;
  find.findWhat = state.findInWhat;
  find.findFilenames = state.findFilenames;
  find.findIPTCData = state.findIPTCData;
  find.caseSensitive = state.caseSensitive;
  find.findString = state.findText;
  StoreBoxFlags(find, state, false, military);
}

// Leaves the find type and the file name and IPTC switches as stored, since they are set from the
// find panel.
void StoreClassicReplaceSettings(FindSettings& find, const ClassicFindPanelState& state, bool military) {
  find.findWhat = state.findInWhat;
  find.caseSensitive = state.caseSensitive;
  find.findString = state.findText;
  find.replaceString = state.replaceText;
  StoreBoxFlags(find, state, true, military);
}

// Leaves the state alone: a country code tick stays set while its box is disabled, but is not
// counted. With only that box ticked and file names off, the text "USA" enables the action and
// "US" disables it.
ClassicControlStates ClassicFindControlStates(const ClassicFindPanelState& state, bool military, bool possible) {
  ClassicControlStates states;
  const auto enabled = state.findIPTCData ? ClassicControlStates::kEnabled : ClassicControlStates::kDisabled;
  states.allNoneEnabled = state.findIPTCData;
  int ticked = 0;
  for (int box = 0; box < kClassicFindBoxCount; ++box) {
    if (!ClassicBoxIncluded(box, false, military)) continue;
    states.boxes[box] = enabled;
    if (box == kClassicCountryCodeBox && !ThreeBytes(state.findText))
      states.boxes[box] = ClassicControlStates::kDisabled;
    if (state.boxes[box] && states.boxes[box] == ClassicControlStates::kEnabled) ++ticked;
  }
  // A file name search needs no ticked field, whereas an IPTC search needs at least one that is
  // enabled.
  states.actionEnabled = possible && (state.findFilenames || (state.findIPTCData && ticked > 0));
  return states;
}

// Unlike the find version this one changes the state, so call it again whenever either text
// changes. Going from "USA" to "US" clears the country code tick; completing the three letters
// again brings it back if countryCodeWanted is set.
ClassicControlStates ClassicReplaceControlStates(ClassicFindPanelState& state, bool military, bool possible) {
  ClassicControlStates states;
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (ClassicBoxIncluded(box, true, military)) states.boxes[box] = ClassicControlStates::kEnabled;
  if (ThreeBytes(state.findText) && ThreeBytes(state.replaceText)) {
    if (state.countryCodeWanted) state.boxes[kClassicCountryCodeBox] = true;
  } else {
    states.boxes[kClassicCountryCodeBox] = ClassicControlStates::kDisabled;
    state.boxes[kClassicCountryCodeBox] = false;
  }
  // Counted after the country code box has been settled, so a tick just cleared cannot enable the
  // action.
  int ticked = 0;
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (ClassicBoxIncluded(box, true, military) && state.boxes[box]) ++ticked;
  states.actionEnabled = possible && ticked > 0;
  return states;
}

void SetAllClassicBoxes(ClassicFindPanelState& state, bool replacePanel, bool military, bool on) {
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (ClassicBoxIncluded(box, replacePanel, military)) state.boxes[box] = on;
  // Without this, clearing all boxes would leave the old wish behind, and the next pair of
  // three-letter texts would tick the country code again.
  if (replacePanel) state.countryCodeWanted = on;
}

// Military mode plays no part here: boxes it hides are written too, and the run leaves them out
// later.
void SaveClassicFindSnapshot(XMLDocument& document, const ClassicFindPanelState& state, bool replacePanel) {
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement(RootName(replacePanel));
  document.AddTextChild(root, "FindString", state.findText);
  if (replacePanel) document.AddTextChild(root, "ReplaceString", state.replaceText);
  else document.AddIntChild(root, "FindTypeCombo", state.findType);
  document.AddIntChild(root, "FindInWhatCombo", state.findInWhat);
  document.AddIntChild(root, "FindFilenamesCheck", state.findFilenames ? 1 : 0);
  document.AddIntChild(root, "FindIPTCDataCheck", state.findIPTCData ? 1 : 0);
  document.AddIntChild(root, "FindCaseSensitiveCheck", state.caseSensitive ? 1 : 0);
  for (int box : kSnapshotOrder)
    if (!replacePanel || kClassicFindBoxes[box].inReplace)
      document.AddIntChild(root, kClassicFindBoxes[box].key, state.boxes[box] ? 1 : 0);
}

bool LoadClassicFindSnapshot(XMLDocument& document, ClassicFindPanelState& state, bool replacePanel) {
  xmlNodePtr root = document.GetRootElement();
  // The root name tells the two kinds of snapshot apart, so a find snapshot is refused by the
  // replace panel and the reverse. The state is untouched when this returns false.
  if (!root || document.GetNodeName(root) != RootName(replacePanel)) return false;
  state.findText = ReadFindSnapshotText(document, root, "FindString");
  if (replacePanel) state.replaceText = ReadFindSnapshotText(document, root, "ReplaceString");
  else ReadFindSnapshotInt(document, root, "FindTypeCombo", state.findType);
  ReadFindSnapshotInt(document, root, "FindInWhatCombo", state.findInWhat);
  ReadBool(document, root, "FindFilenamesCheck", state.findFilenames);
  ReadBool(document, root, "FindIPTCDataCheck", state.findIPTCData);
  ReadBool(document, root, "FindCaseSensitiveCheck", state.caseSensitive);
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (!replacePanel || kClassicFindBoxes[box].inReplace)
      ReadBool(document, root, kClassicFindBoxes[box].key, state.boxes[box]);
  return true;
}

int ClassicProgressPercent(size_t index, size_t count) { return FindPercentComplete(index, count); }

// Goes through the cells in the order given and lists each matching one. The file name is tried
// first, and a hit there saves loading the record; otherwise the first matching field ends the
// search of that photo.
ClassicFindOutcome ClassicFindInItems(FindItems& items, const std::vector<uint32_t>& cells,
                                      const ClassicFindPanelState& state, bool military,
                                      const ClassicProgress& progress) {
  ClassicFindOutcome outcome;
  outcome.ran = true;
  const FindSearchTerms terms = PrepareSearchTerms(state.findText, state.caseSensitive, state.findType);
  // The country code is searched only with a three-letter text.
  const bool countryCode = ThreeBytes(state.findText);
  try {
    for (size_t i = 0; i < cells.size(); ++i) {
      const uint32_t cell = cells[i];
      bool match = state.findFilenames && MatchText(terms, items.ItemName(cell), true);
      if (!match && state.findIPTCData) {
        // A fresh record for each photo, so no field of the one before can be matched. A photo
        // whose record does not load counts as no match.
        RecordHolder holder;
        if (holder.record && items.LoadRecord(cell, holder.record)) {
          for (int box : kRunOrder) {
            if (!state.boxes[box] || !ClassicBoxIncluded(box, false, military)) continue;
            if (box == kClassicCountryCodeBox && !countryCode) continue;
            const ClassicFindBox& entry = kClassicFindBoxes[box];
            std::string text;
            if (IPTCGetDataSet(holder.record, entry.field, entry.index, true, text) && MatchText(terms, text, false)) {
              match = true;
              break;
            }
          }
        }
      }
      if (match) {
        if (outcome.firstMatch < 0) outcome.firstMatch = static_cast<int32_t>(cell);
        outcome.matches.push_back(cell);
      }
      Report(progress, ClassicProgressPercent(i, cells.size()));
    }
  } catch (const std::exception& e) {
    // The try block surrounds the whole loop, so an exception ends the run, but matches found
    // before it are still returned.
    SKLog("Unexpected exception in CFindDialog::OnBnClickedFind(): %s", e.what());
  }
  Report(progress, 0);
  return outcome;
}

const char kClassicSaveFailedMessage[] = "Error: Unable to save IPTC info.";

// Makes all changes to one photo in its record in memory, then saves once. Two hits in the caption
// and one in the headline add 3 occurrences and 1 changed photo; if the save fails they add
// nothing and the cell goes into failed, while the run carries on with the next photo.
ClassicReplaceOutcome ClassicReplaceInItems(FindItems& items, const std::vector<uint32_t>& cells,
                                            const ClassicFindPanelState& state, bool military,
                                            const ClassicProgress& progress, const FindMessageSink& sink) {
  ClassicReplaceOutcome outcome;
  outcome.ran = true;
  // Country codes change only from one three-letter code to another.
  const bool countryCode = ThreeBytes(state.findText) && ThreeBytes(state.replaceText);
  try {
    for (size_t i = 0; i < cells.size(); ++i) {
      const uint32_t cell = cells[i];
      RecordHolder holder;
      if (holder.record && items.LoadRecord(cell, holder.record)) {
        long occurrences = 0;
        for (int box : kRunOrder) {
          if (!state.boxes[box] || !ClassicBoxIncluded(box, true, military)) continue;
          if (box == kClassicCountryCodeBox && !countryCode) continue;
          const ClassicFindBox& entry = kClassicFindBoxes[box];
          std::string text;
          if (!IPTCGetDataSet(holder.record, entry.field, entry.index, true, text)) continue;
          const int count = ReplaceAllInText(text, state.findText, state.replaceText, state.caseSensitive);
          // Hits count only when the record accepted the new text, so a photo with no accepted
          // change is never saved.
          if (count > 0 && IPTCSetDataSet(holder.record, entry.field, entry.index, text)) occurrences += count;
        }
        if (occurrences > 0) {
          // Only what reached the file is counted.
          if (items.SaveRecord(cell, holder.record)) {
            ++outcome.photosChanged;
            outcome.occurrences += occurrences;
          } else {
            outcome.failed.push_back(cell);
            FindRunSupport::Show(sink, kClassicSaveFailedMessage);
          }
        }
      }
      Report(progress, ClassicProgressPercent(i, cells.size()));
    }
  } catch (const std::exception& e) {
    // Photos saved before the exception stay changed and stay in the counts.
    SKLog("Unexpected exception in CFindAndReplaceDialog::OnBnClickedReplace(): %s", e.what());
  }
  Report(progress, 0);
  return outcome;
}

namespace {

// The sheet's search query paused and the busy counter raised for a run.
struct RunHold {
  CSKDoc* document;
  explicit RunHold(CSKDoc* doc) : document(doc) {
    SKDoc_PauseSpotlightSearchQuery(document);
    AppUtils::SetBusy(true);
  }
  // Undoes the constructor in reverse order, so the query resumes only after this hold on the busy
  // counter is released.
  ~RunHold() {
    AppUtils::SetBusy(false);
    SKDoc_ResumeSpotlightSearchQuery(document);
  }
  RunHold(const RunHold&) = delete;
  RunHold& operator=(const RunHold&) = delete;
};

}  // namespace

// If no scope can be taken, the outcome goes back without `ran` having been set, and the view is
// not touched.
ClassicFindOutcome RunClassicFind(ContactSheetViewRef view, const ClassicFindPanelState& state, bool military,
                                  const ClassicProgress& progress, const FindMessageSink& sink) {
  ClassicFindOutcome outcome;
  FindRunSupport::Scope scope;
  if (!FindRunSupport::TakeScope(view, state.findInWhat, sink, scope)) return outcome;
  {
    // The inner block ends before the view scrolls; leaving it drops the items, the cache
    // suspension and the hold, in that order.
    RunHold hold(scope.document);
    FindRunSupport::CacheSuspension suspension;
    // The cells were already collected by TakeScope, so clearing the selection here does not
    // shrink the search. The matches become the new selection afterwards.
    FindRunSupport::Deselect(scope);
    DocumentFindItems items(scope.document);
    outcome = ClassicFindInItems(items, scope.cells, state, military, progress);
    FindRunSupport::Select(view, scope, outcome.matches);
  }
  // firstMatch is negative when nothing matched, and must be turned into kGridNoCell before the
  // cast to unsigned.
  view->SetTopLeftCellAndUpdate(outcome.firstMatch < 0 ? kGridNoCell : static_cast<uint32_t>(outcome.firstMatch));
  return outcome;
}

ClassicReplaceOutcome RunClassicFindReplace(ContactSheetViewRef view, const ClassicFindPanelState& state,
                                            bool military, const ClassicProgress& progress,
                                            const FindMessageSink& sink) {
  ClassicReplaceOutcome outcome;
  FindRunSupport::Scope scope;
  if (!FindRunSupport::TakeScope(view, state.findInWhat, sink, scope)) return outcome;
  {
    RunHold hold(scope.document);
    FindRunSupport::CacheSuspension suspension;
    DocumentFindItems items(scope.document);
    outcome = ClassicReplaceInItems(items, scope.cells, state, military, progress, sink);
  }
  // Set after the loop's outcome has been assigned, which would otherwise overwrite it. Its
  // figures cover only photos that were saved.
  outcome.report = FindReplaceReport(outcome.occurrences, outcome.photosChanged);
  FindRunSupport::Show(sink, outcome.report);
  view->UpdateAll();
  return outcome;
}

bool ClassicFindMilitaryMode(const GeneralSettings& settings) { return settings.militaryMode; }

// Military mode brings up the classic panels even when the accessibility setting is off.
bool UseClassicFindPanels(const SettingsStore& settings) {
  return settings.accessibility.useClassicIPTC || ClassicFindMilitaryMode(settings.general);
}
