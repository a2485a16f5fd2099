// Bitmap commands: scaling a PNG through the two-pass scaler, so its output can be
// compared with other tools on the same file.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "Sktool.h"

SKTOOL_COMMAND(CmdScale, "scale",
               "scale IN.png OUT.png WIDTH [--hq]  -- scales a PNG to WIDTH pixels wide (box filter, or "
               "Lanczos with --hq) and writes it as PNG") {
  const sktool::Args positional = sktool::Positional(args);
  if (positional.size() != 3) return sktool::Fail("usage: scale IN.png OUT.png WIDTH [--hq]");
  char* end = nullptr;
  const long targetWidth = std::strtol(positional[2].c_str(), &end, 10);
  // Trailing characters are refused, and the range is checked on the long so that the later cast
  // to int32_t cannot cut the value.
  if (!end || *end || targetWidth < 1 || targetWidth > kKIVMaxBitmapSide)
    return sktool::Fail("WIDTH must be a number from 1 to " + std::to_string(kKIVMaxBitmapSide));

  cairo_surface_t* png = cairo_image_surface_create_from_png(positional[0].c_str());
  // Cairo returns an error surface rather than null, so the status has to be asked. The reason is
  // copied before the surface is released, and even an error surface needs its destroy.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(png));
    cairo_surface_destroy(png);
    return sktool::Fail("cannot read PNG " + positional[0] + ": " + why);
  }
  const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  KIVMacBitmap source;
  if (source.CreateNoThrow(w, h, 32, 0) != 0) {
    cairo_surface_destroy(png);
    return sktool::Fail("cannot make a bitmap of " + std::to_string(w) + "x" + std::to_string(h));
  }
  cairo_t* cr = cairo_create(source.GetSurface());
  // SOURCE replaces the pixels together with their alpha; the default operator would blend the PNG
  // over what the new bitmap holds.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  // Finishes pending drawing, so that code reading the pixels directly sees the painted image.
  cairo_surface_flush(source.GetSurface());

  // Keeps the proportions, rounded to the nearest pixel: 3000x2000 at width 100 gives 66.67 + 0.5,
  // cut to 67. A very flat image, such as 1000x1 at width 100, would give 0 and is raised to 1.
  const int32_t targetHeight = std::max<int32_t>(1, static_cast<int32_t>(double(h) * targetWidth / w + 0.5));
  std::unique_ptr<KIVBitmapBase> scaled;
  try {
    scaled.reset(source.NewScaled(static_cast<int32_t>(targetWidth), targetHeight, sktool::Flag(args, "--hq")));
  } catch (const KIVException&) {
    return sktool::Fail("scaling failed");
  }
  // The cast gives null for another bitmap class, which the next line treats as a failed scaling.
  // The unique_ptr keeps ownership.
  KIVMacBitmap* result = dynamic_cast<KIVMacBitmap*>(scaled.get());
  if (!result || !result->GetSurface()) return sktool::Fail("scaling failed");
  const cairo_status_t written = cairo_surface_write_to_png(result->GetSurface(), positional[1].c_str());
  if (written != CAIRO_STATUS_SUCCESS)
    return sktool::Fail("cannot write " + positional[1] + ": " + cairo_status_to_string(written));
  std::printf("width: %d\nheight: %d\n", result->width, result->height);
  return 0;
}
