// Moves the date texts a photo gives by a shift taken from the input's first eight
// bytes: EXIF, XMP and IIM date texts, and the date and time datasets of an IIM block.
// A moved EXIF date must keep its form, and a moved block must split into whole
// datasets again.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Metadata/DateShift.h"
#include "Metadata/IIMMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(int64_t)) return 0;
  int64_t seconds = 0;
  std::memcpy(&seconds, data, sizeof seconds);
  const std::string text(reinterpret_cast<const char*>(data) + sizeof seconds, size - sizeof seconds);

  if (text.size() >= 19) {
    char out[19];
    if (ShiftExifDateText(text.c_str(), seconds, out))
      for (int i = 0; i < 19; ++i) {
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (separator ? out[i] != (i == 10 ? ' ' : ':') : !std::isdigit(static_cast<unsigned char>(out[i])))
          std::abort();
      }
  }
  std::string moved;
  ShiftXMPDateText(text, seconds, moved);

  // An IIM date, and its time after the first '|'.
  const size_t bar = text.find('|');
  std::string day = text.substr(0, bar);
  std::string hour = bar == std::string::npos ? std::string() : text.substr(bar + 1);
  ShiftIIMDateText(day, bar == std::string::npos ? nullptr : &hour, seconds);

  std::string block;
  std::vector<IIMDataSetBytes> sets;
  if (IIMShiftDates(text, seconds, block) > 0 && !IIMSplitDataSets(block, sets)) std::abort();
  return 0;
}
