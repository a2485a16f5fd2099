// Pixel and colour-profile commands: the quarter-turn copy over PNG files and the
// primaries an ICC profile declares.
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/ICCPrimaries.h"
#include "Foundation/OrientedCopy32.h"
#include "Sktool.h"

namespace {

// Turns a PNG in quarter steps with a raw pixel copy, and prints the numbers a colour profile
// declares. The rotation maps the orientation argument to a turn code, loads the image with cairo,
// makes a second surface of the same format and describes both with one kind of layout record. A
// layout only borrows the surface's memory, so both surfaces must stay alive until the copy is
// done. The profile command reads the whole file into memory before it parses it.
KIVBitmapLayout LayoutOf(cairo_surface_t* surface) {
  KIVBitmapLayout layout;
  layout.width = cairo_image_surface_get_width(surface);
  layout.height = cairo_image_surface_get_height(surface);
  layout.depth = 32;
  // Cairo chooses the stride, which may be more than width * 4, so rows must be stepped by this
  // value.
  layout.rowBytes = cairo_image_surface_get_stride(surface);
  layout.pixelStride = 4;
  layout.channelStep = 1;
  layout.pixels = cairo_image_surface_get_data(surface);
  return layout;
}

}  // namespace

SKTOOL_COMMAND(CmdRotate32, "rotate32",
               "rotate32 IN.png OUT.png ORIENTATION  -- turns a PNG by the EXIF orientation 1, 3, 6 or 8 "
               "through the 32-bit pixel copy") {
  if (args.size() != 3) return sktool::Fail("usage: rotate32 IN.png OUT.png ORIENTATION");
  int code;
  if (args[2] == "1")
    code = 0;
  else if (args[2] == "6")
    code = kOrientQuarterClockwise;
  else if (args[2] == "3")
    code = kOrientHalfTurn;
  else if (args[2] == "8")
    code = kOrientQuarterCounterClockwise;
  else
    return sktool::Fail("orientation must be 1, 3, 6 or 8 (the copy only turns, it does not mirror): " + args[2]);

  cairo_surface_t* source = cairo_image_surface_create_from_png(args[0].c_str());
  // Cairo reports a failed load through the status of the surface it returns, not with a null
  // pointer, and that surface has to be destroyed too.
  if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
    std::string why = cairo_status_to_string(cairo_surface_status(source));
    cairo_surface_destroy(source);
    return sktool::Fail("cannot read PNG " + args[0] + ": " + why);
  }
  const cairo_format_t format = cairo_image_surface_get_format(source);
  // Both formats take four bytes a pixel, which the fixed depth and pixelStride of the layout
  // depend on.
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    cairo_surface_destroy(source);
    return sktool::Fail("not a 32-bit image: " + args[0]);
  }
  const int w = cairo_image_surface_get_width(source);
  const int h = cairo_image_surface_get_height(source);
  const bool swaps = code == kOrientQuarterClockwise || code == kOrientQuarterCounterClockwise;
  // A quarter turn swaps the sides: 600 x 400 becomes 400 x 600 for orientation 6 or 8 and stays
  // 600 x 400 for 1 or 3.
  cairo_surface_t* destination = cairo_image_surface_create(format, swaps ? h : w, swaps ? w : h);
  if (cairo_surface_status(destination) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(source);
    cairo_surface_destroy(destination);
    return sktool::Fail("cannot make the turned image");
  }

  // Flushing finishes pending drawing before the memory is touched directly; marking the
  // destination dirty afterwards tells cairo that its pixels changed.
  cairo_surface_flush(source);
  cairo_surface_flush(destination);
  const bool copied = CopyPixelsOriented32(LayoutOf(source), LayoutOf(destination), code);
  cairo_surface_mark_dirty(destination);
  // After a refused copy no file is written, and the success value only stands in until both
  // surfaces are released and the refusal is reported.
  cairo_status_t written = copied ? cairo_surface_write_to_png(destination, args[1].c_str()) : CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(source);
  cairo_surface_destroy(destination);
  if (!copied) return sktool::Fail("the pixel copy refused the images");
  if (written != CAIRO_STATUS_SUCCESS)
    return sktool::Fail("cannot write PNG " + args[1] + ": " + cairo_status_to_string(written));
  return 0;
}

SKTOOL_COMMAND(CmdICCPrimaries, "icc-primaries",
               "icc-primaries FILE.icc  -- gamma, white point and primaries of a profile (-1: not in the profile)") {
  if (args.size() != 1) return sktool::Fail("usage: icc-primaries FILE.icc");
  std::ifstream in(args[0], std::ios::binary);
  if (!in) return sktool::Fail("cannot open " + args[0]);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return sktool::Fail("cannot read " + args[0]);

  float values[kICCPrimariesCount];
  // An entry the reader does not set keeps -1 and is printed as -1.000000.
  for (float& v : values) v = -1.0f;
  const int status = ReadICCProfilePrimaries(values, bytes.data(), bytes.size());
  if (status != kICCPrimariesOK)
    return sktool::Fail("not a usable ICC profile: it is cut short or inconsistent (status " + std::to_string(status) +
                        "): " + args[0]);

  // The names are matched to the values by index, so their order must follow that of the values
  // array.
  static const char* const kNames[kICCPrimariesCount] = {"gamma",   "white-x", "white-y", "red-x", "red-y",
                                                         "green-x", "green-y", "blue-x",  "blue-y"};
  // sktool never calls setlocale, so %f writes a C-locale point.
  for (int i = 0; i < kICCPrimariesCount; ++i) std::printf("%s: %.6f\n", kNames[i], static_cast<double>(values[i]));
  return 0;
}
