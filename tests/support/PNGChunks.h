// Reading and building a PNG's chunks in tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sktest::png {

struct Chunk {
  std::string type;
  std::string data;
  std::string whole;  // length, type, data and CRC as in the file
  bool crcOK = false;
};

// The chunk list of PNG bytes (stops at IEND or at damage).
inline std::vector<Chunk> Chunks(const std::string& png) {
  std::vector<Chunk> out;
  for (size_t at = 8; at + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(png.data()) + at;
    const size_t n = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
    if (at + 12 + n > png.size()) break;
    Chunk c{png.substr(at + 4, 4), png.substr(at + 8, n), png.substr(at, n + 12), false};
    const auto* q = p + 8 + n;
    const uint32_t stored = uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    c.crcOK = stored == uint32_t(crc32(0, p + 4, uInt(n + 4)));
    out.push_back(c);
    at += n + 12;
    if (c.type == "IEND") break;
  }
  return out;
}

inline std::string Deflate(const std::string& text) {
  uLongf n = compressBound(uLong(text.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
  out.resize(n);
  return out;
}

// "" when the bytes do not inflate (or inflate to more than twenty times their size).
inline std::string Inflate(const std::string& z) {
  std::string out(z.size() * 20 + 64, '\0');
  uLongf n = uLongf(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(z.data()), uLong(z.size())))
    return {};
  out.resize(n);
  return out;
}

}  // namespace sktest::png
