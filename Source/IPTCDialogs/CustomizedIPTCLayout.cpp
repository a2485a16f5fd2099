#include "IPTCDialogs/CustomizedIPTCLayout.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"

namespace {

constexpr double kCurrentVersion = 1.1;
constexpr char kFieldPrefix[] = "Field_";

// The leading decimal number of the text as "%d" reads it; 0 when there is none.
int32_t LeadingInt(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(start, &end, 10);
  if (end == start) return 0;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The index of a "Field_N" name written by "%d" with N >= 0; nothing otherwise.
std::optional<int32_t> FieldIndex(const std::string& name) {
  if (!StartsWith(name, kFieldPrefix)) return std::nullopt;
  const std::string digits = name.substr(sizeof kFieldPrefix - 1);
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

struct UpgradeEntry {
  const char* identifier;
  const char* label;
  int32_t numRows;
};

// What version 1.1 brought.
constexpr UpgradeEntry kUpgradeEntries[] = {
    {"Personality", "Personality:", 0},
    {"Composition", "Composition:", 0},
    {"Image Rank", "Image Rank:", 0},
    {"Call for Image", "Call for Image:", 0},
    {"Exclusive Coverage", "Exclusive Coverage:", 0},
    {"Routing Destinations", "Routing Destinations:", 3},
    {"Routing Exclusions", "Routing Exclusions:", 3},
};

bool HasDefaultLabel(const CIPTCFieldInfo& field) { return StartsWith(field.label, field.identifier); }

bool Replaces(const CIPTCFieldInfo& candidate, const CIPTCFieldInfo& kept) {
  if (!HasDefaultLabel(candidate) && HasDefaultLabel(kept)) return true;
  if (candidate.visible && !kept.visible) return true;
  return candidate.enabled && !kept.enabled;
}

}  // namespace

void RemoveDuplicateLayoutFields(IPTCFieldLayout& layout) {
  // Replaced entries leave a hole that is dropped at the end, so that the walk stays
  // linear for layouts with thousands of entries.
  std::vector<std::optional<CIPTCFieldInfo>> slots;
  slots.reserve(layout.size());
  std::unordered_map<std::string, size_t> where;
  for (CIPTCFieldInfo& field : layout) {
    const auto found = where.find(field.identifier);
    if (found == where.end()) {
      where.emplace(field.identifier, slots.size());
      slots.emplace_back(std::move(field));
      continue;
    }
    std::optional<CIPTCFieldInfo>& kept = slots[found->second];
    if (!Replaces(field, *kept)) continue;
    kept.reset();
    found->second = slots.size();
    slots.emplace_back(std::move(field));
  }
  IPTCFieldLayout result;
  result.reserve(where.size());
  for (std::optional<CIPTCFieldInfo>& slot : slots)
    if (slot) result.push_back(std::move(*slot));
  layout.swap(result);
}

void ReadIPTCLayoutFromXML(XMLDocument& document, IPTCFieldLayout& layout, const std::string& key) {
  xmlNodePtr root = document.GetRootElement();
  if (root && document.GetNodeName(root) == key) {
    double version = 1.0;
    if (!XMLDocument::GetDouble(document.FindChild(root, "Version"), version)) version = 1.0;
    int32_t count = 0;
    const bool counted = XMLDocument::GetInt(document.FindChild(root, "NumFields"), count);
    // The elements that are there, by index; the first of a name counts, as a lookup
    // by name would find it. A huge "NumFields" costs nothing this way.
    std::map<int32_t, xmlNodePtr> fields;
    for (xmlNodePtr child = XMLDocument::GetFirstChild(root); child; child = XMLDocument::GetNextSibling(child)) {
      if (child->type != XML_ELEMENT_NODE) continue;
      const std::optional<int32_t> index = FieldIndex(document.GetNodeName(child));
      if (!index || (counted && *index >= count)) continue;
      fields.emplace(*index, child);
    }
    for (const auto& [index, node] : fields) {
      CIPTCFieldInfo field;
      field.identifier = document.GetAttribute(node, "Identifier");
      field.label = document.GetAttribute(node, "FieldName");
      field.numRows = LeadingInt(document.GetAttribute(node, "NumRows"));
      field.enabled = document.GetAttribute(node, "Enabled") == "true";
      field.visible = document.GetAttribute(node, "Visible") == "true";
      field.column = LeadingInt(document.GetAttribute(node, "Column"));
      if (field.numRows < 0) field.numRows = 0;
      if (field.numRows == 0 && (field.identifier == "Rights Usage Terms" || field.identifier == "Additional Model Info"))
        field.numRows = 1;
      layout.push_back(std::move(field));
    }
    if (version < kCurrentVersion) {
      for (const UpgradeEntry& entry : kUpgradeEntries)
        layout.emplace_back(entry.identifier, entry.label, entry.numRows, 0, true, false);
      for (int group = 11; group <= 20; ++group) {
        const std::string name = "Group Label " + std::to_string(group);
        layout.emplace_back(name, name, 0, 0, true, false);
      }
    }
  }
  RemoveDuplicateLayoutFields(layout);
}

void AddLayoutFieldElement(XMLDocument& document, int index, const std::string& identifier, const std::string& label,
                           int numRows, int column, bool enabled, bool visible) {
  xmlNodePtr root = document.GetRootElement();
  if (!root) return;
  xmlNodePtr field = document.AddChild(root, kFieldPrefix + std::to_string(index));
  if (!field) return;
  document.SetAttribute(field, "Identifier", identifier);
  document.SetAttribute(field, "FieldName", label);
  document.SetAttribute(field, "NumRows", std::to_string(numRows));
  document.SetAttribute(field, "Column", std::to_string(column));
  document.SetAttribute(field, "Enabled", enabled ? "true" : "false");
  document.SetAttribute(field, "Visible", visible ? "true" : "false");
}

void WriteIPTCLayoutToXML(XMLDocument& document, IPTCFieldLayout& layout, const std::string& key) {
  RemoveDuplicateLayoutFields(layout);
  if (!document.NewDocument()) return;
  xmlNodePtr root = document.CreateRootElement(key);
  if (!root) return;
  document.AddIntChild(root, "NumFields", static_cast<int32_t>(layout.size()));
  document.AddDoubleChild(root, "Version", kCurrentVersion);
  int index = 0;
  for (const CIPTCFieldInfo& field : layout)
    AddLayoutFieldElement(document, index++, field.identifier, field.label, field.numRows, field.column,
                          field.enabled, field.visible);
}

void LoadCustomizedIPTCLayoutFromPreferences(CPreferences* preferences, IPTCFieldLayout& layout,
                                             const std::string& key) {
  std::string defaults;
  BuildDefaultIPTCLayout(key, defaults);
  const std::string text = preferences ? preferences->GetString(key, defaults) : defaults;
  XMLDocument document;
  document.LoadFromString(text);
  ReadIPTCLayoutFromXML(document, layout, key);
}

void SaveCustomizedIPTCLayoutToPreferences(CPreferences* preferences, IPTCFieldLayout& layout,
                                           const std::string& key) {
  if (!preferences) return;
  XMLDocument document;
  WriteIPTCLayoutToXML(document, layout, key);
  std::string text;
  if (document.SaveToString(text)) preferences->SetString(key, text);
}

void CopyCustomizedIPTCLayout(CPreferences* source, CPreferences* target, const std::string& key) {
  IPTCFieldLayout layout;
  LoadCustomizedIPTCLayoutFromPreferences(source, layout, key);
  SaveCustomizedIPTCLayoutToPreferences(target, layout, key);
}

void LoadCustomizedIPTCLayout(IPTCFieldLayout& layout, const std::string& key) {
  LoadCustomizedIPTCLayoutFromPreferences(CPreferences::GetPreferences(), layout, key);
}

void SaveCustomizedIPTCLayout(IPTCFieldLayout& layout, const std::string& key) {
  SaveCustomizedIPTCLayoutToPreferences(CPreferences::GetPreferences(), layout, key);
}
