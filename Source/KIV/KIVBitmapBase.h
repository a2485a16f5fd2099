// The bitmap through which every decoded thumbnail, preview and full image
// travels: 32 bits per pixel in Cairo's own layout (RGB24, the fourth byte unused),
// rows top to bottom `rowBytes` apart. Colour loops reach the red, green and blue
// bytes only through `firstChannel`, `channelStep` and `pixelStride` and leave the
// fourth byte alone. Bitmaps are made on the heap, owned by their maker or shared
// through KIVBitmapBasePtr, and destroyed through the virtual destructor.
//
// Threads: a bitmap has no lock. Operations that change a bitmap must not run while
// another thread uses it; reading operations may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Foundation/KIVRect.h"
#include "Records/KIVNormalizedCrop.h"

struct NORMUserParams;

// Thrown when pixels cannot be allocated or a resampling fails.
class KIVException : public std::exception {
 public:
  ~KIVException() override;
};

// Bits of KIVBitmapBase::flags.
enum : int16_t {
  kKIVBitmapIsSRGB = 1,       // decoded from an embedded thumbnail
  kKIVBitmapIsErrorTile = 2,  // no histogram for it
  kKIVBitmapIsReduced = 4,    // loaded smaller than asked, or replaced by a tile (image cache)
  kKIVBitmapIsPlaceholder = 8,  // a file-type card drawn for a file whose image is not read
};

// Largest side Cairo can wrap in an image surface.
inline constexpr int32_t kKIVMaxBitmapSide = 32767;
// Pixel buffers above this many bytes are refused as out of memory.
inline constexpr size_t kKIVMaxBitmapBytes = size_t(1) << 32;

class KIVBitmapBase {
 public:
  // Every field zero.
  KIVBitmapBase() = default;
  // Releases nothing here; subclasses release their pixels.
  virtual ~KIVBitmapBase();
  KIVBitmapBase(const KIVBitmapBase&) = delete;
  KIVBitmapBase& operator=(const KIVBitmapBase&) = delete;

  // (Re)allocates zero-filled pixels; throws KIVException on failure.
  virtual void Create(int32_t width, int32_t height, int32_t depth, uint32_t profileID) = 0;
  // The same; 0, or 7 instead of throwing.
  virtual int CreateNoThrow(int32_t width, int32_t height, int32_t depth, uint32_t profileID) = 0;
  // Releases the pixels and the native image; 0, or 7.
  virtual int Dispose() = 0;
  // A new bitmap of the same class without pixels, profile ID 0.
  virtual KIVBitmapBase* NewEmpty() = 0;
  // A new bitmap of the same class with pixels; throws KIVException.
  virtual KIVBitmapBase* NewBitmap(int32_t width, int32_t height, int32_t depth, uint32_t profileID) = 0;
  // Copies the other's pixels when width, height and depth match; else false.
  virtual bool CopyPixelsFrom(const KIVBitmapBase& other) = 0;

  // This bitmap turned by q quarter turns (1 clockwise, 2 half, 3 counter-clockwise,
  // other values a copy) into a destination of the turned size; a destination of
  // another size is left untouched.
  virtual void RotateInto(KIVBitmapBase* destination, int quarterTurns);
  // Resamples into the destination's size; throws KIVException when the scaler fails.
  virtual void ScaleInto(KIVBitmapBase* destination, bool highQuality);
  // Warps the crop box (read under `rotation`) onto the whole destination.
  virtual void CropInto(KIVBitmapBase* destination, const KIVNormalizedCrop& crop, int rotation);
  // Sharpens the destination (which already holds the picture) in place.
  virtual void SharpenInto(KIVBitmapBase* destination, const NORMUserParams& params);

  // New bitmaps owned by the caller; what allocation or the writing operation
  // throws passes after the half-made bitmap is destroyed.
  virtual KIVBitmapBase* NewRotated(int quarterTurns);
  virtual KIVBitmapBase* NewScaledToFit(int32_t longestSide, bool highQuality);
  virtual KIVBitmapBase* NewScaled(int32_t width, int32_t height, bool highQuality);
  virtual KIVBitmapBase* NewCropped(const KIVNormalizedCrop& crop, int rotation);
  virtual KIVBitmapBase* NewSharpened(const NORMUserParams& params);

  // In place; on a throw the bitmap is unchanged. Pointers into the old pixels die.
  virtual void Rotate(int quarterTurns);
  // Mirrors the picture left to right in place (the first step of a mirrored EXIF
  // orientation).
  void MirrorLeftRight();
  virtual void ScaleToFit(int32_t longestSide, bool highQuality);
  virtual void Scale(int32_t width, int32_t height, bool highQuality);
  virtual void Crop(const KIVNormalizedCrop& crop, int rotation);
  // Nothing when width or height is 3 or less.
  virtual void Sharpen(const NORMUserParams& params);

  // Fills the rectangle's colour bytes with a packed colour (red bits 24-31, green
  // 16-23, blue 0-7); nothing when the rectangle is empty or reaches outside.
  virtual void FillRect(const KIVRect& rect, uint32_t packedColour);

  // Writes a JPEG file; the writer's status, 11 when it throws.
  virtual int SaveJPEG(const char* path, int quality, int32_t byteLimit, bool arithmetic, bool chroma2x2,
                       bool optimise);
  // SaveJPEG with optimised tables under an exclusive hold of the image load gate.
  virtual int SaveJPEGExclusive(const char* path, int quality, int32_t byteLimit, bool arithmetic, bool chroma2x2);

  // Bytes this bitmap costs, for the image cache's budget.
  virtual size_t GetMemorySize() const = 0;
  virtual int32_t GetRowBytes() const = 0;
  // 0 when the size is beyond any bitmap.
  virtual size_t GetAllocationSize(int32_t width, int32_t height, int32_t depth) const = 0;
  virtual size_t GetDataSize(int32_t width, int32_t height, int32_t depth) const = 0;
  // 0 when the width is beyond any bitmap.
  virtual int32_t GetRowBytesFor(int32_t width, int32_t depth) const = 0;
  // Uploads the pixels as an OpenGL texture; false when it could not.
  virtual bool UploadTexture(uint32_t textureName) = 0;
  // Draws the placeholder card of a file that has no usable picture.
  virtual void DrawProxyImage(const std::string& label) = 0;
  // Exchanges every field (and the native image) with the other bitmap.
  virtual void Swap(KIVBitmapBase& other) = 0;

  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t rowBytes = 0;
  int32_t pixelStride = 0;
  int32_t channelStep = 0;
  uint8_t* firstChannel = nullptr;  // the red byte of the first pixel
  uint8_t* pixels = nullptr;        // owned; null without pixels
  uint32_t profileID = 0;           // display profile the pixels are meant for; 0 the main display
  int16_t flags = 0;
};

using KIVBitmapBasePtr = std::shared_ptr<KIVBitmapBase>;
