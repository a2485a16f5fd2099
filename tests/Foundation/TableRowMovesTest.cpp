/*
 * Checks how rows dragged within a table are reordered: first the computed order and new
 * positions, then the same move on real rows, then the limits of the drop row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/TableRowMoves.h"

namespace {

TEST(TableRowMovesTest, MovedRowsLandAboveTheTargetInTheirOldOrder) {
  // The target counts rows before the move. With {0, 2} and target 4, rows 1 and 3 stay above, so
  // the moved rows land at 2 and 3. Repeated rows count once, row 7 of five is ignored, and target
  // 99 means the end.
  struct Row {
    std::vector<size_t> moved;
    size_t target;
    std::vector<size_t> order;
    std::vector<size_t> positions;
  } rows[] = {
      {{0, 2}, 4, {1, 3, 0, 2, 4}, {2, 3}},
      {{2, 0}, 4, {1, 3, 0, 2, 4}, {2, 3}},
      {{3, 4}, 0, {3, 4, 0, 1, 2}, {0, 1}},
      {{1}, 5, {0, 2, 3, 4, 1}, {4}},
      {{1}, 99, {0, 2, 3, 4, 1}, {4}},
      {{1}, 2, {0, 1, 2, 3, 4}, {1}},
      {{1, 1, 7}, 0, {1, 0, 2, 3, 4}, {0}},
      {{}, 3, {0, 1, 2, 3, 4}, {}},
  };
  for (const Row& row : rows) {
    std::vector<size_t> positions;
    EXPECT_EQ(MovedRowOrder(5, row.moved, row.target, &positions), row.order) << row.target;
    EXPECT_EQ(positions, row.positions) << row.target;
  }
}

TEST(TableRowMovesTest, MovesTheRowsThemselves) {
  std::vector<std::string> rows = {"a", "b", "c", "d", "e"};
  EXPECT_EQ(MoveRowsToIndex(rows, {0, 2}, 4), (std::vector<size_t>{2, 3}));
  EXPECT_EQ(rows, (std::vector<std::string>{"b", "d", "a", "c", "e"}));
}

TEST(TableRowMovesTest, DropRowIsClamped) {
  EXPECT_EQ(ClampDropRow(-3, 5), 0u);
  EXPECT_EQ(ClampDropRow(0, 5), 0u);
  EXPECT_EQ(ClampDropRow(4, 5), 4u);
  // The row count itself is allowed, as it means a drop below the last row.
  EXPECT_EQ(ClampDropRow(9, 5), 5u);
}

}  // namespace
