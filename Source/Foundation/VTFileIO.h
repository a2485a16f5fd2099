// Buffered file I/O: the handle through which image readers and writers read,
// position and write files with 64-bit positions and a small read cache.
// A handle belongs to one thread at a time; different handles may be used on
// different threads at once. Nothing here throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class VTFILE;

// One read buffer of a handle. Only VTFILE uses it.
class VTFileBuffer {
 public:
  VTFileBuffer() = default;
  virtual ~VTFileBuffer();
  VTFileBuffer(const VTFileBuffer&) = delete;
  VTFileBuffer& operator=(const VTFileBuffer&) = delete;

  // False when the memory cannot be had.
  bool allocate(uint32_t size);
  void clear();
  // Gives the memory up (a small buffer's block to the thread's spares).
  void release();
  // Each of these answers false (logged, with a dump) when the counts are inconsistent.
  bool set(int64_t offset, uint32_t fillCount, uint32_t bufferOffset, uint32_t bufferCount);
  bool setOffsetAndCount(uint32_t bufferOffset, uint32_t bufferCount);
  bool copyBytesAtOffset(void* destination, uint32_t n);
  bool adjustBufferCountAndOffsetBy(uint32_t n);
  void dump() const;

  bool isEmpty() const { return fillCount == 0; }
  bool holds(int64_t p) const { return fillCount > 0 && offset <= p && p < offset + fillCount; }

  std::unique_ptr<uint8_t[]> data;
  uint32_t bufferSize = 0;
  int64_t offset = 0;
  uint32_t fillCount = 0;
  uint32_t bufferOffset = 0;
  uint32_t bufferCount = 0;
  uint32_t bufferTime = 0;
  VTFILE* owner = nullptr;

 private:
  void stamp();
};

// Counters of a handle's read cache.
struct VTFileStatistics {
  uint32_t numReads = 0;
  uint32_t numMisses = 0;
  uint32_t numBytesReadFromDisk = 0;
  uint32_t numBytesCopiedFromBuffers = 0;
};

// An open file. Made only by vtfopen, destroyed only by vtfclose.
// The handle keeps one logical position: reads continue from it, writes land at
// it, and after a write it is where the write ended.
class VTFILE {
 public:
  static constexpr int kNumBuffers = 10;
  static constexpr uint32_t kSmallBufferSize = 4096;
  static constexpr uint32_t kLargeBufferSize = 1048576;

  virtual ~VTFILE();
  VTFILE(const VTFILE&) = delete;
  VTFILE& operator=(const VTFILE&) = delete;

  // One read of up to n bytes at the logical position into `destination`; true only
  // when all n arrived. *delivered gets the bytes read (0 on an error).
  bool vtfread_lowlevel(void* destination, uint32_t n, uint32_t* delivered);
  void dumpState() const;
  // The buffer that serves the logical position (possibly empty, to be filled);
  // null when a buffer's counts are inconsistent.
  VTFileBuffer* findReadBuffer(uint32_t remaining);

  const VTFileStatistics& statistics() const { return stats; }
  bool isLargeBufferMode() const { return largeBufferMode; }
  uint32_t largeLinearReads() const { return numLargeLinearReads; }
  int descriptor() const { return fptr ? fileno(fptr) : -1; }

  FILE* fptr = nullptr;
  int64_t filePosition = 0;
  int64_t nextReadPosition = 0;
  int64_t lastReadPosition = 0;
  uint32_t numLargeLinearReads = 0;
  bool largeBufferMode = false;
  VTFileBuffer buffers[kNumBuffers];
  std::unique_ptr<VTFileBuffer> largeBuffer;
  std::string name;
  bool ioLogging = false;
  bool readCacheLogging = false;
  bool readCacheMissesLogging = false;
  bool appendMode = false;
  uint32_t bufferClock = 0;
  int lastBuffer = -1;  // the small buffer that served the last read
  VTFileStatistics stats;

 private:
  VTFILE(FILE* stream, const std::string& path);
  friend VTFILE* do_vtfopen(const char* path, const char* mode);
  friend class VTFileBuffer;
};

// Opens `path` with an fopen mode ("rb", "r+b", "r+", "wb", "w", "w+"). With
// `retry`, a busy or unwritable file is tried three times, 500 ms apart; a missing
// file opened for reading fails at once. Null on failure (logged).
VTFILE* vtfopen(const char* path, const char* mode, bool unused = false, bool retry = true);
VTFILE* do_vtfopen(const char* path, const char* mode);
// Closes and destroys the handle; a null handle does nothing.
void vtfclose(VTFILE* file);
// Reads n bytes at the logical position; false when fewer than n arrived, with
// *delivered telling how many did.
bool vtfread(VTFILE* file, void* destination, uint32_t n, uint32_t* delivered = nullptr);
// Writes n bytes at the logical position; false unless all were written.
bool vtfwrite(VTFILE* file, const void* source, uint32_t n, uint32_t* written = nullptr);
// whence 0 from the start, 1 from the logical position, 2 from the end. On failure
// the position is left where it was.
bool vtfseek(VTFILE* file, int64_t offset, int whence);
// The logical position.
bool vtftell(VTFILE* file, int64_t* position);
// fsync of the file; false when that failed.
bool vtfflush(VTFILE* file);
// Cuts the file at the logical position.
bool vtftruncate(VTFILE* file);
// Writes `count` zero bytes at `offset`; false without writing when either is 0.
bool vtfwritezeros(VTFILE* file, uint64_t offset, uint32_t count);
// Formatted text (at most 1,048,575 bytes) at the logical position; false when
// nothing was written.
bool vtfprintf(VTFILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool vtfputs(VTFILE* file, const char* text);

// While set, this thread's vtfopen, VTFileGetSize and DiskUtils::GetFileSizesAndDates
// of `path` reach `to` instead: a writer reads its private work copy under the
// photo's own name. An empty `to` clears it.
void VTFileRedirectForThread(const std::string& path, const std::string& to);
// The path those calls reach for `path`.
const char* VTFileRedirected(const char* path);

// Data size of the file at `path`; false when it cannot be examined.
bool VTFileGetSize(const char* path, int64_t* size);
// Truncates (or extends with zeros) the file at `path` to `length`.
bool VTFileTruncate(const char* path, int64_t length);
// Logs the process-wide read-cache totals when read-cache logging is on.
void VTFileDumpStatistics();

// Reads that failed for a cause outside the file's bytes (an I/O error, a reader's
// helper program that did not start or answer): a count that only grows, so a
// caller can tell whether a verdict on a file read meanwhile may be the file's own.
void VTFileNoteOutsideFault();
uint64_t VTFileOutsideFaults();
// The process-wide totals (of handles that had read-cache logging on).
VTFileStatistics VTFileGetTotalStatistics();
