/*
 * Checks rectangle intersection and conversion to origin and size, then counted reads into a
 * string that share one file position, so their order matters.
 */
#include <gtest/gtest.h>

#include "Foundation/VTFileIO.h"
#include "KIV/KIVRectRoutines.h"
#include "TestSupport.h"

TEST(BitmapRectRoutines, IntersectionIsInclusive) {
  struct Case { KIVRect a, b; bool meets; KIVRect common; };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, true, {10, 0, 10, 10}},  // touching: width 0
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false, {}},
      {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KIVRectsIntersect(c.a, c.b), c.meets);
    // No case yields this value, so finding it afterwards shows that a failed intersection leaves
    // the output unwritten.
    KIVRect out(-1, -1, -1, -1);
    EXPECT_EQ(KIVIntersectRects(out, c.a, c.b), c.meets);
    EXPECT_EQ(out, c.meets ? c.common : KIVRect(-1, -1, -1, -1));
  }
  int32_t x, y, w, h;
  // Sizes are plain differences, 10 - 3 = 7 and 6 - 4 = 2, with no extra one for the inclusive
  // edges.
  KIVRectToXYWH(KIVRect(3, 4, 10, 6), x, y, w, h);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 2);
}

TEST(BitmapRectRoutines, ReadBytesIntoString) {
  const std::string path = sktest::MakeTempDir("read") + "/ten.bin";
  sktest::WriteFile(path, "0123456789");
  VTFILE* file = vtfopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::string s = "old";
  // Replaces the old text rather than appending, and leaves six bytes for the next read.
  EXPECT_TRUE(KIVReadBytesIntoString(s, file, 4));
  EXPECT_EQ(s, "0123");
  // Stopping at the end of the file still reads what is there.
  EXPECT_TRUE(KIVReadBytesIntoString(s, file, 100));
  EXPECT_EQ(s, "456789");
  // Asking for zero bytes succeeds even at the end of the file.
  EXPECT_TRUE(KIVReadBytesIntoString(s, file, 0));
  EXPECT_EQ(s, "");
  s = "old";
  EXPECT_FALSE(KIVReadBytesIntoString(s, file, 5));  // nothing left
  EXPECT_EQ(s, "");
  vtfclose(file);
  // Refilled so that the empty result proves the failing call cleared it.
  s = "old";
  EXPECT_FALSE(KIVReadBytesIntoString(s, nullptr, 5));
  EXPECT_EQ(s, "");
}
