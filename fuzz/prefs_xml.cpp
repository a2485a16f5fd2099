// Settings archives carry a preferences document made by another installation, or
// by anyone: every value form is read from whatever elements it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPreferences* prefs = CPreferences::CreateFromXMLString(std::string(reinterpret_cast<const char*>(data), size));
  if (!prefs) return 0;
  std::vector<std::string> keys;
  prefs->FindKeysEndingWith("", keys);
  if (keys.size() > 256) keys.resize(256);
  for (const std::string& key : keys) {
    int32_t i;
    prefs->GetIntFromXML(key, i, 0);
    bool b;
    prefs->GetBoolFromXML(key, b, false);
    double d;
    prefs->GetDoubleFromXML(key, d, 0);
    uint32_t c = 0;
    prefs->GetColorFromXML(key, c);
    prefs->GetColor(key, 0);
    std::string s;
    prefs->GetStringFromXML(key, s, "");
    prefs->GetBinaryStringFromXML(key, s);
    uint8_t small[4];
    size_t length = sizeof small;
    prefs->GetBinaryDataFromXML(key, small, length);
    length = 0;
    prefs->GetBinaryDataFromXML(key, small, length);
    std::vector<std::string> list;
    prefs->GetStringArrayFromXML(key, list);
    prefs->GetAttributeFromXML(key, "connection_name", s);
    CPreferences::KeyToElementName(key);
  }
  // What an import does with the general group, then an export of the result.
  LoadGeneralPreferences(prefs);
  CPreferences* out = CPreferences::CreateXMLPreferences();
  SaveGeneralPreferences(out);
  std::string text;
  out->SaveToXMLString(text);
  CPreferences::DeletePreferences(out);
  CPreferences::DeletePreferences(prefs);
  return 0;
}
