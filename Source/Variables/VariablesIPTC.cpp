// IPTC and XMP field codes, and the IPTC creation date and time taken apart.
#include <cstdio>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "Foundation/StringUtils.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCVocabulary.h"
#include "Variables/VariableGroups.h"

namespace {

// Ties a code to one occurrence of a data set. Occurrences count from 1, so a repeatable field
// such as 0x214 can serve three separate codes: "sup1", "sup2" and "sup3".
struct FieldRef {
  IPTCFieldID id;
  uint8_t occurrence;
};

// Built on the first call and shared from then on. The keys are views of string literals, so they
// stay valid for the whole run, and a lookup with a std::string copies nothing. A new code must
// not repeat an existing key, because an initializer list keeps a single entry per key. Several
// codes may share one field: "suppcat2" and "claa" both read the second occurrence of 0x214.
const std::unordered_map<std::string_view, FieldRef>& TextFieldCodes() {
  static const std::unordered_map<std::string_view, FieldRef> codes = {
      {"object", {0x205, 1}},        {"objt", {0x205, 1}},         {"slug", {0x205, 1}},
      {"virin", {0x205, 1}},         {"virn", {0x205, 1}},         {"editstatus", {0x207, 1}},
      {"edit", {0x207, 1}},          {"urgency", {0x20A, 1}},      {"urgc", {0x20A, 1}},
      {"category", {0x20F, 1}},      {"cat", {0x20F, 1}},          {"svcshown", {0x20F, 1}},
      {"svsh", {0x20F, 1}},          {"suppcat1", {0x214, 1}},     {"sup1", {0x214, 1}},
      {"classification", {0x214, 1}}, {"clas", {0x214, 1}},        {"suppcat2", {0x214, 2}},
      {"sup2", {0x214, 2}},          {"classauth", {0x214, 2}},    {"claa", {0x214, 2}},
      {"suppcat3", {0x214, 3}},      {"sup3", {0x214, 3}},         {"email", {0x214, 3}},
      {"emal", {0x214, 3}},          {"phone", {0x214, 3}},        {"phon", {0x214, 3}},
      {"keywords", {0x219, 1}},      {"keyw", {0x219, 1}},         {"keys", {0x219, 1}},
      {"keyword", {0x219, 1}},       {"instructions", {0x228, 1}}, {"inst", {0x228, 1}},
      {"byline", {0x250, 1}},        {"name", {0x250, 1}},         {"photog", {0x250, 1}},
      {"phtg", {0x250, 1}},          {"byln", {0x250, 1}},         {"photographer", {0x250, 1}},
      {"rank", {0x250, 1}},          {"rankname", {0x250, 1}},     {"title", {0x255, 1}},
      {"titl", {0x255, 1}},          {"homeunit", {0x255, 1}},     {"home", {0x255, 1}},
      {"city", {0x25A, 1}},          {"locale", {0x25A, 1}},       {"locl", {0x25A, 1}},
      {"base", {0x25A, 1}},          {"location", {0x25C, 1}},     {"loc", {0x25C, 1}},
      {"province", {0x25F, 1}},      {"prov", {0x25F, 1}},         {"state", {0x25F, 1}},
      {"stat", {0x25F, 1}},          {"countrycode", {0x264, 1}},  {"ccod", {0x264, 1}},
      {"country", {0x265, 1}},       {"cnty", {0x265, 1}},         {"area", {0x265, 1}},
      {"transref", {0x267, 1}},      {"tref", {0x267, 1}},         {"cmdshown", {0x267, 1}},
      {"cmds", {0x267, 1}},          {"headline", {0x269, 1}},     {"head", {0x269, 1}},
      {"operation", {0x269, 1}},     {"op", {0x269, 1}},           {"exercise", {0x269, 1}},
      {"exer", {0x269, 1}},          {"credit", {0x26E, 1}},       {"cred", {0x26E, 1}},
      {"tdyunit", {0x26E, 1}},       {"tdyu", {0x26E, 1}},         {"source", {0x273, 1}},
      {"srce", {0x273, 1}},          {"copyright", {0x274, 1}},    {"copy", {0x274, 1}},
      {"caption", {0x278, 1}},       {"capt", {0x278, 1}},         {"captionwriter", {0x27A, 1}},
      {"cwrt", {0x27A, 1}},          {"captioneditor", {0x27A, 1}}, {"cape", {0x27A, 1}},
      {"iptcdate", {0x237, 1}},      {"idat", {0x237, 1}},         {"iptctime", {0x23C, 1}},
      {"itim", {0x23C, 1}},
  };
  return codes;
}

// The alias and the name are equal ways to ask for the field. ExpandXMPOnlyIPTCCode compares the
// lower-cased code with both, so both must be written in lower case here.
struct XMPOnlyCode {
  const char* alias;
  const char* name;
  IPTCFieldID id;
};

// Searched from the top by ExpandXMPOnlyIPTCCode. No alias or name occurs twice, so the order of
// rows has no effect on the result.
const XMPOnlyCode kXMPOnlyCodes[] = {
    {"scen", "scene", 0x8001},           {"subj", "subject", 0x8002},
    {"gene", "genre", 0x8003},           {"usag", "usage", 0x8004},
    {"curl", "copyrighturl", 0x800D},    {"ciad", "contactaddress", 0x8005},
    {"cicy", "contactcity", 0x8006},     {"cist", "contactstate", 0x8007},
    {"cizp", "contactzip", 0x8008},      {"cicn", "contactcountry", 0x8009},
    {"ciem", "contactemail", 0x800A},    {"ciph", "contactphone", 0x800B},
    {"ciwb", "contactweb", 0x800C},      {"prsn", "persons", 0x800E},
    {"forn", "featuredorgname", 0x8011}, {"forc", "featuredorgcode", 0x8012},
    {"evnt", "event", 0x8013},           {"modi", "modelinfo", 0x8014},
    {"moda", "modelages", 0x8015},       {"mrid", "modelreleaseid", 0x8017},
    {"prid", "propertyreleaseid", 0x801C}, {"isnm", "imagesuppliername", 0x801E},
    {"isid", "imagesupplierid", 0x801F}, {"isii", "imagesupplierimageid", 0x8020},
};

// The three month tables are indexed by month - 1, so each needs its twelve entries in calendar
// order.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthNames3[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Not a plain three-letter cut: March to July stay whole and September takes four letters.
// FormatWireDate uses this table too, so an edit here also changes the wire date.
const char* const kMonthNamesQW[12] = {"Jan.", "Feb.", "March", "April", "May",  "June",
                                       "July", "Aug.", "Sept.", "Oct.",  "Nov.", "Dec."};
// Sunday comes first to match tm_wday, which WeekdayOf returns and which indexes both weekday
// tables directly.
const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kWeekdayNames3[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string DateText(const IPTCRec* record) {
  std::string text;
  // The result of the call is not looked at. A missing date shows up as text shorter than eight
  // characters, and callers test for that before they cut the text.
  IPTCGetDataSet(record, kIPTCDateCreated, 1, true, text);
  return text;
}

std::string TimeText(const IPTCRec* record) {
  std::string text;
  // A date created without a time has no hour, minute or second to give.
  if (record && record->dateCreated.dateOnly) return text;
  IPTCGetDataSet(record, kIPTCTimeCreated, 1, true, text);
  return text;
}

// D[b] alone when D[a] is "0", else D[a..b].
std::string DropLeadingZero(const std::string& d, size_t a) {
  // Reads two characters from position a, so the caller must first check the length. With
  // "20240305", a = 4 gives "3" and a = 6 gives "5"; a day of "12" stays "12".
  return d[a] == '0' ? d.substr(a + 1, 1) : d.substr(a, 2);
}

// Weekday 0..6 of the date text, or -1.
int WeekdayOf(const std::string& d) {
  int year = 0, month = 0, day = 0;
  // The field widths split the digits without separators: "20240305" gives 2024, 3 and 5. Text
  // after the eighth character is ignored.
  if (d.size() < 8 || std::sscanf(d.c_str(), "%04d%02d%02d", &year, &month, &day) != 3) return -1;
  // A 64-bit time_t would happily normalise the unset date 00000000 into a weekday.
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // Noon leaves room on both sides, so a daylight saving shift of an hour cannot move the time
  // into a neighbouring day and change the weekday. The -1 below lets the library work out whether
  // daylight saving applies.
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  // mktime fills in tm_wday as a side effect, so the weekday can be read only after this call
  // succeeds.
  if (std::mktime(&tm) == static_cast<time_t>(-1)) return -1;
  return tm.tm_wday >= 0 && tm.tm_wday <= 6 ? tm.tm_wday : -1;
}

// Expects 0 to 23, which TimePart checks first. Midnight 0 gives 12, noon stays 12, and 13 gives
// 1.
int Hour12(int hour) { return hour == 0 ? 12 : hour <= 12 ? hour : hour - 12; }

// Returns true when the code belongs to the date group, even if the record has no date and the
// value ends up empty. False tells ExpandIPTCFieldCode to go on to TimePart.
bool DatePart(const std::string& code, const IPTCRec* record, bool sortable, std::string& value) {
  const bool isDate = code == "iptcyear4" || code == "iyr4" || code == "iptcyear2" || code == "iyr2" ||
                      code == "iptcmonth0" || code == "imn0" || code == "imn" || code == "iptcmonth" ||
                      code == "iptcday0" || code == "idy0" || code == "iday" || code == "iptcday";
  if (isDate) {
    const std::string d = DateText(record);
    // A date too short to cut is passed on as it stands. This test also keeps the substr and
    // DropLeadingZero calls below inside the text.
    if (d.size() < 8) {
      value = d;
    } else if (code == "iptcyear4" || code == "iyr4") {
      value = d.substr(0, 4);
    } else if (code == "iptcyear2" || code == "iyr2") {
      value = d.substr(2, 2);
    } else if (code == "iptcmonth0" || code == "imn0" || (code == "imn" && sortable)) {
      // For March, "imn" gives "03" as a sort key and "3" as text, while "iptcmonth" drops the
      // zero in both modes. The day codes "iday" and "iptcday" differ in the same way.
      value = d.substr(4, 2);
    } else if (code == "imn" || code == "iptcmonth") {
      value = DropLeadingZero(d, 4);
    } else if (code == "iptcday0" || code == "idy0" || (code == "iday" && sortable)) {
      value = d.substr(6, 2);
    } else {
      value = DropLeadingZero(d, 6);
    }
    return true;
  }
  // These formatters read the date again and do their own length and range checks, so nothing is
  // tested here.
  if (code == "iptcmonthname" || code == "imnn") FormatIPTCMonth(kMonthNames, record, value, sortable);
  else if (code == "iptcmonthname3" || code == "imn3") FormatIPTCMonth(kMonthNames3, record, value, sortable);
  else if (code == "iptcmonthnameqw" || code == "imqw") FormatIPTCMonth(kMonthNamesQW, record, value, sortable);
  else if (code == "iptcdow" || code == "idow") FormatIPTCWeekday(kWeekdayNames, record, value, sortable);
  else if (code == "iptcdow3" || code == "idw3") FormatIPTCWeekday(kWeekdayNames3, record, value, sortable);
  else if (code == "wiredate" || code == "wdat") FormatWireDate(record, value, sortable);
  else return false;
  return true;
}

// The code is turned into a kind before the record is read, so a code from another group returns
// false with the value untouched.
bool TimePart(const std::string& code, const IPTCRec* record, bool sortable, std::string& value) {
  enum Kind { kHour24, kHour0, kHourSortable, kHour, kMinute, kSecond, kAmPm } kind;
  if (code == "iptchour24" || code == "ih24") kind = kHour24;
  else if (code == "iptchour0" || code == "ihr0") kind = kHour0;
  else if (code == "ihr") kind = kHourSortable;
  else if (code == "iptchour") kind = kHour;
  else if (code == "iptcminute" || code == "imin") kind = kMinute;
  else if (code == "iptcsecond" || code == "isec") kind = kSecond;
  else if (code == "iptcampm" || code == "iap") kind = kAmPm;
  else return false;

  const std::string t = TimeText(record);
  // The raw text goes in first, so each early return below hands back the time as stored instead
  // of an error. A date without a time gives empty text by the same path.
  value = t;
  if (t.size() < (kind == kHour0 ? 8u : 6u)) return true;
  int hour = 0, minute = 0, second = 0;
  // Parses no further than the kind needs. Numbers that were not read stay 0 and pass the range
  // check, so a bad minute does not spoil an hour code.
  if (kind == kSecond) {
    if (std::sscanf(t.c_str(), "%02d%02d%02d", &hour, &minute, &second) != 3) return true;
  } else if (kind == kMinute) {
    if (std::sscanf(t.c_str(), "%02d%02d", &hour, &minute) != 2) return true;
  } else if (std::sscanf(t.c_str(), "%02d", &hour) != 1) {
    return true;
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return true;
  // With "143005+0100", "ih24" gives "14", "ihr0" gives "02", "iptchour" gives "2", "imin" gives
  // "30" and "iap" gives "PM".
  switch (kind) {
    case kHour24: value = StringPrintf("%02d", hour); break;
    case kHour0: value = StringPrintf("%02d", Hour12(hour)); break;
    case kHourSortable: value = StringPrintf(sortable ? "%02d" : "%d", Hour12(hour)); break;
    case kHour: value = StringPrintf("%d", Hour12(hour)); break;
    case kMinute: value = StringPrintf("%02d", minute); break;
    case kSecond: value = StringPrintf("%02d", second); break;
    // Noon, hour 12, counts as PM and midnight, hour 0, as AM.
    case kAmPm: value = hour > 11 ? "PM" : "AM"; break;
  }
  return true;
}

bool LocationTaken(const std::string& code, const IPTCRec* record, std::string& value) {
  // The record is dereferenced without a test; ExpandIPTCFieldCode has already turned away a null
  // one.
  const IPTCLocation& l = record->locationCreated;
  if (code == "locationtaken" || code == "lctk") value = l.sublocation;
  else if (code == "citytaken" || code == "cttk") value = l.city;
  else if (code == "statetaken" || code == "sttk") value = l.provinceState;
  else if (code == "countrytaken" || code == "cntk") value = l.countryName;
  else if (code == "countrycodetaken" || code == "cctk") value = l.countryCode;
  else if (code == "worldregiontaken" || code == "wrtk") value = l.worldRegion;
  else return false;
  return true;
}

}  // namespace

// The table must hold twelve names. A date that is short, unreadable or has a month outside 1 to
// 12 leaves the raw date text in the value, unlike FormatIPTCWeekday, which leaves it empty.
void FormatIPTCMonth(const char* const* names, const IPTCRec* record, std::string& value, bool sortable) {
  value = DateText(record);
  int year = 0, month = 0, day = 0;
  if (value.size() < 8 || std::sscanf(value.c_str(), "%04d%02d%02d", &year, &month, &day) != 3) return;
  if (month < 1 || month > 12) return;
  value = sortable ? StringPrintf("%02d", month) : std::string(names[month - 1]);
}

void FormatIPTCWeekday(const char* const* names, const IPTCRec* record, std::string& value, bool sortable) {
  value.clear();
  const int weekday = WeekdayOf(DateText(record));
  if (weekday < 0) return;
  // The sort key is a digit from 0 for Sunday to 6 for Saturday, so sorting follows the week and
  // not the alphabet.
  value = sortable ? StringPrintf("%d", weekday) : std::string(names[weekday]);
}

void FormatWireDate(const IPTCRec* record, std::string& value, bool sortable) {
  value.clear();
  const std::string d = DateText(record);
  if (d.size() < 8) return;
  if (sortable) {
    // Year, month and day already stand in descending weight, so the stored text sorts by date as
    // it is.
    value = d;
    return;
  }
  const int weekday = WeekdayOf(d);
  std::string month;
  // Sortable is fixed to false because the sort form has returned above and the month name is
  // wanted here.
  FormatIPTCMonth(kMonthNamesQW, record, month, false);
  // "20240305" gives "Tuesday, March 5, 2024". The temporary strings behind the c_str() calls live
  // until the end of this statement, which is long enough for the formatting.
  value = StringPrintf("%s, %s %s, %s", weekday >= 0 ? kWeekdayNames[weekday] : "", month.c_str(),
                       DropLeadingZero(d, 6).c_str(), d.substr(0, 4).c_str());
}

// False means that this group does not answer the code, which includes every code when IPTC values
// are switched off or there is no record. True means the code was recognised, even with an empty
// value.
bool ExpandIPTCFieldCode(const VariableCodeRequest& r, std::string& value) {
  if (!r.iptcValues || !r.record) return false;
  const std::string& code = r.lowerCode;
  const auto& fields = TextFieldCodes();
  if (auto it = fields.find(code); it != fields.end()) {
    IPTCGetDataSet(r.record, it->second.id, it->second.occurrence, true, value);
    return true;
  }
  if (code == "sourcetype" || code == "srct") {
    value = IPTCGetDigitalSourceTypeDescription(r.record);
    return true;
  }
  // The chain stops at the first helper that knows the code, so at most one of them writes the
  // value.
  return LocationTaken(code, r.record, value) || DatePart(code, r.record, r.sortable, value) ||
         TimePart(code, r.record, r.sortable, value);
}

// Unlike ExpandIPTCFieldCode, this passes on the result of IPTCGetDataSet, so a known code can
// still return false.
bool ExpandXMPOnlyIPTCCode(const VariableCodeRequest& r, std::string& value) {
  if (!r.iptcValues || !r.record) return false;
  for (const XMPOnlyCode& c : kXMPOnlyCodes)
    if (r.lowerCode == c.alias || r.lowerCode == c.name) return IPTCGetDataSet(r.record, c.id, 1, true, value);
  return false;
}
