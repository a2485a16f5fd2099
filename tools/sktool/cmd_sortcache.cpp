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

// Stores, reads and removes entries of the sort cache, one verb a run. Arguments are checked
// before the database is opened, so a usage error does not touch it. A change runs on an open
// cache and then goes through ChangeResult, which closes the cache and lets a failed commit count
// as a failed command. A read reports its own status and leaves the closing to the destructor.
// This list names the options that take a value, so that no value is mistaken for a verb or path.
const std::vector<std::string> kValueOptions = {"--color",  "--rating", "--tag",       "--subseconds", "--capture",
                                                "--mtime", "--size",   "--xmp-mtime", "--xmp-size", "--wait"};

// What a command waits in all for another program's lock on the database.
constexpr int64_t kDefaultWaitSeconds = 10;
constexpr int64_t kMaxWaitSeconds = 3600;

// Parses "--name N" into `out` when present; false (with a message) on bad input.
bool IntOption(const sktool::Args& args, const char* name, int64_t min, int64_t max, int64_t& out) {
  std::string text;
  if (!sktool::Option(args, name, text)) {
    // The name is there but no value follows it. An option that is absent altogether is no error
    // and leaves out at the caller's default.
    if (sktool::Flag(args, name)) {
      sktool::Fail(std::string(name) + " needs a value");
      return false;
    }
    return true;
  }
  // strtoll sets errno only on failure, so an old value has to be cleared first. The ERANGE test
  // is needed for the full 64-bit range: 9223372036854775808 is clamped to the maximum, which
  // would pass the comparison with max.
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

// The unsigned counterpart of IntOption. Every 64-bit size is allowed, so there is no range to
// pass, and out changes only on success.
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
  // strtoull accepts a minus sign and would turn "-1" into 18446744073709551615, so a text that
  // begins with one is refused.
  if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE) {
    sktool::Fail(std::string(name) + ": not a size: '" + text + "'");
    return false;
  }
  out = v;
  return true;
}

// Runs the cache over the disk-cache folder for the length of one command. Finish
// commits: a change is only done once that has succeeded.
struct OpenCache {
  OpenCache() {
    const std::string folder = GetDiskCacheFolder();
    // The folder may not exist yet on a first run, so it is made before the cache is started in
    // it.
    MakeFolderPath(folder);
    SKSortCache::InitSortCache(folder);
  }
  // Closes the cache on paths that did not call Finish; after an earlier call this does nothing.
  ~OpenCache() { Finish(); }
  // Only the first call stops the cache and returns the real status; later ones return kOK.
  // Whoever needs to know about the commit must therefore make the first call.
  SKSortCacheStatus Finish() {
    if (m_finished) return SKSortCacheStatus::kOK;
    m_finished = true;
    return SKSortCache::TerminateSortCache();
  }
  bool m_finished = false;
};

// The exit code of a change: 0 when it and the closing commit succeeded, else 1
// with the reason.
int ChangeResult(OpenCache& cache, SKSortCacheStatus status, const std::string& what) {
  // The cache is closed even when the change has failed. The change's own error is the one
  // reported; the closing status counts only when the change itself succeeded.
  const SKSortCacheStatus closed = cache.Finish();
  if (status == SKSortCacheStatus::kOK) status = closed;
  if (status == SKSortCacheStatus::kOK) return 0;
  std::fprintf(stderr, "sktool: cannot %s: %s; nothing was changed\n", what.c_str(), SKSortCache::StatusText(status));
  return 1;
}

}  // namespace

SKTOOL_COMMAND(cmd_sortcache, "sortcache",
               "sortcache set PATH [--color N] [--rating N] [--tag N] [--subseconds N] [--capture T] [--mtime T] "
               "[--size N] [--xmp-mtime T] [--xmp-size N] | get PATH | delete PATH | purge DAYS | purge-all  "
               "[--wait SECONDS] -- the sort cache database; a command waits at most SECONDS (10) in all for "
               "another program's lock, then fails (exit 1; a refused get exits 3)") {
  const sktool::Args pos = sktool::Positional(args, kValueOptions);
  if (pos.empty()) return sktool::Fail("usage: sortcache set|get|delete|purge|purge-all ...");
  const std::string& verb = pos[0];
  int64_t waitSeconds = kDefaultWaitSeconds;
  // IntOption has already printed the message, so only the exit code is left to give.
  if (!IntOption(args, "--wait", 0, kMaxWaitSeconds, waitSeconds)) return 2;
  // The limit is in milliseconds: the default 10 becomes 10000 and the largest value 3600000,
  // which fits an int. It is set before any verb opens the cache.
  SKSortCache::SetBusyWaitLimit(static_cast<int>(waitSeconds * 1000));

  if (verb == "set") {
    if (pos.size() != 2) return sktool::Fail("usage: sortcache set PATH [options]");
    const int64_t i32min = INT32_MIN, i32max = INT32_MAX, i64min = INT64_MIN, i64max = INT64_MAX;
    // An option that is not given is stored as 0; nothing is read from an existing entry first.
    int64_t color = 0, rating = 0, tag = 0, subsec = 0, capture = 0, mtime = 0, xmpMtime = 0;
    uint64_t size = 0, xmpSize = 0;
    // The chain stops at the first bad value, so one message is printed. The 32-bit limits on the
    // first four make the narrowing casts below lossless.
    if (!IntOption(args, "--color", i32min, i32max, color) || !IntOption(args, "--rating", i32min, i32max, rating) ||
        !IntOption(args, "--tag", i32min, i32max, tag) || !IntOption(args, "--subseconds", i32min, i32max, subsec) ||
        !IntOption(args, "--capture", i64min, i64max, capture) || !IntOption(args, "--mtime", i64min, i64max, mtime) ||
        !IntOption(args, "--xmp-mtime", i64min, i64max, xmpMtime) || !SizeOption(args, "--size", size) ||
        !SizeOption(args, "--xmp-size", xmpSize))
      return 2;
    OpenCache cache;
    // The values are matched by position: the file's size stands between its own time and the xmp
    // time.
    const SKSortCacheStatus status = SKSortCache::SetSortInfoFor(
        pos[1], SKSortCacheInfo(static_cast<int32_t>(color), static_cast<int32_t>(rating), static_cast<int32_t>(tag),
                                static_cast<int32_t>(subsec), capture, mtime, size, xmpMtime, xmpSize));
    return ChangeResult(cache, status, "store the sort data of '" + pos[1] + "'");
  }

  if (verb == "get") {
    if (pos.size() != 2) return sktool::Fail("usage: sortcache get PATH");
    OpenCache cache;
    SKSortCacheInfo info;
    SKSortCacheStatus status = SKSortCacheStatus::kOK;
    // There are two separate answers: status says whether the database could be read, found
    // whether it has an entry. Status is checked first so that a lock held by another program
    // exits with 3 and is not taken for a missing entry, which exits with 1.
    const bool found = SKSortCache::GetSortInfoFor(pos[1], info, &status);
    if (status != SKSortCacheStatus::kOK) {
      std::fprintf(stderr, "sktool: cannot read the sort data of '%s': %s\n", pos[1].c_str(),
                   SKSortCache::StatusText(status));
      return 3;
    }
    if (!found) {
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
    // The delete runs while the arguments are evaluated, so it is finished before ChangeResult
    // closes the cache.
    return ChangeResult(cache, SKSortCache::PurgeSortInfoFor(pos[1]), "delete the sort data of '" + pos[1] + "'");
  }

  if (verb == "purge") {
    int64_t days = 0;
    errno = 0;
    char* end = nullptr;
    if (pos.size() == 2) days = std::strtoll(pos[1].c_str(), &end, 10);
    // end is still null unless there are two arguments, so the size test has to come before *end
    // is read. The upper limit makes the cast to 32 bits below lossless.
    if (pos.size() != 2 || pos[1].empty() || *end != '\0' || errno == ERANGE || days < 0 || days > INT32_MAX)
      return sktool::Fail("usage: sortcache purge DAYS (0 to 2147483647)");
    OpenCache cache;
    SKSortCache::PurgeEntriesDaysOld(static_cast<int32_t>(days));
    // The queued purge runs before the cache stops, which reports its failure.
    return ChangeResult(cache, SKSortCacheStatus::kOK, "purge the sort cache");
  }

  if (verb == "purge-all") {
    OpenCache cache;
    // As with delete, the purge is carried out before the cache is closed.
    return ChangeResult(cache, SKSortCache::PurgeAllEntries(), "purge the sort cache");
  }

  // An unknown verb ends here without the cache having been opened.
  return sktool::Fail("unknown sortcache command '" + verb + "'");
}
