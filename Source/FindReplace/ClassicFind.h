// The classic Find and Find and Replace panels: their fixed field boxes and the
// flags behind them, the enabling rules, snapshots, and the runs, which go over
// the photos of a sheet on the main thread (the progress bar is the only
// feedback). The panels' widgets live in the GTK layer; everything a run or a
// control state depends on is here so it can run without a window. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "FindReplace/FindRuns.h"

class FindItems;
struct FindSettings;
struct GeneralSettings;
class SettingsStore;
class XMLDocument;

struct ClassicFindBox {
  const char* key;   // snapshot key, also the widget's name
  uint16_t field;    // IPTC identifier (0x8001... for XMP-only fields)
  uint8_t index;     // the supplemental category's number, else 0
  int flag;          // n of "FindIPTCInfoFlag" n
  bool inReplace;    // the Find and Replace panel has the box
  bool military;     // left out of every step while MilitaryMode is on
};

inline constexpr int kClassicFindBoxCount = 36;
// In table order (flags ascending but for the country code).
extern const ClassicFindBox kClassicFindBoxes[kClassicFindBoxCount];
// The table index of a key; -1 when none.
int ClassicFindBoxIndex(const std::string& key);
inline constexpr int kClassicCountryCodeBox = 21;
inline constexpr int kClassicUrgencyBox = 19;

struct ClassicFindPanelState {
  std::string findText;
  std::string replaceText;     // the replace panel only
  int32_t findType = 0;        // the Find panel only; 1: every word
  int32_t findInWhat = 0;      // 1: all photos, else the selection
  bool findFilenames = false;
  bool findIPTCData = true;
  bool caseSensitive = false;
  bool countryCodeWanted = false;  // the replace panel's remembered choice
  bool boxes[kClassicFindBoxCount] = {};
};

// Whether the box takes part in the panel under the mode.
bool ClassicBoxIncluded(int box, bool replacePanel, bool military);

// The shared settings into a fresh panel: options, texts and each included box
// from its flag (flag 24 also gives the replace panel's wanted country code).
void LoadClassicPanelState(const FindSettings& find, ClassicFindPanelState& state, bool replacePanel, bool military);
// What a run stores into `find`: the Find panel its type, scope, options, text and
// flags; the replace panel its scope, case, both texts and flags, never flag 19,
// FindType, FindFilenames or FindIPTCData. Flags 21-23 and 25 belong to no box.
void StoreClassicFindSettings(FindSettings& find, const ClassicFindPanelState& state, bool military);
void StoreClassicReplaceSettings(FindSettings& find, const ClassicFindPanelState& state, bool military);

// Enabling of a panel. `possible`: the scope is all photos, there is no sheet, or
// the sheet has a selected photo. A box the mode leaves out is neither enabled nor
// disabled (leave its widget alone).
struct ClassicControlStates {
  enum BoxState : uint8_t { kLeave, kEnabled, kDisabled };
  BoxState boxes[kClassicFindBoxCount] = {};
  bool allNoneEnabled = true;
  bool actionEnabled = false;
};
// Find panel: the field boxes follow the IPTC-data box; the country-code box is
// disabled (its tick kept) unless the find text has 3 bytes.
ClassicControlStates ClassicFindControlStates(const ClassicFindPanelState& state, bool military, bool possible);
// Replace panel: the country-code box is usable only when both texts have 3 bytes;
// then it takes the wanted tick, otherwise it is unticked. Changes `state`.
ClassicControlStates ClassicReplaceControlStates(ClassicFindPanelState& state, bool military, bool possible);
// All or None: every included box, and the wanted country code of the replace panel.
void SetAllClassicBoxes(ClassicFindPanelState& state, bool replacePanel, bool military, bool on);

inline constexpr char kClassicFindSnapshotFolder[] = "FindPanelSettings";
inline constexpr char kClassicFindReplaceSnapshotFolder[] = "FindReplacePanelSettings";
// Every box is saved and loaded whatever the mode.
void SaveClassicFindSnapshot(XMLDocument& document, const ClassicFindPanelState& state, bool replacePanel);
// False (state untouched) unless the root names the panel's snapshots; texts
// missing become empty, values missing or not integers stay.
bool LoadClassicFindSnapshot(XMLDocument& document, ClassicFindPanelState& state, bool replacePanel);

// The run's progress after each photo, 0 to 100, and 0 again at the end.
using ClassicProgress = std::function<void(int percent)>;
int ClassicProgressPercent(size_t index, size_t count);

struct ClassicFindOutcome {
  bool ran = false;
  std::vector<uint32_t> matches;
  int32_t firstMatch = -1;
};
// The matches among `cells` in their order; a file-name match loads no record.
ClassicFindOutcome ClassicFindInItems(FindItems& items, const std::vector<uint32_t>& cells,
                                      const ClassicFindPanelState& state, bool military,
                                      const ClassicProgress& progress);

struct ClassicReplaceOutcome {
  bool ran = false;
  long photosChanged = 0;
  long occurrences = 0;
  std::vector<uint32_t> failed;  // photos whose record could not be saved
  std::string report;
};
extern const char kClassicSaveFailedMessage[];
// Every ticked field of each photo; a changed record is written once. A failed
// write shows the save message for that photo, and neither it nor its
// replacements are counted.
ClassicReplaceOutcome ClassicReplaceInItems(FindItems& items, const std::vector<uint32_t>& cells,
                                            const ClassicFindPanelState& state, bool military,
                                            const ClassicProgress& progress, const FindMessageSink& sink);

// Over the sheet: the scope check, the search query paused, the busy counter and
// the cache workers held for the length of the run. Find makes the matches the
// selection and scrolls to the first; Replace keeps the selection, reports and
// redraws.
ClassicFindOutcome RunClassicFind(ContactSheetViewRef view, const ClassicFindPanelState& state, bool military,
                                  const ClassicProgress& progress, const FindMessageSink& sink = {});
ClassicReplaceOutcome RunClassicFindReplace(ContactSheetViewRef view, const ClassicFindPanelState& state,
                                            bool military, const ClassicProgress& progress,
                                            const FindMessageSink& sink = {});

// Whether Find and Find and Replace open the classic panels (UseClassicIPTC or
// MilitaryMode on in `settings`).
bool UseClassicFindPanels(const SettingsStore& settings);
bool ClassicFindMilitaryMode(const GeneralSettings& settings);
