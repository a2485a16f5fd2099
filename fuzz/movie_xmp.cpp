// Fuzz target of the movie box and chunk readers on arbitrary bytes: the packet
// finder's walk over the input as a whole file and the read of the packet it names,
// then the walk that reads the shot's date, camera, place and frame.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "KIV/Formats/KIVMovieMetadata.h"
#include "KIV/Formats/KIVMovieXMP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = [&](uint64_t pos, uint8_t* out, uint32_t n) {
    if (pos > size || size - pos < n) return false;
    std::memcpy(out, data + pos, n);
    return true;
  };
  uint64_t offset = 0;
  uint32_t length = 0;
  if (KIVFindMovieXMP(read, size, &offset, &length)) {
    // The place lies inside the input: reading it must not go past.
    static uint8_t sink[64];
    if (offset > size || size - offset < length) __builtin_trap();
    if (length) std::memcpy(sink, data + offset, length < sizeof sink ? length : sizeof sink);
  }
  KIVMovieFacts facts;
  KIVReadMovieFacts(read, size, &facts);
  // A date is a calendar date, a place a point on the globe, a name plain text.
  const VTDateTime& d = facts.capture;
  if (d.year && (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
                 d.second > 59))
    __builtin_trap();
  if (facts.hasPosition && !(std::fabs(facts.latitude) <= 90 && std::fabs(facts.longitude) <= 180)) __builtin_trap();
  // A frame is stated whole or not at all.
  if ((facts.frameWidth > 0) != (facts.frameHeight > 0) || facts.frameWidth < 0 || facts.frameHeight < 0) __builtin_trap();
  for (const std::string* s : {&facts.make, &facts.model})
    for (char c : *s)
      if (uint8_t(c) < 0x20) __builtin_trap();
  return 0;
}
