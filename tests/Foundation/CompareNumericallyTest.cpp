#include "Foundation/CompareNumerically.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
