// The log-format test over arbitrary bytes (GPX, NMEA, anything): it answers one of
// the converter's input formats or nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GPS/GPSLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string format = DetectGPSLogFormat(bytes);
  if (!format.empty() && format != "gpx" && format != "nmea" && format != "nmea,gisteq") __builtin_trap();
  if (format == "gpx" && bytes.find("<gpx") == std::string::npos) __builtin_trap();
  return 0;
}
