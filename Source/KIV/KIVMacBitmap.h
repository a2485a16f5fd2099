// The one concrete bitmap: a page-aligned pixel buffer of its own wrapped, without a
// copy, in a Cairo image surface (CAIRO_FORMAT_RGB24, native byte order), so that it
// draws into widgets, print pages, PNG files and other bitmaps directly. On a
// little-endian machine a pixel's bytes are B, G, R, X: `firstChannel` is
// `pixels` + 2 and `channelStep` is -1.
//
// Threads: as KIVBitmapBase; the drawing functions touch only the bitmaps and the
// context they are given, and the placeholder picture is read under its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVBitmapSeams.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class KIVMacBitmap : public KIVBitmapBase {
 public:
  // An empty bitmap.
  explicit KIVMacBitmap(uint32_t profileID = 0);
  // A copy of the other's pixels; throws KIVException.
  KIVMacBitmap(const KIVMacBitmap& other);
  // Pixels of that size at 32 bits; throws KIVException.
  KIVMacBitmap(int32_t width, int32_t height, int32_t unused, uint32_t profileID);
  KIVMacBitmap& operator=(const KIVMacBitmap&) = delete;
  ~KIVMacBitmap() override;

  void Create(int32_t width, int32_t height, int32_t depth, uint32_t profileID) override;
  int CreateNoThrow(int32_t width, int32_t height, int32_t depth, uint32_t profileID) override;
  int Dispose() override;
  KIVBitmapBase* NewEmpty() override;
  KIVBitmapBase* NewBitmap(int32_t width, int32_t height, int32_t depth, uint32_t profileID) override;
  bool CopyPixelsFrom(const KIVBitmapBase& other) override;

  size_t GetMemorySize() const override;
  int32_t GetRowBytes() const override { return rowBytes; }
  size_t GetAllocationSize(int32_t width, int32_t height, int32_t depth) const override;
  size_t GetDataSize(int32_t width, int32_t height, int32_t depth) const override;
  // Rows 16-byte aligned and never a power of two long: widths 0-12 give 48, 16
  // gives 80, 100 gives 400, 1024 gives 4112.
  int32_t GetRowBytesFor(int32_t width, int32_t depth) const override;
  // There is no OpenGL in the portable core: always false.
  bool UploadTexture(uint32_t textureName) override;
  void DrawProxyImage(const std::string& label) override;
  // The other must be a KIVMacBitmap; any other kind is left alone (logged).
  void Swap(KIVBitmapBase& other) override;

  // Writes the bitmap as a file of the type, with a thumbnail where the type carries
  // one (TIFF over 512 pixels: fitted to 512; JPEG: fitted to 160). True on success.
  virtual bool SaveAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* path, uint32_t type,
                          const KIVSaveBitmapArgs& args);

  // Drawing into a Cairo context (y grows downwards). Without flip the picture is
  // upright; with flip it is mirrored top to bottom within its rectangle.
  virtual void Draw(cairo_t* context, int32_t x, int32_t y, bool flip);
  // Pixels whose red, green and blue all lie within low..high (packed colours) are
  // not drawn: the fill colour shows through them.
  virtual void DrawMasked(cairo_t* context, int32_t x, int32_t y, uint32_t maskLow, uint32_t maskHigh,
                          uint32_t fillColour, bool flip);
  virtual void DrawInRect(cairo_t* context, int32_t x, int32_t y, int32_t w, int32_t h, bool flip);
  virtual void DrawMaskedInRect(cairo_t* context, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t maskLow,
                                uint32_t maskHigh, uint32_t fillColour, bool flip);
  // The whole bitmap into the rectangle (the destination's top-left coordinates) of
  // another bitmap, interpolated; nothing when the destination cannot be wrapped.
  virtual void DrawRectInto(KIVBitmapBase* destination, const KIVRect& rect);
  // A part of the bitmap into a rectangle of the context; a source rectangle outside
  // the bitmap is logged and draws nothing.
  virtual void DrawRects(cairo_t* context, const KIVRect& sourceRect, const KIVRect& destinationRect, bool flip);
  virtual void DrawRectsColorRemapped(cairo_t* context, const KIVRect& sourceRect, const KIVRect& destinationRect,
                                      uint32_t maskLow, uint32_t maskHigh, uint32_t fillColour, bool flip);
  // The whole bitmap over the whole destination, nearest neighbour; 0, or 1 when the
  // destination cannot be wrapped.
  virtual int DrawInto(KIVBitmapBase* destination);
  // Text centred across `width` when x is 0, its top edge y pixels below the top.
  virtual void DrawText(const std::string& fontName, int16_t size, uint32_t packedColour, const std::string& text,
                        int16_t x, int16_t y, int16_t width);
  // MD5 of the rows top to bottom, width x depth/8 bytes each (row padding left out).
  virtual void GetPixelDigest(uint8_t out[16]) const;
  virtual void SetFormat(int32_t width, int32_t height, int32_t depth, uint32_t profileID);
  // Zero-filled page-aligned pixels; throws KIVException when they cannot be had or
  // the size is past the caps (kKIVMaxBitmapSide, kKIVMaxBitmapBytes).
  virtual void internalCreate(int32_t width, int32_t height, int32_t depth, uint32_t profileID);
  virtual void FreePixels();

  // The allocation behind Create and CreateNoThrow: pixels and their surface; 0 or 7.
  // After a failure past the allocation the pixels stay until Dispose.
  int KIVBitmapAllocatorProc(int32_t width, int32_t height, uint32_t profileID);

  // The surface over the pixels, told that they may have changed; null without
  // pixels. It lives as long as the pixels; take a reference to keep it longer (it
  // is finished, and draws nothing, once the pixels go).
  cairo_surface_t* GetSurface();

 private:
  cairo_surface_t* m_image = nullptr;
  size_t m_mappedBytes = 0;  // non-zero: the pixels are a mapping of that length
};

// Draws text into any bitmap of the native layout. styleFlags: 1 centred, 2 drop
// shadow, 4 bold, 8 italic; alpha 0..255; the text's top edge lies y pixels below
// the bitmap's top; x 0 with the centred flag centres it across `width`. Draws
// nothing when no text style can be made.
void KIVMacDrawTextInBitmap(KIVBitmapBase* bitmap, const std::string& text, const std::string& fontName, int16_t size,
                            int32_t styleFlags, uint32_t packedColour, int32_t alpha, int32_t x, int32_t y,
                            int32_t width);
// The size of the text laid out in `width`, with its line count; -1 x -1 when no
// text style can be made.
void KIVMacMeasureText(const std::string& text, const std::string& fontName, int16_t size, int32_t styleFlags,
                       int32_t width, int32_t& outWidth, int32_t& outHeight, int32_t& outLines);

// Wraps the pixels of a bitmap of the native layout in a new Cairo RGB24 surface
// (the caller destroys it, after cairo_surface_flush); null when it cannot.
cairo_surface_t* KIVWrapBitmapInSurface(KIVBitmapBase* bitmap);
