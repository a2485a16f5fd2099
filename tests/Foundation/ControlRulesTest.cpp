/*
 * Checks a menu's item list, the unpacking of colours, tests on unsigned rectangles, and the rules
 * for control frames, list searches, sorted insertion and column widths. Most tests walk a local
 * table and stream the row's input into the failure message; they share no state and can run in
 * any order. The searches pass WrapSearch a count, a start index and a predicate on the index, so
 * one wrapping rule serves both prefix and whole-text matches. An index of -1 stands for "none" in
 * a search result, for "at the end" in an insertion, and for "from the top" as a search start.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Foundation/CMenu.h"
#include "Foundation/ControlRules.h"
#include "Foundation/DrawingFunctions.h"

namespace {

TEST(MenuListTest, ItemsReadBackByIdAndIndex) {
  CMenu menu;
  std::string title = "kept";
  EXPECT_EQ(menu.GetMenuItemCount(), 0u);
  // An unknown id returns 0 and leaves the caller's string alone. An item with an empty title also
  // returns 0 but clears the string, as id 3 shows below.
  EXPECT_EQ(menu.GetMenuString(7, title), 0);
  EXPECT_EQ(title, "kept");
  EXPECT_THROW(menu.GetMenuItemID(0), std::out_of_range);

  EXPECT_EQ(menu.AppendMenu(0, 7, "Copy"), 1);
  // A second item with id 7 is kept, not merged: lookup by id finds the first, "Copy", while index
  // 1 still reports id 7.
  menu.AppendMenu(0xFFFF, 7, "Move");
  menu.AppendMenu(0, 3, "");
  EXPECT_EQ(menu.GetMenuItemCount(), 3u);
  EXPECT_EQ(menu.GetMenuString(7, title), 4);
  EXPECT_EQ(title, "Copy");
  EXPECT_EQ(menu.GetMenuString(3, title), 0);
  EXPECT_EQ(title, "");
  EXPECT_EQ(menu.GetMenuItemID(1), 7);
  EXPECT_EQ(menu.GetMenuItemID(2), 3);
  EXPECT_THROW(menu.GetMenuItemID(3), std::out_of_range);
}

// Red and blue come from the two outermost bytes and green from bits 16 to 23, each divided by
// 255; 0x31 is 49, hence 49/255. Alpha is 1 whatever the packed value.
TEST(DrawingFunctionsTest, UnpackRGBColorTable) {
  struct Row {
    uint32_t packed;
    float r, g, b;
  } rows[] = {
      {0x31310031u, 49 / 255.0f, 49 / 255.0f, 49 / 255.0f},
      {0xFF0000FFu, 1, 0, 1},
      {0x00000000u, 0, 0, 0},
      {0x00FF0000u, 0, 1, 0},
  };
  for (const Row& row : rows) {
    // Starts outside the 0 to 1 range, so a channel left unwritten shows up.
    float rgba[4] = {-1, -1, -1, -1};
    EXPECT_EQ(UnpackRGBColor(row.packed, rgba), rgba);
    EXPECT_FLOAT_EQ(rgba[0], row.r) << std::hex << row.packed;
    EXPECT_FLOAT_EQ(rgba[1], row.g) << std::hex << row.packed;
    EXPECT_FLOAT_EQ(rgba[2], row.b) << std::hex << row.packed;
    EXPECT_FLOAT_EQ(rgba[3], 1.0f);
  }
}

TEST(DrawingFunctionsTest, RectangleTables) {
  // Right and bottom belong to the rectangle: (30, 40) is inside, x = 31 is not. The x of
  // 0xFFFFFFFF would pass for -1 if it were read as signed.
  SKUnsRect r{10, 20, 30, 40};
  struct PointRow {
    uint32_t x, y;
    bool inside;
  } points[] = {{10, 20, true}, {30, 40, true}, {30, 20, true}, {31, 40, false},
                {20, 41, false}, {9, 30, false}, {0xFFFFFFFFu, 30, false}};
  for (const PointRow& p : points) EXPECT_EQ(RectContainsPoint({p.x, p.y}, r), p.inside) << p.x << "," << p.y;

  // Here a shared edge does not count as meeting, unlike the inclusive edges of RectContainsPoint.
  // Both argument orders are tried, since the answer must be symmetric.
  struct PairRow {
    SKUnsRect a, b;
    bool meets;
  } pairs[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, true},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false},  // shared edge
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
  };
  for (const PairRow& p : pairs) {
    EXPECT_EQ(RectsIntersect(p.a, p.b), p.meets) << p.b.left;
    EXPECT_EQ(RectsIntersect(p.b, p.a), p.meets) << p.b.left;
  }
}

TEST(ControlRulesTest, FramesAreInclusiveAndCombosAtLeast22High) {
  // Inclusive edges add one: 109 - 10 + 1 = 100 wide and 39 - 20 + 1 = 20 high. The combo's 29 -
  // 20 + 1 = 10 is raised to 22, while 30 stays as it is.
  EXPECT_EQ(ControlFrameForRect(10, 20, 109, 39), (SKControlFrame{10, 20, 100, 20}));
  EXPECT_EQ(ComboFrameForRect(10, 20, 109, 29), (SKControlFrame{10, 20, 100, 22}));
  EXPECT_EQ(ComboFrameForRect(10, 20, 109, 49), (SKControlFrame{10, 20, 100, 30}));
  // The full int32 span plus one is 4294967296, so the subtraction has to be done in 64 bits.
  EXPECT_EQ(ControlFrameForRect(INT32_MIN, 0, INT32_MAX, 0).width, int64_t(UINT32_MAX) + 1);
}

TEST(ControlRulesTest, PrefixSearchWrapsOnce) {
  std::vector<std::string> titles = {"Apple", "Cat", "cab"};
  // The returned predicate copies text, because the parameter is gone by the time the search calls
  // it; titles outlives the search and is taken by reference.
  auto prefix = [&](const std::string& text) {
    return [&titles, text](size_t i) { return TitleHasPrefixNoCase(titles[i], text); };
  };
  struct Row {
    int32_t start;
    const char* text;
    int found;
  } rows[] = {{-1, "ca", 1}, {1, "ca", 2}, {2, "ca", 1}, {0, "ca", 1}, {-1, "APP", 0},
              {0, "APP", 0}, {-1, "Apples", -1}, {-1, "dog", -1}, {5, "ca", 1}};
  // The search begins after start and tries start itself last: from 1, "ca" finds 2; from 2 it
  // wraps to 1; from 0, "APP" comes round to 0. A start of 5, past the end, still finds 1.
  for (const Row& row : rows)
    EXPECT_EQ(WrapSearch(titles.size(), row.start, prefix(row.text)), row.found) << row.start << " " << row.text;
}

TEST(ControlRulesTest, ExactSearchIgnoresCaseAndReachesBeyond65535Items) {
  std::vector<std::string> items = {"Rome", "Paris", "Oslo"};
  auto exact = [&](const std::string& text) {
    return [&items, text](size_t i) { return EqualsNoCase(items[i], text); };
  };
  EXPECT_EQ(WrapSearch(items.size(), -1, exact("PARIS")), 1);
  EXPECT_EQ(WrapSearch(items.size(), 2, exact("rome")), 0);
  EXPECT_EQ(WrapSearch(items.size(), 1, exact("paris")), 1);
  EXPECT_EQ(WrapSearch(items.size(), -1, exact("Pari")), -1);
  // A 16-bit counter would wrap before the last item and never end.
  std::vector<std::string> many(70000, "x");
  many.back() = "Last";
  EXPECT_EQ(WrapSearch(many.size(), -1, [&](size_t i) { return EqualsNoCase(many[i], "LAST"); }), 69999);
  // Starting on the one match makes the search go through all 70000 items before it returns to it.
  EXPECT_EQ(WrapSearch(many.size(), 69999, [&](size_t i) { return EqualsNoCase(many[i], "LAST"); }), 69999);
}

TEST(ControlRulesTest, SortedInsertionIsCaseSensitive) {
  struct Row {
    std::vector<std::string> titles;
    const char* text;
    int index;
  } rows[] = {{{"b", "d"}, "c", 1}, {{"b", "d"}, "e", -1}, {{"b", "d"}, "B", 0},
              {{}, "a", -1}, {{"b", "c", "d"}, "c", 2}};
  // Capitals sort before small letters, so "B" goes ahead of "b". An equal title is passed over:
  // "c" into b, c, d gives 2.
  for (const Row& row : rows) EXPECT_EQ(SortedInsertIndex(row.titles, row.text), row.index) << row.text;
}

TEST(ControlRulesTest, ColumnWidthAndLongestItem) {
  EXPECT_EQ(LongestItemIndex({}), -1);
  // Between titles of equal length the first wins, so "abcd" beats "wxyz".
  EXPECT_EQ(LongestItemIndex({"ab", "abcd", "wxyz", "a"}), 1);
  EXPECT_EQ(LongestItemIndex({"\xC3\xA9\xC3\xA9\xC3\xA9", "abcd"}), 1);  // three characters, six bytes
  EXPECT_DOUBLE_EQ(ListColumnWidth(true, 200, false, 0), 197);
  // The result is not held at zero: with the first flag off the width comes out as -3.
  EXPECT_DOUBLE_EQ(ListColumnWidth(false, 200, false, 0), -3);
  EXPECT_DOUBLE_EQ(ListColumnWidth(true, 200, true, 100), 197);
  EXPECT_DOUBLE_EQ(ListColumnWidth(true, 200, true, 200), 230);
}

}  // namespace
