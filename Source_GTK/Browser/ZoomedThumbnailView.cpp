/*
 * Computes where the enlarged preview of a thumbnail goes, paints it with its crop outline, and
 * turns key events of the dialog into actions on the thumbnail control. The view polls for its
 * bitmap on a timer and repaints until a drawing pass has used a bitmap flagged final; the timer
 * and DrawRect share that state through one flag. The dialog window keeps track of held T and Z
 * keys, so that auto-repeat neither toggles the tag again nor reopens the zoom. PrepareForClose or
 * the destructor must end the polling, because the timer callback holds a raw pointer to the view.
 */
#include "Source_GTK/Browser/ZoomedThumbnailView.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVNormalizedCrop.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/CThumbnailView.h"
#include "Source_GTK/Browser/ThumbnailControl.h"

namespace {

// A bit mask tested against the bitmap's flags, not a value to compare for equality.
constexpr int16_t kBitmapFinal = 4;
constexpr unsigned kLoaderMilliseconds = 100;

}  // namespace

// ---- Geometry ----

ZoomedThumbnailFrame ComputeZoomedThumbnailFrame(int contentWidth, int contentHeight, int thumbX, int thumbY,
                                                 int thumbWidth, int thumbHeight, int thumbScreenX, int thumbScreenY,
                                                 int itemWidth, int itemHeight) {
  // The corner shared with the thumbnail depends on which half of the dialog content holds the
  // thumbnail's centre. Content 800 wide with a thumbnail at x 600, width 100, has its centre at
  // 650, past 400, so the right edges line up.
  ZoomedThumbnailFrame frame;
  // Covering the thumbnail and growing towards the middle of the dialog.
  const double thumbMidX = thumbX + thumbWidth / 2.0, thumbMidY = thumbY + thumbHeight / 2.0;
  frame.anchorRight = thumbMidX > contentWidth / 2.0;
  frame.anchorTop = thumbMidY <= contentHeight / 2.0;

  // Counting down from the content width makes the first size that fits also the largest.
  int fit = contentWidth;
  int32_t w = 0, h = 0;
  for (; fit > 0; --fit) {
    // KIVFitSize changes its arguments, so each try has to start again from the item's own size.
    w = itemWidth;
    h = itemHeight;
    KIVFitSize(w, h, fit);
    if (w <= contentWidth && h <= contentHeight) break;
  }
  // Nothing fitted, or the content width was zero or negative: the caller gets a default frame.
  if (fit <= 0) return ZoomedThumbnailFrame{};
  frame.fitSize = fit;
  frame.width = w;
  frame.height = h;
  // With thumbScreenX 700, thumbnail width 100 and w 400, x becomes 400, and both right edges
  // stand at 800.
  frame.x = frame.anchorRight ? thumbScreenX + thumbWidth - w : thumbScreenX;
  frame.y = frame.anchorTop ? thumbScreenY : thumbScreenY + thumbHeight - h;
  return frame;
}

// ---- View ----

ZoomedThumbnailView::ZoomedThumbnailView(CSKDoc* document, unsigned long documentCell, long requestSize)
    : m_pDocument(document),
      m_documentItem(documentCell),
      m_requestSize(requestSize),
      m_croppingCallbacks(std::make_unique<ThumbnailCropCallbacks>()),
      m_croppingRect(std::make_unique<KIVCropRect2D>(nullptr)) {
  set_app_paintable(true);
  // GLib timers also fire inside the nested loops of modal dialogs and of a held button.
  m_timer = Glib::signal_timeout().connect(
      [this] {
        FireLoaderTimer();
        return true;
      },
      kLoaderMilliseconds);
}

// The lambda captures this without tracking, so a tick after destruction would use a dead view.
// Disconnecting again after PrepareForClose does no harm.
ZoomedThumbnailView::~ZoomedThumbnailView() { m_timer.disconnect(); }

// Ends the polling while the view still exists; it can still be drawn afterwards.
void ZoomedThumbnailView::PrepareForClose() { m_timer.disconnect(); }

void ZoomedThumbnailView::FireLoaderTimer() {
  KIVBitmapBasePtr bitmap =
      SKDoc_ItemPreviewBitmap(&KIVPrefs::GetGlobalKIVPrefs(), m_pDocument, static_cast<uint32_t>(m_documentItem),
                              static_cast<int32_t>(m_requestSize), 0, GetProfileID());
  // Repaints go on while the bitmap is provisional and stop once DrawRect has painted a final one.
  if (!bitmap || m_bDrawnAtFinalQuality) return;
  queue_draw();
  // Paints at once instead of waiting for the main loop to get round to the queued redraw.
  if (Glib::RefPtr<Gdk::Window> window = get_window()) window->process_updates(false);
}

uint32_t ZoomedThumbnailView::GetProfileID() {
  int x = 0, y = 0;
  if (Glib::RefPtr<Gdk::Window> window = get_window()) window->get_origin(x, y);
  // The profile is looked up at the view's centre: origin 100 and width 400 give x 300. Without a
  // GDK window the origin counts as 0,0.
  return CColorManagement::GetColorManagement()->ProfileIDFromPoint(x + BoundsWidth() / 2, y + BoundsHeight() / 2);
}

// Stays 1 unless the preview setting is 2 and the view is realized, so the other settings treat
// one bitmap pixel as one view unit.
float ZoomedThumbnailView::GetPointToPixelScale() {
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::highDPIPreviewsQuality) != 2 ||
      !get_realized())
    return 1.0f;
  return static_cast<float>(get_scale_factor());
}

bool ZoomedThumbnailView::IsHighDPI() { return get_realized() && get_scale_factor() > 1; }

int32_t ZoomedThumbnailView::GetBitmapDimensionScaled(long pixels) {
  // Adding 0.5 before the cast rounds to nearest: at scale 2, 401 pixels give 200.5 + 0.5 = 201.
  return static_cast<int32_t>(pixels / GetPointToPixelScale() + 0.5f);
}

void ZoomedThumbnailView::SetBoundsSize(int width, int height) {
  m_boundsWidth = width;
  m_boundsHeight = height;
}

int ZoomedThumbnailView::BoundsWidth() const {
  const int w = get_allocated_width();
  // GTK reports a width of 1 for a widget not yet allocated, so that value falls back to the size
  // from SetBoundsSize.
  return get_realized() && w > 1 ? w : m_boundsWidth;
}

int ZoomedThumbnailView::BoundsHeight() const {
  const int h = get_allocated_height();
  return get_realized() && h > 1 ? h : m_boundsHeight;
}

bool ZoomedThumbnailView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  DrawRect(cr->cobj());
  return true;
}

void ZoomedThumbnailView::DrawRect(cairo_t* cr) {
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t cell = static_cast<uint32_t>(m_documentItem);
  const int32_t target = GetBitmapDimensionScaled(m_requestSize);
  KIVBitmapBasePtr bitmap = SKDoc_ItemPreviewBitmap(prefs, m_pDocument, cell, static_cast<int32_t>(m_requestSize), 0,
                                                    GetProfileID());
  // Returning here leaves the final-quality flag unset, so a later tick can still trigger the
  // repaint.
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
  int32_t w = GetBitmapDimensionScaled(bitmap->width);
  int32_t h = GetBitmapDimensionScaled(bitmap->height);
  const int32_t m = std::max(w, h);
  // A bitmap whose longer side differs from the requested size is fitted to it, so a provisional
  // one fills the same space as the final one.
  if (m != target) KIVFitSize(w, h, target);

  cairo_save(cr);
  const int32_t x = static_cast<int32_t>(BoundsWidth() * 0.5) - w / 2;
  const int32_t y = static_cast<int32_t>(BoundsHeight() * 0.5) - h / 2;
  // Filtering is needed when the bitmap is resized, or when setting 1 lets a high-DPI screen
  // enlarge it. Otherwise nearest keeps the pixels unblurred.
  const bool smooth = m != target || (StoredPreviewSetting(CPreferences::GetPreferences(),
                                                           &PreviewSettings::highDPIPreviewsQuality) == 1 &&
                                      IsHighDPI());
  if (cairo_surface_t* surface = KIVWrapBitmapInSurface(bitmap.get())) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // Moving the origin before scaling keeps x and y in view units. A 400 pixel bitmap drawn 200
    // wide then gets a factor of 0.5.
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(w) / bitmap->width, static_cast<double>(h) / bitmap->height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
  }
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  // An identity crop covers the whole picture, so no outline is drawn for it.
  if (m_pDocument && SKDoc_ItemNormalizedCrop(prefs, m_pDocument, cell, &crop, false) &&
      (crop.left != 0 || crop.top != 0 || crop.right != 1 || crop.bottom != 1)) {
    KIVRect2D imageRect;
    imageRect.p1 = {double(x), double(y)};
    imageRect.p2 = {double(x + w), double(y + h)};
    m_croppingRect->SetNormalizedCrop(crop, imageRect, m_pDocument->ItemRotation(cell, prefs));
    KIVPoint2D corners[4];
    m_croppingRect->ClampCornersToImage(corners);
    for (KIVPoint2D& corner : corners) {
      // Puts corners on pixel centres, 10.7 becoming 10.5, so that a line one unit wide covers one
      // row instead of blurring over two.
      corner.x = std::floor(corner.x) + 0.5;
      corner.y = std::floor(corner.y) + 0.5;
    }
    m_croppingCallbacks->DrawCropQuad(cr, corners);
  }
  cairo_restore(cr);
  // Set only after painting, since FireLoaderTimer takes it to mean that the final picture is
  // already on screen.
  if (bitmap->flags & kBitmapFinal) m_bDrawnAtFinalQuality = true;
}

// ---- Dialog window with the thumbnail's shortcuts ----

namespace {

// The modifier keys that count, Caps Lock included; Num Lock does not.
guint Modifiers(const GdkEventKey* event) {
  // Because Caps Lock counts, Ctrl+Alt with Caps Lock on fails the equality test in ControlAlone.
  return event->state & (gtk_accelerator_get_default_mod_mask() | GDK_LOCK_MASK);
}

// The Mac Control key of a shortcut is Ctrl+Alt here.
bool ControlAlone(const GdkEventKey* event) { return Modifiers(event) == (GDK_CONTROL_MASK | GDK_MOD1_MASK); }

// Shift or Caps Lock can change the key value between press and release; lower case lets both
// match the same held flag.
guint BaseKey(const GdkEventKey* event) { return gdk_keyval_to_lower(event->keyval); }

}  // namespace

ZoomedThumbnailWindow::ZoomedThumbnailWindow() = default;

ZoomedThumbnailWindow::~ZoomedThumbnailWindow() = default;

// Returns true when the event is used up; false lets the callers pass it on to Gtk::Window.
bool ZoomedThumbnailWindow::SendKeyEvent(GdkEventKey* event) {
  if (!event) return false;
  const guint key = BaseKey(event);
  if (event->type == GDK_KEY_PRESS) {
    bool* down = key == GDK_KEY_t ? &m_tDown : key == GDK_KEY_z ? &m_zDown : nullptr;
    // Auto-repeat sends further presses without a release, so a flag already set marks a repeat.
    // The flag is set whatever the modifiers are.
    const bool repeat = down && *down;
    if (down) *down = true;
    if (ControlAlone(event) && key == GDK_KEY_t && !repeat) {
      if (thumbnailControl) thumbnailControl->ToggleTag();
      return true;
    }
    if (ControlAlone(event) && key == GDK_KEY_z) {
      // Repeats are swallowed too, so holding Z opens the zoom once. The null event stands for a
      // keyboard press.
      if (!repeat && thumbnailControl && !thumbnailControl->IsZoomed()) thumbnailControl->MouseDown(nullptr);
      return true;
    }
    // Other Ctrl combinations, Ctrl+Alt+Shift among them, go to the key-equivalents handler if one
    // is set; exact Ctrl+Alt is kept out of it.
    if ((Modifiers(event) & GDK_CONTROL_MASK) != 0 && !ControlAlone(event) && m_keyEquivalents &&
        m_keyEquivalents(event))
      return true;
    return false;
  }
  if (event->type == GDK_KEY_RELEASE) {
    if (key == GDK_KEY_t) m_tDown = false;
    if (key == GDK_KEY_z) {
      m_zDown = false;
      // Modifiers are not checked, so the zoom ends even if Ctrl or Alt was let go before Z.
      if (thumbnailControl && thumbnailControl->IsZoomed()) {
        thumbnailControl->MouseUp(nullptr);
        return true;
      }
    }
  }
  return false;
}

bool ZoomedThumbnailWindow::on_key_press_event(GdkEventKey* event) {
  if (SendKeyEvent(event)) return true;
  return Gtk::Window::on_key_press_event(event);
}

bool ZoomedThumbnailWindow::on_key_release_event(GdkEventKey* event) {
  if (SendKeyEvent(event)) return true;
  return Gtk::Window::on_key_release_event(event);
}

bool ZoomedThumbnailWindow::on_focus_out_event(GdkEventFocus* event) {
  // A release that happens elsewhere never reaches the window.
  m_tDown = m_zDown = false;
  return Gtk::Window::on_focus_out_event(event);
}

// The colour class handlers pass 0 for none and 1 to 8 for the classes, and do nothing while no
// control is attached.
void ZoomedThumbnailWindow::SetColorClassNone() {
  if (thumbnailControl) thumbnailControl->SetColorClass(0);
}
void ZoomedThumbnailWindow::SetColorClass1() {
  if (thumbnailControl) thumbnailControl->SetColorClass(1);
}
void ZoomedThumbnailWindow::SetColorClass2() {
  if (thumbnailControl) thumbnailControl->SetColorClass(2);
}
void ZoomedThumbnailWindow::SetColorClass3() {
  if (thumbnailControl) thumbnailControl->SetColorClass(3);
}
void ZoomedThumbnailWindow::SetColorClass4() {
  if (thumbnailControl) thumbnailControl->SetColorClass(4);
}
void ZoomedThumbnailWindow::SetColorClass5() {
  if (thumbnailControl) thumbnailControl->SetColorClass(5);
}
void ZoomedThumbnailWindow::SetColorClass6() {
  if (thumbnailControl) thumbnailControl->SetColorClass(6);
}
void ZoomedThumbnailWindow::SetColorClass7() {
  if (thumbnailControl) thumbnailControl->SetColorClass(7);
}
void ZoomedThumbnailWindow::SetColorClass8() {
  if (thumbnailControl) thumbnailControl->SetColorClass(8);
}
// The rating handlers follow the same pattern with 0 to 5 stars; SetRating itself decides whether
// the item can be edited.
void ZoomedThumbnailWindow::Set0Stars() {
  if (thumbnailControl) thumbnailControl->SetRating(0);
}
void ZoomedThumbnailWindow::Set1Stars() {
  if (thumbnailControl) thumbnailControl->SetRating(1);
}
void ZoomedThumbnailWindow::Set2Stars() {
  if (thumbnailControl) thumbnailControl->SetRating(2);
}
void ZoomedThumbnailWindow::Set3Stars() {
  if (thumbnailControl) thumbnailControl->SetRating(3);
}
void ZoomedThumbnailWindow::Set4Stars() {
  if (thumbnailControl) thumbnailControl->SetRating(4);
}
void ZoomedThumbnailWindow::Set5Stars() {
  if (thumbnailControl) thumbnailControl->SetRating(5);
}
