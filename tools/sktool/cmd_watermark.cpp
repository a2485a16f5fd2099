// sktool watermark defaults | render: the watermark record's default XML, and a
// photo with the watermark of a settings file drawn on it, written as PNG.
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>

#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"
#include "Records/KIVPrefs.h"
#include "Output/Watermarker.h"
#include "Sktool.h"


// Prints the default watermark settings as XML, or draws a watermark on a photo and saves it as
// PNG. Rendering reads the settings text first, then starts the image library, loads the photo in
// steps that share one status, draws into the bitmap and writes it through a cairo surface. Once
// the library has started, failures set the result instead of returning, so that it is always shut
// down.
SKTOOL_COMMAND(cmd_watermark, "watermark",
               "watermark defaults | render --in FILE --settings XML --out PNG  -- the default WatermarkSettings "
               "XML, or the photo with the watermark of the settings file drawn on it") {
  if (args.empty()) return sktool::Fail("watermark needs defaults or render");
  if (args[0] == "defaults") {
    std::string xml;
    Watermarker().SaveToXMLString(xml);
    std::fputs(xml.c_str(), stdout);
    return 0;
  }
  if (args[0] != "render") return sktool::Fail("watermark needs defaults or render");
  std::string in, settings, out;
  if (!sktool::Option(args, "--in", in) || !sktool::Option(args, "--settings", settings) ||
      !sktool::Option(args, "--out", out))
    return sktool::Fail("render needs --in FILE --settings XML --out PNG");
  std::string xml;
  {
    // Read before the library starts, so a missing settings file can return directly.
    std::FILE* f = std::fopen(settings.c_str(), "rb");
    if (!f) return sktool::Fail("cannot read " + settings);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) xml.append(buffer, n);
    std::fclose(f);
  }
  if (KIVInit() != 0) return sktool::Fail("the image library did not start");
  int result = 0;
  {
    // The inner block makes sure that the watermarker and the bitmap are destroyed before
    // KIVTerminate runs.
    Watermarker w;
    w.LoadFromXMLString(xml);
    KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
    uint32_t type = kKIVUnknownType;
    KIVImageInfoRec* rec = nullptr;
    int status = KIVGetType(&prefs, in.c_str(), &type, true, true);
    // Each step runs only if the one before it succeeded, so the first failure is the status that
    // remains.
    if (status == kKIVOK) status = KIVGetDescription(&prefs, in.c_str(), type, &rec);
    if (status == kKIVOK) status = KIVGetImageInfo(&prefs, rec, 1);
    std::unique_ptr<KIVMacBitmap> bitmap(status == kKIVOK ? KIVMacLoadImage(&prefs, rec, true, 0, &status) : nullptr);
    // Both are tested, as the loader reports through the status as well as through its result.
    if (!bitmap || status != kKIVOK) {
      result = sktool::Fail("cannot read the photo " + in);
    } else if (!w.ValidateImageLogo()) {
      result = sktool::Fail("the logo does not exist: " + w.imageLogoPath);
    } else {
      // Drawing changes the bitmap itself; the surface made from it afterwards is just the way to
      // the PNG writer.
      w.Render(bitmap.get(), rec, nullptr, nullptr);
      cairo_surface_t* s = KIVWrapBitmapInSurface(bitmap.get());
      if (!s || cairo_surface_write_to_png(s, out.c_str()) != CAIRO_STATUS_SUCCESS)
        result = sktool::Fail("cannot write " + out);
      if (s) cairo_surface_destroy(s);
    }
    // Tested by itself and not by the status, because the record may exist even when a later step
    // failed.
    if (rec) KIVCloseImage(&rec);
  }
  KIVTerminate();
  return result;
}
