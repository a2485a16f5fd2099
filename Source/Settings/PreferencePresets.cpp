/*
 * Translates colour class and IPTC/XMP presets between value structs, XML documents and ready-made
 * XML text. For each kind, the writer, the reader and the text builder take their element names
 * from the same helpers or table, which keeps them in step. Built-in presets are looked up as
 * values first, and their text is generated from those. The readers reject a foreign root before
 * touching the caller's values; after that, a number that is missing or malformed keeps what the
 * caller had, so defaults should be filled in beforehand.
 */
#include "Settings/PreferencePresets.h"

#include <charconv>
#include <cstdint>
#include <iterator>

#include "Foundation/XMLDocument.h"

namespace {

// Both arrays are indexed from 0 for classes numbered from 1: class 3 is at index 2.
struct ColorClassBuiltIn {
  const char* name;
  const char* labels[8];
  uint32_t colors[8];
};

// Colour classes as other programs name and paint them.
const ColorClassBuiltIn kColorClassBuiltIns[] = {
    {"Adobe Bridge",
     {"Select", "Second", "Approved", "Review", "To Do", "", "", ""},
     {4280418346u, 4226809942u, 16121942u, 525205749u, 4148101370u, 16711935u, 4290969718u, 1684275300u}},
    {"Adobe Lightroom",
     {"Red", "Yellow", "Green", "Blue", "Purple", "", "", ""},
     {4280418346u, 4226809942u, 16121942u, 525205749u, 4148101370u, 16711935u, 4290969718u, 1684275300u}},
    {"Apple Aperture",
     {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey", "Trash"},
     {4280352810u, 4253548600u, 4226220112u, 16187485u, 409665778u, 4288479480u, 3301507300u, 4092788979u}},
    {"Skarda 5 default",
     {"Winner", "Winner alt", "Superior", "Superior alt", "Typical", "Typical alt", "Extras", "Trash"},
     {4278190335u, 4278190080u, 4286513152u, 4294901760u, 16711680u, 16711935u, 255u, 1684275300u}},
};

// `n` runs from 1 to 8, so ColorKey(3) is "ColorClass3Color". These names are the stored format;
// changing them would stop existing presets from being read.
std::string ColorKey(int n) { return "ColorClass" + std::to_string(n) + "Color"; }
std::string LabelKey(int n) { return "ColorClass" + std::to_string(n) + "Label"; }

// An unsigned 32-bit decimal number, nothing else.
bool ReadUnsigned(XMLDocument& document, xmlNodePtr root, const std::string& name, uint32_t& value) {
  xmlNodePtr node = document.FindChild(root, name);
  if (!node) return false;
  const std::string text = XMLDocument::GetContent(node);
  uint32_t read = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  // The end check refuses trailing characters, as in "12px", and the error check refuses "-1" as
  // well as 4294967296, one past the 32-bit range. `value` is written only after both pass.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  value = read;
  return true;
}

// Needed because the built-in texts are joined by hand. Quotes stay as they are, since the results
// go only into element content, never into attributes.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// One row ties an element name to a getter and a setter, so a new setting needs a single row to be
// written, read and included in the built-in texts. Row order is the output order.
struct IPTCField {
  const char* element;
  bool flag;  // stored as an unsigned char, nonzero meaning true
  uint32_t (*get)(const IPTCXMPSettings&);
  void (*set)(IPTCXMPSettings&, uint32_t);
};

// Reading folds any nonzero number to 1, so a stored 7 comes back as 1 and is written as 1 the
// next time.
#define SK_FLAG(element, member)                                                  \
  {element, true, [](const IPTCXMPSettings& s) -> uint32_t { return s.member; }, \
   [](IPTCXMPSettings& s, uint32_t v) { s.member = v != 0 ? 1 : 0; }}
// Hands the number over as read, without the folding to 0 or 1 that flags get.
#define SK_NUMBER(element, member)                                                \
  {element, false, [](const IPTCXMPSettings& s) -> uint32_t { return s.member; }, \
   [](IPTCXMPSettings& s, uint32_t v) { s.member = v; }}

// After the two encodings, in the order of the document.
const IPTCField kIPTCFields[] = {
    SK_FLAG("ReadStandardIPTCBeforeXMP", iptcBeforeXMP),
    SK_NUMBER("TIFFRAWReadOrder0", rawReadOrder1),
    SK_NUMBER("TIFFRAWReadOrder1", rawReadOrder2),
    SK_NUMBER("TIFFRAWReadOrder2", rawReadOrder3),
    SK_FLAG("WriteStandardIPTC", addIPTC),
    SK_FLAG("WriteStandardXMP", addEmbeddedXMP),
    SK_FLAG("AllowRAWModification", allowRawModification),
    SK_FLAG("RAWEmbedIPTC", rawAddIPTC),
    SK_FLAG("RAWEmbedXMP", rawAddXMP),
    SK_FLAG("RAWDontUpdateEmbedded", rawDontUpdateEmbedded),
    SK_FLAG("RAWAddXMPSidecar", rawAddXMPSidecar),
    SK_FLAG("RAWUpdateXMPSidecar", rawUpdateSidecarIfIPTC),
    SK_NUMBER("IPTCLineEndings", lineEndings),
    SK_FLAG("SpellCheckIPTCCaption", spellCheckCaption),
    SK_FLAG("ReadFirstIPTCIfMultiple", readFirstRecordIfSeveral),
    SK_FLAG("AlwaysUseTodaysDateInIPTCStationeryPad", alwaysUseTodaysDate),
    SK_FLAG("AddStructuredKeywordsToXMPHierarchicalFieldOnly", structuredKeywordsToHierarchicalFieldOnly),
    SK_NUMBER("RawPlusJpegMetadataHandling", rawPlusJpegMetadataHandling),
    SK_NUMBER("RepeatingIPTCFieldSeparator", fieldSeparator),
    SK_NUMBER("IPTCDateAndTimeFormat", dateFormat),
};

#undef SK_FLAG
#undef SK_NUMBER

// BuiltInIPTCXMPPreset compares against these same spellings in its own code. A name added here
// without a branch there would be listed but not found.
const char* const kIPTCXMPBuiltInNames[] = {"Adobe products", "Apple Aperture", "Nikon Capture NX/NX2"};

}  // namespace

void WriteColorClassPreset(XMLDocument& document, const ColorClassPresetValues& values) {
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement(kColorClassPresetRoot);
  for (int n = 1; n <= 8; ++n) {
    document.AddTextChild(root, ColorKey(n), std::to_string(values.colors[n - 1]));
    document.AddTextChild(root, LabelKey(n), values.labels[n - 1]);
  }
}

bool ReadColorClassPreset(XMLDocument& document, ColorClassPresetValues& values) {
  xmlNodePtr root = document.GetRootElement();
  // Comes before any assignment, so on false `values` is exactly as the caller passed it.
  if (!root || document.GetNodeName(root) != kColorClassPresetRoot) return false;
  for (int n = 1; n <= 8; ++n) {
    // The result is ignored: a colour that cannot be read keeps the caller's value, and the
    // remaining classes are still read.
    ReadUnsigned(document, root, ColorKey(n), values.colors[n - 1]);
    xmlNodePtr label = document.FindChild(root, LabelKey(n));
    // Labels differ from colours here: a missing one is cleared rather than kept.
    values.labels[n - 1] = label ? XMLDocument::GetContent(label) : std::string();
  }
  return true;
}

std::vector<std::string> BuiltInColorClassPresetNames() {
  std::vector<std::string> names;
  for (const ColorClassBuiltIn& preset : kColorClassBuiltIns) names.emplace_back(preset.name);
  return names;
}

// The match is exact, including case, and an unknown name leaves `values` untouched.
bool BuiltInColorClassPreset(const std::string& name, ColorClassPresetValues& values) {
  for (const ColorClassBuiltIn& preset : kColorClassBuiltIns) {
    if (name != preset.name) continue;
    for (int i = 0; i < 8; ++i) {
      values.colors[i] = preset.colors[i];
      values.labels[i] = preset.labels[i];
    }
    return true;
  }
  return false;
}

// Emits the same root and the same element order as WriteColorClassPreset, so the parsed text
// suits ReadColorClassPreset. An unknown name gives an empty string.
std::string BuiltInColorClassPresetText(const std::string& name) {
  ColorClassPresetValues values;
  if (!BuiltInColorClassPreset(name, values)) return {};
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(kColorClassPresetRoot) + ">\n";
  for (int n = 1; n <= 8; ++n) {
    text += "<" + ColorKey(n) + ">" + std::to_string(values.colors[n - 1]) + "</" + ColorKey(n) + ">\n";
    text += "<" + LabelKey(n) + ">" + Escaped(values.labels[n - 1]) + "</" + LabelKey(n) + ">\n";
  }
  return text + "</" + kColorClassPresetRoot + ">\n";
}

void WriteIPTCXMPPreset(XMLDocument& document, const IPTCXMPSettings& settings) {
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement(kIPTCXMPPresetRoot);
  // The encodings are strings, and the table's accessors carry only numbers, so reader, writer and
  // text builder each handle these two separately.
  document.AddTextChild(root, "DefaultIPTCReadEncoding", settings.readEncoding);
  document.AddTextChild(root, "DefaultIPTCWriteEncoding", settings.writeEncoding);
  for (const IPTCField& field : kIPTCFields)
    document.AddTextChild(root, field.element, std::to_string(field.get(settings)));
}

bool ReadIPTCXMPPreset(XMLDocument& document, IPTCXMPSettings& settings) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kIPTCXMPPresetRoot) return false;
  if (xmlNodePtr node = document.FindChild(root, "DefaultIPTCReadEncoding"))
    settings.readEncoding = XMLDocument::GetContent(node);
  if (xmlNodePtr node = document.FindChild(root, "DefaultIPTCWriteEncoding"))
    settings.writeEncoding = XMLDocument::GetContent(node);
  for (const IPTCField& field : kIPTCFields) {
    uint32_t value = 0;
    // The 0 above is never stored by itself; the setter runs only when the element held a valid
    // number.
    if (ReadUnsigned(document, root, field.element, value)) field.set(settings, value);
  }
  return true;
}

std::vector<std::string> BuiltInIPTCXMPPresetNames() { return {std::begin(kIPTCXMPBuiltInNames), std::end(kIPTCXMPBuiltInNames)}; }

bool BuiltInIPTCXMPPreset(const std::string& name, IPTCXMPSettings& s) {
  // The reset and the shared values below come before the name is checked, so unlike the colour
  // lookup, an unknown name answers false with `s` already overwritten.
  s = IPTCXMPSettings();
  s.readEncoding = s.writeEncoding = "MACROMAN";
  s.addIPTC = s.addEmbeddedXMP = s.spellCheckCaption = 1;
  s.fieldSeparator = 44;
  if (name == "Adobe products" || name == "Apple Aperture") {
    // These members count from 1 but their elements from 0: here TIFFRAWReadOrder0, 1 and 2 become
    // 3, 2 and 1, while the Nikon preset gives 2, 1 and 3.
    s.rawReadOrder1 = 3;
    s.rawReadOrder2 = 2;
    s.rawReadOrder3 = 1;
    s.rawAddXMPSidecar = 1;
    return true;
  }
  if (name == "Nikon Capture NX/NX2") {
    s.rawReadOrder1 = 2;
    s.rawReadOrder2 = 1;
    s.rawReadOrder3 = 3;
    s.allowRawModification = s.rawAddIPTC = s.rawAddXMP = 1;
    return true;
  }
  return false;
}

std::string BuiltInIPTCXMPPresetText(const std::string& name) {
  IPTCXMPSettings settings;
  if (!BuiltInIPTCXMPPreset(name, settings)) return {};
  // Both names in the first branch of BuiltInIPTCXMPPreset yield equal settings, so the extra
  // elements are all that sets Aperture's text apart from Adobe's.
  const bool aperture = name == "Apple Aperture";
  // Does no escaping itself: the encodings are escaped by the caller, and the numbers have nothing
  // to escape.
  auto line = [](const std::string& element, const std::string& value) {
    return "<" + element + ">" + value + "</" + element + ">\n";
  };
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(kIPTCXMPPresetRoot) + ">\n";
  text += line("DefaultIPTCReadEncoding", Escaped(settings.readEncoding));
  text += line("DefaultIPTCWriteEncoding", Escaped(settings.writeEncoding));
  // Aperture's text carries three elements of the old Mac resource fork, read by nobody.
  if (aperture) text += line("ReadMacIPTCNAAResource", "1") + line("ReadMacIPTCNAAResourceFirst", "0");
  for (const IPTCField& field : kIPTCFields) {
    // Checked inside the loop because this element belongs in the middle, directly after
    // TIFFRAWReadOrder2. The std::string makes the comparison one of characters, not of pointers.
    if (aperture && std::string(field.element) == "WriteStandardIPTC") text += line("WriteMacIPTCNAAResource", "0");
    text += line(field.element, std::to_string(field.get(settings)));
  }
  return text + "</" + kIPTCXMPPresetRoot + ">\n";
}
