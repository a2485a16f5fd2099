/*
 * Turns the flattened picture of a PSD file into 24-bit RGB rows. KIVPSDLoadImageScaled guards the
 * whole run: it catches exceptions and disposes the bitmap on failure, while LoadScaled creates
 * the bitmaps, has ReadComposite bring the stored bytes into memory, decodes them and scales last.
 * The file stores one plane per channel, so KIVPSDDecodeComposite gathers each row from the planes
 * into an interleaved buffer and KIVPSDStoreRow converts that to RGB. Dimensions, mode,
 * compression and offsets come from the image record, which must be filled before a load starts.
 */
#include "KIV/Formats/KIVPSDComposite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

// Channels of the composite that make the picture; further ones (alpha, spot colours)
// are ignored. 0 for modes that are not decoded.
int UsedChannels(uint16_t mode) {
  // The result is also the number of samples per pixel in the interleaved row, so the code that
  // builds the row and the code that reads it must both take it from here.
  switch (mode) {
    case kPSDModeGrayscale:
    case kPSDModeMultichannel:
    case kPSDModeDuotone:
    case kPSDModeIndexed:
      return 1;
    case kPSDModeRGB:
    case kPSDModeLab:
      return 3;
    case kPSDModeCMYK:
      return 4;
    default:
      return 0;
  }
}

// A zero code becomes kKIVFileError, so a logged failure can't be returned as success.
int Fail(const char* message, int code) {
  SKLog("%s", message);
  return code ? code : kKIVFileError;
}

// The palette comes from malloc in KIVPSDReadPalette, so it has to go back through free, not
// delete.
struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using MallocBytes = std::unique_ptr<uint8_t, FreeDeleter>;

// The open composite file of one load, closed on every way out.
class CompositeFile {
 public:
  explicit CompositeFile(const std::string& path) : mFile(vtfopen(path.c_str(), "rb", false, true)) {
    // With an unknown size Available() reports 0, and ReadComposite then refuses the composite as
    // too short.
    if (mFile && !VTFileGetSize(path.c_str(), &mSize)) mSize = 0;
  }
  ~CompositeFile() { vtfclose(mFile); }
  CompositeFile(const CompositeFile&) = delete;
  CompositeFile& operator=(const CompositeFile&) = delete;
  VTFILE* get() const { return mFile; }
  // Bytes the file holds from `offset` on.
  uint64_t Available(uint64_t offset) const { return uint64_t(mSize) > offset ? uint64_t(mSize) - offset : 0; }

 private:
  VTFILE* mFile;
  int64_t mSize = 0;
};

// `index` counts samples, not bytes. Wide samples are big-endian: bytes 0x12 0x34 give 0x1234.
inline uint32_t Sample(const uint8_t* row, size_t index, bool wide) {
  return wide ? (uint32_t(row[2 * index]) << 8) | row[2 * index + 1] : row[index];
}

// Scales a colour sample by the black factor `f` (0 to 1), rounding to nearest: 200 with f =
// 128/255 gives 100.39, stored as 100.
inline uint8_t CMYKChannel8(uint32_t c, double f) {
  const uint32_t v = static_cast<uint32_t>(c * f + 0.5);
  return v > 255 ? 255 : uint8_t(v);
}

// The product is formed at 16 bits and reduced afterwards; 65535 / 257 is exactly 255, and 40000
// with f = 1 becomes 155.
inline uint8_t CMYKChannel16(uint32_t c, double f) {
  const uint32_t v = static_cast<uint32_t>(c * f + 0.5);
  return v > 65535 ? 255 : uint8_t(v / 257);
}

// Reads the packed rows (RLE) or the planes (raw) of the composite under the decode
// lock. 0 or the code of the logged failure.
int ReadComposite(KIVLocalImageInfoRec* L, bool needPalette, MallocBytes& palette, std::vector<uint16_t>& counts,
                  std::vector<uint32_t>& offsets, std::vector<uint8_t>& composite) {
  const bool rle = L->compression == 1;
  // Counts every stored channel, not just the used ones, because the RLE count table has an entry
  // for each: 100 rows of 4 channels make 400 entries.
  const uint64_t channels = L->samplesPerPixel;
  const uint64_t rows = uint64_t(L->imageHeight) * channels;
  if (rle) {
    try {
      counts.resize(rows);
    } catch (const std::bad_alloc&) {
      return Fail("Unable to allocate memory to load RLE counts", kKIVOutOfMemory);
    }
    try {
      offsets.resize(rows);
    } catch (const std::bad_alloc&) {
      return Fail("Unable to allocate memory to create RLE offsets", kKIVOutOfMemory);
    }
  }

  // Declared before the file, so on every return the file is closed first and the lock released
  // after it.
  boost::recursive_mutex::scoped_lock hold(KIVDecodeLock());
  CompositeFile file(L->GetFullPath());
  if (!file.get()) return Fail("Error opening PSD file", kKIVFileError);
  if (needPalette) {
    uint8_t* raw = nullptr;
    const int status = KIVPSDReadPalette(file.get(), &raw);
    // Ownership is taken before the status is looked at, since KIVPSDReadPalette can fail after it
    // has allocated the buffer.
    palette.reset(raw);
    if (status) return Fail("Error reading palette entries", status);
  }
  const uint64_t start = L->psdCompositeOffset;
  uint64_t available = file.Available(start);
  uint64_t dataSize = 0;
  if (rle) {
    if (!vtfseek(file.get(), int64_t(start), SEEK_SET))
      return Fail("Error during seek operation to RLE data", kKIVFileError);
    if (rows * 2 > available || !vtfread(file.get(), counts.data(), uint32_t(rows * 2)))
      return Fail("Error reading RLE compression counts data", kKIVFileError);
    available -= rows * 2;
    for (uint64_t i = 0; i < rows; ++i) {
      // Swapped in place from big-endian, so the decoder later gets counts in native order.
      counts[i] = EXIFGetUShort(&counts[i], true);
      dataSize += counts[i];
    }
    // The counts are claims: packed rows the file does not hold are not allocated.
    if (dataSize > available || dataSize > UINT32_MAX) return Fail("Error reading image data", kKIVFileError);
    // Rows lie back to back, so each offset is the sum of the counts before it: counts 5, 3, 7
    // give offsets 0, 5, 8. The limit checked above keeps the sums within 32 bits.
    uint64_t offset = 0;
    for (uint64_t i = 0; i < rows; ++i) {
      offsets[i] = static_cast<uint32_t>(offset);
      offset += counts[i];
    }
  } else {
    // Raw size follows from the dimensions alone: 10 x 4 pixels with 3 channels of 16 bits are 12
    // rows of 20 bytes, 240 in all.
    dataSize = rows * uint64_t(L->imageWidth) * (L->bitsPerSample / 8);
    if (dataSize > available || dataSize > UINT32_MAX) return Fail("Error reading image data", kKIVFileError);
  }
  try {
    composite.resize(dataSize);
  } catch (const std::bad_alloc&) {
    return Fail("Unable to allocate memory to load composite PSD image", kKIVOutOfMemory);
  }
  // RLE data follows the counts just read, so the position is already right; raw data needs the
  // seek, as reading a palette moves the position.
  if (!rle && !vtfseek(file.get(), int64_t(start), SEEK_SET))
    return Fail("Error during seek operation to image data", kKIVFileError);
  if (dataSize && !vtfread(file.get(), composite.data(), uint32_t(dataSize)))
    return Fail("Error reading image data", kKIVFileError);
  return kKIVOK;
}

// Decoding is done at the image's own size. Without a target size it goes straight into the
// caller's bitmap, otherwise into `work`, which is scaled into the caller's bitmap at the end.
int LoadScaled(KIVLocalImageInfoRec* L, KIVBitmapBase* bitmap, int32_t targetSize) {
  const int32_t width = L->imageWidth, height = L->imageHeight;
  if (width <= 0 || height <= 0) return kKIVBadArgument;
  const bool needPalette = L->samplesPerPixel == 1 && L->photometric == kPSDModeIndexed;

  std::unique_ptr<KIVBitmapBase> work;
  KIVBitmapBase* target = bitmap;
  int32_t outWidth = width, outHeight = height;
  if (targetSize > 0) {
    KIVFitSize(outWidth, outHeight, targetSize);
    work.reset(bitmap->NewEmpty());
    const int status = work ? work->CreateNoThrow(width, height, 24, bitmap->profileID) : kKIVOutOfMemory;
    if (status) return Fail("Couldn't allocate full size bitmap", status);
    target = work.get();
  }
  int status = kKIVOK;
  try {
    status = bitmap->CreateNoThrow(outWidth, outHeight, 24, bitmap->profileID);
  } catch (...) {
    status = kKIVFileError;
  }
  if (status) return Fail("Couldn't allocate destination bitmap", status);

  if (L->compression > 1)
    return Fail("Compressed PSDs that are not RLE-compressed are not supported currently", kKIVUnsupportedVariant);
  const bool rle = L->compression == 1;
  MallocBytes palette;
  std::vector<uint16_t> counts;
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> composite;
  // The failure is already logged there. The decode lock is released on return, so decoding and
  // scaling run without it.
  if ((status = ReadComposite(L, needPalette, palette, counts, offsets, composite))) return status;
  if (!KIVPSDDecodeComposite(composite.data(), composite.size(), L, rle ? counts.data() : nullptr,
                             rle ? offsets.data() : nullptr, palette.get(), target, rle))
    return Fail(rle ? "Unable to decode RLE-compressed PSD composite image" : "Unable to decode PSD composite image",
                kKIVBadJPEGData);
  if (work) {
    try {
      status = KIVScaleBitmap(work.get(), bitmap);
    } catch (...) {
      status = kKIVFileError;
    }
    if (status) return Fail("Error scaling from loaded bitmap to final bitmap", status);
  }
  return kKIVOK;
}

}  // namespace

// A header of 0 to 127 copies header + 1 literal bytes, a negative one repeats the next byte 1 -
// header times, and -128 does nothing. For width 6, FE AA 02 80 00 2A unpacks to AA AA AA 80 00
// 2A.
bool KIVPSDUnpackBitsRow(const uint8_t* packed, size_t packedLength, uint8_t* row, size_t width) {
  size_t in = 0, out = 0;
  while (out < width) {
    if (in >= packedLength) return false;
    const int header = int8_t(packed[in++]);
    if (header >= 0) {
      const size_t n = size_t(header) + 1;
      // Compared against what remains rather than by adding to the positions, so the test can't
      // wrap; `in` and `out` never pass their limits.
      if (n > packedLength - in || n > width - out) return false;
      std::memcpy(row + out, packed + in, n);
      in += n;
      out += n;
    } else if (header != -128) {
      const size_t n = size_t(1 - header);
      if (in >= packedLength || n > width - out) return false;
      std::memset(row + out, packed[in++], n);
      out += n;
    }
  }
  // The match must be exact: even a trailing -128 header left after the row is full makes the row
  // fail.
  return in == packedLength;
}

void KIVPSDStoreRow(int32_t y, KIVImageInfoRec* rec, const uint8_t* row, const uint8_t* palette,
                    KIVBitmapBase* bitmap) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // Unusable input is skipped without a report, so callers must check beforehand. The length of
  // `row` can't be checked here; it must hold the used samples for the full width.
  if (!L || !row || !bitmap || !bitmap->firstChannel || y < 0 || y >= bitmap->height) return;
  const bool wide = L->bitsPerSample == 16;
  const int used = UsedChannels(L->photometric);
  const int32_t width = std::min(L->imageWidth, bitmap->width);
  uint8_t* dest = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
  // `channelStep` separates the colours of one pixel and `pixelStride` separates pixels, so this
  // loop doesn't depend on the bitmap being interleaved.
  const ptrdiff_t step = bitmap->channelStep;
  for (int32_t x = 0; x < width; ++x) {
    const size_t s = size_t(x) * size_t(used);
    uint8_t r = 0, g = 0, b = 0;
    switch (L->photometric) {
      case kPSDModeGrayscale:
      case kPSDModeMultichannel:
      case kPSDModeDuotone:
        r = g = b = uint8_t(wide ? Sample(row, s, true) / 257 : row[s]);
        break;
      case kPSDModeIndexed:
        if (!palette) return;
        // The palette holds 256 reds, then 256 greens, then 256 blues: index 5 reads bytes 5, 261
        // and 517.
        r = palette[row[s]];
        g = palette[256 + row[s]];
        b = palette[512 + row[s]];
        break;
      case kPSDModeRGB:
        r = uint8_t(Sample(row, s, wide) / (wide ? 257 : 1));
        g = uint8_t(Sample(row, s + 1, wide) / (wide ? 257 : 1));
        b = uint8_t(Sample(row, s + 2, wide) / (wide ? 257 : 1));
        break;
      case kPSDModeCMYK: {
        // Stored inverted (255 is no ink), so the products are the visible colour.
        const double f = Sample(row, s + 3, wide) / (wide ? 65535.0 : 255.0);
        auto channel = wide ? CMYKChannel16 : CMYKChannel8;
        r = channel(Sample(row, s, wide), f);
        g = channel(Sample(row, s + 1, wide), f);
        b = channel(Sample(row, s + 2, wide), f);
        break;
      }
      // The two colour axes are stored with half the range added, so 128 (or 32768) means neutral
      // and is shifted to 0; lightness stays unsigned.
      case kPSDModeLab:
        if (wide)
          KIVLabToRGB16(int(Sample(row, s, true)), int(Sample(row, s + 1, true)) - 32768,
                        int(Sample(row, s + 2, true)) - 32768, &r, &g, &b);
        else
          KIVLabToRGB8(row[s], int(row[s + 1]) - 128, int(row[s + 2]) - 128, &r, &g, &b);
        break;
      default:
        return;
    }
    uint8_t* p = dest + ptrdiff_t(x) * bitmap->pixelStride;
    p[0] = r;
    p[step] = g;
    p[2 * step] = b;
  }
}

bool KIVPSDDecodeComposite(const uint8_t* composite, size_t length, KIVImageInfoRec* rec, const uint16_t* rowCounts,
                           const uint32_t* rowOffsets, const uint8_t* palette, KIVBitmapBase* bitmap, bool rle) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap || !bitmap->firstChannel || (!composite && length)) return false;
  const size_t bps = L->bitsPerSample / 8;
  // Depths below 8 bits give 0 bytes and are refused. RLE is taken only with one byte per sample,
  // as the unpacking below produces exactly `width` bytes a row.
  if (bps == 0 || (rle && bps == 2) || L->bitsPerSample > 23) return false;
  if (L->photometric == kPSDModeIndexed && (L->bitsPerSample != 8 || !palette)) return false;
  if (rle && (!rowCounts || !rowOffsets)) return false;
  const int used = UsedChannels(L->photometric);
  const int32_t width = L->imageWidth, height = L->imageHeight;
  // A mode needing more channels than the file stores would index past the row tables or planes.
  if (used == 0 || used > L->samplesPerPixel || width <= 0 || height <= 0 || bitmap->width < width ||
      bitmap->height < height)
    return false;
  const uint64_t plane = uint64_t(width) * uint64_t(height) * bps;
  // Only the used planes have to be present; extra channels come after them and are not touched.
  if (!rle && plane * uint64_t(used) > length) return false;

  std::vector<uint8_t> interleaved, planeRow;
  try {
    interleaved.resize(size_t(width) * size_t(used) * bps);
    planeRow.resize(size_t(width) * bps);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int k = 0; k < used; ++k) {
      if (rle) {
        // The tables run through all rows of one channel before the next: with height 100, row 7
        // of channel 2 is entry 207.
        const size_t entry = size_t(k) * size_t(height) + size_t(y);
        const uint64_t offset = rowOffsets[entry], count = rowCounts[entry];
        if (offset > length || count > length - offset) return false;
        if (!KIVPSDUnpackBitsRow(composite + offset, count, planeRow.data(), size_t(width))) return false;
        for (int32_t x = 0; x < width; ++x) interleaved[size_t(x) * used + k] = planeRow[x];
      } else {
        const uint8_t* source = composite + uint64_t(k) * plane + uint64_t(y) * uint64_t(width) * bps;
        for (int32_t x = 0; x < width; ++x)
          std::memcpy(&interleaved[(size_t(x) * used + k) * bps], source + size_t(x) * bps, bps);
      }
    }
    // Rows are stored as they are decoded, so a failure further down leaves the earlier ones in
    // the bitmap; the loader disposes it then.
    KIVPSDStoreRow(y, rec, interleaved.data(), palette, bitmap);
  }
  return true;
}

int KIVPSDReadPalette(VTFILE* file, uint8_t** palette) {
  if (!palette) return kKIVBadArgument;
  uint32_t length = 0;
  // The colour-mode length follows the 26-byte file header, which puts the palette itself at 30.
  if (!file || EXIFReadULongAt(file, 26, true, &length))
    return Fail("Error during seek operation to palette data", kKIVFileError);
  if (length != kPSDPaletteSize) return Fail("Incorrect number of palette entries", kKIVFileError);
  *palette = static_cast<uint8_t*>(std::malloc(kPSDPaletteSize));
  if (!*palette) return Fail("Error allocating memory for palette entries", kKIVOutOfMemory);
  // From here on an error leaves the buffer with the caller. Earlier errors may leave *palette
  // unset, so callers should start with a null pointer.
  if (!vtfseek(file, 30, SEEK_SET)) return Fail("Error during seek operation to palette entries", kKIVFileError);
  if (!vtfread(file, *palette, kPSDPaletteSize)) return Fail("Error reading palette entries", kKIVFileError);
  return kKIVOK;
}

int KIVPSDLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // These early returns come before the bitmap is touched, so it keeps its former contents.
  if (L->psdCannotDecode || !KIVPSDIsDecodable(rec)) return kKIVUnsupportedVariant;
  int status = kKIVOK;
  try {
    status = LoadScaled(L, bitmap, targetSize);
  } catch (const std::bad_alloc&) {
    status = Fail("Unable to allocate memory to load composite PSD image", kKIVOutOfMemory);
  } catch (...) {
    status = Fail("Unexpected exception while loading PSD composite image", kKIVFileError);
  }
  // A half-decoded picture is never handed on.
  if (status != kKIVOK) bitmap->Dispose();
  return status;
}

int KIVPSDLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  // A target of 0 skips both the fitting and the intermediate bitmap.
  return KIVPSDLoadImageScaled(prefs, rec, bitmap, 0, flag);
}
