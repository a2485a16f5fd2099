// The filmstrip's logic: the photos of one contact sheet in display order (all of
// them, view type 0, or the selected ones, view type 1), the cell the preview shows,
// the layout of 140 x 172 cells along one axis, scrolling by page, line, wheel and
// keys, the viewed photo kept over a re-sort, next and previous with wrap, and the
// cells it asks the image cache for. The native strip draws and forwards input.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCacheDocuments.h"

class CSKDoc;
class PreviewWindowModel;
class PreviewPane;

inline constexpr uint32_t kFilmstripNone = 0xFFFFFFFF;

// What the strip needs of its native view; the defaults suit a strip not on screen.
class FilmstripHost {
 public:
  virtual ~FilmstripHost() = default;
  virtual void Redraw() {}
  // A logical rectangle already moved by the scroll start (view coordinates).
  virtual void RedrawRect(int32_t /*x*/, int32_t /*y*/, int32_t /*w*/, int32_t /*h*/) { Redraw(); }
  // The scrollers follow the start (pixels), the total and the extent.
  virtual void ScrollersChanged() {}
  virtual uint32_t ThumbSizeInPixels() { return 128; }
  virtual uint32_t ProfileID() { return 0; }
};

class PreviewFilmstrip {
 public:
  PreviewFilmstrip(PreviewWindowModel& window, int viewType) : m_window(window), m_viewType(viewType) {}
  void SetHost(FilmstripHost* host) { m_host = host ? host : &m_nullHost; }

  // ---- binding ----
  void SetContactSheetView(ContactSheetViewRef sheet, CSKDoc* document, uint32_t initialCell);
  void WindowWillClose();
  int ViewType() const { return m_viewType; }
  CSKDoc* Document() const { return m_document; }
  void SetVertical(bool vertical);
  bool IsVertical() const { return m_vertical; }
  // The view's size in points.
  void SetViewSize(int32_t width, int32_t height);

  // ---- cells ----
  size_t NumItems() const { return m_cells.size(); }
  bool HasItem(uint32_t cell) const { return DocumentCellToVisibleCell(cell) != kFilmstripNone; }
  uint32_t DocumentCellToVisibleCell(uint32_t cell) const;
  uint32_t VisibleCellToDocumentCell(uint32_t index) const;
  // The document cell of the viewed index, none when none.
  uint32_t DocumentCell() const { return VisibleCellToDocumentCell(m_viewed); }
  uint32_t ViewedIndex() const { return m_viewed; }
  void SetDocumentCell(uint32_t cell, bool notify);
  void Activate();
  std::string StatusMessage() const;
  void HandleContactSheetDidSort();
  void HandleContactSheetSelectionDidChange() { HandleContactSheetDidSort(); }

  // ---- navigation ----
  bool CanSelectNext() const;
  bool CanSelectPrevious() const;
  void SelectNext();
  void SelectPrevious();
  // The first and the last photo of the strip (Home and End); nothing when it is shown.
  void SelectFirst();
  void SelectLast();
  void WillDeleteCurrentItem();
  // A click in view coordinates.
  void MouseDown(double x, double y);
  void PostAndScrollToCell(uint32_t index, bool notify);

  // ---- geometry and scrolling ----
  uint32_t ThumbSize() const { return m_thumbSize; }
  int32_t CellWidth() const { return int32_t(m_thumbSize) + 12; }
  int32_t CellHeight() const { return int32_t(m_thumbSize) + 44; }
  int32_t CellSize() const { return m_vertical ? CellHeight() : CellWidth(); }
  int32_t Extent() const { return m_vertical ? m_viewHeight : m_viewWidth; }
  int64_t Total() const { return int64_t(m_cells.size()) * CellSize(); }
  int64_t VisibleStart() const { return m_visibleStart; }
  // Logical rectangle of a visible index: x, y, w, h.
  void DrawingRect(uint32_t index, int32_t r[4]) const;
  uint32_t LogicalPointToCellIndex(double x, double y) const;
  // First and last visible index to draw (last at most the last cell); false when empty.
  bool DrawRange(uint32_t* first, uint32_t* last) const;
  int64_t CalcPageScrollAmount() const;
  void DecrementPage();
  void IncrementPage();
  void ScrollBy(int64_t delta, bool setScroller);
  void ScrollToCell(uint32_t index);
  void Home();
  void End();
  double CalculateThumbValue() const;
  double KnobProportion() const;
  bool ScrollerEnabled() const { return KnobProportion() != 1.0; }
  void UpdateScroller();
  // Wheel deltas: line deltas (dx, dy) and pixel deltas (axis 1 vertical, axis 2
  // horizontal, 0 when absent); answers the points scrolled by.
  int64_t ScrollWheel(double deltaX, double deltaY, double pixelAxis1, double pixelAxis2);
  // Scroller parts: 1 page up, 2 knob (value 0..1), 3 page down, 4 line up, 5 line down.
  void OnScroll(int part, double value);
  enum Key { kKeyHome, kKeyPageUp, kKeyEnd, kKeyPageDown, kKeyOther };
  // True when handled.
  bool KeyDown(Key key);

  // ---- image cache ----
  std::vector<uint32_t> NeighboringPrecacheCells(uint32_t index);
  void PriorityItemsForDocumentCell(std::vector<DocumentItem>& items, uint32_t cell, PreviewPane* preview);
  void PriorityItems(std::vector<DocumentItem>& items, bool keyWindow);

  // ---- updates ----
  void InvalidateDocumentCell(uint32_t cell);
  void Redraw() { m_host->Redraw(); }

 private:
  void UpdateItemIndices();
  void AdjustDocumentSizes();
  void SetStart(int64_t start);

  PreviewWindowModel& m_window;
  FilmstripHost m_nullHost;
  FilmstripHost* m_host = &m_nullHost;
  int m_viewType;
  ContactSheetViewRef m_sheet = nullptr;
  CSKDoc* m_document = nullptr;
  std::vector<uint32_t> m_cells;
  uint32_t m_thumbSize = 128;
  bool m_vertical = false;
  int32_t m_viewWidth = 0, m_viewHeight = 0;
  int64_t m_visibleStart = 0;
  uint32_t m_viewed = 0;
  uint32_t m_lastValid = 0;
  uint32_t m_lastRequested = kFilmstripNone;
  bool m_forward = true;
};
