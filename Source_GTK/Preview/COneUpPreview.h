// One photo of a contact sheet drawn large: asks the image cache for a bitmap that
// fits the view (the nearest cached thumbnail stands in meanwhile), draws it fitted
// or zoomed with the item's crop outline, marks clipped highlights or shadows,
// gives the text of the window's title, and is the focused document while it has
// the keyboard focus in the active preview window. Zoom input, the crop tool, the
// overlay widgets and the movie view come later. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <memory>
#include <string>

#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCropRect2D.h"
#include "Preview/CoreGraphicsCropCallbacks.h"
#include "Preview/PreviewContainerModel.h"
#include "Preview/PreviewDocumentAccessor.h"
#include "Preview/PreviewGeometry.h"
#include "Preview/PreviewOverlay.h"

struct DocumentNotification;

class COneUpPreview : public Gtk::DrawingArea, public PreviewPane, public PreviewCellView {
 public:
  COneUpPreview();
  ~COneUpPreview() override;

  // The container that holds the view (not owned).
  void SetContainer(PreviewContainerModel* container) { m_container = container; }

  // ---- PreviewPane ----
  void SetContactSheetViewAndDocument(ContactSheetViewRef sheet, CSKDoc* document) override;
  void SetPreviewItem(uint32_t cell) override;
  uint32_t PreviewItem() const override { return m_item; }
  void SetFocus() override;
  void SetDrawSelectionFrame(bool on) override;
  void ItemChanged() override;
  void ZoomChanged() override;
  std::string StatusMessage() override;
  bool WouldClipDeltaH(int32_t[2]) override { return false; }
  bool WouldClipDeltaV(int32_t[2]) override { return false; }
  void SynchScrollByDelta(const int32_t[2]) override {}
  void SetViewName(const std::string& name) override { m_viewName = name; }
  void PriorityItems(std::vector<DocumentItem>& items) override;
  void WindowWillClose() override;
  int32_t ScaleSizeForCell(uint32_t cell) override { return ScaleSizeForItem(cell); }
  uint32_t ProfileID() override { return GetProfileID(); }

  // ---- PreviewCellView ----
  void MakeDocumentCellVisible(uint32_t cell) override;

  // A cell-update notification of the document: redraws for this cell or all.
  void HandleCellUpdate(const DocumentNotification& note);
  // The view became the keyboard focus.
  void MadeFirstResponder();
  uint32_t HighlightsAndShadowsMode() const { return m_highlightsAndShadowsMode; }
  void SetHighlightsAndShadowsMode(uint32_t mode);
  PreviewDocumentAccessor* Accessor() { return m_accessor.get(); }
  const std::string& ViewName() const { return m_viewName; }
  // Drawing passes so far (the tests count redraws).
  int DrawCount() const { return m_drawCount; }

  // Geometry of the view as the arithmetic needs it (bounds, preferences, scale).
  PreviewViewGeometry Geometry() const;
  int32_t ScaleSizeForItem(uint32_t cell) const;
  KIVBitmapBasePtr ScaledPreviewForItem(uint32_t cell) const;
  KIVBitmapBasePtr NearestScaledThumbnailForItem(uint32_t cell) const;
  uint32_t GetProfileID() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;

 private:
  void DoDrawRect(cairo_t* cr);
  // The overlay widgets' places in this view, and drawing them.
  PreviewWidgetGeometry WidgetGeometry() const;
  void DrawWidgets(cairo_t* cr);
  bool ItemShowsMarks();
  bool MaxRenderSize(uint32_t cell, int32_t* w, int32_t* h) const;
  void StopObserving();

  CSKDoc* m_document = nullptr;
  ContactSheetViewRef m_sheet = nullptr;
  PreviewContainerModel* m_container = nullptr;
  std::unique_ptr<PreviewDocumentAccessor> m_accessor;
  uint32_t m_item = kPreviewNoCell;
  bool m_doDrawSelectionFrame = false;
  mutable bool m_bForceScale = false;
  bool m_zoomOn = false;
  double m_zoomFactor = 1.0;
  std::unique_ptr<PreviewCropCallbacks> m_croppingCallbacks;
  std::unique_ptr<KIVCropRect2D> m_croppingRect;
  uint32_t m_highlightsAndShadowsMode = 0;
  std::string m_viewName = "Name not set";
  int m_observer = 0;
  int m_drawCount = 0;
  std::unique_ptr<PreviewRatingDrag> m_ratingDrag;
};
