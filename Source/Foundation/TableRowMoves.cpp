#include "Foundation/TableRowMoves.h"

#include <algorithm>

size_t ClampDropRow(long dropRow, size_t rowCount) {
  if (dropRow < 0) return 0;
  return std::min(static_cast<size_t>(dropRow), rowCount);
}

std::vector<size_t> MovedRowOrder(size_t rowCount, std::vector<size_t> moved, size_t target,
                                  std::vector<size_t>* newPositions) {
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  moved.erase(std::lower_bound(moved.begin(), moved.end(), rowCount), moved.end());
  target = std::min(target, rowCount);
  const size_t above = static_cast<size_t>(std::lower_bound(moved.begin(), moved.end(), target) - moved.begin());
  std::vector<size_t> rest;
  rest.reserve(rowCount - moved.size());
  for (size_t i = 0, m = 0; i < rowCount; ++i) {
    if (m < moved.size() && moved[m] == i) {
      ++m;
      continue;
    }
    rest.push_back(i);
  }
  const size_t start = target - above;
  std::vector<size_t> order(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(start));
  order.insert(order.end(), moved.begin(), moved.end());
  order.insert(order.end(), rest.begin() + static_cast<std::ptrdiff_t>(start), rest.end());
  if (newPositions) {
    newPositions->clear();
    for (size_t i = 0; i < moved.size(); ++i) newPositions->push_back(start + i);
  }
  return order;
}
