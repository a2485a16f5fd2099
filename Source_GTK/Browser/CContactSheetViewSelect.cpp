// The menu commands that select photos by a property. Each rewrites every visible
// cell's selection byte to exactly 1 or 0 and then redraws the whole grid; cells a
// view filter hides keep their bytes. Main thread only.
#include "Browser/ContactSheetViewCommon.h"
#include "Cache/CCachedImageServices.h"
#include "Document/SKDocAccess.h"
#include "KIV/KIVGPS.h"
#include "KIV/Records/KIVPrefs.h"
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

// A bit mask for ItemCapabilities: SelectTagged leaves out a cell without this bit whatever its
// tag says.
constexpr uint32_t kTagCapability = 4;

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

}  // namespace

// The shared pass behind the property commands. The test runs only while a document is bound, so
// the lambdas below use m_pDocument unchecked. Without a document nothing is selected, yet the
// anchors, count and status are still reset.
void CContactSheetView::SelectCellsWhere(const std::function<bool(uint32_t documentCell, uint8_t selection)>& test) {
  uint32_t selected = 0;
  if (m_pDocument) {
    const uint32_t count = VisibleCellCount();
    for (uint32_t v = 0; v < count; ++v) {
      const uint32_t cell = m_viewItems[v];
      // The test gets the byte as it was before this pass overwrites it, which SelectOthers
      // depends on.
      const bool match = test(cell, m_pDocument->ItemSelection(cell));
      m_pDocument->SetItemSelection(cell, match ? 1 : 0);
      if (match) ++selected;
    }
  }
  // This also clears both selection anchors, since matches may lie anywhere and form no range.
  FinishSelectionWithCount(selected);
  SelectionChangedInternally();
}

// Sets the anchors itself instead of calling FinishSelectionWithCount, which would clear them:
// with 12 cells they become 0 and 11. An empty grid gets kNoCell, as count - 1 would wrap around.
void CContactSheetView::SelectAll() {
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) SetVisibleCellSelection(v, 1);
  m_initialSelectionAnchor = count ? 0 : kNoCell;
  m_endingSelectionAnchor = count ? count - 1 : kNoCell;
  m_userScrolled = false;
  // Must be reset here: SetNumItemsSelected stores the count first, so SetStatusSelected sees no
  // change and would print the old cached size.
  m_curMegabytesSelected = -1.0f;
  SetNeedsDisplay();
  SetNumItemsSelected(count);
  SetStatusSelected(count);
  SelectionChangedInternally();
}

void CContactSheetView::SelectTagged() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) {
    return (m_pDocument->ItemCapabilities(cell, false) & kTagCapability) && m_pDocument->ItemTag(cell, Prefs());
  });
}

void CContactSheetView::SelectRotated() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_pDocument->ItemRotation(cell, Prefs()) != 0; });
}

void CContactSheetView::SelectPhotosWithAudio() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_pDocument->ItemHasSound(cell, Prefs()); });
}

void CContactSheetView::SelectPhotosWithGPS() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) {
    SKImageInfoPtr info;
    m_pDocument->ItemImageInfoPtr(cell, info, Prefs());
    // A cell whose info pointer is left empty counts as having no position.
    return info && KIVHasGPSInfo(info.get());
  });
}

void CContactSheetView::SelectColorClass(int colorClass) {
  const int16_t wanted = static_cast<int16_t>(colorClass);
  SelectCellsWhere([this, wanted](uint32_t cell, uint8_t) {
    return static_cast<int16_t>(m_pDocument->ItemColorClass(cell, Prefs())) == wanted;
  });
}

void CContactSheetView::SelectColorClassAny() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_pDocument->ItemColorClass(cell, Prefs()) != 0; });
}

void CContactSheetView::SelectRating(int rating) {
  SelectCellsWhere([this, rating](uint32_t cell, uint8_t) { return m_pDocument->ItemRating(cell, Prefs()) == rating; });
}

void CContactSheetView::SelectAnyStars() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_pDocument->ItemRating(cell, Prefs()) != 0; });
}

void CContactSheetView::SelectTransferred() {
  // Read once before the pass, and outside the lambda, so it needs its own check for a missing
  // document.
  const bool combines = m_pDocument && m_pDocument->CombinesRawPlusJPEG();
  SelectCellsWhere([this, combines](uint32_t cell, uint8_t) {
    // In a document that combines RAW and JPEG, one sent half is enough: an unsent item with a
    // sent companion is selected.
    if (ContactSheetItemTransferState(m_pDocument->ItemUniqueID(cell)) == kItemTransferStateSent) return true;
    return combines && m_pDocument->ItemHasCompanion(cell) &&
           ContactSheetItemTransferState(m_pDocument->ItemCompanionUniqueID(cell)) == kItemTransferStateSent;
  });
}

void CContactSheetView::SelectRawPhotos() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return SKDoc_ItemIsRAW(Prefs(), m_pDocument, cell); });
}

// Inverts the selection in place: bytes 1, 0, 0 become 0, 1, 1.
void CContactSheetView::SelectOthers() {
  SelectCellsWhere([](uint32_t, uint8_t selection) { return selection != 1; });
}

void CContactSheetView::ClearTransferredStatus() {
  if (!m_pDocument) return;
  const bool combines = m_pDocument->CombinesRawPlusJPEG();
  CCachedImageServices& services = CCachedImageGetServices();
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) {
    const uint32_t cell = m_viewItems[v];
    if (m_pDocument->ItemSelection(cell) != 1) continue;
    services.ClearItemTransferStatus(m_pDocument->ItemUniqueID(cell));
    // The companion is cleared too, otherwise SelectTransferred would still find the pair through
    // it.
    if (combines && m_pDocument->ItemHasCompanion(cell))
      services.ClearItemTransferStatus(m_pDocument->ItemCompanionUniqueID(cell));
  }
  SetNeedsDisplay();
}
