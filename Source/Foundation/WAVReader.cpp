// Every read goes through WAVByteSource, which refuses to read past the end, and
// the data size is bounded by the bytes actually present.
#include "Foundation/WAVReader.h"

#include <libresample.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"

namespace {

// Borrows the handle: it neither opens nor closes it, so the handle must outlive the source.
// position_ counts from where the handle stood at construction, which ReadWAVFile makes the start
// of the file. It advances only after a successful call, in step with the handle's own logical
// position.
class FileSource final : public WAVByteSource {
 public:
  FileSource(VTFILE* file, uint64_t size) : file_(file), size_(size) {}
  bool Read(void* destination, uint32_t n) override {
    if (n > Remaining()) return false;
    uint32_t got = 0;
    if (!vtfread(file_, destination, n, &got) || got != n) return false;
    position_ += n;
    return true;
  }
  bool Skip(uint64_t n) override {
    if (n > Remaining()) return false;
    // Whence 1 seeks from the logical position, which the reads before it have already moved on.
    if (!vtfseek(file_, static_cast<int64_t>(n), 1)) return false;
    position_ += n;
    return true;
  }
  // The comparison keeps the unsigned subtraction from wrapping round to a huge count.
  uint64_t Remaining() const override { return position_ <= size_ ? size_ - position_ : 0; }

 private:
  VTFILE* file_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Reads straight from the caller's bytes without copying or owning them, so they must stay alive
// while the source is used.
class MemorySource final : public WAVByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Read(void* destination, uint32_t n) override {
    if (n > Remaining()) return false;
    // memcpy may not be given a null pointer even for zero bytes, and an empty vector's data() can
    // be null.
    if (n != 0) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return true;
  }
  bool Skip(uint64_t n) override {
    if (n > Remaining()) return false;
    position_ += n;
    return true;
  }
  uint64_t Remaining() const override { return size_ - position_; }

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Assembles the value byte by byte, lowest first, so the result doesn't depend on the machine's
// byte order: 44 AC 00 00 (hex) gives 0xAC44, or 44100.
bool ReadU32(WAVByteSource& s, uint32_t& v) {
  uint8_t b[4];
  if (!s.Read(b, 4)) return false;
  v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

uint16_t U16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
uint32_t U32(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

// A chunk's bytes plus the pad byte RIFF adds after an odd size; the pad may be
// missing at the very end of a file.
bool SkipChunk(WAVByteSource& s, uint64_t size) {
  if (!s.Skip(size)) return false;
  if ((size & 1) != 0 && s.Remaining() > 0) return s.Skip(1);
  return true;
}

// What the player plays; a header may claim any count or rate, and the resampler
// costs a filter per channel.
constexpr uint16_t kMaxChannels = 8;
// The lower bound also limits how far resampling can grow a sound: at 1000 Hz, each frame becomes
// about 44.
constexpr uint32_t kMinSampleRate = 1000;
constexpr uint32_t kMaxSampleRate = 384000;
// Far more chunks before "data" than any recorder writes.
constexpr int kMaxChunks = 4096;

// Fills `sound` as it goes, so after a false return it may hold a format without samples. ReadWAV
// passes a local object for that reason.
bool ReadChunks(WAVByteSource& s, WAVSound& sound) {
  char id[4];
  if (!s.Read(id, 4)) {
    SKLog("Error: unable to read RIFF/WAVE header.");
    return false;
  }
  if (std::memcmp(id, "RIFF", 4) != 0) {
    SKLog("Error: not a RIFF/WAVE file.");
    return false;
  }
  uint32_t riffSize = 0;
  // The value is read only to step past it; what bounds the walk is the source's Remaining().
  if (!ReadU32(s, riffSize)) {
    SKLog("Error: couldn't read WAVE size value.");
    return false;
  }
  if (!s.Read(id, 4) || std::memcmp(id, "WAVE", 4) != 0) {
    SKLog("Error: RIFF file but not a WAVE file.");
    return false;
  }

  bool haveFormat = false;
  uint16_t bits = 0;
  // Each pass reads at least a chunk's 8-byte header, so the walk ends with the data.
  for (int chunks = 0;; ++chunks) {
    if (chunks == kMaxChunks) {
      SKLog("Error: too many RIFF chunks before 'data'.");
      return false;
    }
    if (!s.Read(id, 4)) return false;  // the file ended before "data"
    if (std::memcmp(id, "fmt ", 4) == 0) {
      uint32_t size = 0;
      uint8_t f[16];
      // The 16 bytes common to PCM formats are required: tag at 0, channels at 2, rate at 4, bits
      // per sample at 14. Anything longer is skipped below.
      if (!ReadU32(s, size) || size < 16 || !s.Read(f, 16)) return false;
      const uint16_t tag = U16(f);
      sound.channels = U16(f + 2);
      sound.sampleRate = U32(f + 4);
      bits = U16(f + 14);
      if (tag != 1 || (bits != 8 && bits != 16)) return false;
      if (sound.channels == 0 || sound.channels > kMaxChannels || sound.sampleRate < kMinSampleRate ||
          sound.sampleRate > kMaxSampleRate) {
        SKLog("Error: WAVE format of %u channels at %u Hz is not played.", unsigned(sound.channels),
              unsigned(sound.sampleRate));
        return false;
      }
      // Taking off 16 leaves the size's parity unchanged, so SkipChunk still decides rightly about
      // the pad byte. A size of 18 skips 2 more bytes, and 19 skips 3 plus the pad.
      if (!SkipChunk(s, uint64_t(size) - 16)) return false;
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      // Without a format, `bits` and the channel count are still 0, and the trim to whole frames
      // at the end would divide by zero.
      if (!haveFormat) {
        SKLog("Error: audio data found without format specifier in WAVE file.");
        return false;
      }
      uint32_t size = 0;
      if (!ReadU32(s, size)) {
        SKLog("Error: WAVE file does not contain 'data' size.");
        return false;
      }
      // Recorders that die mid-file leave a size larger than what was written.
      const uint64_t present = std::min<uint64_t>(size, s.Remaining());
      std::vector<uint8_t> raw;
      try {
        raw.resize(present);
      } catch (const std::bad_alloc&) {
        SKLog("Error: Couldn't allocate memory to load 'data'.");
        return false;
      }
      // The cast loses nothing, since `present` is at most the 32-bit size. With 1000 claimed and
      // 600 left, 600 bytes are read and the sound is accepted, only shorter.
      if (!s.Read(raw.data(), static_cast<uint32_t>(present))) {
        SKLog("Error: read of 'data' failed.");
        return false;
      }
      try {
        if (bits == 8) {
          sound.samples.resize(raw.size());
          for (size_t i = 0; i < raw.size(); ++i) sound.samples[i] = WAVWiden8(raw[i]);
        } else {
          // Halving drops an odd last byte: 5 bytes make 2 samples.
          sound.samples.resize(raw.size() / 2);
          for (size_t i = 0; i < sound.samples.size(); ++i)
            sound.samples[i] = static_cast<int16_t>(U16(&raw[2 * i]));
        }
      } catch (const std::bad_alloc&) {
        SKLog("Error: couldn't allocate memory for audio format conversion.");
        return false;
      }
      // A partial frame at the end would shift the channels.
      sound.samples.resize(sound.samples.size() - sound.samples.size() % sound.channels);
      return true;
    } else {
      uint32_t size = 0;
      if (!ReadU32(s, size)) {
        SKLog("Error reading size of unknown RIFF chunk.");
        return false;
      }
      if (!SkipChunk(s, size)) {
        SKLog("Error seeking past unknown RIFF chunk.");
        return false;
      }
    }
  }
}

}  // namespace

// Flipping the top bit turns the unsigned value into a signed one centred on 128, and repeating
// that byte in both halves stretches it over nearly the whole 16-bit range. 0 becomes 0x8080, or
// -32640, and 129 becomes 0x0101, or 257.
int16_t WAVWiden8(uint8_t u) {
  const uint8_t v = u ^ 0x80;
  return static_cast<int16_t>(static_cast<uint16_t>(v << 8 | v));
}

// Parses into a local sound and moves it out only on success, so the caller's sound is untouched
// by a failure.
bool ReadWAV(WAVByteSource& source, WAVSound& sound, const std::string& nameForLog) {
  WAVSound result;
  if (!ReadChunks(source, result)) {
    SKLog("Couldn't open \"%s\".", nameForLog.c_str());
    return false;
  }
  sound = std::move(result);
  return true;
}

bool ReadWAVFile(const std::string& path, WAVSound& sound) {
  int64_t size = 0;
  VTFILE* file = VTFileGetSize(path.c_str(), &size) ? vtfopen(path.c_str(), "rb", false, true) : nullptr;
  if (file == nullptr) {
    SKLog("Couldn't open \"%s\".", path.c_str());
    return false;
  }
  // A negative size would turn into an enormous bound when cast to unsigned, so it counts as 0.
  FileSource source(file, static_cast<uint64_t>(std::max<int64_t>(size, 0)));
  const bool ok = ReadWAV(source, sound, path);
  // Reached whether or not the parse succeeded; an early return above would leak the handle.
  vtfclose(file);
  return ok;
}

bool ReadWAVMemory(const uint8_t* data, size_t size, WAVSound& sound) {
  MemorySource source(data, size);
  return ReadWAV(source, sound, "<memory>");
}

namespace {

// Designing libresample's filter for a factor takes milliseconds, more than most
// sounds take to convert. The filter of each recent factor (eight at most) is kept
// unused, and every channel converts with a fresh copy of it.
void* OpenResampler(double factor) {
  struct Kept {
    double factor;
    void* handle;
  };
  // Held while designing as well, so two threads wanting the same new factor design it once, and
  // no kept handle is closed while another thread copies it.
  static std::mutex lock;
  static auto* const kept = new std::vector<Kept>();  // alive until exit
  std::lock_guard<std::mutex> hold(lock);
  for (const Kept& k : *kept)
    if (k.factor == factor) return resample_dup(k.handle);
  void* designed = resample_open(1, factor, factor);
  if (!designed) return nullptr;
  // The entry added first goes, however recently it was used, as a hit doesn't reorder the list.
  if (kept->size() == 8) {
    resample_close(kept->front().handle);
    kept->erase(kept->begin());
  }
  kept->push_back({factor, designed});
  // The copy belongs to the caller, who must close it; the kept one is never run.
  return resample_dup(designed);
}

}  // namespace

bool WAVResampleTo44100(WAVSound& sound, const std::string& nameForLog) {
  if (sound.sampleRate == kWAVPlaybackRate) return true;
  const size_t channels = sound.channels;
  // Must come before the divisions by both values below.
  if (channels == 0 || sound.sampleRate == 0) return false;
  const double factor = double(kWAVPlaybackRate) / sound.sampleRate;
  const size_t frames = sound.samples.size() / channels;
  // Room for the expected output plus 500 frames of slack: 1000 frames at 22050 Hz double to 2000,
  // giving 2500.
  const double outFrames = std::trunc(double(frames) * factor) + 500;
  // Checked before the casts, so both counts fit the int parameters of resample_process.
  if (outFrames > 1.0e9 || frames > 0x7FFFFFFF) {
    SKLog("Couldn't rate convert \"%s\".", nameForLog.c_str());
    return false;
  }
  const size_t outCapacity = static_cast<size_t>(outFrames);

  std::vector<std::vector<int16_t>> converted(channels);
  size_t produced = SIZE_MAX;
  try {
    std::vector<float> in(frames), out(outCapacity);
    for (size_t c = 0; c < channels; ++c) {
      void* handle = OpenResampler(factor);
      if (handle == nullptr) {
        SKLog("Couldn't rate convert \"%s\".", nameForLog.c_str());
        return false;
      }
      for (size_t i = 0; i < frames; ++i) in[i] = sound.samples[i * channels + c] * (1.0f / 32768.0f);
      size_t used = 0, count = 0;
      // One call normally takes everything; loop in case the library works in pieces.
      for (;;) {
        int usedNow = 0;
        // The 1 marks this as the last input, so the library also gives out what its filter still
        // holds.
        const int n = resample_process(handle, factor, in.data() + used, static_cast<int>(frames - used), 1,
                                       &usedNow, out.data() + count, static_cast<int>(outCapacity - count));
        if (n < 0) {
          resample_close(handle);
          SKLog("Couldn't rate convert \"%s\".", nameForLog.c_str());
          return false;
        }
        used += static_cast<size_t>(usedNow);
        count += static_cast<size_t>(n);
        if ((n == 0 && usedNow == 0) || count >= outCapacity) break;
      }
      // Closed before the resize, which may throw and would otherwise leak the handle.
      resample_close(handle);
      converted[c].resize(count);
      for (size_t i = 0; i < count; ++i) {
        // Filtering can overshoot full scale, and an out-of-range float must not be cast to
        // int16_t. After clamping, 1.0 becomes 32766 and -1.0 becomes -32766.
        const float v = std::clamp(out[i], -1.0f, 1.0f);
        converted[c][i] = static_cast<int16_t>(v * 32766.0f);
      }
      // The shortest channel sets the length, so the interleaving below never reads past the end
      // of one.
      produced = std::min(produced, count);
    }
  } catch (const std::bad_alloc&) {
    SKLog("Couldn't rate convert \"%s\".", nameForLog.c_str());
    return false;
  }
  if (produced == SIZE_MAX) produced = 0;
  std::vector<int16_t> samples(produced * channels);
  for (size_t i = 0; i < produced; ++i)
    for (size_t c = 0; c < channels; ++c) samples[i * channels + c] = converted[c][i];
  // The sound changes only here, samples and rate together, once every channel has been converted.
  sound.samples = std::move(samples);
  sound.sampleRate = kWAVPlaybackRate;
  return true;
}
