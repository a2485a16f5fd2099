#include "Foundation/DrawingFunctions.h"

float* UnpackRGBColor(uint32_t color, float rgba[4]) {
  rgba[0] = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
  rgba[1] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
  rgba[2] = static_cast<float>(color & 0xFF) / 255.0f;
  rgba[3] = 1.0f;
  return rgba;
}

bool RectContainsPoint(SKUnsPoint p, SKUnsRect r) {
  return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool RectsIntersect(SKUnsRect a, SKUnsRect b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
