// Reads arbitrary bytes as what xorriso prints: the drive list, the complaints about
// drives, the media space and the progress lines of a burn. Nothing may crash, the
// percent stays in range and every drive found has an address.
#include <cstdint>
#include <string>

#include "Output/DiscBurn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const BurnDevice& device : DiscBurn::ParseDevices(text))
    if (device.address.empty() || device.name.empty()) __builtin_trap();
  if (DiscBurn::NoBurnerMessage(text).empty()) __builtin_trap();
  if (DiscBurn::ParseMediaSpace(text) < -1) __builtin_trap();
  DiscBurn::ProgressParser progress;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    progress.Line(text.substr(start, end - start));
    const DiscBurn::BurnStatusView view = DiscBurn::MapBurnStatus(progress.State(), progress.Fraction());
    if (view.showsPercent && (view.value < 0 || view.value > 100)) __builtin_trap();
    start = end + 1;
  }
  return 0;
}
