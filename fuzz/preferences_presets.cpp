// Reads arbitrary bytes as a preset of the Preferences window (colour classes and
// IPTC/XMP settings); what loads must write and load again to the same values.
#include <cstdint>
#include <string>

#include "Foundation/XMLDocument.h"
#include "Settings/PreferencePresets.h"

namespace {

// Serialises the values into a fresh document, so the target can compare two presets as text
// instead of field by field. A failed save traps.
std::string Written(const ColorClassPresetValues& values) {
  XMLDocument document;
  WriteColorClassPreset(document, values);
  std::string text;
  if (!document.SaveToString(text)) __builtin_trap();
  return text;
}

std::string Written(const IPTCXMPSettings& settings) {
  XMLDocument document;
  WriteIPTCXMPPreset(document, settings);
  std::string text;
  if (!document.SaveToString(text)) __builtin_trap();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  XMLDocument document;
  if (!document.LoadFromString(text)) return 0;
  ColorClassPresetValues colours;
  // Both readers get the same parsed document, so a refusal by this one still lets the other run.
  if (ReadColorClassPreset(document, colours)) {
    const std::string first = Written(colours);
    XMLDocument again;
    ColorClassPresetValues reread;
    // The baseline is the first written text, not the input: a reader may normalise what it loads,
    // but the result must survive another load and write unchanged. The order matters, since
    // reread is filled from the document parsed just before.
    if (!again.LoadFromString(first) || !ReadColorClassPreset(again, reread) || Written(reread) != first)
      __builtin_trap();
  }
  IPTCXMPSettings settings;
  if (ReadIPTCXMPPreset(document, settings)) {
    const std::string first = Written(settings);
    XMLDocument again;
    IPTCXMPSettings reread;
    if (!again.LoadFromString(first) || !ReadIPTCXMPPreset(again, reread) || Written(reread) != first)
      __builtin_trap();
  }
  return 0;
}
