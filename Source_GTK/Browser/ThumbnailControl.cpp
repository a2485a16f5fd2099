/*
 * Shows one preview picture with its crop outline and, on request, a tag box, a colour-class strip
 * and five stars that can be clicked. CThumbnailControl supplies the document, the item and the
 * bitmap; DrawRect paints from them, and the mouse methods write tag, class and rating back to the
 * document and queue a redraw. The rectangle methods are shared by drawing and hit testing, so a
 * change to one moves both. A press outside the gadgets opens a zoomed copy in a popup window,
 * which the release closes. A timer polls the pointer beside the normal events to keep the cursor
 * right, and has to be stopped before the object goes.
 */
#include "Source_GTK/Browser/ThumbnailControl.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "Browser/QuartzContextUtilities.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/ColorClasses.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVNormalizedCrop.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/CThumbnailView.h"
#include "Source_GTK/Browser/ZoomedThumbnailView.h"
#include "Source_GTK/Framework/ToolbarUtils.h"

namespace {

// A bit in the bitmap's flags; a bitmap without it is treated as a draft by DrawRect.
constexpr int16_t kBitmapFinal = 4;
// An item lacking this capability bit gets no gadgets, neither drawn nor clickable.
constexpr uint32_t kCapabilityTagRatingClass = 4;
constexpr unsigned kPollingMilliseconds = 100;

// Red is the top byte, green the next and blue the lowest; bits 8 to 15 are ignored. 0xFF800040
// gives 1.0, 0.502 and 0.251.
void SetSourcePacked(cairo_t* cr, uint32_t packed) {
  cairo_set_source_rgb(cr, (packed >> 24) / 255.0, ((packed >> 16) & 0xFF) / 255.0, (packed & 0xFF) / 255.0);
}

// Read from the preferences at each call, so a changed colour shows at the next redraw.
uint32_t BackgroundColor() {
  return StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::backgroundColor);
}
uint32_t ClassBackgroundColor() {
  return StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::colorClassBackgroundColor);
}

// The six pictures of the gadgets, loaded once for the process.
enum GadgetImage { kTagUnchecked, kTagUncheckedPressed, kTagChecked, kTagCheckedPressed, kOneStar, kNoStar, kImageCount };

// Takes a reference of its own with gobj_copy, because deleting the Gtk::Image drops the one it
// held. Null when there is no such picture.
GdkPixbuf* LoadPixbuf(const char* name) {
  GdkPixbuf* pixbuf = nullptr;
  if (Gtk::Image* image = ToolbarUtils::loadImage(name)) {
    if (Glib::RefPtr<Gdk::Pixbuf> loaded = image->get_pixbuf()) pixbuf = loaded->gobj_copy();
    delete image;
  }
  return pixbuf;
}

GdkPixbuf* GadgetPicture(GadgetImage which) {
  // The static's initialiser runs once, at the first call. The table keeps its references for the
  // life of the process, so callers must not unref what they get.
  static GdkPixbuf** images = [] {
    static GdkPixbuf* table[kImageCount] = {};
    const char* names[kImageCount] = {"TagUnchecked", "TagUncheckedPressed", "TagChecked",
                                      "TagCheckedPressed", "OneStar", "NoStar"};
    for (int i = 0; i < kImageCount; ++i) table[i] = LoadPixbuf(names[i]);
    // Without its own picture an empty star is the full one greyed and faded.
    if (!table[kNoStar] && table[kOneStar]) {
      GdkPixbuf* grey = gdk_pixbuf_copy(table[kOneStar]);
      if (grey) {
        gdk_pixbuf_saturate_and_pixelate(table[kOneStar], grey, 0.0f, FALSE);
        // The loop steps four bytes per pixel, which holds only for a pixbuf with an alpha
        // channel.
        if (gdk_pixbuf_get_has_alpha(grey)) {
          const int w = gdk_pixbuf_get_width(grey), h = gdk_pixbuf_get_height(grey);
          // Rows may be padded, so they are stepped by the rowstride and not by width times 4.
          const int stride = gdk_pixbuf_get_rowstride(grey);
          guchar* pixels = gdk_pixbuf_get_pixels(grey);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              guchar* p = pixels + y * stride + x * 4;
              // The copy is already grey, so the first byte stands for all three colours. A pixel
              // of 200 with alpha 255 becomes 100 with alpha 102.
              p[0] = p[1] = p[2] = static_cast<guchar>(p[0] / 2);
              p[3] = static_cast<guchar>(p[3] * 2 / 5);
            }
        }
        table[kNoStar] = grey;
      }
    }
    return table;
  }();
  return images[which];
}

// A picture that failed to load measures 0, which leaves the tag box an empty rectangle that no
// click can hit.
int PictureWidth(GadgetImage which) {
  GdkPixbuf* p = GadgetPicture(which);
  return p ? gdk_pixbuf_get_width(p) : 0;
}
int PictureHeight(GadgetImage which) {
  GdkPixbuf* p = GadgetPicture(which);
  return p ? gdk_pixbuf_get_height(p) : 0;
}

// A negative width or height stands for the picture's own size; otherwise it is scaled, so a 24
// pixel picture drawn at 12 gets a factor of 0.5. A null image draws nothing.
void DrawPicture(cairo_t* cr, GdkPixbuf* image, double x, double y, double w = -1, double h = -1) {
  if (!image) return;
  const double iw = gdk_pixbuf_get_width(image), ih = gdk_pixbuf_get_height(image);
  if (w < 0) w = iw;
  if (h < 0) h = ih;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  if (iw > 0 && ih > 0) cairo_scale(cr, w / iw, h / ih);
  gdk_cairo_set_source_pixbuf(cr, image, 0, 0);
  cairo_rectangle(cr, 0, 0, iw, ih);
  cairo_fill(cr);
  cairo_restore(cr);
}

Glib::RefPtr<Gdk::Cursor> NamedCursor(Gtk::Widget& widget, int cursor) {
  // An empty reference stands for the default cursor, which SetCursor restores by calling
  // set_cursor without an argument.
  if (cursor == ThumbnailControl::kCursorArrow) return {};
  Glib::RefPtr<Gdk::Display> display = widget.get_display();
  if (!display) return {};
  const char* name = cursor == ThumbnailControl::kCursorZoomIn ? "zoom-in" : "zoom-out";
  Glib::RefPtr<Gdk::Cursor> c = Gdk::Cursor::create(display, name);
  // A cursor theme may lack the zoom shapes; the crosshair takes their place.
  return c ? c : Gdk::Cursor::create(display, "crosshair");
}

// One item of the colour-class menu: swatch, title, key equivalent, check mark.
Gtk::CheckMenuItem* BuildMenuItem(const std::string& label, bool withSwatch, uint32_t packedColour,
                                  guint key, bool state, std::function<void()> action) {
  auto* item = Gtk::manage(new Gtk::CheckMenuItem());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  if (withSwatch)
    if (Glib::RefPtr<Gdk::Pixbuf> swatch = CContactSheetView::ColorClassImageWithColorRef(packedColour))
      box->pack_start(*Gtk::manage(new Gtk::Image(swatch)), Gtk::PACK_SHRINK);
  auto* text = Gtk::manage(new Gtk::AccelLabel(label));
  text->set_xalign(0);
  // This just shows the key beside the title. The key press itself is handled in MenuForEvent,
  // through the sk-key value stored below.
  text->set_accel(key, Gdk::ModifierType(0));
  box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  item->add(*box);
  // Must precede the connection to activate: in GTK 3, changing the state of a check item emits
  // activate, which would run the action while the menu is being built.
  item->set_active(state);
  item->set_data("sk-key", GUINT_TO_POINTER(key));
  item->signal_activate().connect(std::move(action));
  item->show_all();
  return item;
}

}  // namespace

// ---- Life cycle ----

ThumbnailControl::ThumbnailControl() {
  // Loads the pictures now, so the first draw does not have to wait for them.
  GadgetPicture(kTagUnchecked);
  // The three paths are built once at the origin, and DrawRect translates to the gadget's corner
  // before appending them.
  m_colorClassRoundRect = QuartzContextUtilities::createRoundRectInRect(SKFloatRect{0, 0, 90, 12}, 10, 10);
  m_colorClassNoneRoundRect = QuartzContextUtilities::createRoundRectInRect(SKFloatRect{0, 0, 90, 11}, 10, 10);
  m_fiveStarRatingRoundRect = QuartzContextUtilities::createRoundRectInRect(SKFloatRect{0, 0, 90, 12}, 10, 10);
  set_can_focus(false);
  // A drawing area receives no pointer events unless it asks for them.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK |
             Gdk::LEAVE_NOTIFY_MASK);
  // GLib timers also fire inside the nested loops of modal dialogs and of a held button.
  m_timer = Glib::signal_timeout().connect(
      [this] {
        FireMousePollingTimer();
        return true;
      },
      kPollingMilliseconds);
  // The view may be placed into a window, or moved to another, after construction, so the window
  // to watch is looked up again on each such change.
  m_hierarchyChanged = signal_hierarchy_changed().connect([this](Gtk::Widget*) { ViewDidMoveToWindow(); });
}

ThumbnailControl::~ThumbnailControl() {
  // Closes the popup first, while the members it uses are still there. The timer and the hierarchy
  // handler hold a plain pointer to this object, so both are disconnected here as well.
  KillZoomedThumbnail();
  StopPollingTimer();
  m_hierarchyChanged.disconnect();
  if (m_pThumbnailControl) m_pThumbnailControl = nullptr;
  if (m_colorClassRoundRect) cairo_path_destroy(m_colorClassRoundRect);
  if (m_colorClassNoneRoundRect) cairo_path_destroy(m_colorClassNoneRoundRect);
  if (m_fiveStarRatingRoundRect) cairo_path_destroy(m_fiveStarRatingRoundRect);
}

void ThumbnailControl::ClearZoomedWindow() {
  // The zoomed view is managed by the window and goes with it, so its pointer is cleared in the
  // same step.
  m_zoomedWindow.reset();
  m_zoomedThumbnailView = nullptr;
}

void ThumbnailControl::ViewDidMoveToWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // get_toplevel returns the topmost ancestor even when the view is not in a real window yet.
  if (window && !window->get_is_toplevel()) window = nullptr;
  if (window == m_watchedWindow) return;
  // The former window's handler is dropped first, so that hiding that window no longer stops this
  // view's timer.
  m_windowWillClose.disconnect();
  m_watchedWindow = window;
  if (window) m_windowWillClose = window->signal_hide().connect([this] { ParentWindowWillClose(); });
}

void ThumbnailControl::ParentWindowWillClose() {
  StopPollingTimer();
  m_windowWillClose.disconnect();
}

// The timer is started in the constructor alone, so polling does not resume after this call.
void ThumbnailControl::StopPollingTimer() {
  m_timer.disconnect();
  m_windowWillClose.disconnect();
}

bool ThumbnailControl::IsInKeyWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  return window && window->get_is_toplevel() && window->is_active();
}

// Asks the pointer device directly instead of waiting for an event; the result is relative to the
// view's own window. False before the view is realized, as there is no window to measure against.
bool ThumbnailControl::PointerPosition(double* x, double* y) {
  Glib::RefPtr<Gdk::Window> window = get_window();
  if (!window) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window->gobj()));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gdk_window_get_device_position_double(window->gobj(), pointer, x, y, nullptr);
  return true;
}

bool ThumbnailControl::MouseInRect() {
  double x = 0, y = 0;
  if (!PointerPosition(&x, &y)) return false;
  return x >= 0 && y >= 0 && x <= BoundsWidth() && y <= BoundsHeight();
}

void ThumbnailControl::FireMousePollingTimer() {
  double x = 0, y = 0;
  // Polling goes through MouseMoved like a real motion event, but just while the window is active
  // and the pointer is over the view.
  if (IsInKeyWindow() && MouseInRect() && PointerPosition(&x, &y)) MouseMoved(x, y);
}

void ThumbnailControl::ResetCursorRects() {
  // Enter and leave events of the view's own window take the place of a tracking rectangle.
  m_trackingRect = 1;
  // A pointer already resting over the view when it is resized may bring no enter event, so the
  // cursor is set here.
  if (MouseInRect()) MouseEntered();
}

void ThumbnailControl::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  // An unrealized view has no window yet in which to look for the pointer.
  if (get_realized()) ResetCursorRects();
}

void ThumbnailControl::SetCursor(int cursor) {
  // Remembered even when there is no window to show it on.
  m_cursor = cursor;
  if (Glib::RefPtr<Gdk::Window> window = get_window()) {
    if (Glib::RefPtr<Gdk::Cursor> c = NamedCursor(*this, cursor)) window->set_cursor(c);
    else window->set_cursor();
  }
}

// ---- Display ----

uint32_t ThumbnailControl::GetProfileID() {
  int x = 0, y = 0;
  if (Glib::RefPtr<Gdk::Window> window = get_window()) window->get_origin(x, y);
  // The view's centre in screen coordinates picks the profile, so a view lying across two monitors
  // follows the one that holds its middle.
  return CColorManagement::GetColorManagement()->ProfileIDFromPoint(x + BoundsWidth() / 2, y + BoundsHeight() / 2);
}

float ThumbnailControl::GetPointToPixelScale() {
  // With any other setting, or before the view is realized, one point counts as one pixel. With 2
  // and a scale factor of 2, ThumbSizeInPixels turns 100 points into 200 pixels.
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::highDPIPreviewsQuality) != 2 ||
      !get_realized())
    return 1.0f;
  return static_cast<float>(get_scale_factor());
}

bool ThumbnailControl::IsHighDPI() { return get_realized() && get_scale_factor() > 1; }

int32_t ThumbnailControl::ThumbSizeInPixels(double points) {
  return static_cast<int32_t>(points * GetPointToPixelScale() + 0.5);
}

int ThumbnailControl::BoundsWidth() const {
  const int w = get_allocated_width();
  // GTK reports a size of 1 until a widget has been allocated, so such a value is not believed and
  // the size given to SetBoundsSize is used.
  return get_realized() && w > 1 ? w : m_boundsWidth;
}

int ThumbnailControl::BoundsHeight() const {
  const int h = get_allocated_height();
  return get_realized() && h > 1 ? h : m_boundsHeight;
}

void ThumbnailControl::SetBoundsSize(int width, int height) {
  m_boundsWidth = width;
  m_boundsHeight = height;
  set_size_request(width, height);
}

bool ThumbnailControl::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cr->get_clip_extents(x1, y1, x2, y2);
  DrawRect(cr->cobj(), SKFloatRect{float(x1), float(y1), float(x2 - x1), float(y2 - y1)});
  return true;
}

void ThumbnailControl::DrawRect(cairo_t* cr, const SKFloatRect& dirty) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control) return;
  const double boundsWidth = BoundsWidth(), boundsHeight = BoundsHeight();
  // The background is painted before the tests for an item and a bitmap, so an empty control still
  // clears its area.
  SetSourcePacked(cr, BackgroundColor());
  cairo_rectangle(cr, dirty.x, dirty.y, dirty.width, dirty.height);
  cairo_fill(cr);

  CSKDoc* document = control->m_pDocument;
  // Held for the whole pass: the control may drop its own reference below.
  KIVBitmapBasePtr bitmap = control->m_bitmap;
  if (document && control->HasItem() && bitmap && bitmap->width > 0 && bitmap->height > 0) {
    KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
    const uint32_t cell = control->Cell();
    const float scale = GetPointToPixelScale();
    // From pixels to points, rounded to the nearest: 401 pixels at scale 2 become 201.
    int32_t w = static_cast<int32_t>(bitmap->width / scale + 0.5f);
    int32_t h = static_cast<int32_t>(bitmap->height / scale + 0.5f);
    const int32_t m = std::max(w, h);
    // The longer side after fitting the picture into the view. A 400 by 300 bitmap in a 200 by 200
    // view gives 400 * min(0.5, 0.67) = 200; a 100 by 75 one is enlarged, 100 * min(2, 2.67) =
    // 200.
    const int32_t fit =
        static_cast<int32_t>(m * std::min(w > 0 ? boundsWidth / w : 0.0, h > 0 ? boundsHeight / h : 0.0));
    if (fit != m) KIVFitSize(w, h, fit);

    cairo_save(cr);
    // Whole-number corners keep an unscaled bitmap aligned with the view's pixel grid.
    const int32_t x = static_cast<int32_t>(boundsWidth * 0.5) - w / 2;
    const int32_t y = static_cast<int32_t>(boundsHeight * 0.5) - h / 2;
    // A picture that already fits is drawn pixel for pixel. Filtering is for a stretched one, or
    // for a high-DPI screen with the setting at 1.
    const bool smooth = fit != m || (StoredPreviewSetting(CPreferences::GetPreferences(),
                                                          &PreviewSettings::highDPIPreviewsQuality) == 1 &&
                                     IsHighDPI());
    if (cairo_surface_t* surface = KIVWrapBitmapInSurface(bitmap.get())) {
      cairo_save(cr);
      // The clip is given in view coordinates, so it has to be set before the scale that maps
      // bitmap pixels to w by h.
      cairo_rectangle(cr, x, y, w, h);
      cairo_clip(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, static_cast<double>(w) / bitmap->width, static_cast<double>(h) / bitmap->height);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
      cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
      cairo_paint(cr);
      cairo_restore(cr);
      // Drops this method's own reference, after cairo_restore has released the one held by the
      // context.
      cairo_surface_destroy(surface);
    }

    KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
    // A crop of 0, 0, 1, 1 covers the whole picture, so no outline is drawn for it.
    if (SKDoc_ItemNormalizedCrop(prefs, document, cell, &crop, false) &&
        (crop.left != 0 || crop.top != 0 || crop.right != 1 || crop.bottom != 1)) {
      KIVRect2D imageRect;
      imageRect.p1 = {double(x), double(y)};
      imageRect.p2 = {double(x + w), double(y + h)};
      control->m_croppingRect->SetNormalizedCrop(crop, imageRect, document->ItemRotation(cell, prefs));
      KIVPoint2D corners[4];
      control->m_croppingRect->ClampCornersToImage(corners);
      for (KIVPoint2D& corner : corners) {
        // Moves the corner to the middle of its pixel, so 37.8 becomes 37.5 and thin straight
        // edges stay sharp.
        corner.x = std::floor(corner.x) + 0.5;
        corner.y = std::floor(corner.y) + 0.5;
      }
      control->m_croppingCallbacks->DrawCropQuad(cr, corners);
    }
    cairo_restore(cr);

    // A stretched draft goes so that the dialog's next load asks for the finished preview.
    if (fit != m && (bitmap->flags & kBitmapFinal) == 0 && control->m_bitmap == bitmap) control->m_bitmap.reset();

    if (GadgetsActive()) {
      SKFloatRect tag, colorClass, rating;
      TagBoxRect(&tag);
      ColorClassRect(&colorClass);
      RatingRect(&rating);
      DrawPicture(cr, GadgetPicture(document->ItemTag(cell, prefs) ? kTagChecked : kTagUnchecked), tag.x, tag.y);

      const int16_t classNumber = document->ItemColorClass(cell, prefs);
      cairo_save(cr);
      cairo_translate(cr, colorClass.x, colorClass.y);
      cairo_new_path(cr);
      // Classes 1 to 8 have a colour; any other number gets the slightly lower strip in the
      // neutral background colour.
      if (classNumber >= 1 && classNumber <= 8) {
        SetSourcePacked(cr, GetColorClassColor(classNumber));
        if (m_colorClassRoundRect) cairo_append_path(cr, m_colorClassRoundRect);
      } else {
        SetSourcePacked(cr, ClassBackgroundColor());
        if (m_colorClassNoneRoundRect) cairo_append_path(cr, m_colorClassNoneRoundRect);
      }
      cairo_fill(cr);
      cairo_restore(cr);

      cairo_save(cr);
      cairo_translate(cr, rating.x, rating.y);
      cairo_new_path(cr);
      SetSourcePacked(cr, ClassBackgroundColor());
      if (m_fiveStarRatingRoundRect) cairo_append_path(cr, m_fiveStarRatingRoundRect);
      cairo_fill(cr);
      cairo_restore(cr);
      // A stored rating outside 0 to 5 is limited, so -1 shows five empty stars.
      const int stars = std::clamp<int>(document->ItemRating(cell, prefs), 0, 5);
      const float starW = static_cast<float>(PictureWidth(kOneStar));
      const float starH = static_cast<float>(PictureHeight(kOneStar));
      // Centres the five stars in the strip: 12 pixel stars start 45 - 30 = 15 from its left edge.
      // TestRatingArea repeats this sum, so both have to change together.
      float sx = rating.x + rating.width * 0.5f - 2.5f * starW;
      const float sy = rating.y - 1;
      for (int i = 0; i < 5; ++i, sx += starW)
        DrawPicture(cr, GadgetPicture(i < stars ? kOneStar : kNoStar), sx, sy, starW, starH);
    }
  }

  // The frame comes last, so it lies over the picture and the gadgets.
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, std::max(0.0, boundsWidth - 1), std::max(0.0, boundsHeight - 1));
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Paints straight to the window, outside the normal draw cycle, and repeats the capability test
// because it does not go through GadgetsActive.
void ThumbnailControl::DrawTagBoxWithPressedState(bool pressed) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control || !control->m_pDocument || !control->HasItem()) return;
  if ((control->m_pDocument->ItemCapabilities(control->Cell(), true) & kCapabilityTagRatingClass) == 0) return;
  const bool tagged = control->m_pDocument->ItemTag(control->Cell(), &KIVPrefs::GetGlobalKIVPrefs());
  SKFloatRect tag;
  TagBoxRect(&tag);
  // The next expose draws the whole view again with the pressed state gone; the
  // tag box alone is redrawn now so that the press shows at once.
  Glib::RefPtr<Gdk::Window> window = get_window();
  if (!window || !get_realized()) return;
  // The origin is rounded down and the size up by an extra pixel, so a box at fractional
  // coordinates is still covered.
  const cairo_rectangle_int_t area = {static_cast<int>(std::floor(tag.x)), static_cast<int>(std::floor(tag.y)),
                                      static_cast<int>(std::ceil(tag.width)) + 1,
                                      static_cast<int>(std::ceil(tag.height)) + 1};
  cairo_region_t* region = cairo_region_create_rectangle(&area);
  GdkDrawingContext* drawing = gdk_window_begin_draw_frame(window->gobj(), region);
  // This context belongs to the drawing frame and is not destroyed here; gdk_window_end_draw_frame
  // must close what begin opened.
  cairo_t* cr = gdk_drawing_context_get_cairo_context(drawing);
  SetSourcePacked(cr, BackgroundColor());
  cairo_rectangle(cr, tag.x, tag.y, tag.width, tag.height);
  cairo_fill(cr);
  GadgetImage image = pressed ? (tagged ? kTagCheckedPressed : kTagUncheckedPressed)
                              : (tagged ? kTagChecked : kTagUnchecked);
  DrawPicture(cr, GadgetPicture(image), tag.x, tag.y);
  gdk_window_end_draw_frame(window->gobj(), drawing);
  cairo_region_destroy(region);
  // Sends the drawing to the display now rather than when the main loop next gets to it.
  gdk_display_flush(gdk_window_get_display(window->gobj()));
}

// ---- Gadgets ----

bool ThumbnailControl::GadgetsActive() {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control || !control->m_bShowGadgets || !control->HasItem() || !control->m_pDocument) return false;
  return (control->m_pDocument->ItemCapabilities(control->Cell(), true) & kCapabilityTagRatingClass) != 0;
}

namespace {
// Leaves 2 free at the left and right and 4 above and below: a view of 200 by 150 gives x 2 to 198
// and y 4 to 146.
SKFloatRect InsetBounds(const ThumbnailControl& view) {
  return SKFloatRect{2, 4, static_cast<float>(view.BoundsWidth()) - 4, static_cast<float>(view.BoundsHeight()) - 8};
}
// The right and bottom edges are outside, so rectangles that touch do not both claim a point.
bool Contains(const SKFloatRect& r, double x, double y) {
  return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY();
}
}  // namespace

// Sits in the bottom right corner. In a view of 200 by 150, a 14 by 14 picture goes to 184, 132.
void ThumbnailControl::TagBoxRect(SKFloatRect* rect) {
  if (!rect) return;
  const SKFloatRect r = InsetBounds(*this);
  const float tagW = static_cast<float>(PictureWidth(kTagUnchecked)), tagH = static_cast<float>(PictureHeight(kTagUnchecked));
  *rect = SKFloatRect{r.maxX() - tagW, r.maxY() - tagH, tagW, tagH};
}

// Ends 4 to the left of the tag box: in a view 200 wide with a 14 wide tag picture it runs from 83
// to 180, and the box starts at 184. The area is 16 high while the drawn strip is 12, so clicks
// just below the strip count too.
void ThumbnailControl::ColorClassRect(SKFloatRect* rect) {
  if (!rect) return;
  const SKFloatRect r = InsetBounds(*this);
  const float tagW = static_cast<float>(PictureWidth(kTagUnchecked));
  *rect = SKFloatRect{r.maxX() - 115, r.maxY() - 12, 111 - tagW, 16};
}

// Starts 4 inside the left margin, at x 6, and is as large as the 90 by 12 path drawn for it.
void ThumbnailControl::RatingRect(SKFloatRect* rect) {
  if (!rect) return;
  const SKFloatRect r = InsetBounds(*this);
  *rect = SKFloatRect{r.minX() + 4, r.maxY() - 12, 90, 12};
}

bool ThumbnailControl::TestTagBox(double x, double y) {
  if (!GadgetsActive()) return false;
  SKFloatRect r;
  TagBoxRect(&r);
  return Contains(r, x, y);
}

bool ThumbnailControl::TestColorClassButton(double x, double y) {
  if (!GadgetsActive()) return false;
  SKFloatRect r;
  ColorClassRect(&r);
  return Contains(r, x, y);
}

// On a hit starValue is 0 to 5, where 0 means left of the first star. Outside the strip, or when
// the item has no gadgets, it is -1. If the control shows no gadgets at all it is left untouched,
// so callers set it beforehand.
bool ThumbnailControl::TestRatingArea(double x, double y, long* starValue, bool relax) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control || !control->m_bShowGadgets) return false;
  if (!GadgetsActive()) {
    if (starValue) *starValue = -1;
    return false;
  }
  SKFloatRect r;
  RatingRect(&r);
  if (relax) {
    // Opens the strip vertically, so a drag that slips above or below the stars still rates. The
    // left and right limits stay.
    r.y = -10000;
    r.height = 65000;
  }
  if (!Contains(r, x, y)) {
    if (starValue) *starValue = -1;
    return false;
  }
  const float starW = static_cast<float>(PictureWidth(kOneStar));
  const int start = static_cast<int>(r.x + r.width * 0.5f - 2.5f * starW);
  long value = 0;
  // With a 12 wide star and the strip at x 6 the stars start at 21, so a click at 50 gives 29 / 12
  // + 1 = 3.4, cut to 3. Right of the last star the result stays 5.
  if (x >= start && starW > 0) value = std::min<long>(5, static_cast<long>((x - start) / starW + 1));
  if (starValue) *starValue = value;
  return true;
}

// Runs on the press and again for each drag step, passing false to SetItemRating; SetRating passes
// true at the release. A pointer outside the strip's left or right end leaves the last rating in
// place.
void ThumbnailControl::ClickOnRatingsAt(double x, double y) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control || !control->HasItem() || !control->m_pDocument) return;
  long stars = -1;
  if (TestRatingArea(x, y, &stars, true) && control->m_pDocument->ItemHasDeepImageInfo(control->Cell())) {
    control->m_pDocument->SetItemRating(control->Cell(), static_cast<int16_t>(stars), false,
                                        &KIVPrefs::GetGlobalKIVPrefs());
    queue_draw();
  }
}

void ThumbnailControl::SetRating(int16_t rating) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!GadgetsActive() || !control->m_pDocument->ItemHasDeepImageInfo(control->Cell())) return;
  control->m_pDocument->SetItemRating(control->Cell(), rating, true, &KIVPrefs::GetGlobalKIVPrefs());
  queue_draw();
}

void ThumbnailControl::ToggleTag() {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!GadgetsActive() || !control->m_pDocument->ItemHasDeepImageInfo(control->Cell())) return;
  control->m_pDocument->ToggleItemTag(control->Cell(), &KIVPrefs::GetGlobalKIVPrefs());
  queue_draw();
}

void ThumbnailControl::SetColorClass(int16_t colorClass) {
  if (!GadgetsActive()) return;
  CThumbnailControl* control = m_pThumbnailControl;
  control->m_pDocument->SetItemColorClass(control->Cell(), colorClass, &KIVPrefs::GetGlobalKIVPrefs());
  queue_draw();
}

// ---- Mouse ----

namespace {
// A press without an event (a keyboard shortcut) counts as one at the window's origin.
void EventPoint(Gtk::Widget& view, const GdkEventButton* event, double* x, double* y) {
  if (event) {
    *x = event->x;
    *y = event->y;
    return;
  }
  int wx = 0, wy = 0;
  if (Gtk::Widget* top = view.get_toplevel()) top->translate_coordinates(view, 0, 0, wx, wy);
  *x = wx;
  *y = wy;
}
}  // namespace

void ThumbnailControl::MouseDown(const GdkEventButton* event) {
  // Set ahead of the tests below, so that leaving the view with the button held does not change
  // the cursor.
  m_mouseButtonIsDown = true;
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control || IsZoomed() || !control->m_pDocument || !control->HasItem()) return;
  double x = 0, y = 0;
  EventPoint(*this, event, &x, &y);
  // The order of the tests settles overlaps. In a view 200 wide the class area starts at 83 and
  // the rating strip ends at 96, so a press at 90 in both opens the class menu.
  if (TestTagBox(x, y)) {
    // 0 stands for a press on the tag box, 1 for one on the stars and -1 for neither; MouseUp acts
    // on it.
    m_gadgetButtonPressed = 0;
    DrawTagBoxWithPressedState(true);
  } else if (TestColorClassButton(x, y)) {
    // The event is const, so a copy is turned into a right-button press for the menu and freed
    // once the menu has been started.
    GdkEvent* right = event ? gdk_event_copy(reinterpret_cast<const GdkEvent*>(event)) : nullptr;
    if (right) right->button.button = 3;
    RightMouseDown(right ? &right->button : nullptr);
    if (right) gdk_event_free(right);
    // The menu takes the release of this press.
    m_mouseButtonIsDown = false;
  } else if (TestRatingArea(x, y, nullptr, false)) {
    m_gadgetButtonPressed = 1;
    ClickOnRatingsAt(x, y);
  } else {
    OpenZoomedWindow();
  }
}

void ThumbnailControl::MouseDragged(const GdkEventMotion* event) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!event || !control || !control->m_bShowGadgets || !control->m_pDocument || !control->HasItem()) return;
  if (m_gadgetButtonPressed == 1) ClickOnRatingsAt(event->x, event->y);
}

void ThumbnailControl::MouseUp(const GdkEventButton* event) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (IsZoomed()) {
    KillZoomedThumbnail();
  } else if (control && control->m_bShowGadgets && control->m_pDocument && control->HasItem()) {
    if (m_gadgetButtonPressed == 1) {
      // Stores the rating reached by the drag once more, this time through SetRating with its true
      // flag.
      SetRating(control->m_pDocument->ItemRating(control->Cell(), &KIVPrefs::GetGlobalKIVPrefs()));
    } else if (m_gadgetButtonPressed == 0) {
      double x = 0, y = 0;
      EventPoint(*this, event, &x, &y);
      // The tag changes just when the release is also on the box, so sliding off cancels the
      // press. The unpressed picture is drawn in either case.
      if (TestTagBox(x, y)) ToggleTag();
      DrawTagBoxWithPressedState(false);
    }
  }
  // Cleared before the cursor is chosen, because MouseExited does nothing while the button counts
  // as held.
  m_mouseButtonIsDown = false;
  m_gadgetButtonPressed = -1;
  if (MouseInRect()) SetCursor(kCursorZoomIn);
  else MouseExited();
}

void ThumbnailControl::MouseMoved(double x, double y) {
  // The polling timer calls this as well, so it must not depend on a real motion event.
  if (!IsInKeyWindow()) return;
  if (TestTagBox(x, y) || TestColorClassButton(x, y) || TestRatingArea(x, y, nullptr, false))
    SetCursor(kCursorArrow);
  else if (x >= 0 && y >= 0 && x <= BoundsWidth() && y <= BoundsHeight())
    SetCursor(kCursorZoomIn);
}

void ThumbnailControl::MouseEntered() {
  if (IsInKeyWindow()) SetCursor(kCursorZoomIn);
}

void ThumbnailControl::MouseExited() {
  if (!m_mouseButtonIsDown) SetCursor(kCursorArrow);
}

void ThumbnailControl::RightMouseDown(const GdkEventButton* event) {
  // Nothing else owns the new menu. It is deleted from an idle callback and not within deactivate,
  // because GTK closes the menu before it activates the chosen item, and that item must still
  // exist then.
  Gtk::Menu* menu = MenuForEvent(event);
  if (!menu) return;
  // The menu frees itself once it has closed.
  menu->signal_deactivate().connect([menu] { Glib::signal_idle().connect_once([menu] { delete menu; }); });
  menu->attach_to_widget(*this);
  menu->popup_at_pointer(reinterpret_cast<const GdkEvent*>(event));
}

Gtk::Menu* ThumbnailControl::MenuForEvent(const GdkEventButton*) {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control || !control->m_bShowGadgets || !control->HasItem()) return nullptr;
  const int16_t current =
      control->m_pDocument ? control->m_pDocument->ItemColorClass(control->Cell(), &KIVPrefs::GetGlobalKIVPrefs()) : 0;
  auto* menu = new Gtk::Menu();
  // Digit key values follow one another, so GDK_KEY_0 + 3 is the key for class 3. The current
  // class gets the check mark.
  for (int16_t n = 1; n <= 8; ++n)
    menu->append(*BuildMenuItem(GetColorClassName(n), true, GetColorClassColor(n), GDK_KEY_0 + n, current == n,
                                [this, n] { OnContextSetColorClass(n); }));
  menu->append(*BuildMenuItem("None", false, 0, GDK_KEY_0, current == 0, [this] { OnContextSetColorClass(0); }));
  // The key equivalents have no modifier: a digit picks its item while the menu is open.
  menu->signal_key_press_event().connect(
      [menu](GdkEventKey* key) {
        // This handler runs ahead of the menu's own key handling; true keeps a matched digit from
        // going further, false lets arrows and Escape work as usual.
        for (Gtk::Widget* child : menu->get_children()) {
          auto* item = dynamic_cast<Gtk::MenuItem*>(child);
          if (item && GPOINTER_TO_UINT(item->get_data("sk-key")) == key->keyval) {
            item->activate();
            menu->popdown();
            return true;
          }
        }
        return false;
      },
      false);
  return menu;
}

bool ThumbnailControl::on_button_press_event(GdkEventButton* event) {
  // A double-click also sends a GDK_2BUTTON_PRESS after its plain presses. Dropping it keeps one
  // press for each release.
  if (event->type != GDK_BUTTON_PRESS) return true;
  if (event->button == 3) RightMouseDown(event);
  else if (event->button == 1) MouseDown(event);
  return true;
}

bool ThumbnailControl::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1) MouseUp(event);
  return true;
}

bool ThumbnailControl::on_motion_notify_event(GdkEventMotion* event) {
  // While the button is held, motion goes to the rating drag and the cursor is left alone.
  if ((event->state & GDK_BUTTON1_MASK) != 0) MouseDragged(event);
  else MouseMoved(event->x, event->y);
  return true;
}

bool ThumbnailControl::on_enter_notify_event(GdkEventCrossing*) {
  MouseEntered();
  return true;
}

bool ThumbnailControl::on_leave_notify_event(GdkEventCrossing*) {
  MouseExited();
  return true;
}

// ---- Zoomed copy ----

void ThumbnailControl::OpenZoomedWindow() {
  CThumbnailControl* control = m_pThumbnailControl;
  if (!control || !control->m_pDocument || IsZoomed()) return;
  auto* host = dynamic_cast<Gtk::Window*>(get_toplevel());
  // Without a real toplevel the content size stays 0 and goes into the frame computation like
  // that.
  Gtk::Widget* content = host && host->get_is_toplevel() ? host->get_child() : nullptr;
  const int contentWidth = content ? content->get_allocated_width() : 0;
  const int contentHeight = content ? content->get_allocated_height() : 0;
  int thumbX = 0, thumbY = 0;
  if (content) translate_coordinates(*content, 0, 0, thumbX, thumbY);
  int screenX = 0, screenY = 0;
  if (Glib::RefPtr<Gdk::Window> window = get_window()) window->get_origin(screenX, screenY);

  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  int32_t width = 0, height = 0;
  SKDoc_ItemMaxRenderImageSize(prefs, control->m_pDocument, control->Cell(), &width, &height, true, false);
  const uint16_t rotation = SKDoc_ItemRotation(prefs, control->m_pDocument, control->Cell());
  // Rotations 1 and 3 lay the picture on its side, so 6000 by 4000 is fitted as 4000 by 6000.
  if (rotation == 1 || rotation == 3) std::swap(width, height);
  const ZoomedThumbnailFrame frame = ComputeZoomedThumbnailFrame(
      contentWidth, contentHeight, thumbX, thumbY, BoundsWidth(), BoundsHeight(), screenX, screenY, width, height);
  // Returns before any member is set, so the control does not count as zoomed.
  if (frame.width < 1 || frame.height < 1) return;

  // A popup window is not placed by the window manager, so it opens where move puts it.
  auto window = std::make_unique<Gtk::Window>(Gtk::WINDOW_POPUP);
  window->set_decorated(false);
  window->set_default_size(frame.width, frame.height);
  window->set_size_request(frame.width, frame.height);
  window->set_resizable(false);
  if (host) window->set_transient_for(*host);
  window->move(frame.x, frame.y);
  // The window owns the managed view, so m_zoomedThumbnailView is valid just as long as
  // m_zoomedWindow.
  auto* view = Gtk::manage(new ZoomedThumbnailView(control->m_pDocument, control->m_documentItem,
                                                   ThumbSizeInPixels(frame.fitSize)));
  view->SetBoundsSize(frame.width, frame.height);
  window->add(*view);
  window->show_all();
  m_zoomedThumbnailView = view;
  m_zoomedWindow = std::move(window);
  SetCursor(kCursorZoomOut);
  // The popup has a window of its own and needs its own cursor. It must have been shown first, as
  // get_window is empty until then.
  if (Glib::RefPtr<Gdk::Window> zoomed = m_zoomedWindow->get_window())
    if (Glib::RefPtr<Gdk::Cursor> c = NamedCursor(*this, kCursorZoomOut)) zoomed->set_cursor(c);
}

void ThumbnailControl::KillZoomedThumbnail() {
  // Called from the release and from the destructor; without an open popup it does nothing.
  if (!m_zoomedWindow) return;
  // The view is told before the window closes, since ClearZoomedWindow destroys it along with the
  // window.
  if (m_zoomedThumbnailView) m_zoomedThumbnailView->PrepareForClose();
  m_zoomedWindow->close();
  ClearZoomedWindow();
}
