// Everything the contact sheet paints: the whole view in each of its states and each
// cell of the ordinary grid (box, thumbnail, labels, colour class and stars, tag box,
// sound button, rotation mark, upload bars, hover buttons), and the small redraw and
// scroll routines the mouse, keyboard and selection code call. Main thread only; the
// grid's pass holds the image cache's lock, the direct drawings do not.
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Foundation/ColorClasses.h"
#include "Foundation/StringUtils.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"
#include "Browser/QuartzContextUtilities.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

constexpr uint32_t kCapabilityRotate = 0x01;
constexpr uint32_t kCapabilityTagRateClass = 0x04;

// Red sits in the top byte and green in the one below it, each scaled from 0-255 to cairo's 0-1.
// For example, 0xFFFF0000 gives red 1, green 1 and blue 0, which is yellow.
void SetSourcePacked(cairo_t* cr, uint32_t packed) {
  cairo_set_source_rgb(cr, static_cast<double>(packed >> 24) / 255.0, static_cast<double>((packed >> 16) & 0xFF) / 255.0,
                       static_cast<double>(packed & 0xFF) / 255.0);
}

uint32_t BackgroundColor() {
  return StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::backgroundColor);
}
uint32_t LabelBackgroundColor() {
  return StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::labelBackgroundColor);
}

// English text is its own key until the program carries translations.
std::string Localized(const char* key) {
  // Two keys stand for longer sentences; any other key is returned unchanged as its own text.
  if (std::string(key) == "New sheet instructions")
    return "Drag folders or photos here, or open a folder from the navigator, to fill this contact sheet.";
  if (std::string(key) == "New sheet instructions 2")
    return "This contact sheet is empty. Choose a folder in the navigator or the favourites, or drag one here.";
  return key;
}

// A missing picture measures 0, so callers can do their layout sums without testing for null
// first.
int ImageWidth(GdkPixbuf* image) { return image ? gdk_pixbuf_get_width(image) : 0; }
int ImageHeight(GdkPixbuf* image) { return image ? gdk_pixbuf_get_height(image) : 0; }

// The whole picture at its own size, source-over; nothing for a missing resource.
void DrawImage(cairo_t* cr, GdkPixbuf* image, double x, double y) {
  if (!image) return;
  cairo_save(cr);
  // The picture's origin and the rectangle share x, y. With different origins the fill would show
  // a shifted part of the picture.
  gdk_cairo_set_source_pixbuf(cr, image, x, y);
  cairo_rectangle(cr, x, y, gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image));
  cairo_fill(cr);
  cairo_restore(cr);
}

// The cached paths start at 0,0 and are moved into place by translation, so one path serves every
// cell. A null path, as before CreateCachedRoundRects has built it, draws nothing.
void FillPathAt(cairo_t* cr, const cairo_path_t* path, double x, double y, uint32_t packed) {
  if (!path) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Drops any path the caller left unfinished, which would otherwise be filled along with this
  // one.
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  SetSourcePacked(cr, packed);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The caller owns the returned path and must release it with cairo_path_destroy, as
// CreateCachedRoundRects does before replacing one.
cairo_path_t* RoundRect(double width, double height) {
  SKFloatRect r;
  r.width = static_cast<float>(width);
  r.height = static_cast<float>(height);
  return QuartzContextUtilities::createRoundRectInRect(r, 10, 10);
}

// The cell's integer geometry in view coordinates.
struct CellGeometry {
  // L and R serve both systems, since scrolling is vertical. T and B are positions in the whole
  // sheet, while Tv and Bv have the scroll offset taken off and are the ones to paint with.
  double L, T, R, B, W, H, Tv, Bv;
};

CellGeometry GeometryOf(const _UnsRect& r, uint32_t visibleStart) {
  CellGeometry g;
  g.L = r.left;
  g.T = r.top;
  g.R = r.right;
  g.B = r.bottom;
  g.W = g.R - g.L;
  g.H = g.B - g.T;
  // With top 500, bottom 700 and visibleStart 450, Tv is 50 and Bv is 250. The subtraction is done
  // in double, so a cell that starts above the visible part gets a negative Tv instead of wrapping
  // round.
  g.Tv = g.T - static_cast<double>(visibleStart);
  g.Bv = g.B - static_cast<double>(visibleStart);
  return g;
}

// Paints straight into the drawing area's window, as a pressed look must show while
// the mouse is still down; false when the window cannot be drawn into now.
bool DrawIntoWindow(Gtk::DrawingArea& area, const SKViewRect& rect, const std::function<void(cairo_t*)>& paint) {
  // The window exists only once the area is realized, so that is asked before the pointer is
  // fetched.
  GdkWindow* window = area.get_realized() ? area.get_window()->gobj() : nullptr;
  if (!window || !gdk_window_is_viewable(window)) return false;
  // Rounding down the origin and adding one to the size covers fractional edges. With x 10.5 and
  // width 100, the box runs from 10 to 111 and holds the right edge at 110.5.
  cairo_rectangle_int_t box{static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(rect.y)),
                            static_cast<int>(std::ceil(rect.width)) + 1, static_cast<int>(std::ceil(rect.height)) + 1};
  cairo_region_t* region = cairo_region_create_rectangle(&box);
  // A frame that was begun must be ended, even when it yields no cairo context. The context
  // belongs to the frame and is not destroyed here.
  GdkDrawingContext* drawing = gdk_window_begin_draw_frame(window, region);
  bool drawn = false;
  if (drawing) {
    if (cairo_t* cr = gdk_drawing_context_get_cairo_context(drawing)) {
      cairo_save(cr);
      paint(cr);
      cairo_restore(cr);
      drawn = true;
    }
    gdk_window_end_draw_frame(window, drawing);
  }
  cairo_region_destroy(region);
  return drawn;
}

}  // namespace

// ---- Whole view ----

void CContactSheetView::DoDrawRect(cairo_t* context, const SKViewRect& dirty) {
  if (m_resourcesDeallocated) return;
  // The first paint can come before the initial update. It clears the view to the background
  // colour once, so the area does not show stale contents.
  if (!m_haveDrawnSomethingKludge) {
    DrawCenteredText(context, "");
    m_haveDrawnSomethingKludge = true;
  }
  if (!m_initialUpdateCalled) return;
  // The order of these tests decides which state wins: an empty document shows the instructions
  // even during a search, and the grid is reached only when no message applies.
  if (!m_pDocument || m_pDocument->IsEmptyDocument()) {
    DrawInstructions(context);
  } else if (m_searchInProgress && NumItems() == 0) {
    DrawSearchInProgress(context);
  } else if (!NoMatchesMessage().empty()) {
    DrawCenteredText(context, NoMatchesMessage());
  } else if (!IsBusy() || m_modalOperationInProgress == kContactSheetBusyRenaming) {
    // A GTK draw paints the whole area afresh: the photos around the rename field
    // are drawn as they were, or the grid would show blank while the name is edited.
    const bool renaming = m_modalOperationInProgress == kContactSheetBusyRenaming;
    CreateCachedRoundRects();
    CThumbnailView::DoDrawRect(context, dirty);
    if (!renaming) NoteFirstScreenDrawn();
    // The field is read again after the grid's pass. If another operation's bit is set by now, the
    // highlight and hover buttons are left off.
    if (m_modalOperationInProgress & ~static_cast<uint32_t>(kContactSheetBusyRenaming)) return;
    if (m_dragSessionInProgress) {
      if (m_draggingArrangement) {
        // The insertion bar belongs to the arrangement drag, which places it.
      } else {
        // The drop highlight: a ring just inside the bounds.
        cairo_save(context);
        cairo_set_source_rgba(context, 0.35, 0.6, 1.0, 0.9);
        cairo_set_line_width(context, 3);
        // The pen is 3 wide and centred on the path, hence the extra 1.5. In a view 800 wide the
        // path runs from 4.5 to 795.5 and the ring covers 3 to 797. The max keeps tiny views from
        // getting a negative size.
        cairo_rectangle(context, 3 + 1.5, 3 + 1.5, std::max(m_boundsWidth - 9, 0), std::max(m_boundsHeight - 9, 0));
        cairo_stroke(context);
        cairo_restore(context);
      }
    }
    // The grid's pass has just painted over the hover buttons, so they are put back on top. The
    // test against NumItems guards against a remembered cell that has since gone from the grid.
    if (!renaming && !m_dragScrollTimerActive && m_cellButtonPressed == -1 && m_lastCellOver != kNoCell &&
        m_lastCellOver < NumItems() && m_hoverButtonsEnabled) {
      PaintHoverButtons(context, m_lastCellOver, m_hoverButtonPressed);
    }
  } else if (m_modalOperationInProgress & kContactSheetBusyDeletingMarked) {
    DrawDeleteInProgress(context);
  } else if (m_modalOperationInProgress & kContactSheetBusyZoomedCell) {
    DrawZoomedCell(context, dirty);
  }
  // Any other busy bit (sort, batch edit) leaves what the view shows.
}

void CContactSheetView::DrawZoomedCell(cairo_t* context, const SKViewRect& dirty) { DrawZoom(context, dirty); }

// ---- Cell ----

bool CContactSheetView::DrawCell(cairo_t* context, uint32_t visibleCell) {
  if (visibleCell >= NumItems() || !m_pDocument) return false;
  CreateCachedRoundRects();
  const uint32_t d = VisibleCellToDocumentCell(visibleCell);
  _UnsRect rect;
  DrawingRectForCell(&rect, visibleCell);
  const CellGeometry g = GeometryOf(rect, m_visibleStart);
  const double M = BottomThumbMargin();
  // The half-pixel shift puts one-pixel lines on pixel centres, where cairo draws them sharp.
  const SKViewRect render{g.L + 0.5, g.Tv + 0.5, g.W, g.H};

  // Erases the hover buttons and everything an earlier drawing of the cell left.
  cairo_save(context);
  SetSourcePacked(context, BackgroundColor());
  // One pixel larger each way, because the box is drawn half a pixel in and so reaches into one
  // more column and row.
  cairo_rectangle(context, g.L, g.Tv, g.W + 1, g.H + 1);
  cairo_fill(context);
  cairo_restore(context);

  FillPathAt(context, m_outlineRoundRect, g.L + 0.5, g.Tv + 0.5, CellFillColor(d));

  std::string name = m_pDocument->ItemPlusCompanionName(d);
  // A colon in the stored name is shown as a slash, so "a:b.jpg" reads "a/b.jpg". The change is
  // made to a local copy and does not touch the item.
  std::replace(name.begin(), name.end(), ':', '/');

  const bool pending = CThumbnailView::DrawCell(context, visibleCell);
  const bool failed = LastCellFailed();

  // The panel is W - 3 wide and M + 11 high, so starting at L + 2 and Bv - M - 12 it ends one
  // pixel inside the box at the right and bottom.
  FillPathAt(context, m_labelRoundRect, g.L + 2, g.Bv - M - 12, LabelBackgroundColor());

  // Red names the files that could not be read; a cell still loading keeps the
  // sheet's own colour.
  float colour[4];
  if (failed) {
    colour[0] = 1;
    colour[1] = colour[2] = 0;
    colour[3] = 1;
  } else {
    UnpackRGBColor(CellTextColor(d), colour);
  }
  DrawLabel(context, name, render, 0, colour);

  // When the companion supplies the metadata, it is the companion's information that must be
  // loaded, not the item's own.
  const bool deep = m_pDocument->ItemWillUseCompanionForMetadata(d) ? m_pDocument->ItemCompanionHasDeepImageInfo(d)
                                                                     : m_pDocument->ItemHasDeepImageInfo(d);
  // Without loaded metadata there is nothing to show for labels, stars or tag, so the cell ends
  // here with its name. The upload bars are skipped as well.
  if (!deep) return pending;

  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  uint32_t capabilities = 0;
  int16_t rotation = 0, colorClass = 0, rating = 0;
  bool tag = false, hasSounds = false;
  m_pDocument->ItemSoftEdits(d, prefs, &capabilities, &rotation, &tag, &colorClass, &rating, &hasSounds, false);

  // Set again because the name above may have been drawn in red, which must not carry over to the
  // other labels.
  UnpackRGBColor(CellTextColor(d), colour);
  const int32_t labels = static_cast<int32_t>(NumberOfThumbnailLabels());
  if (labels > 0) {
    // The lines start at the top of the bottom margin and step by 12. With Bv 250 and M 40 they
    // are placed at 210, 222 and 234.
    const int32_t y0 = static_cast<int32_t>(std::trunc(g.Bv + 0.5 - M));
    for (int32_t i = 0; i < labels; ++i) {
      const std::string text = LabelNumberForDocumentCell(static_cast<uint32_t>(i), d);
      // An empty line keeps its place so the lines below do not move up.
      if (!text.empty()) DrawLabel(context, text, render, y0 + 12 * i, colour);
    }
  }

  const double left = std::trunc(g.L + 0.5), right = std::trunc(g.R + 0.5);
  const double top = std::trunc(g.Tv + 0.5), bottom = std::trunc(g.Bv + 0.5);
  if (capabilities & kCapabilityTagRateClass) {
    // The same limit as in CreateCachedRoundRects, which builds the colour bar's path from 128
    // pixels up. Narrower cells lose the bar and stars but keep the tag box.
    if (g.W >= 128) {
      const uint32_t fill = colorClass > 0
                                ? GetColorClassColor(colorClass)
                                : StoredContactSheetSetting(CPreferences::GetPreferences(),
                                                            &ContactSheetSettings::colorClassBackgroundColor);
      // The bar is W - 52 wide. In a cell 200 wide starting at 0 it runs from 26.5 to 174.5, which
      // leaves room at the left for the sound button and at the right for the tag box.
      FillPathAt(context, m_colorClassRoundRect, g.L + 26.5, g.Bv - 15, fill);
      // Clamped so that a rating outside 0 to 5 still picks an existing strip.
      GdkPixbuf* strip = StarStrip(std::clamp<int>(rating, 0, 5));
      const double s = ImageWidth(ClassImage("OneStar.tif"));
      // Two and a half star widths are half of a five-star row, which centres it. With L 0, W 200
      // and stars 10 wide, the strip starts at 75.
      DrawImage(context, strip, std::trunc(g.L + 0.5 + g.W * 0.5) - 2.5 * s, bottom - 3 - ImageHeight(strip));
    }
    GdkPixbuf* box = ClassImage(tag ? "TagChecked.tif" : "TagUnchecked.tif");
    DrawImage(context, box, right - 6 - ImageWidth(box), bottom - 2 - ImageHeight(box));
  }
  if (hasSounds) {
    GdkPixbuf* sound = ClassImage("Sound.tif");
    DrawImage(context, sound, left + 6, bottom - 2 - ImageHeight(sound));
  }
  if (rotation != 0 &&
      StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::showSoftRotation))
    DrawImage(context, ClassImage("RotationIndicator.tif"), left + 6, top + 6);

  const FileTransferStatus own = FileTransferQueue::GetItemTransferStatus(m_pDocument->ItemUniqueID(d));
  // A combined pair shows two half-height bars, the item's own above and the companion's below, so
  // each upload can be followed. An item without a companion gets one full-height bar. State 0
  // draws no bar.
  if (m_pDocument->CombinesRawPlusJPEG() && m_pDocument->ItemHasCompanion(d)) {
    const FileTransferStatus companion =
        FileTransferQueue::GetItemTransferStatus(m_pDocument->ItemCompanionUniqueID(d));
    if (own.state != 0) DrawIndicatorInContext(context, render, own, 2);
    if (companion.state != 0) DrawIndicatorInContext(context, render, companion, 3);
  } else if (own.state != 0) {
    DrawIndicatorInContext(context, render, own, 1);
  }
  return pending;
}

void CContactSheetView::DrawLabel(cairo_t* context, const std::string& text, const SKViewRect& renderRect,
                                  int32_t top, const float rgba[4]) {
  const SKViewRect line{renderRect.x + 6, renderRect.y, renderRect.width - 12, renderRect.height};
  std::string oneLine = text;
  // Each label has one line of room, so line breaks inside the text become spaces.
  LineEndingsToSpaces(oneLine);
  // Tall enough for ascenders, accents and descenders: j, E acute, C cedilla, dagger, integral, Y diaeresis.
  static const std::string kSample = "j\u00C9\u00C7\u2020\u222B\u0178";
  double sampleWidth = 0, e = 0;
  // The height comes from a fixed sample and not from the text, so lines with and without accents
  // or descenders sit at the same distance. The measured width is not used.
  StringSize(kSample, rgba, &sampleWidth, &e);
  // A top of 0 means "place it for the name": one text height above the bottom margin. With the
  // rectangle ending at 250.5, margin 40 and height 15, y is 195.5. Any other top is used as it
  // is.
  const double y = top != 0 ? top : line.y + line.height - BottomThumbMargin() - e;
  DrawString(context, oneLine, SKViewRect{line.x, y + 1, line.width, e}, rgba);
}

uint32_t CContactSheetView::NumberOfThumbnailLabels() {
  // A negative setting is raised to 0 before the cast; -1 would otherwise become 4294967295 lines.
  return static_cast<uint32_t>(std::max<int32_t>(
      StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::numberOfThumbnailLabels), 0));
}

std::string CContactSheetView::LabelNumberForDocumentCell(uint32_t labelNumber, uint32_t documentCell) {
  std::string text;
  // Label numbers above 2 give an empty text, for which DrawCell keeps the line's place but draws
  // nothing.
  if (m_pDocument && labelNumber <= 2)
    m_pDocument->ItemLabel(documentCell, text, static_cast<int>(labelNumber), &KIVPrefs::GetGlobalKIVPrefs());
  return text;
}

uint32_t CContactSheetView::CellFillColor(uint32_t documentCell) {
  // The grid asks with no cell for the colour between cells.
  if (documentCell == kNoCell || !m_pDocument) return BackgroundColor();
  // The lowest bit of ItemSelection holds the selected state, so it is masked out before the test.
  return (m_pDocument->ItemSelection(documentCell) & 1)
             ? StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::selectedColor)
             : StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::cellBackgroundColor);
}

// Cell 0 stands for all cells, so they must share one size. DrawCell calls this for each cell, and
// nothing is rebuilt while the size stays the same.
void CContactSheetView::CreateCachedRoundRects() {
  _UnsRect r;
  DrawingRectForCell(&r, 0);
  const double w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.bottom) - r.top;
  if (w != m_lastThumbRectSize.width || h != m_lastThumbRectSize.height) {
    // The view owns these paths and frees the old one before storing its replacement. On the first
    // pass they are null and there is nothing to free.
    if (m_outlineRoundRect) cairo_path_destroy(m_outlineRoundRect);
    if (m_labelRoundRect) cairo_path_destroy(m_labelRoundRect);
    m_outlineRoundRect = RoundRect(w, h);
    m_labelRoundRect = RoundRect(w - 3, BottomThumbMargin() + 11.0);
    m_lastThumbRectSize = SKViewSize{w, h};
  }
  // The colour bar depends on the width alone and keeps its own remembered width. Going from 200
  // to 100 and back to 200 reuses the old path, since the narrow size neither rebuilds nor forgets
  // it.
  if (w >= 128 && static_cast<int32_t>(w) != m_lastColorClassRoundRectWidth) {
    if (m_colorClassRoundRect) cairo_path_destroy(m_colorClassRoundRect);
    m_colorClassRoundRect = RoundRect(w - 52, 12);
    m_lastColorClassRoundRectWidth = static_cast<int32_t>(w);
  }
}

// Part 1 is a full-height bar, 2 the upper half and 3 the lower half of a pair. The bar sits in
// the top right corner of r.
void CContactSheetView::DrawIndicatorInContext(cairo_t* context, const SKViewRect& r, const FileTransferStatus& status,
                                               int part) {
  uint32_t colour = 0;
  double percent = 100;
  switch (status.state) {
    case 3:
      colour = 0x00FF0000u;
      break;
    case 1:
    case 2:
      // States 1 and 2 share a yellow bar whose length follows the percentage, clamped so that it
      // cannot leave the frame. The other states keep the full 100.
      colour = 0xFFFF0000u;
      percent = std::clamp(status.percent, 0, 100);
      break;
    case 4:
      colour = 0xFF000000u;
      break;
    default:
      break;
  }
  // The frame is 16 wide and 6 from the right edge. With r.x 0.5 and width 200 it starts at 178.5.
  const double x = r.x + r.width - 6 - 16;
  double y = r.y + 6, height = 13;
  // The halves are 6 high with a gap of 2, so the upper one covers offsets 6 to 12 and the lower
  // one 14 to 20. A full bar covers 6 to 19.
  if (part == 2) height = 6;
  else if (part == 3) y = r.y + 6 + 8, height = 6;
  cairo_save(context);
  cairo_set_line_width(context, 1);
  // The inside is 14 wide, the frame less one pixel at each side, so 50 percent fills 7.
  const double fillWidth = percent / 100.0 * 14;
  SetSourcePacked(context, colour);
  cairo_rectangle(context, x + 1, y + 1, fillWidth, height - 2);
  cairo_fill(context);
  // At 0 percent the stroke is left out, because stroking a rectangle without width would still
  // paint a vertical line.
  if (fillWidth > 0) {
    cairo_rectangle(context, x + 1, y + 1, fillWidth, height - 2);
    cairo_stroke(context);
  }
  // The black frame goes on last, over the edge of the coloured stroke.
  cairo_set_source_rgb(context, 0, 0, 0);
  cairo_rectangle(context, x, y, 16, height);
  cairo_stroke(context);
  cairo_restore(context);
}

// ---- Pressed looks and hover buttons ----

bool CContactSheetView::PaintTagBox(cairo_t* context, uint32_t visibleCell, bool pressed) {
  if (!m_initialUpdateCalled || !m_pDocument || visibleCell == kNoCell || visibleCell >= NumItems()) return false;
  const uint32_t d = VisibleCellToDocumentCell(visibleCell);
  if (!(m_pDocument->ItemCapabilities(d, false) & kCapabilityTagRateClass)) return false;
  const bool tagged = m_pDocument->ItemTag(d, &KIVPrefs::GetGlobalKIVPrefs());
  GdkPixbuf* image = ClassImage(pressed ? (tagged ? "TagCheckedPressed.tif" : "TagUncheckedPressed.tif")
                                        : (tagged ? "TagChecked.tif" : "TagUnchecked.tif"));
  _UnsRect rect;
  DrawingRectForCell(&rect, visibleCell);
  const CellGeometry g = GeometryOf(rect, m_visibleStart);
  const double w = ImageWidth(image), h = ImageHeight(image);
  // The same corner as in DrawCell, 6 from the right and 2 from the bottom. The two must be
  // changed together, or the box would jump when pressed.
  const double x = std::trunc(g.R + 0.5) - 6 - w, b = std::trunc(g.Bv + 0.5) - 2;
  cairo_save(context);
  SetSourcePacked(context, LabelBackgroundColor());
  cairo_rectangle(context, x, b - 16, w, h);
  cairo_fill(context);
  cairo_restore(context);
  DrawImage(context, image, x, b - h);
  return true;
}

// Whether the item has any sounds is not tested here, so the caller must ask for the button on the
// right cells.
bool CContactSheetView::PaintSoundButton(cairo_t* context, uint32_t visibleCell, bool pressed) {
  if (!m_initialUpdateCalled || !m_pDocument || visibleCell == kNoCell || visibleCell >= NumItems()) return false;
  GdkPixbuf* image = ClassImage(pressed ? "Sound_Pressed.tif" : "Sound.tif");
  _UnsRect rect;
  DrawingRectForCell(&rect, visibleCell);
  const CellGeometry g = GeometryOf(rect, m_visibleStart);
  const double w = ImageWidth(image), h = ImageHeight(image);
  const double x = std::trunc(g.L + 0.5) + 6, b = std::trunc(g.Bv + 0.5) - 2;
  cairo_save(context);
  // The label colour goes under the picture first, so nothing of the other look shows through its
  // transparent parts.
  SetSourcePacked(context, LabelBackgroundColor());
  cairo_rectangle(context, x, b - h, w, h);
  cairo_fill(context);
  cairo_restore(context);
  DrawImage(context, image, x, b - h);
  return true;
}

// False means the item has no loaded metadata to decide by. True can also mean that no button
// applied, as for a proxy.
bool CContactSheetView::PaintHoverButtons(cairo_t* context, uint32_t visibleCell, int32_t pressedButton) {
  const uint32_t d = VisibleCellToDocumentCell(visibleCell);
  if (!m_pDocument || d == kNoCell || !m_pDocument->ItemHasDeepImageInfo(d)) return false;
  SKImageInfoPtr info;
  m_pDocument->ItemShallowImageInfoPtr(d, info, false);
  if (!info || info->typeCode == kKIVProxyType) return true;
  _UnsRect rect;
  DrawingRectForCell(&rect, visibleCell);
  const CellGeometry g = GeometryOf(rect, m_visibleStart);
  const double S = m_thumbSize;
  // Each button has a fixed index: 0 turns clockwise, 1 counterclockwise, 2 is info and 3 is
  // preview. The one equal to pressedButton gets its pressed picture; a value that matches none
  // leaves them all plain.
  auto button = [&](const char* normal, const char* down, int index, bool right, bool lower) {
    GdkPixbuf* image = ClassImage(pressedButton == index ? down : normal);
    const double w = ImageWidth(image), h = ImageHeight(image);
    // The lower buttons are lined up with the thumbnail and not with the cell's bottom, so they
    // stay clear of the labels. With Tv 50, S 160 and a height of 20, such a button covers 196 to
    // 216.
    DrawImage(context, image, right ? g.R - 3 - w : g.L + 3, lower ? g.Tv + S + 6 - h : g.Tv + 3);
  };
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  if (m_pDocument->ItemCapabilities(d, false) & kCapabilityRotate) {
    button("HoverRotateCCW.tif", "HoverRotateCCW_Pressed.tif", 1, false, false);
    button("HoverRotateCW.tif", "HoverRotateCW_Pressed.tif", 0, true, false);
  }
  bool canPreview = false;
  // Both answers count: 0 says that the question itself succeeded, and the flag holds its result.
  if (KIVCanPreview(prefs, info.get(), &canPreview) == 0 && canPreview)
    button("HoverPreview.tif", "HoverPreview_Pressed.tif", 3, true, true);
  if (m_pDocument->ItemCanHaveIPTC(d) || m_pDocument->ItemCanUpdateIPTC(d, prefs))
    button("HoverInfo.tif", "HoverInfo_Pressed.tif", 2, false, true);
  return true;
}

// Paints at once instead of queueing a redraw, so the press shows while the button is held. If the
// window cannot be drawn into, nothing happens.
void CContactSheetView::DrawTagBoxAtCell(uint32_t visibleCell, bool pressed) {
  if (!m_initialUpdateCalled || visibleCell == kNoCell) return;
  _UnsRect rect;
  DrawingRectForCell(&rect, visibleCell);
  const CellGeometry g = GeometryOf(rect, m_visibleStart);
  // The area covers the whole cell, with the extra pixel that its box needs. The lambda may
  // capture by reference because it runs before DrawIntoWindow returns.
  DrawIntoWindow(m_area, SKViewRect{g.L, g.Tv, g.W + 1, g.H + 1},
                 [&](cairo_t* cr) { PaintTagBox(cr, visibleCell, pressed); });
}

void CContactSheetView::DrawSoundButtonAtCell(uint32_t visibleCell, bool pressed) {
  if (!m_initialUpdateCalled || visibleCell == kNoCell) return;
  _UnsRect rect;
  DrawingRectForCell(&rect, visibleCell);
  const CellGeometry g = GeometryOf(rect, m_visibleStart);
  DrawIntoWindow(m_area, SKViewRect{g.L, g.Tv, g.W + 1, g.H + 1},
                 [&](cairo_t* cr) { PaintSoundButton(cr, visibleCell, pressed); });
}

// Moves the hover buttons to another cell in a single frame: the old cell is redrawn without them
// and the new one with them. It returns false, and remembers nothing new, when nothing was
// painted.
bool CContactSheetView::DrawHoverButtonsAtCell(uint32_t visibleCell, int32_t pressedButton) {
  if (!m_initialUpdateCalled || IsBusy() || !m_hoverButtonsEnabled || visibleCell == kNoCell) return false;
  if (VisibleCellToDocumentCell(visibleCell) == kNoCell) return false;
  const uint32_t previous = m_lastCellOver;
  bool deep = false;
  auto cellRect = [this](uint32_t cell) {
    _UnsRect rect;
    DrawingRectForCell(&rect, cell);
    const CellGeometry g = GeometryOf(rect, m_visibleStart);
    return SKViewRect{g.L, g.Tv, g.W + 1, g.H + 1};
  };
  auto paint = [&](cairo_t* cr) {
    // DrawCell begins by erasing the cell, which is what removes the old buttons. A previous cell
    // beyond the current count is left alone.
    if (previous != kNoCell && previous != visibleCell && previous < NumItems()) DrawCell(cr, previous);
    DrawCell(cr, visibleCell);
    // Set while painting and read after it. If the paint never ran, the function returns before
    // looking at this value.
    deep = m_pDocument && m_pDocument->ItemHasDeepImageInfo(VisibleCellToDocumentCell(visibleCell));
    if (deep) PaintHoverButtons(cr, visibleCell, pressedButton);
  };
  bool drawn;
  if (previous != kNoCell && previous != visibleCell && previous < NumItems()) {
    const SKViewRect a = cellRect(previous), b = cellRect(visibleCell);
    // The frame must span both cells, so it takes the smallest rectangle around them. Cells at x 0
    // and 200, each 181 wide, give one from 0 to 381.
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    drawn = DrawIntoWindow(m_area, SKViewRect{x0, y0, x1 - x0, y1 - y0}, paint);
  } else {
    drawn = DrawIntoWindow(m_area, cellRect(visibleCell), paint);
  }
  if (!drawn) return false;
  // A cell without loaded metadata got no buttons, so kNoCell is stored and HideHoverButtons has
  // nothing to remove.
  m_lastCellOver = deep ? visibleCell : kNoCell;
  return true;
}

void CContactSheetView::HideHoverButtons() {
  if (!m_initialUpdateCalled || m_lastCellOver == kNoCell) return;
  const uint32_t cell = m_lastCellOver;
  // Forgotten before the redraw, since DoDrawRect would paint the buttons again for a cell that is
  // still remembered.
  m_lastCellOver = kNoCell;
  // If the cell has left the grid there is no single cell to redraw, so the whole view is
  // refreshed.
  if (cell < NumItems()) RedrawCell(cell);
  else SetNeedsDisplay();
}

// ---- Messages ----

void CContactSheetView::DrawCenteredText(cairo_t* context, const std::string& text) {
  // Save and restore enclose the clip set further down; without them it would also limit whatever
  // is drawn next in this context.
  cairo_save(context);
  SetSourcePacked(context, BackgroundColor());
  cairo_rectangle(context, 0, 0, m_boundsWidth, m_boundsHeight);
  cairo_fill(context);
  // An empty text just clears the view, which is how DoDrawRect uses this for its first paint.
  if (!text.empty()) {
    PangoLayout* layout = pango_cairo_create_layout(context);
    if (const PangoFontDescription* font =
            pango_context_get_font_description(m_area.get_pango_context()->gobj()))
      pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    // Lines wrap at half the view's width, so a view 800 wide wraps at 400. Pango counts in its
    // own units, hence PANGO_SCALE.
    pango_layout_set_width(layout, static_cast<int>(m_boundsWidth * 0.5 * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int tw = 0, th = 0;
    // Measured after the width is set, because the wrapping decides the height used for centring.
    pango_layout_get_pixel_size(layout, &tw, &th);
    const double x = m_boundsWidth * 0.5 - tw * 0.5, y = m_boundsHeight * 0.5 - th * 0.5;
    cairo_rectangle(context, x, y, tw * 1.2, th * 1.2);
    cairo_clip(context);
    // The layout gets the same 20 percent of slack as the clip, so rounding in the measured width
    // cannot force an extra line break.
    pango_layout_set_width(layout, static_cast<int>(tw * 1.2 * PANGO_SCALE));
    SetSourcePacked(context,
                    StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::textColor));
    // The current point is where pango puts the layout's top left corner.
    cairo_move_to(context, x, y);
    pango_cairo_show_layout(context, layout);
    g_object_unref(layout);
  }
  cairo_restore(context);
}

void CContactSheetView::DrawInstructions(cairo_t* context) {
  DrawCenteredText(context, Localized(GetLaunchingSettings().openContactSheetStyle > 1 ? "New sheet instructions 2"
                                                                                       : "New sheet instructions"));
}

void CContactSheetView::DrawSearchInProgress(cairo_t* context) {
  DrawCenteredText(context, Localized("Search in progress"));
}

// An empty result means "no message" and lets DoDrawRect go on to the grid. A text is given only
// for a finished search with no items and at least one searched folder.
std::string CContactSheetView::NoMatchesMessage() const {
  if (!m_pDocument || !m_pDocument->IsSearchResultsDocument() || m_searchInProgress || NumItems() != 0) return "";
  VTSpotlightQuery* query = m_pDocument->SpotlightSearchQuery();
  // A search that never ran (its text was refused) has searched nowhere.
  const std::vector<std::string> searched = query ? query->SearchedFolders() : std::vector<std::string>();
  return searched.empty() ? "" : VTNoMatchesText(searched);
}

void CContactSheetView::DrawDeleteInProgress(cairo_t* context) {
  DrawCenteredText(context, Localized(StoredFileHandlingSetting(CPreferences::GetPreferences(),
                                                                &FileHandlingSettings::moveDeletedToRecycleBin)
                                          ? "Moving files to Trash..."
                                          : "Deleting Files..."));
}

// ---- Search state ----

void CContactSheetView::SearchDidStart() {
  // Both DoDrawRect and NoMatchesMessage read this flag: while it is set, an empty grid shows the
  // progress text and the no-matches text is held back.
  m_searchInProgress = true;
  SetNeedsDisplay();
}

void CContactSheetView::SearchDidFinish() {
  m_searchInProgress = false;
  SetNeedsDisplay();
}

// ---- Pixel density ----

float CContactSheetView::GetPointToPixelScale() {
  // The real scale is used just when the quality setting is 2 and the area is realized. Otherwise
  // 1 is returned, and GetBitmapDimensionScaled leaves sizes unchanged.
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::highDPIPreviewsQuality) != 2 ||
      !m_area.get_realized())
    return 1.0f;
  return static_cast<float>(m_area.get_scale_factor());
}

// Reports the screen alone, without the preview quality setting, so it can be true while
// GetPointToPixelScale returns 1.
bool CContactSheetView::IsHighDPI() { return m_area.get_realized() && m_area.get_scale_factor() > 1; }

uint32_t CContactSheetView::GetBitmapDimensionScaled(uint32_t pixels) {
  // Adding 0.5 before the cast rounds to the nearest whole number: 301 pixels at scale 2 give
  // 150.5, which becomes 151.
  return static_cast<uint32_t>(static_cast<float>(pixels) / GetPointToPixelScale() + 0.5f);
}
