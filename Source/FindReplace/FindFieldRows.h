// The field rows of the panels with custom fields: one row per searchable field
// that the user's IPTC Info layout shows (Find) or shows and enables (Find and
// Replace), labelled with the layout's name. The layout comes through a source
// that, until one is installed, answers every field visible and enabled. Main
// thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCFieldInfo.h"

using FindLayoutSource = std::function<IPTCFieldLayout()>;
// Null restores the default.
void SetFindLayoutSource(FindLayoutSource source);
IPTCFieldLayout GetFindLayout();

struct FindFieldRow {
  int field = 0;  // index in SearchableIPTCFields
  std::string identifier;
  std::string label;
  bool ticked = false;
};
std::vector<FindFieldRow> BuildFindFieldRows(const IPTCFieldLayout& layout, bool replacePanel,
                                             const std::vector<std::string>& chosen);
