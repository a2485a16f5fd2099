// The date or time picker built in code (SKDatePicker: a row of number fields,
// with a calendar in a pop-over for dates) and CDateTimeCtrl, through which
// dialogs set and read it as CTime or CDateTimeValue in the system time zone.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/calendar.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinbutton.h>

#include <array>
#include <cstdint>

#include "Foundation/CTime.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

// CDateTimeCtrl::Create style bits: either makes a time picker.
inline constexpr uint32_t DTS_UPDOWN = 0x1;
inline constexpr uint32_t DTS_TIMEFORMAT = 0x8;

// Holds a whole local date and time and shows either its year, month and day or
// its hour, minute and second, one number field each. The user's changes emit
// signal_value_changed; the program's do not.
class SKDatePicker : public Gtk::Box {
 public:
  enum class Elements { kYearMonthDay, kHourMinuteSecond };
  explicit SKDatePicker(Elements elements);
  ~SKDatePicker() override;
  Elements GetElements() const { return m_elements; }
  // The fields as the calendar of the system time zone has them: values out of
  // their range carry over (31 April is 1 May), a time in a clock change's gap
  // moves on with the clock. False, and nothing changed, when they name no time.
  bool SetDateValue(int year, int month, int day, int hour, int minute, int second);
  void GetDateValue(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  // Empty fields, for a date without a time: the value stays, and shows again when
  // set or typed.
  void ShowBlank();
  bool IsBlank() const { return m_blank; }
  // The three number fields, in the order shown.
  const std::array<Gtk::SpinButton*, 3>& Fields() const { return m_fields; }
  // The calendar of a date picker's pop-over; null for a time picker.
  Gtk::Calendar* Calendar() { return m_elements == Elements::kYearMonthDay ? &m_calendar : nullptr; }
  Gtk::MenuButton* CalendarButton() { return m_elements == Elements::kYearMonthDay ? &m_calendarButton : nullptr; }
  sigc::signal<void>& signal_value_changed() { return m_changed; }
  // The theme colour the focused field's selection takes now.
  const char* HighlightColorKey();

 private:
  void ShowValue();
  void FieldChanged();
  void CalendarChanged();
  void UpdateHighlight();

  Elements m_elements;
  int m_year = 1970, m_month = 1, m_day = 1, m_hour = 0, m_minute = 0, m_second = 0;
  std::array<Gtk::SpinButton*, 3> m_fields{};
  Gtk::MenuButton m_calendarButton;
  Gtk::Popover m_popover;
  Gtk::Calendar m_calendar;
  Glib::RefPtr<Gtk::CssProvider> m_css;
  bool m_filling = false;
  bool m_blank = false;
  sigc::signal<void> m_changed;
  sigc::connection m_activeWatch;
};

class CDateTimeCtrl : public CWnd {
 public:
  // A time picker with DTS_UPDOWN or DTS_TIMEFORMAT, a date picker otherwise. Answers 1.
  virtual int Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  // 1, or 0 (nothing changed) when the window object holds no picker or the value
  // names no time. The value's status is not looked at.
  int SetTime(const CTime& time);
  int SetTime(const CDateTimeValue& time);
  // Fills second to year from the picker; the status stays. Always 1.
  int GetTime(CDateTimeValue& time);
  // The same into a CTime; always 0, the code for a valid value.
  int GetTime(CTime& time);

 private:
  SKDatePicker* Picker() const;
  SKOrphanedControl m_orphan;
};
