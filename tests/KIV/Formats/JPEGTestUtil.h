// Small JPEGs made in the tests: through our encoder, or through libjpeg directly for
// the grey and CMYK layouts our encoder never writes, with segments spliced in.
#pragma once

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "KIV/Formats/KIVJPEGCodec.h"
#include "Records/KIVStatus.h"
#include "KIV/KIVMacBitmap.h"

namespace jpegtest {

// A w x h bitmap with a gradient: red = x, green = y, blue = x + y (mod 256).
inline KIVMacBitmap MakeGradient(int32_t w, int32_t h) {
  KIVMacBitmap b(w, h, 32, 0);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = b.firstChannel + static_cast<ptrdiff_t>(y) * b.rowBytes;
    for (int32_t x = 0; x < w; ++x, p += b.pixelStride) {
      p[0] = uint8_t(x);
      p[b.channelStep] = uint8_t(y);
      p[2 * b.channelStep] = uint8_t(x + y);
    }
  }
  return b;
}

// Our encoder's output for a gradient of that size.
inline std::string EncodeGradient(int32_t w, int32_t h, int quality = 90) {
  KIVMacBitmap b = MakeGradient(w, h);
  uint8_t* block = nullptr;
  size_t size = 0;
  if (KIVBasicJPEGCompressToMemory(&b, &block, &size, quality, false, true, true) != 0) return std::string();
  std::string out(reinterpret_cast<char*>(block), size);
  std::free(block);
  return out;
}

// A JPEG of `components` (1 grey, 4 CMYK) samples, every pixel the same values.
inline std::string EncodeFlat(int32_t w, int32_t h, int components, const uint8_t value[4]) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * components);
  for (int32_t x = 0; x < w; ++x)
    for (int k = 0; k < components; ++k) row[size_t(x) * components + k] = value[k];
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), memSize);
  std::free(mem);
  return out;
}

// One marker segment: FF, code, big-endian length, payload.
inline std::string Segment(uint8_t code, const std::string& payload) {
  const size_t length = payload.size() + 2;
  std::string s;
  s += char(0xFF);
  s += char(code);
  s += char((length >> 8) & 0xFF);
  s += char(length & 0xFF);
  return s + payload;
}

// The JPEG without the JFIF segment the library writes first, as cameras make them.
inline std::string StripJFIF(const std::string& jpeg) {
  if (jpeg.size() < 6 || uint8_t(jpeg[2]) != 0xFF || uint8_t(jpeg[3]) != 0xE0) return jpeg;
  const size_t length = (size_t(uint8_t(jpeg[4])) << 8) | uint8_t(jpeg[5]);
  return jpeg.substr(0, 2) + jpeg.substr(4 + length);
}

// The JPEG, its JFIF segment left out, with the segments placed right after its SOI.
inline std::string WithSegments(const std::string& jpeg, const std::string& segments) {
  const std::string bare = StripJFIF(jpeg);
  return bare.substr(0, 2) + segments + bare.substr(2);
}

inline std::string BE32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = char((v >> (24 - 8 * i)) & 0xFF);
  return s;
}

inline std::string BE16(uint16_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; }

// How many pixels of the two differ in colour; -1 when their sizes differ.
inline long DifferingPixels(const KIVBitmapBase& a, const KIVBitmapBase& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  long differing = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    const uint8_t* p = a.firstChannel + ptrdiff_t(y) * a.rowBytes;
    const uint8_t* q = b.firstChannel + ptrdiff_t(y) * b.rowBytes;
    for (int32_t x = 0; x < a.width; ++x, p += a.pixelStride, q += b.pixelStride)
      differing += p[0] != q[0] || p[a.channelStep] != q[b.channelStep] || p[2 * a.channelStep] != q[2 * b.channelStep];
  }
  return differing;
}

// A parallel decode of the program (the bands, the DC decode) with its part count.
using PartsDecode = bool (*)(const uint8_t*, size_t, KIVBitmapBase*, int32_t, int);

// The library's single decode, `decode` in `parts` parts (whether it took the file in
// *took) and the program's choice held against each other; a message naming what
// differs, empty when all agree. `name` names `decode` in the message.
inline std::string AgainstSingleDecode(const std::string& j, int32_t target, PartsDecode decode, const char* name,
                                       int parts, bool* took) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(j.data());
  KIVMacBitmap single, inParts, chosen;
  const int singleStatus = KIVJPEGDecodeWhole(bytes, j.size(), &single, target);
  *took = decode(bytes, j.size(), &inParts, target, parts);
  const int chosenStatus = DecompressJPEG(bytes, j.size(), &chosen, target);
  std::string why;
  if (chosenStatus != singleStatus)
    why += " status " + std::to_string(chosenStatus) + " against the single decode's " + std::to_string(singleStatus);
  if (singleStatus == kKIVOK && chosenStatus == kKIVOK && DifferingPixels(chosen, single) != 0)
    why += " the program's decode differs in " + std::to_string(DifferingPixels(chosen, single)) + " pixels";
  if (*took && singleStatus != kKIVOK) why += std::string(" the ") + name + " decoded although the single decode fails";
  if (*took && singleStatus == kKIVOK && DifferingPixels(inParts, single) != 0)
    why += std::string(" the ") + name + " differs in " + std::to_string(DifferingPixels(inParts, single)) + " pixels";
  return why;
}

}  // namespace jpegtest
