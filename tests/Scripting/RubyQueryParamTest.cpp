// The tagged value on its own: the conversion table and deep copies.
#include <gtest/gtest.h>

#include <cmath>

#include "Scripting/RubyContext.h"
#include "Scripting/RubyQueryParam.h"

namespace {

// Builds RubyQueryParam values directly in C++, without starting an interpreter, and checks how
// each kind converts, copies and answers accessors meant for another kind. It also checks the
// exact Ruby source that ruby_string_literal produces.
TEST(RubyQueryParam, ConversionTable) {
  RubyQueryParam array;
  array.set_empty_vector();
  RubyQueryParam hash;
  hash.set_empty_hash();
  // Integers and digit strings lose their high bits in to_int: 9000000000 - 2 * 4294967296 =
  // 410065408. Doubles are cut towards zero and held at the type's limit instead. "-7.5e1x" is -7
  // as an integer, where reading stops at the point, but -75 as a double.
  struct Case {
    RubyQueryParam value;
    int32_t toInt;
    int64_t toInt64;
    bool toBool;
    double toDouble;
  } cases[] = {
      {RubyQueryParam(), 0, 0, false, 0.0},
      {RubyQueryParam(int64_t{0x100000002}), 2, 0x100000002, true, 4294967298.0},
      {RubyQueryParam(-2.9), -2, -2, true, -2.9},
      {RubyQueryParam(std::nan("")), 0, 0, true, std::nan("")},
      {RubyQueryParam(1e300), INT32_MAX, INT64_MAX, true, 1e300},
      {RubyQueryParam(true), 1, 1, true, 1.0},
      {RubyQueryParam("12ab"), 12, 12, true, 12.0},
      {RubyQueryParam("0"), 0, 0, false, 0.0},
      {RubyQueryParam("9000000000"), 410065408, 9000000000, true, 9e9},
      {RubyQueryParam("-7.5e1x"), -7, -7, true, -75.0},
      {array, 0, 0, true, 0.0},
      {hash, 0, 0, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.getstr() + " tag " + std::to_string(c.value.tag()));
    EXPECT_EQ(c.value.to_int(), c.toInt);
    EXPECT_EQ(c.value.to_long(), c.toInt);
    EXPECT_EQ(c.value.to_int64(), c.toInt64);
    EXPECT_EQ(c.value.to_bool(), c.toBool);
    // NaN is unequal even to itself, so a plain comparison would fail.
    if (std::isnan(c.toDouble)) {
      EXPECT_TRUE(std::isnan(c.value.to_double()));
    } else {
      EXPECT_DOUBLE_EQ(c.value.to_double(), c.toDouble);
    }
  }
}

TEST(RubyQueryParam, CopiesAreDeepAndAccessorsFallBack) {
  RubyQueryParam outer;
  outer.set_empty_vector();
  RubyQueryParam inner;
  inner.set_empty_hash();
  (*inner.gethash())["k"] = RubyQueryParam("v");
  outer.getvec().push_back(inner);
  RubyQueryParam copy = outer;
  (*copy.getvec()[0].gethash())["k"] = RubyQueryParam("changed");
  // The change went through two levels, the vector and the hash inside it, and the original kept
  // its own value.
  EXPECT_EQ(outer.getvec()[0].fetch("k").getstr(), "v");
  // Assigning a value its own element keeps the element alive through the copy.
  outer = outer.getvec()[0];
  EXPECT_EQ(outer.fetch("k").getstr(), "v");
  EXPECT_TRUE(outer.has_key("k"));
  EXPECT_FALSE(outer.has_key("x"));
  EXPECT_EQ(outer.fetch("x").tag(), RubyQueryParam::DT_NIL);
  EXPECT_THROW(outer.getvec(), RubyException);
  // The same object seen as const: here a wrong kind gives an empty vector or string, where the
  // getvec above throws.
  const RubyQueryParam& constant = outer;
  EXPECT_TRUE(constant.getvec().empty());
  EXPECT_EQ(constant.getstr(), "");
  outer.clear();
  EXPECT_EQ(outer.tag(), RubyQueryParam::DT_NIL);
}

TEST(RubyStringLiteral, EscapesEverythingButLettersAndDigits) {
  // Escaping # keeps Ruby from interpolating, and escaping quotes and backslashes keeps the text
  // inside the literal. The dup yields an unfrozen string, which force_encoding needs.
  EXPECT_EQ(ruby_string_literal("a'b\\#{1}"), "\"a\\x27b\\x5c\\x23\\x7b1\\x7d\".dup.force_encoding('UTF-8')");
  EXPECT_EQ(ruby_string_literal(""), "\"\".dup.force_encoding('UTF-8')");
}

}  // namespace
