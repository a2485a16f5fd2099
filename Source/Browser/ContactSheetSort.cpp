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

const size_t kShellGaps[] = {1391376, 463792, 198768, 86961, 33936, 13776, 4592, 1968,
                             861,     336,    112,    48,    21,    7,     3,     1};

int CompareTexts(const std::string& a, const std::string& b) { return CompareNumeric(a, b); }

int CompareNames(const ContactSheetSortData& a, const ContactSheetSortData& b) {
  return CompareNumericKeys(a.nameKey, a.name, b.nameKey, b.name);
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

// ---- Filters ----

bool RatingFilterAreAllActive(const ContactSheetRatingFilter& filter) {
  if (!filter.filterActive) return true;
  return std::all_of(std::begin(filter.starValues), std::end(filter.starValues), [](bool b) { return b; });
}

bool RatingFilterIsActive(const ContactSheetRatingFilter& filter, int32_t rating) {
  return filter.starValues[std::clamp<int32_t>(rating, 0, 5)];
}

void SetCustomSortForType(ContactSheetSortOptions& options, int32_t sortType) {
  const ContactSheetSettings& settings = GetContactSheetSettings();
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
  budget.m_deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(ticks) * 1000000 / 60);
  return budget;
}

ContactSheetSortBudget ContactSheetSortBudget::Units(size_t units) {
  ContactSheetSortBudget budget;
  budget.m_units = std::max<size_t>(units, 1);
  return budget;
}

bool ContactSheetSortBudget::Expired() {
  if (m_timed) return std::chrono::steady_clock::now() >= m_deadline;
  if (m_used >= m_units) return true;
  ++m_used;
  return false;
}

// ---- Arrangement ----

bool MergeArrangedItems(std::vector<uint32_t>& arranged, const std::vector<uint32_t>& current) {
  const std::unordered_set<uint32_t> present(current.begin(), current.end());
  std::unordered_set<uint32_t> kept;
  std::vector<uint32_t> merged;
  merged.reserve(current.size());
  // A repeated cell (a hand-edited arrangement file) is dropped like a removed one,
  // so that it cannot show twice nor break the size check below.
  for (uint32_t cell : arranged)
    if (present.count(cell) && kept.insert(cell).second) merged.push_back(cell);
  bool changed = merged.size() != arranged.size();
  for (uint32_t cell : current) {
    if (kept.count(cell)) continue;
    merged.push_back(cell);
    kept.insert(cell);
    changed = true;
  }
  if (merged.size() != current.size()) throw std::logic_error("Incorrect size for arranged items!");
  arranged.swap(merged);
  return changed;
}

// ---- Sorter ----

ContactSheetSorter::ContactSheetSorter(ContactSheetItemLists lists, ContactSheetSortHost* host)
    : m_lists(lists), m_host(host) {}

void ContactSheetSorter::SetSource(ContactSheetSortSource* source) {
  Stop();
  m_source = source;
}

void ContactSheetSorter::Status(const char* text) {
  if (m_host) m_host->SortStatusChanged(text);
}

void ContactSheetSorter::SetProgressIndicatorValue(double percent) {
  if (std::fabs(percent - m_shownProgress) < 1.0) return;
  m_shownProgress = percent;
  if (m_host) m_host->SortProgressChanged(percent);
}

bool ContactSheetSorter::CheckForNewOrRemovedDocumentItems() {
  if (m_options.sortType == kSortByArrangement && m_host && !m_host->HaveLoadedArrangement())
    m_host->LoadArrangements();
  const std::vector<uint32_t> current = m_source ? m_source->DocumentIDs() : std::vector<uint32_t>{};
  if (m_lists.arrangedItems.empty()) {
    m_lists.arrangedItems = current;
    return false;
  }
  if (!MergeArrangedItems(m_lists.arrangedItems, current)) return false;
  if (m_host) m_host->SaveArrangements();
  return true;
}

uint32_t ContactSheetSorter::FillFromDocument() {
  std::vector<uint32_t> cells = m_source ? m_source->DocumentIDs() : std::vector<uint32_t>{};
  m_lists.countItems = static_cast<uint32_t>(cells.size());
  m_lists.sortedItems = cells;
  m_lists.viewItems = std::move(cells);
  return m_lists.countItems;
}

void ContactSheetSorter::Start() {
  Stop();
  m_sortDataIndex = 0;
  m_filterDataIndex = 0;
  m_stage = kSortStageGettingSortData;
  m_running = true;
  Status("Getting Sort Data...");
  if (m_options.sortType == kSortByArrangement) {
    m_lists.sortedItems = m_lists.arrangedItems;
  } else {
    // Sized once: growing record by record moved every name and key again and again.
    m_sortData.reserve(std::min<size_t>(m_lists.countItems, m_lists.viewItems.size()));
  }
  if (m_source) m_source->BeginSortRun(m_lists.viewItems);
}

void ContactSheetSorter::Stop() {
  if (m_running && m_source) m_source->EndSortRun();
  m_running = false;
  m_sortData.clear();
  m_sortDataItemsMapper.clear();
}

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
          ShellSort();
        }
        m_stage = kSortStageFiltering;
        Status("Filtering...");
        m_lists.viewItems.clear();
        m_lists.countItems = 0;
        break;
      case kSortStageFiltering:
        StepFilter();
        break;
      case kSortStageIdle:
      default:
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
      m_sortDataIndex += std::max<size_t>(count / 10, 1);
    } else {
      const uint32_t cell = m_lists.viewItems[m_sortDataIndex];
      ContactSheetSortData record;
      SortDataForDocumentCell(record, cell);
      m_sortData.push_back(std::move(record));
      if (m_sortDataItemsMapper.size() <= cell) m_sortDataItemsMapper.resize(size_t(cell) + 1, 0);
      m_sortDataItemsMapper[cell] = static_cast<uint32_t>(m_sortData.size() - 1);
      ++m_sortDataIndex;
    }
  }
  if (m_sortDataIndex >= count) {
    m_sortDataIndex = count;
    m_stage = kSortStageSorting;
  }
  SetProgressIndicatorValue(count ? double(m_sortDataIndex) / double(count) * 100.0 : 100.0);
}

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
  if (mode >= kViewColorClassNone && mode <= kViewColorClass8) {
    SKSortCacheInfo cached;
    const int32_t colorClass =
        m_source->ItemSortData(cell, cached) ? cached.ColorClass : m_source->ItemColorClass(cell);
    return colorClass == mode - kViewColorClassNone;
  }
  return false;
}

void ContactSheetSorter::StepFilter() {
  const size_t count = m_lists.sortedItems.size();
  if (m_filterDataIndex < count) {
    const bool needsColorFilter =
        !ColorClassFilterSettings::backingStoreSettingsAreAllColorClassesActive(&m_options.colorClassFilter);
    const bool needsRatingFilter = !RatingFilterAreAllActive(m_options.ratingFilter);
    const uint32_t cell = m_lists.sortedItems[m_filterDataIndex];
    if (m_source && PassesViewMode(cell) &&
        DoAddViewItem(cell, needsColorFilter, needsRatingFilter, m_options.logging))
      ++m_lists.countItems;
    ++m_filterDataIndex;
  }
  if (m_filterDataIndex >= count) m_stage = kSortStageIdle;
  SetProgressIndicatorValue(count ? double(m_filterDataIndex) / double(count) * 100.0 : 100.0);
}

void ContactSheetSorter::SortDataForDocumentCell(ContactSheetSortData& record, uint32_t cell) {
  const bool logging = m_options.logging;
  std::unique_ptr<VTCodeTimer> timer;
  if (logging) timer = std::make_unique<VTCodeTimer>("sortData:forDocumentCell:");
  record = ContactSheetSortData();
  if (!m_source) return;
  record.name = m_source->ItemName(cell);
  record.nameKey = m_nameKeys.Make(record.name);
  const int32_t type = m_options.sortType;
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
        if (!date.ToTime(seconds)) seconds = 0;
        subSeconds = date.hasFraction ? date.fraction : 0;
        if (logging) SKLog("sortData:forDocumentCell: got itemCaptureTime");
      }
      record.key = StringPrintf("%016" PRIX64 "%04" PRIX64, static_cast<uint64_t>(seconds),
                                static_cast<uint64_t>(subSeconds) & 0xFFFF);
      break;
    }
    case kSortByModificationTime: {
      int64_t seconds = cached.ModificationTime;
      if (!haveCached) {
        seconds = m_source->ItemModificationTime(cell);
        if (logging) SKLog("sortData:forDocumentCell: got itemModificationTime");
      }
      record.key = StringPrintf("%016" PRIX64, static_cast<uint64_t>(seconds));
      break;
    }
    case kSortByColorClass: {
      int32_t colorClass = cached.ColorClass;
      if (!haveCached) {
        colorClass = m_source->ItemColorClass(cell);
        if (logging) SKLog("sortData:forDocumentCell: got itemColorClass");
      }
      record.colorClass = colorClass == 0 ? kNoColorClassSortValue : colorClass;
      break;
    }
    case kSortByRating:
      record.rating = cached.Rating;
      if (!haveCached) {
        record.rating = m_source->ItemRating(cell);
        if (logging) SKLog("sortData:forDocumentCell: got itemRating");
      }
      break;
    default:
      if (type >= kSortByFirstCustom &&
          (!m_options.primaryCustomSort.empty() || !m_options.secondaryCustomSort.empty())) {
        std::string primary, secondary;
        if (m_source->ExpandCustomSort(cell, m_options.primaryCustomSort, m_options.secondaryCustomSort, primary,
                                       secondary)) {
          record.customPrimary = std::move(primary);
          record.customSecondary = std::move(secondary);
          if (logging) SKLog("sortData:forDocumentCell: got expanded variables for custom sort");
        }
      }
      break;
  }
}

int ContactSheetSorter::CompareCell(uint32_t a, uint32_t b) const {
  const int32_t type = m_options.sortType;
  if (type == kSortByArrangement) return 0;
  const ContactSheetSortData& ra = m_sortData.at(m_sortDataItemsMapper.at(a));
  const ContactSheetSortData& rb = m_sortData.at(m_sortDataItemsMapper.at(b));
  switch (type) {
    case kSortByCaptureTime:
    case kSortByModificationTime: {
      const int r = Sign(ra.key.compare(rb.key));
      return r ? r : CompareNames(ra, rb);
    }
    case kSortByColorClass:
      if (ra.colorClass != rb.colorClass) return ra.colorClass < rb.colorClass ? -1 : 1;
      return CompareNames(ra, rb);
    case kSortByRating:
      if (ra.rating != rb.rating) return ra.rating > rb.rating ? -1 : 1;
      return CompareNames(ra, rb);
    case kSortByFilename:
      return CompareNames(ra, rb);
    default:
      break;
  }
  if (type < kSortByFirstCustom) return CompareNames(ra, rb);
  const bool hasPrimary = !m_options.primaryCustomSort.empty();
  const bool hasSecondary = !m_options.secondaryCustomSort.empty();
  if (!hasPrimary) return hasSecondary ? 0 : CompareNames(ra, rb);
  int r = CompareTexts(ra.customPrimary, rb.customPrimary);
  if (r == 0 && hasSecondary)
    r = m_options.secondaryCustomSortReversed ? CompareTexts(rb.customSecondary, ra.customSecondary)
                                              : CompareTexts(ra.customSecondary, rb.customSecondary);
  return r ? r : CompareNames(ra, rb);
}

void ContactSheetSorter::ShellSort() {
  if (m_options.logging) SKLog("shellSort started");
  std::vector<uint32_t>& items = m_lists.sortedItems;
  const size_t n = items.size();
  const bool reverse = m_options.sortReverse;
  for (size_t pass = 0; pass < std::size(kShellGaps); ++pass) {
    const size_t h = kShellGaps[pass];
    if (h < n) {
      for (size_t i = h; i < n; ++i) {
        const uint32_t v = items[i];
        size_t j = i;
        while (j >= h) {
          const int c = CompareCell(items[j - h], v);
          if (reverse ? c >= 0 : c <= 0) break;
          items[j] = items[j - h];
          j -= h;
        }
        items[j] = v;
      }
    }
    SetProgressIndicatorValue(double(pass) * 0.0625 * 100.0);
  }
  if (m_options.logging) SKLog("shellSort finished");
}

bool ContactSheetSorter::DoAddViewItem(uint32_t cell, bool needsColorFilter, bool needsRatingFilter,
                                       bool doLogging) {
  if (needsColorFilter || needsRatingFilter) {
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
