// Where rows dragged within a table, or into another one, land. Pure functions;
// any thread.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The drop row a table acts on: a negative row counts as 0 and a row past the end
// as the end.
size_t ClampDropRow(long dropRow, size_t rowCount);

// Moves the rows at `moved` (any order, duplicates and rows outside `rows` are
// dropped) so that they stand, in their old order, just above the row that was at
// `target` (rowCount appends): they start at target minus the number of moved
// rows above it. Answers their new positions, ascending.
template <typename Row>
std::vector<size_t> MoveRowsToIndex(std::vector<Row>& rows, std::vector<size_t> moved, size_t target);

// The new positions of the moved rows and the order of the old rows after such a
// move: order[i] is the old index of the row now at i.
std::vector<size_t> MovedRowOrder(size_t rowCount, std::vector<size_t> moved, size_t target,
                                  std::vector<size_t>* newPositions = nullptr);

template <typename Row>
std::vector<size_t> MoveRowsToIndex(std::vector<Row>& rows, std::vector<size_t> moved, size_t target) {
  std::vector<size_t> positions;
  const std::vector<size_t> order = MovedRowOrder(rows.size(), std::move(moved), target, &positions);
  std::vector<Row> result;
  result.reserve(rows.size());
  for (size_t old : order) result.push_back(std::move(rows[old]));
  rows = std::move(result);
  return positions;
}
