// The RIFF/WAVE reader of the sound player: integer PCM of 8 or 16 bits, widened
// to 16-bit samples and converted to 44,100 Hz. Any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bytes to read a sound from. Read and Skip fail (false) rather than deliver short.
class WAVByteSource {
 public:
  virtual ~WAVByteSource() = default;
  virtual bool Read(void* destination, uint32_t n) = 0;
  virtual bool Skip(uint64_t n) = 0;
  // Bytes left after the current position.
  virtual uint64_t Remaining() const = 0;
};

// A sound in 16-bit signed samples, channels interleaved.
struct WAVSound {
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  std::vector<int16_t> samples;
};

inline constexpr uint32_t kWAVPlaybackRate = 44100;

// Reads the chunks up to "data" and widens 8-bit samples; false (logged, with
// "Couldn't open \"<name>\".") for a broken file or a format other than 8/16-bit PCM.
bool ReadWAV(WAVByteSource& source, WAVSound& sound, const std::string& nameForLog);
// Same over a file through the buffered file layer.
bool ReadWAVFile(const std::string& path, WAVSound& sound);
// Same over bytes in memory.
bool ReadWAVMemory(const uint8_t* data, size_t size, WAVSound& sound);

// The signed 16-bit sample an unsigned 8-bit one becomes (128 -> 0, 255 -> 32639).
int16_t WAVWiden8(uint8_t u);

// Converts the sound to 44,100 Hz, each channel on its own. False (logged
// "Couldn't rate convert ...", sound unchanged) when the resampler cannot do it.
bool WAVResampleTo44100(WAVSound& sound, const std::string& nameForLog);
