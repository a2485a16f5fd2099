/*
 * Tests the selection of pictures by date, from the dialog's period and kinds down to the
 * selection bits on a document. The fixture copies four dated photos into a temporary folder,
 * opens it as a document and shows its cells on a HeadlessSheet. Run then turns the dialog's
 * settings into a start and end and runs the selection, and Selected reads the resulting bits back
 * in sheet order. File times and tags are set before Open. The remaining tests need no pictures:
 * they check period arithmetic, the choice of kinds, and how settings are stored and copied
 * between preference stores.
 */
#include "Browser/HeadlessSheet.h"
#include "Browser/SelectDateRangeDialog.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTable.h"
#include "tests/support/FeatureSettingsTableSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Turns a local calendar date and time into an instant through the same function the code offers,
// so expected values follow the machine's time zone. An impossible date fails the running test,
// and the function still returns.
int64_t Local(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  int64_t t = 0;
  EXPECT_TRUE(SelectDateRangeLocalInstant(y, m, d, t, hh, mm, ss));
  return t;
}

// The sheet the worker serves: a real document in a display order the test sets.
using FakeSheet = HeadlessSheet;

class SelectDateRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    folder = sktest::MakeTempDir("dates") + "/";
  }
  void TearDown() override {
    // The document is released while the cache still exists; the cache goes down last.
    doc.reset();
    SKCache::ShutdownCache();
  }
  // Copies a.jpg 2008-07-01, b.jpg 2006-10-06, c.jpg 2003-10-25 and d.jpg
  // 2014-09-16 (capture dates); false without the camera files.
  bool CopyPhotos() {
    const char* sources[] = {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Casio_EX-Z3.jpg", "Apple_iPhone_6.jpg"};
    for (int i = 0; i < 4; ++i) {
      const std::string from = sktest::TestDataPath(std::string("jpeg/exif/") + sources[i]);
      // One missing photo ends the copying, and the caller then gives up for lack of test data
      // instead of running on a partial folder.
      if (from.empty() || !std::filesystem::exists(from)) return false;
      std::filesystem::copy_file(from, folder + names[i]);
    }
    return true;
  }
  void Open() {
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    std::vector<unsigned long> cells;
    // Cells go on the sheet as a, b, c, d whatever order the document lists them in, so position i
    // in Selected stands for names[i].
    for (const char* name : names) cells.push_back(CellOf(name));
    sheet.Show(doc.get(), cells);
  }
  unsigned long CellOf(const std::string& name) {
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    ADD_FAILURE() << "no item " << name;
    return 0;
  }
  // utime sets access and modification time together, in whole seconds. It is called before Open,
  // so the document finds the files with their final times.
  void SetModified(const std::string& name, int64_t when) {
    struct utimbuf times {
      static_cast<time_t>(when), static_cast<time_t>(when)
    };
    ASSERT_EQ(utime((folder + name).c_str(), &times), 0);
  }
  // The selection bits of a, b, c, d.
  std::vector<int> Selected() {
    std::vector<int> bits;
    for (unsigned long cell : sheet.Cells()) bits.push_back(doc->ItemSelection(static_cast<uint32_t>(cell)) & 1);
    return bits;
  }
  // The current time is a parameter, so relative periods such as the last seven days can be tested
  // at a fixed date.
  void Run(const CSelectDateRangeDialog& dialog, int64_t now) {
    int64_t start = 0, end = 0;
    dialog.ComputePeriod(now, start, end);
    EXPECT_EQ(CSelectDateRangeDialog::RunSelection(sheet.Ref(), start, end, dialog.Kinds()), 0);
  }

  const char* names[4] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  FakeSheet sheet;
  std::string folder;
  // Built with the fixture object, thus before SetUp runs KIVInit and GetCache; it has no folder
  // until Open gives it one.
  std::unique_ptr<CSKDoc> doc = std::make_unique<CSKDoc>(SettingsStore::Current());
};

using Bits = std::vector<int>;

TEST_F(SelectDateRangeTest, CaptureDatesInARangeAreSelectedBoundariesIncluded) {
  if (!CopyPhotos()) SK_MISSING_TESTDATA();
  Open();
  doc->SetItemSelection(static_cast<uint32_t>(sheet.Cells()[3]), 1);  // outside: deselected
  CSelectDateRangeDialog dialog;
  dialog.m_dateStyle = CSelectDateRangeDialog::kDateRange;
  // b was taken at 15:13 on the first day, a at 17:27 on the last: the time of day never counts.
  dialog.m_startYear = 2006, dialog.m_startMonth = 10, dialog.m_startDay = 6;
  dialog.m_endYear = 2008, dialog.m_endMonth = 7, dialog.m_endDay = 1;
  Run(dialog, Local(2024, 1, 1));
  EXPECT_EQ(Selected(), (Bits{1, 1, 0, 0}));
  EXPECT_EQ(sheet.updates, 1);

  // The dates entered the other way round give the same period.
  std::swap(dialog.m_startYear, dialog.m_endYear);
  std::swap(dialog.m_startMonth, dialog.m_endMonth);
  std::swap(dialog.m_startDay, dialog.m_endDay);
  // Clears a's bit from the first run, so the second run has to set it again to pass.
  doc->SetItemSelection(static_cast<uint32_t>(sheet.Cells()[0]), 0);
  Run(dialog, Local(2024, 1, 1));
  EXPECT_EQ(Selected(), (Bits{1, 1, 0, 0}));

  // One day short at either end drops that photo.
  dialog.m_startYear = 2006, dialog.m_startMonth = 10, dialog.m_startDay = 7;
  dialog.m_endYear = 2008, dialog.m_endMonth = 7, dialog.m_endDay = 1;
  Run(dialog, Local(2024, 1, 1));
  EXPECT_EQ(Selected(), (Bits{1, 0, 0, 0}));
  // Years and start month stay from above: the period is now 6 October 2006 to 30 June 2008, which
  // takes b back in and drops a, taken on 1 July.
  dialog.m_startDay = 6, dialog.m_endMonth = 6, dialog.m_endDay = 30;
  Run(dialog, Local(2024, 1, 1));
  EXPECT_EQ(Selected(), (Bits{0, 1, 0, 0}));
}

TEST_F(SelectDateRangeTest, ModificationDatesAgainstTheRangeAndTheLastSevenDays) {
  if (!CopyPhotos()) SK_MISSING_TESTDATA();
  // The times sit close to the day limits: d is one second before 10 March begins, c is 30 seconds
  // after 12 March ended, and a and b are inside.
  SetModified("a.jpg", Local(2020, 3, 10, 23, 30));
  SetModified("b.jpg", Local(2020, 3, 12, 8, 0));
  SetModified("c.jpg", Local(2020, 3, 13, 0, 0, 30));
  SetModified("d.jpg", Local(2020, 3, 9, 23, 59, 59));
  Open();
  CSelectDateRangeDialog dialog;
  dialog.m_captureDate = false;
  dialog.m_modificationDate = true;
  dialog.m_dateStyle = CSelectDateRangeDialog::kDateRange;
  dialog.m_startYear = dialog.m_endYear = 2020;
  dialog.m_startMonth = dialog.m_endMonth = 3;
  dialog.m_startDay = 10, dialog.m_endDay = 12;
  Run(dialog, Local(2024, 1, 1));
  EXPECT_EQ(Selected(), (Bits{1, 1, 0, 0}));

  // The last seven days from 15:00 on 12 March run from 15:00 on 5 March to then.
  dialog.m_dateStyle = CSelectDateRangeDialog::kLast7Days;
  Run(dialog, Local(2020, 3, 12, 15, 0));
  EXPECT_EQ(Selected(), (Bits{1, 1, 0, 1}));  // c's day is still to come
  // From 15:00 on 16 March the window opens at 15:00 on 9 March: d's day began before.
  Run(dialog, Local(2020, 3, 16, 15, 0));
  EXPECT_EQ(Selected(), (Bits{1, 1, 1, 0}));
}

TEST_F(SelectDateRangeTest, CreationDateOfFreshCopiesIsToday) {
  if (!CopyPhotos()) SK_MISSING_TESTDATA();
  Open();
  CSelectDateRangeDialog dialog;
  dialog.m_captureDate = false;
  dialog.m_creationDate = true;
  dialog.m_dateStyle = CSelectDateRangeDialog::kLast7Days;
  Run(dialog, static_cast<int64_t>(::time(nullptr)));
  EXPECT_EQ(Selected(), (Bits{1, 1, 1, 1}));
  dialog.m_dateStyle = CSelectDateRangeDialog::kDateRange;
  dialog.m_startYear = 2001, dialog.m_startMonth = 1, dialog.m_startDay = 1;
  dialog.m_endYear = 2001, dialog.m_endMonth = 12, dialog.m_endDay = 31;
  Run(dialog, static_cast<int64_t>(::time(nullptr)));
  EXPECT_EQ(Selected(), (Bits{0, 0, 0, 0}));
}

TEST_F(SelectDateRangeTest, AnyChosenKindThatMatchesSelects) {
  if (!CopyPhotos()) SK_MISSING_TESTDATA();
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // c.jpg gets an IPTC date of 20 May 2019 while its capture date stays in 2003. Without
  // -overwrite_original exiftool would leave a backup of the old file in the folder.
  const sktest::RunResult tagged =
      sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:DateCreated=2019:05:20", folder + "c.jpg"});
  ASSERT_EQ(tagged.exitCode, 0) << "exiftool could not write the IPTC date: " << tagged.err;
  Open();
  CSelectDateRangeDialog dialog;
  dialog.m_dateStyle = CSelectDateRangeDialog::kDateRange;
  dialog.m_startYear = dialog.m_endYear = 2019;
  dialog.m_startMonth = dialog.m_endMonth = 5;
  dialog.m_startDay = 1, dialog.m_endDay = 31;
  Run(dialog, Local(2024, 1, 1));  // capture only: nothing of 2019
  EXPECT_EQ(Selected(), (Bits{0, 0, 0, 0}));
  dialog.m_iptcDate = true;
  // Kinds combine as bits. One matching kind is enough: c is selected by its IPTC date although
  // its capture date misses the range.
  EXPECT_EQ(dialog.Kinds(), kSelectDateCapture | kSelectDateIPTC);
  Run(dialog, Local(2024, 1, 1));
  EXPECT_EQ(Selected(), (Bits{0, 0, 1, 0}));
}

TEST_F(SelectDateRangeTest, AnEmptySheetFinishesAtOnce) {
  CSelectDateRangeDialog dialog;
  // Nothing was shown on the sheet, so there are no cells to search; the run still succeeds and
  // updates the sheet once.
  EXPECT_EQ(CSelectDateRangeDialog::RunSelection(sheet.Ref(), 0, 1, kSelectDateCapture), 0);
  EXPECT_EQ(sheet.updates, 1);
  std::vector<unsigned long> none;
  SelectDateRangeWorker worker(nullptr, &none, 0, 1, kSelectDateCapture);
  EXPECT_TRUE(worker.IsDone());
  std::string message;
  worker.GetProgressMessage(message);
  EXPECT_EQ(message, "Searching dates on 0 of 0");
}

TEST(SelectDateRangeSettingsTest, PeriodsKindsAndControls) {
  CSelectDateRangeDialog dialog;
  const int64_t now = Local(2020, 3, 10, 15, 0);
  int64_t start = 0, end = 0;
  dialog.ComputePeriod(now, start, end);
  EXPECT_EQ(end, now);
  // The relative periods are fixed numbers of seconds, not calendar months or years: 604800 is 7
  // days, 2678400 is 31 days and 31536000 is 365 days of 86400 seconds.
  EXPECT_EQ(start, now - 604800);
  dialog.m_dateStyle = 1;
  dialog.ComputePeriod(now, start, end);
  EXPECT_EQ(start, now - 2678400);
  dialog.m_dateStyle = 2;
  dialog.ComputePeriod(now, start, end);
  EXPECT_EQ(start, now - 31536000);
  EXPECT_FALSE(dialog.ShowsDateControls());
  // A style outside the known ones resets both ends to 0, rather than leaving the values of the
  // previous call.
  dialog.m_dateStyle = 7;
  dialog.ComputePeriod(now, start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  dialog.m_dateStyle = 3;
  EXPECT_TRUE(dialog.ShowsDateControls());

  EXPECT_EQ(dialog.Kinds(), kSelectDateCapture);
  dialog.m_captureDate = false;
  EXPECT_FALSE(dialog.OkEnabled());
  dialog.m_creationDate = dialog.m_modificationDate = dialog.m_iptcDate = true;
  EXPECT_EQ(dialog.Kinds(), 14);
  EXPECT_TRUE(dialog.OkEnabled());

  int64_t t = 0;
  EXPECT_FALSE(SelectDateRangeLocalInstant(0, 1, 1, t));  // no date
  // 2021 is no leap year, so 29 February is refused and not rolled over to 1 March; the same day
  // in 2020 is accepted.
  EXPECT_FALSE(SelectDateRangeLocalInstant(2021, 2, 29, t));
  EXPECT_FALSE(SelectDateRangeLocalInstant(2021, 13, 1, t));
  EXPECT_TRUE(SelectDateRangeLocalInstant(2020, 2, 29, t));
}

TEST(SelectDateRangeSettingsTest, SettingsRoundTripAndTravelBetweenStores) {
  std::unique_ptr<CPreferences> source(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> target(CPreferences::CreateXMLPreferences());
  ASSERT_TRUE(source && target);

  CSelectDateRangeDialog defaults;
  // Nothing is stored yet: the dates fall back to today, capture is the only kind ticked and the
  // style is 0.
  defaults.LoadSettings(source.get());
  const time_t now = ::time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  EXPECT_TRUE(defaults.m_captureDate);
  EXPECT_FALSE(defaults.m_creationDate || defaults.m_modificationDate || defaults.m_iptcDate);
  EXPECT_EQ(defaults.m_dateStyle, 0);
  EXPECT_EQ(defaults.m_startYear, today.tm_year + 1900);
  EXPECT_EQ(defaults.m_endMonth, today.tm_mon + 1);
  EXPECT_EQ(defaults.m_endDay, today.tm_mday);

  CSelectDateRangeDialog chosen;
  chosen.m_captureDate = false;
  chosen.m_modificationDate = chosen.m_iptcDate = true;
  chosen.m_dateStyle = 3;
  // Six different numbers, so a value stored under or read from the wrong key shows up at the end.
  chosen.m_startYear = 2001, chosen.m_startMonth = 2, chosen.m_startDay = 3;
  chosen.m_endYear = 2004, chosen.m_endMonth = 5, chosen.m_endDay = 6;
  chosen.SaveSettings(source.get());
  // The chosen settings go from dialog to source, by the table to target, and from there into a
  // fresh dialog, so a key missing from the table would come back as a default.
  SelectDateRangeSettingsTable().transfer(source.get(), target.get());
  EXPECT_EQ(target->GetInt("SelectDateRangeEndDay", 0), 6);
  CSelectDateRangeDialog back;
  back.LoadSettings(target.get());
  EXPECT_FALSE(back.m_captureDate);
  EXPECT_FALSE(back.m_creationDate);
  EXPECT_TRUE(back.m_modificationDate && back.m_iptcDate);
  EXPECT_EQ(back.m_dateStyle, 3);
  EXPECT_EQ(std::vector<int>({back.m_startYear, back.m_startMonth, back.m_startDay, back.m_endYear, back.m_endMonth,
                              back.m_endDay}),
            std::vector<int>({2001, 2, 3, 2004, 5, 6}));
}


// The table names every key with its kind and default; the dates' defaults are
// today's, computed when the copy starts, so an empty source gives today for them
// and the other rows' defaults, and a source holding other values gives those.
TEST(SelectDateRangeSettingsTest, TheTableHoldsEveryKeyAndItsCopyDefaultsTheDatesToToday) {
  using feature_settings_test::ExpectedRow;
  constexpr SettingKind kBool = SettingKind::Bool, kInt = SettingKind::Int;
  const SettingsTable& table = SelectDateRangeSettingsTable();
  feature_settings_test::ExpectRows(table, {
                                               {"SelectDateRangeByCaptureTime", kBool, "1", true},
                                               {"SelectDateRangeByCreationTime", kBool, "0", true},
                                               {"SelectDateRangeByModificationTime", kBool, "0", true},
                                               {"SelectDateRangeByIPTCTime", kBool, "0", true},
                                               {"SelectDateRangeStyle", kInt, "0", true},
                                               {"SelectDateRangeStartYear", kInt, "0", true},
                                               {"SelectDateRangeStartMonth", kInt, "0", true},
                                               {"SelectDateRangeStartDay", kInt, "0", true},
                                               {"SelectDateRangeEndYear", kInt, "0", true},
                                               {"SelectDateRangeEndMonth", kInt, "0", true},
                                               {"SelectDateRangeEndDay", kInt, "0", true},
                                           });

  const time_t now = ::time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  const std::string year = std::to_string(today.tm_year + 1900), month = std::to_string(today.tm_mon + 1),
                    day = std::to_string(today.tm_mday);
  std::unique_ptr<CPreferences> empty(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> defaults(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> source(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> copy(CPreferences::CreateXMLPreferences());
  ASSERT_TRUE(empty && defaults && source && copy);
  const std::vector<SettingRowInfo> rows = feature_settings_test::RowsOf(table);
  for (const SettingRowInfo& row : rows) feature_settings_test::WriteOther(source.get(), row);
  table.transfer(empty.get(), defaults.get());
  table.transfer(source.get(), copy.get());
  for (const SettingRowInfo& row : rows) {
    SCOPED_TRACE(row.key);
    const std::string key = row.key;
    // Starts with the row's own default and replaces it for date keys by their ending, so
    // SelectDateRangeStartYear and SelectDateRangeEndYear both expect this year.
    std::string want = feature_settings_test::DefaultText(row);
    if (key.ends_with("Year")) want = year;
    if (key.ends_with("Month")) want = month;
    if (key.ends_with("Day")) want = day;
    EXPECT_EQ(feature_settings_test::StoredText(defaults.get(), row), want);
    EXPECT_EQ(feature_settings_test::StoredText(copy.get(), row), feature_settings_test::StoredText(source.get(), row));
  }
  // A missing store on either side has to be tolerated: the test passes if both calls simply
  // return.
  table.transfer(nullptr, copy.get());
  table.transfer(source.get(), nullptr);
}

}  // namespace
