// A tile server's freshness headers, the tile cache's files and the pages' tile
// addresses, over arbitrary bytes: a cache file read back writes the same bytes
// again, freshness never runs backwards, and a tile request stays inside its grid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GPS/GPSMapTiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto entry = ParseGPSTileCacheFile(bytes)) {
    const std::string again = GPSTileCacheFileBytes(*entry);
    auto back = ParseGPSTileCacheFile(again);
    if (!back || back->body != entry->body || back->address != entry->address || GPSTileCacheFileBytes(*back) != again)
      __builtin_trap();
  }
  // Four header values, split at line breaks.
  std::string part[4];
  size_t k = 0;
  for (char c : bytes) {
    if (c == '\n' && k < 3) ++k;
    else part[k] += c;
  }
  const int64_t now = 1700000000;
  const GPSTileFreshness f = GPSTileFreshnessFromHeaders(part[0], part[1], part[2], part[3], now);
  if (f.expires < now) __builtin_trap();
  int z = 0, x = 0, y = 0;
  if (ParseGPSTileRequest(bytes, z, x, y) && (z < 0 || z > 22 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)))
    __builtin_trap();
  return 0;
}
