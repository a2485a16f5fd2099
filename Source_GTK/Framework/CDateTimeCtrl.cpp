/*
 * Builds a date or time picker out of three spin buttons and keeps one full local date and time
 * behind them. The stored numbers lead: an edit in a field or in the calendar is copied into them,
 * ShowValue then writes all the widgets again, and the change signal goes out last. Those writes
 * raise the widgets' own signals too, so m_filling marks them and the handlers return early.
 * CDateTimeCtrl creates the picker, finds it again through its native object and passes values in
 * and out.
 */
#include "Source_GTK/Framework/CDateTimeCtrl.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Foundation/TextFieldRules.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedViews.h"

namespace {

// Gregorian rule: 2000 is a leap year and gives 29 for February, 1900 is not and gives 28. A month
// outside 1 to 12 answers 31 before the table is indexed.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// blank points to the picker's flag instead of copying it, because the output handler reads it
// anew each time the field's text is written.
Gtk::SpinButton* MakeField(int lower, int upper, int digits, bool wraps, const bool* blank) {
  auto* field = Gtk::manage(new Gtk::SpinButton(Gtk::Adjustment::create(lower, lower, upper, 1, 10, 0)));
  field->set_numeric(true);
  field->set_wrap(wraps);
  field->set_width_chars(digits);
  field->set_max_length(digits);
  // Text that is no number within the range leaves the old value in place.
  field->set_update_policy(Gtk::UPDATE_IF_VALID);
  // Two-digit fields keep their leading zero, as a clock shows them.
  field->signal_output().connect(
      [field, digits, blank] {
        // A picker showing no value keeps its fields empty when GTK shows them again.
        if (*blank) {
          field->set_text("");
          return true;
        }
        char text[16];
        // With two digits 7 becomes "07"; with four, the year 970 becomes "0970".
        std::snprintf(text, sizeof text, "%0*d", digits, field->get_value_as_int());
        field->set_text(text);
        // True tells GTK that the text is done; otherwise its default formatting would follow and
        // drop the leading zero.
        return true;
      },
      false);
  field->show();
  return field;
}

// Scales components from 0..1 to 0..255 and cuts the fraction, so 0.5 gives 127. Alpha stays a
// fraction, as CSS expects it.
std::string CSSColor(const SKColor& c) {
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", static_cast<int>(c.red * 255), static_cast<int>(c.green * 255),
                static_cast<int>(c.blue * 255), c.alpha);
  return text;
}

}  // namespace

SKDatePicker::SKDatePicker(Elements elements)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), m_elements(elements), m_css(Gtk::CssProvider::create()) {
  get_style_context()->add_class("sk-date-picker");
  const bool date = elements == Elements::kYearMonthDay;
  if (date) {
    // Month and day wrap and the year does not. Stepping up from month 12 shows 1 without carrying
    // into the year.
    m_fields = {MakeField(1, 9999, 4, false, &m_blank), MakeField(1, 12, 2, true, &m_blank),
                MakeField(1, 31, 2, true, &m_blank)};
  } else {
    m_fields = {MakeField(0, 23, 2, true, &m_blank), MakeField(0, 59, 2, true, &m_blank),
                MakeField(0, 59, 2, true, &m_blank)};
  }
  char fontSize[32];
  std::snprintf(fontSize, sizeof fontSize, "%.2f", ControlSizeFontPoints(SKControlSize::kSmall));
  for (size_t i = 0; i < m_fields.size(); ++i) {
    if (i > 0) {
      auto* separator = Gtk::manage(new Gtk::Label(date ? "-" : ":"));
      separator->show();
      pack_start(*separator, false, false, 1);
    }
    Gtk::SpinButton* field = m_fields[i];
    // One step above application priority, so these rules win over a style sheet added at that
    // level.
    field->get_style_context()->add_provider(m_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    field->signal_value_changed().connect([this] { FieldChanged(); });
    field->signal_focus_in_event().connect([this](GdkEventFocus*) {
      UpdateHighlight();
      // False lets the focus event go on to its other handlers.
      return false;
    });
    field->signal_focus_out_event().connect([this](GdkEventFocus*) {
      UpdateHighlight();
      return false;
    });
    pack_start(*field, true, true, 0);
  }
  m_css->load_from_data(std::string("* { font-size: ") + fontSize + "px; }");
  if (date) {
    m_calendarButton.set_image_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_MENU);
    m_calendarButton.set_relief(Gtk::RELIEF_NONE);
    m_calendarButton.set_focus_on_click(false);
    m_calendarButton.set_popover(m_popover);
    m_popover.add(m_calendar);
    m_calendar.show();
    // Opening the calendar brings it to the stored value. ShowValue also clears m_blank, so a
    // blank picker shows its value again from here on.
    m_popover.signal_show().connect([this] { ShowValue(); });
    m_calendar.signal_day_selected().connect([this] { CalendarChanged(); });
    // A double-click chooses the day and closes the calendar.
    m_calendar.signal_day_selected_double_click().connect([this] { m_popover.popdown(); });
    m_calendarButton.show();
    pack_start(m_calendarButton, false, false, 2);
  }
  // The highlight follows the window's activity as well as the focus.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    // The watch on the former window ends first, or that window would go on driving the highlight
    // after a move. A picker that sits in no window yet gets no new watch.
    m_activeWatch.disconnect();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
      m_activeWatch =
          window->property_is_active().signal_changed().connect(sigc::mem_fun(*this, &SKDatePicker::UpdateHighlight));
  });
  // The fields start at their lower limits, so the stored value must be written once before
  // anything is shown.
  ShowValue();
}

SKDatePicker::~SKDatePicker() { m_activeWatch.disconnect(); }

bool SKDatePicker::SetDateValue(int year, int month, int day, int hour, int minute, int second) {
  time_t instant = 0;
  if (!LocalFieldsToInstant(year, month, day, hour, minute, second, instant)) return false;
  // The members are taken from the instant and not from the arguments, so the widgets receive
  // normalised numbers.
  struct tm tm {};
  if (!localtime_r(&instant, &tm)) return false;
  // struct tm counts years from 1900 and months from 0.
  m_year = tm.tm_year + 1900;
  m_month = tm.tm_mon + 1;
  m_day = tm.tm_mday;
  m_hour = tm.tm_hour;
  m_minute = tm.tm_min;
  m_second = tm.tm_sec;
  ShowValue();
  return true;
}

void SKDatePicker::GetDateValue(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  year = m_year;
  month = m_month;
  day = m_day;
  hour = m_hour;
  minute = m_minute;
  second = m_second;
}

void SKDatePicker::ShowBlank() {
  m_filling = true;
  // Set before the texts are emptied, since the output handler looks at this flag. The spin
  // buttons keep their numeric values; just their text goes.
  m_blank = true;
  for (Gtk::SpinButton* field : m_fields) field->set_text("");
  m_filling = false;
}

void SKDatePicker::ShowValue() {
  m_filling = true;
  m_blank = false;
  const bool date = m_elements == Elements::kYearMonthDay;
  // The range must change before the value. Going from February to 31 March, the day field still
  // ends at 28 and would cut 31 down to 28.
  if (date) m_fields[2]->set_range(1, DaysInMonth(m_year, m_month));
  const int values[3] = {date ? m_year : m_hour, date ? m_month : m_minute, date ? m_day : m_second};
  for (size_t i = 0; i < m_fields.size(); ++i) m_fields[i]->set_value(values[i]);
  if (date) {
    // Gtk::Calendar counts months from 0, so March is passed as 2. The month comes first because
    // the day is chosen within the month on show.
    m_calendar.select_month(static_cast<guint>(m_month - 1), static_cast<guint>(m_year));
    m_calendar.select_day(static_cast<guint>(m_day));
  }
  m_filling = false;
}

void SKDatePicker::FieldChanged() {
  if (m_filling) return;
  // These read the numeric values, not the texts, so the untouched fields of a blank picker still
  // give their stored numbers. For 29 February 2024 with the year stepped to 2023, the day below
  // becomes 28.
  const int a = m_fields[0]->get_value_as_int(), b = m_fields[1]->get_value_as_int(),
            c = m_fields[2]->get_value_as_int();
  if (m_elements == Elements::kYearMonthDay) {
    m_year = a;
    m_month = b;
    // 31 March becomes 30 April when the month goes on: the day stays in its month.
    m_day = std::min(c, DaysInMonth(a, b));
  } else {
    m_hour = a;
    m_minute = b;
    m_second = c;
  }
  // Widgets and members agree before listeners are called, and the refill itself emits nothing.
  ShowValue();
  m_changed.emit();
}

void SKDatePicker::CalendarChanged() {
  if (m_filling) return;
  guint year = 0, month = 0, day = 0;
  m_calendar.get_date(year, month, day);
  // Moving to another month in the calendar leaves no day chosen for a moment.
  if (day == 0) return;
  m_year = static_cast<int>(year);
  m_month = static_cast<int>(month) + 1;
  m_day = static_cast<int>(day);
  ShowValue();
  m_changed.emit();
}

const char* SKDatePicker::HighlightColorKey() { return SKDatePickerCell::HighlightColorKey(*this); }

void SKDatePicker::UpdateHighlight() {
  char fontSize[32];
  std::snprintf(fontSize, sizeof fontSize, "%.2f", ControlSizeFontPoints(SKControlSize::kSmall));
  // Loading replaces the provider's whole content, so the font rule is repeated here. Without a
  // theme colour it is the only rule left.
  std::string css = std::string("* { font-size: ") + fontSize + "px; }";
  if (const SKColor* color = SKTheme::ColorFor(HighlightColorKey()))
    css += " selection { background-color: " + CSSColor(*color) + "; }";
  m_css->load_from_data(css);
}

// ---- CDateTimeCtrl

int CDateTimeCtrl::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  const bool time = (style & (DTS_UPDOWN | DTS_TIMEFORMAT)) != 0;
  auto* picker = Gtk::manage(new SKDatePicker(time ? SKDatePicker::Elements::kHourMinuteSecond
                                                   : SKDatePicker::Elements::kYearMonthDay));
  if (placement.themed) picker->get_style_context()->add_class(kHUDControlClass);
  SKPlaceControl(placement, *picker, SKFrameForRect(rect), m_orphan);
  TakeOwnedWidget(picker, parent, id);
  SKFinishControlCreation(*this, style);
  return 1;
}

// Null when the native object is no picker; the callers below test for that.
SKDatePicker* CDateTimeCtrl::Picker() const { return dynamic_cast<SKDatePicker*>(m_pNativeObject.AsWidget()); }

int CDateTimeCtrl::SetTime(const CTime& time) {
  SKDatePicker* picker = Picker();
  return picker && picker->SetDateValue(time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(),
                                        time.GetMinute(), time.GetSecond())
             ? 1
             : 0;
}

int CDateTimeCtrl::SetTime(const CDateTimeValue& time) {
  SKDatePicker* picker = Picker();
  return picker && picker->SetDateValue(time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(),
                                        time.GetMinute(), time.GetSecond())
             ? 1
             : 0;
}

int CDateTimeCtrl::GetTime(CDateTimeValue& time) {
  // Without a picker the argument stays as it was, and the answer is the same.
  if (SKDatePicker* picker = Picker()) {
    int year, month, day, hour, minute, second;
    picker->GetDateValue(year, month, day, hour, minute, second);
    time.SetFields(year, month, day, hour, minute, second);
  }
  return 1;
}

int CDateTimeCtrl::GetTime(CTime& time) {
  if (SKDatePicker* picker = Picker()) {
    int year, month, day, hour, minute, second;
    picker->GetDateValue(year, month, day, hour, minute, second);
    time = CTime(year, month, day, hour, minute, second);
  }
  return 0;
}
