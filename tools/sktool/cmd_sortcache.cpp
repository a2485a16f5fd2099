// sktool sortcache: the sort cache database in the disk-cache folder.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Settings/SKSortCache.h"
#include "Sktool.h"

namespace {

const std::vector<std::string> kValueOptions = {"--color",  "--rating", "--tag",       "--subseconds", "--capture",
                                                "--mtime", "--size",   "--xmp-mtime", "--xmp-size"};

// Parses "--name N" into `out` when present; false (with a message) on bad input.
bool IntOption(const sktool::Args& args, const char* name, int64_t min, int64_t max, int64_t& out) {
  std::string text;
  if (!sktool::Option(args, name, text)) {
    if (sktool::Flag(args, name)) {
      sktool::Fail(std::string(name) + " needs a value");
      return false;
    }
    return true;
  }
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || v < min || v > max) {
    sktool::Fail(std::string(name) + ": not an integer in range: '" + text + "'");
    return false;
  }
  out = v;
  return true;
}

bool SizeOption(const sktool::Args& args, const char* name, uint64_t& out) {
  std::string text;
  if (!sktool::Option(args, name, text)) {
    if (sktool::Flag(args, name)) {
      sktool::Fail(std::string(name) + " needs a value");
      return false;
    }
    return true;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE) {
    sktool::Fail(std::string(name) + ": not a size: '" + text + "'");
    return false;
  }
  out = v;
  return true;
}

// Runs the cache over the disk-cache folder for the length of one command.
struct OpenCache {
  OpenCache() {
    const std::string folder = GetDiskCacheFolder();
    MakeFolderPath(folder);
    SKSortCache::InitSortCache(folder);
  }
  ~OpenCache() { SKSortCache::TerminateSortCache(); }
};

}  // namespace

SKTOOL_COMMAND(cmd_sortcache, "sortcache",
               "sortcache set PATH [--color N] [--rating N] [--tag N] [--subseconds N] [--capture T] [--mtime T] "
               "[--size N] [--xmp-mtime T] [--xmp-size N] | get PATH | delete PATH | purge DAYS | purge-all  "
               "-- the sort cache database") {
  const sktool::Args pos = sktool::Positional(args, kValueOptions);
  if (pos.empty()) return sktool::Fail("usage: sortcache set|get|delete|purge|purge-all ...");
  const std::string& verb = pos[0];

  if (verb == "set") {
    if (pos.size() != 2) return sktool::Fail("usage: sortcache set PATH [options]");
    const int64_t i32min = INT32_MIN, i32max = INT32_MAX, i64min = INT64_MIN, i64max = INT64_MAX;
    int64_t color = 0, rating = 0, tag = 0, subsec = 0, capture = 0, mtime = 0, xmpMtime = 0;
    uint64_t size = 0, xmpSize = 0;
    if (!IntOption(args, "--color", i32min, i32max, color) || !IntOption(args, "--rating", i32min, i32max, rating) ||
        !IntOption(args, "--tag", i32min, i32max, tag) || !IntOption(args, "--subseconds", i32min, i32max, subsec) ||
        !IntOption(args, "--capture", i64min, i64max, capture) || !IntOption(args, "--mtime", i64min, i64max, mtime) ||
        !IntOption(args, "--xmp-mtime", i64min, i64max, xmpMtime) || !SizeOption(args, "--size", size) ||
        !SizeOption(args, "--xmp-size", xmpSize))
      return 2;
    OpenCache cache;
    SKSortCache::SetSortInfoFor(pos[1], SKSortCacheInfo(static_cast<int32_t>(color), static_cast<int32_t>(rating),
                                                        static_cast<int32_t>(tag), static_cast<int32_t>(subsec),
                                                        capture, mtime, size, xmpMtime, xmpSize));
    return 0;
  }

  if (verb == "get") {
    if (pos.size() != 2) return sktool::Fail("usage: sortcache get PATH");
    OpenCache cache;
    SKSortCacheInfo info;
    if (!SKSortCache::GetSortInfoFor(pos[1], info)) {
      std::fprintf(stderr, "sktool: no sort data for '%s'\n", pos[1].c_str());
      return 1;
    }
    std::printf("ColorClass: %" PRId32 "\n", info.ColorClass);
    std::printf("Rating: %" PRId32 "\n", info.Rating);
    std::printf("Tag: %" PRId32 "\n", info.Tag);
    std::printf("SubSeconds: %" PRId32 "\n", info.SubSeconds);
    std::printf("CaptureTime: %" PRId64 "\n", info.CaptureTime);
    std::printf("ModificationTime: %" PRId64 "\n", info.ModificationTime);
    std::printf("FileSize: %" PRIu64 "\n", info.FileSize);
    std::printf("ExtraModificationTime: %" PRId64 "\n", info.ExtraModificationTime);
    std::printf("ExtraFileSize: %" PRIu64 "\n", info.ExtraFileSize);
    return 0;
  }

  if (verb == "delete") {
    if (pos.size() != 2) return sktool::Fail("usage: sortcache delete PATH");
    OpenCache cache;
    SKSortCache::PurgeSortInfoFor(pos[1]);
    return 0;
  }

  if (verb == "purge") {
    int64_t days = 0;
    errno = 0;
    char* end = nullptr;
    if (pos.size() == 2) days = std::strtoll(pos[1].c_str(), &end, 10);
    if (pos.size() != 2 || pos[1].empty() || *end != '\0' || errno == ERANGE || days < 0 || days > INT32_MAX)
      return sktool::Fail("usage: sortcache purge DAYS (0 to 2147483647)");
    OpenCache cache;
    SKSortCache::PurgeEntriesDaysOld(static_cast<int32_t>(days));
    return 0;  // the queued purge runs before the cache stops
  }

  if (verb == "purge-all") {
    OpenCache cache;
    SKSortCache::PurgeAllEntries();
    return 0;
  }

  return sktool::Fail("unknown sortcache command '" + verb + "'");
}
