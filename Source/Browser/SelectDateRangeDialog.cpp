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
#include "Settings/SettingsTransferSteps.h"

namespace {

constexpr int64_t kSecondsPerWeek = 604800;
constexpr int64_t kSecondsPer31Days = 2678400;
constexpr int64_t kSecondsPerYear = 31536000;

struct LocalDay {
  int year, month, day;
};

LocalDay Today() {
  const time_t now = ::time(nullptr);
  struct tm tm {};
  if (!localtime_r(&now, &tm)) return {1970, 1, 1};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

bool DayInstant(const VTDateTime& date, int64_t& out) {
  return SelectDateRangeLocalInstant(date.year, date.month, date.day, out);
}


}  // namespace

bool SelectDateRangeLocalInstant(int year, int month, int day, int64_t& out, int hour, int minute, int second) {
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

int SelectDateRangeWorker::ItemMatches(uint32_t cell) {
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, m_document, cell, info);
  if (!info) return kNoInformation;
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
      IPTCDisposeRecord(&rec);
      if (DayInstant(created, instant) && inRange(instant)) return kMatched;
    }
  }
  return kNotMatched;
}

bool SelectDateRangeWorker::DoWork() {
  try {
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
  ++m_index;
  return true;
}

bool SelectDateRangeWorker::IsDone() { return !m_cells || m_index >= m_cells->size(); }

int SelectDateRangeWorker::GetPercentComplete() {
  if (!m_cells || m_cells->empty()) return 100;
  return static_cast<int>(static_cast<double>(m_index) / static_cast<double>(m_cells->size()) * 100.0);
}

void SelectDateRangeWorker::GetProgressMessage(std::string& message) {
  message = StringPrintf("Searching dates on %lu of %lu", m_index,
                         static_cast<unsigned long>(m_cells ? m_cells->size() : 0));
}

// ---- CSelectDateRangeDialog ----

const std::string& CSelectDateRangeDialog::PositionName() {
  static const std::string name = "SelectRangeDialog";
  return name;
}

void CSelectDateRangeDialog::LoadSettings(CPreferences* prefs) {
  const LocalDay today = Today();
  if (!prefs) {
    m_startYear = m_endYear = today.year;
    m_startMonth = m_endMonth = today.month;
    m_startDay = m_endDay = today.day;
    return;
  }
  m_captureDate = prefs->GetBool(kSelectDateRangeByCaptureTime, true);
  m_creationDate = prefs->GetBool(kSelectDateRangeByCreationTime, false);
  m_modificationDate = prefs->GetBool(kSelectDateRangeByModificationTime, false);
  m_iptcDate = prefs->GetBool(kSelectDateRangeByIPTCTime, false);
  m_dateStyle = prefs->GetInt(kSelectDateRangeStyle, kLast7Days);
  m_startYear = prefs->GetInt(kSelectDateRangeStartYear, today.year);
  m_startMonth = prefs->GetInt(kSelectDateRangeStartMonth, today.month);
  m_startDay = prefs->GetInt(kSelectDateRangeStartDay, today.day);
  m_endYear = prefs->GetInt(kSelectDateRangeEndYear, today.year);
  m_endMonth = prefs->GetInt(kSelectDateRangeEndMonth, today.month);
  m_endDay = prefs->GetInt(kSelectDateRangeEndDay, today.day);
}

void CSelectDateRangeDialog::SaveSettings(CPreferences* prefs) const {
  if (!prefs) return;
  prefs->SetBool(kSelectDateRangeByCaptureTime, m_captureDate);
  prefs->SetBool(kSelectDateRangeByCreationTime, m_creationDate);
  prefs->SetBool(kSelectDateRangeByModificationTime, m_modificationDate);
  prefs->SetBool(kSelectDateRangeByIPTCTime, m_iptcDate);
  prefs->SetInt(kSelectDateRangeStyle, m_dateStyle);
  prefs->SetInt(kSelectDateRangeStartYear, m_startYear);
  prefs->SetInt(kSelectDateRangeStartMonth, m_startMonth);
  prefs->SetInt(kSelectDateRangeStartDay, m_startDay);
  prefs->SetInt(kSelectDateRangeEndYear, m_endYear);
  prefs->SetInt(kSelectDateRangeEndMonth, m_endMonth);
  prefs->SetInt(kSelectDateRangeEndDay, m_endDay);
}

void CSelectDateRangeDialog::ImportExportPreferences(CPreferences* source, CPreferences* target) {
  if (!source || !target) return;
  CSelectDateRangeDialog settings;
  settings.LoadSettings(source);
  settings.SaveSettings(target);
}

void CSelectDateRangeDialog::InstallPreferencesTransfer() {
  RegisterSettingsStep("CSelectDateRangeDialog::ImportExportPreferences", kSettingsGroupSelectDateRange,
                       &CSelectDateRangeDialog::ImportExportPreferences);
}

int CSelectDateRangeDialog::Kinds() const {
  return (m_captureDate ? kSelectDateCapture : 0) | (m_creationDate ? kSelectDateCreation : 0) |
         (m_modificationDate ? kSelectDateModification : 0) | (m_iptcDate ? kSelectDateIPTC : 0);
}

void CSelectDateRangeDialog::ComputePeriod(int64_t now, int64_t& start, int64_t& end) const {
  start = end = 0;
  switch (m_dateStyle) {
    case kLast7Days:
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
      if (!SelectDateRangeLocalInstant(m_startYear, m_startMonth, m_startDay, start)) start = 0;
      if (!SelectDateRangeLocalInstant(m_endYear, m_endMonth, m_endDay, end)) end = 0;
      if (start > end) std::swap(start, end);
      break;
    default:
      break;
  }
}

int CSelectDateRangeDialog::RunSelection(ContactSheetViewRef view, int64_t start, int64_t end, int kinds) {
  CSKDoc* document = view ? view->Document() : nullptr;
  std::vector<unsigned long> cells;
  if (view) view->AllCellsInSortedOrder(&cells);
  SelectDateRangeWorker worker(document, &cells, start, end, kinds);
  int result;
  {
    SKCacheWorkersPause pause;
    result = RunThreadedWorker(nullptr, document, &worker, 0.0f);
  }
  if (view) view->UpdateAll();
  return result;
}
