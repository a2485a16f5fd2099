// Select by date range: the dialog's settings and logic (the window lives in the
// native layer) and the worker that selects the sheet's photos whose date of a
// chosen kind falls in the period. Dates compare as local instants in seconds since
// 1970; a photo's date counts as its day at 00:00:00. The dialog object is main
// thread only; the worker's steps run on the thread of RunThreadedWorker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Foundation/ThreadedWorker.h"

class CPreferences;
class CSKDoc;
struct SettingsTable;

// The dialog's keys as a table: the four kinds, the period and both dates (today
// when missing). Its copy writes every key, each stored value or its default.
const SettingsTable& SelectDateRangeSettingsTable();

// Kinds of date, as bits.
enum : int {
  kSelectDateCapture = 1,
  kSelectDateCreation = 2,
  kSelectDateModification = 4,
  kSelectDateIPTC = 8,
};

// The local instant of the day at hh:mm:ss; false for a date that is not set
// (year 0) or does not exist.
bool SelectDateRangeLocalInstant(int year, int month, int day, int64_t& out, int hour = 0, int minute = 0,
                                 int second = 0);

// Examines one cell per step: selects the item when a chosen kind's date lies in
// [start, end], deselects it otherwise; an item without image information keeps
// its selection. The document and the cell list belong to the caller.
class SelectDateRangeWorker : public CWorker {
 public:
  SelectDateRangeWorker(CSKDoc* document, const std::vector<unsigned long>* cells, int64_t start, int64_t end,
                        int kinds);
  // Always true: a failing item is logged and skipped.
  bool DoWork() override;
  bool IsDone() override;
  int GetPercentComplete() override;
  // "Searching dates on %lu of %lu".
  void GetProgressMessage(std::string& message) override;

 private:
  enum : int { kNotMatched = 0, kMatched = 1, kNoInformation = 2 };
  // Whether a chosen kind's date of the item lies in the period.
  int ItemMatches(uint32_t cell);

  CSKDoc* m_document;
  const std::vector<unsigned long>* m_cells;
  int64_t m_start;
  int64_t m_end;
  int m_kinds;
  unsigned long m_index = 0;
};

// The dialog's state: what its controls show, read from and saved to the
// preferences, and the selection run its OK starts.
class CSelectDateRangeDialog {
 public:
  // Period indexes of the pop-up.
  enum : int { kLast7Days = 0, kLast31Days = 1, kLast365Days = 2, kDateRange = 3 };
  // "SelectRangeDialog"
  static const std::string& PositionName();

  // Reads every setting (dates default to today).
  void LoadSettings(CPreferences* prefs);
  // Saves the four kinds, the period and both dates (the controls' dates whatever the period).
  void SaveSettings(CPreferences* prefs) const;
  // Makes the table's copy known to the settings transfers.
  static void InstallPreferencesTransfer();

  // 1 capture + 2 creation + 4 modification + 8 IPTC, for the boxes that are checked.
  int Kinds() const;
  // OK needs at least one kind.
  bool OkEnabled() const { return Kinds() != 0; }
  // The two date controls and the label between them show only for the date range.
  bool ShowsDateControls() const { return m_dateStyle == kDateRange; }
  // The period for the local instant `now`; an unknown index gives 0 for both.
  void ComputePeriod(int64_t now, int64_t& start, int64_t& end) const;
  // Runs the worker over every cell the view shows behind the progress window,
  // then brings the view up to date. Answers RunThreadedWorker's result.
  static int RunSelection(ContactSheetViewRef view, int64_t start, int64_t end, int kinds);

  bool m_captureDate = true;
  bool m_creationDate = false;
  bool m_modificationDate = false;
  bool m_iptcDate = false;
  int m_dateStyle = kLast7Days;
  int m_startYear = 1970, m_startMonth = 1, m_startDay = 1;
  int m_endYear = 1970, m_endMonth = 1, m_endDay = 1;
  ContactSheetViewRef m_contactSheetView = nullptr;
};
