#include "Foundation/CompareNumerically.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(CompareNumerically, NaturalOrderTable) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"img9", "img10", -1},
      {"img10", "img9", 1},
      {"a007", "a7", 0},
      {"abc", "abcd", -1},
      {"abc", "abc", 0},
      {"", "", 0},
      {"", "a", -1},
      // The first characters differ, so the caseless rest decides: "x10" < "x2".
      {"x2", "X10", 1},
      {"X10", "x2", -1},
      {"IMG_0012.NEF", "IMG_12.nef", 0},  // equal numbers, then a rest that differs only in case
      {"Abc", "abd", -1},
      {"file2b", "file2a", 1},
      {"a18446744073709551616", "a0", 0},  // a run past 64 bits wraps
      {"caf\xC3\xA9 2", "caf\xC3\xA9 10", -1},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(compareNumerically(c.a, c.b), c.expected) << c.a << " / " << c.b;
  const std::string same = "same";
  EXPECT_EQ(compareNumerically(same, same), 0);
}

TEST(CompareNumerically, SortingIsNaturalCaselessAndBreaksTiesByBytes) {
  struct Case {
    std::vector<std::string> in, expected;
  };
  const Case cases[] = {
      {{"Shoot 10", "Shoot 2", "Shoot 9"}, {"Shoot 2", "Shoot 9", "Shoot 10"}},
      {{"img10", "Img2", "img9"}, {"Img2", "img9", "img10"}},
      {{"x2", "X10"}, {"x2", "X10"}},
      {{"a7", "A007", "a007"}, {"A007", "a007", "a7"}},
      {{"b", "", "a"}, {"", "a", "b"}},
      {{"\xFF" "2", "\xFF" "10"}, {"\xFF" "10", "\xFF" "2"}},  // not UTF-8: compared as bytes
  };
  for (const Case& c : cases) {
    std::vector<std::string> names = c.in;
    SortNumerically(names);
    EXPECT_EQ(names, c.expected);
  }
}

TEST(CompareNumerically, AMixedCaseListWhoseNaturalOrderIsCircularSortsWhole) {
  // compareNumerically orders these in a circle; the sort must still keep each once.
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i)
    for (const char* stem : {"Img", "img", "IMG"}) names.push_back(stem + std::to_string(i * 7 % 23));
  std::vector<std::string> sorted = names;
  SortNumerically(sorted);
  std::vector<std::string> a = names, b = sorted;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // Numbers rise along the list, whatever the case.
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(std::stoi(sorted[i - 1].substr(3)), std::stoi(sorted[i].substr(3))) << sorted[i - 1] << " " << sorted[i];
}

}  // namespace
