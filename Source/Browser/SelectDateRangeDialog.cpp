/*
 * Turns the dialog's choice of dates into a period in seconds and selects the photos that fall in
 * it. Settings travel through one stored group and its row table, which the dialog and the
 * settings transfer share. For a run, ComputePeriod supplies the bounds and Kinds the bit mask;
 * RunSelection gives them, with the view's cells, to a worker that examines one cell per step. The
 * worker only borrows the document and the cell list, so both must outlive it.
 */
#include "Browser/SelectDateRangeDialog.h"

#include <ctime>
#include <exception>
#include <utility>

#include "Browser/ContactSheetGridModel.h"
#include "Cache/SKCache.h"
#include "Cache/SKCacheWorkersPause.h"
#include "Document/SKDocAccess.h"
#include "Foundation/CTime.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTransferSteps.h"

namespace {

// Fixed multiples of 86400 seconds, for 7, 31 and 365 days; clock changes and leap days do not
// alter them.
constexpr int64_t kSecondsPerWeek = 604800;
constexpr int64_t kSecondsPer31Days = 2678400;
constexpr int64_t kSecondsPerYear = 31536000;

struct LocalDay {
  int year, month, day;
};

LocalDay Today() {
  const time_t now = ::time(nullptr);
  struct tm tm {};
  // If the local time cannot be had, a real date is still returned, so callers need no failure
  // path.
  if (!localtime_r(&now, &tm)) return {1970, 1, 1};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Drops the time of day. A photo taken at 15:30 on the last day of a date range therefore still
// matches, because the range's end is that day's midnight too.
bool DayInstant(const VTDateTime& date, int64_t& out) {
  return SelectDateRangeLocalInstant(date.year, date.month, date.day, out);
}


}  // namespace

bool SelectDateRangeLocalInstant(int year, int month, int day, int64_t& out, int hour, int minute, int second) {
  // An unset date has year 0 and stops here. `out` is written only on success, so callers must
  // test the result before using it.
  if (year <= 0 || !IsCalendarDate(year, month, day)) return false;
  time_t t = 0;
  if (!LocalFieldsToInstant(year, month, day, hour, minute, second, t)) return false;
  out = static_cast<int64_t>(t);
  return true;
}

// ---- SelectDateRangeWorker ----

SelectDateRangeWorker::SelectDateRangeWorker(CSKDoc* document, const std::vector<unsigned long>* cells,
                                             int64_t start, int64_t end, int kinds)
    : m_document(document), m_cells(cells), m_start(start), m_end(end), m_kinds(kinds) {}

// The chosen kinds are alternatives: the first one that matches decides. IPTC comes last, so its
// record is loaded only when no other chosen kind has matched.
int SelectDateRangeWorker::ItemMatches(uint32_t cell) {
  KIVPrefs* prefs = &KIVPrefs::Of(m_document->Settings());
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, m_document, cell, info);
  if (!info) return kNoInformation;
  // Both ends are included. A range of a single day has equal start and end, and would match
  // nothing if either were excluded.
  auto inRange = [this](int64_t instant) { return instant >= m_start && instant <= m_end; };
  int64_t instant = 0;
  if (m_kinds & kSelectDateCapture) {
    VTDateTime capture;
    info->GetCaptureDate(capture);
    if (DayInstant(capture, instant) && inRange(instant)) return kMatched;
  }
  if (m_kinds & kSelectDateCreation) {
    VTDateTime creation;
    creation.SetFromTime(static_cast<int64_t>(info->fileCreationTime));
    if (DayInstant(creation, instant) && inRange(instant)) return kMatched;
  }
  if ((m_kinds & kSelectDateModification) && DayInstant(info->fileDate, instant) && inRange(instant)) return kMatched;
  if (m_kinds & kSelectDateIPTC) {
    IPTCRec* rec = IPTCNewRecord();
    if (rec) {
      VTDateTime created;
      SKDoc_LoadItemIntoIPTCRec(prefs, m_document, cell, rec);
      IPTCGetDateCreatedDateOnly(rec, created);
      // Released before the range test, because a match returns from inside this block.
      IPTCDisposeRecord(&rec);
      if (DayInstant(created, instant) && inRange(instant)) return kMatched;
    }
  }
  return kNotMatched;
}

bool SelectDateRangeWorker::DoWork() {
  try {
    // at() throws when the index is past the end, and the handlers below catch that, so a surplus
    // call changes no item.
    const uint32_t cell = static_cast<uint32_t>(m_cells->at(m_index));
    const int outcome = ItemMatches(cell);
    // Without image information the item keeps the selection it had.
    if (outcome != kNoInformation) SKDoc_SetItemSelected(m_document, cell, outcome == kMatched);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in SelectDateRangeWorker->DoWork:");
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in SelectDateRangeWorker->DoWork:");
  }
  // Outside the try block on purpose: a cell that throws must still be passed, or IsDone would
  // never become true.
  ++m_index;
  return true;
}

// A missing list counts as finished, so there is nothing to walk.
bool SelectDateRangeWorker::IsDone() { return !m_cells || m_index >= m_cells->size(); }

int SelectDateRangeWorker::GetPercentComplete() {
  // Avoids dividing by zero for an empty list. Otherwise the fraction is cut off: 1 of 3 cells
  // gives 33.
  if (!m_cells || m_cells->empty()) return 100;
  return static_cast<int>(static_cast<double>(m_index) / static_cast<double>(m_cells->size()) * 100.0);
}

void SelectDateRangeWorker::GetProgressMessage(std::string& message) {
  // The index counts finished cells, so during the first of 12 the text reads "0 of 12".
  message = StringPrintf("Searching dates on %lu of %lu", m_index,
                         static_cast<unsigned long>(m_cells ? m_cells->size() : 0));
}

// ---- CSelectDateRangeDialog ----

const std::string& CSelectDateRangeDialog::PositionName() {
  static const std::string name = "SelectRangeDialog";
  return name;
}

namespace {

// The dialog's keys as they are stored; the dates default to today, computed when
// the group starts (their rows' 0 is never read: they keep the group's value).
struct SelectDateRangeStored {
  // These defaults apply when there are no preferences at all, the rows' defaults when a single
  // key is missing; change both together.
  bool captureDate = true;
  bool creationDate = false;
  bool modificationDate = false;
  bool iptcDate = false;
  int32_t dateStyle = CSelectDateRangeDialog::kLast7Days;
  int32_t startYear = 0, startMonth = 0, startDay = 0;
  int32_t endYear = 0, endMonth = 0, endDay = 0;
};
using StoredDateRange = SelectDateRangeStored;
// Each date part falls back by itself: with only the start year 2020 stored, a load on 5 March
// gives 5 March 2020.
constexpr uint8_t kTodayWhenMissing = kSettingTransferred | kSettingKeptWhenMissing;

// The strings are the keys in the saved preferences; renaming one would lose the values users have
// stored under it.
constexpr SettingRow<StoredDateRange> kSelectDateRangeRows[] = {
    {"SelectDateRangeByCaptureTime", SettingKind::Bool, true, &StoredDateRange::captureDate, kSettingTransferred},
    {"SelectDateRangeByCreationTime", SettingKind::Bool, false, &StoredDateRange::creationDate, kSettingTransferred},
    {"SelectDateRangeByModificationTime", SettingKind::Bool, false, &StoredDateRange::modificationDate,
     kSettingTransferred},
    {"SelectDateRangeByIPTCTime", SettingKind::Bool, false, &StoredDateRange::iptcDate, kSettingTransferred},
    {"SelectDateRangeStyle", SettingKind::Int, int32_t{CSelectDateRangeDialog::kLast7Days}, &StoredDateRange::dateStyle,
     kSettingTransferred},
    {"SelectDateRangeStartYear", SettingKind::Int, int32_t{0}, &StoredDateRange::startYear, kTodayWhenMissing},
    {"SelectDateRangeStartMonth", SettingKind::Int, int32_t{0}, &StoredDateRange::startMonth, kTodayWhenMissing},
    {"SelectDateRangeStartDay", SettingKind::Int, int32_t{0}, &StoredDateRange::startDay, kTodayWhenMissing},
    {"SelectDateRangeEndYear", SettingKind::Int, int32_t{0}, &StoredDateRange::endYear, kTodayWhenMissing},
    {"SelectDateRangeEndMonth", SettingKind::Int, int32_t{0}, &StoredDateRange::endMonth, kTodayWhenMissing},
    {"SelectDateRangeEndDay", SettingKind::Int, int32_t{0}, &StoredDateRange::endDay, kTodayWhenMissing},
};

// A new group: both dates today.
StoredDateRange StartingDateRange() {
  // Asked once for both dates, so that they cannot differ when midnight passes in between.
  const LocalDay today = Today();
  StoredDateRange range;
  range.startYear = range.endYear = today.year;
  range.startMonth = range.endMonth = today.month;
  range.startDay = range.endDay = today.day;
  return range;
}

StoredDateRange ReadStoredDateRange(CPreferences* p) {
  // Today's dates must be in place before the rows load, since a missing date key leaves its field
  // untouched.
  StoredDateRange range = StartingDateRange();
  if (p) SettingsRows::LoadRows(kSelectDateRangeRows, range, p);
  return range;
}

void WriteStoredDateRange(const StoredDateRange& range, CPreferences* p) {
  if (p) SettingsRows::SaveRows(kSelectDateRangeRows, range, p);
}

// Goes through the same read and write functions as the dialog, so a transfer fills in missing
// dates with today as well.
constexpr SettingsTable kSelectDateRangeTable =
    MakeFeatureSettingsTableThrough<StoredDateRange, kSelectDateRangeRows, &ReadStoredDateRange,
                                    &WriteStoredDateRange>("SelectDateRangeSettings");

}  // namespace

const SettingsTable& SelectDateRangeSettingsTable() { return kSelectDateRangeTable; }

void CSelectDateRangeDialog::LoadSettings(CPreferences* prefs) {
  const StoredDateRange range = ReadStoredDateRange(prefs);
  // Without preferences the kinds and the period keep their current values, while both dates are
  // still set to today.
  if (prefs) {
    m_captureDate = range.captureDate;
    m_creationDate = range.creationDate;
    m_modificationDate = range.modificationDate;
    m_iptcDate = range.iptcDate;
    m_dateStyle = range.dateStyle;
  }
  m_startYear = range.startYear;
  m_startMonth = range.startMonth;
  m_startDay = range.startDay;
  m_endYear = range.endYear;
  m_endMonth = range.endMonth;
  m_endDay = range.endDay;
}

void CSelectDateRangeDialog::SaveSettings(CPreferences* prefs) const {
  // Every field has to be copied: the group starts with defaults and all rows are saved, so a
  // forgotten field would overwrite the user's stored value.
  StoredDateRange range;
  range.captureDate = m_captureDate;
  range.creationDate = m_creationDate;
  range.modificationDate = m_modificationDate;
  range.iptcDate = m_iptcDate;
  range.dateStyle = m_dateStyle;
  range.startYear = m_startYear;
  range.startMonth = m_startMonth;
  range.startDay = m_startDay;
  range.endYear = m_endYear;
  range.endMonth = m_endMonth;
  range.endDay = m_endDay;
  WriteStoredDateRange(range, prefs);
}

void CSelectDateRangeDialog::InstallPreferencesTransfer() {
  RegisterSettingsTable(kSelectDateRangeTable, kSettingsGroupSelectDateRange);
}

int CSelectDateRangeDialog::Kinds() const {
  // Capture and IPTC checked give 1 | 8 = 9; ItemMatches tests the bits separately.
  return (m_captureDate ? kSelectDateCapture : 0) | (m_creationDate ? kSelectDateCreation : 0) |
         (m_modificationDate ? kSelectDateModification : 0) | (m_iptcDate ? kSelectDateIPTC : 0);
}

void CSelectDateRangeDialog::ComputePeriod(int64_t now, int64_t& start, int64_t& end) const {
  start = end = 0;
  switch (m_dateStyle) {
    case kLast7Days:
      // With `now` at 1000000 the period runs from 395200 to 1000000.
      start = now - kSecondsPerWeek;
      end = now;
      break;
    case kLast31Days:
      start = now - kSecondsPer31Days;
      end = now;
      break;
    case kLast365Days:
      start = now - kSecondsPerYear;
      end = now;
      break;
    case kDateRange:
      // A day that does not exist, such as 31 February, counts as instant 0.
      if (!SelectDateRangeLocalInstant(m_startYear, m_startMonth, m_startDay, start)) start = 0;
      if (!SelectDateRangeLocalInstant(m_endYear, m_endMonth, m_endDay, end)) end = 0;
      // Lets the user enter the dates in either order: 10 May to 3 May becomes 3 May to 10 May.
      // Unswapped, no instant could satisfy both bounds.
      if (start > end) std::swap(start, end);
      break;
    default:
      break;
  }
}

int CSelectDateRangeDialog::RunSelection(ContactSheetViewRef view, int64_t start, int64_t end, int kinds) {
  // Without a view the document is null and the list stays empty. The worker is then done at once,
  // and even a DoWork call would stop at at() before using the document.
  CSKDoc* document = view ? view->Document() : nullptr;
  std::vector<unsigned long> cells;
  if (view) view->AllCellsInSortedOrder(&cells);
  SelectDateRangeWorker worker(document, &cells, start, end, kinds);
  int result;
  {
    // Lasts only for this block, so the pause is over before the view is updated.
    SKCacheWorkersPause pause;
    result = RunThreadedWorker(nullptr, document, &worker, 0.0f);
  }
  // Done whatever the result, because cells handled before an early end already have their new
  // selection.
  if (view) view->UpdateAll();
  return result;
}
