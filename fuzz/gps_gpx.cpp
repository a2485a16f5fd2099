// The GPX the converter writes, over arbitrary bytes: every point has a 14-digit time
// text matching its time fields and a finite position within range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "GPS/GPSLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  GPSTrack track;
  ParseGPSConverterGPX(bytes, track);
  if (track.ordered.size() > track.points.size()) __builtin_trap();
  for (const GPSCoordinate& fix : track.points) {
    if (fix.timeText.size() != 14 || fix.timeText != GPSTimeText(fix.time)) __builtin_trap();
    if (!(std::fabs(fix.latitude) <= 90) || !(std::fabs(fix.longitude) <= 180)) __builtin_trap();
    if (!std::isfinite(fix.altitude) || !std::isfinite(fix.speed)) __builtin_trap();
  }
  return 0;
}
