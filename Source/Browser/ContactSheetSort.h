// The contact sheet's sort and view filter: builds one sort record per item, sorts
// the items (Shell's method over precomputed keys, whose order of equal items is the
// one the sheet has always shown), filters them by view mode,
// colour class and rating, and merges the user's arrangement with the document's
// items. The work runs in slices: the view's sort timer calls FireSortTimer with a
// budget and the engine goes on where it stopped. The three item lists and the item
// count belong to the view; the engine writes through the references it was given.
//
// Threads: main thread only (the view's timer and event handlers).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ColorClassFilterSettings.h"
#include "Foundation/NumericSortKeyWriter.h"
#include "Foundation/StringUtils.h"

class ContactSheetSortSource;
struct ContactSheetSettings;

// Sort types: the index of the window's sort popup.
enum ContactSheetSortType : int32_t {
  kSortByCaptureTime = 0,
  kSortByModificationTime = 1,
  kSortByFilename = 2,
  kSortByColorClass = 3,
  kSortByRating = 4,
  kSortByArrangement = 5,
  kSortByFirstCustom = 6,  // 6..15: custom-sort slots 0..9
};

// View modes; 100 + n shows only the items of colour class n (0 none, 1..8).
enum ContactSheetViewType : int32_t {
  kViewAll = 0,
  kViewSelected = 1,
  kViewTagged = 2,
  kViewUntagged = 3,
  kViewColorClassNone = 100,
  kViewColorClass8 = 108,
};

// The stage of a rebuild (`m_curSortStage`).
enum ContactSheetSortStage : int32_t {
  kSortStageGettingSortData = 0,
  kSortStageSorting = 1,
  kSortStageFiltering = 2,
  kSortStageIdle = 3,
};

// The colour class of an item without one, so that such items come after class 8.
inline constexpr int32_t kNoColorClassSortValue = 999;

// The sort record of one item, as SortDataForDocumentCell answers it.
struct ContactSheetSortData {
  int32_t colorClass = kNoColorClassSortValue;
  int32_t rating = 0;
  std::string key;  // fixed-width hexadecimal time of types 0 and 1
  std::string name;
  NumericSortKey nameKey;
  std::string customPrimary;
  std::string customSecondary;
};

// A sheet's star-rating filter: the six choices (no star, 1..5) and the on/off
// flag of its settings record, read here without the bar.
struct ContactSheetRatingFilter {
  bool filterActive = true;
  bool starValues[6] = {true, true, true, true, true, true};
};
// True when the filter is off or all six ratings are shown.
bool RatingFilterAreAllActive(const ContactSheetRatingFilter& filter);
// The stored choice for the rating (clamped to 0..5); the on/off flag is not read.
bool RatingFilterIsActive(const ContactSheetRatingFilter& filter, int32_t rating);

// What the engine sorts and filters by; the grid's model sets it before each rebuild.
struct ContactSheetSortOptions {
  int32_t sortType = kSortByFilename;
  bool sortReverse = false;
  int32_t viewType = kViewAll;
  std::string primaryCustomSort;
  std::string secondaryCustomSort;
  bool secondaryCustomSortReversed = false;
  ColorClassFilterSettings colorClassFilter;
  ContactSheetRatingFilter ratingFilter;
  bool logging = false;  // the CONTACT_SHEET_SORT_LOGGING switch
};

// Sets the three custom-sort fields for the sort type from the contact-sheet
// preferences: slot type - 6 for types 6..15, else CustomSortPrimary/Secondary/
// SecondaryReversed.
void SetCustomSortForType(const ContactSheetSettings& settings, ContactSheetSortOptions& options, int32_t sortType);

// How much one firing of the sort timer may do: until a point in time (the
// program: 30 ticks of 1/60 s) or a number of work units, one per item (tests).
class ContactSheetSortBudget {
 public:
  static ContactSheetSortBudget Ticks(int ticks = 30);
  // At least one unit.
  static ContactSheetSortBudget Units(size_t units);
  // True when the budget is spent; otherwise takes one unit.
  bool Expired();

 private:
  bool m_timed = false;
  std::chrono::steady_clock::time_point m_deadline;
  size_t m_units = 0;
  size_t m_used = 0;
};

// The view's own lists, written by the engine.
struct ContactSheetItemLists {
  std::vector<uint32_t>& arrangedItems;  // `m_arrangedItems`: the user's order
  std::vector<uint32_t>& sortedItems;    // `m_sortedItems`: all items in sort order
  std::vector<uint32_t>& viewItems;      // `m_viewItems`: the items shown, in order
  uint32_t& countItems;                  // `m_countItems`
};

// What the engine tells or asks the view; every call has a do-nothing default.
class ContactSheetSortHost {
 public:
  virtual ~ContactSheetSortHost() = default;
  // English status text ("Getting Sort Data...", "Sort in progress...",
  // "Filtering..."); the view localises it.
  virtual void SortStatusChanged(const std::string& /*englishText*/) {}
  // The progress bar's new value (0..100), sent only on a change of 1 or more.
  virtual void SortProgressChanged(double /*percent*/) {}
  // The arrangement file: `m_haveLoadedArrangement`, loadArrangements, saveArrangements.
  virtual bool HaveLoadedArrangement() { return true; }
  virtual void LoadArrangements() {}
  virtual void SaveArrangements() {}
};

// Merges the arrangement with the document's current cells: drops the cells that
// are gone (and repeats), keeping the order, then appends the new cells in document
// order. True when anything changed. Throws std::logic_error "Incorrect size for
// arranged items!" when the result does not hold exactly the current cells.
bool MergeArrangedItems(std::vector<uint32_t>& arranged, const std::vector<uint32_t>& current);

class ContactSheetSorter {
 public:
  // Neither the lists' owner nor the host is owned; the host may be null.
  explicit ContactSheetSorter(ContactSheetItemLists lists, ContactSheetSortHost* host = nullptr);
  ContactSheetSorter(const ContactSheetSorter&) = delete;
  ContactSheetSorter& operator=(const ContactSheetSorter&) = delete;

  // The document to read (not owned; null reads nothing). Stops a running sort.
  void SetSource(ContactSheetSortSource* source);
  ContactSheetSortOptions& Options() { return m_options; }
  const ContactSheetSortOptions& Options() const { return m_options; }

  // ---- The rebuild, in the order updateAll calls it ----
  // Loads the arrangement for type 5 when not yet loaded, then merges it with the
  // document's items (saving it when it changed); true when it changed.
  bool CheckForNewOrRemovedDocumentItems();
  // countItems = the document's item count; sortedItems = viewItems = its cells.
  // Answers the count.
  uint32_t FillFromDocument();
  // The engine's part of startSortTimer: stops a running sort, resets the indexes,
  // enters stage 0; for type 5 the sorted list becomes the arrangement.
  void Start();
  // One firing of the sort timer. True when the rebuild has just finished: the
  // engine has stopped itself and the view runs finishSort. False while work
  // remains or when no sort runs.
  bool FireSortTimer(ContactSheetSortBudget budget);
  // The engine's part of stopSortTimer: drops the sort records; the lists stay as
  // they are.
  void Stop();

  bool IsSorting() const { return m_running; }
  ContactSheetSortStage Stage() const { return m_stage; }
  size_t SortDataIndex() const { return m_sortDataIndex; }
  size_t FilterDataIndex() const { return m_filterDataIndex; }

  // ---- The steps, public for the view and the tests ----
  // Fills the record of one document cell for the current sort type.
  void SortDataForDocumentCell(ContactSheetSortData& record, uint32_t cell);
  // Negative, 0 or positive for two document cells whose records were built.
  // Throws std::out_of_range for a cell without a record (not for type 5).
  int CompareCell(uint32_t a, uint32_t b) const;
  // Sorts sortedItems in place (reversed when sortReverse).
  void ShellSort();
  // Applies the colour-class and rating filters and appends the cell to viewItems
  // when it passes; true when appended.
  bool DoAddViewItem(uint32_t cell, bool needsColorFilter, bool needsRatingFilter, bool doLogging);
  // Moves the progress bar when the value differs from the shown one by 1 or more.
  void SetProgressIndicatorValue(double percent);

 private:
  // What one item gives its record, read as the sort type needs.
  struct ItemValues {
    std::string name;
    uint64_t seconds = 0;     // types 0 and 1
    uint64_t subSeconds = 0;  // type 0
    int32_t colorClass = kNoColorClassSortValue;
    int32_t rating = 0;
    std::string customPrimary;
    std::string customSecondary;
  };
  // A text of a record: its collation key (made once: collating per comparison cost
  // more than the sort) in m_sortBytes, and its own bytes there when it is not UTF-8.
  struct SortText {
    uint32_t keyOffset = 0;
    uint32_t keyLength = 0;
    uint32_t textOffset = 0;
    uint32_t textLength = 0;
    bool valid = true;
  };
  // The numbers the engine keeps of one item; its texts are kept beside them.
  struct SortRecord {
    uint64_t seconds = 0;
    uint32_t subSeconds = 0;
    int32_t colorClass = kNoColorClassSortValue;
    int32_t rating = 0;
  };

  bool PassesViewMode(uint32_t cell);
  void Status(const char* text);
  void StepSortData();
  void StepFilter();
  void ReadItem(uint32_t cell, ItemValues& values);
  SortText AddText(const std::string& text);
  int CompareTexts(const SortText& a, const SortText& b) const;
  // Record `index`'s text of `texts`, the empty text when it has none.
  const SortText& TextAt(const std::vector<SortText>& texts, size_t index) const;
  // Each record's place among its texts (equal texts share one); a record without
  // one has the empty text's.
  std::vector<uint32_t> RankTexts(const std::vector<SortText>& texts) const;

  ContactSheetItemLists m_lists;
  ContactSheetSortHost* m_host;
  ContactSheetSortSource* m_source = nullptr;
  ContactSheetSortOptions m_options;
  // The texts' collation, kept from sort to sort.
  NumericSortKeyWriter m_keys;
  ItemValues m_item;  // reused, so that reading an item allocates little
  std::vector<SortRecord> m_sortData;
  std::vector<SortText> m_names;  // by index in m_sortData, as the two below
  std::vector<SortText> m_customPrimaries;
  std::vector<SortText> m_customSecondaries;
  std::string m_sortBytes;  // the records' keys and texts, one after another
  std::vector<uint32_t> m_sortDataItemsMapper;  // document cell -> index in m_sortData
  ContactSheetSortStage m_stage = kSortStageIdle;
  size_t m_sortDataIndex = 0;
  size_t m_filterDataIndex = 0;
  bool m_running = false;
  double m_shownProgress = 0;
};
