// Date and time pickers built in code and the values dialogs exchange with them.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

using sktest::ControlHost;

constexpr uint32_t kVisible = kControlStyleVisible;

// Reads all six parts from the picker, including those that have no field on screen.
std::vector<int> Value(SKDatePicker& picker) {
  int y, m, d, hh, mm, ss;
  picker.GetDateValue(y, m, d, hh, mm, ss);
  return {y, m, d, hh, mm, ss};
}

// Reads the spin buttons in field order as numbers, so a field showing 07 gives 7.
std::vector<int> Shown(SKDatePicker& picker) {
  std::vector<int> out;
  for (Gtk::SpinButton* field : picker.Fields()) out.push_back(field->get_value_as_int());
  return out;
}

// Berlin's clocks for the test that steps into a gap.
struct BerlinTime {
  BerlinTime() {
    // had tells an unset TZ from one set to an empty text, so the destructor can put back either
    // state.
    if (const char* old = std::getenv("TZ")) saved = old, had = true;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  ~BerlinTime() {
    if (had)
      setenv("TZ", saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string saved;
  bool had = false;
};

TEST(DateTimeCtrlTest, StyleChoosesTimeOrDateFields) {
  ControlHost host;
  host.Show();
  // The bare numbers show that not every style bit selects the time: 0x4 and 0x20 still give a
  // date picker.
  const struct {
    uint32_t style;
    bool time;
  } rows[] = {{0, false}, {DTS_UPDOWN, true}, {DTS_TIMEFORMAT, true}, {0x9, true}, {0x4, false}, {0x20, false}};
  for (const auto& row : rows) {
    CDateTimeCtrl control;
    ASSERT_EQ(control.Create(row.style | kVisible, {10, 10, 149, 33}, &host.wnd, 4), 1);
    auto* picker = dynamic_cast<SKDatePicker*>(control.GetNativeObject().AsWidget());
    ASSERT_NE(picker, nullptr);
    SCOPED_TRACE(row.style);
    EXPECT_EQ(picker->GetElements(), row.time ? SKDatePicker::Elements::kHourMinuteSecond
                                              : SKDatePicker::Elements::kYearMonthDay);
    // The first field is the hour (0-23) or the year.
    EXPECT_EQ(picker->Fields()[0]->get_adjustment()->get_upper(), row.time ? 23 : 9999);
    EXPECT_EQ(picker->Calendar() != nullptr, !row.time) << "dates have a calendar";
    // Both kinds get the same full time; a time picker shows 6, 7, 8 of it and a date picker 2011,
    // 4, 5.
    control.SetTime(CTime(2011, 4, 5, 6, 7, 8));
    EXPECT_EQ(Shown(*picker), row.time ? std::vector<int>({6, 7, 8}) : std::vector<int>({2011, 4, 5}));
    EXPECT_EQ(picker->Fields()[1]->get_text(), row.time ? "07" : "04") << "two digits, as a clock shows them";
  }
}

TEST(DateTimeCtrlTest, GetAndSetTimeKeepTheStatusAndTheirAnswers) {
  // Declared first, so it is destroyed last and Berlin time holds until the controls are gone.
  BerlinTime zone;
  ControlHost host;
  host.Show();
  CDateTimeCtrl control;
  control.Create(kVisible, {10, 10, 149, 33}, &host.wnd, 4);
  auto* picker = dynamic_cast<SKDatePicker*>(control.GetNativeObject().AsWidget());
  ASSERT_NE(picker, nullptr);

  EXPECT_EQ(control.SetTime(CDateTimeValue(2012, 2, 29, 23, 59, 59)), 1);
  CDateTimeValue value;
  // A marker value: GetTime has to fill in the date and leave the status alone.
  value.m_status = 5;
  EXPECT_EQ(control.GetTime(value), 1);
  EXPECT_EQ(value.m_status, 5);
  EXPECT_EQ(std::vector<int>({value.GetYear(), value.GetMonth(), value.GetDay(), value.GetHour(), value.GetMinute(),
                              value.GetSecond()}),
            std::vector<int>({2012, 2, 29, 23, 59, 59}));
  CTime time;
  // On success this overload answers 0, while the one for CDateTimeValue answers 1.
  EXPECT_EQ(control.GetTime(time), 0);
  EXPECT_EQ(std::vector<int>({time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour()}),
            std::vector<int>({2012, 2, 29, 23}));

  // The calendar of the time zone: 30 February is 1 March; 02:30 on the last
  // Sunday of March does not exist in Berlin and moves on with the clocks.
  CDateTimeValue carried(2012, 2, 30, 10, 0, 0);
  carried.m_status = 1;
  EXPECT_EQ(control.SetTime(carried), 1) << "the status is not looked at";
  EXPECT_EQ(Value(*picker), std::vector<int>({2012, 3, 1, 10, 0, 0}));
  EXPECT_EQ(control.SetTime(CTime(2011, 3, 27, 2, 30, 0)), 1);
  EXPECT_EQ(Value(*picker), std::vector<int>({2011, 3, 27, 3, 30, 0}));

  // A window object over something that is no picker takes no date.
  Gtk::Entry entry;
  CDateTimeCtrl other;
  other.Attach(&entry);
  EXPECT_EQ(other.SetTime(CTime(2011, 1, 1, 0, 0, 0)), 0);
  EXPECT_EQ(other.SetTime(CDateTimeValue(2011, 1, 1, 0, 0, 0)), 0);
  CDateTimeValue untouched(1999, 9, 9, 9, 9, 9);
  // The answer is 1 even though no date was read, so callers can't use it to tell whether the
  // value was filled.
  EXPECT_EQ(other.GetTime(untouched), 1);
  EXPECT_EQ(untouched.GetYear(), 1999);
  CDateTimeCtrl none;
  EXPECT_EQ(none.SetTime(CTime()), 0);
}

TEST(DateTimeCtrlTest, TheUsersChangesKeepADayOfTheMonthAndAreAnnounced) {
  ControlHost host;
  host.Show();
  CDateTimeCtrl control;
  control.Create(kVisible, {10, 10, 149, 33}, &host.wnd, 4);
  auto* picker = dynamic_cast<SKDatePicker*>(control.GetNativeObject().AsWidget());
  ASSERT_NE(picker, nullptr);
  int changes = 0;
  // Connected before SetTime, so the count of 0 below really covers the program's own change.
  picker->signal_value_changed().connect([&changes] { ++changes; });
  control.SetTime(CTime(2012, 1, 31, 9, 0, 0));
  EXPECT_EQ(changes, 0) << "the program's own value is not announced";

  // Field 1 is the month. Moving from 31 January to February 2012 limits the day to 29, where
  // SetTime would carry the excess into March. The limit of the day field follows, and the two
  // adjustments count as one change.
  picker->Fields()[1]->set_value(2);
  EXPECT_EQ(Value(*picker), std::vector<int>({2012, 2, 29, 9, 0, 0}));
  EXPECT_EQ(picker->Fields()[2]->get_adjustment()->get_upper(), 29);
  EXPECT_EQ(changes, 1);

  // The calendar in the pop-over sets the day.
  ASSERT_NE(picker->CalendarButton(), nullptr);
  picker->CalendarButton()->set_active(true);
  sktest::PumpEvents(50);
  // Gtk::Calendar counts months from 0, so 6 is July and the picker reports 7.
  picker->Calendar()->select_month(6, 2013);
  picker->Calendar()->select_day(14);
  EXPECT_EQ(Value(*picker), std::vector<int>({2013, 7, 14, 9, 0, 0}));
  EXPECT_EQ(Shown(*picker), std::vector<int>({2013, 7, 14}));
  EXPECT_GE(changes, 2);
  picker->CalendarButton()->set_active(false);
}

TEST(DateTimeCtrlTest, SkinnedAndHighlightedByTheDatePickerRule) {
  SKThemeRegisterAtStartup(true);
  ControlHost host;
  CDateTimeCtrl control;
  control.Create(kVisible, {10, 10, 149, 33}, &host.wnd, 4);
  auto* picker = dynamic_cast<SKDatePicker*>(control.GetNativeObject().AsWidget());
  ASSERT_NE(picker, nullptr);
  // Skinning starts at the window and must treat the picker as one control: it gets its own class,
  // and its inner fields do not get the one for text fields.
  SKTheme::skinWindow(*host.window);
  EXPECT_TRUE(sktest::HasClass(picker, "sk-skin-datepicker"));
  EXPECT_FALSE(sktest::HasClass(picker->Fields()[0], "sk-skin-textview-field")) << "its fields are its own";
  // Without the focus in an active window the highlight is the non-key colour.
  EXPECT_STREQ(picker->HighlightColorKey(), "SelectionHilightNonKey");
}

TEST(DateTimeCtrlTest, APickerGoneBeforeItsWindowHearsNoMore) {
  ControlHost host;
  host.Show();
  // Lives outside the block because the handler writes to it and it is read after the picker is
  // gone.
  int highlights = 0;
  {
    CDateTimeCtrl control;
    control.Create(kVisible, {10, 10, 149, 33}, &host.wnd, 4);
    auto* picker = dynamic_cast<SKDatePicker*>(control.GetNativeObject().AsWidget());
    ASSERT_NE(picker, nullptr);
    picker->Fields()[0]->signal_style_updated().connect([&highlights] { ++highlights; });
    // Sends the property's change signal without changing the property, so no window manager has
    // to activate the window.
    g_object_notify(G_OBJECT(host.window->gobj()), "is-active");
    // The restyle lands on a frame of the window's clock, which a loaded machine may
    // not have drawn when the queue first runs dry.
    sktest::PumpUntil([&highlights] { return highlights >= 1; }, 10);
  }
  EXPECT_GE(highlights, 1) << "the window's activity restyles the fields";
  // The destroyed picker must not be called.
  g_object_notify(G_OBJECT(host.window->gobj()), "is-active");
  // Handles what the notification may have queued, so a late call to the picker would happen
  // inside this test.
  sktest::PumpEvents();
}

}  // namespace
