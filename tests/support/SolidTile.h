// A map tile of one colour, for the tile servers the map walks run on 127.0.0.1: a
// walk tells the tiles it drew by their colour on screen.
#pragma once

#include <cairo.h>

#include <string>

namespace sktest {

// A 256-pixel tile of one colour, as PNG bytes.
inline std::string SolidTile(double r, double g, double b) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 256, 256);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

}  // namespace sktest
