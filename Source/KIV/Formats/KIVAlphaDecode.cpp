#include "KIV/Formats/KIVAlphaDecode.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "KIV/KIVBitmapBase.h"

namespace {

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

bool SizeFits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kKIVMaxBitmapSide && height <= kKIVMaxBitmapSide;
}

// Big-endian reads that fail at the end of the bytes instead of reading past it.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Skip(uint64_t n) {
    if (n > m_size - m_pos) return false;
    m_pos += size_t(n);
    return true;
  }
  bool U16(uint32_t& v) {
    if (m_size - m_pos < 2) return false;
    v = uint32_t(m_data[m_pos]) << 8 | m_data[m_pos + 1];
    m_pos += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (m_size - m_pos < 4) return false;
    v = uint32_t(m_data[m_pos]) << 24 | uint32_t(m_data[m_pos + 1]) << 16 | uint32_t(m_data[m_pos + 2]) << 8 |
        m_data[m_pos + 3];
    m_pos += 4;
    return true;
  }
  bool Bytes(const char* expected, size_t n) {
    if (m_size - m_pos < n || std::memcmp(m_data + m_pos, expected, n) != 0) return false;
    m_pos += n;
    return true;
  }
  size_t Position() const { return m_pos; }
  size_t Left() const { return m_size - m_pos; }
  const uint8_t* Here() const { return m_data + m_pos; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// The layer count's sign, from the layer info or the additional blocks after the
// global mask. True when the composite's first extra channel is its transparency.
bool LayerSectionSaysTransparent(const uint8_t* section, size_t length) {
  Reader r(section, length);
  uint32_t infoLength = 0;
  if (!r.U32(infoLength)) return false;
  if (infoLength >= 2) {
    uint32_t count = 0;
    if (!r.U16(count)) return false;
    return (count & 0x8000) != 0;
  }
  if (!r.Skip(infoLength)) return false;
  uint32_t maskLength = 0;
  if (!r.U32(maskLength) || !r.Skip(maskLength)) return false;
  while (r.Left() >= 12) {
    if (!r.Bytes("8BIM", 4) && !r.Bytes("8B64", 4)) return false;
    const uint8_t* key = r.Here();
    uint32_t blockLength = 0;
    if (!r.Skip(4) || !r.U32(blockLength)) return false;
    if ((std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0) && blockLength >= 2) {
      uint32_t count = 0;
      if (!r.U16(count)) return false;
      return (count & 0x8000) != 0;
    }
    if (!r.Skip(blockLength)) return false;
  }
  return false;
}

// One PackBits row; what follows a full row (writers pad rows with no-op bytes) is
// left alone. False when the packed bytes end before the row is full.
bool UnpackRow(const uint8_t* packed, size_t length, uint8_t* row, size_t width) {
  size_t in = 0, out = 0;
  while (out < width) {
    if (in >= length) return false;
    const int header = int8_t(packed[in++]);
    if (header >= 0) {
      const size_t n = size_t(header) + 1;
      if (n > length - in || n > width - out) return false;
      std::memcpy(row + out, packed + in, n);
      in += n;
      out += n;
    } else if (header != -128) {
      const size_t n = size_t(1 - header);
      if (in >= length || n > width - out) return false;
      std::memset(row + out, packed[in++], n);
      out += n;
    }
  }
  return true;
}

}  // namespace

bool KIVDecodeTIFFWithAlpha(const char* path, KIVAlphaPixels& out) {
  out = KIVAlphaPixels();
  TIFF* tif = TIFFOpen(path, "r");
  if (!tif) return false;
  uint32_t width = 0, height = 0;
  char message[1024] = "";
  bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 &&
            SizeFits(width, height) && TIFFRGBAImageOK(tif, message) == 1;
  std::vector<uint32_t> raster;
  if (ok) {
    try {
      raster.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  // libtiff premultiplies unassociated alpha; its pixels are A, B, G, R from the top byte down.
  ok = ok && TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
  TIFFClose(tif);
  if (!ok) return false;
  for (uint32_t& p : raster) p = Pack(TIFFGetA(p), TIFFGetR(p), TIFFGetG(p), TIFFGetB(p));
  out.width = int32_t(width);
  out.height = int32_t(height);
  out.argb = std::move(raster);
  return true;
}

KIVPSDAlphaResult KIVDecodePSDWithAlpha(const uint8_t* data, size_t size, KIVAlphaPixels& out) {
  using R = KIVPSDAlphaResult;
  out = KIVAlphaPixels();
  Reader r(data, size);
  uint32_t version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
  if (!r.Bytes("8BPS", 4) || !r.U16(version) || !r.Skip(6) || !r.U16(channels) || !r.U32(height) ||
      !r.U32(width) || !r.U16(depth) || !r.U16(mode))
    return R::kMalformed;
  if (version != 1 || (depth != 8 && depth != 16) || (mode != 1 && mode != 3)) return R::kNoAlpha;
  const uint32_t colours = mode == 3 ? 3 : 1;
  if (channels <= colours || channels > 56) return R::kNoAlpha;
  if (!SizeFits(width, height)) return R::kMalformed;
  uint32_t length = 0;
  if (!r.U32(length) || !r.Skip(length)) return R::kMalformed;  // colour mode data
  if (!r.U32(length) || !r.Skip(length)) return R::kMalformed;  // image resources
  if (!r.U32(length) || length > r.Left()) return R::kMalformed;
  const bool transparent = LayerSectionSaysTransparent(r.Here(), length);
  r.Skip(length);
  if (!transparent) return R::kNoAlpha;
  uint32_t compression = 0;
  if (!r.U16(compression)) return R::kMalformed;
  if (compression != 0 && compression != 1) return R::kNoAlpha;

  // The planes needed: the colours, then the transparency; one byte a sample (the
  // high byte of 16-bit samples).
  const uint32_t used = colours + 1;
  const size_t rowBytes = size_t(width) * (depth / 8);
  // A file too short for the planes it declares is refused before they are made: a
  // header of forty bytes could otherwise ask for four gigabytes. A PackBits row takes
  // at least two bytes for every 128 of its samples.
  const size_t leastRow = compression == 0 ? rowBytes : 2 * ((rowBytes + 127) / 128);
  const size_t counts = compression == 0 ? 0 : size_t(channels) * height;
  if (r.Left() / 2 < counts || (r.Left() - 2 * counts) / leastRow / height < used) return R::kMalformed;
  std::vector<uint8_t> planes;
  try {
    planes.resize(size_t(used) * width * height);
  } catch (const std::bad_alloc&) {
    return R::kMalformed;
  }
  std::vector<uint8_t> row(rowBytes);
  auto store = [&](uint32_t channel, uint32_t y, const uint8_t* samples) {
    uint8_t* plane = planes.data() + (size_t(channel) * height + y) * width;
    for (uint32_t x = 0; x < width; ++x) plane[x] = samples[size_t(x) * (depth / 8)];
  };
  if (compression == 0) {
    for (uint32_t c = 0; c < used; ++c)
      for (uint32_t y = 0; y < height; ++y) {
        if (r.Left() < rowBytes) return R::kMalformed;
        store(c, y, r.Here());
        r.Skip(rowBytes);
      }
  } else {
    // Row byte counts of every channel, then the packed rows in the same order.
    std::vector<uint32_t> rowLengths(counts);
    for (uint32_t& n : rowLengths) r.U16(n);
    for (uint32_t c = 0; c < used; ++c)
      for (uint32_t y = 0; y < height; ++y) {
        const uint32_t packed = rowLengths[size_t(c) * height + y];
        if (r.Left() < packed || !UnpackRow(r.Here(), packed, row.data(), rowBytes)) return R::kMalformed;
        store(c, y, row.data());
        r.Skip(packed);
      }
  }
  out.width = int32_t(width);
  out.height = int32_t(height);
  out.argb.resize(size_t(width) * height);
  const size_t planeSize = size_t(width) * height;
  for (size_t i = 0; i < planeSize; ++i) {
    const uint32_t a = planes[size_t(colours) * planeSize + i];
    // Matted with white: sample = colour x a + 255 x (1 - a), so colour x a = sample - (255 - a).
    auto unmatte = [&](uint32_t channel) {
      const int v = int(planes[channel * planeSize + i]) - int(255 - a);
      return uint32_t(std::clamp(v, 0, int(a)));
    };
    const uint32_t red = unmatte(0), green = colours == 3 ? unmatte(1) : red, blue = colours == 3 ? unmatte(2) : red;
    out.argb[i] = Pack(a, red, green, blue);
  }
  return R::kDecoded;
}
