/*
 * Converts one search rule between three forms: a struct with fields for all editors, a piece of
 * query text, and an XML element. The rule's type picks a row of kTypes, and that row's editor
 * picks the branch taken in RuleCriteriaFragment, RuleCriteriaWrite and RuleCriteriaRead, so a new
 * editor needs a branch in all three. The name tables are indexed by the tags kept in the struct
 * and serve both writing and reading. Dates are Unix seconds in the struct, local calendar days in
 * the XML, and are shifted to the query's own time base only when the text is built.
 */
#include "Search/RuleCriteria.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Search/SKQueryEval.h"
#include "Search/SKQueryParser.h"

namespace {

// The row index is what rule.type holds, but the XML stores the attribute and editor name instead,
// so reordering rows does not change the meaning of saved rules. Row 0 also stands in for an index
// out of range.
const RuleCriteriaType kTypes[kRuleCriteriaTypeCount] = {
    {"Caption", "kMDItemDescription", false, kCriteriaString},
    {"City", "kMDItemCity", false, kCriteriaString},
    {"State", "kMDItemStateOrProvince", false, kCriteriaString},
    {"Country", "kMDItemCountry", false, kCriteriaString},
    {"Object Name", "kMDItemTitle", false, kCriteriaString},
    {"Keywords", "kMDItemKeywords", true, kCriteriaString},
    {"Photographer", "kMDItemAuthors", false, kCriteriaString},
    {"Headline", "kMDItemHeadline", false, kCriteriaString},
    {"Special Instructions", "kMDItemInstructions", false, kCriteriaString},
    {"Copyright", "kMDItemCopyright", false, kCriteriaString},
    {"Camera Make", "kMDItemAcquisitionMake", false, kCriteriaString},
    {"Camera Model", "kMDItemAcquisitionModel", false, kCriteriaString},
    {"ISO", "kMDItemISOSpeed", false, kCriteriaNaturalNumber},
    {"Lens focal length", "kMDItemFocalLength", false, kCriteriaNaturalNumber},
    {"Exposure time", "kMDItemExposureTimeSeconds", false, kCriteriaFloatNumber},
    {"Image width", "kMDItemPixelWidth", false, kCriteriaNaturalNumber},
    {"Image height", "kMDItemPixelHeight", false, kCriteriaNaturalNumber},
    {"Width DPI", "kMDItemResolutionWidthDPI", false, kCriteriaNaturalNumber},
    {"Height DPI", "kMDItemResolutionHeightDPI", false, kCriteriaNaturalNumber},
    {"Orientation", "kMDItemOrientation", false, kCriteriaOrientation},
    {"ICC Profile name", "kMDItemProfileName", false, kCriteriaString},
    {"Flash", "kMDItemFlashOnOff", false, kCriteriaFlashOnOff},
    {"Captured", "kMDItemContentCreationDate", false, kCriteriaDateCompare},
    {"Last Modified", "kMDItemContentModificationDate", false, kCriteriaDateCompare},
    {"Filename", "kMDItemFSName", false, kCriteriaString},
    {"File size", "kMDItemFSSize", false, kCriteriaFileSize},
    {"File type", "kMDItemFSTypeCode", false, kCriteriaFourCharCode},
};

// The order must follow RuleEditorType, since Pick indexes by it and RuleCriteriaRead casts the
// found index back. The spellings are stored in the XML; changing one makes rules saved with it
// unreadable.
const char* const kEditorNames[kRuleEditorTypeCount] = {
    "kCriteriaNaturalNumber", "kCriteriaFloatNumber", "kCriteriaString",   "kCriteriaOrientation",
    "kCriteriaFourCharCode",  "kCriteriaFlashOnOff",  "kCriteriaFileSize", "kCriteriaDateCompare"};
const char* const kNumericNames[kNumericCompareCount] = {"lessEquals", "less", "equals", "greater", "greaterEquals"};
// Runs parallel to kNumericNames: tag 3 is "greater" in the XML and ">" in the query.
const char* const kNumericOperators[kNumericCompareCount] = {"<=", "<", "==", ">", ">="};
const char* const kStringCompareNames[kStringCompareCount] = {"kCompareStringContains", "kCompareStringBeginsWith",
                                                              "kCompareStringEndsWith", "kCompareStringIs"};
// RuleCriteriaFragment relies on this order: 0 takes the text whole, 1 joins the pieces with "or",
// and other values join them with "and".
const char* const kMatchModeNames[kStringMatchModeCount] = {
    "kCompareStringOperatorExact", "kCompareStringOperatorAny", "kCompareStringOperatorAll"};
const char* const kUnitNames[kFileSizeUnitCount] = {"KB", "MB", "GB"};
// Position matters: the first six need no operand, and RuleCriteriaFragment and DateComparatorTab
// test for them as tags 0 to 5.
const char* const kDateNames[kDateComparatorCount] = {
    "kCompareDateToday",       "kCompareDateSinceYesterday", "kCompareDateThisWeek",
    "kCompareDateWithinLastTwoWeeks", "kCompareDateThisMonth", "kCompareDateWithinLastTwoMonths",
    "kCompareDateWithinLast",  "kCompareDateExactly",        "kCompareDateBefore",
    "kCompareDateAfter",       "kCompareDateBetween"};
// Days back from today for tags 0 to 5. "This week" is thus the last 7 days and "this month" the
// last 31, not calendar periods.
const int kDateSinceDays[6] = {0, 1, 7, 14, 31, 61};

// Gives an empty string, not null, for a tag out of range, so callers can test the first character
// or write the result straight out.
template <size_t N>
const char* Pick(const char* const (&names)[N], int tag) {
  return tag >= 0 && tag < static_cast<int>(N) ? names[tag] : "";
}
// The reverse of Pick: an exact match gives the tag, and an unknown or empty name gives -1.
template <size_t N>
int Find(const char* const (&names)[N], const std::string& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

// Moves Unix seconds to the time base that dates in the query text are counted from.
int64_t Absolute(int64_t unixTime) { return unixTime - kSKAbsoluteTimeOffset; }

// Local midnight of the day after the one `unixTime` falls on.
int64_t NextLocalMidnight(int64_t unixTime) {
  RuleLocalDate day = RuleLocalDateOf(unixTime);
  GDateTime* start = g_date_time_new_local(day.year, day.month, day.day, 0, 0, 0);
  // GLib returns null for a date it cannot represent; a plain 24 hours then has to do.
  if (!start) return unixTime + 86400;
  GDateTime* next = g_date_time_add_days(start, 1);
  const int64_t result = next ? g_date_time_to_unix(next) : unixTime + 86400;
  if (next) g_date_time_unref(next);
  g_date_time_unref(start);
  return result;
}

// Digits only, with no sign or inner space. Eighteen digits stay below the 64-bit limit of about
// 9.2e18, and the text goes into the query as typed.
bool IsNaturalNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Takes an optional leading minus, at most one point and at least one digit: "-.5" and "5." pass,
// while "-", "+2", "1e3" and "1,5" do not.
bool IsDecimalNumber(const std::string& text) {
  if (text.empty() || text.size() > 40) return false;
  bool digit = false, point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else if (!(c == '-' && i == 0)) return false;
  }
  return digit;
}

// A missing child and an empty one both give an empty text; only `present` tells them apart, which
// matters where an empty value is a valid one.
std::string ChildText(const XMLDocument& document, xmlNodePtr element, const char* name, bool* present = nullptr) {
  xmlNodePtr child = document.FindChild(element, name);
  if (present) *present = child != nullptr;
  return child ? XMLDocument::GetContent(child) : std::string();
}

// Leaves value as it was unless the child exists and parses.
bool ChildUnsigned(const XMLDocument& document, xmlNodePtr element, const char* name, unsigned& value) {
  xmlNodePtr child = document.FindChild(element, name);
  uint32_t v = 0;
  if (!child || !XMLDocument::GetUnsigned(child, v)) return false;
  value = v;
  return true;
}

// The XML holds a day without a time, so endOfDay decides whether the last second of that day is
// meant. Leaves out untouched when the child is missing or does not parse.
bool ChildDate(const XMLDocument& document, xmlNodePtr element, const char* name, bool endOfDay, int64_t& out) {
  xmlNodePtr child = document.FindChild(element, name);
  int32_t year = 0;
  uint8_t month = 0, day = 0;
  if (!child || !XMLDocument::GetDate(child, year, month, day)) return false;
  RuleLocalDate date;
  date.year = year;
  date.month = month;
  date.day = day;
  if (endOfDay) {
    date.hour = 23;
    date.minute = 59;
    date.second = 59;
  }
  out = RuleUnixTimeOf(date);
  return true;
}

}  // namespace

const RuleCriteriaType& RuleCriteriaTypeAt(int type) {
  // Falls back to the first row, so the reference is valid for any index.
  return kTypes[type >= 0 && type < kRuleCriteriaTypeCount ? type : 0];
}
const char* RuleEditorTypeName(RuleEditorType editor) { return Pick(kEditorNames, editor); }
const char* NumericCompareName(int tag) { return Pick(kNumericNames, tag); }
const char* NumericCompareOperator(int tag) { return Pick(kNumericOperators, tag); }
const char* StringCompareName(int tag) { return Pick(kStringCompareNames, tag); }
const char* StringMatchModeName(int tag) { return Pick(kMatchModeNames, tag); }
const char* FileSizeUnitName(int tag) { return Pick(kUnitNames, tag); }
const char* DateComparatorName(int tag) { return Pick(kDateNames, tag); }
// Groups comparators by the operand they need: none gives 0, a count of days 1, one date 2 and two
// dates 3. kCompareDateBefore gives 2; an unknown tag gives -1.
int DateComparatorTab(int tag) {
  if (tag >= 0 && tag <= 5) return 0;
  if (tag == kCompareDateWithinLast) return 1;
  if (tag >= kCompareDateExactly && tag <= kCompareDateAfter) return 2;
  if (tag == kCompareDateBetween) return 3;
  return -1;
}

RuleLocalDate RuleLocalDateOf(int64_t unixTime) {
  RuleLocalDate out;
  // If GLib cannot convert the time, the struct's default values are returned.
  if (GDateTime* t = g_date_time_new_from_unix_local(unixTime)) {
    out.year = g_date_time_get_year(t);
    out.month = g_date_time_get_month(t);
    out.day = g_date_time_get_day_of_month(t);
    out.hour = g_date_time_get_hour(t);
    out.minute = g_date_time_get_minute(t);
    out.second = g_date_time_get_second(t);
    g_date_time_unref(t);
  }
  return out;
}

int64_t RuleUnixTimeOf(const RuleLocalDate& date) {
  GDateTime* t = g_date_time_new_local(date.year, date.month, date.day, date.hour, date.minute, date.second);
  // A date GLib refuses, such as 30 February, gives 0, which is the start of 1970.
  if (!t) return 0;
  const int64_t result = g_date_time_to_unix(t);
  g_date_time_unref(t);
  return result;
}

// Opened at 15:30 on 10 May, the single date is 10 May 00:00, and the range runs from 9 May 00:00
// to 10 May 23:59:59, so it covers yesterday and today whole.
RuleCriteriaValues RuleCriteriaDefaults(int64_t nowUnix) {
  RuleCriteriaValues values;
  RuleLocalDate today = RuleLocalDateOf(nowUnix);
  today.hour = today.minute = today.second = 0;
  values.specificDate = RuleUnixTimeOf(today);
  values.betweenStart = values.specificDate - 86400;
  today.hour = 23;
  today.minute = today.second = 59;
  values.betweenEnd = RuleUnixTimeOf(today);
  return values;
}

// Gives a bracketed condition that can be joined to others, or nullopt when the rule's values form
// none. An ISO rule with "greaterEquals" and 400 gives (kMDItemISOSpeed >= 400).
std::optional<std::string> RuleCriteriaFragment(const RuleCriteriaValues& rule) {
  const RuleCriteriaType& type = RuleCriteriaTypeAt(rule.type);
  const std::string a = type.attribute;
  switch (type.editor) {
    case kCriteriaNaturalNumber:
    case kCriteriaFloatNumber: {
      const bool natural = type.editor == kCriteriaNaturalNumber;
      std::string value = natural ? rule.naturalValue : rule.floatValue;
      // Trims a copy, so the rule keeps the text as the user typed it.
      TrimString(value);
      if (natural ? !IsNaturalNumber(value) : !IsDecimalNumber(value)) return std::nullopt;
      const char* op = NumericCompareOperator(natural ? rule.naturalCompare : rule.floatCompare);
      // An empty operator means the compare tag was out of range.
      if (!*op) return std::nullopt;
      return "(" + a + " " + op + " " + value + ")";
    }
    case kCriteriaString: {
      // Indexed by the string compare tag: contains, begins with, ends with, is. The percent sign
      // marks where the value goes.
      static const char* const kPatterns[kStringCompareCount] = {"*%*", "%*", "*%", "%"};
      const std::string pattern =
          rule.stringCompare >= 0 && rule.stringCompare < kStringCompareCount ? kPatterns[rule.stringCompare] : "%";
      auto fill = [&](const std::string& value) {
        std::string out;
        // Only the value is escaped; the pattern's stars must stay bare to work as wildcards.
        // "Begins with" and Par give Par*.
        for (char c : pattern) out += c == '%' ? SKQueryEscapeValue(value) : std::string(1, c);
        return out;
      };
      // Mode 0 searches for the whole text, commas and semicolons included, and without the cd
      // suffix of the other modes, which in Spotlight syntax ignores case and accents.
      if (rule.stringMatchMode == 0) return "(" + a + " == '" + fill(rule.stringValue) + "')";
      std::vector<std::string> pieces;
      // With "contains" and mode 1, "Paris; Rome" becomes two conditions, on '*Paris*' and
      // '*Rome*', joined by ||. Trimming removes the space left after the semicolon.
      TokenizeString(pieces, rule.stringValue, ",;");
      for (std::string& piece : pieces) TrimString(piece);
      // No pieces (nothing but separators typed): the rule asks nothing. Empty brackets
      // made the whole query fail to parse, so the search found nothing at all.
      if (pieces.empty()) return std::nullopt;
      std::string out = "(";
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += rule.stringMatchMode == 1 ? " || " : " && ";
        out += "(" + a + " == '" + fill(pieces[i]) + "'cd)";
      }
      return out + ")";
    }
    case kCriteriaOrientation: return "(" + a + " == '" + std::to_string(rule.orientation) + "')";
    case kCriteriaFlashOnOff: return "(" + a + " == '" + std::to_string(rule.flash) + "')";
    case kCriteriaFourCharCode: {
      if (rule.fourCharCode.size() != 4) return std::nullopt;
      uint32_t code = 0;
      // Packs the first character into the highest byte: "JPEG" gives 1246774599. The cast keeps a
      // byte above 127 from being sign-extended over the bytes already packed.
      for (char c : rule.fourCharCode) code = (code << 8) | static_cast<uint8_t>(c);
      return "(" + a + " == " + std::to_string(code) + ")";
    }
    case kCriteriaFileSize: {
      // Units are powers of 1024, so 1.5 MB is 1572864 bytes; a unit tag other than 1 or 2 counts
      // as KB.
      const double multiplier = rule.fileSizeUnits == 2 ? 1073741824.0 : rule.fileSizeUnits == 1 ? 1048576.0 : 1024.0;
      const double bytes = rule.fileSize * multiplier;
      const char* op = NumericCompareOperator(rule.fileSizeCompare);
      // The limit lies just under the largest int64_t, since casting a larger double is undefined.
      // NaN would slip past that comparison, hence the separate finite test.
      if (!*op || !std::isfinite(bytes) || std::fabs(bytes) > 9.2e18) return std::nullopt;
      return "(" + a + " " + op + " " + std::to_string(static_cast<int64_t>(bytes)) + ")";
    }
    case kCriteriaDateCompare: {
      const int tag = rule.dateCompare;
      if (tag >= 0 && tag <= 5) {
        // Today and yesterday have query words of their own; the rest count back, so
        // kCompareDateThisWeek gives $time.today(-7).
        return kDateSinceDays[tag] == 0 ? "(" + a + " >= $time.today)"
               : tag == 1             ? "(" + a + " >= $time.yesterday)"
                                      : "(" + a + " >= $time.today(-" + std::to_string(kDateSinceDays[tag]) + "))";
      }
      const std::string t = std::to_string(Absolute(rule.specificDate));
      switch (tag) {
        // withinUnits is the number of days in one unit: 3 with units of 7 gives $time.today(-21).
        // Widening before the multiplication keeps a large product from wrapping.
        case kCompareDateWithinLast:
          // At most a million days: what the query language counts.
          return "(" + a + " >= $time.today(-" +
                 std::to_string(std::min<uint64_t>(static_cast<uint64_t>(rule.withinValue) * rule.withinUnits,
                                                   1000000)) +
                 "))";
        // The start is included and the next midnight is not, so a picture taken exactly at
        // midnight belongs to one day only.
        case kCompareDateExactly:
          // The next local midnight, not 86,400 s on: days of a clock change are longer or shorter.
          return "((" + a + " >= " + t + ") && (" + a + " < " +
                 std::to_string(Absolute(NextLocalMidnight(rule.specificDate))) + "))";
        case kCompareDateBefore: return "(" + a + " < " + t + ")";
        case kCompareDateAfter: return "(" + a + " >= " + t + ")";
        // Both ends are included, so the end has to be the last second of its day to cover that
        // day. The ends are not swapped: a start after the end matches nothing.
        case kCompareDateBetween:
          return "((" + a + " >= " + std::to_string(Absolute(rule.betweenStart)) + ") && (" + a +
                 " <= " + std::to_string(Absolute(rule.betweenEnd)) + "))";
        default: return std::nullopt;
      }
    }
    // Listing the count value instead of a default lets the compiler warn when an editor added to
    // the enum has no branch here.
    case kRuleEditorTypeCount: break;
  }
  return std::nullopt;
}

// Writes the attribute and editor name that RuleCriteriaRead needs to find the row, then only the
// fields of that editor. Values are not checked: a tag out of range is written as an empty name,
// which reading then refuses.
void RuleCriteriaWrite(const RuleCriteriaValues& rule, XMLDocument& document, xmlNodePtr element) {
  const RuleCriteriaType& type = RuleCriteriaTypeAt(rule.type);
  document.AddTextChild(element, "SpotlightTag", type.attribute);
  document.AddTextChild(element, "EditorType", RuleEditorTypeName(type.editor));
  // Only the local calendar day is stored; the time of day is lost, and ChildDate puts one back on
  // reading.
  auto date = [&](const char* name, int64_t unixTime) {
    const RuleLocalDate d = RuleLocalDateOf(unixTime);
    document.AddDateChild(element, name, d.year, static_cast<uint8_t>(d.month), static_cast<uint8_t>(d.day));
  };
  switch (type.editor) {
    case kCriteriaNaturalNumber:
      document.AddTextChild(element, "CompareOperator", NumericCompareName(rule.naturalCompare));
      document.AddTextChild(element, "CompareValue", rule.naturalValue);
      break;
    case kCriteriaFloatNumber:
      document.AddTextChild(element, "CompareOperator", NumericCompareName(rule.floatCompare));
      document.AddTextChild(element, "CompareValue", rule.floatValue);
      break;
    case kCriteriaString:
      document.AddTextChild(element, "CompareOperator", StringCompareName(rule.stringCompare));
      document.AddTextChild(element, "CompareLogicalOperator", StringMatchModeName(rule.stringMatchMode));
      document.AddTextChild(element, "CompareValue", rule.stringValue);
      break;
    case kCriteriaOrientation: document.AddUnsignedChild(element, "Orientation", rule.orientation); break;
    case kCriteriaFourCharCode: document.AddTextChild(element, "FourCharCode", rule.fourCharCode); break;
    case kCriteriaFlashOnOff: document.AddUnsignedChild(element, "Flash", rule.flash); break;
    case kCriteriaFileSize:
      document.AddTextChild(element, "CompareOperator", NumericCompareName(rule.fileSizeCompare));
      document.AddTextChild(element, "FileSizeUnits", FileSizeUnitName(rule.fileSizeUnits));
      document.AddDoubleChild(element, "FileSize", rule.fileSize);
      break;
    case kCriteriaDateCompare:
      document.AddTextChild(element, "SymbolicDateComparator", DateComparatorName(rule.dateCompare));
      if (rule.dateCompare == kCompareDateWithinLast) {
        // Count and unit are stored apart, so 3 weeks come back as 3 and 7 rather than as 21 days.
        document.AddUnsignedChild(element, "DateWithinValue", rule.withinValue);
        document.AddUnsignedChild(element, "DateWithinMultiplier", rule.withinUnits);
      } else if (rule.dateCompare >= kCompareDateExactly && rule.dateCompare <= kCompareDateAfter) {
        date("SpecificDate", rule.specificDate);
      } else if (rule.dateCompare == kCompareDateBetween) {
        date("StartDate", rule.betweenStart);
        date("EndDate", rule.betweenEnd);
      }
      break;
    case kRuleEditorTypeCount: break;
  }
}

// Fills only the fields of the editor found and leaves the others alone. On false the rule may
// already be partly changed, so it should be used only after true.
bool RuleCriteriaRead(const XMLDocument& document, xmlNodePtr element, RuleCriteriaValues& rule) {
  const std::string tag = ChildText(document, element, "SpotlightTag");
  const std::string editorName = ChildText(document, element, "EditorType");
  if (tag.empty() || editorName.empty()) return false;
  const int editor = Find(kEditorNames, editorName);
  int type = -1;
  for (int i = 0; i < kRuleCriteriaTypeCount && type < 0; ++i)
    if (kTypes[i].editor == editor && tag == kTypes[i].attribute) type = i;
  if (type < 0) return false;
  rule.type = type;
  bool present = false;
  switch (static_cast<RuleEditorType>(editor)) {
    case kCriteriaNaturalNumber:
    case kCriteriaFloatNumber: {
      const int op = Find(kNumericNames, ChildText(document, element, "CompareOperator"));
      const std::string value = ChildText(document, element, "CompareValue", &present);
      // An empty value is accepted and the number is not checked here; RuleCriteriaFragment
      // refuses text such as "abc" later.
      if (op < 0 || !present) return false;
      (editor == kCriteriaNaturalNumber ? rule.naturalCompare : rule.floatCompare) = op;
      (editor == kCriteriaNaturalNumber ? rule.naturalValue : rule.floatValue) = value;
      return true;
    }
    case kCriteriaString: {
      const int op = Find(kStringCompareNames, ChildText(document, element, "CompareOperator"));
      const std::string mode = ChildText(document, element, "CompareLogicalOperator", &present);
      // A missing match mode reads as 0, the whole text, while one that is present but unknown
      // fails the rule.
      const int modeTag = present ? Find(kMatchModeNames, mode) : 0;
      bool valuePresent = false;
      const std::string value = ChildText(document, element, "CompareValue", &valuePresent);
      if (op < 0 || modeTag < 0 || !valuePresent) return false;
      rule.stringCompare = op;
      rule.stringMatchMode = modeTag;
      rule.stringValue = value;
      return true;
    }
    case kCriteriaOrientation: return ChildUnsigned(document, element, "Orientation", rule.orientation);
    case kCriteriaFlashOnOff: return ChildUnsigned(document, element, "Flash", rule.flash);
    case kCriteriaFourCharCode:
      rule.fourCharCode = ChildText(document, element, "FourCharCode");
      // Only emptiness is refused here; the length of four is tested when the fragment is built.
      return !rule.fourCharCode.empty();
    case kCriteriaFileSize: {
      const int op = Find(kNumericNames, ChildText(document, element, "CompareOperator"));
      const int units = Find(kUnitNames, ChildText(document, element, "FileSizeUnits"));
      xmlNodePtr size = document.FindChild(element, "FileSize");
      double value = 0;
      // All three children must be there and parse before any file size field is changed.
      if (op < 0 || units < 0 || !size || !XMLDocument::GetDouble(size, value)) return false;
      rule.fileSizeCompare = op;
      rule.fileSizeUnits = units;
      rule.fileSize = value;
      return true;
    }
    case kCriteriaDateCompare: {
      const int comparator = Find(kDateNames, ChildText(document, element, "SymbolicDateComparator"));
      if (comparator < 0) return false;
      rule.dateCompare = comparator;
      switch (comparator) {
        case kCompareDateWithinLast:
          // Stops at the first failure, so the count may be new while the unit is still the old
          // one.
          return ChildUnsigned(document, element, "DateWithinValue", rule.withinValue) &&
                 ChildUnsigned(document, element, "DateWithinMultiplier", rule.withinUnits);
        case kCompareDateExactly:
        case kCompareDateBefore: return ChildDate(document, element, "SpecificDate", false, rule.specificDate);
        // The fragment for this comparator uses >=, so taking the last second of the day leaves
        // the rest of that day out.
        case kCompareDateAfter: return ChildDate(document, element, "SpecificDate", true, rule.specificDate);
        case kCompareDateBetween:
          // The start takes no end-of-day time, but the end does, so that the last day counts in
          // full.
          return ChildDate(document, element, "StartDate", false, rule.betweenStart) &&
                 ChildDate(document, element, "EndDate", true, rule.betweenEnd);
        // The comparators without an operand have nothing more to read.
        default: return true;
      }
    }
    case kRuleEditorTypeCount: break;
  }
  return false;
}
