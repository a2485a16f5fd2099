/*
 * Lays out a document's items as a scrolling grid and paints the cells in view with bitmaps from
 * the image cache. Cells live in a logical plane that starts at row 0; m_visibleStart is the plane
 * position at the top of the view and is subtracted for drawing. AdjustDocumentSizes derives
 * columns, rows and total height, on which scrolling, hit testing and painting rely, so it has to
 * run after a change of size or item count. Painting runs from DrawRect through DoDrawRect to
 * DrawCell under the cache's lock, while PriorityItems and PrecacheItems list the cells to be
 * loaded.
 */
#include "Source_GTK/Browser/CThumbnailView.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/CColorManagement.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKNotificationCenter.h"

namespace {

constexpr uint32_t kCapabilityThumbnail = 0x20;
// Ends the pending state in DrawCell even when the bitmap's size does not match the cell.
constexpr int16_t kBitmapFinal = 4;
// The three classes differ in the top byte, and a running index is added below it, so they stay
// apart while that index is under 0x01000000.
constexpr uint32_t kKeyWindowClass = 0x03000000u;
constexpr uint32_t kOtherWindowClass = 0x04000000u;
constexpr uint32_t kPrecacheClass = 0xFF000000u;
constexpr uint32_t kPrecachePerRequest = 10;

// The cache's lock for a whole drawing pass; nothing to hold before the cache exists.
class CacheLock {
 public:
  // The mutex is remembered, so the destructor unlocks exactly what was locked here, even if the
  // cache comes into being in between. It is recursive: the drawing thread can take it again
  // inside the pass.
  CacheLock() {
    if (SKCache::CacheExists()) {
      m_mutex = &SKCache::GetCache()->GetMutex();
      m_mutex->lock();
    }
  }
  ~CacheLock() {
    if (m_mutex) m_mutex->unlock();
  }
  // A copy would unlock the same mutex a second time.
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  std::recursive_mutex* m_mutex = nullptr;
};

}  // namespace

// ---- Crop box drawing ----

void ThumbnailCropCallbacks::DrawCropQuad(cairo_t* context, const KIVPoint2D corners[4]) {
  cairo_save(context);
  cairo_new_path(context);
  cairo_move_to(context, corners[0].x, corners[0].y);
  for (int i = 1; i < 4; ++i) cairo_line_to(context, corners[i].x, corners[i].y);
  cairo_close_path(context);
  cairo_set_line_width(context, 1.0);
  cairo_set_source_rgb(context, 0, 0, 0);
  // The path is kept for a second stroke: white dashes over a solid black line remain visible on
  // bright and dark pictures alike.
  cairo_stroke_preserve(context);
  const double dashes[2] = {6.0, 5.0};
  cairo_set_dash(context, dashes, 2, 0);
  cairo_set_source_rgb(context, 1, 1, 1);
  cairo_stroke(context);
  cairo_restore(context);
}

// ---- Scroller ----

CThumbnailViewScroller::CThumbnailViewScroller() : Gtk::Scrollbar(Gtk::Adjustment::create(0, 0, 1, 0.1, 0.9, 1),
                                                                  Gtk::ORIENTATION_VERTICAL) {
  set_name("SKTheme");
  // Returning true keeps GTK from moving the bar by itself. The target computes the new position
  // and sends it back through SetDoubleValue or SetScrollerState.
  signal_change_value().connect(
      [this](Gtk::ScrollType type, double value) {
        // Changes made by Reflect itself must not be taken for the user's.
        if (m_reflecting || !m_target) return true;
        using Part = CThumbnailView::ScrollerPart;
        Part part = Part::Other;
        switch (type) {
          case Gtk::SCROLL_STEP_BACKWARD:
          case Gtk::SCROLL_STEP_UP:
            part = Part::DecrementLine;
            break;
          case Gtk::SCROLL_STEP_FORWARD:
          case Gtk::SCROLL_STEP_DOWN:
            part = Part::IncrementLine;
            break;
          case Gtk::SCROLL_PAGE_BACKWARD:
          case Gtk::SCROLL_PAGE_UP:
            part = Part::DecrementPage;
            break;
          case Gtk::SCROLL_PAGE_FORWARD:
          case Gtk::SCROLL_PAGE_DOWN:
            part = Part::IncrementPage;
            break;
          default: {
            // The adjustment runs 0..1 with the knob as its page: value over the free travel.
            const double travel = 1.0 - m_proportion;
            // With a proportion of 0.25 the knob travels 0.75, so a raw value of 0.375 means 0.5.
            // GTK may report values beyond the range, hence the clamp. It is stored before the
            // target is told, because a knob move makes the target read it.
            m_value = travel > 0 ? std::clamp(value / travel, 0.0, 1.0) : 0.0;
            part = Part::Knob;
            break;
          }
        }
        m_target->OnVerticalScroll(this, part);
        return true;
      },
      false);
}

void CThumbnailViewScroller::SetScrollerState(double value, double proportion, bool enabled) {
  m_value = value;
  m_proportion = proportion;
  m_enabled = enabled;
  Reflect();
}

void CThumbnailViewScroller::SetDoubleValue(double value) {
  m_value = value;
  Reflect();
}

// Inverse of the knob mapping in the signal handler: value 0.5 with proportion 0.25 puts the
// adjustment at 0.375. The step is a quarter page, or 0.01 when the page is 0.
void CThumbnailViewScroller::Reflect() {
  m_reflecting = true;
  Glib::RefPtr<Gtk::Adjustment> adjustment = get_adjustment();
  const double page = std::clamp(m_proportion, 0.0, 1.0);
  adjustment->configure((1.0 - page) * m_value, 0.0, 1.0, page / 4 > 0 ? page / 4 : 0.01, page, page);
  set_sensitive(m_enabled);
  m_reflecting = false;
}

bool CThumbnailViewScroller::on_scroll_event(GdkEventScroll* event) {
  if (m_target) {
    double dx = 0, dy = 0;
    // ScrollWheel takes upward movement as positive, whereas GTK's smooth deltas are positive
    // downward, so those are negated.
    if (event->direction == GDK_SCROLL_UP) m_target->ScrollWheel(1, 0);
    else if (event->direction == GDK_SCROLL_DOWN) m_target->ScrollWheel(-1, 0);
    else if (event->direction == GDK_SCROLL_SMOOTH && gdk_event_get_scroll_deltas((GdkEvent*)event, &dx, &dy))
      m_target->ScrollWheel(-dy, 0);
    return true;
  }
  return Gtk::Scrollbar::on_scroll_event(event);
}

// ---- Life cycle ----

CThumbnailView::CThumbnailView() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  m_cropCallbacks = std::make_unique<ThumbnailCropCallbacks>();
  m_croppingRect = std::make_unique<KIVCropRect2D>(nullptr);
  // The callback captures the view, so the observer's id is kept for removing it on closing or
  // destruction.
  m_preferencesObserver =
      SKNotificationCenter::AddObserver(VT_PREFERENCES_CHANGED, [this](const std::string&) { PreferencesChanged(); });

  m_area.set_can_focus(true);
  // GTK delivers these events to a drawing area only if they are in its mask; the handlers below
  // depend on it.
  m_area.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::ENTER_NOTIFY_MASK |
                    Gdk::LEAVE_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
                    Gdk::BUTTON_RELEASE_MASK);
  m_area.set_hexpand(true);
  m_area.set_vexpand(true);
  m_area.signal_draw().connect(sigc::mem_fun(*this, &CThumbnailView::OnAreaDraw), false);
  m_area.signal_size_allocate().connect(sigc::mem_fun(*this, &CThumbnailView::OnAreaSizeAllocate));
  m_area.signal_scroll_event().connect(sigc::mem_fun(*this, &CThumbnailView::OnAreaScroll), false);
  m_area.signal_key_press_event().connect(sigc::mem_fun(*this, &CThumbnailView::OnAreaKeyPress), false);
  m_area.signal_enter_notify_event().connect(sigc::mem_fun(*this, &CThumbnailView::OnAreaEnter), false);
  m_area.signal_leave_notify_event().connect(sigc::mem_fun(*this, &CThumbnailView::OnAreaLeave), false);
  m_overlay.add(m_area);
  m_overlay.set_hexpand(true);
  m_overlay.set_vexpand(true);
  pack_start(m_overlay, Gtk::PACK_EXPAND_WIDGET);
  pack_start(m_ownScroller, Gtk::PACK_SHRINK);

  // What the window used to hand over at load time: the scroller, its target, tracking.
  SetVerticalScroller(&m_ownScroller);
  AcquireTrackingRect();
}

CThumbnailView::~CThumbnailView() {
  // Skipped if ThumbnailViewWillClose has run already, since that sets the id to 0.
  if (m_preferencesObserver) SKNotificationCenter::RemoveObserver(m_preferencesObserver);
  m_preferencesObserver = 0;
  // The scroller is a member and outlives this destructor body, so it must no longer call into the
  // view.
  m_ownScroller.SetTarget(nullptr);
}

void CThumbnailView::SetDocument(CSKDoc* document) {
  m_pDocument = document;
  m_initialUpdateCalled = true;
  // Set before the layout, which divides the items into rows. The scroll position is not reset
  // here; UpdateScroller pulls it back if the new content is shorter.
  m_countItems = document ? static_cast<uint32_t>(document->NumItems()) : 0;
  RecalcCellSizes();
  ResetPrecacheIndex();
}

void CThumbnailView::PreferencesChanged() {
  if (IsInWindow()) SetNeedsDisplay();
}

void CThumbnailView::ThumbnailViewWillClose() {
  if (m_preferencesObserver) SKNotificationCenter::RemoveObserver(m_preferencesObserver);
  m_preferencesObserver = 0;
  ReleaseTrackingRect();
}

void CThumbnailView::AcquireTrackingRect() { ResetCursorRects(); }

// With -1, enter and leave events still record where the pointer is but no longer reach
// MouseEntered and MouseExited.
void CThumbnailView::ReleaseTrackingRect() { m_trackingRect = -1; }

void CThumbnailView::ResetCursorRects() {
  m_trackingRect = 1;
  // A pointer already inside causes no new enter event, so the entry is made up for here.
  if (m_pointerInside) MouseEntered();
}

// ---- Layout ----

void CThumbnailView::RecalcCellSizes() {
  AdjustDocumentSizes();
  SetNeedsDisplay();
}

// Example: width 800 and thumbnail size 128 give cells 140 wide, 5 columns and 100 points left
// over, which become 4 gaps of 25. With no label height the cells are 146 high; 23 items fill 5
// rows, 730 points in all. UpdateScroller comes last because it needs that total and corrects
// m_visibleStart against it.
void CThumbnailView::AdjustDocumentSizes() {
  const int32_t width = m_boundsWidth;
  m_cellWidth = m_thumbSize + 12;
  m_cellHeight = m_thumbSize + 12 + m_labelHeight + BottomThumbMargin();
  const int32_t n = width > 0 ? width / static_cast<int32_t>(m_cellWidth) : 0;
  // At least one column, even in a view narrower than a cell, since other methods divide by this
  // number.
  m_numThumbsWide = n > 0 ? static_cast<uint32_t>(n) : 1;
  m_numRows = (NumItems() + m_numThumbsWide - 1) / m_numThumbsWide;
  const int64_t rest = static_cast<int64_t>(width) - static_cast<int64_t>(m_cellWidth) * m_numThumbsWide;
  // Gaps lie only between columns, so there is one fewer than columns; a single column uses 1 to
  // avoid dividing by zero.
  const int64_t d = m_numThumbsWide >= 2 ? m_numThumbsWide - 1 : 1;
  // A view narrower than one cell has nothing to share out.
  int64_t gap = rest > 0 ? static_cast<int64_t>(static_cast<double>(rest) / static_cast<double>(d) + 0.5) : 0;
  // Rounding up can overshoot: width 803 leaves 103, a quarter of which rounds to 26, and 700 +
  // 104 exceeds 803, so the gap goes back to 25.
  if (gap != 0 && static_cast<int64_t>(m_cellWidth) * m_numThumbsWide + gap * d > static_cast<int16_t>(width)) --gap;
  m_remainderDistribution = static_cast<uint32_t>(std::max<int64_t>(gap, 0));
  m_totalHeight = m_numRows * m_cellHeight;
  UpdateScroller();
}

void CThumbnailView::OnViewResize() { AdjustDocumentSizes(); }

void CThumbnailView::SetFrameSize(int width, int height) {
  // Never negative, because the scrolling code converts these to unsigned.
  m_boundsWidth = std::max(width, 0);
  m_boundsHeight = std::max(height, 0);
  OnViewResize();
}

uint32_t CThumbnailView::BottomThumbMargin() { return 6; }

// Takes a point in the logical plane, with the scroll offset already added. In the 5-column
// example (140, gap 25) column 1 covers 166 to 304, so (200, 300) falls in row 2 and gives cell
// 11. A point in a gap, on a cell's left edge or past the last item gives kNoCell.
uint32_t CThumbnailView::LogicalPointToCellIndex(const _UnsPoint* point) const {
  if (!point || m_cellHeight == 0 || point->y >= m_totalHeight || m_numThumbsWide == 0) return kNoCell;
  const uint32_t row = point->y / m_cellHeight;
  for (uint32_t i = 0; i < m_numThumbsWide; ++i) {
    const uint64_t left = static_cast<uint64_t>(i) * (m_cellWidth + m_remainderDistribution);
    if (left < point->x && point->x < left + m_cellWidth) {
      const uint64_t cell = static_cast<uint64_t>(row) * m_numThumbsWide + i;
      return cell < NumItems() ? static_cast<uint32_t>(cell) : kNoCell;
    }
  }
  return kNoCell;
}

// The cell's rectangle in the logical plane, drawn in by one point on each side. Cell 11 of the
// example is column 1, row 2, thus {166, 293, 304, 437}. The index is not checked against the item
// count.
void CThumbnailView::DrawingRectForCell(_UnsRect* rect, uint32_t visibleCell) const {
  if (!rect) return;
  // Avoids a division by zero before the first layout.
  const uint32_t wide = std::max<uint32_t>(m_numThumbsWide, 1);
  const uint32_t column = visibleCell % wide;
  const uint32_t row = visibleCell / wide;
  const uint32_t x0 = column * (m_cellWidth + m_remainderDistribution);
  const uint32_t y0 = row * m_cellHeight;
  rect->left = x0 + 1;
  rect->top = y0 + 1;
  rect->right = x0 + m_cellWidth - 1;
  rect->bottom = y0 + m_cellHeight - 1;
}

// Centres the picture across the cell and, vertically, within the thumbnail square at its top,
// leaving the space below to labels. A 128 x 96 picture in cell 11 gets {171, 315, 299, 411}.
// DrawCell repeats this arithmetic; both must change together, or the zoom frame no longer matches
// the picture.
SKIntRect CThumbnailView::ThumbRectForCell(uint32_t visibleCell, int32_t xSize, int32_t ySize) const {
  _UnsRect r;
  DrawingRectForCell(&r, visibleCell);
  SKIntRect out;
  out.left = static_cast<int32_t>(r.left) + (static_cast<int32_t>(r.right) - static_cast<int32_t>(r.left)) / 2 -
             xSize / 2;
  out.top = static_cast<int32_t>(r.top) + static_cast<int32_t>(m_thumbSize) / 2 + 6 - ySize / 2;
  out.right = out.left + xSize;
  out.bottom = out.top + ySize;
  return out;
}

// In this class both numberings are the same. Code that addresses the document still converts, so
// that it also works where they differ.
uint32_t CThumbnailView::VisibleCellToDocumentCell(uint32_t visibleCell) { return visibleCell; }
uint32_t CThumbnailView::DocumentCellToVisibleCell(uint32_t documentCell) { return documentCell; }
uint32_t CThumbnailView::NumberOfThumbnailLabels() { return 0; }
std::string CThumbnailView::LabelNumberForDocumentCell(uint32_t, uint32_t) { return {}; }

// ---- Scrolling ----

uint32_t CThumbnailView::CalcPageScrollAmount() const {
  const uint32_t h = static_cast<uint32_t>(m_boundsHeight);
  if (m_cellHeight == 0) return h;
  // Whole rows only: a height of 500 with 146-point rows pages by 438. A view lower than one row
  // would get 0 and pages by a single row instead.
  const uint32_t page = h - h % m_cellHeight;
  return page != 0 ? page : m_cellHeight;
}

void CThumbnailView::DecrementPage() {
  const uint32_t page = CalcPageScrollAmount();
  // Compared before subtracting, since the unsigned position would wrap below zero.
  m_visibleStart = m_visibleStart > page ? m_visibleStart - page : 0;
}

void CThumbnailView::IncrementPage() {
  const uint32_t page = CalcPageScrollAmount();
  const int64_t frame = m_boundsHeight;
  if (m_totalHeight <= page) {
    m_visibleStart = 0;
  } else if (static_cast<int64_t>(m_visibleStart) + frame < static_cast<int64_t>(m_totalHeight) - page) {
    m_visibleStart += page;
  } else {
    // The last page stops with the content's end at the view's bottom: total 730 and height 500
    // give 230. Paging changes only m_visibleStart; the callers update the scroller and redraw.
    m_visibleStart = frame >= m_totalHeight ? 0 : m_totalHeight - static_cast<uint32_t>(frame);
  }
}

// Negative lengths go towards the top, positive ones towards the end, and both stop at the limits.
// Short moves shift the pixels already on screen; a move of a full view height or more, or one cut
// off at a limit, repaints instead.
void CThumbnailView::ScrollBy(long length, bool setScrollerValue) {
  const int64_t frame = m_boundsHeight;
  if (length < 0) {
    const int64_t a = -static_cast<int64_t>(length);
    if (static_cast<int64_t>(m_visibleStart) < a) {
      const bool moved = m_visibleStart != 0;
      m_visibleStart = 0;
      if (moved) SetNeedsDisplay();
    } else {
      m_visibleStart = static_cast<uint32_t>(m_visibleStart - a);
      // Height of the part that stays visible: 500 - 146 = 354. At 0 or less there is nothing to
      // shift.
      const int64_t rest = frame - a;
      if (rest <= 0) SetNeedsDisplay();
      else ScrollRectBy(static_cast<int>(rest), static_cast<int>(a));
    }
  } else if (length > 0) {
    const int64_t len = length;
    // Total 2000, height 500, position 1400, length 146: 1900 is not below 1854, so the position
    // becomes 1500, the last one possible.
    if (len >= static_cast<int64_t>(m_totalHeight) ||
        static_cast<int64_t>(m_visibleStart) + frame >= static_cast<int64_t>(m_totalHeight) - len) {
      const uint32_t last = frame >= m_totalHeight ? 0 : m_totalHeight - static_cast<uint32_t>(frame);
      const bool moved = last != m_visibleStart;
      m_visibleStart = last;
      if (moved) SetNeedsDisplay();
    } else {
      m_visibleStart = static_cast<uint32_t>(m_visibleStart + len);
      const int64_t rest = frame - len;
      if (rest <= 0) SetNeedsDisplay();
      else ScrollRectBy(static_cast<int>(rest), -static_cast<int>(len));
    }
  }
  // Knob drags pass false, so the bar is not set again while the user is moving it.
  if (setScrollerValue && verticalScroller) verticalScroller->SetDoubleValue(CalculateThumbValue());
}

void CThumbnailView::ScrollRectBy(int /*rest*/, int dy) {
  Glib::RefPtr<Gdk::Window> window = m_area.get_window();
  if (window && m_area.get_realized()) {
    // The pixels that stay visible move; GDK invalidates only the exposed strip.
    window->scroll(0, dy);
  } else {
    SetNeedsDisplay();
  }
}

void CThumbnailView::ScrollToCell(uint32_t visibleCell) {
  if (visibleCell == kNoCell) return;
  _UnsRect r;
  DrawingRectForCell(&r, visibleCell);
  const int64_t frame = m_boundsHeight;
  // Puts the cell's row at the top, unless the content ends sooner: in the 730-point example at
  // height 500, cell 11 asks for 293 and gets 230.
  m_visibleStart = r.top;
  if (frame >= static_cast<int64_t>(m_totalHeight)) m_visibleStart = 0;
  else m_visibleStart = std::min<uint32_t>(m_visibleStart, m_totalHeight - static_cast<uint32_t>(frame));
  if (verticalScroller) verticalScroller->SetDoubleValue(CalculateThumbValue());
  SetNeedsDisplay();
}

void CThumbnailView::UpdateScroller() {
  const uint32_t h = static_cast<uint32_t>(m_boundsHeight);
  // Content may have shrunk or the view grown, so the position is corrected before the value is
  // derived from it. The 64-bit sum cannot wrap.
  if (static_cast<uint64_t>(m_visibleStart) + h > m_totalHeight) m_visibleStart = h > m_totalHeight ? 0 : m_totalHeight - h;
  // The visible share of the content: 500 of 2000 gives 0.25. At 1.0 everything fits and the bar
  // is disabled.
  double proportion = (m_totalHeight <= h || m_totalHeight == 0) ? 1.0 : static_cast<double>(h) / m_totalHeight;
  proportion = std::min(proportion, 1.0);
  if (verticalScroller) verticalScroller->SetScrollerState(CalculateThumbValue(), proportion, proportion != 1.0);
}

float CThumbnailView::CalculateThumbValue() const {
  const uint32_t h = static_cast<uint32_t>(m_boundsHeight);
  // 0 at the top, 1 at the last position: 230 / (730 - 500) = 1. The test also keeps the divisor
  // above zero.
  if (h < m_totalHeight) return static_cast<float>(m_visibleStart) / static_cast<float>(m_totalHeight - h);
  return 0.0f;
}

void CThumbnailView::OnVerticalScroll(CThumbnailViewScroller* scroller, ScrollerPart part) {
  const int64_t frame = m_boundsHeight;
  switch (part) {
    case ScrollerPart::Knob: {
      m_userScrolled = true;
      const double value = scroller ? scroller->DoubleValue() : 0.0;
      // Inverse of CalculateThumbValue, as a difference because ScrollBy moves relatively: total
      // 2000, height 500, value 0.5, position 300 gives 750 - 300 = 450.
      const long target = static_cast<long>((static_cast<double>(m_totalHeight) - frame) * value -
                                            static_cast<double>(m_visibleStart));
      ScrollBy(target, false);
      break;
    }
    case ScrollerPart::DecrementPage:
    case ScrollerPart::IncrementPage: {
      const uint32_t before = m_visibleStart;
      if (part == ScrollerPart::DecrementPage) DecrementPage();
      else IncrementPage();
      if (verticalScroller) verticalScroller->SetDoubleValue(CalculateThumbValue());
      // Paging against a limit changes nothing, so it neither repaints nor counts as scrolling by
      // the user.
      if (m_visibleStart != before) {
        m_userScrolled = true;
        SetNeedsDisplay();
      }
      break;
    }
    case ScrollerPart::DecrementLine:
      m_userScrolled = true;
      ScrollBy(-static_cast<long>(m_cellHeight), true);
      break;
    case ScrollerPart::IncrementLine:
      m_userScrolled = true;
      ScrollBy(static_cast<long>(m_cellHeight), true);
      break;
    case ScrollerPart::Other:
      break;
  }
}

void CThumbnailView::SetVerticalScroller(CThumbnailViewScroller* scroller) {
  // The previous scroller must stop driving this view before another takes over.
  if (verticalScroller && verticalScroller != scroller) verticalScroller->SetTarget(nullptr);
  verticalScroller = scroller;
  if (verticalScroller) {
    verticalScroller->SetTarget(this);
    UpdateScroller();
  }
}

// ---- Display ----

void CThumbnailView::SetNeedsDisplay() { m_area.queue_draw(); }

void CThumbnailView::SetNeedsDisplayInRect(const SKViewRect& rect) {
  m_area.queue_draw_area(static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(rect.y)),
                         static_cast<int>(std::ceil(rect.width)), static_cast<int>(std::ceil(rect.height)));
}

bool CThumbnailView::OnAreaDraw(const Cairo::RefPtr<Cairo::Context>& context) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  context->get_clip_extents(x1, y1, x2, y2);
  DrawRect(context->cobj(), SKViewRect{x1, y1, x2 - x1, y2 - y1});
  return true;
}

void CThumbnailView::OnAreaSizeAllocate(Gtk::Allocation& allocation) {
  // Repeated allocations of the same size would only redo the layout.
  if (allocation.get_width() == m_boundsWidth && allocation.get_height() == m_boundsHeight) return;
  SetFrameSize(allocation.get_width(), allocation.get_height());
}

void CThumbnailView::DrawRect(cairo_t* context, const SKViewRect& dirty) {
  {
    // Held for the whole pass and released at the closing brace, before housekeeping is requested.
    CacheLock lock;
    try {
      cairo_save(context);
      DoDrawRect(context, dirty);
      cairo_restore(context);
    } catch (...) {
      // A cell that fails to draw leaves the background; the next pass tries again.
      cairo_restore(context);
    }
  }
  AppUtils::RequestCacheHousekeeping();
}

void CThumbnailView::DoDrawRect(cairo_t* context, const SKViewRect& dirty) {
  // Bitmaps come from the cache already matched to the display, so the context needs no colour space.
  float background[4];
  // kNoCell stands for the background between and behind the cells.
  UnpackRGBColor(CellFillColor(kNoCell), background);
  cairo_set_source_rgb(context, background[0], background[1], background[2]);
  cairo_rectangle(context, dirty.x, dirty.y, dirty.width, dirty.height);
  cairo_fill(context);
  // Has to come before the first DrawCell, which records finished cells in the map that this may
  // clear.
  WatchFirstScreenOfOpening();
  if (m_cellHeight == 0 || NumItems() == 0 || m_numThumbsWide == 0) return;
  if (!(dirty.width > 0) || !(dirty.height > 0)) return;

  // The dirty area in the logical plane, whole pixels, right and bottom just past it:
  // a cell it only touches is not drawn.
  const auto logical = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0)); };
  // Scrolled to 230, a full 800 x 500 repaint covers {0, 230, 800, 730}. The clamp in the lambda
  // keeps coordinates below zero from wrapping when they become unsigned.
  const SKUnsRect area{logical(std::floor(dirty.x)), logical(std::floor(dirty.y) + m_visibleStart),
                       logical(std::ceil(dirty.x + dirty.width)),
                       logical(std::ceil(dirty.y + dirty.height) + m_visibleStart)};
  if (area.right <= area.left || area.bottom <= area.top) return;
  const uint64_t bandEnd = static_cast<uint64_t>(m_visibleStart) + static_cast<uint64_t>(std::max(m_boundsHeight, 0));
  // With 146-point rows that area gives rows 1 to 5; row 5 starts exactly at 730 and is only
  // touched.
  const uint32_t firstRow = std::max(m_visibleStart, area.top) / m_cellHeight;
  const uint32_t lastRow =
      static_cast<uint32_t>(std::min<uint64_t>(bandEnd, area.bottom) / m_cellHeight);
  for (uint32_t row = firstRow; row <= lastRow; ++row) {
    const uint32_t top = row * m_cellHeight;
    for (uint32_t column = 0; column < m_numThumbsWide; ++column) {
      const uint64_t cell = static_cast<uint64_t>(row) * m_numThumbsWide + column;
      // Cell numbers only rise from here on, so the whole pass can end.
      if (cell >= NumItems()) return;
      const uint32_t left = column * (m_cellWidth + m_remainderDistribution);
      if (RectsIntersect(SKUnsRect{left, top, left + m_cellWidth, top + m_cellHeight}, area))
        DrawCell(context, static_cast<uint32_t>(cell));
    }
  }
}

// Returns true as long as a better picture may still come. That is the starting assumption, so a
// missing item, missing information and a missing bitmap all count as pending.
bool CThumbnailView::DrawCell(cairo_t* context, uint32_t visibleCell) {
  m_drewErrorTile = false;
  if (visibleCell >= NumItems() || !m_pDocument) return false;
  bool pending = true;
  const uint32_t documentCell = VisibleCellToDocumentCell(visibleCell);
  CCachedImage* item = m_pDocument->CachedImageAt(documentCell);
  SKImageInfoPtr info;
  KIVBitmapBasePtr bitmap;
  const bool described = item && item->GetShallowImageInfoPtr(info, false, false) && info;
  // A file whose read failed gets no picture: only its name says so.
  if (described && !info->infoRead && SKCache::CacheExists())
    m_drewErrorTile = SKCache::GetCache()->FailedImageInfoStatus(item->GetPathKey(), info.get()) != 0;
  if (described && info->infoRead && (item->GetCapabilities() & kCapabilityThumbnail) != 0) {
    bitmap = m_pDocument->ItemThumbnailBitmap(documentCell, static_cast<int32_t>(ThumbSizeInPixels()), 4,
                                              &KIVPrefs::GetGlobalKIVPrefs(), GetProfileID());
  }
  if (bitmap && bitmap->width > 0 && bitmap->height > 0) {
    m_drewErrorTile = (bitmap->flags & kKIVBitmapIsErrorTile) != 0;
    const float scale = GetPointToPixelScale();
    // Pixels to points, rounded: 256 pixels at scale 2 are 128 points, which matches a thumbnail
    // size of 128 and needs no fitting.
    int32_t w = static_cast<int32_t>(bitmap->width / scale + 0.5f);
    int32_t h = static_cast<int32_t>(bitmap->height / scale + 0.5f);
    const bool scaled = static_cast<uint32_t>(std::max(w, h)) != m_thumbSize;
    if (scaled) KIVFitSize(w, h, static_cast<int32_t>(m_thumbSize));
    if (bitmap->flags & kBitmapFinal) pending = false;
    else pending = scaled || (bitmap->flags & 3) != 0;

    _UnsRect r;
    DrawingRectForCell(&r, visibleCell);
    const double x = static_cast<double>(r.left) + (static_cast<int32_t>(r.right) - static_cast<int32_t>(r.left)) / 2 -
                     w / 2;
    // Computed in floating point, so a row partly above the view gets a negative position instead
    // of an unsigned wrap.
    const double y = (static_cast<double>(r.top) - m_visibleStart) + static_cast<int32_t>(m_thumbSize) / 2 + 6 - h / 2;
    const bool smooth = scaled || (StoredContactSheetSetting(CPreferences::GetPreferences(),
                                                             &ContactSheetSettings::highDPIThumbsQuality) == 1 &&
                                   IsHighDPI());
    if (cairo_surface_t* surface = KIVWrapBitmapInSurface(bitmap.get())) {
      cairo_save(context);
      // The drop shadow: a soft dark edge two points below the picture.
      for (int i = 3; i >= 1; --i) {
        // The three rectangles overlap, so the shade builds up from 12 percent at the rim to about
        // 32 percent inside. They must be painted before the picture, which covers their middle.
        cairo_set_source_rgba(context, 0, 0, 0, 0.12);
        cairo_rectangle(context, x - i + 1, y + 2 - i + 1, w + 2 * (i - 1), h + 2 * (i - 1));
        cairo_fill(context);
      }
      cairo_rectangle(context, x, y, w, h);
      // Keeps the filtered edge of a scaled bitmap within the picture's rectangle.
      cairo_clip(context);
      cairo_translate(context, x, y);
      cairo_scale(context, static_cast<double>(w) / bitmap->width, static_cast<double>(h) / bitmap->height);
      cairo_set_source_surface(context, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(context), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
      cairo_paint(context);
      cairo_restore(context);
      cairo_surface_destroy(surface);
    }

    KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
    // The full image, 0, 0, 1, 1, counts as uncropped and gets no box.
    if (item && item->GetNormalizedCrop(&KIVPrefs::GetGlobalKIVPrefs(), &crop, false) &&
        (crop.left != 0 || crop.top != 0 || crop.right != 1 || crop.bottom != 1)) {
      KIVRect2D imageRect;
      // The rectangle where the picture was just drawn, in view coordinates, so the crop box lands
      // on it.
      imageRect.p1 = {x, y};
      imageRect.p2 = {x + w, y + h};
      m_croppingRect->SetNormalizedCrop(crop, imageRect, m_pDocument->ItemRotation(documentCell,
                                                                                   &KIVPrefs::GetGlobalKIVPrefs()));
      KIVPoint2D corners[4];
      m_croppingRect->ClampCornersToImage(corners);
      // Pixel centres: half-point offsets keep the one-point lines sharp.
      for (KIVPoint2D& corner : corners) {
        corner.x = std::floor(corner.x) + 0.5;
        corner.y = std::floor(corner.y) + 0.5;
      }
      m_cropCallbacks->DrawCropQuad(context, corners);
    }
  }
  if (pending) AppUtils::RequestCacheHousekeeping();
  if (!m_firstScreenDone) {
    // An error tile counts as finished; otherwise one unreadable file would keep the first screen
    // from ever being complete. The document cell is stored too, so that a later change of order
    // can be noticed.
    if (!pending || m_drewErrorTile) m_finishedCells[visibleCell] = documentCell;
    else m_finishedCells.erase(visibleCell);
  }
  return pending;
}

// Keyed by the document and its count of folder openings, so another folder opened in the same
// document starts a new round.
void CThumbnailView::WatchFirstScreenOfOpening() {
  if (!m_pDocument || (m_firstScreenDocument == m_pDocument && m_firstScreenOpening == m_pDocument->FolderOpenings()))
    return;
  // What was drawn before belongs to the folder before.
  m_firstScreenDocument = m_pDocument;
  m_firstScreenOpening = m_pDocument->FolderOpenings();
  m_firstScreenDone = false;
  m_finishedCells.clear();
}

// Reports once per opening, when every cell in view has been drawn in finished form and still
// shows the same document cell as then.
void CThumbnailView::NoteFirstScreenDrawn() {
  if (!m_pDocument || m_firstScreenDocument != m_pDocument) return;
  if (m_firstScreenDone || NumItems() == 0 || m_cellHeight == 0 || m_numThumbsWide == 0 || m_boundsHeight <= 0)
    return;
  const uint64_t firstRow = m_visibleStart / m_cellHeight;
  // The -1 leaves out a row that begins exactly at the bottom edge: at position 230 and height
  // 500, 729 / 146 is row 4, while 730 would count row 5.
  const uint64_t lastRow = (static_cast<uint64_t>(m_visibleStart) + static_cast<uint64_t>(m_boundsHeight) - 1) / m_cellHeight;
  const uint64_t from = firstRow * m_numThumbsWide;
  const uint64_t to = std::min<uint64_t>((lastRow + 1) * m_numThumbsWide, NumItems());
  for (uint64_t cell = from; cell < to; ++cell) {
    const auto found = m_finishedCells.find(static_cast<uint32_t>(cell));
    if (found == m_finishedCells.end() || found->second != VisibleCellToDocumentCell(static_cast<uint32_t>(cell)))
      return;
  }
  m_firstScreenDone = true;
  m_finishedCells.clear();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  SKLog("First screen drawn: %llu cells of %s, %.1f ms after the folder was set (clock %lld.%06ld)",
        static_cast<unsigned long long>(to - from), m_pDocument->PrimaryDocumentPath().c_str(),
        m_pDocument->MillisecondsSinceFolderSet(), static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
  m_pDocument->FinishFolderOpeningSoon();
}

void CThumbnailView::InvalidateCell(uint32_t visibleCell, uint32_t documentCell) {
  // The plain form passes 4, without bit 8, so it repaints but starts no load.
  InvalidateCell(visibleCell, documentCell, 4);
}

void CThumbnailView::InvalidateCell(uint32_t visibleCell, uint32_t documentCell, uint8_t hints) {
  // Before a document is set the geometry means nothing yet, so the whole view is repainted.
  if (!m_initialUpdateCalled) {
    SetNeedsDisplay();
    return;
  }
  if (visibleCell == kNoCell) return;
  // Bit 8 asks for a load and is stripped before the rest is handed on: 12 arrives as 4.
  if ((hints & 8) && m_pDocument) {
    // Only starts the load; the bitmap arrives with a later cell update.
    m_pDocument->ItemThumbnailBitmap(documentCell, static_cast<int32_t>(ThumbSizeInPixels()),
                                     static_cast<uint8_t>(hints & ~8), &KIVPrefs::GetGlobalKIVPrefs(), GetProfileID());
  }
  _UnsRect r;
  DrawingRectForCell(&r, visibleCell);
  SetNeedsDisplayInRect(SKViewRect{static_cast<double>(r.left),
                                   static_cast<double>(r.top) - static_cast<double>(m_visibleStart),
                                   static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)});
}

void CThumbnailView::RedrawCell(uint32_t visibleCell) {
  if (!m_initialUpdateCalled) {
    SetNeedsDisplay();
    return;
  }
  if (visibleCell == kNoCell) return;
  _UnsRect r;
  // The rectangle is in the logical plane; the conversion to doubles below lets a cell above the
  // view have a negative position.
  DrawingRectForCell(&r, visibleCell);
  SetNeedsDisplayInRect(SKViewRect{static_cast<double>(r.left),
                                   static_cast<double>(r.top) - static_cast<double>(m_visibleStart),
                                   static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)});
  // At once: the caller wants the cell current before it goes on.
  if (Glib::RefPtr<Gdk::Window> window = m_area.get_window()) window->process_updates(false);
}

// ---- Text and colours ----

const ThumbnailLabelStyle& CThumbnailView::StyleForColor(const float rgba[4]) {
  // Colours that agree to six decimals share one style. The reference returned belongs to the
  // cache, not to the caller.
  const std::string key = StringPrintf("%f %f %f %f", rgba[0], rgba[1], rgba[2], rgba[3]);
  auto it = m_stylesCache.find(key);
  if (it != m_stylesCache.end()) return it->second;
  ThumbnailLabelStyle style;
  for (int i = 0; i < 4; ++i) style.rgba[i] = rgba[i];
  return m_stylesCache.emplace(key, style).first->second;
}

void CThumbnailView::DrawString(cairo_t* context, const std::string& text, const SKViewRect& rect,
                                const float rgba[4]) {
  const ThumbnailLabelStyle& style = StyleForColor(rgba);
  cairo_save(context);
  cairo_rectangle(context, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(context);
  PangoLayout* layout = pango_cairo_create_layout(context);
  PangoFontDescription* font = pango_font_description_from_string(style.fontDescription.c_str());
  pango_layout_set_font_description(layout, font);
  // The layout holds its own copy of the font description.
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  // Pango measures in units of 1/1024 point, so a width of 100 becomes 102400. Without a width,
  // neither the ellipsis nor the centring would take effect.
  pango_layout_set_width(layout, static_cast<int>(rect.width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  cairo_set_source_rgba(context, style.rgba[0], style.rgba[1], style.rgba[2], style.rgba[3]);
  cairo_move_to(context, rect.x, rect.y);
  pango_cairo_show_layout(context, layout);
  g_object_unref(layout);
  cairo_restore(context);
}

void CThumbnailView::StringSize(const std::string& text, const float rgba[4], double* width, double* height) {
  // Measured with the style DrawString uses but without a width limit, so this is the text's full
  // size. It relies on the widget's Pango context and needs no drawing pass.
  const ThumbnailLabelStyle& style = StyleForColor(rgba);
  PangoContext* pango = m_area.get_pango_context()->gobj();
  PangoLayout* layout = pango_layout_new(pango);
  PangoFontDescription* font = pango_font_description_from_string(style.fontDescription.c_str());
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  if (width) *width = w;
  if (height) *height = h;
}

uint32_t CThumbnailView::StoredSheetColor(uint32_t ContactSheetSettings::*member) {
  return StoredContactSheetSetting(CPreferences::GetPreferences(), member);
}

uint32_t CThumbnailView::CellTextColor(uint32_t documentCell) {
  // Only the lowest selection bit decides the colour.
  const bool selected = m_pDocument && (m_pDocument->ItemSelection(documentCell) & 1) != 0;
  return selected ? StoredSheetColor(&ContactSheetSettings::selectedTextColor)
                  : StoredSheetColor(&ContactSheetSettings::textColor);
}

uint32_t CThumbnailView::CellFillColor(uint32_t) { return StoredSheetColor(&ContactSheetSettings::backgroundColor); }

bool CThumbnailView::ColorManagementFlag() {
  return StoredColorManagementSetting(CPreferences::GetPreferences(),
                                      &ColorManagementSettings::colorManageThumbsForDisplay);
}

uint32_t CThumbnailView::GetProfileID() {
  int x = 0, y = 0;
  if (Glib::RefPtr<Gdk::Window> window = m_area.get_window()) window->get_origin(x, y);
  // The middle of the view picks the display, so a window lying across two monitors gets the
  // profile of the one under its centre.
  x += m_boundsWidth / 2;
  y += m_boundsHeight / 2;
  return CColorManagement::GetColorManagement()->ProfileIDFromPoint(x, y);
}

float CThumbnailView::GetPointToPixelScale() {
  // Only setting 2 asks for thumbnails in device pixels; otherwise a point counts as one pixel,
  // even on a high-density display.
  if (StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::highDPIThumbsQuality) != 2 ||
      !m_area.get_realized())
    return 1.0f;
  return static_cast<float>(m_area.get_scale_factor());
}

bool CThumbnailView::IsHighDPI() { return m_area.get_realized() && m_area.get_scale_factor() > 1; }

uint32_t CThumbnailView::ThumbSizeInPixels() {
  // Size 128 on a display with factor 2 requests 256 pixels when the setting allows it, else 128.
  return static_cast<uint32_t>(static_cast<float>(m_thumbSize) * GetPointToPixelScale() + 0.5f);
}

// ---- Events ----

bool CThumbnailView::IsInWindow() { return get_toplevel() && get_toplevel()->get_is_toplevel(); }

bool CThumbnailView::IsInKeyWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  return window && window->get_is_toplevel() && window->is_active();
}

void CThumbnailView::MouseEntered() {
  if (!IsInKeyWindow()) return;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  // Hovering takes the keyboard focus so that the scroll keys work, but not from a text field the
  // user may be typing in.
  if (!dynamic_cast<Gtk::Entry*>(focus) && !dynamic_cast<Gtk::TextView*>(focus)) m_area.grab_focus();
}

void CThumbnailView::MouseExited() {}

bool CThumbnailView::OnAreaEnter(GdkEventCrossing*) {
  // Recorded even without tracking, because ResetCursorRects relies on it later.
  m_pointerInside = true;
  if (m_trackingRect != -1) MouseEntered();
  return false;
}

bool CThumbnailView::OnAreaLeave(GdkEventCrossing*) {
  m_pointerInside = false;
  if (m_trackingRect != -1) MouseExited();
  return false;
}

void CThumbnailView::ScrollWheel(double deltaY, double pointDeltaY) {
  const double s =
      StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::scrollWheelSensitivity);
  // Upward wheel steps are positive and must lower the position, hence the minus: sensitivity 5,
  // row height 146, one step up gives -73.
  double amount = (s / -10.0) * (static_cast<double>(m_cellHeight) * deltaY);
  // A movement given in points replaces the step value: 10 points at the same settings give about
  // -35.
  if (pointDeltaY != 0) amount = (s / 10.0) * (static_cast<double>(m_cellHeight) * (pointDeltaY * -0.048f));
  // Rounds halves away from zero. What rounds to 0 does not scroll and is not carried over.
  const long rounded = static_cast<long>(amount + (amount < 0 ? -0.5 : 0.5));
  if (SKLogIsActiveFor(SKDebug::SCROLL_WHEEL_LOGGING)) SKLog("ThumbnailView scrolling: scrollValue:%ld", rounded);
  if (rounded != 0) {
    ScrollBy(rounded, true);
    m_userScrolled = true;
  }
}

bool CThumbnailView::OnAreaScroll(GdkEventScroll* event) {
  double dx = 0, dy = 0;
  // Horizontal directions fall through to false, leaving the event to other handlers.
  if (event->direction == GDK_SCROLL_UP) ScrollWheel(1, 0);
  else if (event->direction == GDK_SCROLL_DOWN) ScrollWheel(-1, 0);
  // GTK reports smooth deltas in wheel steps (down positive), never in points.
  else if (event->direction == GDK_SCROLL_SMOOTH && gdk_event_get_scroll_deltas((GdkEvent*)event, &dx, &dy))
    ScrollWheel(-dy, 0);
  else return false;
  return true;
}

bool CThumbnailView::KeyDown(guint keyval) {
  // The keys act only in the active window; elsewhere the event is passed on.
  if (!IsInKeyWindow()) return false;
  const int64_t frame = m_boundsHeight;
  switch (keyval) {
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      m_visibleStart = 0;
      break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      DecrementPage();
      break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      m_visibleStart = frame >= static_cast<int64_t>(m_totalHeight) ? 0 : m_totalHeight - static_cast<uint32_t>(frame);
      break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      IncrementPage();
      break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      m_userScrolled = true;
      // The arrow keys return at once, because ScrollBy updates the scroller and the display
      // itself. The cases that break have only set m_visibleStart and need the steps after the
      // switch.
      ScrollBy(static_cast<long>(m_cellHeight), true);
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      m_userScrolled = true;
      ScrollBy(-static_cast<long>(m_cellHeight), true);
      return true;
    default:
      return false;
  }
  if (verticalScroller) verticalScroller->SetDoubleValue(CalculateThumbValue());
  SetNeedsDisplay();
  m_userScrolled = true;
  return true;
}

bool CThumbnailView::OnAreaKeyPress(GdkEventKey* event) { return KeyDown(event->keyval); }

// ---- Image-cache requests ----

void CThumbnailView::PriorityItems(std::vector<DocumentItem>& items) {
  if (NumItems() == 0 || m_cellHeight == 0) return;
  const uint32_t base = IsInKeyWindow() ? kKeyWindowClass : kOtherWindowClass;
  const uint32_t first = (m_visibleStart / m_cellHeight) * m_numThumbsWide;
  uint64_t last = static_cast<uint64_t>(m_numThumbsWide) *
                      ((static_cast<uint64_t>(m_visibleStart) + static_cast<uint32_t>(m_boundsHeight)) / m_cellHeight + 1) -
                  1;
  // The subtraction cannot wrap, since an empty document has returned above.
  if (last > NumItems() - 1) last = NumItems() - 1;
  if (first > last) return;
  const int32_t size = static_cast<int32_t>(ThumbSizeInPixels());
  uint32_t profileID = 0;
  uint32_t k = 0;
  for (uint64_t cell = first; cell <= last; ++cell, ++k) {
    // Looked up once for the whole batch; 0 stands for not looked up yet.
    if (profileID == 0) profileID = GetProfileID();
    DocumentItem item;
    item.document = m_pDocument;
    item.cell = VisibleCellToDocumentCell(static_cast<uint32_t>(cell));
    item.priority = base + k;
    item.size = size;
    item.displayProfileID = profileID;
    item.thumbnail = true;
    item.primary = true;
    item.secondary = false;
    items.push_back(item);
  }
}

bool CThumbnailView::GridThumbnail(int32_t& size, uint32_t& displayProfileID) {
  // Without a thumbnail size both outputs are left untouched. Otherwise they match what
  // PriorityItems asks for, so both lead to the same bitmaps.
  if (m_thumbSize == 0) return false;
  size = static_cast<int32_t>(ThumbSizeInPixels());
  displayProfileID = GetProfileID();
  return true;
}

void CThumbnailView::PrecacheItems(std::vector<DocumentItem>& items) {
  const int32_t size = static_cast<int32_t>(ThumbSizeInPixels());
  uint32_t profileID = 0;
  // m_nextPrecacheIdx carries on where the last call stopped: 23 remaining items are handed out as
  // 10, 10 and 3, then nothing more until the index is reset.
  for (uint32_t k = 0; k < kPrecachePerRequest && m_nextPrecacheIdx < NumItems(); ++k, ++m_nextPrecacheIdx) {
    if (profileID == 0) profileID = GetProfileID();
    DocumentItem item;
    item.document = m_pDocument;
    item.cell = VisibleCellToDocumentCell(m_nextPrecacheIdx);
    item.priority = kPrecacheClass + k;
    item.size = size;
    item.displayProfileID = profileID;
    item.thumbnail = true;
    // Sets these apart from the visible cells, which PriorityItems marks as primary.
    item.primary = false;
    item.secondary = false;
    items.push_back(item);
  }
}
