// The image library's integer rectangle: left, top, right, bottom; right and
// bottom are exclusive. Kept here, below the image library, because text
// rendering takes and returns it. A plain value; any thread.
#pragma once

#include <cstdint>

class KIVRect {
 public:
  KIVRect() = default;
  KIVRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  virtual ~KIVRect() = default;
  KIVRect(const KIVRect&) = default;
  KIVRect& operator=(const KIVRect&) = default;

  bool operator==(const KIVRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
