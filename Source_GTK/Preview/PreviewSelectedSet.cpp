/*
 * Changes the selection of document cells on behalf of the preview's filmstrips, then tells the
 * contact sheet once, after the last change.
 */
#include "Source_GTK/Preview/PreviewSelectedSet.h"

#include <vector>

#include "Document/CSKDoc.h"
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

constexpr uint8_t kSelected = 1;

void Select(CSKDoc* doc, uint32_t cell, bool on) {
  if (!doc->ContainsDocumentCell(cell)) return;
  const uint8_t old = doc->ItemSelection(cell);
  // Only the lowest bit changes: 5 becomes 4 when deselected, and 4 becomes 5 when selected.
  doc->SetItemSelection(cell, on ? uint8_t(old | kSelected) : uint8_t(old & ~kSelected));
}

void Announce(ContactSheetViewRef sheet) {
  // The reference converts to a plain grid pointer, and a null one is skipped.
  if (ContactSheetGridModel* grid = sheet) grid->SelectionChangedExternally();
}

}  // namespace

bool PreviewCanDismissSelectedItem(const PreviewFilmstrip& strip) {
  CSKDoc* doc = strip.Document();
  const uint32_t cell = strip.DocumentCell();
  return strip.ViewType() == 1 && doc && cell != kFilmstripNone && doc->ContainsDocumentCell(cell);
}

void PreviewDismissSelectedItem(PreviewFilmstrip& strip, ContactSheetViewRef sheet) {
  if (!PreviewCanDismissSelectedItem(strip)) return;
  Select(strip.Document(), strip.DocumentCell(), false);
  Announce(sheet);
}

void PreviewAddItemToSelection(PreviewFilmstrip& selectedSetStrip, uint32_t cell, ContactSheetViewRef sheet) {
  CSKDoc* doc = selectedSetStrip.Document();
  if (!doc || cell == kFilmstripNone || !doc->ContainsDocumentCell(cell)) return;
  // The strip's cells are copied before any is selected, so a strip that changes in response
  // cannot upset the loop. Selecting a cell twice is harmless.
  std::vector<uint32_t> shown;
  for (size_t i = 0; i < selectedSetStrip.NumItems(); ++i)
    shown.push_back(selectedSetStrip.VisibleCellToDocumentCell(uint32_t(i)));
  for (uint32_t c : shown) Select(doc, c, true);
  Select(doc, cell, true);
  Announce(sheet);
}
