// The picture well that dialogs of other subsystems embed to show one item of an
// open contact sheet: the dialog holds the control, attaches the layout's
// ThumbnailControl view with CWnd::Attach, names the item with SetItem and calls
// LoadImageIfNeeded from its timer until the picture is there. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCropRect2D.h"
#include "Source_GTK/Framework/CStatic.h"

class CSKDoc;
class ThumbnailControl;
class ThumbnailCropCallbacks;

// All bits set: the control shows no item.
inline constexpr unsigned long kThumbnailNoItem = static_cast<unsigned long>(-1);

class CThumbnailControl : public CStatic {
 public:
  // No bitmap, no document, no item, gadgets off.
  CThumbnailControl();
  // Leaves the view alone apart from its back pointer, so a view that outlives
  // the control draws nothing and ignores the mouse.
  ~CThumbnailControl() override;

  // Stores the item (dropping the loaded bitmap when it changed), binds the
  // attached view to this control and marks it for redisplay.
  void SetItem(CSKDoc* document, unsigned long documentItem);
  // Loads the preview unless one is held or no item is set; redisplays on success.
  void LoadImageIfNeeded();
  // The item's preview at the size the well needs; empty on failure (logged).
  KIVBitmapBasePtr LoadImage();
  // Closes an open zoomed window.
  void KillZoomedThumbnail();

  // The attached view; null when none is attached or it is gone.
  ThumbnailControl* View() const;
  CSKDoc* Document() const { return m_pDocument; }
  unsigned long DocumentItem() const { return m_documentItem; }
  // Whether a document cell is set (-1 and the 32-bit no-cell value mean none).
  bool HasItem() const;
  uint32_t Cell() const { return static_cast<uint32_t>(m_documentItem); }
  const KIVBitmapBasePtr& Bitmap() const { return m_bitmap; }
  bool ShowGadgets() const { return m_bShowGadgets; }
  // Dialogs that want tag box, colour class and rating set this before showing the control.
  void SetShowGadgets(bool show) { m_bShowGadgets = show; }

 private:
  friend class ThumbnailControl;

  KIVBitmapBasePtr m_bitmap;
  CSKDoc* m_pDocument = nullptr;
  unsigned long m_documentItem = kThumbnailNoItem;
  bool m_bShowGadgets = false;
  std::unique_ptr<ThumbnailCropCallbacks> m_croppingCallbacks;
  std::unique_ptr<KIVCropRect2D> m_croppingRect;
};
