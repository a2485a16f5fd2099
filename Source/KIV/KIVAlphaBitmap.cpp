/*
 * Loads a picture file into a Cairo surface and paints it, scaled and with an opacity, onto a
 * destination bitmap. Load drops the old picture, reads the whole file, and picks a decoder by the
 * leading bytes: PNG goes straight to Cairo, JPEG to the codec, and anything else to the format
 * modules if its type is one of three accepted ones. Every decoder ends in a surface this object
 * owns, or in null. Draw and DrawRect rely on that: without an image they do nothing, so a failed
 * load needs no special handling before drawing.
 */
#include "KIV/KIVAlphaBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "Foundation/XMLDocument.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVPrefs.h"
#include "KIV/KIVStatus.h"

namespace {

const uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t position;
};

// Gives all of the requested bytes or an error, never a short read. The position never passes the
// size, so the subtraction cannot wrap: with 10 bytes, position 8 and a request for 4, only 2 are
// left and the read fails.
cairo_status_t ReadFromMemory(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<MemoryReader*>(closure);
  if (length > reader->size - reader->position) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
  return CAIRO_STATUS_SUCCESS;
}

// Null for a failed surface, so that callers test one thing.
cairo_surface_t* Checked(cairo_surface_t* surface) {
  // Cairo reports a failed creation through the surface's status, not by a null pointer.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  return nullptr;
}

// Cairo's PNG reader keeps the alpha (premultiplied) of files that have it.
cairo_surface_t* DecodePNG(const std::string& bytes) {
  MemoryReader reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  // The reader may live on the stack because Cairo reads the whole stream before this call
  // returns.
  return Checked(cairo_image_surface_create_from_png_stream(ReadFromMemory, &reader));
}

// An opaque copy of a decoded bitmap.
cairo_surface_t* OpaqueCopy(KIVMacBitmap& bitmap) {
  cairo_surface_t* bitmapSurface = bitmap.GetSurface();
  if (!bitmapSurface) return nullptr;
  // RGB24 has no alpha, so whatever the source holds in its fourth byte cannot make the copy
  // transparent.
  cairo_surface_t* surface = Checked(cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height));
  if (!surface) return nullptr;
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, bitmapSurface, 0, 0);
  cairo_paint(cr);
  // A Cairo context keeps its first error, so this one test covers all the calls above. It has to
  // come before the context is destroyed.
  const bool painted = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (!painted) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// JPEG files have no alpha.
cairo_surface_t* DecodeJPEG(const std::string& bytes) {
  KIVMacBitmap bitmap;
  if (DecompressJPEG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &bitmap, 0) != kKIVOK)
    return nullptr;
  // The bitmap is a local and goes away on return, so the result must be a surface with pixels of
  // its own.
  return OpaqueCopy(bitmap);
}

// TIFF, GIF and Photoshop logos through their format modules, which decode them
// without their transparency.
cairo_surface_t* DecodeThroughModule(const char* path) {
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path, &type, false, true) != kKIVOK) return nullptr;
  // Detection may well succeed for other types; those are turned away here, before any module is
  // asked to decode.
  if (type != kKIVTIFFType && type != KIVFourCC("GIFf") && type != KIVFourCC("APSD")) return nullptr;
  int status = kKIVOK;
  std::unique_ptr<KIVMacBitmap> bitmap(KIVMacLoadImageFromPath(path, 0, &status));
  // The loader can hand back a bitmap that only marks an error, so a pointer and a good status are
  // not enough to accept it.
  if (!bitmap || status != kKIVOK || (bitmap->flags & kKIVBitmapIsErrorTile)) return nullptr;
  return OpaqueCopy(*bitmap);
}

}  // namespace

// The result of Load is dropped. After a failure the image is null and drawing does nothing.
KIVAlphaBitmap::KIVAlphaBitmap(const char* path) { Load(path); }

KIVAlphaBitmap::~KIVAlphaBitmap() { Release(); }

// May be called repeatedly, since the pointer is cleared once its surface is destroyed.
void KIVAlphaBitmap::Release() {
  if (image) cairo_surface_destroy(image);
  image = nullptr;
  width = height = 0;
}

bool KIVAlphaBitmap::Load(const char* path) {
  // Released before any check, so a failed load leaves the object empty rather than showing the
  // previous picture.
  Release();
  if (!path || !*path) return false;
  // Held over both the reading and the decoding. The mutex is recursive, so code further down on
  // this thread may take it again.
  std::lock_guard<boost::recursive_mutex> hold(KIVDecodeLock());
  std::string bytes;
  if (!ReadFileToString(path, bytes)) return false;
  cairo_surface_t* surface = nullptr;
  // The content decides, not the file name. A file that starts like a PNG or a JPEG but fails to
  // decode is not tried with the modules afterwards.
  if (bytes.size() >= sizeof kPNGSignature && std::memcmp(bytes.data(), kPNGSignature, sizeof kPNGSignature) == 0)
    surface = DecodePNG(bytes);
  else if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8)
    surface = DecodeJPEG(bytes);
  else
    surface = DecodeThroughModule(path);
  if (!surface) return false;
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  // DrawRect divides by the stored width and height, so an empty picture must not be kept.
  if (w <= 0 || h <= 0) {
    cairo_surface_destroy(surface);
    return false;
  }
  image = surface;
  width = w;
  height = h;
  return true;
}

void KIVAlphaBitmap::Draw(KIVBitmapBase* destination, int32_t x, int32_t y, double opacity) {
  DrawRect(destination, x, y, width, height, opacity);
}

// Stretches the picture to exactly w by h without keeping its proportions: a 200 x 100 picture
// drawn into 100 x 25 is scaled by 0.5 across and 0.25 down.
void KIVAlphaBitmap::DrawRect(KIVBitmapBase* destination, int32_t x, int32_t y, int32_t w, int32_t h,
                              double opacity) {
  if (!image || w <= 0 || h <= 0) return;
  // NaN draws nothing rather than whatever Cairo makes of it.
  const double alpha = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
  cairo_surface_t* target = KIVWrapBitmapInSurface(destination);
  if (!target) return;
  cairo_t* cr = cairo_create(target);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The clip is set before the translation and scaling, so it is in destination pixels. It is
    // also what bounds the painting: the padded pattern below has no end of its own and would
    // otherwise cover the whole target.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, double(w) / width, double(h) / height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BEST);
    // The logo's edges stay sharp at the rectangle instead of fading out.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_destroy(cr);
  // Pending drawing has to reach the destination's pixels before the wrapper surface is let go.
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}
