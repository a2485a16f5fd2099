// The XML form of preference values: one child of "SKPreferencesRoot" per key.
#include <cmath>

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesNumbers.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

bool Terminated() { return AppUtils::IsApplicationTerminated(); }

// Created on first use and not deleted, so it can still be used while other static objects are
// being destroyed at exit.
const XMLDocument& Escaper() {
  static const XMLDocument* escaper = new XMLDocument;  // escapeNames on; holds no document
  return *escaper;
}

// Takes both cases, although kHexDigits writes capitals. Any other character counts as 0 rather
// than failing the read.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// The document's own escaping also mends names that cannot start an XML name.
std::string CPreferences::KeyToElementName(const std::string& key) { return Escaper().EscapeName(key); }

std::string CPreferences::ElementNameToKey(const std::string& name) { return Escaper().UnescapeName(name); }

// Maps each decoded key to its elements in document order, duplicates included. It is rebuilt when
// the document's generation differs from the one it was built for; edits in this file update it
// themselves. It holds raw node pointers, so a node may not be freed while its entry stays. The
// callers hold the preferences lock.
std::unordered_map<std::string, std::vector<xmlNodePtr>>& CPreferences::KeyIndex() const {
  if (keyIndexGeneration != document.Generation()) {
    keyIndex.clear();
    for (xmlNodePtr c = XMLDocument::GetFirstChild(document.GetRootElement()); c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) keyIndex[ElementNameToKey(document.GetNodeName(c))].push_back(c);
    keyIndexGeneration = document.Generation();
  }
  return keyIndex;
}

// With several elements for one key the first in the document counts.
xmlNodePtr CPreferences::FindKeyElement(const std::string& key) const {
  if (!document.GetRootElement()) return nullptr;
  const auto& index = KeyIndex();
  const auto found = index.find(key);
  return found == index.end() || found->second.empty() ? nullptr : found->second.front();
}

// Removes all the duplicates too; if one were left, it could surface later as the key's value.
void CPreferences::RemoveKeyElements(const std::string& key) {
  auto& index = KeyIndex();
  const auto found = index.find(key);
  if (found == index.end()) return;
  for (xmlNodePtr c : found->second) {
    // xmlFreeNode does not detach the node, so the siblings and the parent would keep pointing at
    // freed memory without the unlink.
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
  // Comes last because the loop runs over this entry's own vector; left in place, it would hold
  // freed pointers.
  index.erase(found);
}

// Leaves the key with one new element. Attributes of the old element go with it.
xmlNodePtr CPreferences::ReplaceKeyElement(const std::string& key) {
  xmlNodePtr root = document.GetRootElement();
  if (!root) return nullptr;
  RemoveKeyElements(key);
  xmlNodePtr node = document.AddChild(root, KeyToElementName(key));
  // Relies on AddChild leaving the generation as it was: a rebuild here would already list the
  // node, and the push would enter it twice, to be freed twice on removal.
  if (node) KeyIndex()[key].push_back(node);
  return node;
}

// The int, bool, double, string and binary setters all end here, so they share the lock, the
// termination check and the replacing of the old element.
bool CPreferences::SetTextToXML(const std::string& key, const std::string& text) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  xmlNodePtr node = ReplaceKeyElement(key);
  if (!node) return false;
  document.SetContent(node, text);
  return true;
}

// True means a stored number was read. A missing or unreadable value gives false with the default
// in `out`; while terminating or without a root, `out` is not touched at all.
bool CPreferences::GetIntFromXML(const std::string& key, int32_t& out, int32_t defaultValue) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  out = defaultValue;
  xmlNodePtr node = FindKeyElement(key);
  uint32_t v = 0;
  if (!node || !PreferencesNumbers::ParseUnsigned(XMLDocument::GetContent(node), v)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Negative numbers travel as their unsigned pattern: -1 is formatted as 4294967295, and the cast
// in GetIntFromXML turns it back into -1.
bool CPreferences::SetIntToXML(const std::string& key, int32_t value) {
  return SetTextToXML(key, PreferencesNumbers::FormatUnsigned(static_cast<uint32_t>(value)));
}

bool CPreferences::GetBoolFromXML(const std::string& key, bool& out, bool defaultValue) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  out = defaultValue;
  xmlNodePtr node = FindKeyElement(key);
  uint32_t v = 0;
  if (!node || !PreferencesNumbers::ParseUnsigned(XMLDocument::GetContent(node), v)) return false;
  // Any number but 0 is true, so a stored 2 reads as true although the setter writes only 1 and 0.
  out = v != 0;
  return true;
}

bool CPreferences::SetBoolToXML(const std::string& key, bool value) {
  return SetTextToXML(key, PreferencesNumbers::FormatUnsigned(value ? 1 : 0));
}

bool CPreferences::GetDoubleFromXML(const std::string& key, double& out, double defaultValue) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  out = defaultValue;
  xmlNodePtr node = FindKeyElement(key);
  double v = 0;
  if (!node || !PreferencesNumbers::ParseDouble(XMLDocument::GetContent(node), v)) return false;
  out = v;
  return true;
}

bool CPreferences::SetDoubleToXML(const std::string& key, double value) {
  return SetTextToXML(key, PreferencesNumbers::FormatDouble(value));
}

// An element that is present wins over the default even when its text is empty; the result is then
// true with an empty string.
bool CPreferences::GetStringFromXML(const std::string& key, std::string& out, const std::string& defaultValue) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  out = defaultValue;
  xmlNodePtr node = FindKeyElement(key);
  if (!node) return false;
  out = XMLDocument::GetContent(node);
  return true;
}

bool CPreferences::SetStringToXML(const std::string& key, const std::string& value) {
  return SetTextToXML(key, value);
}

bool CPreferences::GetStringArrayFromXML(const std::string& key, std::vector<std::string>& list) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  xmlNodePtr node = FindKeyElement(key);
  if (!node) return false;
  // Cleared only once the key is found, so a failed read leaves the caller's list alone. The loop
  // skips nodes that are not elements, such as white space between the entries.
  list.clear();
  for (xmlNodePtr c = XMLDocument::GetFirstChild(node); c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) list.push_back(XMLDocument::GetContent(c));
  return true;
}

bool CPreferences::SetStringArrayToXML(const std::string& key, const std::vector<std::string>& list) {
  Guard guard(GetPreferencesLock());
  xmlNodePtr root = document.GetRootElement();
  if (Terminated() || !root) return false;
  RemoveKeyElements(key);
  xmlNodePtr node = document.AddStringArray(root, KeyToElementName(key), list);
  if (node) KeyIndex()[key].push_back(node);
  return node != nullptr;
}

// Works in two calls: with a null buffer or a length of 0 it only reports the size, and with a
// buffer it decodes. The text "0A1F" reports 2, then yields the bytes 10 and 31. Text of odd
// length or a buffer that is too small gives false.
bool CPreferences::GetBinaryDataFromXML(const std::string& key, void* buffer, size_t& length) {
  Guard guard(GetPreferencesLock());
  if (Terminated()) {
    length = 0;
    return false;
  }
  if (!document.GetRootElement()) return false;
  xmlNodePtr node = FindKeyElement(key);
  if (!node) return false;
  const std::string text = XMLDocument::GetContent(node);
  if (text.size() % 2 != 0) return false;
  const size_t needed = text.size() / 2;
  if (!buffer || length == 0) {
    length = needed;
    return true;
  }
  if (length < needed) return false;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < needed; ++i)
    out[i] = static_cast<uint8_t>((HexValue(text[2 * i]) << 4) | HexValue(text[2 * i + 1]));
  length = needed;
  return true;
}

// Holds the recursive lock across both inner calls, which take it again, so that the size and the
// bytes belong to the same value.
bool CPreferences::GetBinaryStringFromXML(const std::string& key, std::string& out) {
  Guard guard(GetPreferencesLock());
  out.clear();
  size_t length = 0;
  if (!GetBinaryDataFromXML(key, nullptr, length)) return false;
  // An empty value is a success. It must end here, since a length of 0 would only ask for the size
  // again.
  if (length == 0) return true;
  std::string bytes(length, '\0');
  if (!GetBinaryDataFromXML(key, bytes.data(), length)) return false;
  out.append(bytes.data(), length);
  return true;
}

bool CPreferences::SetBinaryDataToXML(const std::string& key, const void* bytes, size_t length) {
  // Empty data is refused before anything is replaced, so a value already stored under the key
  // stays.
  if (!bytes || length == 0) return false;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kHexDigits[in[i] >> 4]);
    text.push_back(kHexDigits[in[i] & 15]);
  }
  return SetTextToXML(key, text);
}

// Packs red into bits 24 to 31, green into 16 to 23 and blue into 0 to 7; bits 8 to 15 stay 0 and
// alpha is not read. `out` changes only when all three components could be read.
bool CPreferences::GetColorFromXML(const std::string& key, uint32_t& out) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  xmlNodePtr node = FindKeyElement(key);
  if (!node) return false;
  static const char* const kNames[3] = {"red", "green", "blue"};
  static const int kShifts[3] = {24, 16, 0};
  uint32_t color = 0;
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    if (!PreferencesNumbers::ParseDouble(document.GetAttribute(node, kNames[i]), v)) return false;
    // Nearest, not truncated: six decimals of k/255 can fall just below k.
    const double scaled = std::nearbyint(v * 255.0);
    // Converting a NaN or a number beyond the range of int64_t is undefined in C++, so such values
    // are turned away before the cast. The mask then keeps the low byte. For 220, stored as
    // 0.862745, the product is 219.999975 and rounds back to 220.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15) return false;
    const uint32_t component = static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xFF;
    color |= component << kShifts[i];
  }
  out = color;
  return true;
}

// Bits 8 to 15 are not written: 0x3434FF34 would come back as 0x34340034. The byte 0x34 is 52 and
// is stored as 52/255, about 0.203922.
bool CPreferences::SetColorToXML(const std::string& key, uint32_t color) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  xmlNodePtr node = ReplaceKeyElement(key);
  if (!node) return false;
  document.SetAttribute(node, "alpha", PreferencesNumbers::FormatDouble(1.0));
  document.SetAttribute(node, "red", PreferencesNumbers::FormatDouble((color >> 24) / 255.0));
  document.SetAttribute(node, "green", PreferencesNumbers::FormatDouble(((color >> 16) & 0xFF) / 255.0));
  document.SetAttribute(node, "blue", PreferencesNumbers::FormatDouble((color & 0xFF) / 255.0));
  return true;
}

// The result tells whether the key exists, not the attribute. A missing or empty attribute leaves
// `value` alone, so callers can put their default there first.
bool CPreferences::GetAttributeFromXML(const std::string& key, const std::string& name, std::string& value) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  xmlNodePtr node = FindKeyElement(key);
  if (!node) return false;
  const std::string found = document.GetAttribute(node, name);
  if (!found.empty()) value = found;
  return true;
}

// Does not create the element, so the key's value has to be set first. Setting the value again
// afterwards replaces the element and drops the attribute.
bool CPreferences::SetAttributeToXML(const std::string& key, const std::string& name, const std::string& value) {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !document.GetRootElement()) return false;
  xmlNodePtr node = FindKeyElement(key);
  if (!node) return false;
  document.SetAttribute(node, name, value);
  return true;
}

// Walks the document rather than the index, so the keys come in document order and a key with two
// elements is listed twice. False also means that nothing matched.
bool CPreferences::FindKeysEndingWith(const std::string& ending, std::vector<std::string>& out) {
  Guard guard(GetPreferencesLock());
  out.clear();
  xmlNodePtr root = document.GetRootElement();
  if (Terminated() || !root) return false;
  for (xmlNodePtr c = XMLDocument::GetFirstChild(root); c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string key = ElementNameToKey(document.GetNodeName(c));
    // The length test comes first because the unsigned subtraction would wrap for a key shorter
    // than the ending. An empty ending matches each key.
    if (key.size() >= ending.size() && key.compare(key.size() - ending.size(), ending.size(), ending) == 0)
      out.push_back(key);
  }
  return !out.empty();
}
