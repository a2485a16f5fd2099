// The names the disk cache's scan meets in its folders, over arbitrary bytes: the
// rendering and kept-error name forms, and a kept error's name made from a path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Cache/CThumbfileCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint32_t version = 0;
  int status = 0;
  if (CThumbfileCache::ParseErrorFileName(text, &version, &status) && status <= 0) __builtin_trap();
  CThumbfileCache::IsCacheFileName(text);
  CThumbfileCache::IsSafeCacheFileName(text);
  CThumbfileCache::GetSizeFromName(text);
  CThumbfileCache::GetRotationFromName(text);

  // The bytes as a photo's path: a name made for it reads back what it holds.
  SKCacheFileStamp stamp;
  stamp.size = int64_t(size);
  stamp.inode = size > 0 ? data[0] : 0;
  const std::string name = CThumbfileCache::MakeErrorFileName(text, stamp, 0x10042, 9, true);
  if (!name.empty() && CThumbfileCache::ParseErrorFileName(name, &version, &status) &&
      (version != 0x10042 || status != 9))
    __builtin_trap();
  return 0;
}
