/*
 * Works out control frames, list search results and column widths from plain values, keeping no
 * state between calls. The text rules build on each other: the prefix test cuts the title and
 * leaves the comparison to EqualsNoCase, which compares case-folded copies, while the sorted
 * insertion rests on OrderedBefore and the longest item on UTF16Length.
 */
#include "Foundation/ControlRules.h"

#include <glib.h>

#include <algorithm>

#include "Foundation/StringUtils.h"

SKControlFrame ControlFrameForRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Widened to 64 bits before subtracting, so extreme coordinates cannot overflow. Left 10 and
  // right 19 give width 10.
  return {left, top, int64_t(right) - left + 1, int64_t(bottom) - top + 1};
}

SKControlFrame ComboFrameForRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SKControlFrame frame = ControlFrameForRect(left, top, right, bottom);
  frame.height = std::max<int64_t>(frame.height, 22);
  return frame;
}

int WrapSearch(size_t count, int32_t start, const std::function<bool(size_t)>& matches) {
  // Counted in size_t: a list of any length is searched whole.
  size_t first = start < 0 ? 0 : size_t(start) + 1;
  for (size_t i = first; i < count; ++i)
    if (matches(i)) return static_cast<int>(i);
  if (start < 0) return -1;
  // The start item itself is tried last: count 5 and start 2 visit 3, 4, 0, 1, 2. The minimum
  // keeps a start beyond the end within the list.
  for (size_t i = 0; i < std::min(first, count); ++i)
    if (matches(i)) return static_cast<int>(i);
  return -1;
}

namespace {

std::string Folded(const std::string& text) {
  std::string valid = text;
  SanitizeUTF8(valid);
  gchar* folded = g_utf8_casefold(valid.c_str(), -1);
  std::string out = folded ? folded : "";
  g_free(folded);
  return out;
}

}  // namespace

bool EqualsNoCase(const std::string& a, const std::string& b) { return a == b || Folded(a) == Folded(b); }

bool TitleHasPrefixNoCase(const std::string& title, const std::string& text) {
  std::string validTitle = title, validText = text;
  SanitizeUTF8(validTitle);
  SanitizeUTF8(validText);
  glong textChars = g_utf8_strlen(validText.c_str(), -1);
  // Must come before the offset is taken, which would otherwise step past the end of a shorter
  // title.
  if (g_utf8_strlen(validTitle.c_str(), -1) < textChars) return false;
  const gchar* end = g_utf8_offset_to_pointer(validTitle.c_str(), textChars);
  return EqualsNoCase(std::string(validTitle.c_str(), end), validText);
}

bool OrderedBefore(const std::string& a, const std::string& b) {
  // UTF-8 byte order is code point order.
  return a < b;
}

int SortedInsertIndex(const std::vector<std::string>& titles, const std::string& text) {
  for (size_t i = 0; i < titles.size(); ++i)
    if (OrderedBefore(text, titles[i])) return static_cast<int>(i);
  return -1;
}

size_t UTF16Length(const std::string& text) {
  std::u16string units;
  if (UTF8ToUTF16(text, units)) return units.size();
  std::string valid = text;
  SanitizeUTF8(valid);
  return UTF8ToUTF16(valid, units) ? units.size() : valid.size();
}

int LongestItemIndex(const std::vector<std::string>& items) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    size_t length = UTF16Length(items[i]);
    if (best < 0 || length > bestLength) {
      best = static_cast<int>(i);
      bestLength = length;
    }
  }
  return best;
}

double ListColumnWidth(bool hasParent, double parentWidth, bool hasItems, double longestNaturalWidth) {
  double width = (hasParent ? parentWidth : 0.0) - 3.0;
  // With a parent 200 wide and a longest item of 200, the column is max(197, 230) = 230.
  if (hasItems) width = std::max(width, std::max(0.0, longestNaturalWidth * 1.15));
  return width;
}
