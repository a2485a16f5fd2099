/*
 * Picks a decoder by a file's leading bytes, turns the result into one Cairo image surface that
 * the object owns, and later paints that surface, scaled, into a bitmap. Load runs the whole path:
 * it drops the old image, reads the file, calls the matching helper and takes over the surface it
 * returns. Each decoding helper gives its caller a surface to destroy, or null on failure. The
 * image and both sizes are set together at the end of Load, so a non-null image comes with sizes
 * above zero, and DrawRect relies on that when it divides by them.
 */
#include "KIV/Formats/KIVAlphaBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "Foundation/XMLDocument.h"
#include "KIV/Formats/KIVAlphaDecode.h"
#include "KIV/Formats/KIVFFmpegStill.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"

namespace {

const uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A cursor over bytes it does not own. The position stays at or below the size, so size - position
// cannot wrap.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t position;
};

// A request for more than is left fails whole and copies nothing, so a truncated PNG ends as a
// failed surface, which Checked turns into null.
cairo_status_t ReadFromMemory(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<MemoryReader*>(closure);
  if (length > reader->size - reader->position) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
  return CAIRO_STATUS_SUCCESS;
}

// Null for a failed surface, so that callers test one thing.
cairo_surface_t* Checked(cairo_surface_t* surface) {
  // Cairo reports a failed creation through a surface in an error state, not through a null
  // pointer, so the status has to be asked.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  return nullptr;
}

// Cairo's PNG reader keeps the alpha (premultiplied) of files that have it.
cairo_surface_t* DecodePNG(const std::string& bytes) {
  MemoryReader reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  return Checked(cairo_image_surface_create_from_png_stream(ReadFromMemory, &reader));
}

// An opaque copy of a decoded bitmap.
cairo_surface_t* OpaqueCopy(KIVMacBitmap& bitmap) {
  cairo_surface_t* bitmapSurface = bitmap.GetSurface();
  if (!bitmapSurface) return nullptr;
  cairo_surface_t* surface = Checked(cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height));
  if (!surface) return nullptr;
  cairo_t* cr = cairo_create(surface);
  // SOURCE replaces the pixels; the default operator would blend any alpha of the bitmap with the
  // new surface's black.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, bitmapSurface, 0, 0);
  cairo_paint(cr);
  // Read before cairo_destroy, after which the context can no longer be asked.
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
  // The bitmap ends with this function, so the result has to be a copy with its own pixels.
  KIVMacBitmap bitmap;
  if (DecompressJPEG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &bitmap, 0) != kKIVOK)
    return nullptr;
  return OpaqueCopy(bitmap);
}

// A surface holding the decoded pixels (premultiplied ARGB32).
cairo_surface_t* SurfaceOf(const KIVAlphaPixels& pixels) {
  cairo_surface_t* surface = Checked(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height));
  if (!surface) return nullptr;
  // Direct pixel access needs the flush before it and the mark_dirty after it; rows are placed by
  // Cairo's stride, which need not be width x 4.
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < pixels.height; ++y)
    std::memcpy(data + ptrdiff_t(y) * stride, pixels.argb.data() + size_t(y) * size_t(pixels.width),
                size_t(pixels.width) * 4);
  cairo_surface_mark_dirty(surface);
  return surface;
}

// GIF through FFmpeg, which gives the transparent colour alpha 0.
cairo_surface_t* DecodeGIF(const char* path) {
  KIVAlphaPixels pixels;
  std::vector<uint8_t> rgba;
  if (QTLoadFileRGBA(path, kKIVFFmpegGIF, pixels.width, pixels.height, rgba) != kKIVOK) return nullptr;
  pixels.argb.resize(size_t(pixels.width) * size_t(pixels.height));
  for (size_t i = 0; i < pixels.argb.size(); ++i) {
    const uint8_t* p = rgba.data() + i * 4;
    const uint32_t a = p[3];
    // Premultiplies with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100; alpha
    // 0 gives 0 and alpha 255 leaves the colour as it is.
    auto times = [a](uint32_t c) { return (c * a + 127) / 255; };
    pixels.argb[i] = a << 24 | times(p[0]) << 16 | times(p[1]) << 8 | times(p[2]);
  }
  return SurfaceOf(pixels);
}

// Photoshop logos whose composite carries no transparency, read opaque by their module.
cairo_surface_t* DecodeOpaqueThroughModule(const char* path) {
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path, &type, false, true) != kKIVOK || type != KIVFourCC("APSD")) return nullptr;
  int status = kKIVOK;
  std::unique_ptr<KIVMacBitmap> bitmap(KIVMacLoadImageFromPath(path, 0, &status));
  // A bitmap flagged as an error tile is refused even when the status is kKIVOK, or the tile would
  // be drawn as the logo.
  if (!bitmap || status != kKIVOK || (bitmap->flags & kKIVBitmapIsErrorTile)) return nullptr;
  return OpaqueCopy(*bitmap);
}

cairo_surface_t* DecodePSD(const char* path, const std::string& bytes) {
  KIVAlphaPixels pixels;
  switch (KIVDecodePSDWithAlpha(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pixels)) {
    case KIVPSDAlphaResult::kDecoded: return SurfaceOf(pixels);
    // A file without transparency is no failure: it is read again from its path as an opaque
    // picture. Malformed bytes get no second try.
    case KIVPSDAlphaResult::kNoAlpha: return DecodeOpaqueThroughModule(path);
    case KIVPSDAlphaResult::kMalformed: return nullptr;
  }
  return nullptr;
}

cairo_surface_t* DecodeTIFF(const char* path) {
  KIVAlphaPixels pixels;
  return KIVDecodeTIFFWithAlpha(path, pixels) ? SurfaceOf(pixels) : nullptr;
}

// Compares with memcmp, so the zero bytes inside the TIFF signatures count; a file shorter than
// the signature does not match.
bool StartsWith(const std::string& bytes, const char* magic, size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

}  // namespace

KIVAlphaBitmap::KIVAlphaBitmap(const char* path) { Load(path); }

KIVAlphaBitmap::~KIVAlphaBitmap() { Release(); }

// May be called repeatedly: the pointer is cleared, so the surface is not destroyed twice.
void KIVAlphaBitmap::Release() {
  if (image) cairo_surface_destroy(image);
  image = nullptr;
  width = height = 0;
}

bool KIVAlphaBitmap::Load(const char* path) {
  // Done before any check, so every failed load leaves the object empty instead of showing the
  // previous logo.
  Release();
  if (!path || !*path) return false;
  std::string bytes;
  if (!ReadFileToString(path, bytes)) return false;
  cairo_surface_t* surface = nullptr;
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) {
    // FFmpeg's lock comes before the decode lock, as everywhere else; it takes both.
    surface = DecodeGIF(path);
  } else {
    // The mutex is recursive, so a decoder below that takes it again on this thread does not block
    // itself.
    std::lock_guard<boost::recursive_mutex> hold(KIVDecodeLock());
    if (StartsWith(bytes, reinterpret_cast<const char*>(kPNGSignature), sizeof kPNGSignature))
      surface = DecodePNG(bytes);
    else if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8)
      surface = DecodeJPEG(bytes);
    else if (StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4) || StartsWith(bytes, "II+\0", 4) ||
             StartsWith(bytes, "MM\0+", 4))
      surface = DecodeTIFF(path);
    else if (StartsWith(bytes, "8BPS", 4))
      surface = DecodePSD(path, bytes);
  }
  if (!surface) return false;
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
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
    // The clip is set in destination coordinates, before the translate and scale. Without it the
    // padded source would be painted over the whole destination.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // Maps image pixels to the rectangle: a 200 x 100 image drawn into 50 x 25 at (10, 20) is
    // scaled by 0.25, so its far corner lands at (60, 45).
    cairo_scale(cr, double(w) / width, double(h) / height);
    cairo_set_source_surface(cr, image, 0, 0);
    // The pattern belongs to the context and is not destroyed here. Setting the source makes a new
    // one, so filter and extend have to be set after it.
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BEST);
    // The logo's edges stay sharp at the rectangle instead of fading out.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}
