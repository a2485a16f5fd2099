// Feeds arbitrary bytes to the WAV reader and, for small sounds, the rate conversion.
#include <cstddef>
#include <cstdint>

#include "Foundation/WAVReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WAVSound sound;
  if (ReadWAVMemory(data, size, sound) && sound.samples.size() <= 65536) WAVResampleTo44100(sound, "fuzz");
  return 0;
}
