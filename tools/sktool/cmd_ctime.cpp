// `sktool ctime`: the dialogs' local calendar arithmetic on one value.
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Foundation/CTime.h"
#include "Sktool.h"

namespace {

// "YYYY-MM-DD HH:MM:SS" with each field in its calendar range.
bool ParseLocalTime(const std::string& text, CTime& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The seventh conversion, %c, matches only when something follows the seconds. "2024-01-31
  // 10:00:00" therefore returns 6, while the same text with a trailing "x" or space returns 7 and
  // is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) !=
      6)
    return false;
  // %2d also reads a sign, so a field can come out negative and the lower bounds are needed. Day
  // 31 passes in every month here; the command's ToInstant call is the next test of the date.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
      hour < 0 || minute < 0 || second < 0)
    return false;
  out = CTime(year, month, day, hour, minute, second);
  return true;
}

// A signed number of seconds that fits the arithmetic's int.
bool ParseSeconds(const std::string& text, int& out) {
  // With empty text strtoll converts nothing and leaves end on the terminator, which would look
  // like a complete number.
  if (text.empty()) return false;
  // strtoll sets errno on overflow but never clears it, so an old value would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The range test comes before the cast: 2147483648 fits a long long but not an int, and is
  // refused.
  if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

SKTOOL_COMMAND(CmdCTime, "ctime",
               "ctime 'YYYY-MM-DD HH:MM:SS' [+N|-N]  -- adds or subtracts N seconds on the local wall clock (TZ); "
               "prints the result as YYYY-MM-DD HH:MM:SS") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.empty() || pos.size() > 2) return sktool::Fail("ctime needs a local time and an optional +N or -N");
  CTime value;
  if (!ParseLocalTime(pos[0], value)) return sktool::Fail("not a local time YYYY-MM-DD HH:MM:SS: " + pos[0]);
  time_t instant = 0;
  // The instant itself is not used later; the call only decides whether the arithmetic goes ahead.
  if (!value.ToInstant(instant)) return sktool::Fail("no such local time: " + pos[0]);
  if (pos.size() == 2) {
    int seconds = 0;
    if (!ParseSeconds(pos[1], seconds)) return sktool::Fail("not a number of seconds: " + pos[1]);
    value += seconds;
  }
  std::printf("%04d-%02d-%02d %02d:%02d:%02d\n", value.GetYear(), value.GetMonth(), value.GetDay(), value.GetHour(),
              value.GetMinute(), value.GetSecond());
  return 0;
}
