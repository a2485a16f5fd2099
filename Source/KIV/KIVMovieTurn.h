// How a movie's picture is turned for showing: a phone records its frames as the
// sensor reads them and states the turn (and any mirroring) in the track's display
// matrix, or in older files' "rotate" tag, both as FFmpeg reports them. The turn
// is kept as the matrix's signs in QuickTime's convention (a point (x, y) of the
// coded frame shows at (a x + c y, b x + d y), y down), so the frame renderer, the
// size the library announces and the player agree. Header only: the renderer
// program includes it without the library. Plain values; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct KIVMovieTurn {
  int a = 1, b = 0, c = 0, d = 1;

  bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
  // A quarter turn: the shown picture's width is the coded height.
  bool SwapsSides() const { return a == 0; }
  // The shown size of a coded width x height.
  void ShownSize(int32_t w, int32_t h, int32_t* sw, int32_t* sh) const {
    *sw = SwapsSides() ? h : w;
    *sh = SwapsSides() ? w : h;
  }
  // The coded pixel that shows at (x, y) of the shown picture; w and h are the
  // coded sides. The inverse of a signed permutation is its transpose.
  void Source(int32_t w, int32_t h, int32_t x, int32_t y, int32_t* sx, int32_t* sy) const {
    *sx = a * x + b * y;
    *sy = c * x + d * y;
    if (a < 0 || b < 0) *sx += w - 1;
    if (c < 0 || d < 0) *sy += h - 1;
  }
};

// The right-angle turn nearest the display matrix (nine values, the first two
// columns 16.16 fixed point); the identity for a matrix that turns by another
// angle, shears or is degenerate, which is shown as coded.
inline KIVMovieTurn KIVMovieTurnFromDisplayMatrix(const int32_t m[9]) {
  const double a = m[0], b = m[1], c = m[3], d = m[4];
  const double big = std::max(std::max(std::fabs(a), std::fabs(b)), std::max(std::fabs(c), std::fabs(d)));
  if (!(big > 0)) return {};
  // Each entry is about 0 or about +-big; anything between is no right angle.
  auto sign = [&](double v, int* out) {
    const double r = std::fabs(v) / big;
    if (r < 0.01) return *out = 0, true;
    if (r > 0.99) return *out = v < 0 ? -1 : 1, true;
    return false;
  };
  KIVMovieTurn t;
  if (!sign(a, &t.a) || !sign(b, &t.b) || !sign(c, &t.c) || !sign(d, &t.d)) return {};
  const bool straight = t.a != 0 && t.d != 0 && t.b == 0 && t.c == 0;
  const bool crossed = t.a == 0 && t.d == 0 && t.b != 0 && t.c != 0;
  if (!straight && !crossed) return {};
  return t;
}

// The "rotate" tag: clockwise degrees in decimal (90, 180, 270, or -90 and the
// like); the identity for anything else.
inline KIVMovieTurn KIVMovieTurnFromRotateTag(const char* text) {
  if (!text || !*text) return {};
  char* end = nullptr;
  const long degrees = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || degrees % 90 != 0) return {};
  KIVMovieTurn t;
  switch (((degrees / 90) % 4 + 4) % 4) {
    case 1: t.a = 0, t.b = 1, t.c = -1, t.d = 0; break;
    case 2: t.a = -1, t.d = -1; break;
    case 3: t.a = 0, t.b = -1, t.c = 1, t.d = 0; break;
    default: break;
  }
  return t;
}

// The stream's turn from what FFmpeg reports of it: the display matrix's side
// data (null when none) wins over the "rotate" tag's text (null when none).
inline KIVMovieTurn KIVMovieTurnOfStream(const uint8_t* matrix, size_t size, const char* rotateTag) {
  if (matrix && size >= 9 * sizeof(int32_t)) {
    int32_t m[9];
    std::memcpy(m, matrix, sizeof m);
    return KIVMovieTurnFromDisplayMatrix(m);
  }
  return KIVMovieTurnFromRotateTag(rotateTag);
}
