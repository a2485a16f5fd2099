// The NMEA sentences gpsbabel writes, over arbitrary bytes: every fix has a 14-digit
// time text matching its time fields, and the ordered set holds no more fixes than
// were read.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "GPS/GPSLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  GPSTrack track;
  ParseGPSConverterOutput(bytes, track);
  if (track.ordered.size() > track.points.size()) __builtin_trap();
  for (const GPSCoordinate& fix : track.points) {
    if (fix.timeText != GPSTimeText(fix.time)) __builtin_trap();
    if (fix.time.year < 1985 || fix.time.year > 2084) __builtin_trap();
  }
  return 0;
}
