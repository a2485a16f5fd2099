// The sort cache opens whatever its file holds (a crash, a power loss or a broken
// disk leaves any bytes there): it serves, and a row it says it stored reads back.
// The input's first byte picks the open marker left beside it.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "Settings/SKSortCache.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skfuzz_sortcache.XXXXXX";
    if (!mkdtemp(pattern.data())) __builtin_trap();
    return pattern;
  }();
  return folder;
}

void Remove(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string db = Folder() + "/" + SKSortCache::kSortCacheFileName;
  for (const char* suffix : {"", "-journal", ".open", ".damaged", ".damaged-journal"}) Remove(db + suffix);
  if (size > 0) {
    if (data[0] & 1) {
      const uint8_t marker = (data[0] & 2) ? 'c' : 'o';
      if (!skfuzz::WriteScratch(db + ".open", &marker, 1)) return 0;
    }
    if (!skfuzz::WriteScratch(db, data + 1, size - 1)) return 0;
  }
  SKSortCache::SetBusyWaitLimit(0);
  SKSortCache::InitSortCache(Folder());
  SKSortCacheInfo got;
  SKSortCache::GetSortInfoFor("/card/DCIM/IMG_0001.JPG", got);
  SKSortCache::GetListedTypesIn("/card/DCIM");
  const SKSortCacheInfo stored(1, 4, 1, 20, 1700000000, 1700000100, 123456);
  const SKSortCacheStatus status = SKSortCache::SetSortInfoFor("/card/DCIM/IMG_0002.JPG", stored);
  if (status == SKSortCacheStatus::kOK) {
    SKSortCacheInfo back;
    if (!SKSortCache::GetSortInfoFor("/card/DCIM/IMG_0002.JPG", back) || back.Rating != 4 || back.FileSize != 123456)
      __builtin_trap();
  }
  SKSortCache::TerminateSortCache();
  return 0;
}
