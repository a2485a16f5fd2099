/*
 * Edits the custom sorts on copies, so nothing reaches the contact sheet settings until Commit
 * copies them back and saves. The object holds a reference to those settings, which must outlive
 * it. The snapshot functions stand apart: they carry one sort to and from an XML document and
 * touch neither the copies nor the preferences.
 */
#include "AppDialogs/CustomSorts.h"

#include <cstdlib>

#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"

CustomSortWorkingCopies::CustomSortWorkingCopies(ContactSheetSettings& settings) : settings(settings) {
  for (int i = 0; i < kCustomSortCount; ++i) copies[i] = settings.customSorts[i];
}

std::vector<std::string> CustomSortWorkingCopies::PositionItems() const {
  std::vector<std::string> items;
  for (int i = 0; i < kCustomSortCount; ++i) items.push_back(std::to_string(i + 1) + ": " + copies[i].name);
  return items;
}

void CustomSortWorkingCopies::Commit() const {
  // First: the preferences load the stored values when they open.
  CPreferences* prefs = CPreferences::GetPreferences();
  for (int i = 0; i < kCustomSortCount; ++i) {
    settings.customSorts[i] = copies[i];
    // The default goes into the settings only; the copy keeps its two empty texts. A sort with
    // just a secondary text is stored as it is.
    if (copies[i].primary.empty() && copies[i].secondary.empty()) settings.customSorts[i].primary = "{filename}";
  }
  if (prefs) SaveContactSheetPreferences(prefs);
}

int& CurrentCustomSortPosition() {
  static int position = 0;
  return position;
}

void SaveCustomSortSnapshot(XMLDocument& document, const CustomSort& visible) {
  xmlNodePtr root = document.CreateRootElement("CustomSortSettings");
  if (!root) return;
  document.AddTextChild(root, "Name", visible.name);
  document.AddTextChild(root, "PrimarySort", visible.primary);
  document.AddTextChild(root, "SecondarySort", visible.secondary);
  document.AddTextChild(root, "ReverseSecondaryCheckbox", visible.secondaryReversed ? "1" : "0");
}

bool LoadCustomSortSnapshot(XMLDocument& document, CustomSort& visible) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != "CustomSortSettings") return false;
  auto text = [&](const char* name) {
    xmlNodePtr child = document.FindChild(root, name);
    return child ? XMLDocument::GetContent(child) : std::string();
  };
  visible.name = text("Name");
  visible.primary = text("PrimarySort");
  visible.secondary = text("SecondarySort");
  const std::string flag = text("ReverseSecondaryCheckbox");
  char* end = nullptr;
  const long value = std::strtol(flag.c_str(), &end, 10);
  // "1" and "2" set the flag and "0" clears it; an empty text or "yes" gives strtol no digits and
  // leaves the caller's value standing.
  if (!flag.empty() && end != flag.c_str()) visible.secondaryReversed = value != 0;
  return true;
}
