// One rule of the search panel: which of the 27 criteria it tests, the values of
// its editor, the query fragment it makes and its element in a saved search. The
// window's rule row (Source_GTK/Search) shows and edits these values.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>

class XMLDocument;

enum RuleEditorType {
  kCriteriaNaturalNumber = 0,
  kCriteriaFloatNumber,
  kCriteriaString,
  kCriteriaOrientation,
  kCriteriaFourCharCode,
  kCriteriaFlashOnOff,
  kCriteriaFileSize,
  kCriteriaDateCompare,
  kRuleEditorTypeCount
};

struct RuleCriteriaType {
  const char* name;
  const char* attribute;
  bool canReuse;
  RuleEditorType editor;
};

inline constexpr int kRuleCriteriaTypeCount = 27;
const RuleCriteriaType& RuleCriteriaTypeAt(int type);  // 0-26
const char* RuleEditorTypeName(RuleEditorType editor);

// Menu vocabularies: the tag is the index.
inline constexpr int kNumericCompareCount = 5;    // <= < == > >=
inline constexpr int kStringCompareCount = 4;     // contains, begins, ends, is
inline constexpr int kStringMatchModeCount = 3;   // exact, any, all
inline constexpr int kFileSizeUnitCount = 3;      // KB MB GB
inline constexpr int kDateComparatorCount = 11;
enum {
  kCompareDateWithinLast = 6,
  kCompareDateExactly = 7,
  kCompareDateBefore = 8,
  kCompareDateAfter = 9,
  kCompareDateBetween = 10
};
const char* NumericCompareName(int tag);
const char* NumericCompareOperator(int tag);
const char* StringCompareName(int tag);
const char* StringMatchModeName(int tag);
const char* FileSizeUnitName(int tag);
const char* DateComparatorName(int tag);
// The date tab that shows a comparator's extra controls: 0 none, 1 count and
// unit, 2 one date, 3 two dates; -1 for a tag out of range.
int DateComparatorTab(int tag);

struct RuleCriteriaValues {
  int type = 0;
  int naturalCompare = 4;
  std::string naturalValue;
  int floatCompare = 4;
  std::string floatValue;
  int stringCompare = 0;
  int stringMatchMode = 0;
  std::string stringValue;
  unsigned orientation = 1;
  std::string fourCharCode;
  unsigned flash = 1;
  int fileSizeCompare = 3;
  double fileSize = 0;
  int fileSizeUnits = 1;
  int dateCompare = 0;
  unsigned withinValue = 1;
  unsigned withinUnits = 1;  // the unit's number of days
  // Unix seconds of the date pickers.
  int64_t specificDate = 0;
  int64_t betweenStart = 0;
  int64_t betweenEnd = 0;
};

// A new rule's values: the dates at today 00:00:00, yesterday 00:00:00 and today
// 23:59:59 local time.
RuleCriteriaValues RuleCriteriaDefaults(int64_t nowUnix);

// The rule's query fragment; none for a four-character code that is not four
// characters, a number editor holding something else than a number, or a
// comparator out of range.
std::optional<std::string> RuleCriteriaFragment(const RuleCriteriaValues& rule);

// Writes the rule's children into a "SearchRule" element.
void RuleCriteriaWrite(const RuleCriteriaValues& rule, XMLDocument& document, xmlNodePtr element);
// Restores a rule from its element; false when it does not describe a valid rule.
bool RuleCriteriaRead(const XMLDocument& document, xmlNodePtr element, RuleCriteriaValues& rule);

// Local date and time pieces of unix seconds, and back.
struct RuleLocalDate {
  int year = 2001, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
RuleLocalDate RuleLocalDateOf(int64_t unixTime);
int64_t RuleUnixTimeOf(const RuleLocalDate& date);
