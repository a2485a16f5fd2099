// sktool date-offset: the capture-time tool's calendar arithmetic on one date.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BatchTools/DateOffset.h"
#include "Sktool.h"

namespace {

// Returns true and leaves out alone when the option is absent, so the caller's field keeps its
// initial value. False means the option is there but its value is missing or unusable.
bool ReadInt(const sktool::Args& args, const char* name, int& out) {
  std::string text;
  if (!sktool::Flag(args, name)) return true;
  if (!sktool::Option(args, name, text) || text.empty()) return false;
  char* end = nullptr;
  // Overflow needs no errno test: strtol then returns LONG_MAX or LONG_MIN, and both lie outside
  // the bounds below.
  const long v = std::strtol(text.c_str(), &end, 10);
  // Far beyond any offset the dialog makes, yet safe from overflow in the carries.
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  out = int(v);
  return true;
}

}  // namespace

SKTOOL_COMMAND(cmd_date_offset, "date-offset",
               "date-offset \"YYYY-MM-DD HH:MM:SS\" [--years N] [--months N] [--days N] [--hours N] [--minutes N] "
               "[--seconds N]  -- the date shifted with calendar carries (no clamping)") {
  // The values of these options must not be counted as dates, so a new option with a value has to
  // be added here as well as to the two arrays below.
  const sktool::Args pos =
      sktool::Positional(args, {"--years", "--months", "--days", "--hours", "--minutes", "--seconds"});
  if (pos.size() != 1) return sktool::Fail("date-offset needs one date \"YYYY-MM-DD HH:MM:SS\"");
  VTDateTime value;
  if (!ParseDateTimeText(pos[0].c_str(), value)) return sktool::Fail("not a date \"YYYY-MM-DD HH:MM:SS\": " + pos[0]);
  DateOffsets o;
  const char* names[6] = {"--years", "--months", "--days", "--hours", "--minutes", "--seconds"};
  // Entry i of fields receives the value of entry i of names, so both arrays must keep the same
  // order.
  int* fields[6] = {&o.years, &o.months, &o.days, &o.hours, &o.minutes, &o.seconds};
  for (int i = 0; i < 6; ++i)
    if (!ReadInt(args, names[i], *fields[i]))
      return sktool::Fail(std::string(names[i]) + " needs a whole number within +-1000000");
  // All six offsets are collected first and applied in this single call, so the order of the
  // options on the command line does not matter.
  AddOffset(value, o);
  char text[48];
  FormatDateTimeText(value, text);
  std::printf("%s\n", text);
  return 0;
}
