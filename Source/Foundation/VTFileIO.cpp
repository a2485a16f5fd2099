/*
 * Implements a file handle that reads through its own cache and writes straight to the descriptor.
 * vtfread loops over findReadBuffer, which picks a buffer for the current position: bytes already
 * there are copied, an empty buffer is filled through vtfread_lowlevel, and a request larger than
 * the buffer goes directly into the caller's memory. nextReadPosition is the one position that
 * reads, writes, seeks and truncation share. Writing or truncating through a handle first discards
 * its cached bytes. Each handle gathers its own statistics, which join the totals under a lock
 * when it is destroyed with cache logging on.
 */
#include "Foundation/VTFileIO.h"
#include "Foundation/ProcessStateForTesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>

#include "Foundation/DiskUtils.h"
#include "Foundation/FileLayerInternal.h"
#include "Foundation/SKDebugSwitches.h"

namespace {

// Recursive because dumpState holds it while calling dump on each buffer, which locks it again; a
// plain mutex would deadlock there.
std::recursive_mutex& VTFileStatisticsLock() {
  // Made on first use so handles destroyed during static destruction still find it.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

VTFileStatistics gTotals;

void AddTo(VTFileStatistics& total, const VTFileStatistics& s) {
  total.numReads += s.numReads;
  total.numMisses += s.numMisses;
  total.numBytesReadFromDisk += s.numBytesReadFromDisk;
  total.numBytesCopiedFromBuffers += s.numBytesCopiedFromBuffers;
}

// The early return also guards both divisions below against zero. The format must start with a %s
// exactly when a name is passed. For 200 reads and 50 misses it logs a miss share of 25 and a hit
// share of 75 percent.
void LogStatistics(const char* firstLineFormat, const char* name, const VTFileStatistics& s) {
  if (s.numReads == 0 || s.numBytesReadFromDisk == 0) return;
  float missRatio = static_cast<float>(s.numMisses) / static_cast<float>(s.numReads);
  float buffered = static_cast<float>(s.numBytesCopiedFromBuffers) / static_cast<float>(s.numBytesReadFromDisk);
  if (name)
    FL_LOG(firstLineFormat, name, static_cast<unsigned long>(s.numReads), static_cast<unsigned long>(s.numMisses),
           100.0f * missRatio, 100.0f * (1.0f - missRatio));
  else
    FL_LOG(firstLineFormat, static_cast<unsigned long>(s.numReads), static_cast<unsigned long>(s.numMisses),
           100.0f * missRatio, 100.0f * (1.0f - missRatio));
  FL_LOG("Num bytes read from disk: %lu, Num bytes copied from buffers: %lu, buffered pct: %f",
         static_cast<unsigned long>(s.numBytesReadFromDisk), static_cast<unsigned long>(s.numBytesCopiedFromBuffers),
         100.0f * buffered);
}

}  // namespace

// ---- VTFileBuffer ----

namespace {

// Every module's check of a file opens a handle of its own, so handles come and go
// by the dozen per file: a thread keeps the blocks of closed handles' small buffers
// for its next ones instead of asking the allocator each time. Only filled bytes are
// ever read, so a block's old contents do not matter.
thread_local bool tSpareBlocksGone = false;
struct SpareBlocks {
  std::unique_ptr<uint8_t[]> blocks[VTFILE::kNumBuffers];
  int count = 0;
  SpareBlocks() = default;
  SpareBlocks(const SpareBlocks&) = delete;
  SpareBlocks& operator=(const SpareBlocks&) = delete;
  // A handle closed later in the thread's exit frees its blocks itself.
  ~SpareBlocks() { tSpareBlocksGone = true; }
};
thread_local SpareBlocks tSpareBlocks;

std::unique_ptr<uint8_t[]> TakeSmallBlock() {
  // The flag is tested before tSpareBlocks is touched. Being a plain bool, it can still be read
  // after the thread's exit has destroyed the array, when a late handle may ask for a block or
  // hand one back.
  if (!tSpareBlocksGone && tSpareBlocks.count > 0) return std::move(tSpareBlocks.blocks[--tSpareBlocks.count]);
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[VTFILE::kSmallBufferSize]);
}

void KeepSmallBlock(std::unique_ptr<uint8_t[]> block) {
  if (block && !tSpareBlocksGone && tSpareBlocks.count < VTFILE::kNumBuffers)
    tSpareBlocks.blocks[tSpareBlocks.count++] = std::move(block);
}

}  // namespace

VTFileBuffer::~VTFileBuffer() { release(); }

void VTFileBuffer::release() {
  // Every small buffer lives in a block of the full small size, whatever its own.
  if (data && bufferSize <= VTFILE::kSmallBufferSize) KeepSmallBlock(std::move(data));
  data.reset();
  bufferSize = 0;
  offset = 0;
  fillCount = bufferOffset = bufferCount = bufferTime = 0;
}

// Releasing first puts the old small block among the spares, where the next line can pick it up
// again. After a failed allocation bufferSize stays 0, which makes vtfread bypass this buffer.
bool VTFileBuffer::allocate(uint32_t size) {
  release();
  if (size <= VTFILE::kSmallBufferSize)
    data = TakeSmallBlock();
  else
    data.reset(new (std::nothrow) uint8_t[size]);  // only filled bytes are ever read
  bufferSize = data ? size : 0;
  offset = 0;
  fillCount = bufferOffset = bufferCount = bufferTime = 0;
  return data != nullptr;
}

void VTFileBuffer::clear() {
  // Only filled bytes are read, so the memory itself needs no wiping (a megabyte
  // for the large buffer).
  offset = 0;
  fillCount = bufferOffset = bufferCount = bufferTime = 0;
}

// The owner's counter serves as a clock that moves on with each use, so the lowest bufferTime
// marks the buffer left unused the longest. findReadBuffer evicts by it.
void VTFileBuffer::stamp() { bufferTime = owner ? ++owner->bufferClock : 0; }

// Describes a fill: newOffset is the file position of byte 0, newFillCount the bytes that arrived,
// and the last two the place and length of the part still to be handed out. The values are stored
// before they are checked, so after false the buffer must not be read.
bool VTFileBuffer::set(int64_t newOffset, uint32_t newFillCount, uint32_t newBufferOffset, uint32_t newBufferCount) {
  offset = newOffset;
  fillCount = newFillCount;
  bufferOffset = newBufferOffset;
  bufferCount = newBufferCount;
  stamp();
  if (fillCount > bufferSize || bufferCount > bufferSize) {
    FL_LOG("VTFileBuffer::set() fillCount (%lu) or bufferedCount (%lu) too large (%lu)",
           static_cast<unsigned long>(fillCount), static_cast<unsigned long>(bufferCount),
           static_cast<unsigned long>(bufferSize));
    dump();
    return false;
  }
  return true;
}

// Moves the readable window within bytes already loaded, without touching offset or fillCount. The
// end is summed in 64 bits so that two large 32-bit values cannot wrap round and pass the check.
bool VTFileBuffer::setOffsetAndCount(uint32_t newBufferOffset, uint32_t newBufferCount) {
  bufferOffset = newBufferOffset;
  bufferCount = newBufferCount;
  stamp();
  uint64_t end = static_cast<uint64_t>(bufferOffset) + bufferCount;
  if (bufferCount > bufferSize || end > bufferSize) {
    FL_LOG("VTFileBuffer::setOffsetAndCount() bufferedCount (%lu) or bufferedCount+offset (%lu) too large (%lu)",
           static_cast<unsigned long>(bufferCount), static_cast<unsigned long>(end),
           static_cast<unsigned long>(bufferSize));
    dump();
    return false;
  }
  return true;
}

// Copies from the front of the window and then moves the window on, so repeated calls deliver
// consecutive bytes. Nothing is copied when the request reaches beyond the window or the filled
// part.
bool VTFileBuffer::copyBytesAtOffset(void* destination, uint32_t n) {
  if (bufferCount < n || static_cast<uint64_t>(bufferOffset) + n > fillCount || bufferSize < n || !data) {
    FL_LOG("VTFileBuffer::copyBytesAtOffset() copy out of range!");
    dump();
    FL_LOG("Number of bytes requested was: %lu", static_cast<unsigned long>(n));
    return false;
  }
  memcpy(destination, data.get() + bufferOffset, n);
  return adjustBufferCountAndOffsetBy(n);
}

// Count and offset move by the same amount in opposite directions, so the window's end stays put:
// offset 100 and count 50 become 120 and 30 after 20 bytes, both ending at 150. copyBytesAtOffset
// has already checked that n does not exceed the count.
bool VTFileBuffer::adjustBufferCountAndOffsetBy(uint32_t n) {
  uint64_t oldEnd = static_cast<uint64_t>(bufferOffset) + bufferCount;
  bufferCount -= n;
  bufferOffset += n;
  stamp();
  if (bufferCount > bufferSize || oldEnd > bufferSize) {
    FL_LOG("VTFileBuffer::adjustBufferCountAndOffsetBy() bufferCount (%lu) or bufferCount+bufferOffset (%lu) too large (%lu)",
           static_cast<unsigned long>(bufferCount), static_cast<unsigned long>(oldEnd),
           static_cast<unsigned long>(bufferSize));
    dump();
    return false;
  }
  return true;
}

void VTFileBuffer::dump() const {
  std::lock_guard<std::recursive_mutex> guard(VTFileStatisticsLock());
  if (fillCount == 0) {
    FL_LOG("Buffer: empty");
    return;
  }
  FL_LOG("Buffer: represents offsets: %lld-%lld", static_cast<long long>(offset),
         static_cast<long long>(offset + fillCount));
  FL_LOG("      : fill count: %lu, buffer offset: %lu, buffer count: %lu, buffer size: %lu, buffer time: %lu",
         static_cast<unsigned long>(fillCount), static_cast<unsigned long>(bufferOffset),
         static_cast<unsigned long>(bufferCount), static_cast<unsigned long>(bufferSize),
         static_cast<unsigned long>(bufferTime));
}

// ---- VTFILE ----

VTFILE::VTFILE(FILE* stream, const std::string& path) : fptr(stream), name(path) {
  // The small buffers are made as reads need them: most files are opened for a few
  // reads of a header.
  for (auto& b : buffers) b.owner = this;
  ioLogging = FileLayer::SwitchOn(SKDebug::VTFILE_IO_LOGGING);
  readCacheMissesLogging = FileLayer::SwitchOn(SKDebug::VTFILE_READ_CACHE_MISSES_LOGGING);
  readCacheLogging = readCacheMissesLogging || FileLayer::SwitchOn(SKDebug::VTFILE_READ_CACHE_LOGGING);
}

// Without cache logging the handle's numbers are dropped and never reach the totals. vtfclose has
// already closed the stream and nulled fptr, so the fclose here serves handles deleted in another
// way.
VTFILE::~VTFILE() {
  if (readCacheLogging) {
    std::lock_guard<std::recursive_mutex> guard(VTFileStatisticsLock());
    AddTo(gTotals, stats);
    LogStatistics("Read cache statistics for: '%s', numReads: %lu, numMisses: %lu, miss pct: %f, hit pct: %f",
                  name.c_str(), stats);
  }
  if (fptr) fclose(fptr);
}

void VTFILE::dumpState() const {
  std::lock_guard<std::recursive_mutex> guard(VTFileStatisticsLock());
  FL_LOG("Name: '%s'", name.c_str());
  FL_LOG("filePosition: %lld nextReadPosition:%lld lastReadPosition:%lld", static_cast<long long>(filePosition),
         static_cast<long long>(nextReadPosition), static_cast<long long>(lastReadPosition));
  FL_LOG("numLargeLinearReads: %lu largeBufferMode:%d", static_cast<unsigned long>(numLargeLinearReads),
         largeBufferMode ? 1 : 0);
  for (const auto& b : buffers) b.dump();
  if (largeBuffer) {
    FL_LOG("largeBuffer info:");
    largeBuffer->dump();
  }
}

// Answers the buffer to use for nextReadPosition. With bufferCount above 0 its window starts
// exactly at that position; with 0 the caller has to fill it or go round it. Null means the
// buffer's own figures do not fit together, and vtfread gives up.
VTFileBuffer* VTFILE::findReadBuffer(uint32_t remaining) {
  const int64_t p = nextReadPosition;
  ++stats.numReads;
  if (largeBufferMode && largeBuffer) {
    VTFileBuffer& lb = *largeBuffer;
    if (lb.holds(p)) {
      // For a buffer that starts at 8192 with 4096 bytes filled, position 8200 gives an index of 8
      // and leaves 4088 bytes to read.
      uint32_t at = static_cast<uint32_t>(p - lb.offset);
      return lb.setOffsetAndCount(at, lb.fillCount - at) ? &lb : nullptr;
    }
    lb.clear();
    return &lb;
  }
  // Small buffers hold whole aligned blocks, so at most one holds a position; a
  // parse reads on in the block it read last, which is asked first.
  int best = -1;
  if (lastBuffer >= 0 && buffers[lastBuffer].holds(p)) best = lastBuffer;
  for (int i = 0; i < kNumBuffers && best < 0; ++i)
    if (buffers[i].holds(p)) best = i;
  if (best >= 0) {
    lastBuffer = best;
    VTFileBuffer& b = buffers[best];
    const uint32_t at = static_cast<uint32_t>(p - b.offset);
    return b.setOffsetAndCount(at, b.fillCount - at) ? &b : nullptr;
  }
  // Ten long direct reads since the last backward seek, write or truncation count as a linear pass
  // over the file, and one large buffer then takes over from the small ones. It is cleared before
  // reuse because vtfread would hand out anything still in its window.
  if (numLargeLinearReads >= 10) {
    if (largeBuffer) {
      largeBuffer->clear();
    } else {
      auto lb = std::unique_ptr<VTFileBuffer>(new (std::nothrow) VTFileBuffer);
      if (lb) {
        lb->owner = this;
        if (lb->allocate(kLargeBufferSize)) largeBuffer = std::move(lb);
      }
    }
    if (largeBuffer) {
      largeBufferMode = true;
      return largeBuffer.get();
    }
    // Without the large buffer the small ones carry on.
  }
  int pick = -1;
  for (int i = 0; i < kNumBuffers && pick < 0; ++i)
    if (buffers[i].isEmpty()) pick = i;
  if (pick < 0) {
    pick = 0;
    // With no empty buffer left, the one with the oldest stamp gives way.
    for (int i = 1; i < kNumBuffers; ++i)
      if (buffers[i].bufferTime < buffers[pick].bufferTime) pick = i;
    buffers[pick].clear();
  }
  // A buffer that cannot be made leaves the read to go straight to the caller. A
  // small file needs no more buffer than its own size.
  if (!buffers[pick].data) {
    struct stat st {};
    uint32_t size = kSmallBufferSize;
    // The size is rounded up to a multiple of 256: a file of 1000 bytes gets 1024, one of 257 gets
    // 512. The whole file then fits in the block that starts at 0.
    if (fptr && fstat(fileno(fptr), &st) == 0 && st.st_size > 0 && st.st_size < kSmallBufferSize)
      size = static_cast<uint32_t>(st.st_size + 255) / 256 * 256;
    buffers[pick].allocate(size);
  }
  lastBuffer = pick;
  ++stats.numMisses;
  if (readCacheMissesLogging) {
    std::lock_guard<std::recursive_mutex> guard(VTFileStatisticsLock());
    FL_LOG("\nRead miss on '%s', no buffer in range: %lld", name.c_str(), static_cast<long long>(p));
    FL_LOG("Available buffers are:");
    for (const auto& b : buffers) b.dump();
    FL_LOG("End of buffers, read request was for: %lu bytes, returning buffer[%ld]",
           static_cast<unsigned long>(remaining), static_cast<long>(pick));
  }
  return &buffers[pick];
}

// Reads at nextReadPosition without moving it; the caller advances it by the delivered count.
// False covers both an error and a file that ended early, and the two differ in that an error
// leaves delivered at 0 and is counted as an outside fault.
bool VTFILE::vtfread_lowlevel(void* destination, uint32_t n, uint32_t* delivered) {
  try {
    if (delivered) *delivered = 0;
    if (!fptr) {
      FL_LOG("VTFILE->fptr passed to VTFILE::vtfread_lowlevel() is NULL");
      return false;
    }
    if (!destination) {
      FL_LOG("Buffer passed to VTFILE::vtfread_lowlevel(%s) is NULL", name.c_str());
      return false;
    }
    if (ioLogging) FL_LOG("Read()ing %lu bytes from '%s'", static_cast<unsigned long>(n), name.c_str());
    const int fd = fileno(fptr);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t got = 0;
    // A slow device may deliver a request in pieces; only the end of the file stops us.
    while (got < n) {
      // pread names its offset, so the descriptor's own position plays no part and needs no seek
      // beforehand.
      ssize_t r = pread(fd, out + got, n - got, static_cast<off_t>(nextReadPosition + got));
      if (r < 0) {
        if (errno == EINTR) continue;
        FL_LOG("ERROR:read()ing from file %s, error was:%d", name.c_str(), errno);
        VTFileNoteOutsideFault();
        return false;
      }
      if (r == 0) break;
      got += static_cast<uint32_t>(r);
    }
    if (delivered) *delivered = got;
    filePosition = nextReadPosition + got;
    if (ioLogging) {
      if (got == n)
        FL_LOG("Read %lu bytes from \"%s\"", static_cast<unsigned long>(got), name.c_str());
      else
        FL_LOG("Not necessarily an error, but did fail reading %ld bytes, only read %ld bytes in \"%s\"",
               static_cast<long>(n), static_cast<long>(got), name.c_str());
    }
    return got == n;
  } catch (...) {
    FL_LOG("Unexpected exception in vtfread_lowlevel()");
    return false;
  }
}

// ---- Operations ----

namespace {
thread_local std::string tRedirectFrom, tRedirectTo;
}  // namespace

// The match is on the exact text of the path, so another spelling of the same file is not
// redirected. The answer may point into this thread's stored string and must not be kept across
// the next VTFileRedirectForThread call.
const char* VTFileRedirected(const char* path) {
  return path && !tRedirectFrom.empty() && tRedirectFrom == path ? tRedirectTo.c_str() : path;
}

// An empty target ends the redirection, since VTFileRedirected ignores an empty source path.
void VTFileRedirectForThread(const std::string& path, const std::string& to) {
  tRedirectFrom = to.empty() ? std::string() : path;
  tRedirectTo = to;
}

VTFILE* do_vtfopen(const char* path, const char* mode) {
  try {
    path = VTFileRedirected(path);
    // Close-on-exec: a child process must never inherit a photo's descriptor.
    std::string fullMode = std::string(mode) + "e";
    FILE* stream = fopen(path, fullMode.c_str());
    if (!stream) {
      FL_LOG("ERROR:opening '%s', errno is: %d", path, errno);
      return nullptr;
    }
    VTFILE* file = new (std::nothrow) VTFILE(stream, path);
    if (!file) {
      fclose(stream);
      return nullptr;
    }
    // Remembered because vtfwrite has to choose between write, which lands at the end of the file,
    // and pwrite at the handle's position.
    file->appendMode = strchr(mode, 'a') != nullptr;
    return file;
  } catch (...) {
    FL_LOG("Unexpected exception in do_vtfopen()");
    return nullptr;
  }
}

// With retry there are up to three attempts, half a second apart, so a failing open can block the
// thread for about a second. A file to be read that does not exist is given up at once, as waiting
// would be pointless.
VTFILE* vtfopen(const char* path, const char* mode, bool, bool retry) {
  if (!path || !mode) return nullptr;
  try {
    VTFILE* file = do_vtfopen(path, mode);
    if (file || !retry) return file;
    if (mode[0] == 'r' && !DiskUtils::PathExists(path)) return nullptr;
    for (int attempt = 2; attempt <= 3; ++attempt) {
      FL_LOG("Could not open \"%s\" for \"%s\" access.  Sleeping 500ms and trying again.", path, mode);
      FileLayer::SleepMs(500);
      file = do_vtfopen(path, mode);
      if (file) return file;
    }
    return nullptr;
  } catch (...) {
    FL_LOG("Unexpected exception in vtfopen()");
    return nullptr;
  }
}

void vtfclose(VTFILE* file) {
  if (!file) return;
  if (file->fptr) {
    // The stream is closed and fptr nulled before the delete, or the destructor would close it a
    // second time.
    fclose(file->fptr);
    file->fptr = nullptr;
  } else {
    FL_LOG("ERROR: vtfclose() called with VTFILE whose fptr is NULL.  Perhaps a double vtfclose() has occurred.");
  }
  delete file;
}

// True only when all n bytes arrived; otherwise delivered tells how many were copied before the
// end or the failure. Each round either copies from a window or fills a buffer, so a miss takes
// two rounds: the first loads the block, the second finds it and copies. A request may span
// several blocks this way.
bool vtfread(VTFILE* file, void* destination, uint32_t n, uint32_t* delivered) {
  if (delivered) *delivered = 0;
  if (!file) {
    FL_LOG("VTFILE passed to VTFILE::vtfread() is NULL");
    return false;
  }
  if (!file->fptr) {
    FL_LOG("VTFILE->fptr passed to VTFILE::vtfread() is NULL");
    return false;
  }
  if (!destination) {
    FL_LOG("Buffer passed to VTFILE::vtfread() on '%s' is NULL", file->name.c_str());
    return false;
  }
  try {
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t total = 0;
    while (total < n) {
      const uint32_t remaining = n - total;
      VTFileBuffer* buffer = file->findReadBuffer(remaining);
      if (!buffer) {
        file->dumpState();
        if (delivered) *delivered = total;
        return false;
      }
      if (buffer->bufferCount > 0) {
        uint32_t k = std::min(remaining, buffer->bufferCount);
        if (!buffer->copyBytesAtOffset(out + total, k)) {
          file->dumpState();
          if (delivered) *delivered = total;
          return false;
        }
        file->nextReadPosition += k;
        total += k;
        file->stats.numBytesCopiedFromBuffers += k;
        continue;
      }
      file->lastReadPosition = file->nextReadPosition;
      // This also catches a buffer that could not be allocated: its size is 0, so the request is
      // larger and the division further down is not reached with a zero.
      if (remaining > buffer->bufferSize) {
        // Long reads go straight to the caller's memory.
        uint32_t got = 0;
        bool all = file->vtfread_lowlevel(out + total, remaining, &got);
        file->nextReadPosition += got;
        file->stats.numBytesReadFromDisk += got;
        if (file->nextReadPosition >= file->lastReadPosition) ++file->numLargeLinearReads;
        total += got;
        if (delivered) *delivered = total;
        return all;
      }
      // A small buffer holds a whole aligned block, so the scattered reads of a
      // header parse share one fill instead of each starting its own.
      const bool small = buffer != file->largeBuffer.get();
      // Rounds the position down to a multiple of the buffer size. With a buffer of 4096 and
      // position 5000, start is 4096 and skip 904; a full fill leaves 3192 bytes in the window.
      // The large buffer starts at the position itself, with skip 0.
      const int64_t start = small ? file->nextReadPosition / buffer->bufferSize * buffer->bufferSize
                                  : file->nextReadPosition;
      const uint32_t skip = static_cast<uint32_t>(file->nextReadPosition - start);
      uint32_t got = 0;
      const int64_t logical = file->nextReadPosition;
      // vtfread_lowlevel reads at nextReadPosition, so that is moved to the block's start for the
      // call and then put back. Its result is ignored because a short fill at the end of the file
      // is still useful; got decides.
      file->nextReadPosition = start;
      file->vtfread_lowlevel(buffer->data.get(), buffer->bufferSize, &got);
      file->nextReadPosition = logical;
      // Nothing arrived at or beyond the wanted position: it lies at or past the end of the file,
      // or the read failed. Clearing leaves the buffer free for the next read.
      if (got <= skip) {
        buffer->clear();
        if (delivered) *delivered = total;
        return false;
      }
      if (!buffer->set(start, got, skip, got - skip)) {
        file->dumpState();
        if (delivered) *delivered = total;
        return false;
      }
      file->stats.numBytesReadFromDisk += buffer->bufferSize;
    }
    if (delivered) *delivered = total;
    return true;
  } catch (...) {
    FL_LOG("Unexpected exception in vtfread()");
    return false;
  }
}

namespace {

// Drops the contents but keeps the memory for later reads. Without it, a read after a write or
// truncation could deliver bytes the file no longer has.
void ForgetReadCache(VTFILE* file) {
  for (auto& b : file->buffers)
    if (!b.isEmpty()) b.clear();
  if (file->largeBuffer && !file->largeBuffer->isEmpty()) file->largeBuffer->clear();
  file->numLargeLinearReads = 0;
  file->largeBufferMode = false;
}

}  // namespace

// Partial writes are carried on until n bytes are out or an error stops them. The position moves
// by what was really written, even on failure, so it matches the file.
bool vtfwrite(VTFILE* file, const void* source, uint32_t n, uint32_t* written) {
  if (written) *written = 0;
  if (!file || !file->fptr || (!source && n > 0)) return false;
  try {
    ForgetReadCache(file);
    const int fd = fileno(file->fptr);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint32_t done = 0;
    int error = 0;
    while (done < n) {
      ssize_t w = file->appendMode ? write(fd, in + done, n - done)
                                   : pwrite(fd, in + done, n - done, static_cast<off_t>(file->nextReadPosition + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      // A write that accepts nothing sets no errno, so one is supplied, and leaving the loop keeps
      // it from spinning forever.
      if (w == 0) {
        error = EIO;
        break;
      }
      done += static_cast<uint32_t>(w);
    }
    if (file->appendMode) {
      // In append mode the kernel chooses where the bytes go, so the new position is asked for
      // instead of computed.
      off_t end = lseek(fd, 0, SEEK_END);
      if (end >= 0) file->nextReadPosition = end;
    } else {
      file->nextReadPosition += done;
    }
    file->filePosition = file->nextReadPosition;
    if (written) *written = done;
    if (done != n) {
      FL_LOG("ERROR:could not write %lu bytes, wrote only %lu bytes in \"%s\", errno is %d",
             static_cast<unsigned long>(n), static_cast<unsigned long>(done), file->name.c_str(), error);
      return false;
    }
    return true;
  } catch (...) {
    FL_LOG("Unexpected exception in vtfwrite()");
    return false;
  }
}

bool vtfseek(VTFILE* file, int64_t offset, int whence) {
  if (!file || !file->fptr) return false;
  try {
    file->lastReadPosition = file->nextReadPosition;
    // A relative seek is turned into an absolute one on nextReadPosition, as the descriptor's own
    // offset does not follow the reads. A sum that overflows becomes -1, which lseek then refuses
    // like other negative positions.
    if (whence == SEEK_CUR) {
      if (__builtin_add_overflow(file->nextReadPosition, offset, &offset)) offset = -1;
      whence = SEEK_SET;
    }
    off_t result = -1;
    // Reads and writes name their offset (pread, pwrite), so a set position needs no
    // system call; only the end of the file must be asked for.
    if (whence == SEEK_SET && offset >= 0) result = static_cast<off_t>(offset);
    else if (whence == SEEK_SET || whence == SEEK_END) result = lseek(fileno(file->fptr), static_cast<off_t>(offset), whence);
    else errno = EINVAL;
    if (result < 0) {
      FL_LOG("ERROR:could not seek to offset %lld, whence %d in \"%s\", errno is %d", static_cast<long long>(offset),
             whence, file->name.c_str(), errno);
      // The position stays put: a writer that ignores the failure must not land at 0.
      return false;
    }
    file->filePosition = file->nextReadPosition = result;
    // Going back, say from 9000 to 100, ends the linear pass and returns to the small buffers; a
    // seek forward keeps the count and the mode. The large buffer's memory stays for a later pass.
    if (file->nextReadPosition < file->lastReadPosition) {
      file->numLargeLinearReads = 0;
      file->largeBufferMode = false;
    }
    return true;
  } catch (...) {
    FL_LOG("Unexpected exception in vtfseek()");
    return false;
  }
}

bool vtftell(VTFILE* file, int64_t* position) {
  if (!file || !file->fptr || !position) return false;
  *position = file->nextReadPosition;
  return true;
}

// fsync is enough by itself: vtfwrite goes to the descriptor, so no written bytes wait in the FILE
// stream.
bool vtfflush(VTFILE* file) {
  if (!file || !file->fptr) return false;
  try {
    return fsync(fileno(file->fptr)) == 0;
  } catch (...) {
    FL_LOG("Unexpected exception in vtfflush()");
    return false;
  }
}

// Cuts or extends the file at the current position, so callers seek to the wanted length first.
bool vtftruncate(VTFILE* file) {
  if (!file || !file->fptr) return false;
  ForgetReadCache(file);
  return ftruncate(fileno(file->fptr), static_cast<off_t>(file->nextReadPosition)) == 0;
}

// Overwrites count bytes from offset in blocks of at most 1048576: 2500000 bytes take two full
// blocks and one of 402848. Offset 0 is refused, and afterwards the position lies just behind the
// zeros.
bool vtfwritezeros(VTFILE* file, uint64_t offset, uint32_t count) {
  if (!file || offset == 0 || count == 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  const uint32_t blockSize = std::min<uint32_t>(count, 1048576);
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[blockSize]());
  if (!zeros) return false;
  if (!vtfseek(file, static_cast<int64_t>(offset), SEEK_SET)) return false;
  while (count > 0) {
    uint32_t n = std::min(count, blockSize);
    if (!vtfwrite(file, zeros.get(), n)) return false;
    count -= n;
  }
  return true;
}

namespace {

bool WriteFormatted(VTFILE* file, const char* format, va_list args) {
  constexpr size_t kScratch = 1048576;
  std::unique_ptr<char[]> scratch(new (std::nothrow) char[kScratch]);
  if (!scratch) return false;
  int n = vsnprintf(scratch.get(), kScratch, format, args);
  if (n <= 0) return false;
  // vsnprintf answers the length the whole text would need, which can exceed the scratch block;
  // the cap keeps the write within the characters really stored, without the closing zero. Empty
  // output has already returned false above.
  uint32_t length = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(n), kScratch - 1));
  return vtfwrite(file, scratch.get(), length);
}

}  // namespace

bool vtfprintf(VTFILE* file, const char* format, ...) {
  if (!file || !format) return false;
  va_list args;
  va_start(args, format);
  bool ok = WriteFormatted(file, format, args);
  va_end(args);
  return ok;
}

bool vtfputs(VTFILE* file, const char* text) {
  if (!file || !text) return false;
  // Passing the text as an argument to %s keeps percent signs in it from being read as format
  // directives.
  return vtfprintf(file, "%s", text);
}

bool VTFileGetSize(const char* path, int64_t* size) {
  if (!path || !size) return false;
  return DiskUtils::GetFileSizesAndDates(path, nullptr, nullptr, size, nullptr);
}

bool VTFileTruncate(const char* path, int64_t length) {
  if (!path || length < 0) return false;
  return truncate(path, static_cast<off_t>(length)) == 0;
}

void VTFileDumpStatistics() {
  if (!FileLayer::SwitchOn(SKDebug::VTFILE_READ_CACHE_LOGGING)) return;
  std::lock_guard<std::recursive_mutex> guard(VTFileStatisticsLock());
  LogStatistics("Overall read cache statistics numReads: %lu, numMisses: %lu, miss pct: %f, hit pct: %f", nullptr,
                gTotals);
}

VTFileStatistics VTFileGetTotalStatistics() {
  std::lock_guard<std::recursive_mutex> guard(VTFileStatisticsLock());
  return gTotals;
}

void VTFileResetTotalStatisticsForTesting() {
  std::lock_guard<std::recursive_mutex> guard(VTFileStatisticsLock());
  gTotals = VTFileStatistics{};
}

namespace {
std::atomic<uint64_t> gOutsideFaults{0};
}  // namespace

// Relaxed order suffices because the counter stands alone: no other data is published through it,
// and only the number itself matters.
void VTFileNoteOutsideFault() { gOutsideFaults.fetch_add(1, std::memory_order_relaxed); }

uint64_t VTFileOutsideFaults() { return gOutsideFaults.load(std::memory_order_relaxed); }
