#include <gtest/gtest.h>

#include "Records/InternedString.h"

namespace {

TEST(InternedString, ReassigningReleasesTheOldTextWithoutDeadlock) {
  const size_t before = InternedString::TableSize();
  InternedString make;
  make = "Canon";
  make = "Nikon";  // the only holder of "Canon" lets it go here
  EXPECT_EQ(InternedString::TableSize(), before + 1);
  InternedString other;
  other = "Nikon";
  EXPECT_EQ(&make.str(), &other.str());  // equal texts share one copy
  make = "";
  other = "";
  EXPECT_EQ(InternedString::TableSize(), before);
}

}  // namespace
