// The toolkit-free rules of the dialog controls built in code: frames from
// rectangles, the list searches with their wrap-around order, sorted insertion and
// the list box's column width. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A frame in the parent's y-down coordinates.
struct SKControlFrame {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
  bool operator==(const SKControlFrame&) const = default;
};

// Right and bottom inclusive: width = right - left + 1, height = bottom - top + 1.
// List boxes use it too.
SKControlFrame ControlFrameForRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The same, but never lower than 22.
SKControlFrame ComboFrameForRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// Searches `count` items from start + 1 (start -1 begins at 0); at the end it
// starts again from 0 once unless start was -1. Answers the first index that
// `matches`, or -1.
int WrapSearch(size_t count, int32_t start, const std::function<bool(size_t)>& matches);

// Whether the title begins with the text, ignoring case: the title is cut to the
// text's length in characters (a shorter title never matches).
bool TitleHasPrefixNoCase(const std::string& title, const std::string& text);
bool EqualsNoCase(const std::string& a, const std::string& b);
// Case-sensitive character order.
bool OrderedBefore(const std::string& a, const std::string& b);

// Index at which a sorted list inserts `text`: the first title that `text`
// orders before; -1 when it goes at the end.
int SortedInsertIndex(const std::vector<std::string>& titles, const std::string& text);

// Length in UTF-16 units, the length the lists report.
size_t UTF16Length(const std::string& text);
// The longest item by UTF-16 length, the first of equal lengths; -1 when empty.
int LongestItemIndex(const std::vector<std::string>& items);
// Column width: the parent's width - 3 (-3 without a parent), widened to 1.15 times
// the longest item's natural width when there are items.
double ListColumnWidth(bool hasParent, double parentWidth, bool hasItems, double longestNaturalWidth);
