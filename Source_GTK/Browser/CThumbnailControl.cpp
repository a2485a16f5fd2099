/*
 * Ties one document cell to a picture view and holds that cell's preview bitmap. SetItem drops a
 * stale bitmap and points the view back at this control; LoadImageIfNeeded then fetches the
 * preview and can be called repeatedly, as it returns at once while a bitmap is held. The view is
 * looked up again for each use, and a null result is handled.
 */
#include "Source_GTK/Browser/CThumbnailControl.h"

#include <algorithm>
#include <exception>

#include "Document/SKDocAccess.h"
#include "Foundation/SKLog.h"
#include "Records/KIVPrefs.h"
#include "Source_GTK/Browser/CThumbnailView.h"
#include "Source_GTK/Browser/ThumbnailControl.h"

CThumbnailControl::CThumbnailControl()
    : m_croppingCallbacks(std::make_unique<ThumbnailCropCallbacks>()),
      m_croppingRect(std::make_unique<KIVCropRect2D>(nullptr)) {}

CThumbnailControl::~CThumbnailControl() {
  m_bitmap.reset();
  // Another control may have claimed the view since, so the back pointer is cleared only if it
  // still leads here.
  if (ThumbnailControl* view = View())
    if (view->GetThumbnailControl() == this) view->SetThumbnailControl(nullptr);
}

ThumbnailControl* CThumbnailControl::View() const {
  return dynamic_cast<ThumbnailControl*>(m_pNativeObject.AsWidget());
}

bool CThumbnailControl::HasItem() const {
  // Where unsigned long has 64 bits, a widened 32-bit kNoCell differs from all bits set, so both
  // are compared.
  return m_documentItem != kThumbnailNoItem && m_documentItem != static_cast<unsigned long>(kNoCell);
}

void CThumbnailControl::SetItem(CSKDoc* document, unsigned long documentItem) {
  if (document != m_pDocument || documentItem != m_documentItem) m_bitmap.reset();
  m_pDocument = document;
  m_documentItem = documentItem;
  if (ThumbnailControl* view = View()) {
    // A zoomed copy of the previous item would otherwise float on unowned.
    view->KillZoomedThumbnail();
    view->SetThumbnailControl(this);
    view->ClearZoomedWindow();
    view->queue_draw();
  }
}

void CThumbnailControl::LoadImageIfNeeded() {
  if (!m_pDocument || !HasItem() || m_bitmap) return;
  // A failed load leaves m_bitmap empty, so the next call tries again.
  m_bitmap = LoadImage();
  if (m_bitmap)
    if (ThumbnailControl* view = View()) view->queue_draw();
}

KIVBitmapBasePtr CThumbnailControl::LoadImage() {
  try {
    ThumbnailControl* view = View();
    const double boundsWidth = view ? view->BoundsWidth() : 0;
    const double boundsHeight = view ? view->BoundsHeight() : 0;
    KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
    int32_t width = 0, height = 0;
    SKDoc_ItemMaxRenderImageSize(prefs, m_pDocument, Cell(), &width, &height, true, false);
    const uint16_t rotation = SKDoc_ItemRotation(prefs, m_pDocument, Cell());
    if (rotation == 1 || rotation == 3) std::swap(width, height);
    // Never enlarged: the cache renders no more than the well shows.
    double factor = 1.0;
    // A 3000 x 4000 image in a 200 x 150 well gives factors 0.067 and 0.0375; the smaller one
    // makes the longer side 150 points.
    if (width > 0) factor = std::min(factor, boundsWidth / width);
    if (height > 0) factor = std::min(factor, boundsHeight / height);
    const int32_t points = static_cast<int32_t>(std::max(width, height) * factor);
    const int32_t pixels = view ? view->ThumbSizeInPixels(points) : points;
    const uint32_t profileID = view ? view->GetProfileID() : 0;
    return SKDoc_ItemPreviewBitmap(prefs, m_pDocument, Cell(), pixels, 0, profileID);
  } catch (...) {
    SKLog("Unknown exception occurred while trying to load image in CThumbnailControl::LoadImage()");
  }
  return {};
}

void CThumbnailControl::KillZoomedThumbnail() {
  if (ThumbnailControl* view = View()) view->KillZoomedThumbnail();
}
