#include "KIV/KIVRectRoutines.h"

#include <algorithm>
#include <new>

#include "Foundation/VTFileIO.h"

bool KIVRectsIntersect(const KIVRect& a, const KIVRect& b) {
  return std::max(a.left, b.left) <= std::min(a.right, b.right) &&
         std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}

bool KIVIntersectRects(KIVRect& out, const KIVRect& a, const KIVRect& b) {
  if (!KIVRectsIntersect(a, b)) return false;
  out = KIVRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
  return true;
}

void KIVRectToXYWH(const KIVRect& rect, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
  x = rect.left;
  y = rect.top;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
}

bool KIVReadBytesIntoString(std::string& out, VTFILE* file, uint32_t count) {
  out.clear();
  if (!file) return false;
  try {
    out.resize(count);
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  } catch (const std::length_error&) {
    out.clear();
    return false;
  }
  uint32_t delivered = 0;
  // vtfread answers false for a short read too; the bytes that arrived before the
  // end of the file are still a successful read of what is there.
  const bool complete = vtfread(file, out.data(), count, &delivered);
  if (!complete && delivered == 0) {
    out.clear();
    return false;
  }
  out.resize(std::min(delivered, count));
  return true;
}
