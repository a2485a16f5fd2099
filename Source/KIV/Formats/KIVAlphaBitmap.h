// An image read from a file with its transparency, for drawing over a bitmap at an
// opacity: the logo of the watermark renderer, which makes one per logo path and
// keeps it. The image is a Cairo image surface (ARGB32 premultiplied when the file
// has alpha, RGB24 otherwise). PNG, JPEG, TIFF, GIF and Photoshop files keep their
// transparency: a TIFF's alpha sample, a GIF's transparent colour, a Photoshop
// composite's transparency channel.
//
// Threads: reading holds KIVDecodeLock (a GIF's FFmpeg's lock before it), so any
// thread may make one. Drawing takes no
// lock; the destination must not be used by another thread meanwhile.
#pragma once

#include <cstdint>

class KIVBitmapBase;
typedef struct _cairo_surface cairo_surface_t;

class KIVAlphaBitmap {
 public:
  // Reads the image; without one (missing or unreadable file) both sizes are 0 and
  // every draw does nothing.
  explicit KIVAlphaBitmap(const char* path);
  virtual ~KIVAlphaBitmap();
  KIVAlphaBitmap(const KIVAlphaBitmap&) = delete;
  KIVAlphaBitmap& operator=(const KIVAlphaBitmap&) = delete;

  // DrawRect at the image's own size.
  virtual void Draw(KIVBitmapBase* destination, int32_t x, int32_t y, double opacity);
  // Draws the image scaled into the rectangle whose top-left corner is (x, y) of the
  // destination (top-left coordinates), blended by its alpha times the opacity
  // (0..1). Nothing without image, for an empty rectangle, or when the destination
  // is not a bitmap of the native layout.
  virtual void DrawRect(KIVBitmapBase* destination, int32_t x, int32_t y, int32_t w, int32_t h, double opacity);
  virtual int32_t GetWidth() const { return width; }
  virtual int32_t GetHeight() const { return height; }

  // Reads the file's image in place of the current one; false (no image, sizes 0)
  // when the file cannot be read or is not PNG, JPEG, TIFF, GIF or Photoshop.
  bool Load(const char* path);

  cairo_surface_t* image = nullptr;  // owned; null without image
  int32_t width = 0;
  int32_t height = 0;

 private:
  void Release();
};
