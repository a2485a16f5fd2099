// LibRaw's open of a raw file under a time and cancel budget, with the sanity checks
// every caller needs, and the header probe that sizes a file without decoding it.
// Shared by the system raw decoder and by skarda-raw-probe, the small program in
// which the decoder has headers parsed apart from itself.
#pragma once

#include <fcntl.h>
#include <libraw/libraw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>

#include "KIV/Formats/KIVSystemRaw.h"
#include "KIV/KIVBitmapBase.h"

// Set by libgomp when LibRaw was built with OpenMP: an exception must not leave a
// parallel region.
extern "C" int omp_in_parallel() __attribute__((weak));

namespace kivraw {

// LibRaw reports damaged data on stderr by default; the caller sees its status.
inline void QuietData(void*, const char*, const int) {}
inline void QuietMemory(void*, const char*, const char*) {}

inline std::atomic<int64_t> gBudgetMilliseconds{int64_t(kKIVMacRawDecodeSeconds) * 1000};
// Raised to stop every decode under way (the program quits).
inline std::atomic<uint64_t> gCancelEpoch{0};


// The time and cancel budget of one probe or decode, shared by its opens and steps.
// Made on entry, so that a cancel also reaches a call still waiting for the decoder
// lock; the time counts from the start of the work.
struct Budget {
  uint64_t epoch = gCancelEpoch.load();
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  void Start() { deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gBudgetMilliseconds.load()); }
  bool Spent() const { return gCancelEpoch.load() != epoch || std::chrono::steady_clock::now() >= deadline; }
};

// A damaged header can send LibRaw's parsers round a loop of reads past the end of
// the file for as long as a 32-bit count lasts. No camera's header needs this many.
constexpr int kMaxReadsPastEnd = 4096;

// The file under LibRaw's stream. Its parsers seek and read a few bytes at a time
// all over a header; the standard file buffer drops what it holds at every seek, so
// each small read cost a seek and a read call. This buffer keeps its 16 KiB across
// seeks, fills them with pread, and answers reads past the size at open without a call.
// The decoder of a thread keeps one for all its opens (see Decoder).
class PreadFileBuffer final : public std::streambuf {
 public:
  PreadFileBuffer() { setg(buffer_, buffer_, buffer_); }
  ~PreadFileBuffer() override { Close(); }
  PreadFileBuffer(const PreadFileBuffer&) = delete;
  PreadFileBuffer& operator=(const PreadFileBuffer&) = delete;
  bool Open(const char* path) {
    Close();
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = st.st_size;
    return fd_ >= 0;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    Empty(0);
  }
  bool IsOpen() const { return fd_ >= 0; }
  int64_t Size() const { return size_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr() || Fill(Position())) return traits_type::to_int_type(*gptr());
    return traits_type::eof();
  }
  std::streamsize xsgetn(char* out, std::streamsize count) override {
    std::streamsize done = 0;
    while (done < count) {
      const std::streamsize ready = egptr() - gptr();
      if (ready > 0) {
        const std::streamsize take = std::min(ready, count - done);
        std::memcpy(out + done, gptr(), size_t(take));
        gbump(int(take));
        done += take;
      } else if (count - done >= kBufferSize) {
        // A large read goes straight into the caller's memory.
        const int64_t at = Position();
        const ssize_t got = Read(out + done, size_t(count - done), at);
        if (got <= 0) break;
        done += got;
        Empty(at + got);
      } else if (!Fill(Position())) {
        break;
      }
    }
    return done;
  }
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    const int64_t base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? Position() : size_;
    const int64_t target = base + int64_t(offset);
    if (target < 0) return pos_type(off_type(-1));
    if (target >= start_ && target - start_ <= egptr() - eback())
      setg(eback(), eback() + (target - start_), egptr());
    else
      Empty(target);
    return pos_type(off_type(target));
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }

 private:
  static constexpr std::streamsize kBufferSize = 16 << 10;

  int64_t Position() const { return start_ + (gptr() - eback()); }
  void Empty(int64_t at) {
    start_ = at;
    setg(buffer_, buffer_, buffer_);
  }
  ssize_t Read(char* out, size_t count, int64_t at) const {
    if (at >= size_) return 0;
    ssize_t got;
    do got = ::pread(fd_, out, count, off_t(at));
    while (got < 0 && errno == EINTR);
    return got;
  }
  // The block around `at`, from a 4-KiB boundary: parsers often step back a little.
  bool Fill(int64_t at) {
    const int64_t from = at & ~int64_t(4095);
    const ssize_t got = Read(buffer_, size_t(kBufferSize), from);
    if (got <= at - from) {
      Empty(at);
      return false;
    }
    start_ = from;
    setg(buffer_, buffer_ + (at - from), buffer_ + got);
    return true;
  }

  int fd_ = -1;
  int64_t size_ = 0;
  int64_t start_ = 0;
  char buffer_[kBufferSize];
};

// The file as LibRaw reads it, ended (as a cancel, which LibRaw answers with a
// status) once the budget is spent, and during the open once the header's parse
// keeps reading past the end of the file. The clock is read every 64th call.
class BudgetedStream final : public LibRaw_file_datastream {
 public:
  // Reads through `spare`'s buffer (a new one when there is none), which goes back
  // there, closed, with the stream.
  BudgetedStream(const char* path, const Budget& budget, LibRaw& raw, std::unique_ptr<PreadFileBuffer>& spare)
      : LibRaw_file_datastream(""), budget_(budget), raw_(raw), spare_(spare) {
    std::unique_ptr<PreadFileBuffer> buffer = spare ? std::move(spare) : std::make_unique<PreadFileBuffer>();
    if (!buffer->Open(path)) {
      buffer->Close();
      spare = std::move(buffer);
      return;
    }
    filename = path;
    _fsize = buffer->Size();
    f.reset(buffer.release());
  }
  ~BudgetedStream() override {
    if (!f.get()) return;
    spare_.reset(static_cast<PreadFileBuffer*>(f.release()));
    spare_->Close();
  }
  BudgetedStream(const BudgetedStream&) = delete;
  BudgetedStream& operator=(const BudgetedStream&) = delete;
  void SetParsing(bool parsing) { parsing_ = parsing; }

  int read(void* destination, size_t size, size_t count) override {
    Check(63);
    const int got = LibRaw_file_datastream::read(destination, size, count);
    if (got >= 0 && size_t(got) < count) PastEnd();
    return got;
  }
  int seek(INT64 offset, int whence) override {
    Check(63);
    return LibRaw_file_datastream::seek(offset, whence);
  }
  int get_char() override {
    Check(1023);
    const int c = LibRaw_file_datastream::get_char();
    if (c < 0) PastEnd();
    return c;
  }
  char* gets(char* destination, int size) override {
    Check(63);
    return LibRaw_file_datastream::gets(destination, size);
  }
  int scanf_one(const char* format, void* value) override {
    Check(63);
    return LibRaw_file_datastream::scanf_one(format, value);
  }

 private:
  void Check(uint32_t every) {
    if ((++calls_ & every) == 0 && budget_.Spent()) Stop(LIBRAW_EXCEPTION_CANCELLED_BY_CALLBACK);
  }
  void PastEnd() {
    if (parsing_ && ++pastEnd_ > kMaxReadsPastEnd) Stop(LIBRAW_EXCEPTION_IO_CORRUPT);
  }
  // Inside a parallel region only LibRaw's own cancel flag may end the work.
  void Stop(LibRaw_exceptions why) {
    raw_.setCancelFlag();
    if (!(omp_in_parallel && omp_in_parallel())) throw why;
  }

  const Budget& budget_;
  LibRaw& raw_;
  std::unique_ptr<PreadFileBuffer>& spare_;
  bool parsing_ = false;
  int pastEnd_ = 0;
  uint32_t calls_ = 0;
};

inline int Progress(void* budget, LibRaw_progress, int, int) { return static_cast<const Budget*>(budget)->Spent() ? 1 : 0; }

// LibRaw with the place of the sensor data that its open found, which the sanity
// checks compare with the file's size; each open reads through a budgeted stream.
class Decoder : public LibRaw {
 public:
  Decoder() : LibRaw(LIBRAW_OPTIONS_NONE) {
    set_dataerror_handler(QuietData, nullptr);
    set_memerror_handler(QuietMemory, nullptr);
  }
  ~Decoder() override {
    // LibRaw still refers to the stream until it is recycled.
    recycle();
  }
  int64_t DataOffset() const { return libraw_internal_data.unpacker_data.data_offset; }
  int64_t DataSize() const { return libraw_internal_data.unpacker_data.data_size; }
  // The budget of the work from now until Release.
  void Take(Budget& budget) {
    budget.Start();
    budget_ = &budget;
    set_progress_handler(Progress, &budget);
    clearCancelFlag();
  }
  void Release() {
    recycle();
    stream_.reset();
    set_progress_handler(nullptr, nullptr);
    budget_ = nullptr;
  }
  int OpenBudgeted(const std::string& path) {
    recycle();
    clearCancelFlag();
    stream_.reset();
    stream_ = std::make_unique<BudgetedStream>(path.c_str(), *budget_, *this, spareBuffer_);
    if (!stream_->valid()) return LIBRAW_IO_ERROR;
    stream_->SetParsing(true);
    const int status = open_datastream(stream_.get());
    stream_->SetParsing(false);
    return status;
  }

 private:
  const Budget* budget_ = nullptr;
  // The 16 KiB file buffer between opens; the stream (destroyed first) puts it back.
  std::unique_ptr<PreadFileBuffer> spareBuffer_;
  std::unique_ptr<BudgetedStream> stream_;
};

// One LibRaw per thread: its objects share nothing, so the cache's workers probe and
// decode side by side; each takes three quarters of a megabyte to set up and is kept
// for the thread's life, as the modules ask about every raw file they describe. It
// lives on the heap: as a thread_local object its 750 KB would be in every thread's
// static TLS, zeroed at each thread start, also in threads that never read a raw.
class DecoderLease {
 public:
  explicit DecoderLease(Budget& budget) : raw_(Own()) { raw_.Take(budget); }
  ~DecoderLease() { raw_.Release(); }
  DecoderLease(const DecoderLease&) = delete;
  DecoderLease& operator=(const DecoderLease&) = delete;
  Decoder& operator*() { return raw_; }
  Decoder* operator->() { return &raw_; }

 private:
  static Decoder& Own() {
    thread_local std::unique_ptr<Decoder> decoder;
    if (!decoder) decoder = std::make_unique<Decoder>();
    return *decoder;
  }
  Decoder& raw_;
};

// Output as the sensor lies (the modules turn images by the record's rotation), 8
// bits, the camera's own white balance.
void SetOutput(LibRaw& raw, bool half);

enum class Outcome { kDecodes, kCameraRefused, kFileFault };

// The output size of a full decode, read without decoding. Leaves `raw` needing a
// fresh open before it can unpack.
bool OutputSize(LibRaw& raw, int32_t* width, int32_t* height);

struct Window {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// LibRaw keeps a few margin pixels that the camera's own image size leaves out; the
// camera's size, centred, is the picture the camera and its previews show.
Window CameraWindow(int32_t outW, int32_t outH, int32_t declaredW, int32_t declaredH);

// Opens the file, with the sanity checks every caller needs: a header LibRaw cannot
// size answers as an unsupported camera, missing sensor data as a short file.
int Open(Decoder& raw, const std::string& path);

// The header's parse and the sanity checks tell a short or damaged file; the sensor
// data is not unpacked, so a probe costs a read of the header, not of the file.
Outcome Probe(Budget& budget, const std::string& path, int32_t declaredW, int32_t declaredH, int32_t* width,
              int32_t* height);

// What the probe program is asked (followed by the path's bytes) and answers.
struct ProbeRequest {
  int64_t budgetMilliseconds = 0;
  int32_t declaredW = 0, declaredH = 0;
  uint32_t pathBytes = 0;
};
struct ProbeAnswer {
  int32_t outcome = int32_t(Outcome::kFileFault);
  int32_t width = 0, height = 0;
};
// No path this long names a file.
inline constexpr uint32_t kMaxProbePathBytes = 1 << 16;

}  // namespace kivraw
