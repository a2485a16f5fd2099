// The presets of the Preferences window: the colour classes and the IPTC/XMP
// settings as XML documents, saved by the user as snapshots or built in to
// imitate other programs. A preset only fills the window's controls. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Settings/PreferencesIPTCXMP.h"

class XMLDocument;

struct ColorClassPresetValues {
  uint32_t colors[8] = {};  // packed: red 31-24, green 23-16, blue 7-0
  std::string labels[8];
};

inline constexpr char kColorClassPresetRoot[] = "PrefsColorClassSettings";
inline constexpr char kIPTCXMPPresetRoot[] = "PrefsIPTCXMPSettings";

void WriteColorClassPreset(XMLDocument& document, const ColorClassPresetValues& values);
// False, nothing changed, unless the root is the colour classes'. A missing or
// unreadable colour keeps the value in `values`; a missing label reads as empty.
bool ReadColorClassPreset(XMLDocument& document, ColorClassPresetValues& values);
std::vector<std::string> BuiltInColorClassPresetNames();
// False for an unknown name.
bool BuiltInColorClassPreset(const std::string& name, ColorClassPresetValues& values);
// The preset as a complete XML text; "" for an unknown name.
std::string BuiltInColorClassPresetText(const std::string& name);

// The 22 fields in their order, the encodings as text, the rest unsigned decimal.
void WriteIPTCXMPPreset(XMLDocument& document, const IPTCXMPSettings& settings);
// False, nothing changed, unless the root is the IPTC/XMP settings'. Unknown
// elements are ignored; a missing or unreadable number keeps the field's value;
// any nonzero number is true.
bool ReadIPTCXMPPreset(XMLDocument& document, IPTCXMPSettings& settings);
std::vector<std::string> BuiltInIPTCXMPPresetNames();
bool BuiltInIPTCXMPPreset(const std::string& name, IPTCXMPSettings& settings);
std::string BuiltInIPTCXMPPresetText(const std::string& name);
