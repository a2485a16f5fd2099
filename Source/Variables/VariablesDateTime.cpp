// Capture, modification and present-moment date and time codes.
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"
#include "Records/KIVImageInfo.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariableGroups.h"

namespace {

// The name rows of the date-time text table; slots 0 and 1 (the formatters) are the
// engine's callbacks.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
// Starts with Sunday because WeekdayEntry indexes it with tm_wday, which counts from Sunday as 0.
// The short row below must keep the same order.
const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths3[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Mixes shortened and full names, so entries differ in length and cannot be cut from kMonths. Like
// the other month rows it runs from January at index 0, so month 9 is entry 8, "Sept.".
const char* const kMonthsQW[12] = {"Jan.", "Feb.", "March", "April", "May",  "June",
                                   "July", "Aug.", "Sept.", "Oct.",  "Nov.", "Dec."};
const char* const kWeekdays3[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthsMil[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Selects the date that a code reads: the image's captureDate, its fileDate, or the request's own
// present moment. Only Now works without an image record.
enum class Source { Capture, Modification, Now };

// What is printed, independent of the source: Hour serves the capture hour and the present hour
// alike. A new form needs a case in Compact, and one in PaddedNumber too if a row pairs it with
// Pad2.
enum class Form {
  DateCallback, TimeCallback, DateSort, TimeSort, TimeSortLong, SubSecond, Military, Year4, Year2,
  Month, Month0, MonthName, MonthName3, MonthNameQW, Day, Day0, Weekday, Weekday3, Hour, Hour0,
  Hour24, Minute, Second, AmPm, NowSortLong, Hundredths, Tomorrow, Yesterday,
};

// What the sortable form becomes: the compact form, a fixed stamp, or a padded number.
enum class Sort { Same, Stamp, DateSort, TimeSort, Pad2 };

// The sort member matters only when the request asks for sortable text. With Same, the request
// gets the ordinary text from Compact in both cases.
struct CodeForm {
  Source source;
  Form form;
  Sort sort;
};

// Each alias has a row of its own, and names that share a form may differ in sort. In March,
// "month" and "mn" both display "3", but in sortable text "month" stays "3" and "mn" becomes "03".
// Change the rows one by one rather than assuming that aliases agree.
const std::unordered_map<std::string_view, CodeForm>& Codes() {
  using S = Source;
  using F = Form;
  using O = Sort;
  // Created on the first call and not changed later, so concurrent lookups need no lock. The keys
  // are views of string literals and own no memory.
  static const std::unordered_map<std::string_view, CodeForm> codes = {
      {"date", {S::Capture, F::DateCallback, O::Stamp}},
      {"shot", {S::Capture, F::DateCallback, O::Stamp}},
      {"time", {S::Capture, F::TimeCallback, O::Stamp}},
      {"datesort", {S::Capture, F::DateSort, O::Same}},
      {"dats", {S::Capture, F::DateSort, O::Same}},
      {"timesort", {S::Capture, F::TimeSort, O::Same}},
      {"tims", {S::Capture, F::TimeSort, O::Same}},
      {"timesortlong", {S::Capture, F::TimeSortLong, O::Same}},
      {"tmsl", {S::Capture, F::TimeSortLong, O::Same}},
      {"subsecond", {S::Capture, F::SubSecond, O::Same}},
      {"ssec", {S::Capture, F::SubSecond, O::Same}},
      {"datemil", {S::Capture, F::Military, O::Stamp}},
      {"datm", {S::Capture, F::Military, O::Stamp}},
      {"year4", {S::Capture, F::Year4, O::Same}},
      {"yr4", {S::Capture, F::Year4, O::Same}},
      {"year2", {S::Capture, F::Year2, O::Same}},
      {"yr2", {S::Capture, F::Year2, O::Same}},
      {"month", {S::Capture, F::Month, O::Same}},
      {"mn", {S::Capture, F::Month, O::Pad2}},
      {"month0", {S::Capture, F::Month0, O::Same}},
      {"mn0", {S::Capture, F::Month0, O::Same}},
      {"monthname", {S::Capture, F::MonthName, O::Same}},
      {"mnn", {S::Capture, F::MonthName, O::Same}},
      {"monthname3", {S::Capture, F::MonthName3, O::Same}},
      {"mnn3", {S::Capture, F::MonthName3, O::Same}},
      {"monthnameqw", {S::Capture, F::MonthNameQW, O::Same}},
      {"mnqw", {S::Capture, F::MonthNameQW, O::Same}},
      {"day", {S::Capture, F::Day, O::Pad2}},
      {"day0", {S::Capture, F::Day0, O::Same}},
      {"dow", {S::Capture, F::Weekday, O::Same}},
      {"dow3", {S::Capture, F::Weekday3, O::Same}},
      {"hour", {S::Capture, F::Hour, O::Pad2}},
      {"hour0", {S::Capture, F::Hour0, O::Same}},
      {"hr0", {S::Capture, F::Hour0, O::Same}},
      {"hour24", {S::Capture, F::Hour24, O::Same}},
      {"h24", {S::Capture, F::Hour24, O::Same}},
      {"minute", {S::Capture, F::Minute, O::Same}},
      {"min", {S::Capture, F::Minute, O::Same}},
      {"second", {S::Capture, F::Second, O::Same}},
      {"sec", {S::Capture, F::Second, O::Same}},
      {"ampm", {S::Capture, F::AmPm, O::Same}},

      {"moddate", {S::Modification, F::DateCallback, O::Stamp}},
      {"mdat", {S::Modification, F::DateCallback, O::Stamp}},
      {"modtime", {S::Modification, F::TimeCallback, O::Stamp}},
      {"mtim", {S::Modification, F::TimeCallback, O::Stamp}},
      {"moddatesort", {S::Modification, F::DateSort, O::Same}},
      {"mdts", {S::Modification, F::DateSort, O::Same}},
      {"modtimesort", {S::Modification, F::TimeSort, O::Same}},
      {"mtms", {S::Modification, F::TimeSort, O::Same}},

      {"now", {S::Now, F::TimeCallback, O::TimeSort}},
      {"nowsort", {S::Now, F::TimeSort, O::Same}},
      {"nows", {S::Now, F::TimeSort, O::Same}},
      {"nowsortlong", {S::Now, F::NowSortLong, O::Same}},
      {"nwsl", {S::Now, F::NowSortLong, O::Same}},
      {"nowsubsecond", {S::Now, F::Hundredths, O::Same}},
      {"nsub", {S::Now, F::Hundredths, O::Same}},
      {"nowhour", {S::Now, F::Hour, O::Same}},
      {"nhr", {S::Now, F::Hour, O::Pad2}},
      {"nowhour0", {S::Now, F::Hour0, O::Same}},
      {"nhr0", {S::Now, F::Hour0, O::Same}},
      {"nowhour24", {S::Now, F::Hour24, O::Same}},
      {"nh24", {S::Now, F::Hour24, O::Same}},
      {"nowminute", {S::Now, F::Minute, O::Same}},
      {"nmin", {S::Now, F::Minute, O::Same}},
      {"nowsecond", {S::Now, F::Second, O::Same}},
      {"nsec", {S::Now, F::Second, O::Same}},
      {"nowampm", {S::Now, F::AmPm, O::Same}},
      {"nap", {S::Now, F::AmPm, O::Same}},
      {"today", {S::Now, F::DateCallback, O::Same}},
      {"tday", {S::Now, F::DateCallback, O::DateSort}},
      {"todaysort", {S::Now, F::DateSort, O::Same}},
      {"tdys", {S::Now, F::DateSort, O::Same}},
      {"todaymil", {S::Now, F::Military, O::Stamp}},
      {"tdym", {S::Now, F::Military, O::Stamp}},
      {"todayyear4", {S::Now, F::Year4, O::Same}},
      {"tyr4", {S::Now, F::Year4, O::Same}},
      {"todayyear2", {S::Now, F::Year2, O::Same}},
      {"tyr2", {S::Now, F::Year2, O::Same}},
      {"todaymonth", {S::Now, F::Month, O::Same}},
      {"nmn", {S::Now, F::Month, O::Pad2}},
      {"todaymonth0", {S::Now, F::Month0, O::Same}},
      {"tmn0", {S::Now, F::Month0, O::Same}},
      {"todaymonthname", {S::Now, F::MonthName, O::Same}},
      {"tmnn", {S::Now, F::MonthName, O::Same}},
      {"todaymonthname3", {S::Now, F::MonthName3, O::Same}},
      {"tmn3", {S::Now, F::MonthName3, O::Same}},
      {"todaymonthnameqw", {S::Now, F::MonthNameQW, O::Same}},
      {"tmqw", {S::Now, F::MonthNameQW, O::Same}},
      {"todayday", {S::Now, F::Day, O::Same}},
      {"tdy", {S::Now, F::Day, O::Pad2}},
      {"todayday0", {S::Now, F::Day0, O::Same}},
      {"tdy0", {S::Now, F::Day0, O::Same}},
      {"todaydow", {S::Now, F::Weekday, O::Same}},
      {"tdow", {S::Now, F::Weekday, O::Same}},
      {"todaydow3", {S::Now, F::Weekday3, O::Same}},
      {"tdw3", {S::Now, F::Weekday3, O::Same}},
      {"tomorrow", {S::Now, F::Tomorrow, O::Same}},
      {"tmrw", {S::Now, F::Tomorrow, O::Same}},
      {"yesterday", {S::Now, F::Yesterday, O::Same}},
      {"ystd", {S::Now, F::Yesterday, O::Same}},
  };
  return codes;
}

// Midnight and noon both read 12: 0 gives 12, 12 stays 12, 13 gives 1 and 23 gives 11. The AmPm
// form tells the two apart.
int Hour12(int hour) { return hour == 0 ? 12 : hour <= 12 ? hour : hour - 12; }

std::string MonthEntry(const char* const* row, int month) {
  // Months count from 1 and the row from 0. The range test gives an empty text for an unset month
  // such as 0 instead of reading outside the row.
  return month >= 1 && month <= 12 ? row[month - 1] : "";
}

std::string WeekdayEntry(const char* const* row, const VTDateTime& d) {
  // Zeroed first so that no member is indeterminate. The range test on tm_wday then protects the
  // index into the row of seven names.
  struct tm tm = {};
  d.ToTm(tm);
  return tm.tm_wday >= 0 && tm.tm_wday <= 6 ? row[tm.tm_wday] : "";
}

// Writes the ordinary text, and also the sortable one for codes marked Same. The hundredths are a
// separate argument because they belong to the present moment; only NowSortLong and Hundredths use
// them.
void Compact(Form form, const VTDateTime& d, int hundredths, std::string& value) {
  switch (form) {
    case Form::DateCallback: FormatDateByCallback(d, value); break;
    case Form::TimeCallback: FormatTimeByCallback(d, value); break;
    // Largest unit first and zero-padded, so that text order is date order: 5 March 2024 gives
    // "20240305".
    case Form::DateSort: value = StringPrintf("%04d%02d%02d", d.year, d.month, d.day); break;
    case Form::TimeSort: value = StringPrintf("%02d%02d%02d", d.hour, d.minute, d.second); break;
    case Form::TimeSortLong: {
      std::string fraction;
      d.GetFractionString(fraction);
      // Six digits of time with the fraction text appended. The length of that last part is
      // decided by GetFractionString, not here.
      value = StringPrintf("%02d%02d%02d", d.hour, d.minute, d.second) + fraction;
      break;
    }
    case Form::SubSecond: d.GetFractionString(value); break;
    case Form::Military: FormatMilitaryDate(d, value); break;
    case Form::Year4: value = StringPrintf("%04d", d.year); break;
    // The remainder keeps the last two digits and the padding keeps the zero: 2005 gives "05".
    case Form::Year2: value = StringPrintf("%02d", d.year % 100); break;
    // The numeric forms print the stored number unchecked, so an unset month 0 shows as "0" here,
    // while the name forms below leave the text empty.
    case Form::Month: value = StringPrintf("%d", d.month); break;
    case Form::Month0: value = StringPrintf("%02d", d.month); break;
    case Form::MonthName: value = MonthEntry(kMonths, d.month); break;
    case Form::MonthName3: value = MonthEntry(kMonths3, d.month); break;
    case Form::MonthNameQW: value = MonthEntry(kMonthsQW, d.month); break;
    case Form::Day: value = StringPrintf("%d", d.day); break;
    case Form::Day0: value = StringPrintf("%02d", d.day); break;
    case Form::Weekday: value = WeekdayEntry(kWeekdays, d); break;
    case Form::Weekday3: value = WeekdayEntry(kWeekdays3, d); break;
    case Form::Hour: value = StringPrintf("%d", Hour12(d.hour)); break;
    case Form::Hour0: value = StringPrintf("%02d", Hour12(d.hour)); break;
    case Form::Hour24: value = StringPrintf("%02d", d.hour); break;
    case Form::Minute: value = StringPrintf("%02d", d.minute); break;
    case Form::Second: value = StringPrintf("%02d", d.second); break;
    // Noon, hour 12, is PM and midnight, hour 0, is AM. Together with Hour12 this gives 12 PM and
    // 12 AM.
    case Form::AmPm: value = d.hour > 11 ? "PM" : "AM"; break;
    case Form::NowSortLong:
      // Eight digits: 14:05:09 with 7 hundredths gives "14050907".
      value = StringPrintf("%02d%02d%02d%02d", d.hour, d.minute, d.second, hundredths);
      break;
    case Form::Hundredths: value = StringPrintf("%02d", hundredths); break;
    case Form::Tomorrow:
    case Form::Yesterday: {
      VTDateTime moved;
      // These two forms take no part of d; they step 86400 seconds, which is 24 hours, forward or
      // back from the present. The result goes through the same callback as "today", so the three
      // codes share one date format.
      moved.SetToNowPlusSeconds(form == Form::Tomorrow ? 86400 : -86400);
      FormatDateByCallback(moved, value);
      break;
    }
  }
}

// The numeric value a Pad2 code prints.
int PaddedNumber(Form form, const VTDateTime& d) {
  // Covers the three forms that Codes pairs with Pad2. A row that paired another form with Pad2
  // would print "00" until it had a case here.
  switch (form) {
    case Form::Month: return d.month;
    case Form::Day: return d.day;
    case Form::Hour: return Hour12(d.hour);
    default: return 0;
  }
}

}  // namespace

void FormatMilitaryDate(const VTDateTime& date, std::string& value) {
  value.clear();
  // The month indexes kMonthsMil directly, so this test has to come first. Since value is already
  // cleared, a bad month yields an empty text. 5 March 2024 gives "05MAR24".
  if (date.month < 1 || date.month > 12) return;
  value = StringPrintf("%02d%s%02d", date.day, kMonthsMil[date.month - 1], date.year % 100);
}

bool ExpandDateTimeCode(const VariableCodeRequest& r, std::string& value) {
  const auto& codes = Codes();
  const auto it = codes.find(r.lowerCode);
  if (it == codes.end()) return false;
  const CodeForm& c = it->second;
  // Starts at the present moment, so those codes never touch the image record. The pointer refers
  // into the request or its record and is used only during this call.
  const VTDateTime* d = &r.now;
  if (c.source != Source::Now) {
    // The code is known, so the answer is true even though there is no record to read a date from;
    // value is left as it came in.
    if (!r.info) return true;
    d = c.source == Source::Capture ? &r.info->captureDate : &r.info->fileDate;
  }
  // Anything past this point is both sortable and marked with a special form, so the switch below
  // never has to deal with Same.
  if (!r.sortable || c.sort == Sort::Same) {
    Compact(c.form, *d, r.nowHundredths, value);
    return true;
  }
  switch (c.sort) {
    case Sort::Stamp:
      // Date, time and military codes share this full 14-digit stamp, so pictures taken on one day
      // still sort by time. 5 March 2024, 14:07:09 gives "20240305140709" for "date" and "time"
      // alike.
      value = StringPrintf("%04d%02d%02d%02d%02d%02d", d->year, d->month, d->day, d->hour, d->minute, d->second);
      break;
    case Sort::DateSort: value = StringPrintf("%04d%02d%02d", d->year, d->month, d->day); break;
    // Used by "now", whose sortable text holds the time of day alone, without the date that a
    // stamp would carry.
    case Sort::TimeSort: value = StringPrintf("%02d%02d%02d", d->hour, d->minute, d->second); break;
    // Gives one-digit numbers a leading zero so that 9 sorts before 10. Hours are still on the
    // 12-hour clock here, so 14:00 gives "02".
    case Sort::Pad2: value = StringPrintf("%02d", PaddedNumber(c.form, *d)); break;
    case Sort::Same: break;
  }
  return true;
}
