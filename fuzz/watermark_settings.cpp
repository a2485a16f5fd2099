// Fuzz target of the "WatermarkSettings" XML reader, of writing back what it read
// and of the layout arithmetic over the values read (box, placement, logo places).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Output/Watermarker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Watermarker w;
  w.LoadFromXMLString(text);
  std::string out;
  w.SaveToXMLString(out);
  Watermarker back;
  back.LoadFromXMLString(out);
  // What was written reads back the same (the colour's unused bits are written as 0).
  Watermarker expected = w;
  expected.fontColor &= 0xFFFF00FFu;
  if (w.drawText && w.drawImageLogo && !back.SameSettings(expected)) std::abort();
  int32_t ix, iy, bw, bh, x, y;
  w.TextBox(6000, 4000, ix, iy, bw, bh);
  w.PlaceBlock(6000, 4000, ix, iy, 100, 50, x, y);
  WatermarkRect rects[9];
  w.LogoRects(6000, 4000, 300, 200, rects);
  w.LogoRects(2, 3, 7000, 1, rects);
  return 0;
}
