/*
 * Sorts and filters a document's cells in small budgeted steps, so that a caller can fire it
 * repeatedly instead of waiting for one long run. A run collects one record per cell from the
 * view's list, orders the sorted list, empties the view's list and refills it with the cells that
 * pass the view mode and the filters. Start must come before FireSortTimer, and Stop drops the
 * collected data. Texts lie as collation keys in one shared byte buffer, and the sort replaces
 * them with ranks so that it compares plain numbers. Arranged order skips the records and the
 * sort, and takes the arranged list as it stands.
 */
#include "Browser/ContactSheetSort.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "Browser/ContactSheetSortSource.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTCodeTimer.h"
#include "Foundation/VTDateTime.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKSortCache.h"

namespace {

// Gaps run from large to small. The closing gap of 1 is a plain insertion pass, which is what
// guarantees a sorted list; the larger ones just shorten the moves. Changing the gaps changes
// where equal items end up, and the 0.0625 in ShellSort's progress stands for one of these
// sixteen.
const size_t kShellGaps[] = {1391376, 463792, 198768, 86961, 33936, 13776, 4592, 1968,
                             861,     336,    112,    48,    21,    7,     3,     1};

// Gives -1, 0 or 1 without subtracting the values, which would wrap for unsigned ones: Order(2u,
// 5u) is -1.
template <typename T>
int Order(T a, T b) {
  return (a > b) - (a < b);
}

// One item in the sort: its cell and two numbers whose order is the sort's order of
// the records (ties included), so that Shell's method compares numbers only.
struct SortSlot {
  // The more significant number; `second` decides when two of these are equal. By capture time
  // this holds the seconds, and `second` holds the subseconds above the name's rank.
  uint64_t first;
  uint64_t second;
  uint32_t cell;
};

// The cell takes no part, so two different cells can compare equal; QuickOrder relies on that to
// detect ties.
int CompareSlots(const SortSlot& a, const SortSlot& b) {
  if (a.first != b.first) return a.first < b.first ? -1 : 1;
  return Order(a.second, b.second);
}

// Sorts the slots when no two are equal and answers true; else false, the slots as
// they were. With `ranks`, every slot's first is 0 and its second a rank below it.
bool QuickOrder(std::vector<SortSlot>& slots, size_t ranks) {
  // Works on a copy, because a tie may show up late and the caller then needs the slots in their
  // first order for the Shell passes.
  const size_t n = slots.size();
  std::vector<SortSlot> sorted;
  if (ranks) {
    // Ranks below a known bound need no comparisons: each slot is dropped into the place of its
    // rank. Ranks 2, 0, 3 fill places 2, 0 and 3, and reading the places in order gives the sorted
    // list, with the free place 1 skipped.
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> place(ranks, kFree);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t& at = place[slots[i].second];
      // Two slots with one rank are a tie. The slots are still untouched here.
      if (at != kFree) return false;
      at = i;
    }
    sorted.reserve(n);
    for (const uint32_t at : place)
      if (at != kFree) sorted.push_back(slots[at]);
  } else {
    sorted = slots;
    std::sort(sorted.begin(), sorted.end(),
              [](const SortSlot& a, const SortSlot& b) { return CompareSlots(a, b) < 0; });
    // After sorting, equal slots are neighbours, so comparing adjacent pairs finds any tie.
    for (size_t i = 1; i < n; ++i)
      if (CompareSlots(sorted[i - 1], sorted[i]) == 0) return false;
  }
  slots.swap(sorted);
  return true;
}

// A signed value as an unsigned one of the same order.
uint64_t Ascending(int32_t value) { return uint64_t(uint32_t(value) ^ 0x80000000u); }

}  // namespace

// ---- Filters ----

bool RatingFilterAreAllActive(const ContactSheetRatingFilter& filter) {
  // A filter that is switched off lets everything through, whatever its star values say.
  if (!filter.filterActive) return true;
  return std::all_of(std::begin(filter.starValues), std::end(filter.starValues), [](bool b) { return b; });
}

// Ratings outside 0 to 5 are pulled to the nearest end, so -1 reads the entry for 0 and 7 the
// entry for 5, and the array is not read out of bounds.
bool RatingFilterIsActive(const ContactSheetRatingFilter& filter, int32_t rating) {
  return filter.starValues[std::clamp<int32_t>(rating, 0, 5)];
}

// A type inside the custom range takes its own saved slot, so kSortByFirstCustom itself gives slot
// 0. Any other type, built-in ones included, falls back to the settings' single custom sort.
void SetCustomSortForType(const ContactSheetSettings& settings, ContactSheetSortOptions& options, int32_t sortType) {
  const int32_t slot = sortType - kSortByFirstCustom;
  if (slot >= 0 && slot < kCustomSortCount) {
    options.primaryCustomSort = settings.customSorts[slot].primary;
    options.secondaryCustomSort = settings.customSorts[slot].secondary;
    options.secondaryCustomSortReversed = settings.customSorts[slot].secondaryReversed;
  } else {
    options.primaryCustomSort = settings.customSortPrimary;
    options.secondaryCustomSort = settings.customSortSecondary;
    options.secondaryCustomSortReversed = settings.customSortSecondaryReversed;
  }
}

// ---- Budget ----

ContactSheetSortBudget ContactSheetSortBudget::Ticks(int ticks) {
  ContactSheetSortBudget budget;
  budget.m_timed = true;
  // A tick is a sixtieth of a second, so 6 ticks give 100000 microseconds. The multiplication is
  // done in 64 bits since 3000 ticks would already overflow 32.
  budget.m_deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(ticks) * 1000000 / 60);
  return budget;
}

ContactSheetSortBudget ContactSheetSortBudget::Units(size_t units) {
  ContactSheetSortBudget budget;
  // Zero is raised to one, so that every firing makes at least one step and a run cannot stall.
  budget.m_units = std::max<size_t>(units, 1);
  return budget;
}

// Asking uses up a unit, so call it once per step: with Units(3) three calls answer false and the
// fourth true. A timed budget just reads the clock and may be over before the first step.
bool ContactSheetSortBudget::Expired() {
  if (m_timed) return std::chrono::steady_clock::now() >= m_deadline;
  if (m_used >= m_units) return true;
  ++m_used;
  return false;
}

// ---- Arrangement ----

bool MergeArrangedItems(std::vector<uint32_t>& arranged, const std::vector<uint32_t>& current) {
  // Keeps the arranged order for cells that still exist and appends new ones in document order.
  // Arranged 5, 2, 9, 2 with current 2, 5, 7 becomes 5, 2, 7 and answers true.
  const std::unordered_set<uint32_t> present(current.begin(), current.end());
  std::unordered_set<uint32_t> kept;
  std::vector<uint32_t> merged;
  merged.reserve(current.size());
  // A repeated cell (a hand-edited arrangement file) is dropped like a removed one,
  // so that it cannot show twice nor break the size check below.
  for (uint32_t cell : arranged)
    if (present.count(cell) && kept.insert(cell).second) merged.push_back(cell);
  // Up to here `merged` holds a subsequence of `arranged`, so equal sizes mean that nothing was
  // dropped.
  bool changed = merged.size() != arranged.size();
  for (uint32_t cell : current) {
    if (kept.count(cell)) continue;
    merged.push_back(cell);
    kept.insert(cell);
    changed = true;
  }
  // A cell repeated in `current` goes in once and leaves `merged` too short, which ends here. The
  // throw comes before the swap, so the caller's arrangement is unchanged.
  if (merged.size() != current.size()) throw std::logic_error("Incorrect size for arranged items!");
  arranged.swap(merged);
  return changed;
}

// ---- Sorter ----

ContactSheetSorter::ContactSheetSorter(ContactSheetItemLists lists, ContactSheetSortHost* host)
    : m_lists(lists), m_host(host) {}

// Stops first, so that the source that was told a run began is also the one told it ended.
void ContactSheetSorter::SetSource(ContactSheetSortSource* source) {
  Stop();
  m_source = source;
}

void ContactSheetSorter::Status(const char* text) {
  if (m_host) m_host->SortStatusChanged(text);
}

// Passes on changes of one percent or more, in either direction, which spares the host a call per
// item: after 40, a value of 40.5 is dropped and 41 is shown.
void ContactSheetSorter::SetProgressIndicatorValue(double percent) {
  if (std::fabs(percent - m_shownProgress) < 1.0) return;
  m_shownProgress = percent;
  if (m_host) m_host->SortProgressChanged(percent);
}

// The saved arrangement has to be loaded before the merge, which works on the list it leaves.
// Answers true when an existing arrangement had to change; that change is saved at once.
bool ContactSheetSorter::CheckForNewOrRemovedDocumentItems() {
  if (m_options.sortType == kSortByArrangement && m_host && !m_host->HaveLoadedArrangement())
    m_host->LoadArrangements();
  const std::vector<uint32_t> current = m_source ? m_source->DocumentIDs() : std::vector<uint32_t>{};
  // With no arrangement yet, document order becomes the arrangement. This counts as no change and
  // is not saved.
  if (m_lists.arrangedItems.empty()) {
    m_lists.arrangedItems = current;
    return false;
  }
  if (!MergeArrangedItems(m_lists.arrangedItems, current)) return false;
  if (m_host) m_host->SaveArrangements();
  return true;
}

// Both lists start with every cell: the view's list feeds the collecting stage and the sorted list
// is what the sort reorders. The count is taken before the cells are moved away.
uint32_t ContactSheetSorter::FillFromDocument() {
  std::vector<uint32_t> cells = m_source ? m_source->DocumentIDs() : std::vector<uint32_t>{};
  m_lists.countItems = static_cast<uint32_t>(cells.size());
  m_lists.sortedItems = cells;
  m_lists.viewItems = std::move(cells);
  return m_lists.countItems;
}

void ContactSheetSorter::Start() {
  // Ends a run still going and clears its records; leftovers would shift the record indexes of the
  // new run.
  Stop();
  m_sortDataIndex = 0;
  m_filterDataIndex = 0;
  m_stage = kSortStageGettingSortData;
  m_running = true;
  Status("Getting Sort Data...");
  if (m_options.sortType == kSortByArrangement) {
    // The arranged list already is the order, so the sorting stage has nothing to do for this
    // type.
    m_lists.sortedItems = m_lists.arrangedItems;
  } else {
    // Sized once: growing record by record moved every record and key again and again.
    const size_t count = std::min<size_t>(m_lists.countItems, m_lists.viewItems.size());
    m_sortData.reserve(count);
    m_names.reserve(count);
    // A starting size of 40 bytes per item; longer keys simply make the buffer grow.
    m_sortBytes.reserve(count * 40);
  }
  if (m_source) m_source->BeginSortRun(m_lists.viewItems);
}

// Can be called repeatedly: the source hears of the end once per run, because the flag drops right
// after. The texts hold offsets into the shared bytes, so both are cleared together. The item
// lists stay as they are.
void ContactSheetSorter::Stop() {
  if (m_running && m_source) m_source->EndSortRun();
  m_running = false;
  m_sortData.clear();
  m_names.clear();
  m_customPrimaries.clear();
  m_customSecondaries.clear();
  m_sortBytes.clear();
  m_sortDataItemsMapper.clear();
}

// Answers true once, in the firing that finishes the run. False means either that steps remain or
// that nothing is running, so it does not tell the two apart.
bool ContactSheetSorter::FireSortTimer(ContactSheetSortBudget budget) {
  if (!m_running) return false;
  while (!budget.Expired()) {
    switch (m_stage) {
      case kSortStageGettingSortData:
        StepSortData();
        break;
      case kSortStageSorting:
        if (m_options.sortType != kSortByArrangement) {
          Status("Sort in progress...");
          // The whole sort is one step. The budget is not asked again until it is done, so this
          // firing can outlast its deadline.
          ShellSort();
        }
        m_stage = kSortStageFiltering;
        Status("Filtering...");
        // Emptied no earlier than here, because the collecting stage reads its cells from this
        // list. The filter stage refills it.
        m_lists.viewItems.clear();
        m_lists.countItems = 0;
        break;
      case kSortStageFiltering:
        StepFilter();
        break;
      case kSortStageIdle:
      default:
        // The end of a run is a step of its own: once the last item is filtered, one more pass
        // through the loop is needed to get here.
        m_stage = kSortStageIdle;
        Stop();
        return true;
    }
  }
  return false;
}

void ContactSheetSorter::StepSortData() {
  // The view's list may have been replaced between firings; never read past it.
  const size_t count = std::min<size_t>(m_lists.countItems, m_lists.viewItems.size());
  if (m_sortDataIndex < count) {
    if (m_options.sortType == kSortByArrangement) {
      // An arranged sort reads no items, so this merely moves the progress in tenths: 95 items
      // advance by 9 a step, 5 items by 1. The minimum of 1 keeps short lists from standing still.
      m_sortDataIndex += std::max<size_t>(count / 10, 1);
    } else {
      const uint32_t cell = m_lists.viewItems[m_sortDataIndex];
      ReadItem(cell, m_item);
      SortRecord& record = m_sortData.emplace_back();
      record.seconds = m_item.seconds;
      // Keeps the low 16 bits, as the four hex digits in SortDataForDocumentCell do. The value
      // must fit in 32 bits, since ShellSort places it above the name's rank in one 64-bit number.
      record.subSeconds = static_cast<uint32_t>(m_item.subSeconds & 0xFFFF);
      record.colorClass = m_item.colorClass;
      record.rating = m_item.rating;
      m_names.push_back(AddText(m_item.name));
      // The custom lists grow only when an item has custom text, and so may be shorter than the
      // records. If the third item is the first with text, both become three long with two default
      // entries in front; TextAt covers indexes past the end.
      if (!m_item.customPrimary.empty() || !m_item.customSecondary.empty()) {
        m_customPrimaries.resize(m_sortData.size());
        m_customSecondaries.resize(m_sortData.size());
        if (!m_item.customPrimary.empty()) m_customPrimaries.back() = AddText(m_item.customPrimary);
        if (!m_item.customSecondary.empty()) m_customSecondaries.back() = AddText(m_item.customSecondary);
      }
      // The mapper is indexed by cell, not by position, so it must reach the cell's own number:
      // cell 7 as the first item makes it 8 long.
      if (m_sortDataItemsMapper.size() <= cell) m_sortDataItemsMapper.resize(size_t(cell) + 1, 0);
      m_sortDataItemsMapper[cell] = static_cast<uint32_t>(m_sortData.size() - 1);
      ++m_sortDataIndex;
    }
  }
  if (m_sortDataIndex >= count) {
    // The steps of an arranged sort can overshoot; pulling the index back keeps the progress at
    // 100 percent.
    m_sortDataIndex = count;
    m_stage = kSortStageSorting;
  }
  SetProgressIndicatorValue(count ? double(m_sortDataIndex) / double(count) * 100.0 : 100.0);
}

// Records offsets rather than pointers, because the shared buffer may move when it grows. The
// key's length is what the append added to the buffer.
ContactSheetSorter::SortText ContactSheetSorter::AddText(const std::string& text) {
  SortText out;
  out.keyOffset = static_cast<uint32_t>(m_sortBytes.size());
  out.valid = m_keys.Append(text, m_sortBytes);
  out.keyLength = static_cast<uint32_t>(m_sortBytes.size() - out.keyOffset);
  // Invalid texts of one collation are told apart by their bytes.
  if (!out.valid) {
    out.textOffset = static_cast<uint32_t>(m_sortBytes.size());
    m_sortBytes += text;
    out.textLength = static_cast<uint32_t>(text.size());
  }
  return out;
}

// Keys are compared first, bytewise as unsigned values. On equal keys a valid text comes before an
// invalid one, and two invalid texts are ordered by their raw bytes, so different invalid texts do
// not count as equal.
int ContactSheetSorter::CompareTexts(const SortText& a, const SortText& b) const {
  const char* bytes = m_sortBytes.data();
  const int c = std::string_view(bytes + a.keyOffset, a.keyLength).compare({bytes + b.keyOffset, b.keyLength});
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.valid && b.valid) return 0;
  if (a.valid != b.valid) return a.valid ? -1 : 1;
  return Order(std::string_view(bytes + a.textOffset, a.textLength).compare({bytes + b.textOffset, b.textLength}), 0);
}

// Lets callers index by record even where the custom lists are short or empty. The fallback is
// static, so the returned reference stays valid.
const ContactSheetSorter::SortText& ContactSheetSorter::TextAt(const std::vector<SortText>& texts,
                                                              size_t index) const {
  static const SortText kEmpty;
  return index < texts.size() ? texts[index] : kEmpty;
}

// Gives each record the position of its text among the distinct texts, equal texts sharing a
// number: "b", "a", "b" gives 1, 0, 1. Ranks compare exactly as CompareTexts does, at the cost of
// an integer comparison.
std::vector<uint32_t> ContactSheetSorter::RankTexts(const std::vector<SortText>& texts) const {
  const size_t n = m_sortData.size();
  std::vector<uint32_t> ranks(n, 0);
  if (n == 0) return ranks;
  auto text = [&](size_t i) -> const SortText& { return TextAt(texts, i); };
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_sortBytes.data());
  // Names of a folder share a long start ("img_" and its collation); the eight key
  // bytes after the shared start, as one number, decide most comparisons.
  const SortText& head = text(0);
  // Starts as the whole first key and can only shrink. One empty key brings it to 0, and the loop
  // then ends early.
  size_t shared = head.keyLength;
  for (size_t i = 1; i < n && shared > 0; ++i) {
    const SortText& other = text(i);
    size_t same = 0;
    const size_t most = std::min<size_t>(shared, other.keyLength);
    while (same < most && bytes[head.keyOffset + same] == bytes[other.keyOffset + same]) ++same;
    shared = same;
  }
  struct Entry {
    uint64_t prefix;
    uint32_t record;
  };
  std::vector<Entry> entries(n);
  for (size_t i = 0; i < n; ++i) {
    const SortText& t = text(i);
    uint64_t prefix = 0;
    // Keys hold no zero byte, so the zeros after a short key order it first.
    for (size_t k = 0; k < 8; ++k) {
      const size_t at = shared + k;
      // The earliest byte lands in the highest position, so comparing the numbers is the same as
      // comparing the bytes in order.
      prefix = (prefix << 8) | (at < t.keyLength ? bytes[t.keyOffset + at] : 0);
    }
    entries[i] = {prefix, static_cast<uint32_t>(i)};
  }
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    // Different prefixes settle the order, since everything before them is shared by all keys.
    // Equal ones say nothing about later bytes, so the full texts decide.
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return CompareTexts(text(a.record), text(b.record)) < 0;
  });
  uint32_t rank = 0;
  // The first entry keeps the 0 it was initialised with; the rank rises just where the text
  // differs from the one before.
  for (size_t i = 1; i < n; ++i) {
    const Entry& previous = entries[i - 1];
    const Entry& entry = entries[i];
    if (previous.prefix != entry.prefix || CompareTexts(text(previous.record), text(entry.record)) != 0) ++rank;
    ranks[entry.record] = rank;
  }
  return ranks;
}

// Reads the source without checking it, so the caller must make sure there is one, as StepFilter
// does.
bool ContactSheetSorter::PassesViewMode(uint32_t cell) {
  const int32_t mode = m_options.viewType;
  switch (mode) {
    case kViewAll:
      return true;
    case kViewSelected:
      return (m_source->ItemSelection(cell) & 1) != 0;
    case kViewTagged:
      return m_source->ItemTag(cell);
    case kViewUntagged:
      return !m_source->ItemTag(cell);
    default:
      break;
  }
  // The colour class modes are consecutive, so the distance from the first of them is the class to
  // show.
  if (mode >= kViewColorClassNone && mode <= kViewColorClass8) {
    SKSortCacheInfo cached;
    const int32_t colorClass =
        m_source->ItemSortData(cell, cached) ? cached.ColorClass : m_source->ItemColorClass(cell);
    return colorClass == mode - kViewColorClassNone;
  }
  // A mode that is not handled above shows no items.
  return false;
}

void ContactSheetSorter::StepFilter() {
  const size_t count = m_lists.sortedItems.size();
  if (m_filterDataIndex < count) {
    const bool needsColorFilter =
        !ColorClassFilterSettings::backingStoreSettingsAreAllColorClassesActive(&m_options.colorClassFilter);
    const bool needsRatingFilter = !RatingFilterAreAllActive(m_options.ratingFilter);
    const uint32_t cell = m_lists.sortedItems[m_filterDataIndex];
    // The order matters: DoAddViewItem appends the cell itself, so the view mode has to be tested
    // first. The count rises with each append and thus stays equal to the list's length. Without a
    // source nothing passes.
    if (m_source && PassesViewMode(cell) &&
        DoAddViewItem(cell, needsColorFilter, needsRatingFilter, m_options.logging))
      ++m_lists.countItems;
    ++m_filterDataIndex;
  }
  if (m_filterDataIndex >= count) m_stage = kSortStageIdle;
  SetProgressIndicatorValue(count ? double(m_filterDataIndex) / double(count) * 100.0 : 100.0);
}

// Builds a standalone record for one cell with its own key strings, leaving the run's records and
// shared bytes alone. Without a source the record comes back in its default state.
void ContactSheetSorter::SortDataForDocumentCell(ContactSheetSortData& record, uint32_t cell) {
  ItemValues values;
  ReadItem(cell, values);
  record = ContactSheetSortData();
  if (!m_source) return;
  record.name = std::move(values.name);
  record.nameKey.valid = m_keys.Append(record.name, record.nameKey.collation);
  switch (m_options.sortType) {
    case kSortByCaptureTime:
      // Fixed widths make text order match number order: 255 seconds and 10 subseconds give
      // 00000000000000FF000A. Without the leading zeros, 10 would sort before 9.
      record.key = StringPrintf("%016" PRIX64 "%04" PRIX64, values.seconds, values.subSeconds & 0xFFFF);
      break;
    case kSortByModificationTime:
      record.key = StringPrintf("%016" PRIX64, values.seconds);
      break;
    default:
      break;
  }
  record.colorClass = values.colorClass;
  record.rating = values.rating;
  record.customPrimary = std::move(values.customPrimary);
  record.customSecondary = std::move(values.customSecondary);
}

// Fetches just what the current sort type needs, from the cache when it has the item and otherwise
// from the item itself. Every field is reset first, because StepSortData reuses one set of values
// and a previous item's data would leak into the next.
void ContactSheetSorter::ReadItem(uint32_t cell, ItemValues& values) {
  const bool logging = m_options.logging;
  std::unique_ptr<VTCodeTimer> timer;
  if (logging) timer = std::make_unique<VTCodeTimer>("sortData:forDocumentCell:");
  values.seconds = 0;
  values.subSeconds = 0;
  values.colorClass = kNoColorClassSortValue;
  values.rating = 0;
  values.customPrimary.clear();
  values.customSecondary.clear();
  if (!m_source) {
    values.name.clear();
    return;
  }
  values.name = m_source->ItemName(cell);
  const int32_t type = m_options.sortType;
  // These types need nothing beyond the name, so the cache is not consulted.
  if (type == kSortByFilename || type == kSortByArrangement) return;

  SKSortCacheInfo cached;
  const bool haveCached = m_source->ItemSortData(cell, cached);
  if (logging)
    SKLog("sortData:forDocumentCell:%lu called, cached sort data %s", static_cast<unsigned long>(cell),
          haveCached ? "found" : "missing");

  switch (type) {
    case kSortByCaptureTime: {
      int64_t seconds = cached.CaptureTime;
      int64_t subSeconds = cached.SubSeconds;
      if (!haveCached) {
        VTDateTime date;
        m_source->ItemCaptureTime(cell, date);
        seconds = 0;
        // A date that cannot be converted counts as 0, so such items are grouped together at one
        // time.
        if (!date.ToTime(seconds)) seconds = 0;
        subSeconds = date.hasFraction ? date.fraction : 0;
        if (logging) SKLog("sortData:forDocumentCell: got itemCaptureTime");
      }
      values.seconds = static_cast<uint64_t>(seconds);
      values.subSeconds = static_cast<uint64_t>(subSeconds);
      break;
    }
    case kSortByModificationTime: {
      int64_t seconds = cached.ModificationTime;
      if (!haveCached) {
        seconds = m_source->ItemModificationTime(cell);
        if (logging) SKLog("sortData:forDocumentCell: got itemModificationTime");
      }
      values.seconds = static_cast<uint64_t>(seconds);
      break;
    }
    case kSortByColorClass: {
      int32_t colorClass = cached.ColorClass;
      if (!haveCached) {
        colorClass = m_source->ItemColorClass(cell);
        if (logging) SKLog("sortData:forDocumentCell: got itemColorClass");
      }
      // Class 0 becomes the same value the reset above uses, so that constant alone decides where
      // items without a class fall.
      values.colorClass = colorClass == 0 ? kNoColorClassSortValue : colorClass;
      break;
    }
    case kSortByRating:
      values.rating = cached.Rating;
      if (!haveCached) {
        values.rating = m_source->ItemRating(cell);
        if (logging) SKLog("sortData:forDocumentCell: got itemRating");
      }
      break;
    default:
      if (type >= kSortByFirstCustom &&
          (!m_options.primaryCustomSort.empty() || !m_options.secondaryCustomSort.empty())) {
        // Expanded into locals, so that a failed expansion leaves both custom texts empty rather
        // than half filled.
        std::string primary, secondary;
        if (m_source->ExpandCustomSort(cell, m_options.primaryCustomSort, m_options.secondaryCustomSort, primary,
                                       secondary)) {
          values.customPrimary = std::move(primary);
          values.customSecondary = std::move(secondary);
          if (logging) SKLog("sortData:forDocumentCell: got expanded variables for custom sort");
        }
      }
      break;
  }
}

// The order by definition: the numbers ShellSort builds must agree with it, ties included, so
// change the two together. A cell beyond the mapper's end throws.
int ContactSheetSorter::CompareCell(uint32_t a, uint32_t b) const {
  const int32_t type = m_options.sortType;
  if (type == kSortByArrangement) return 0;
  const size_t ia = m_sortDataItemsMapper.at(a);
  const size_t ib = m_sortDataItemsMapper.at(b);
  const SortRecord& ra = m_sortData.at(ia);
  const SortRecord& rb = m_sortData.at(ib);
  const SortText& na = m_names[ia];
  const SortText& nb = m_names[ib];
  switch (type) {
    case kSortByCaptureTime:
    case kSortByModificationTime: {
      const int r = ra.seconds != rb.seconds ? Order(ra.seconds, rb.seconds) : Order(ra.subSeconds, rb.subSeconds);
      return r ? r : CompareTexts(na, nb);
    }
    case kSortByColorClass:
      if (ra.colorClass != rb.colorClass) return ra.colorClass < rb.colorClass ? -1 : 1;
      return CompareTexts(na, nb);
    case kSortByRating:
      // More stars come first, so a rating of 5 sorts before 3 even without the reverse option.
      if (ra.rating != rb.rating) return ra.rating > rb.rating ? -1 : 1;
      return CompareTexts(na, nb);
    case kSortByFilename:
      return CompareTexts(na, nb);
    default:
      break;
  }
  if (type < kSortByFirstCustom) return CompareTexts(na, nb);
  const bool hasPrimary = !m_options.primaryCustomSort.empty();
  const bool hasSecondary = !m_options.secondaryCustomSort.empty();
  // A secondary sort without a primary makes all items equal, which ShellSort mirrors in
  // `allEqual`.
  if (!hasPrimary) return hasSecondary ? 0 : CompareTexts(na, nb);
  int r = CompareTexts(TextAt(m_customPrimaries, ia), TextAt(m_customPrimaries, ib));
  if (r == 0 && hasSecondary) {
    const SortText& sa = TextAt(m_customSecondaries, ia);
    const SortText& sb = TextAt(m_customSecondaries, ib);
    // Reversal swaps the operands of the secondary comparison alone; the primary and the final
    // name comparison keep their direction.
    r = m_options.secondaryCustomSortReversed ? CompareTexts(sb, sa) : CompareTexts(sa, sb);
  }
  return r ? r : CompareTexts(na, nb);
}

// Orders the sorted list from the records gathered by StepSortData, which must therefore be
// complete.
void ContactSheetSorter::ShellSort() {
  if (m_options.logging) SKLog("shellSort started");
  std::vector<uint32_t>& items = m_lists.sortedItems;
  const size_t n = items.size();
  const bool reverse = m_options.sortReverse;
  const int32_t type = m_options.sortType;
  // Each record's two numbers, compared as CompareCell compares the records: the
  // texts by their ranks, so that the method below, the one the sheet has always
  // used, meets exactly the answers it always met and leaves equal items where it
  // always left them.
  const bool hasPrimary = !m_options.primaryCustomSort.empty();
  const bool hasSecondary = !m_options.secondaryCustomSort.empty();
  const bool allEqual = type == kSortByArrangement || (type >= kSortByFirstCustom && !hasPrimary && hasSecondary);
  // The names' ranks alone order the items.
  const bool namesOnly =
      !allEqual && (type == kSortByFilename || type < 0 || (type >= kSortByFirstCustom && !hasPrimary));
  std::vector<SortSlot> slots(n);
  // A cell without a record is an error, as it always was (the last pass compares
  // every item), but now before anything moves.
  if (n >= 2 && type != kSortByArrangement)
    for (const uint32_t cell : items) (void)m_sortData.at(m_sortDataItemsMapper.at(cell));
  if (n >= 2 && !allEqual) {
    // Ranks are indexed by record, so a cell has to go through the mapper to find its own.
    const std::vector<uint32_t> names = RankTexts(m_names);
    std::vector<uint32_t> primaries, secondaries;
    if (type >= kSortByFirstCustom && hasPrimary) {
      primaries = RankTexts(m_customPrimaries);
      if (hasSecondary) secondaries = RankTexts(m_customSecondaries);
    }
    const bool secondaryReversed = m_options.secondaryCustomSortReversed;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t cell = items[i];
      const uint32_t index = m_sortDataItemsMapper[cell];
      const SortRecord& record = m_sortData[index];
      SortSlot& slot = slots[i];
      slot.cell = cell;
      slot.first = 0;
      slot.second = names[index];
      switch (type) {
        case kSortByCaptureTime:
          slot.first = record.seconds;
          // The subseconds sit above the 32 bits of the name's rank and outweigh it: subseconds 5
          // with rank 3 give 0x500000003.
          slot.second |= uint64_t(record.subSeconds) << 32;
          break;
        case kSortByModificationTime:
          slot.first = record.seconds;
          break;
        case kSortByColorClass:
          slot.first = Ascending(record.colorClass);
          break;
        case kSortByRating:
          // Inverting the bits turns the order round: 5 stars become 0xFFFFFFFF7FFFFFFA, below the
          // 0xFFFFFFFF7FFFFFFC of 3 stars.
          slot.first = ~Ascending(record.rating);  // the most stars first
          break;
        default:
          if (type >= kSortByFirstCustom && hasPrimary) {
            const uint64_t secondary = hasSecondary ? secondaries[index] : 0;
            // Primary rank in the high half, secondary in the low one: ranks 2 and 3 give
            // 0x200000003, or 0x2FFFFFFFC when the secondary is reversed. The subtraction stays
            // within 32 bits and so cannot disturb the primary.
            slot.first = uint64_t(primaries[index]) << 32 | (secondaryReversed ? 0xFFFFFFFFu - secondary : secondary);
          }
          break;
      }
    }
  } else {
    for (size_t i = 0; i < n; ++i) slots[i] = {0, 0, items[i]};
  }
  // Without equal items there is one order, which a quicker sort finds; equal items
  // are left to the method, which alone knows where it leaves them.
  const bool ties = n >= 2 && (allEqual || !QuickOrder(slots, namesOnly ? m_sortData.size() : 0));
  // Flipping the finished list is right only without ties; with them, the passes below handle the
  // reverse order themselves.
  if (!ties && reverse) std::reverse(slots.begin(), slots.end());
  for (size_t pass = 0; pass < std::size(kShellGaps); ++pass) {
    const size_t h = kShellGaps[pass];
    // Without ties the loop still runs, but just to report progress. A gap as long as the list has
    // no pairs to compare.
    if (ties && h < n) {
      for (size_t i = h; i < n; ++i) {
        const SortSlot v = slots[i];
        size_t j = i;
        while (j >= h) {
          const int c = CompareSlots(slots[j - h], v);
          // Stops at equal slots in both directions, so a pass does not move an item past an equal
          // one in its own chain. Dropping the equality would change where ties end up.
          if (reverse ? c >= 0 : c <= 0) break;
          slots[j] = slots[j - h];
          j -= h;
        }
        slots[j] = v;
      }
    }
    SetProgressIndicatorValue(double(pass) * 0.0625 * 100.0);
  }
  for (size_t i = 0; i < n; ++i) items[i] = slots[i].cell;
  if (m_options.logging) SKLog("shellSort finished");
}

// Appends the cell if it passes the active filters; the caller keeps the count. With neither
// filter needed, the source is not asked at all.
bool ContactSheetSorter::DoAddViewItem(uint32_t cell, bool needsColorFilter, bool needsRatingFilter,
                                       bool doLogging) {
  if (needsColorFilter || needsRatingFilter) {
    // One cache lookup serves both filters, and the item itself is read just when the cache has no
    // entry.
    SKSortCacheInfo cached;
    const bool haveCached = m_source && m_source->ItemSortData(cell, cached);
    if (doLogging)
      SKLog("doAddViewItem:%lu called, cached sort data %s", static_cast<unsigned long>(cell),
            haveCached ? "found" : "missing");
    if (needsColorFilter) {
      int32_t colorClass = cached.ColorClass;
      if (!haveCached) {
        colorClass = m_source ? m_source->ItemColorClass(cell) : 0;
        if (doLogging) SKLog("doAddViewItem: got itemColorClass");
      }
      if (!ColorClassFilterSettings::backingStoreSettingsIsColorClassActive(&m_options.colorClassFilter, colorClass))
        return false;
    }
    if (needsRatingFilter) {
      int32_t rating = cached.Rating;
      if (!haveCached) {
        rating = m_source ? m_source->ItemRating(cell) : 0;
        if (doLogging) SKLog("doAddViewItem: got itemRating");
      }
      if (!RatingFilterIsActive(m_options.ratingFilter, rating)) return false;
    }
  }
  m_lists.viewItems.push_back(cell);
  return true;
}
