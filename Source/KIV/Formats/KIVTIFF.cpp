/*
 * Reads TIFF images through libtiff into 24-bit bitmaps and fills an image record from the file's
 * directories. The info step has to run first, because the decode picks its path from the record's
 * depth, photometric, compression and plane layout and checks them against what libtiff reports. A
 * decode runs under the decode lock: it opens the handles, checks that strips or tiles lie inside
 * the data, picks one row converter, and then pulls rows through it in rising order. Converters
 * share a single scanline buffer, overwritten by each read. Thumbnails, metadata and saving go to
 * shared plugin procedures, joined with the local ones in the table filled at the end.
 */
#include "KIV/Formats/KIVTIFF.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/Formats/KIVTIFFWrite.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

namespace {

// The info step must read this many bytes before it looks at the signature, though it uses just
// the first eight: byte order, magic number and the offset of IFD0.
constexpr uint32_t kHeaderSize = 64;
// From this many pixels on libtiff is asked to chop large strips.
constexpr uint64_t kStripChopPixels = 8388609;
// The strongest reduction done while decoding. Factors are powers of two, so a block average is a
// shift; with 16, one row of a block sums to at most 16 * 255 = 4080, well within the 16-bit
// accumulators.
constexpr int kMaxFactor = 16;

// ITU-R BT.601 YCbCr factors: Cb to blue, Cr to red (1/32768), Cb and Cr to green
// (1/16384).
constexpr uint16_t kBT601Factors[4] = {58065, 45941, 5638, 11700};

// --- libtiff client procedures over a VTFILE ---

tmsize_t KIVTIFFReadProc(thandle_t h, void* buffer, tmsize_t size) {
  // The file layer counts in 32 bits, so a larger request is refused here instead of being cut
  // short by the cast below.
  if (size < 0 || uint64_t(size) > UINT32_MAX) return -1;
  uint32_t got = 0;
  const bool ok = vtfread(static_cast<VTFILE*>(h), buffer, static_cast<uint32_t>(size), &got);
  // A short read hands back the bytes that did arrive, and libtiff compares the count with what it
  // asked for. An error is reported only when the read failed with nothing at all.
  if (!ok && got == 0) return -1;
  return static_cast<tmsize_t>(got);
}

tmsize_t KIVTIFFWriteProc(thandle_t h, void* buffer, tmsize_t size) {
  if (size < 0 || uint64_t(size) > UINT32_MAX) return -1;
  uint32_t written = 0;
  // A failed write is reported as a whole failure, even if part of the bytes went out.
  if (!vtfwrite(static_cast<VTFILE*>(h), buffer, static_cast<uint32_t>(size), &written)) return -1;
  return static_cast<tmsize_t>(written);
}

toff_t KIVTIFFSeekProc(thandle_t h, toff_t offset, int whence) {
  auto* file = static_cast<VTFILE*>(h);
  int64_t position = 0;
  // libtiff expects the new absolute position, so the seek is followed by a tell. The cast to a
  // signed offset keeps backward moves relative to the current position or the end working.
  if (!vtfseek(file, static_cast<int64_t>(offset), whence) || !vtftell(file, &position)) return toff_t(-1);
  return static_cast<toff_t>(position);
}

// TIFFClose calls this, so a VTFILE given to a successfully opened handle belongs to that handle
// and must not be closed elsewhere.
int KIVTIFFCloseProc(thandle_t h) {
  vtfclose(static_cast<VTFILE*>(h));
  return 0;
}

toff_t KIVTIFFSizeProc(thandle_t h) {
  auto* file = static_cast<VTFILE*>(h);
  int64_t saved = 0, size = 0;
  // The size is found by seeking to the end, so the position is put back afterwards; libtiff may
  // ask between a seek and the read that relies on it. A failure gives size 0.
  const bool restore = vtftell(file, &saved);
  if (!vtfseek(file, 0, SEEK_END) || !vtftell(file, &size)) size = 0;
  if (restore) vtfseek(file, saved, SEEK_SET);
  return static_cast<toff_t>(size);
}

// Returning 0 tells libtiff that the file cannot be mapped, which makes it go through the read
// procedure. The memory reader uses this too.
int KIVTIFFMapProc(thandle_t, void**, toff_t*) { return 0; }

void KIVTIFFUnmapProc(thandle_t, void*, toff_t) {}

// --- the same over bytes in memory ---

struct MemoryCursor {
  // Borrowed, not copied: the bytes must stay in place until the TIFF handle is closed.
  const uint8_t* data;
  uint64_t size;
  uint64_t position = 0;
};

tmsize_t MemoryReadProc(thandle_t h, void* buffer, tmsize_t size) {
  auto* m = static_cast<MemoryCursor*>(h);
  if (size < 0) return -1;
  // A seek may have gone past the end, so the remainder is worked out only when the position is
  // below the size; otherwise 0 bytes are read. With size 100 and position 90, a request for 20
  // gives 10.
  const uint64_t n = std::min<uint64_t>(uint64_t(size), m->position < m->size ? m->size - m->position : 0);
  if (n) std::memcpy(buffer, m->data + m->position, n);
  m->position += n;
  return static_cast<tmsize_t>(n);
}

// Streams in memory are read-only, so a write fails.
tmsize_t MemoryWriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t MemorySeekProc(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<MemoryCursor*>(h);
  const int64_t base = whence == SEEK_CUR ? int64_t(m->position) : whence == SEEK_END ? int64_t(m->size) : 0;
  const int64_t to = base + static_cast<int64_t>(offset);
  // A position before the start is refused, while one past the end is accepted and shows up as an
  // empty read.
  if (to < 0) return toff_t(-1);
  m->position = uint64_t(to);
  return static_cast<toff_t>(to);
}

int MemoryCloseProc(thandle_t h) {
  // The cursor was allocated by OpenMemory and ends with the handle; the image bytes it points to
  // are left alone.
  delete static_cast<MemoryCursor*>(h);
  return 0;
}

toff_t MemorySizeProc(thandle_t h) { return static_cast<toff_t>(static_cast<MemoryCursor*>(h)->size); }

TIFF* OpenMemory(const KIVTIFFMemoryStream& stream) {
  auto* cursor = new MemoryCursor{stream.data, stream.size};
  TIFF* tif = TIFFClientOpen("", "r", cursor, MemoryReadProc, MemoryWriteProc, MemorySeekProc, MemoryCloseProc,
                             MemorySizeProc, KIVTIFFMapProc, KIVTIFFUnmapProc);
  // A refused open leaves the client handle to us; TIFFClose frees it otherwise.
  if (!tif) delete cursor;
  return tif;
}

// --- row converters ---

// The rows of one band of tiles, per plane: a tiled file is read a band at a time
// and handed to the converters row by row, as strips are.
struct TileBand {
  uint32_t tileWidth = 0, tileLength = 0;
  // Bytes of one row of a single tile, and bytes of one row of the whole image. Their ratio to the
  // widths has to be the same whole number of bytes per pixel, which DecodeRows checks.
  tmsize_t tileRowBytes = 0, scanlineBytes = 0;
  std::vector<uint8_t> tile;
  // One band buffer per plane, so that reading three separate planes of the same row does not
  // throw out each other's band.
  std::vector<uint8_t> rows[3];
  int64_t first[3] = {-1, -1, -1};  // the band's first row, -1 before any
};

// What every converter works from.
struct RowJob {
  // Copies of pointers owned by Handles in DecodeRows. Interleaved files fill the first alone,
  // separate planes fill all three.
  TIFF* handles[3] = {nullptr, nullptr, nullptr};
  // Holds the row last read by ReadRow; a converter must be done with it before it reads again.
  uint8_t* scanline = nullptr;
  const KIVLocalImageInfoRec* rec = nullptr;
  const uint32_t* palette = nullptr;  // packed 0xRRGGBB00 values
  int32_t width = 0;
  TileBand* tiles = nullptr;  // set for a tiled file
  const uint32_t* raster = nullptr;  // the whole image as libtiff's RGBA reader gives it
};

using KIVTIFFRowConverter = int (*)(const RowJob& job, uint32_t sourceRow, KIVBitmapBase* target,
                                    int32_t targetRow);

inline void Put(KIVBitmapBase* b, uint8_t* row, int32_t x, uint8_t r, uint8_t g, uint8_t bl) {
  // The bitmap's own strides decide where the three channels go, so converters pass red, green and
  // blue without knowing the order in memory.
  uint8_t* p = row + ptrdiff_t(x) * b->pixelStride;
  p[0] = r;
  p[b->channelStep] = g;
  p[2 * b->channelStep] = bl;
}

inline uint8_t* TargetRow(KIVBitmapBase* b, int32_t y) { return b->firstChannel + ptrdiff_t(y) * b->rowBytes; }

inline uint16_t Sample16(const uint8_t* p, size_t index) {
  uint16_t v;
  // Copied bytewise because the scanline gives no promise of alignment. libtiff has already turned
  // 16-bit samples into the machine's byte order, so no swap is done here.
  std::memcpy(&v, p + 2 * index, 2);
  return v;
}

// One band of tiles into the band's rows; a tile libtiff cannot read is damage.
int ReadBand(const RowJob& job, TileBand& band, uint32_t first, int plane) {
  TIFF* t = job.handles[plane];
  const uint32_t width = uint32_t(job.width);
  const size_t rowBytes = size_t(band.scanlineBytes);
  // Room for a full band even when the image ends inside it: the last band of tiles may reach
  // below the image, and its spare rows are stored but not asked for. A failed allocation is
  // caught in KIVTIFFLoadImage.
  band.rows[plane].assign(rowBytes * band.tileLength, 0);
  for (uint32_t x = 0; x < width; x += band.tileWidth) {
    if (TIFFReadTile(t, band.tile.data(), x, first, 0, uint16_t(plane)) < 0) return kKIVBadFormat;
    // Bytes of the tile's columns that lie inside the image.
    const size_t across = std::min<size_t>(size_t(band.tileRowBytes),
                                           rowBytes - size_t(band.tileRowBytes) / band.tileWidth * x);
    // Byte position of the tile's left edge in the image row. For an image 100 pixels wide with 3
    // bytes a pixel and 64-pixel tiles, the second tile starts at 192 and gives min(192, 300 -
    // 192) = 108 bytes; the padding columns to its right are dropped.
    const size_t at = size_t(band.tileRowBytes) / band.tileWidth * x;
    for (uint32_t r = 0; r < band.tileLength; ++r)
      std::memcpy(band.rows[plane].data() + r * rowBytes + at, band.tile.data() + r * size_t(band.tileRowBytes), across);
  }
  band.first[plane] = first;
  return kKIVOK;
}

int ReadRow(const RowJob& job, uint32_t row, int plane = 0) {
  if (TileBand* band = job.tiles) {
    // The first row of the band holding this row: with tiles 64 rows high, row 130 lies in the
    // band that starts at 128, two rows down. Since rows are asked for in rising order, a band is
    // decoded once and then served from memory.
    const uint32_t first = row / band->tileLength * band->tileLength;
    if (band->first[plane] != int64_t(first))
      if (int status = ReadBand(job, *band, first, plane)) return status;
    std::memcpy(job.scanline, band->rows[plane].data() + size_t(row - first) * size_t(band->scanlineBytes),
                size_t(band->scanlineBytes));
    return kKIVOK;
  }
  // libtiff returns 1 for success. Compressed strips decode forwards, so asking for rows out of
  // order would make it start a strip again or fail. For interleaved data the plane number has no
  // effect.
  return TIFFReadScanline(job.handles[plane], job.scanline, row, uint16_t(plane)) == 1 ? kKIVOK : kKIVBadFormat;
}

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

int KIVTIFFConvertPaletteRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  // This form of the test, used throughout, relies on kKIVOK being 0.
  if (int status = ReadRow(job, y)) return status;
  uint8_t* row = TargetRow(t, ty);
  const uint8_t* s = job.scanline;
  // A sample count of 0 is taken as 1, so the step between pixels cannot become 0.
  const uint16_t spp = std::max<uint16_t>(job.rec->samplesPerPixel, 1);
  // Indexes under eight bits are packed from each byte's high bit on.
  const uint32_t bits = job.rec->bitsPerSample, mask = (1u << bits) - 1;
  for (int32_t x = 0; x < job.width; ++x) {
    const size_t at = size_t(x) * bits;
    // With 4 bits, pixel 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, the low half. The
    // index cannot pass the end of the palette, which has 2^bits entries; at 8 bits the first
    // sample of a pixel is the index.
    const uint32_t index = bits == 8 ? s[size_t(x) * spp] : (s[at / 8] >> (8 - bits - at % 8)) & mask;
    const uint32_t c = job.palette[index];
    Put(t, row, x, uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8));
  }
  return kKIVOK;
}

int KIVTIFFConvertYCbCrRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  if (int status = ReadRow(job, y)) return status;
  uint8_t* row = TargetRow(t, ty);
  const uint8_t* s = job.scanline;
  const uint16_t* k = job.rec->ycbcrFactors;
  // Arithmetic shifts of negative values round down, as the factors expect.
  auto pixel = [&](int32_t x, int Y, int cb, int cr) {
    // Chroma is stored with 128 as its neutral value; taking that off gives the signed differences
    // the factors apply to.
    cb -= 128;
    cr -= 128;
    // Adding half the divisor before the shift rounds to nearest. With the default factor 45941, a
    // Cr of 255 gives (45941 * 127 + 16384) >> 15 = 178, so a Y of 100 becomes 278 and is clamped
    // to 255. The products stay far inside 32 bits for 16-bit factors.
    const int r = Y + ((int(k[1]) * cr + 16384) >> 15);
    const int g = Y - ((int(k[2]) * cb + int(k[3]) * cr + 8192) >> 14);
    const int b = Y + ((int(k[0]) * cb + 16384) >> 15);
    Put(t, row, x, Clamp8(r), Clamp8(g), Clamp8(b));
  };
  // With chroma halved across, four bytes hold two pixels: Y0, Y1, Cb, Cr. Both pixels use the
  // same chroma pair.
  if (job.rec->ycbcrSubsampling[0] == 2) {
    for (int32_t x = 0; x < job.width; x += 2, s += 4) {
      pixel(x, s[0], s[2], s[3]);
      // At an odd width the last group still has its second Y, which lies outside the image and
      // must not be written: a width of 5 takes three groups, 12 bytes.
      if (x + 1 < job.width) pixel(x + 1, s[1], s[2], s[3]);
    }
  } else {
    for (int32_t x = 0; x < job.width; ++x, s += 3) pixel(x, s[0], s[1], s[2]);
  }
  return kKIVOK;
}

int KIVTIFFConvertCMYKRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  if (int status = ReadRow(job, y)) return status;
  uint8_t* row = TargetRow(t, ty);
  const uint16_t spp = job.rec->samplesPerPixel;
  if (job.rec->bitsPerSample == 16) {
    auto ch = [](uint32_t c, uint32_t k) {
      // Dividing by 65535 scales the product of the two ink remainders back to 16 bits, and 257
      // brings that to 8 bits, as 65535 / 257 = 255. No ink at all gives 255, white.
      return uint8_t(double(65535 - c) * double(65535 - k) / (65535.0 * 257.0) + 0.5);
    };
    for (int32_t x = 0; x < job.width; ++x) {
      const size_t i = size_t(x) * spp;
      const uint16_t c = Sample16(job.scanline, i), m = Sample16(job.scanline, i + 1);
      const uint16_t ye = Sample16(job.scanline, i + 2), k = Sample16(job.scanline, i + 3);
      Put(t, row, x, ch(c, k), ch(m, k), ch(ye, k));
    }
  } else {
    // Ink and black each let through their share of white: c = 51 and k = 51 give 204 * 204 / 255
    // = 163.2, stored as 163.
    auto ch = [](uint32_t c, uint32_t k) { return uint8_t(double(255 - c) * double(255 - k) / 255.0 + 0.5); };
    for (int32_t x = 0; x < job.width; ++x) {
      const uint8_t* p = job.scanline + size_t(x) * spp;
      Put(t, row, x, ch(p[0], p[3]), ch(p[1], p[3]), ch(p[2], p[3]));
    }
  }
  return kKIVOK;
}

int KIVTIFFConvertLabRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  if (int status = ReadRow(job, y)) return status;
  uint8_t* row = TargetRow(t, ty);
  const uint16_t spp = job.rec->samplesPerPixel;
  uint8_t r = 0, g = 0, b = 0;
  for (int32_t x = 0; x < job.width; ++x) {
    const size_t i = size_t(x) * spp;
    // Lightness is unsigned while the two colour axes are signed, hence the casts of the second
    // and third sample at both depths.
    if (job.rec->bitsPerSample == 16) {
      KIVLabToRGB16(Sample16(job.scanline, i), int16_t(Sample16(job.scanline, i + 1)),
                    int16_t(Sample16(job.scanline, i + 2)), &r, &g, &b);
    } else {
      const uint8_t* p = job.scanline + i;
      KIVLabToRGB8(p[0], int8_t(p[1]), int8_t(p[2]), &r, &g, &b);
    }
    Put(t, row, x, r, g, b);
  }
  return kKIVOK;
}

int KIVTIFFConvertRGBRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  if (int status = ReadRow(job, y)) return status;
  uint8_t* row = TargetRow(t, ty);
  const uint16_t spp = job.rec->samplesPerPixel;
  const uint8_t* s = job.scanline;
  // Pixels with transparency are shown over white, as a PNG's are: a colour
  // premultiplied by its alpha gets the white the alpha leaves, one apart from it is
  // mixed with white by it.
  const uint16_t kind = spp >= 4 ? job.rec->extraSampleKind : 0;
  // For c = 100 and a = 128 at 8 bits, a premultiplied colour becomes 100 + 127 = 227 and a
  // separate one 177. The minimum catches premultiplied colours larger than their alpha. At 16
  // bits the sum in the second case reaches at most 65535 * 65535 + 32767, which still fits an
  // unsigned 32-bit value.
  auto over = [kind](uint32_t c, uint32_t a, uint32_t max) {
    if (kind == 1) return std::min(c + (max - a), max);
    if (kind == 2) return (c * a + max * (max - a) + max / 2) / max;
    return c;
  };
  switch (job.rec->bitsPerSample) {
    case 8:
      for (int32_t x = 0; x < job.width; ++x) {
        const uint8_t* p = s + size_t(x) * spp;
        if (kind == 1 || kind == 2)
          Put(t, row, x, uint8_t(over(p[0], p[3], 255)), uint8_t(over(p[1], p[3], 255)),
              uint8_t(over(p[2], p[3], 255)));
        else
          Put(t, row, x, p[0], p[1], p[2]);
      }
      break;
    case 16:
      for (int32_t x = 0; x < job.width; ++x) {
        const size_t i = size_t(x) * spp;
        // The fourth sample is read only when there is alpha to apply; with three samples a pixel
        // that index would belong to the next pixel, or lie past the row's end.
        const uint32_t a = kind == 1 || kind == 2 ? Sample16(s, i + 3) : 65535;
        Put(t, row, x, uint8_t(over(Sample16(s, i), a, 65535) >> 8), uint8_t(over(Sample16(s, i + 1), a, 65535) >> 8),
            uint8_t(over(Sample16(s, i + 2), a, 65535) >> 8));
      }
      break;
    case 4:
      for (int32_t x = 0; x < job.width; ++x) {
        // Four 4-bit samples make two bytes a pixel, and the last one is skipped. BytesNeeded
        // refuses 4-bit RGB with another sample count, which this fixed step could not read.
        // Multiplying by 17 spreads 0 to 15 over 0 to 255.
        const uint8_t* p = s + size_t(x) * 2;
        Put(t, row, x, uint8_t((p[0] >> 4) * 17), uint8_t((p[0] & 0x0F) * 17), uint8_t((p[1] >> 4) * 17));
      }
      break;
    default:
      break;
  }
  return kKIVOK;
}

int KIVTIFFConvertPlanarRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  // The planes map one to one onto the three channels of the bitmap, and three handles are all
  // that DecodeRows opens.
  if (job.rec->samplesPerPixel != 3) return kKIVBadArgument;
  uint8_t* row = TargetRow(t, ty);
  for (int plane = 0; plane < 3; ++plane) {
    if (int status = ReadRow(job, y, plane)) return status;
    // Points at this plane's channel in the first pixel. The plane's samples are stored before the
    // loop goes on, because the next ReadRow reuses the scanline.
    uint8_t* dest = row + ptrdiff_t(plane) * t->channelStep;
    for (int32_t x = 0; x < job.width; ++x) {
      const uint8_t v = job.rec->bitsPerSample == 16 ? uint8_t(Sample16(job.scanline, size_t(x)) >> 8)
                                                     : job.scanline[x];
      dest[ptrdiff_t(x) * t->pixelStride] = v;
    }
  }
  return kKIVOK;
}

// A row of the image decoded whole (old-style JPEG, whose codec gives no rows of RGB).
int KIVTIFFConvertRasterRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  // The raster has its first row at the top, as DecodeRows asks for with ORIENTATION_TOPLEFT, so
  // rows map directly and no ReadRow is needed.
  const uint32_t* from = job.raster + size_t(y) * size_t(job.width);
  uint8_t* row = TargetRow(t, ty);
  for (int32_t x = 0; x < job.width; ++x)
    Put(t, row, x, uint8_t(TIFFGetR(from[x])), uint8_t(TIFFGetG(from[x])), uint8_t(TIFFGetB(from[x])));
  return kKIVOK;
}

int KIVTIFFConvertGrayRow(const RowJob& job, uint32_t y, KIVBitmapBase* t, int32_t ty) {
  if (int status = ReadRow(job, y)) return status;
  uint8_t* row = TargetRow(t, ty);
  const uint8_t* s = job.scanline;
  const uint16_t spp = std::max<uint16_t>(job.rec->samplesPerPixel, 1);
  const bool blackIsZero = job.rec->photometric == 1;
  for (int32_t x = 0; x < job.width; ++x) {
    uint8_t v = 0;
    switch (job.rec->bitsPerSample) {
      case 1: {
        // Pixels are packed from the high bit down: pixel 0 is bit 7 of byte 0, pixel 9 is bit 6
        // of byte 1.
        const bool set = (s[x / 8] >> (7 - (x & 7))) & 1;
        // White is a set bit when black is zero and a clear bit otherwise; the comparison covers
        // both cases.
        v = set == blackIsZero ? 255 : 0;
        break;
      }
      // Two bits give four levels, 0, 85, 170 and 255. Pixel 5 sits in byte 1, shifted right by 6
      // - 2 = 4.
      case 2: v = uint8_t(((s[x / 4] >> (6 - 2 * (x & 3))) & 3) * 85); break;
      // Four-bit grey is shown as its sixteen levels.
      case 4: v = uint8_t(((s[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F) * 17); break;
      case 8: v = s[size_t(x) * spp]; break;
      case 16: v = uint8_t(Sample16(s, size_t(x) * spp) >> 8); break;
      default: return kKIVOK;
    }
    Put(t, row, x, v, v, v);
  }
  return kKIVOK;
}

// Bytes of one scanline the chosen converter reads; the decode refuses a file whose
// libtiff scanline is shorter (fewer samples than its photometric needs).
uint64_t BytesNeeded(KIVTIFFRowConverter conv, const KIVLocalImageInfoRec& L, int32_t width) {
  // The width must be at least 1, or the w - 1 below would wrap round; KIVTIFFLoadImage checks
  // that before it decodes.
  const uint64_t w = uint64_t(width), spp = L.samplesPerPixel, bps = L.bitsPerSample;
  // At 8 bits the last pixel needs just its first sample, hence (w - 1) * spp + 1. Smaller indexes
  // are rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes.
  if (conv == KIVTIFFConvertPaletteRow) return bps == 8 ? (w - 1) * std::max<uint64_t>(spp, 1) + 1 : (w * bps + 7) / 8;
  if (conv == KIVTIFFConvertYCbCrRow) return L.ycbcrSubsampling[0] == 2 ? (w + 1) / 2 * 4 : w * 3;
  // The row converters read every depth but 16 as bytes (and 4-bit RGB as two bytes
  // a pixel): other depths and layouts must not reach them.
  if (conv == KIVTIFFConvertCMYKRow) {
    // No scanline is as long as this value, so returning it makes the caller refuse the file.
    if (bps != 8 && bps != 16) return UINT64_MAX;
    // The last pixel counts with the four samples that are read, not with extra ones behind them.
    // A width of 100 with 5 samples of 16 bits needs (99 * 5 + 4) * 2 = 998 bytes.
    return spp < 4 ? UINT64_MAX : ((w - 1) * spp + 4) * (bps / 8);
  }
  if (conv == KIVTIFFConvertLabRow) {
    if (bps != 8 && bps != 16) return UINT64_MAX;
    return spp < 3 ? UINT64_MAX : ((w - 1) * spp + 3) * (bps / 8);
  }
  if (conv == KIVTIFFConvertRGBRow) {
    if (bps == 4) return spp == 4 ? w * 2 : UINT64_MAX;
    if (bps != 8 && bps != 16) return 0;
    return spp < 3 ? UINT64_MAX : ((w - 1) * spp + 3) * (bps / 8);
  }
  if (conv == KIVTIFFConvertPlanarRow) return w * (bps == 16 ? 2 : 1);
  switch (bps) {
    case 1: return (w + 7) / 8;
    case 2: return (w + 3) / 4;
    case 4: return (w + 1) / 2;
    case 8: return (w - 1) * std::max<uint64_t>(spp, 1) + 1;
    case 16: return ((w - 1) * std::max<uint64_t>(spp, 1) + 1) * 2;
    default: return 0;
  }
}

bool SupportedVariant(const KIVLocalImageInfoRec& L) {
  // A first sieve by photometric: 0 and 1 grey, 2 RGB, 3 palette, 5 CMYK, 6 YCbCr, 8 Lab. RGB and
  // Lab pass at any depth here; DecodeRows still compares layout and row length before a converter
  // runs.
  const uint16_t bits = L.bitsPerSample;
  switch (L.photometric) {
    case 0: case 1: return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    case 2: return true;
    case 8: return true;
    case 3: return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    case 5: return bits >= 8;
    case 6:
      // libtiff's JPEG codec gives RGB whatever the subsampling.
      return L.compression == 7 || L.compression == 6 ||
             (L.ycbcrSubsampling[1] == 1 && (L.ycbcrSubsampling[0] == 1 || L.ycbcrSubsampling[0] == 2));
    default: return false;
  }
}

// Closes every handle it holds on the way out.
struct Handles {
  TIFF* h[3] = {nullptr, nullptr, nullptr};
  // Entries not opened stay null and are skipped, so an early return after one or two of the three
  // opens closes just those.
  ~Handles() {
    for (TIFF* t : h)
      if (t) TIFFClose(t);
  }
};

int Log2(int factor) {
  // Exact for powers of two, the only factors KIVTIFFLoadImage lets through: 8 gives 3.
  int n = 0;
  while ((1 << n) < factor) ++n;
  return n;
}

// The rows into the bitmap, each `factor` × `factor` block of pixels averaged.
int EmitRows(const RowJob& job, KIVTIFFRowConverter convert, const KIVLocalImageInfoRec* L, KIVBitmapBase* bitmap,
             int factor, KIVBitmapBase* rowBitmap, std::vector<uint16_t>& acc) {
  const int32_t height = L->imageHeight;
  // Whole blocks only: at factor 4, a width of 1003 gives 250 columns and the last 3 source
  // columns are dropped. Rows are treated alike.
  const int32_t outWidth = L->imageWidth / factor, outHeight = height / factor;
  // The number of pixels in a block is the factor squared, so the shift is twice its logarithm.
  // Factor 4 averages 16 pixels: shift 4, with 8 added first to round.
  const int shift = 2 * Log2(factor);
  const uint32_t half = (1u << shift) >> 1;
  int32_t outRow = 0;
  for (int32_t y = 0; y < height; ++y) {
    if (factor == 1) {
      if (int status = convert(job, uint32_t(y), bitmap, y)) return status;
      continue;
    }
    // Rows after the last whole block are not read at all, so damage there goes unnoticed in a
    // reduced decode.
    if (outRow >= outHeight) break;
    if (int status = convert(job, uint32_t(y), rowBitmap, 0)) return status;
    const uint8_t* src = rowBitmap->firstChannel;
    // The accumulator keeps one line of sums for each row of the current block. Row y overwrites
    // the line used a block earlier, so it needs no clearing between blocks.
    uint16_t* sums = acc.data() + size_t(y % factor) * size_t(outWidth) * 3;
    for (int32_t x = 0; x < outWidth; ++x) {
      uint32_t s[3] = {0, 0, 0};
      for (int i = 0; i < factor; ++i) {
        const uint8_t* p = src + ptrdiff_t(x * factor + i) * rowBitmap->pixelStride;
        for (int c = 0; c < 3; ++c) s[c] += p[c * rowBitmap->channelStep];
      }
      for (int c = 0; c < 3; ++c) sums[x * 3 + c] = uint16_t(s[c]);
    }
    // An output row is written once the last row of its block is in.
    if (y % factor != factor - 1) continue;
    uint8_t* dest = TargetRow(bitmap, outRow);
    for (int32_t x = 0; x < outWidth; ++x) {
      uint32_t s[3] = {0, 0, 0};
      for (int r = 0; r < factor; ++r)
        for (int c = 0; c < 3; ++c) s[c] += acc[(size_t(r) * size_t(outWidth) + size_t(x)) * 3 + c];
      // At factor 16 the total is at most 256 * 255 = 65280; with 128 added and shifted by 8 it
      // gives 255, so the cast loses nothing.
      Put(bitmap, dest, x, uint8_t((s[0] + half) >> shift), uint8_t((s[1] + half) >> shift),
          uint8_t((s[2] + half) >> shift));
    }
    ++outRow;
  }
  return kKIVOK;
}

int DecodeRows(KIVLocalImageInfoRec* L, const KIVTIFFMemoryStream* stream, KIVBitmapBase* bitmap, int factor) {
  const int32_t width = L->imageWidth, height = L->imageHeight;
  const int32_t outWidth = width / factor, outHeight = height / factor;
  // The caller creates the bitmap beforehand. A larger one is accepted, and just its top left part
  // is then filled.
  if (bitmap->width < outWidth || bitmap->height < outHeight || !bitmap->firstChannel) return kKIVBadArgument;

  std::unique_ptr<KIVBitmapBase> rowBitmap(bitmap->NewEmpty());
  if (!rowBitmap) return kKIVOutOfMemory;
  // Converters write full-width rows, so a reduced decode needs this one-row bitmap of the source
  // width to average from.
  if (int status = rowBitmap->CreateNoThrow(width, 1, 24, bitmap->profileID)) return status;
  std::vector<uint16_t> acc;
  if (factor > 1) {
    try {
      acc.assign(size_t(factor) * size_t(outWidth) * 3, 0);
    } catch (const std::bad_alloc&) {
      return kKIVOutOfMemory;
    }
  }

  Handles handles;
  const bool planar = L->planarConfiguration == 2;
  if (stream) {
    // Separate planes are read through three handles, while a memory stream is opened just once
    // here.
    if (planar) return kKIVUnsupportedVariant;
    handles.h[0] = OpenMemory(*stream);
  } else {
    const std::string path = L->GetFullPath();
    if (planar) {
      // Each plane gets a handle of its own because libtiff keeps one current strip per handle;
      // switching planes on every row through a single one would make it load and decode strips
      // again and again.
      for (TIFF*& t : handles.h) {
        t = KIVTIFFOpenFile(path.c_str(), "r");
        if (!t) return kKIVFileError;
      }
    } else {
      // The C in the mode lets libtiff split one huge uncompressed strip into smaller ones, so it
      // is not loaded whole. An image of 4096 x 2048 = 8388608 pixels is still opened with plain
      // "r". The product is taken in 64 bits to avoid overflow.
      handles.h[0] = KIVTIFFOpenFile(path.c_str(), uint64_t(width) * uint64_t(height) < kStripChopPixels ? "r" : "rC");
    }
  }
  if (!handles.h[0]) return kKIVFileError;

  // Strips outside the data are damage; libtiff's decoders are not trusted with them.
  int64_t dataSize = stream ? int64_t(stream->size) : 0;
  if (!stream && !VTFileGetSize(L->GetFullPath().c_str(), &dataSize)) return kKIVFileError;
  if (!TIFFIsTiled(handles.h[0])) {
    // For separate planes libtiff counts the strips of all planes, so checking the first handle
    // covers the other two, which read the same file.
    const uint32_t strips = TIFFNumberOfStrips(handles.h[0]);
    for (uint32_t i = 0; i < strips; ++i) {
      const uint64_t offset = TIFFGetStrileOffset(handles.h[0], i);
      const uint64_t count = TIFFGetStrileByteCount(handles.h[0], i);
      // Compared by subtraction because offset + count could wrap round. With 1000 bytes of data,
      // a strip at 900 may hold 100 bytes and no more.
      if (offset > uint64_t(dataSize) || count > uint64_t(dataSize) - offset) return kKIVBadFormat;
    }
  }

  // Old-style JPEG: libtiff's codec decodes it only whole, through its RGBA reader.
  if (L->compression == 6) {
    if (TIFFIsTiled(handles.h[0]))
      for (uint32_t i = 0, tiles = TIFFNumberOfTiles(handles.h[0]); i < tiles; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(handles.h[0], i);
        const uint64_t count = TIFFGetStrileByteCount(handles.h[0], i);
        if (offset > uint64_t(dataSize) || count > uint64_t(dataSize) - offset) return kKIVBadFormat;
      }
    char message[1024] = "";
    // Asks libtiff whether its RGBA reader can handle this layout before memory for the whole
    // image is taken.
    if (TIFFRGBAImageOK(handles.h[0], message) != 1) return kKIVUnsupportedVariant;
    std::vector<uint32_t> raster;
    try {
      // Four bytes for every pixel at once, even for a reduced decode: 4000 x 3000 pixels take 48
      // million bytes.
      raster.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
      return kKIVOutOfMemory;
    }
    // The last argument makes libtiff stop at the first error, so damage fails the decode instead
    // of leaving part of the raster blank.
    if (TIFFReadRGBAImageOriented(handles.h[0], uint32_t(width), uint32_t(height), raster.data(), ORIENTATION_TOPLEFT,
                                  1) != 1)
      return kKIVBadFormat;
    // Handles and scanline stay null in this job, which works because the raster converter does
    // not call ReadRow.
    RowJob job;
    job.rec = L;
    job.width = width;
    job.raster = raster.data();
    return EmitRows(job, KIVTIFFConvertRasterRow, L, bitmap, factor, rowBitmap.get(), acc);
  }

  std::vector<uint32_t> palette;
  if (L->photometric == 3) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // The three arrays belong to the handle; their values are packed into the local palette below.
    if (TIFFGetField(handles.h[0], TIFFTAG_COLORMAP, &r, &g, &b) != 1 || !r || !g || !b) return kKIVFileError;
    // libtiff's colour map holds 2^BitsPerSample entries of libtiff's own reading,
    // which may differ from the bits the record holds.
    uint16_t tiffBits = 0;
    TIFFGetFieldDefaulted(handles.h[0], TIFFTAG_BITSPERSAMPLE, &tiffBits);
    // Without this, a record with more bits than libtiff read would index past the end of the
    // colour map.
    if (tiffBits != L->bitsPerSample) return kKIVUnsupportedVariant;
    const size_t n = size_t(1) << L->bitsPerSample;
    bool small = true;
    // Colour maps hold 16-bit values, but some files store 8-bit ones in them. When no entry
    // exceeds 255 the map is taken as 8-bit; the usual shift by 8 would turn it all black. A
    // single larger entry makes the whole map 16-bit, where 65535 becomes 255.
    for (size_t i = 0; i < n && small; ++i) small = r[i] <= 255 && g[i] <= 255 && b[i] <= 255;
    palette.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t R = small ? r[i] : r[i] >> 8, G = small ? g[i] : g[i] >> 8, B = small ? b[i] : b[i] >> 8;
      palette[i] = (R << 24) | (G << 16) | (B << 8);
    }
  }

  // JPEG-compressed YCbCr comes out of libtiff's codec as RGB.
  const bool jpegRGB = L->photometric == 6 && L->compression == 7;
  // Has to come before the scanline and tile sizes are asked for, since libtiff works them out
  // anew for the RGB it will now deliver.
  if (jpegRGB)
    for (TIFF* t : handles.h)
      if (t && TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1) return kKIVUnsupportedVariant;

  KIVTIFFRowConverter convert = nullptr;
  // Palette images are picked before the colour test, so they use this converter whatever isColor
  // says.
  if (L->photometric == 3) {
    convert = KIVTIFFConvertPaletteRow;
  } else if (L->isColor) {
    if (jpegRGB) {
      // The codec's output is interleaved 8-bit RGB, which is what the RGB converter is given.
      if (L->bitsPerSample != 8 || planar) return kKIVUnsupportedVariant;
      convert = KIVTIFFConvertRGBRow;
    } else if (L->photometric == 6) {
      if (L->bitsPerSample != 8) return kKIVUnsupportedVariant;
      convert = KIVTIFFConvertYCbCrRow;
    } else if (planar) {
      convert = KIVTIFFConvertPlanarRow;
    } else if (L->planarConfiguration == 1) {
      convert = L->photometric == 5   ? KIVTIFFConvertCMYKRow
                : L->photometric == 8 ? KIVTIFFConvertLabRow
                                      : KIVTIFFConvertRGBRow;
    } else {
      return kKIVUnsupportedVariant;
    }
  } else {
    convert = KIVTIFFConvertGrayRow;
  }

  const tmsize_t lineSize = TIFFScanlineSize(handles.h[0]);
  if (lineSize <= 0) return kKIVBadFormat;
  // The record and libtiff read the tags separately and may disagree. This comparison keeps a
  // converter from reading past the scanline buffer, which has libtiff's size.
  if (BytesNeeded(convert, *L, width) > uint64_t(lineSize)) return kKIVUnsupportedVariant;
  // libtiff's allocator and its matching free go together; the deleter releases the buffer on all
  // the returns below.
  std::unique_ptr<uint8_t, decltype(&_TIFFfree)> scanline(static_cast<uint8_t*>(_TIFFmalloc(lineSize)), _TIFFfree);
  if (!scanline) return kKIVOutOfMemory;

  TileBand band;
  if (TIFFIsTiled(handles.h[0])) {
    TIFF* t = handles.h[0];
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &band.tileWidth);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &band.tileLength);
    band.tileRowBytes = TIFFTileRowSize(t);
    band.scanlineBytes = lineSize;
    // The checks that follow make ReadBand's arithmetic hold. A tile 256 wide with 768-byte rows
    // has 3 bytes a pixel, so an image 1000 wide must have scanlines of 3000 bytes. Depths under 8
    // bits are refused because tile edges could fall inside a byte, and the limit on tile height
    // bounds the band buffer.
    const tmsize_t tileBytes = TIFFTileSize(t);
    // Whole bytes per pixel, a tile row of the tile's width: what the band copy needs.
    if (!band.tileWidth || !band.tileLength || band.tileLength > 16384 || band.tileRowBytes <= 0 || tileBytes <= 0 ||
        band.tileRowBytes % band.tileWidth != 0 || tileBytes < band.tileRowBytes * tmsize_t(band.tileLength) ||
        L->bitsPerSample < 8 ||
        uint64_t(band.tileRowBytes / band.tileWidth) * uint64_t(width) != uint64_t(lineSize))
      return kKIVUnsupportedVariant;
    const uint32_t tiles = TIFFNumberOfTiles(t);
    for (uint32_t i = 0; i < tiles; ++i) {
      const uint64_t offset = TIFFGetStrileOffset(t, i);
      const uint64_t count = TIFFGetStrileByteCount(t, i);
      // The same range rule as for strips, applied before libtiff is asked to decode a tile.
      if (offset > uint64_t(dataSize) || count > uint64_t(dataSize) - offset) return kKIVBadFormat;
    }
    try {
      // One tile buffer serves all planes, as ReadBand copies a tile out before it reads the next.
      band.tile.resize(size_t(tileBytes));
    } catch (const std::bad_alloc&) {
      return kKIVOutOfMemory;
    }
  }

  RowJob job;
  // The pointers are lent to the job; the handles object still closes them.
  std::copy(std::begin(handles.h), std::end(handles.h), job.handles);
  job.scanline = scanline.get();
  job.rec = L;
  job.palette = palette.data();
  job.width = width;
  // The tile buffer is filled in the tiled branch alone, so an empty one marks a file of strips
  // and ReadRow goes to libtiff directly.
  if (!band.tile.empty()) job.tiles = &band;

  return EmitRows(job, convert, L, bitmap, factor, rowBitmap.get(), acc);
}

// Without an embedded preview or any EXIF thumbnail, the XMP packet's thumbnail
// (base64 text), where it is not turned against the photo.
void FindXMPThumbnail(VTFILE* file, KIVLocalImageInfoRec* L) {
  if ((L->previewFound && L->previewOffset) || L->thumbJPEGOffset || L->thumbStripLength || !L->xmpOffset ||
      !L->xmpLength)
    return;
  const int64_t size = EXIFGetFileSize(file, L);
  // Adapts the reader, which returns 0 for success, to the true-for-success form that the XMP
  // search takes.
  auto read = [file](uint64_t pos, uint8_t* bytes, uint32_t n) { return EXIFReadAt(file, pos, bytes, n) == 0; };
  KIVFoundEmbeddedJPEG found;
  if (size <= 0 || !KIVReadXMPThumbnail(read, uint64_t(size), L->xmpOffset, L->xmpLength, &found)) return;
  // A thumbnail of 160 x 120 for a photo of 3000 x 4000 is refused, since one lies flat and the
  // other stands. The image size must be in the record by now, which is why this runs late in the
  // info step.
  if ((found.height < found.width) != (L->imageHeight < L->imageWidth)) return;
  L->thumbJPEGOffset = found.offset;
  L->thumbJPEGLength = found.length;
  L->thumbRuns = std::move(found.runs);
  // The fields are signed 16-bit; without the limit a width above 32767 would turn negative.
  L->thumbWidth = static_cast<int16_t>(std::min<uint16_t>(found.width, 32767));
  L->thumbHeight = static_cast<int16_t>(std::min<uint16_t>(found.height, 32767));
}

// A JPEG thumbnail (a camera's IFD1 or maker-note one, or the XMP packet's) makes a
// TIFF's cell after the embedded preview and the uncompressed IFD1 strip.
bool HasJPEGThumbnail(const KIVLocalImageInfoRec* L) { return L && L->thumbJPEGOffset && L->thumbJPEGLength; }

int HaveThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have) {
  const int status = KIVPluginHavePreviewOrStripThumbnail(prefs, rec, have);
  // The fallback is asked only after the shared check succeeded and found nothing; an error from
  // it is passed on as it is.
  if (status == kKIVOK && !*have) *have = HasJPEGThumbnail(KIVGetLocalImageInfo(rec));
  return status;
}

int LoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  const int status = KIVPluginLoadPreviewOrTIFFThumbnail(prefs, rec, bitmap, targetSize);
  // Only "no thumbnail" leads to the JPEG fallback. A preview that exists but fails to load
  // returns its own error. The order must match HaveThumbnail, so that what is announced can also
  // be loaded.
  if (status != kKIVNoThumbnail || !HasJPEGThumbnail(KIVGetLocalImageInfo(rec))) return status;
  return KIVPluginGenericLoadJpegThumbnail(prefs, rec, bitmap, targetSize);
}

}  // namespace

void KIVTIFFIgnoreMessage(const char*, const char*, va_list) {}

int KIVTIFFInitPlugin(KIVPrefs*, KIVPluginInfo* info) {
  if (!info) return kKIVBadArgument;
  info->enabled = true;
  // libtiff's handlers are global to the process, so from here on its messages are dropped for all
  // of its users; failures are seen through return values instead.
  TIFFSetWarningHandler(KIVTIFFIgnoreMessage);
  TIFFSetErrorHandler(KIVTIFFIgnoreMessage);
  return kKIVOK;
}

int KIVTIFFProbeFile(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  int64_t saved = 0;
  const bool restore = vtftell(file, &saved);
  uint8_t b[4];
  const int status = EXIFReadAt(file, 0, b, 4);
  // Put back before the status is looked at, so the caller's position survives a failed read too.
  // On failure *accepts is left as it was.
  if (restore) vtfseek(file, saved, SEEK_SET);
  if (status) return status;
  *accepts = (b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00) ||
             (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A);
  return kKIVOK;
}

int KIVTIFFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  VTFILE* owned = nullptr;
  VTFILE* file = given;
  int64_t saved = 0;
  bool restore = false;
  // A file passed in stays the caller's: it keeps its position and is left open. With none given,
  // the file is opened here and closed at the end.
  if (given) {
    restore = vtftell(given, &saved);
  } else {
    const std::string path = rec->GetFullPath();
    owned = file = vtfopen(path.c_str(), "rb", false, true);
    if (!file) return kKIVFileError;
  }

  int status = kKIVOK;
  uint8_t head[kHeaderSize];
  if (EXIFReadAt(file, 0, head, kHeaderSize)) {
    status = kKIVFileError;
  } else if (!((head[0] == 'I' && head[1] == 'I' && head[2] == 0x2A && head[3] == 0) ||
               (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 0x2A))) {
    status = kKIVBadFormat;
  } else {
    // A read again starts from clean block data (the prefs block is read again at the
    // end); the dirty flag and the reserved trailer size are the record's own.
    const bool prefsDirty = L->prefsDirty;
    const uint32_t eofReserved = L->eofReservedSize;
    L->ResetModuleWorkData();
    L->prefsDirty = prefsDirty;
    L->eofReservedSize = eofReserved;

    const bool be = head[0] == 'M';
    L->bigEndian = be;
    const uint32_t ifd0 = EXIFGetULong(head + 4, be);
    // Values to start from, for files that leave the entries out; parsing the directories below
    // replaces them where the file has its own.
    rec->photometric = 2;
    L->bitsPerSample = 8;
    L->compression = 1;
    // Zero until the file says: the default depends on the photometric.
    L->samplesPerPixel = 0;
    L->planarConfiguration = 1;

    uint32_t exifIFD = 0, next = 0;
    if (EXIFParseExifIFD(prefs, file, 0, ifd0, be, rec, &exifIFD, &next, true, false) != 0) {
      status = kKIVBadFormat;
    } else {
      // Damage past IFD0 leaves the image itself readable.
      if (exifIFD && exifIFD != ifd0) EXIFParseExifIFD(prefs, file, 0, exifIFD, be, rec, nullptr, nullptr, false, false);
      // A directory already parsed is not read again, so a link back to IFD0 or to the EXIF
      // directory does not overwrite the record with a second pass.
      if (next && next != ifd0 && next != exifIFD)
        EXIFParseExifIFD(prefs, file, 0, next, be, rec, nullptr, nullptr, false, true);
      KIVBasicTIFFRecordMaskedEntries(file, ifd0, be, rec);

      // TIFF's own default is one sample; RGB-like images without the entry get three.
      if (L->samplesPerPixel == 0) {
        // Grey, palette and mask images have one sample; the remaining photometrics are taken as
        // having three.
        const uint16_t p = rec->photometric;
        L->samplesPerPixel = (p == 0 || p == 1 || p == 3 || p == 4) ? 1 : 3;
      }
      KIVBasicTIFFClampIPTCLength(rec);
      if (rec->photometric == 8) rec->profileKind = 3;
      KIVGetColorSpaceInfo(prefs, rec, file);
      // Set after the directories are parsed, and before the XMP thumbnail and the crops, which
      // depend on the size.
      rec->imageWidth = rec->previewWidth = L->mainWidth;
      rec->imageHeight = rec->previewHeight = L->mainHeight;

      if (rec->photometric == 6) {
        // JPEG-compressed YCbCr of any subsampling is the codec's to undo.
        const bool subsampled = L->compression == 7 || L->compression == 6 || (L->ycbcrSubsampling[1] == 1 &&
                                (L->ycbcrSubsampling[0] == 1 || L->ycbcrSubsampling[0] == 2));
        if (!subsampled) status = kKIVBadFormat;
        // All four at zero means that the file gave no factors; left so, chroma would be
        // multiplied away and the image shown grey. As a check on the defaults, 45941 / 32768 is
        // 1.402, the usual weight of Cr in red.
        if (!L->ycbcrFactors[0] && !L->ycbcrFactors[1] && !L->ycbcrFactors[2] && !L->ycbcrFactors[3])
          std::copy(std::begin(kBT601Factors), std::end(kBT601Factors), L->ycbcrFactors);
      }
      // Separate CMYK planes are refused early, as the planar converter takes exactly three
      // samples.
      if (rec->photometric == 5 && L->planarConfiguration == 2) status = kKIVBadFormat;
      if (status == kKIVOK) {
        FindXMPThumbnail(file, L);
        KIVInitNormalizedCrops(prefs, rec);
        // A damaged prefs block leaves the record as the header gave it.
        KIVLoadEOFPrefs(rec, file, false);
      }
    }
  }
  if (restore) vtfseek(given, saved, SEEK_SET);
  vtfclose(owned);
  return status;
}

int KIVTIFFLoadImage(KIVPrefs*, KIVImageInfoRec* rec, const KIVTIFFMemoryStream* stream, KIVBitmapBase* bitmap,
                     int factor) {
  // The lock is recursive, so a caller that already holds it can decode without blocking itself.
  boost::recursive_mutex::scoped_lock hold(KIVDecodeLock());
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // EmitRows averages by shifting, which is right for powers of two only.
  if (factor != 1 && factor != 2 && factor != 4 && factor != 8 && factor != kMaxFactor) return kKIVBadArgument;
  if (!SupportedVariant(*L)) return kKIVUnsupportedVariant;
  if (L->imageWidth <= 0 || L->imageHeight <= 0) return kKIVBadFormat;
  try {
    // Vectors grown during the decode, such as the palette and the band rows, can still throw; the
    // catch turns that into a status so no exception leaves this function.
    return DecodeRows(L, stream, bitmap, factor);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
}

int KIVTIFFLoadFullImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool) {
  if (!rec || !bitmap) return kKIVBadArgument;
  if (int status = bitmap->CreateNoThrow(rec->imageWidth, rec->imageHeight, 24, bitmap->profileID)) return status;
  const int status = KIVTIFFLoadImage(prefs, rec, nullptr, bitmap, 1);
  // A failed decode may have written some rows, so the bitmap is emptied and not handed back half
  // filled.
  if (status != kKIVOK) bitmap->Dispose();
  return status;
}

int KIVTIFFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                           bool flag) {
  if (!rec || !bitmap || rec->imageWidth <= 0 || rec->imageHeight <= 0) return kKIVBadArgument;
  // A target of 0 or less asks for the full size.
  if (targetSize <= 0) return KIVTIFFLoadFullImage(prefs, rec, bitmap, flag);
  const int32_t iw = rec->imageWidth, ih = rec->imageHeight;
  int32_t w = iw, h = ih;
  KIVFitSize(w, h, targetSize);
  int factor = 1;
  // Looks for the largest factor whose result still covers the target, so the final scaling only
  // ever shrinks. For 6000 x 4000 and a target of 1000 x 667, 16 and 8 give widths of 375 and 750,
  // too small; 4 gives 1500 x 1000 and is taken.
  for (int f = kMaxFactor; f > 1; f /= 2) {
    if (iw / f >= w && ih / f >= h) {
      factor = f;
      break;
    }
  }
  int status = kKIVOK;
  // When the averaging lands exactly on the target, as 4000 x 3000 by 4 on 1000 x 750, the rows go
  // straight into the caller's bitmap with no second pass.
  if (iw / factor == w && ih / factor == h) {
    status = bitmap->CreateNoThrow(w, h, 24, bitmap->profileID);
    if (status == kKIVOK) status = KIVTIFFLoadImage(prefs, rec, nullptr, bitmap, factor);
  } else {
    // Otherwise the decode goes into a temporary bitmap. The caller's is created only after the
    // decode has succeeded, which avoids allocating it for a file that fails.
    std::unique_ptr<KIVBitmapBase> decoded(bitmap->NewEmpty());
    status = decoded ? decoded->CreateNoThrow(iw / factor, ih / factor, 24, bitmap->profileID) : kKIVOutOfMemory;
    if (status == kKIVOK) status = KIVTIFFLoadImage(prefs, rec, nullptr, decoded.get(), factor);
    if (status == kKIVOK) status = bitmap->CreateNoThrow(w, h, 24, bitmap->profileID);
    if (status == kKIVOK) status = KIVScaleBitmap(decoded.get(), bitmap);
  }
  if (status != kKIVOK) bitmap->Dispose();
  return status;
}

TIFF* KIVTIFFOpenFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // Opened for reading whatever the mode says; the mode goes to libtiff alone, with flags such as
  // the C that DecodeRows adds.
  VTFILE* file = vtfopen(path, "rb", false, true);
  if (!file) return nullptr;
  TIFF* tif = TIFFClientOpen(path, mode, file, KIVTIFFReadProc, KIVTIFFWriteProc, KIVTIFFSeekProc,
                             KIVTIFFCloseProc, KIVTIFFSizeProc, KIVTIFFMapProc, KIVTIFFUnmapProc);
  // A refused open leaves the file to us; TIFFClose closes it otherwise.
  if (!tif) vtfclose(file);
  return tif;
}

int KIVTIFFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  if (int status = KIVFillPluginInfoRow(1, info)) return status;
  *procs = KIVPluginProcs{};
  // The table was cleared just above, so a slot not assigned below keeps its empty value.
  procs->InitPlugin = KIVTIFFInitPlugin;
  procs->ProbeFile = KIVTIFFProbeFile;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->GetImageInfo = KIVTIFFGetImageInfo;
  // Without it every save of the photo's marks and crop stopped before its metadata step.
  procs->SaveImagePrefs = KIVPluginGenericSaveImagePrefs;
  // Without it every copy, move, ingest and upload of a TIFF failed.
  procs->CopyFile = KIVPluginCopyFileWithPrefs;
  procs->LoadICCProfile = KIVPluginTIFFLoadICCProfile;
  // These two belong together: the first announces what the second can load, and both try the
  // sources in the same order.
  procs->HaveThumbnail = HaveThumbnail;
  procs->LoadThumbnail = LoadThumbnail;
  procs->CanPreview = KIVPluginAlwaysYes;
  // The table gets the loaders that create the bitmap themselves. KIVTIFFLoadImage expects an
  // existing one and is called by them.
  procs->LoadImage = KIVTIFFLoadFullImage;
  procs->LoadImageScaled = KIVTIFFLoadImageScaled;
  procs->HaveIPTC = KIVPluginTIFFHaveIPTC;
  procs->CanUpdateIPTC = KIVPluginAlwaysYes;
  procs->CanSaveXMP = KIVPluginAlwaysYes;
  procs->LoadIPTCBlock = KIVPluginTIFFLoadIPTCBlock;
  procs->LoadXMPPacket = KIVPluginTIFFLoadXMPPacket;
  procs->CanMaskUnmask = KIVPluginTIFFCanMaskUnmask;
  procs->MaskUnmask = KIVPluginTIFFMaskUnmask;
  procs->MaskStates = KIVPluginTIFFMaskStates;
  procs->UpdateIPTC = KIVPluginTIFFUpdateIPTC;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  procs->UpdateXMP = KIVPluginTIFFUpdateXMP;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  procs->SaveBitmapAsFile = KIVTIFFSaveBitmapAsFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}
