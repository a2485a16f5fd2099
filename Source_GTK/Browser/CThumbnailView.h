// The scrolling grid of equal cells over the items of one contact-sheet document: a
// drawing area with its own vertical scroller. Cells are laid out in one flipped
// logical plane (y grows downwards from the top of the first row, `m_totalHeight`
// tall); the view shows the band from `m_visibleStart` down. It draws each cell's
// thumbnail from the image cache under the cache's lock and tells the document which
// items it needs now (the cells on screen) and which it may load ahead (ten at a
// time). Selection, labels, sorting and filtering belong to the subclass
// (CContactSheetView), which overrides the virtual hooks. Main thread only.
#pragma once

#include <cairo.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrollbar.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/DrawingFunctions.h"
#include "KIV/KIVCropRect2D.h"
#include "Settings/PreferencesContactSheet.h"

// -1 (all bits set): no cell.
inline constexpr uint32_t kNoCell = 0xFFFFFFFFu;

// The grid's cell geometry uses the shared unsigned point and rectangle.
using _UnsPoint = SKUnsPoint;
using _UnsRect = SKUnsRect;

struct SKIntRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A rectangle of the view (origin and size), for dirty areas.
struct SKViewRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Text attributes of one colour: the label font of size 10, the colour, centred,
// truncated in the middle.
struct ThumbnailLabelStyle {
  std::string fontDescription = "Sans 10";
  double rgba[4] = {0, 0, 0, 1};
};

// Draws a thumbnail's crop box: the closed quadrilateral stroked solid black, then
// white dashed 6 on, 5 off.
class ThumbnailCropCallbacks {
 public:
  virtual ~ThumbnailCropCallbacks() = default;
  virtual void DrawCropQuad(cairo_t* context, const KIVPoint2D corners[4]);
};

class CThumbnailView;

// The grid's vertical scroller; wheel events over it scroll the grid.
class CThumbnailViewScroller : public Gtk::Scrollbar {
 public:
  CThumbnailViewScroller();
  // The view that receives the scroller's actions and wheel events (not owned).
  void SetTarget(CThumbnailView* target) { m_target = target; }
  CThumbnailView* Target() const { return m_target; }
  // The value 0..1, the knob proportion 0..1 and whether the scroller can be used.
  void SetScrollerState(double value, double proportion, bool enabled);
  void SetDoubleValue(double value);
  double DoubleValue() const { return m_value; }
  double KnobProportion() const { return m_proportion; }
  bool IsEnabled() const { return m_enabled; }

 protected:
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  void Reflect();
  CThumbnailView* m_target = nullptr;
  double m_value = 0;
  double m_proportion = 1;
  bool m_enabled = false;
  bool m_reflecting = false;
};

class CThumbnailView : public Gtk::Box, public DocumentItemViewer, public DocumentItemPrecacher {
 public:
  // The scroller's hit parts, as its actions report them.
  enum class ScrollerPart { Knob, DecrementPage, IncrementPage, DecrementLine, IncrementLine, Other };

  // The defaults: thumbnails 192, one column, nothing laid out; observes preference changes.
  CThumbnailView();
  ~CThumbnailView() override;
  CThumbnailView(const CThumbnailView&) = delete;
  CThumbnailView& operator=(const CThumbnailView&) = delete;

  // ---- Life cycle and document ----
  virtual void SetDocument(CSKDoc* document);
  CSKDoc* Document() const { return m_pDocument; }
  // The cells laid out; a view whose model keeps the count answers from it.
  virtual uint32_t NumItems() const { return m_countItems; }
  uint32_t ThumbSize() const { return m_thumbSize; }
  // The top of the band shown, in the plane's y.
  uint32_t VisibleStart() const { return m_visibleStart; }
  // Repaints the whole view when it is in a window.
  void PreferencesChanged();
  // Stops observing and drops the tracking of the mouse.
  void ThumbnailViewWillClose();
  void AcquireTrackingRect();
  void ReleaseTrackingRect();
  void ResetCursorRects();

  // ---- Layout and geometry ----
  void RecalcCellSizes();
  void AdjustDocumentSizes();
  void OnViewResize();
  // Sets the size the grid lays out for (the drawing area's allocation does so too).
  void SetFrameSize(int width, int height);
  int BoundsWidth() const { return m_boundsWidth; }
  int BoundsHeight() const { return m_boundsHeight; }
  virtual uint32_t BottomThumbMargin();
  // The visible cell at a logical point, or -1.
  uint32_t LogicalPointToCellIndex(const _UnsPoint* point) const;
  void DrawingRectForCell(_UnsRect* rect, uint32_t visibleCell) const;
  SKIntRect ThumbRectForCell(uint32_t visibleCell, int32_t xSize, int32_t ySize) const;
  virtual uint32_t VisibleCellToDocumentCell(uint32_t visibleCell);
  virtual uint32_t DocumentCellToVisibleCell(uint32_t documentCell);
  virtual uint32_t NumberOfThumbnailLabels();
  virtual std::string LabelNumberForDocumentCell(uint32_t labelNumber, uint32_t documentCell);
  void SetTextHugsImage(bool hugs) { m_textHugsImage = hugs; }

  // ---- Scrolling ----
  uint32_t CalcPageScrollAmount() const;
  void DecrementPage();
  void IncrementPage();
  void ScrollBy(long length, bool setScrollerValue);
  void ScrollToCell(uint32_t visibleCell);
  void UpdateScroller();
  float CalculateThumbValue() const;
  // The scroller's action; `scroller` gives the knob's value.
  void OnVerticalScroll(CThumbnailViewScroller* scroller, ScrollerPart part);
  CThumbnailViewScroller* VerticalScroller() const { return verticalScroller; }
  // Hands over (or, with null, drops) the scroller the view drives.
  void SetVerticalScroller(CThumbnailViewScroller* scroller);
  // The view's own scroller (always there; the view shows it).
  CThumbnailViewScroller& OwnScroller() { return m_ownScroller; }

  // ---- Display ----
  // One drawing pass into the context (view coordinates) for the dirty rectangle,
  // under the image cache's lock; exceptions are swallowed.
  void DrawRect(cairo_t* context, const SKViewRect& dirty);
  virtual void DoDrawRect(cairo_t* context, const SKViewRect& dirty);
  // Draws the visible cell; true while the cell waits for its final image.
  virtual bool DrawCell(cairo_t* context, uint32_t visibleCell);
  // Whether the last cell drawn is of a file that could not be read (its read
  // failed, or it shows the error tile).
  bool LastCellFailed() const { return m_drewErrorTile; }
  // After a drawing pass of the grid: once every visible cell of the folder last
  // opened has been drawn with its final picture (or its error tile), logs it, once
  // per opening, and lets the document list the rest of a folder opened screen first.
  void NoteFirstScreenDrawn();
  void WatchFirstScreenOfOpening();
  void InvalidateCell(uint32_t visibleCell, uint32_t documentCell);
  void InvalidateCell(uint32_t visibleCell, uint32_t documentCell, uint8_t hints);
  void RedrawCell(uint32_t visibleCell);
  // Marks the whole view (or a rectangle of it) for display.
  void SetNeedsDisplay();
  void SetNeedsDisplayInRect(const SKViewRect& rect);
  Gtk::DrawingArea& DrawingArea() { return m_area; }

  // ---- Text and colours ----
  const ThumbnailLabelStyle& StyleForColor(const float rgba[4]);
  void DrawString(cairo_t* context, const std::string& text, const SKViewRect& rect, const float rgba[4]);
  // Width and height of the text in the colour's style.
  void StringSize(const std::string& text, const float rgba[4], double* width, double* height);
  virtual uint32_t CellTextColor(uint32_t documentCell);
  virtual uint32_t CellFillColor(uint32_t documentCell);
  bool ColorManagementFlag();
  uint32_t GetProfileID();
  virtual float GetPointToPixelScale();
  virtual bool IsHighDPI();
  uint32_t ThumbSizeInPixels();

  // ---- Events ----
  virtual void MouseEntered();
  virtual void MouseExited();
  // deltaY as a wheel gives it (positive: up); pointDeltaY a continuous device's
  // vertical delta, 0 when it has none.
  void ScrollWheel(double deltaY, double pointDeltaY);
  // True when the key was one the grid scrolls by; false passes it on.
  virtual bool KeyDown(guint keyval);

  // ---- Image-cache requests ----
  void PriorityItems(std::vector<DocumentItem>& items) override;
  bool GridThumbnail(int32_t& size, uint32_t& displayProfileID) override;
  void PrecacheItems(std::vector<DocumentItem>& items) override;
  void ResetPrecacheIndex() { m_nextPrecacheIdx = 0; }

  // Whether the view's window is the active (key) window.
  virtual bool IsInKeyWindow();
  bool IsInWindow();

 protected:
  bool OnAreaDraw(const Cairo::RefPtr<Cairo::Context>& context);
  void OnAreaSizeAllocate(Gtk::Allocation& allocation);
  bool OnAreaScroll(GdkEventScroll* event);
  bool OnAreaKeyPress(GdkEventKey* event);
  bool OnAreaEnter(GdkEventCrossing* event);
  bool OnAreaLeave(GdkEventCrossing* event);
  // Moves what the view shows by dy view pixels (negative: content up) and repaints
  // only the exposed strip; repaints everything when it cannot copy.
  virtual void ScrollRectBy(int rest, int dy);
  // A colour of the contact sheet group as stored (its default when missing).
  static uint32_t StoredSheetColor(uint32_t ContactSheetSettings::*member);

  CThumbnailViewScroller* verticalScroller = nullptr;
  CSKDoc* m_pDocument = nullptr;
  uint32_t m_thumbSize = 192;
  uint32_t m_numThumbsWide = 1;
  uint32_t m_numRows = 0;
  uint32_t m_remainderDistribution = 0;
  uint32_t m_cellWidth = 0;
  uint32_t m_cellHeight = 0;
  uint32_t m_labelHeight = 12;
  uint32_t m_cellOver = kNoCell;
  uint32_t m_lastCellOver = kNoCell;
  uint32_t m_countItems = 0;  // read through NumItems()
  bool m_initialUpdateCalled = false;
  bool m_drewErrorTile = false;
  // The opening whose first screen is watched, and the document cell each visible
  // cell last showed finished.
  const CSKDoc* m_firstScreenDocument = nullptr;
  uint32_t m_firstScreenOpening = 0;
  bool m_firstScreenDone = false;
  std::unordered_map<uint32_t, uint32_t> m_finishedCells;
  bool m_textHugsImage = false;
  bool m_userScrolled = false;
  uint32_t m_nextPrecacheIdx = 0;
  uint32_t m_totalHeight = 0;
  uint32_t m_visibleStart = 0;
  int32_t m_trackingRect = -1;
  std::map<std::string, ThumbnailLabelStyle> m_stylesCache;
  std::unique_ptr<KIVCropRect2D> m_croppingRect;
  std::unique_ptr<ThumbnailCropCallbacks> m_cropCallbacks;

  // Toolkit state: the drawing area inside an overlay (which holds the subclass's
  // floating controls), the scroller it shows, the size laid out for.
  Gtk::Overlay m_overlay;
  Gtk::DrawingArea m_area;
  CThumbnailViewScroller m_ownScroller;
  int m_boundsWidth = 0;
  int m_boundsHeight = 0;
  bool m_pointerInside = false;
  int m_preferencesObserver = 0;
};
