// The loupe of zoom mode (the photo's pixels beside the cell, following the mouse
// over the thumbnail) and the toolbar's quick search. Main thread only; the preview
// bitmap itself is made by the image cache's workers.
#include <gdkmm/seat.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "Browser/QuartzContextUtilities.h"
#include "Cache/SKCache.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

constexpr unsigned kZoomTimerMilliseconds = 83;  // 1/12 s
// Key under which DrawZoom reports the preview's bytes to the cache; a new report goes in under
// the same key.
constexpr const char* kZoomMemoryClient = "zoomed_cell_reserve";

// Both sides are widened before multiplying, since a 32-bit product would overflow: 70000 x 70000
// is 4900000000.
int64_t Area(const SKIntRect& r) {
  return static_cast<int64_t>(r.right - r.left) * static_cast<int64_t>(r.bottom - r.top);
}

bool IsAllZero(const SKIntRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// QuickSearchQuery splits at spaces only, so tabs and line breaks at a word's ends are removed
// here, while those inside a word stay. Text made of blanks alone gives an empty string.
std::string TrimWhitespace(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// ---- Timer ----

void CContactSheetView::StartZoomTimer() {
  // Assigning a new connection does not disconnect the old one, so without this a second start
  // would leave a timer running that nothing can stop.
  StopZoomTimer();
  // A GLib timer keeps firing while the mouse is held and inside nested modal loops.
  m_zoomTimer = Glib::signal_timeout().connect(
      [this] {
        // The callback holds a bare pointer to the view, so the timer has to be disconnected
        // before the view goes away. Returning true keeps it firing until then.
        FireZoomTimer();
        return true;
      },
      kZoomTimerMilliseconds);
  if (m_zoomProgressIndicator) {
    m_zoomProgressIndicator->show();
    m_zoomProgressIndicator->start();
  }
  SetNeedsDisplay();
}

// A tick only queues a redraw. The resulting DrawZoom asks for the preview again and calls
// StopZoomTimer once a bitmap of the wanted size has arrived.
void CContactSheetView::FireZoomTimer() { SetNeedsDisplay(); }

void CContactSheetView::StopZoomTimer() {
  if (m_zoomTimer.connected()) {
    m_zoomTimer.disconnect();
    if (m_zoomProgressIndicator) {
      m_zoomProgressIndicator->stop();
      m_zoomProgressIndicator->hide();
    }
  }
  SetNeedsDisplay();
}

// ---- Geometry ----

SKIntRect CContactSheetView::BestZoomRect(const SKIntRect& b, const SKIntRect& t) {
  // One strip per side of the cell: left, above, right, below. For bounds 800 x 600 and a cell
  // {300, 200, 420, 340} the areas are 180000, 160000, 228000 and 208000, so the right strip {420,
  // 0, 800, 600} wins.
  struct Candidate {
    SKIntRect rect;
    // A cell partly outside the bounds can turn a strip inside out, and two negative sides would
    // still multiply to a positive area, so such strips are ruled out beforehand.
    bool valid;
  };
  const Candidate candidates[4] = {
      {{b.left, b.top, t.left, b.bottom}, b.left <= t.left && b.top <= b.bottom},
      {{b.left, b.top, b.right, t.top}, b.left <= b.right && b.top <= t.top},
      {{t.right, b.top, b.right, b.bottom}, t.right <= b.right && b.top <= b.bottom},
      {{b.left, t.bottom, b.right, b.bottom}, b.left <= b.right && t.bottom <= b.bottom},
  };
  const Candidate* best = nullptr;
  // The strict comparison lets the earlier candidate win a tie.
  for (const Candidate& c : candidates)
    if (c.valid && (!best || Area(c.rect) > Area(best->rect))) best = &c;
  if (!best) return SKIntRect{};
  // The other three strips start at b.top, which is 0 for the view's own bounds, so there a
  // non-zero top marks the strip below the cell.
  SKIntRect answer = best->rect;
  // An area below the cell must not touch it.
  if (answer.top != 0) answer.top += 1;
  return answer;
}

// The bounds are in view coordinates, so the caller must have taken the scroll offset off the
// cell's rectangle.
SKIntRect CContactSheetView::BestZoomRectForThumbRect(const SKIntRect& t) {
  return BestZoomRect(SKIntRect{0, 0, m_boundsWidth, m_boundsHeight}, t);
}

// Shifts without resizing: 90..120 in 0..100 becomes 70..100. A rectangle larger than the bounds
// ends up flush left and flush bottom, because the left and bottom edges are corrected last;
// LayoutZoom cuts its rectangles to size first.
SKIntRect CContactSheetView::MoveRectInside(const SKIntRect& bounds, SKIntRect r) {
  if (r.right > bounds.right) {
    const int32_t d = r.right - bounds.right;
    r.left -= d;
    r.right -= d;
  }
  if (r.left < bounds.left) {
    const int32_t d = bounds.left - r.left;
    r.left += d;
    r.right += d;
  }
  if (r.top < bounds.top) {
    const int32_t d = bounds.top - r.top;
    r.top += d;
    r.bottom += d;
  }
  if (r.bottom > bounds.bottom) {
    const int32_t d = r.bottom - bounds.bottom;
    r.top -= d;
    r.bottom -= d;
  }
  return r;
}

ContactSheetZoomLayout CContactSheetView::LayoutZoom(uint32_t thumbSize, int32_t wp, int32_t hp,
                                                     const SKIntRect& z0, const SKIntRect& t, int32_t mouseX,
                                                     int32_t mouseY, float k) {
  ContactSheetZoomLayout layout;
  // Thumbnail points per preview point; g is the inverse. With a thumbnail size of 200 and a 4000
  // x 3000 preview, f is 0.05 and g is 20. The inner maximum of 1 prevents a division by zero.
  const double f = static_cast<double>(thumbSize) / std::max<int32_t>(std::max(wp, hp), 1);
  const double g = 1.0 / f;
  SKIntRect z{z0.left + 3, z0.top + 2, z0.right - 2, z0.bottom - 2};
  // A mouse outside the thumbnail counts as being on its nearest edge. The inner std::max keeps
  // the upper limit from dropping below the lower one, which std::clamp does not allow.
  const int32_t cx = std::clamp(mouseX, t.left, std::max(t.left, t.right));
  const int32_t cy = std::clamp(mouseY, t.top, std::max(t.top, t.bottom));
  // Size of the sample frame on the thumbnail: a 483 x 696 loupe area at f = 0.05 covers 24 x 35
  // points.
  int32_t X = static_cast<int32_t>((z.right - z.left) * f + 0.5);
  int32_t Y = static_cast<int32_t>((z.bottom - z.top) * f + 0.5);
  const int32_t tw = t.right - t.left, th = t.bottom - t.top;
  if (X > tw) {
    // The whole width fits: the area narrows around its middle.
    const int32_t m = z.left + (z.right - z.left) / 2;
    // Example: f = 0.5, thumbnail width 200, area width 600. X would be 300, so the area shrinks
    // to 200 on either side of its middle, 400 in all, and X becomes 200.
    const int32_t half = static_cast<int32_t>((tw * g + 0.5) * 0.5);
    z.left = m - half;
    z.right = m + half;
    X = tw;
  }
  if (Y > th) {
    const int32_t m = z.top + (z.bottom - z.top) / 2;
    const int32_t half = static_cast<int32_t>((th * g + 0.5) * 0.5);
    z.top = m - half;
    z.bottom = m + half;
    Y = th;
  }
  // Right and bottom are built from left and top plus the size, so halving an odd 35 loses no
  // point.
  SKIntRect q{cx - X / 2, cy - Y / 2, cx - X / 2 + X, cy - Y / 2 + Y};
  q = MoveRectInside(t, q);
  // Maps the frame back to preview points. A frame {388, 258, 412, 293} on a thumbnail at (300,
  // 200) gives {1760, 1160, 2240, 1860} with g = 20.
  SKIntRect p{static_cast<int32_t>((q.left - t.left) * g + 0.5), static_cast<int32_t>((q.top - t.top) * g + 0.5),
              static_cast<int32_t>((q.right - t.left) * g + 0.5), static_cast<int32_t>((q.bottom - t.top) * g + 0.5)};
  // A rounded thumbnail side can map to slightly more than the preview: 150 points times 20 is
  // 3000 where hp may be 2990.
  if (p.right - p.left > wp) {
    p.left = 0;
    p.right = wp;
  }
  if (p.bottom - p.top > hp) {
    p.top = 0;
    p.bottom = hp;
  }
  p = MoveRectInside(SKIntRect{0, 0, wp, hp}, p);
  layout.area = z;
  layout.sample = q;
  layout.source = p;
  // Left and top round down, right and bottom round up, so partly covered pixels are included:
  // 3..6 at k = 1.5 becomes 4..9.
  layout.sourcePixels = {static_cast<int32_t>(p.left * k), static_cast<int32_t>(p.top * k),
                         static_cast<int32_t>(std::ceil(p.right * k)), static_cast<int32_t>(std::ceil(p.bottom * k))};
  return layout;
}

// ---- Drawing ----

void CContactSheetView::DrawZoom(cairo_t* context, const SKViewRect& dirty) {
  CreateCachedRoundRects();
  CThumbnailView::DoDrawRect(context, dirty);
  if (m_cellOver == kNoCell || !m_pDocument) return;
  // m_cellOver counts visible cells while the document calls below take its own numbering; the
  // mapping can also yield no cell.
  const uint32_t d = VisibleCellToDocumentCell(m_cellOver);
  if (d == kNoCell) return;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  int32_t W = 0, H = 0;
  m_pDocument->ItemMaxRenderImageSize(d, &W, &H, true, true, prefs);
  const int16_t rotation = m_pDocument->ItemRotation(d, prefs);
  // Quarter turns exchange the sides. This matters while no bitmap is there, when the layout rests
  // on W and H alone.
  if (rotation == 1 || rotation == 3) std::swap(W, H);
  const int32_t N = std::max(W, H);
  if (SKCache::CacheExists()) {
    SKCache* cache = SKCache::GetCache();
    const uint32_t bytes = cache->GetBitmapMemorySize(W, H);
    // Capped before the cast, as a larger unsigned value would turn negative.
    cache->SetClientMemoryUse(kZoomMemoryClient, static_cast<int32_t>(std::min<uint32_t>(bytes, INT32_MAX)));
  }
  KIVBitmapBasePtr bitmap = m_pDocument->ItemPreviewBitmap(d, N, 0, prefs, GetProfileID());
  // Whatever bitmap comes back is measured as it is; the later test against N decides whether its
  // pixels are shown.
  if (bitmap && bitmap->width > 0 && bitmap->height > 0) {
    W = bitmap->width;
    H = bitmap->height;
  }
  const int32_t wp = static_cast<int32_t>(GetBitmapDimensionScaled(static_cast<uint32_t>(std::max(W, 0))));
  const int32_t hp = static_cast<int32_t>(GetBitmapDimensionScaled(static_cast<uint32_t>(std::max(H, 0))));
  if (wp <= 0 || hp <= 0) return;
  int32_t tw = wp, th = hp;
  KIVFitSize(tw, th, static_cast<int32_t>(m_thumbSize));

  _UnsRect cell;
  DrawingRectForCell(&cell, m_cellOver);
  const int32_t vs = static_cast<int32_t>(m_visibleStart);
  // Converted to signed before subtracting, since a cell scrolled off the top has a negative
  // position: 100 - 250 = -150.
  const SKIntRect cellRect{int32_t(cell.left), int32_t(cell.top) - vs, int32_t(cell.right), int32_t(cell.bottom) - vs};
  const SKIntRect z0 = BestZoomRectForThumbRect(cellRect);
  if (IsAllZero(z0)) return;
  SKIntRect t = ThumbRectForCell(m_cellOver, tw, th);
  t.top -= vs;
  t.bottom -= vs;

  // Without a window or pointer the position stays (0, 0), which LayoutZoom then clamps into the
  // thumbnail.
  int mouseX = 0, mouseY = 0;
  if (auto window = m_area.get_window()) {
    auto seat = window->get_display()->get_default_seat();
    Gdk::ModifierType mask;
    if (seat && seat->get_pointer()) window->get_device_position(seat->get_pointer(), mouseX, mouseY, mask);
  }
  const ContactSheetZoomLayout layout = LayoutZoom(m_thumbSize, wp, hp, z0, t, mouseX, mouseY, GetPointToPixelScale());

  cairo_save(context);
  cairo_set_line_width(context, 1);
  QuartzContextUtilities::drawCropRectangle(
      SKFloatRect{float(layout.sample.left), float(layout.sample.top), float(layout.sample.right - layout.sample.left),
                  float(layout.sample.bottom - layout.sample.top)},
      context, false);
  cairo_restore(context);

  float rgba[4];
  UnpackRGBColor(StoredSheetColor(&ContactSheetSettings::backgroundColor), rgba);
  cairo_save(context);
  // Filled before the bitmap test, so the progress indicator also stands on plain background
  // instead of on thumbnails.
  cairo_set_source_rgb(context, rgba[0], rgba[1], rgba[2]);
  cairo_rectangle(context, z0.left + 1, z0.top, z0.right - z0.left - 1, z0.bottom - z0.top);
  cairo_fill(context);
  cairo_restore(context);

  // One side equal to N is enough, as either may be the longer one. Until then this returns ahead
  // of StopZoomTimer, so the timer keeps asking.
  if (!bitmap || (bitmap->width != N && bitmap->height != N)) {
    if (m_zoomProgressIndicator) {
      m_zoomProgressIndicator->set_margin_left(std::max(0, z0.left + (z0.right - z0.left) / 2 - 16));
      m_zoomProgressIndicator->set_margin_top(std::max(0, z0.top + (z0.bottom - z0.top) / 2 - 16));
    }
    return;
  }
  const SKIntRect& s = layout.sourcePixels;
  // Also rules out empty rectangles, which would divide by zero in the scale below. The failure is
  // logged and the timer still stops.
  if (s.left < 0 || s.top < 0 || s.right > bitmap->width || s.bottom > bitmap->height || s.right <= s.left ||
      s.bottom <= s.top) {
    SKLog("CContactSheetView::DrawZoom: source rectangle outside the bitmap");
  } else if (cairo_surface_t* surface = KIVWrapBitmapInSurface(bitmap.get())) {
    const SKIntRect& z = layout.area;
    const bool smooth =
        StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::highDPIPreviewsQuality) == 1 &&
        IsHighDPI();
    cairo_save(context);
    cairo_rectangle(context, z.left, z.top, z.right - z.left, z.bottom - z.top);
    cairo_clip(context);
    cairo_translate(context, z.left, z.top);
    // Translation comes first, so the source offset set next counts in bitmap pixels. A 483-point
    // area showing 480 pixels is scaled by about 1.006.
    cairo_scale(context, double(z.right - z.left) / (s.right - s.left), double(z.bottom - z.top) / (s.bottom - s.top));
    cairo_set_source_surface(context, surface, -s.left, -s.top);
    // Nearest pixels, so that the loupe shows the photo's own pixels.
    cairo_pattern_set_filter(cairo_get_source(context), smooth ? CAIRO_FILTER_BEST : CAIRO_FILTER_NEAREST);
    cairo_paint(context);
    cairo_restore(context);
    cairo_surface_destroy(surface);
  }
  StopZoomTimer();
}

// ---- Quick search ----

std::string CContactSheetView::QuickSearchQuery(const std::string& text) {
  // Each word becomes a prefix clause ending in "&& ", so all words must match and the fixed type
  // filter can follow directly. "red car" yields a clause for red*, one for car*, then the filter.
  std::string query;
  size_t start = 0;
  // With <= a trailing space gives one last empty word, which is skipped; after the final word
  // start is size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string typed = TrimWhitespace(text.substr(start, end - start));
    // Quotes and backslashes typed into the field must not end the quoted value.
    std::string word;
    for (char c : typed) {
      if (c == '"' || c == '\'' || c == '\\') word += '\\';
      word += c;
    }
    if (!word.empty())
      query += "(* = \"" + word + "*\"wcd || kMDItemTextContent = \"" + word + "*\"cd) && ";
    start = end + 1;
  }
  // Blank input returns empty, without the type filter, which alone would ask for images of any
  // name.
  if (query.empty()) return query;
  query +=
      "(kMDItemContentTypeTree = 'public.image') && (kMDItemContentType != com.apple.mail.emlx) && "
      "(kMDItemContentType != public.vcard)";
  return query;
}

void CContactSheetView::OnQuickSearch(const std::string& text, bool onlySheetItems) {
  if (!m_pDocument) return;
  // An empty field restores the sheet's limit paths; a field of blanks, caught below, only cancels
  // the running query.
  if (text.empty()) {
    OnRevertQuickSearch();
    return;
  }
  const std::string query = QuickSearchQuery(text);
  if (query.empty()) {
    m_pDocument->CancelSpotlightSearchQuery();
    return;
  }
  std::vector<std::string> scope;
  bool limited = false;
  if (onlySheetItems) {
    scope = m_pDocument->GetPaths();
    // The sheet's own paths come first, the stored limit paths are the fallback. If both are
    // empty, the search gets a null scope, not an empty list.
    if (scope.empty()) m_pDocument->GetLimitSpotlightSearchPaths(scope);
    limited = !scope.empty();
  }
  // Search results have no hand order.
  if (m_grid.SortType() == kSortByArrangement) SetSortType(kSortByFilename);
  // The scope vector is local, so the pointer is valid only during this call.
  CContactSheetViewGetDropServices().OpenSearchQuery(*this, query, limited ? &scope : nullptr);
}

void CContactSheetView::OnRevertQuickSearch() {
  if (!m_pDocument) return;
  m_pDocument->CancelSpotlightSearchQuery();
  m_pDocument->RevertToSpotlightSearchLimitPaths();
}
