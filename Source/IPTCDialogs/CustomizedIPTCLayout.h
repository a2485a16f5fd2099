// The user's arrangement of the fields of IPTC Info and the Stationery Pad, kept as
// an XML document (root named after the preference key, "Version", "NumFields" and
// one "Field_N" element per entry) in the preference of that key. Reading upgrades
// version 1.0 layouts and leaves one entry per identifier. A text that is not a
// layout of the key reads as an empty layout; the dialogs then use their own order.
// Main thread.
#pragma once

#include <string>

#include "IPTCDialogs/CIPTCFieldInfo.h"

class CPreferences;
class XMLDocument;

inline constexpr char kCustomizedIPTCInfoSettings[] = "CustomizedIPTCInfoSettings";
inline constexpr char kCustomizedIPTCStationerySettings[] = "CustomizedIPTCStationerySettings";

// Appends the document's entries to `layout`, upgrades, then normalises the whole list.
void ReadIPTCLayoutFromXML(XMLDocument& document, IPTCFieldLayout& layout, const std::string& key);
// Normalises `layout`, then replaces the document by one holding it under `key`.
void WriteIPTCLayoutToXML(XMLDocument& document, IPTCFieldLayout& layout, const std::string& key);
// Keeps one entry per identifier: a later duplicate wins, and moves to the end, when
// its label is edited and the kept one's is not, or it is visible or enabled and the
// kept one is not.
void RemoveDuplicateLayoutFields(IPTCFieldLayout& layout);
// One "Field_<index>" element with its six attributes under the root; no root, no effect.
void AddLayoutFieldElement(XMLDocument& document, int index, const std::string& identifier, const std::string& label,
                           int numRows, int column, bool enabled, bool visible);

// The key's stored text, or its default layout when the key was never stored.
void LoadCustomizedIPTCLayoutFromPreferences(CPreferences* preferences, IPTCFieldLayout& layout,
                                             const std::string& key);
void SaveCustomizedIPTCLayoutToPreferences(CPreferences* preferences, IPTCFieldLayout& layout,
                                           const std::string& key);
void CopyCustomizedIPTCLayout(CPreferences* source, CPreferences* target, const std::string& key);
// The same on the program's preferences.
void LoadCustomizedIPTCLayout(IPTCFieldLayout& layout, const std::string& key);
void SaveCustomizedIPTCLayout(IPTCFieldLayout& layout, const std::string& key);

// The built-in layouts as serialised documents (86 and 89 entries). Any key but the
// IPTC Info one takes the Stationery Pad's.
void BuildDefaultIPTCInfoLayout(std::string& text);
void BuildDefaultIPTCStationeryLayout(std::string& text);
void BuildDefaultIPTCLayout(const std::string& key, std::string& text);
