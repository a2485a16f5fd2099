// A movie track's turn from the display matrix and the "rotate" tag as FFmpeg
// reports them: the shown size and where each shown pixel comes from, for the
// quarter turns, the mirrors, and matrices that are no right angle.
#include <gtest/gtest.h>

#include <string>

#include "KIV/KIVMovieTurn.h"

namespace {

constexpr int32_t kOne = 1 << 16;

// The matrix of a clockwise turn by `quarters`, optionally mirrored left to right
// first, as QuickTime writes it (translation and w as muxers leave them).
void Matrix(int quarters, bool mirror, int32_t m[9]) {
  int a = 1, b = 0, c = 0, d = 1;
  for (int i = 0; i < quarters; ++i) {
    // A clockwise quarter turn (y down) takes (x, y) to (-y, x).
    const int na = -b, nb = a, nc = -d, nd = c;
    a = na, b = nb, c = nc, d = nd;
  }
  if (mirror) a = -a, b = -b;
  const int32_t values[9] = {a * kOne, b * kOne, 0, c * kOne, d * kOne, 0, 0, 0, 1 << 30};
  for (int i = 0; i < 9; ++i) m[i] = values[i];
}

// The shown picture of a 3 x 2 coded frame whose pixels are numbered 0..5 row by row.
std::string Shown(const KIVMovieTurn& t) {
  int32_t w = 0, h = 0;
  t.ShownSize(3, 2, &w, &h);
  std::string out = std::to_string(w) + "x" + std::to_string(h) + ":";
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      int32_t sx = -1, sy = -1;
      t.Source(3, 2, x, y, &sx, &sy);
      if (sx < 0 || sx >= 3 || sy < 0 || sy >= 2) return out + "out of the frame";
      out += char('0' + sy * 3 + sx);
    }
    if (y + 1 < h) out += '/';
  }
  return out;
}

}  // namespace

TEST(MovieTurn, MatricesAndTagsTurnThePictureAsPlayersShowIt) {
  struct Case {
    int quarters;
    bool mirror;
    const char* tag;  // the same turn as a "rotate" tag, or null
    const char* shown;
  } cases[] = {
      {0, false, "0", "3x2:012/345"},
      {1, false, "90", "2x3:30/41/52"},
      {2, false, "180", "3x2:543/210"},
      {3, false, "270", "2x3:25/14/03"},
      {0, true, nullptr, "3x2:210/543"},
      {1, true, nullptr, "2x3:52/41/30"},
      {2, true, nullptr, "3x2:345/012"},
      {3, true, nullptr, "2x3:03/14/25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.quarters) + (c.mirror ? " mirrored" : ""));
    int32_t m[9];
    Matrix(c.quarters, c.mirror, m);
    const KIVMovieTurn fromMatrix = KIVMovieTurnFromDisplayMatrix(m);
    EXPECT_EQ(Shown(fromMatrix), c.shown);
    EXPECT_EQ(fromMatrix.IsIdentity(), c.quarters == 0 && !c.mirror);
    // The side data wins over the tag; without side data the tag counts.
    EXPECT_EQ(Shown(KIVMovieTurnOfStream(reinterpret_cast<const uint8_t*>(m), sizeof m, "180")), c.shown);
    if (c.tag) {
      EXPECT_EQ(Shown(KIVMovieTurnFromRotateTag(c.tag)), c.shown);
      EXPECT_EQ(Shown(KIVMovieTurnOfStream(nullptr, 0, c.tag)), c.shown);
    }
  }
  // Turns counted the other way round or past a whole turn.
  EXPECT_EQ(Shown(KIVMovieTurnFromRotateTag("-90")), "2x3:25/14/03");
  EXPECT_EQ(Shown(KIVMovieTurnFromRotateTag("450")), "2x3:30/41/52");
  // A matrix scaled by the muxer still turns.
  int32_t scaled[9];
  Matrix(1, false, scaled);
  for (int i : {0, 1, 3, 4}) scaled[i] *= 2;
  EXPECT_EQ(Shown(KIVMovieTurnFromDisplayMatrix(scaled)), "2x3:30/41/52");
}

TEST(MovieTurn, AnythingButARightAngleShowsTheFrameAsCoded) {
  const int32_t c45 = 46341;  // cos 45 degrees in 16.16
  const int32_t cases[][9] = {
      {c45, c45, 0, -c45, c45, 0, 0, 0, 1 << 30},    // 45 degrees
      {kOne, kOne / 2, 0, 0, kOne, 0, 0, 0, 1 << 30},  // a shear
      {0, 0, 0, 0, 0, 0, 0, 0, 0},                     // degenerate
      {kOne, 0, 0, kOne, 0, 0, 0, 0, 1 << 30},         // both axes onto x
  };
  for (const auto& m : cases) EXPECT_TRUE(KIVMovieTurnFromDisplayMatrix(m).IsIdentity());
  // The size of side data shorter than a matrix is no matrix.
  EXPECT_TRUE(KIVMovieTurnOfStream(reinterpret_cast<const uint8_t*>(cases[0]), 8, nullptr).IsIdentity());
  for (const char* tag : {"", "45", "ninety", "90 ", "1e2"})
    EXPECT_TRUE(KIVMovieTurnFromRotateTag(tag).IsIdentity()) << tag;
  EXPECT_TRUE(KIVMovieTurnFromRotateTag(nullptr).IsIdentity());
}
