// One photo of a contact sheet drawn large: asks the image cache for a bitmap that
// fits the view (the nearest cached thumbnail stands in meanwhile), draws it fitted
// or zoomed with the item's crop outline, marks clipped highlights or shadows,
// gives the text of the window's title, and is the focused document while it is
// the selected preview of the active preview window. The pointer gives it the keys
// (not the selection); its cursor follows only while it has them in the active
// window. It zooms to a Ctrl+click, pans
// by drag, space-drag, Alt-drag, Alt+arrows, wheel and pinch, hosts the crop tool
// and offers the photo's context menu. A movie item is shown, played and cropped by
// its movie view, which takes the view's drawing and input meanwhile. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>

#include <cstdint>
#include <memory>
#include <string>

#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCropRect2D.h"
#include "Preview/CoreGraphicsCropCallbacks.h"
#include "Preview/PreviewContainerModel.h"
#include "Preview/PreviewCropTool.h"
#include "Preview/PreviewDocumentAccessor.h"
#include "Preview/PreviewGeometry.h"
#include "Preview/PreviewOverlay.h"
#include "Preview/PreviewZoomPan.h"

struct DocumentNotification;
class COneUpPreview;
class SKVideoView;

// What the one-up view asks of its window (and through it of the side panels).
class OneUpPreviewWindow {
 public:
  virtual ~OneUpPreviewWindow() = default;
  virtual PreviewZoomState ZoomState() = 0;
  virtual void ToggleZoomCheckbox() = 0;
  virtual void IncreaseZoom() = 0;
  virtual void DecreaseZoom() = 0;
  virtual void AdjustZoomTo(double factor) = 0;
  virtual bool CanSelectNext() = 0;
  virtual bool CanSelectPrevious() = 0;
  virtual void NextPhoto() = 0;
  virtual void PreviousPhoto() = 0;
  virtual void PerformClose() = 0;
  virtual void SetModalToolMode(bool on) = 0;
  virtual bool SheetIsBusy() = 0;
  virtual bool IsKey() = 0;
  virtual void UpdatePreviewControls() {}
  // The photo's commands that need the window (delete moves the strip on first).
  virtual void DeletePreviewPhoto(COneUpPreview&, bool /*ask*/) {}
  virtual void RunIPTCInfo(COneUpPreview&) {}
  // The side panel's crop settings and their dialog.
  virtual CropSettings CropParameters() { return CropSettings(); }
  virtual void SetCropParameters(const CropSettings& settings) { settings.MakeCurrent(); }
  virtual void OpenCropSettings() {}
};

// The crop box's callbacks that set the view's cursors.
std::unique_ptr<PreviewCropCallbacks> MakeOneUpCropCallbacks(COneUpPreview* view);

class COneUpPreview : public Gtk::DrawingArea, public PreviewPane, public PreviewCellView, private PreviewCropHost {
 public:
  COneUpPreview();
  ~COneUpPreview() override;

  // The container that holds the view (not owned).
  void SetContainer(PreviewContainerModel* container) { m_container = container; }
  void SetWindow(OneUpPreviewWindow* window) { m_window = window; }

  // ---- Zoom, panning and the crop tool ----
  const int32_t* DisplayOffset() const { return m_displayOffset; }
  void MaxZoomDisplayOffset(int32_t* maxH, int32_t* maxV) const;
  bool ClampDisplayOffset();
  // Pans by the delta (through the container while scrolling in step).
  void OffsetChange(int32_t dh, int32_t dv);
  void AdvanceToNextPhoto();
  int CurrentTool() const { return m_cropTool->CurrentTool(); }
  void SetCurrentTool(int tool);
  // The movie view's crop tool and box while a movie is shown.
  PreviewCropTool& CropTool();
  KIVCropRect2D& CropBox();
  SKVideoView& MovieView() { return *m_movieView; }
  bool ShowsMovie() const;
  // The item's crop other than the whole image.
  bool ItemHasCrop() { return m_cropTool->ItemHasCrop(); }
  // The photo's commands.
  void RotateCW();
  void RotateCCW();
  void ToggleTag();
  void SetColorClass(int colorClass);
  void SetRating(int rating);
  // Sounds, render quality and the context menu's IPTC and application commands.
  void PlaySounds();
  void SetTag(bool on);
  void ToggleRenderQuality();
  void TakeIPTCSnapshot();
  void PasteIPTCSnapshot(size_t index);
  void ApplyIPTCStationery();
  void OpenWith(int tag);
  void SendToDroplet(const std::string& dropletName);
  uint32_t LastSoundPlayedCell() const { return m_lastSoundPlayedCell; }
  // The view's own keys (Alt+arrows, space) ahead of the window's table.
  bool HandleKeyPress(GdkEventKey* event) { return on_key_press_event(event); }
  // The context menu for a press at the point; null without a photo.
  Gtk::Menu* BuildContextMenu(double x, double y);
  // The context menu built last (shown or closed), or null.
  Gtk::Menu* ShownContextMenu() { return m_contextMenu.get(); }
  uint32_t Capabilities() override;
  // ---- PreviewPane ----
  void SetContactSheetViewAndDocument(ContactSheetViewRef sheet, CSKDoc* document) override;
  void SetPreviewItem(uint32_t cell) override;
  uint32_t PreviewItem() const override { return m_item; }
  void SetFocus() override;
  void SetDrawSelectionFrame(bool on) override;
  void ItemChanged() override;
  void ZoomChanged() override;
  std::string StatusMessage() override;
  bool WouldClipDeltaH(int32_t delta[2]) override;
  bool WouldClipDeltaV(int32_t delta[2]) override;
  void SynchScrollByDelta(const int32_t delta[2]) override;
  void SetViewName(const std::string& name) override { m_viewName = name; }
  void PriorityItems(std::vector<DocumentItem>& items) override;
  void WindowWillClose() override;
  int32_t ScaleSizeForCell(uint32_t cell) override { return ScaleSizeForItem(cell); }
  uint32_t ProfileID() override { return GetProfileID(); }

  // ---- PreviewCellView ----
  void MakeDocumentCellVisible(uint32_t cell) override;

  // A cell-update notification of the document: redraws for this cell or all.
  void HandleCellUpdate(const DocumentNotification& note);
  // The view becomes the selected one and the focused document (not when the
  // pointer only gives it the keys).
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
  // The size the cache is asked for: the scale size, or the error tile's.
  int32_t RequestSizeForItem(uint32_t cell) const;
  KIVBitmapBasePtr ScaledPreviewForItem(uint32_t cell) const;
  KIVBitmapBasePtr NearestScaledThumbnailForItem(uint32_t cell) const;
  uint32_t GetProfileID() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_key_release_event(GdkEventKey* event) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_unmap() override;

 public:
  // The overlay widgets' places in this view, and whether the photo shows them.
  PreviewWidgetGeometry WidgetGeometry() const;
  bool ItemShowsMarks();

 private:
  void DoDrawRect(cairo_t* cr);
  void DrawWidgets(cairo_t* cr);
  bool MaxRenderSize(uint32_t cell, int32_t* w, int32_t* h) const;
  void StopObserving();
  // ---- PreviewCropHost ----
  bool HaveItem() override { return m_document && m_item != kPreviewNoCell; }
  bool ReadCrop(KIVNormalizedCrop* crop) override;
  bool StoreCrop(const KIVNormalizedCrop& crop, bool writeThrough) override;
  bool ImageRect(KIVRect2D* rect, int* rotation) override;
  bool HaveWindow() override { return m_window != nullptr; }
  CropSettings GetCropParameters() override { return m_window ? m_window->CropParameters() : CropSettings(); }
  void SetCropParameters(const CropSettings& settings) override {
    if (m_window) m_window->SetCropParameters(settings);
  }
  void OpenCropSettings() override {
    if (m_window) m_window->OpenCropSettings();
  }
  void SetModalToolMode(bool on) override;
  void SetBusy(bool busy) override;
  void SetPrecaching(bool on) override;
  void ItemUpdated() override;
  void Redraw() override { queue_draw(); }

  bool Busy();
  bool OnGadget(int32_t x, int32_t y);
  void UpdateCursor();
  void SetCursor(const Glib::RefPtr<Gdk::Cursor>& cursor);
  bool HandleTouchpad(GdkEvent* event);
  bool OnGrabBroken(GdkEventGrabBroken* event);
  friend class OneUpCropCallbacks;
  friend class SKVideoView;
  // Shows or drops the movie view for the item.
  void UpdateMovieView();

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
  std::unique_ptr<PreviewCropTool> m_cropTool;
  OneUpPreviewWindow* m_window = nullptr;
  int32_t m_displayOffset[2] = {0, 0};
  double m_lastZoomFactor = 1.0;
  bool m_lastZoomOn = false;
  int32_t m_mouseDownLoc[2] = {0, 0};
  int32_t m_lastMouseMoveLoc[2] = {0, 0};
  int m_gadgetButtonPressed = -1;
  bool m_spaceBarDown = false;
  bool m_panning = false;
  int m_clickCount = 1;
  double m_pinchBase = 0;
  double m_swipeDX = 0;
  sigc::connection m_modifierKeyTimer;
  sigc::connection m_cursorRefresh;
  bool m_pointerInside = false;
  std::unique_ptr<Gtk::Menu> m_contextMenu;
  uint32_t m_highlightsAndShadowsMode = 0;
  std::string m_viewName = "Name not set";
  int m_observer = 0;
  int m_drawCount = 0;
  uint32_t m_lastSoundPlayedCell = kPreviewNoCell;
  std::unique_ptr<PreviewRatingDrag> m_ratingDrag;
  std::unique_ptr<SKVideoView> m_movieView;
};
