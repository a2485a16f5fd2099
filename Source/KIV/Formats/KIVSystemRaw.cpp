#include "KIV/Formats/KIVSystemRaw.h"

#include <fcntl.h>
#include <libraw/libraw.h>
#include <strings.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <boost/thread/recursive_mutex.hpp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <utility>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/CColorManagement.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatus.h"
#include "Settings/PreferencesNative.h"

namespace {

// Process-wide state, alive until exit. The cache locks are taken alone and never
// around a LibRaw call.
std::recursive_mutex& VersionLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::recursive_mutex& SizeCacheLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::recursive_mutex& BlacklistLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::unordered_map<std::string, std::pair<int32_t, int32_t>>& SizeCache() {
  static std::unordered_map<std::string, std::pair<int32_t, int32_t>> cache(100);
  return cache;
}
std::unordered_map<std::string, uint8_t>& Blacklist() {
  static std::unordered_map<std::string, uint8_t> blacklist(100);
  return blacklist;
}

bool gVersionLookedUp = false;
bool gDecoderPresent = false;
uint16_t gVersion = 0;

// LibRaw reports damaged data on stderr by default; the caller sees its status.
void QuietData(void*, const char*, const int) {}
void QuietMemory(void*, const char*, const char*) {}

std::atomic<int64_t> gBudgetMilliseconds{int64_t(kKIVMacRawDecodeSeconds) * 1000};
// Raised to stop every decode under way (the program quits).
std::atomic<uint64_t> gCancelEpoch{0};

// Set by libgomp when LibRaw was built with OpenMP: an exception must not leave a
// parallel region.
extern "C" int omp_in_parallel() __attribute__((weak));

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

int Progress(void* budget, LibRaw_progress, int, int) { return static_cast<const Budget*>(budget)->Spent() ? 1 : 0; }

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
void SetOutput(LibRaw& raw, bool half) {
  libraw_output_params_t& p = raw.imgdata.params;
  p.user_flip = 0;
  p.output_bps = 8;
  p.use_camera_wb = 1;
  p.output_color = 1;  // sRGB
  p.half_size = half ? 1 : 0;
  p.max_raw_memory_mb = kKIVMacRawMaxRawMemoryMB;
}

enum class Outcome { kDecodes, kCameraRefused, kFileFault };

// Statuses that say LibRaw has no decoder for the camera, as opposed to a damaged,
// short or unreadable file.
Outcome Classify(int status) {
  switch (status) {
    case LIBRAW_SUCCESS:
      return Outcome::kDecodes;
    case LIBRAW_UNSPECIFIED_ERROR:
    case LIBRAW_FILE_UNSUPPORTED:
    case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE:
    case LIBRAW_NOT_IMPLEMENTED:
      return Outcome::kCameraRefused;
    default:
      return Outcome::kFileFault;
  }
}

// Sizes straight from the file's header, checked before LibRaw allocates for them.
bool RawSizeSane(const LibRaw& raw) {
  const libraw_image_sizes_t& s = raw.imgdata.sizes;
  if (s.raw_width == 0 || s.raw_height == 0 || s.width == 0 || s.height == 0) return false;
  return uint64_t(s.raw_width) * s.raw_height <= kKIVMacRawMaxRawPixels;
}

// LibRaw fills what a short file lacks with zeros and calls the unpack a success, so
// a file cut off after its previews would "decode" to black. The sensor data must
// start inside the file, end inside it when its length is known, and the bytes from
// its start on must give every sensor pixel at least one bit.
bool SensorDataPresent(const Decoder& raw, int64_t fileSize) {
  const int64_t offset = raw.DataOffset(), length = raw.DataSize();
  if (offset <= 0 || offset >= fileSize || length < 0) return false;
  if (length > 0 && length > fileSize - offset) return false;
  const uint64_t pixels = uint64_t(raw.imgdata.sizes.raw_width) * raw.imgdata.sizes.raw_height;
  return uint64_t(fileSize - offset) * 8 >= pixels;
}

// The output size of a full decode, read without decoding. Leaves `raw` needing a
// fresh open before it can unpack.
bool OutputSize(LibRaw& raw, int32_t* width, int32_t* height) {
  if (raw.adjust_sizes_info_only() != LIBRAW_SUCCESS) return false;
  *width = raw.imgdata.sizes.iwidth;
  *height = raw.imgdata.sizes.iheight;
  return *width > 0 && *height > 0 && *width <= kKIVMaxBitmapSide && *height <= kKIVMaxBitmapSide;
}

struct Window {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// LibRaw keeps a few margin pixels that the camera's own image size leaves out; the
// camera's size, centred, is the picture the camera and its previews show.
Window CameraWindow(int32_t outW, int32_t outH, int32_t declaredW, int32_t declaredH) {
  if (declaredW > 0 && declaredH > 0 && declaredW <= outW && declaredH <= outH &&
      int64_t(declaredW) * 16 >= int64_t(outW) * 15 && int64_t(declaredH) * 16 >= int64_t(outH) * 15)
    return {(outW - declaredW) / 2, (outH - declaredH) / 2, declaredW, declaredH};
  return {0, 0, outW, outH};
}

// Opens the file, with the sanity checks every caller needs: a header LibRaw cannot
// size answers as an unsupported camera, missing sensor data as a short file.
int Open(Decoder& raw, const std::string& path) {
  int64_t fileSize = 0;
  if (!VTFileGetSize(path.c_str(), &fileSize)) return ENOENT;
  const int status = raw.OpenBudgeted(path);
  if (status != LIBRAW_SUCCESS) return status;
  if (!RawSizeSane(raw)) return LIBRAW_FILE_UNSUPPORTED;
  return SensorDataPresent(raw, fileSize) ? LIBRAW_SUCCESS : LIBRAW_IO_ERROR;
}

// A file cut off before its sensor data, told without LibRaw's parse of the whole
// header: the open's checks ask for a bit of data per sensor pixel, and the image
// the header describes has at most twice the sensor's pixels (Fuji's turned sensors).
bool TooShortForImage(int64_t fileSize, int32_t imageW, int32_t imageH) {
  if (imageW <= 0 || imageH <= 0) return false;
  return uint64_t(fileSize) * 8 * 2 < uint64_t(imageW) * uint64_t(imageH);
}

// A file cut off before the sensor data that the modules' own parse found, which
// the open's sanity checks refuse as a file fault.
bool EndsBeforeSensorData(int64_t fileSize, uint32_t dataOffset) {
  return dataOffset && int64_t(dataOffset) >= fileSize;
}

// The header's parse and the sanity checks tell a short or damaged file; the sensor
// data is not unpacked, so a probe costs a read of the header, not of the file.
Outcome Probe(Budget& budget, const std::string& path, int32_t declaredW, int32_t declaredH, int32_t* width,
              int32_t* height) {
  DecoderLease raw(budget);
  SetOutput(*raw, false);
  const int status = Open(*raw, path);
  if (status != LIBRAW_SUCCESS) return Classify(status);
  int32_t outW = 0, outH = 0;
  if (!OutputSize(*raw, &outW, &outH)) return Outcome::kCameraRefused;
  const Window w = CameraWindow(outW, outH, declaredW, declaredH);
  *width = w.width;
  *height = w.height;
  return Outcome::kDecodes;
}

// LibRaw copies texts of some headers into fixed buffers unchecked (a Hasselblad
// model, for one), and a damaged file then aborts the process it runs in. Its parse
// of a file runs first in a child process, so such a file fails alone: the child's
// answer is the probe's, and a child that dies or overruns says the file is damaged.
struct ProbeAnswer {
  int32_t outcome = int32_t(Outcome::kFileFault);
  int32_t width = 0, height = 0;
};

// Set by the sanitizers' runtime when there is one: a child's death is the parent's
// finding to report, not the runtime's.
extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

[[noreturn]] void AnswerFromChild(int fd, Budget& budget, const std::string& path, int32_t declaredW,
                                  int32_t declaredH) {
  for (const int s : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) ::signal(s, SIG_DFL);
  if (&__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
  ProbeAnswer answer;
  try {
    answer.outcome = int32_t(Probe(budget, path, declaredW, declaredH, &answer.width, &answer.height));
  } catch (...) {
    answer.outcome = int32_t(Outcome::kFileFault);
  }
  const char* from = reinterpret_cast<const char*>(&answer);
  size_t left = sizeof answer;
  while (left > 0) {
    const ssize_t put = ::write(fd, from, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    from += put;
    left -= size_t(put);
  }
  ::_exit(0);
}

// Waits for the child's answer until the budget is spent (a cancel too), with a few
// seconds more for a loaded machine; false when none came whole.
bool ReadAnswer(int fd, const Budget& budget, ProbeAnswer* answer) {
  char* into = reinterpret_cast<char*>(answer);
  size_t got = 0;
  std::chrono::steady_clock::time_point graceEnd{};
  while (got < sizeof *answer) {
    if (budget.Spent()) {
      const auto now = std::chrono::steady_clock::now();
      if (graceEnd == std::chrono::steady_clock::time_point{}) graceEnd = now + std::chrono::seconds(5);
      if (now >= graceEnd || budget.epoch != gCancelEpoch.load()) return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, into + got, sizeof *answer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

Outcome ProbeApart(Budget& budget, const std::string& path, int32_t declaredW, int32_t declaredH, int32_t* width,
                   int32_t* height) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Probe(budget, path, declaredW, declaredH, width, height);
  budget.Start();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    AnswerFromChild(fds[1], budget, path, declaredW, declaredH);
  }
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return Probe(budget, path, declaredW, declaredH, width, height);
  }
  ProbeAnswer answer;
  const bool answered = ReadAnswer(fds[0], budget, &answer);
  ::close(fds[0]);
  if (!answered) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
      SKLog("LibRaw stopped on the header of %s (signal %d): the file is damaged", path.c_str(), WTERMSIG(status));
    else
      SKLog("LibRaw gave no answer on %s in its time: the file is taken as damaged", path.c_str());
    return Outcome::kFileFault;
  }
  if (answer.outcome < int32_t(Outcome::kDecodes) || answer.outcome > int32_t(Outcome::kFileFault))
    return Outcome::kFileFault;
  *width = answer.width;
  *height = answer.height;
  return Outcome(answer.outcome);
}

// LibRaw's processed picture into a new bitmap of its size, in the bitmap's own
// channel layout. False when the picture is not 8-bit grey or RGB, or the bitmap
// cannot be made (left as it was) or filled (disposed).
bool DecodeInto(LibRaw& raw, KIVBitmapBase* bitmap) {
  int w = 0, h = 0, colors = 0, bps = 0;
  raw.get_mem_image_format(&w, &h, &colors, &bps);
  if (bps != 8 || (colors != 1 && colors != 3) || w <= 0 || h <= 0) return false;
  if (bitmap->CreateNoThrow(w, h, 24, bitmap->profileID) != kKIVOK) return false;
  if (bitmap->pixelStride != 4 || bitmap->rowBytes < 4 * w) {
    bitmap->Dispose();
    return false;
  }
  // LibRaw packs each row at the start of the bitmap's row; widening right to left
  // never overwrites a packed pixel not yet read.
  if (raw.copy_mem_image(bitmap->pixels, bitmap->rowBytes, 0) != LIBRAW_SUCCESS) {
    bitmap->Dispose();
    return false;
  }
  const ptrdiff_t first = bitmap->firstChannel - bitmap->pixels;
  const ptrdiff_t step = bitmap->channelStep;
  const ptrdiff_t unused = (first + 3 * step + 4) % 4;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bitmap->pixels + ptrdiff_t(y) * bitmap->rowBytes;
    for (int x = w - 1; x >= 0; --x) {
      uint8_t r, g, b;
      if (colors == 3) {
        r = row[3 * x];
        g = row[3 * x + 1];
        b = row[3 * x + 2];
      } else {
        r = g = b = row[x];
      }
      uint8_t* px = row + 4 * ptrdiff_t(x);
      px[first] = r;
      px[first + step] = g;
      px[first + 2 * step] = b;
      px[unused] = 0;
    }
  }
  return true;
}

// The window of `source` into a new bitmap of the window's size.
bool CopyWindow(const KIVBitmapBase& source, const Window& w, KIVBitmapBase* destination) {
  if (destination->CreateNoThrow(w.width, w.height, 24, destination->profileID) != kKIVOK) return false;
  for (int32_t y = 0; y < w.height; ++y) {
    const uint8_t* from = source.pixels + ptrdiff_t(w.top + y) * source.rowBytes + ptrdiff_t(w.left) * 4;
    std::memcpy(destination->pixels + ptrdiff_t(y) * destination->rowBytes, from, size_t(w.width) * 4);
  }
  return true;
}

// LibRaw gives sRGB; the rest of the program reads a bitmap in the image's own
// profile, so the pixels go there when it is another one.
void ToImageProfile(KIVImageInfoRec* rec, KIVBitmapBase* bitmap) {
  if (rec->profileKind == 2) return;
  uint8_t* data = nullptr;
  bool owned = false;
  cmsHPROFILE image = CColorManagement::OpenImageProfile(rec, &data, &owned);
  if (image) {
    cmsHPROFILE srgb = CColorManagement::OpenBuiltInProfile(2);
    if (srgb) KIVTranslateBitmapBits(bitmap, srgb, image, 0);
    CColorManagement::CloseProfile(srgb);
  }
  CColorManagement::CloseImageProfile(image, data, owned);
}

bool Decode(Budget& budget, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  const std::string path = rec->GetFullPath();
  {
    // The header's parse is tried apart first: this process opens only a file whose
    // parse a child survived.
    Budget vetting = budget;
    int32_t w = 0, h = 0;
    if (ProbeApart(vetting, path, rec->imageWidth, rec->imageHeight, &w, &h) != Outcome::kDecodes) return false;
  }
  DecoderLease raw(budget);
  SetOutput(*raw, false);
  if (Open(*raw, path) != LIBRAW_SUCCESS) return false;
  int32_t fullW = 0, fullH = 0;
  if (!OutputSize(*raw, &fullW, &fullH)) return false;
  const Window camera = CameraWindow(fullW, fullH, rec->imageWidth, rec->imageHeight);
  int32_t outW = camera.width, outH = camera.height;
  if (targetSize > 0) KIVFitSize(outW, outH, targetSize);
  const bool bayer = raw->imgdata.idata.filters != 0;
  const bool half = targetSize > 0 && bayer && camera.width / 2 >= outW && camera.height / 2 >= outH;

  raw->recycle();
  SetOutput(*raw, half);
  if (Open(*raw, path) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS ||
      raw->dcraw_process() != LIBRAW_SUCCESS)
    return false;
  int w = 0, h = 0, colors = 0, bps = 0;
  raw->get_mem_image_format(&w, &h, &colors, &bps);
  if (w <= 0 || h <= 0) return false;
  // The camera window in the decoded picture's own scale (half size, or not).
  Window window = camera;
  if (w != fullW || h != fullH) {
    window.left = int32_t(int64_t(camera.left) * w / fullW);
    window.top = int32_t(int64_t(camera.top) * h / fullH);
    window.width = std::max<int32_t>(1, std::min<int32_t>(w - window.left, int32_t(int64_t(camera.width) * w / fullW)));
    window.height =
        std::max<int32_t>(1, std::min<int32_t>(h - window.top, int32_t(int64_t(camera.height) * h / fullH)));
  }
  const bool whole = window.left == 0 && window.top == 0 && window.width == w && window.height == h;

  if (whole && w == outW && h == outH) return DecodeInto(*raw, bitmap);

  std::unique_ptr<KIVBitmapBase> decoded(bitmap->NewEmpty());
  if (!decoded || !DecodeInto(*raw, decoded.get())) return false;
  raw->recycle();  // its buffers are not needed for the crop and scale
  if (!whole) {
    std::unique_ptr<KIVBitmapBase> cropped(bitmap->NewEmpty());
    if (!cropped || !CopyWindow(*decoded, window, cropped.get())) return false;
    decoded = std::move(cropped);
  }
  if (bitmap->CreateNoThrow(outW, outH, 24, bitmap->profileID) != kKIVOK) return false;
  const bool done = decoded->width == outW && decoded->height == outH ? bitmap->CopyPixelsFrom(*decoded)
                                                                      : KIVScaleBitmap(decoded.get(), bitmap) == kKIVOK;
  if (!done) bitmap->Dispose();
  return done;
}

struct MakerRow {
  const char* uti;
  const char* maker;
};

// Makers as LibRaw's camera list spells them.
constexpr MakerRow kMakers[] = {
    {"com.adobe.raw-image", "Adobe"},          {"com.canon.crw-raw-image", "Canon"},
    {"com.canon.cr2-raw-image", "Canon"},      {"com.canon.tif-raw-image", "Canon"},
    {"com.epson.raw-image", "Epson"},          {"com.fuji.raw-image", "FujiFilm"},
    {"com.leafamerica.raw-image", "Leaf"},     {"com.leica.raw-image", "Leica"},
    {"com.nikon.raw-image", "Nikon"},          {"com.nikon.nrw-raw-image", "Nikon"},
    {"com.olympus.raw-image", "Olympus"},      {"com.olympus.or-raw-image", "Olympus"},
    {"com.panasonic.raw-image", "Panasonic"},  {"com.panasonic.rw2-raw-image", "Panasonic"},
    {"com.pentax.raw-image", "Pentax"},        {"com.phaseone.raw-image", "PhaseOne"},
    {"com.samsung.raw-image", "Samsung"},      {"com.sinar.raw-image", "Sinar"},
    {"com.sony.raw-image", "Sony"},            {"com.sony.arw-raw-image", "Sony"},
};

}  // namespace

void KIVMacRawSetDecodeBudget(std::chrono::milliseconds budget) { gBudgetMilliseconds = budget.count(); }

void KIVMacRawCancelDecodes() { ++gCancelEpoch; }

uint16_t KIVMacRawPackVersion(long major, long minor, long patch) {
  return uint16_t(((major * 256) & 0xFFFF) | ((minor & 0xF) * 16) | (patch & 0xF));
}

uint16_t KIVMacRawVersionFromNumbers(uint32_t numericVersion, const char* shortVersion) {
  if (numericVersion >> 16) return uint16_t(numericVersion >> 16);
  long major = 1, minor = 5, patch = 3;
  if (shortVersion && std::sscanf(shortVersion, "%ld.%ld.%ld", &major, &minor, &patch) != 3) {
    major = 1, minor = 5, patch = 3;
    if (std::sscanf(shortVersion, "%ld.%ld", &major, &minor) != 2) {
      major = 1, minor = 5;
      std::sscanf(shortVersion, "%ld", &major);
    }
  }
  return KIVMacRawPackVersion(major, minor, patch);
}

bool KIVMacRawCheckImageIOVersion() {
  std::lock_guard<std::recursive_mutex> hold(VersionLock());
  if (gVersionLookedUp) return gDecoderPresent;
  // Linked in, so always present; its version text is "major.minor.patch-Release".
  gDecoderPresent = true;
  gVersion = KIVMacRawVersionFromNumbers(0, LibRaw::version());
  gVersionLookedUp = true;
  return true;
}

uint16_t KIVMacRawImageIOVersion() {
  std::lock_guard<std::recursive_mutex> hold(VersionLock());
  return gVersion;
}

bool KIVMacRawCanDecode() { return KIVMacRawCheckImageIOVersion() && GetRawPreviewSettings().previewRawRenderingEnabled; }

const char* KIVMacRawMakerForIdentifier(const char* uti) {
  if (!uti) return nullptr;
  for (const MakerRow& row : kMakers)
    if (std::strcmp(row.uti, uti) == 0) return row.maker;
  return nullptr;
}

bool KIVMacRawIsUTISupported(const char* uti) {
  try {
    const char* maker = KIVMacRawMakerForIdentifier(uti);
    if (!maker || !KIVMacRawCheckImageIOVersion()) return false;
    const char** cameras = LibRaw::cameraList();
    if (!cameras) return false;
    const size_t n = std::strlen(maker);
    for (const char** c = cameras; *c; ++c)
      if (strncasecmp(*c, maker, n) == 0 && ((*c)[n] == ' ' || (*c)[n] == '\0')) return true;
    return false;
  } catch (...) {
    SKLog("Unexpected exception in KIVMacRawIsUTISupported()");
    return false;
  }
}

bool KIVMacRawIdentifierAllows(KIVImageInfoRec* rec, const char* uti, uint16_t version, bool* restoreIFDLink) {
  if (restoreIFDLink) *restoreIFDLink = false;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !uti) return false;
  if (std::strcmp(uti, "com.olympus.raw-image") == 0)
    return version > 0x155 || strcasecmp(rec->cameraModel.c_str(), "E-1") == 0;
  if (std::strcmp(uti, "com.nikon.raw-image") == 0) return L->bigEndian == L->makerNoteBigEndian;
  if (std::strcmp(uti, "com.canon.tif-raw-image") == 0 && version <= 0x153 && restoreIFDLink)
    *restoreIFDLink = true;
  return true;
}

std::string KIVMacRawKey(const KIVImageInfoRec* rec) {
  if (!rec) return std::string();
  return rec->cameraModel.str() + "-" + std::to_string(rec->imageWidth) + "-" + std::to_string(rec->imageHeight);
}

bool ImageIOCheckModelAndMaxDim(KIVImageInfoRec* rec, const char* uti, int32_t* width, int32_t* height) {
  try {
    if (!rec || !uti || !width || !height || !KIVGetLocalImageInfo(rec) || !KIVMacRawCheckImageIOVersion())
      return false;
    // Never set here: LibRaw reads the camera's structure itself, whatever the link.
    bool restoreIFDLink = false;
    if (!KIVMacRawIdentifierAllows(rec, uti, kKIVMacRawRulesVersion, &restoreIFDLink)) return false;
    if (rec->cameraModel.size() > kKIVMacRawMaxModelLength) return false;
    const std::string key = KIVMacRawKey(rec);
    // LibRaw copies the make and model into fixed buffers with unchecked string
    // calls: a text of bytes no camera writes (a damaged header) is not given to it.
    for (const std::string& text : {rec->cameraMake.str(), rec->cameraModel.str()})
      for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
          SKLog("ImageIOCheckModelAndMaxDim failed to handle %s: its camera make or model is damaged", key.c_str());
          return false;
        }
    {
      std::lock_guard<std::recursive_mutex> hold(SizeCacheLock());
      auto found = SizeCache().find(key);
      if (found != SizeCache().end()) {
        *width = found->second.first;
        *height = found->second.second;
        return true;
      }
    }
    {
      std::lock_guard<std::recursive_mutex> hold(BlacklistLock());
      if (Blacklist().count(key)) return false;
    }
    const std::string path = rec->GetFullPath();
    // Without a size the checks below are left to the probe's own.
    int64_t fileSize = 0;
    const bool sized = VTFileGetSize(path.c_str(), &fileSize);
    if (sized && TooShortForImage(fileSize, rec->imageWidth, rec->imageHeight)) {
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s: the file is too short for its image", key.c_str());
      return false;
    }
    // The open's checks would find the same and say no more about the camera.
    if (sized && EndsBeforeSensorData(fileSize, KIVGetLocalImageInfo(rec)->rawDataOffset)) {
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s: the file ends before its sensor data", key.c_str());
      return false;
    }
    Budget budget;
    int32_t w = 0, h = 0;
    const Outcome outcome = ProbeApart(budget, path, rec->imageWidth, rec->imageHeight, &w, &h);
    if (outcome == Outcome::kDecodes && w > 0 && h > 0) {
      std::lock_guard<std::recursive_mutex> hold(SizeCacheLock());
      SizeCache()[key] = {w, h};
      *width = w;
      *height = h;
      return true;
    }
    if (outcome == Outcome::kDecodes)
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s (%ld by %ld)", key.c_str(), long(w), long(h));
    else
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s", key.c_str());
    // A short or damaged file says nothing about its camera: only a camera LibRaw
    // has no decoder for is kept from being tried again.
    if (outcome == Outcome::kFileFault) return false;
    SKLog("ImageIOCheckModelAndMaxDim adding %s to blacklist", key.c_str());
    std::lock_guard<std::recursive_mutex> hold(BlacklistLock());
    Blacklist()[key] = 1;
    return false;
  } catch (...) {
    SKLog("Unexpected exception in ImageIOCheckModelAndMaxDim()");
    return false;
  }
}

bool KIVMacRawLoadImage(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!bitmap || !rec || !KIVMacRawCanDecode() || !CColorManagement::GetColorManagement() ||
      !KIVGetLocalImageInfo(rec))
    return false;
  Budget budget;
  boost::recursive_mutex::scoped_lock decode(KIVDecodeLock());
  try {
    if (!Decode(budget, rec, bitmap, targetSize)) return false;
    ToImageProfile(rec, bitmap);
    return true;
  } catch (...) {
    SKLog("Unexpected exception in KIVMacRawLoadImage()");
    bitmap->Dispose();
    return false;
  }
}
