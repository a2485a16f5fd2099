// The portable half of the contact sheet's selection: the items' upload state and
// selecting the photos a selects file names, on the grid's model. The selects
// matching runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"

// Posted with the view as object when a rebuild of the grid has ended.
inline constexpr char VT_ContactSheetSortComplete[] = "VT_ContactSheetSortComplete";

// Item transfer states of the upload queues; 3 means sent.
inline constexpr int kItemTransferStateSent = 3;
// The upload queues answer an item's transfer state by its unique id; until they
// install theirs, every item reads 0 (never sent).
using ContactSheetTransferStateFn = int (*)(uint32_t uniqueID);
void ContactSheetSetTransferStateFn(ContactSheetTransferStateFn fn);
int ContactSheetItemTransferState(uint32_t uniqueID);

// Deselects everything, selects each visible photo whose name (or its companion's)
// matches a listed name, reports the count unless Option is down, and finishes the
// selection with it (null: nothing matches, the count is still shown).
void SelectFromSelectsFile(ContactSheetGridModel* grid, const std::vector<std::string>& names);

// The five look-up sets of a selects list, built once per matching.
struct SelectsNameSets {
  std::set<std::string> exact;
  std::set<std::string> upperExtension;
  std::set<std::string> lowerExtension;
  std::set<std::string> lowerName;
  std::set<std::string> lowerBase;
};
SelectsNameSets BuildSelectsNameSets(const std::vector<std::string>& names);
// Whether a candidate file name matches the list; an empty candidate never does.
bool SelectsNameMatches(const SelectsNameSets& sets, const std::string& candidate);
// The report of a matching: names counted as listed, matches per selected item.
std::string SelectsMatchReport(size_t nameCount, size_t matchCount);
