// Small routines on KIVRect shared by the format modules and the drawing code, and
// reading a run of bytes from an open file into a string. Stateless; any thread
// (a VTFILE belongs to one thread at a time).
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/KIVRect.h"

class VTFILE;

// True when the rectangles overlap or touch along an edge (the test is inclusive).
bool KIVRectsIntersect(const KIVRect& a, const KIVRect& b);
// The common part of a and b into `out` when they intersect (touching rectangles
// give a width or height of 0); false, with `out` untouched, otherwise.
bool KIVIntersectRects(KIVRect& out, const KIVRect& a, const KIVRect& b);
// left, top, right - left, bottom - top.
void KIVRectToXYWH(const KIVRect& rect, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
// Reads up to `count` bytes at the file's position into `out` (emptied first). True
// when the read succeeded, the string then holding exactly the bytes that arrived;
// false without a file, on a failed read or when the string cannot be allocated,
// the string then empty.
bool KIVReadBytesIntoString(std::string& out, VTFILE* file, uint32_t count);
