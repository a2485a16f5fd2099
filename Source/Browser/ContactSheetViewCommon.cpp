/*
 * Selects the shown items whose names, or whose companions' names, match a list from a selects
 * file, then reports the count. The list is turned into lookup sets once, so each item costs a few
 * set lookups instead of a walk through all names. Separately, a replaceable function answers an
 * item's transfer state.
 */
#include "Browser/ContactSheetViewCommon.h"

#include <atomic>

#include "Browser/ContactSheetGridModel.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"

namespace {

std::atomic<ContactSheetTransferStateFn> gTransferState{nullptr};

std::string Lower(std::string text) {
  ToLowerCase(text);
  return text;
}

std::string Upper(std::string text) {
  ToUpperCase(text);
  return text;
}

}  // namespace

void ContactSheetSetTransferStateFn(ContactSheetTransferStateFn fn) { gTransferState.store(fn); }

int ContactSheetItemTransferState(uint32_t uniqueID) {
  // Loaded once into a local, so the pointer tested is the one called even if another thread
  // replaces it meanwhile. Without a function the state is 0.
  ContactSheetTransferStateFn fn = gTransferState.load();
  return fn ? fn(uniqueID) : 0;
}

// For "IMG_1.Jpg" the sets receive, in order, "IMG_1.Jpg", "IMG_1.JPG", "IMG_1.jpg", "img_1.jpg"
// and "img_1". Repeated names collapse into one entry.
SelectsNameSets BuildSelectsNameSets(const std::vector<std::string>& names) {
  SelectsNameSets sets;
  for (const std::string& name : names) {
    const std::string base = PathUtils::RemoveExtension(name);
    const std::string extension = PathUtils::GetExtension(name);
    sets.exact.insert(name);
    sets.upperExtension.insert(PathUtils::AddExtension(base, Upper(extension)));
    sets.lowerExtension.insert(PathUtils::AddExtension(base, Lower(extension)));
    sets.lowerName.insert(Lower(name));
    sets.lowerBase.insert(Lower(base));
  }
  return sets;
}

bool SelectsNameMatches(const SelectsNameSets& sets, const std::string& candidate) {
  // Keeps an empty name in the list from matching an item that has no text to compare.
  if (candidate.empty()) return false;
  if (sets.exact.count(candidate) || sets.upperExtension.count(candidate) || sets.lowerExtension.count(candidate))
    return true;
  const std::string lower = Lower(candidate);
  // The base comparison ignores the extension: "IMG_1.CR2" matches a listed "img_1.jpg", as both
  // reduce to "img_1".
  return sets.lowerName.count(lower) || sets.lowerBase.count(PathUtils::RemoveExtension(lower));
}

std::string SelectsMatchReport(size_t nameCount, size_t matchCount) {
  if (matchCount == nameCount)
    return StringPrintf(
        "There were %ld items in the selects file(s), all matched one or more files in the Contact Sheet.",
        static_cast<long>(matchCount));
  return StringPrintf("There were %lu items in the selects file(s), %lu matches were found.",
                                   static_cast<unsigned long>(nameCount), static_cast<unsigned long>(matchCount));
}

void SelectFromSelectsFile(ContactSheetGridModel* grid, const std::vector<std::string>& names) {
  CSKDoc* doc = grid ? grid->Document() : nullptr;
  const unsigned long count = grid ? grid->Count() : 0;
  // The old selection goes first, even when nothing will match, so the result replaces it and does
  // not add to it.
  if (grid) grid->SelectNone();
  const SelectsNameSets sets = BuildSelectsNameSets(names);
  size_t matches = 0;
  if (doc) {
    for (unsigned long v = 0; v < count; ++v) {
      const uint32_t cell = grid->VisibleCellToDocumentCell(static_cast<uint32_t>(v));
      if (cell == 0xFFFFFFFFu) continue;
      // The companion is tried only when the item's own name does not match.
      if (!SelectsNameMatches(sets, SKDoc_ItemName(doc, cell)) &&
          !SelectsNameMatches(sets, SKDoc_GetCompanionPath(doc, cell)))
        continue;
      // Only an item that becomes selected here counts, so a document cell met twice counts once.
      if (!SKDoc_IsItemSelected(doc, cell)) {
        SKDoc_SetItemSelected(doc, cell, true);
        ++matches;
      }
    }
  }
  // Holding the Option key suppresses only the message; the selection is made either way.
  if (!AppUtils::IsOptionKeyDown())
    AppUtils::MessageBoxFromAnyThread(SelectsMatchReport(names.size(), matches), MB_OK, 0);
  if (grid) {
    // Runs with 0 matches too, because clearing the old selection may already have changed what
    // the grid shows.
    grid->FinishSelectionWithCount(static_cast<uint32_t>(matches));
    grid->SelectionChanged();
  }
}
