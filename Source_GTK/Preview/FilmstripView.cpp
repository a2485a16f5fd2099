/*
 * Shows the filmstrip in a drawing area and passes input on to the PreviewFilmstrip model, which
 * holds the scroll position, layout and viewed cell. Clicks, keys, wheel and scrollbar movements
 * go to the model, and ScrollersChanged copies its position back into the adjustment. Document
 * notifications renew thumbnails and invalidate single cells. OnDraw asks the model for the range
 * to draw, collects each cell's data from the document and leaves the painting to
 * DrawFilmstripCell.
 */
#include "Source_GTK/Preview/FilmstripView.h"

#include <gdk/gdkkeysyms.h>

#include <mutex>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/SKLog.h"
#include "KIV/CColorManagement.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Preview/FilmstripDrawing.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"

// The model is held by reference and must outlive the view, whose destructor still calls it. Both
// scrollbars share one adjustment, so either of them moves the same position. m_crop keeps a raw
// pointer to the callbacks, which must therefore be constructed before it.
CGalleryView::CGalleryView(PreviewFilmstrip& model)
    : m_model(model),
      m_adjustment(Gtk::Adjustment::create(0, 0, 1, 1, 1, 1)),
      m_horizontal(m_adjustment, Gtk::ORIENTATION_HORIZONTAL),
      m_vertical(m_adjustment, Gtk::ORIENTATION_VERTICAL),
      m_cropCallbacks(std::make_unique<PreviewCropCallbacks>()),
      m_crop(std::make_unique<KIVCropRect2D>(m_cropCallbacks.get())) {
  m_area.set_hexpand(true);
  m_area.set_vexpand(true);
  m_area.set_can_focus(true);
  m_area.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK | Gdk::KEY_PRESS_MASK);
  m_area.show();
  // The layout shows the scroller along the strip and hides the other.
  m_horizontal.set_no_show_all(true);
  m_vertical.set_no_show_all(true);
  setOutlets(&m_area, &m_vertical, &m_horizontal, nullptr);
  setGalleryOrientationReceiver([this](bool vertical) {
    if (vertical != m_model.IsVertical()) m_model.SetVertical(vertical);
  });
  m_model.SetHost(this);

  m_area.signal_draw().connect(sigc::mem_fun(*this, &CGalleryView::OnDraw));
  m_area.signal_size_allocate().connect(
      [this](Gtk::Allocation& a) { m_model.SetViewSize(a.get_width(), a.get_height()); });
  m_area.signal_button_press_event().connect([this](GdkEventButton* e) {
    // GDK reports a double click as an extra event of another type; the type test keeps it from
    // reaching the model as one more press.
    if (e->type != GDK_BUTTON_PRESS || e->button != 1) return false;
    m_area.grab_focus();
    m_model.MouseDown(e->x, e->y);
    return true;
  });
  m_area.signal_scroll_event().connect([this](GdkEventScroll* e) {
    // GDK's deltas grow downwards and to the right; the strip takes the platform's
    // line deltas, which grow upwards and to the left.
    double dx = 0, dy = 0;
    // Devices without smooth deltas report only a direction, which counts as one line. A step down
    // gives dy = 1 and reaches the model as -1.
    switch (e->direction) {
      case GDK_SCROLL_SMOOTH: dx = e->delta_x, dy = e->delta_y; break;
      case GDK_SCROLL_UP: dy = -1; break;
      case GDK_SCROLL_DOWN: dy = 1; break;
      case GDK_SCROLL_LEFT: dx = -1; break;
      case GDK_SCROLL_RIGHT: dx = 1; break;
    }
    m_model.ScrollWheel(-dx, -dy, 0, 0);
    return true;
  });
  m_area.signal_key_press_event().connect([this](GdkEventKey* e) {
    PreviewFilmstrip::Key key = PreviewFilmstrip::kKeyOther;
    switch (e->keyval) {
      case GDK_KEY_Home: key = PreviewFilmstrip::kKeyHome; break;
      case GDK_KEY_Page_Up:
      case GDK_KEY_Up: key = PreviewFilmstrip::kKeyPageUp; break;
      case GDK_KEY_End: key = PreviewFilmstrip::kKeyEnd; break;
      case GDK_KEY_Page_Down:
      case GDK_KEY_Down: key = PreviewFilmstrip::kKeyPageDown; break;
      default: break;
    }
    // Keys without a mapping are passed on as kKeyOther. The model's answer decides whether GTK
    // goes on offering the event to other handlers.
    return m_model.KeyDown(key);
  });
  m_adjustment->signal_value_changed().connect([this] {
    if (m_settingScrollers) return;
    // The model scrolls by a distance, so the adjustment's position is turned into a difference:
    // value 300 with a visible start of 260 scrolls by 40.
    m_model.ScrollBy(int64_t(m_adjustment->get_value()) - m_model.VisibleStart(), false);
  });
  ScrollersChanged();
}

void CGalleryView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  // A cell 100 wide asks for 117, while the minimum of 0 lets the pane shrink the strip freely.
  natural = int(m_model.CellWidth()) + 17;
}

void CGalleryView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // A whole cell over the scroller; the pane may give less, never less than the scroller.
  minimum = 18;
  natural = int(m_model.CellHeight()) + 18;
}

CGalleryView::~CGalleryView() {
  // The observer's callback captures this view, so it has to be removed before the members go.
  ObserveDocument(false);
  m_model.SetHost(nullptr);
}

void CGalleryView::ObserveDocument(bool on) {
  // Removing any earlier registration first means that repeated calls with true leave just one
  // observer. An id of 0 stands for none.
  if (m_observer) ContactSheetDocumentObservers::Remove(m_observer);
  m_observer = 0;
  if (on)
    m_observer = ContactSheetDocumentObservers::Add([this](const DocumentNotification& note) {
      if (note.name == VT_DocumentCellUpdated) HandleCellUpdate(note);
    });
}

void CGalleryView::HandleCellUpdate(const DocumentNotification& note) {
  if (!get_window() || !m_model.Document() || note.document != m_model.Document()) return;
  // The value for all cells must be ruled out before the split below, which would read it as one
  // cell number with hints.
  if (note.updatedCellWhy != 0 || note.updatedCell == kAllDocumentCells) return;
  // The low 24 bits hold the cell and the top 8 the hints: 0x08000005 is cell 5 with hint 8.
  const uint32_t cell = note.updatedCell & 0x00FFFFFF;
  const uint8_t hints = uint8_t(note.updatedCell >> 24);
  // The bitmap returned is not used; the call is made for its effect on the cache. It comes before
  // the HasItem test, so a cell outside the strip is renewed too.
  if (hints & 8) {
    // The cache renews the thumbnail when it is asked again.
    m_model.Document()->ItemThumbnailBitmap(cell, int32_t(ThumbSizeInPixels()), hints & ~8,
                                            &KIVPrefs::GetGlobalKIVPrefs(), ProfileID());
  }
  if (!m_model.HasItem(cell)) return;
  m_model.InvalidateDocumentCell(cell);
  if (m_cellUpdated) m_cellUpdated(cell);
}

void CGalleryView::ScrollersChanged() {
  // configure can emit value_changed, and the flag stops that handler from sending the model's own
  // position back as a scroll.
  m_settingScrollers = true;
  const double total = double(m_model.Total()), extent = double(m_model.Extent());
  const bool enabled = m_model.ScrollerEnabled();
  // The largest value is the upper bound less the page size: a total of 5000 and an extent of 800
  // stop at 4200. When disabled, range and page are both 1, which leaves nothing to scroll.
  m_adjustment->configure(double(m_model.VisibleStart()), 0, enabled ? total : 1, m_model.CellSize(),
                          enabled ? double(m_model.CalcPageScrollAmount()) : 1, enabled ? extent : 1);
  m_horizontal.set_sensitive(enabled);
  m_vertical.set_sensitive(enabled);
  m_settingScrollers = false;
}

double CGalleryView::PointToPixelScale() {
  CPreferences* prefs = CPreferences::GetPreferences();
  // Only the quality setting 2 uses the window's scale factor; any other value keeps one pixel per
  // point.
  return StoredContactSheetSetting(prefs, &ContactSheetSettings::highDPIThumbsQuality) == 2
             ? std::max(1, get_scale_factor())
             : 1.0;
}

// Adding 0.5 rounds to the nearest pixel: a size of 120 at scale 2 gives 240.
uint32_t CGalleryView::ThumbSizeInPixels() { return uint32_t(m_model.ThumbSize() * PointToPixelScale() + 0.5); }

uint32_t CGalleryView::ProfileID() {
  auto window = m_area.get_window();
  if (!window) return 0;
  int x = 0, y = 0;
  // The centre of the strip decides which colour profile applies when the window spans two
  // monitors. Before the area has a window there is no position to ask about, and the answer is 0.
  window->get_root_coords(m_area.get_allocated_width() / 2, m_area.get_allocated_height() / 2, x, y);
  return CColorManagement::GetColorManagement()->ProfileIDFromPoint(x, y);
}

bool CGalleryView::OnDraw(const Cairo::RefPtr<Cairo::Context>& context) {
  cairo_t* cr = context->cobj();
  const FilmstripCellStyle style = FilmstripCellStyle::FromPreferences();
  cairo_save(cr);
  cairo_set_source_rgb(cr, ((style.background >> 24) & 0xFF) / 255.0, ((style.background >> 16) & 0xFF) / 255.0,
                       (style.background & 0xFF) / 255.0);
  cairo_paint(cr);
  cairo_restore(cr);
  CSKDoc* doc = m_model.Document();
  uint32_t first = 0, last = 0;
  // The background is already painted here, so an empty strip still shows its colour. The range
  // includes last.
  if (!doc || !m_model.DrawRange(&first, &last)) return true;
  bool housekeeping = false;
  {
    std::unique_lock<std::recursive_mutex> lock;
    // The cache mutex is held for the whole loop. It is recursive, so calls made from the loop can
    // take it again on this thread. Without a cache the lock stays empty.
    if (SKCache::CacheExists()) lock = std::unique_lock<std::recursive_mutex>(SKCache::GetCache()->GetMutex());
    try {
      KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
      const double scale = PointToPixelScale();
      const uint32_t pixels = ThumbSizeInPixels(), profile = ProfileID();
      double cx1, cy1, cx2, cy2;
      cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
      for (uint32_t i = first; i <= last; ++i) {
        int32_t r[4];
        m_model.DrawingRect(i, r);
        // The rectangle is in strip coordinates and is moved to the view along the scrolling axis
        // only: x = 1300 with a visible start of 1200 draws at 100.
        if (m_model.IsVertical())
          r[1] -= int32_t(m_model.VisibleStart());
        else
          r[0] -= int32_t(m_model.VisibleStart());
        // Cells outside the clip are skipped before the document is asked for anything.
        if (r[0] + r[2] < cx1 || r[0] > cx2 || r[1] + r[3] < cy1 || r[1] > cy2) continue;
        const uint32_t c = m_model.VisibleCellToDocumentCell(i);
        FilmstripCellInput in;
        in.x = r[0], in.y = r[1], in.width = r[2], in.height = r[3];
        in.name = doc->ItemPlusCompanionName(c);
        SKImageInfoPtr info;
        doc->ItemShallowImageInfoPtr(c, info, false);
        in.hasRecord = bool(info);
        // A cell without a record is not drawn in this pass; housekeeping is requested for it
        // after the loop.
        if (!info) {
          housekeeping = true;
          continue;
        }
        // Until the image info has been read the capabilities count as 0, so the test of bit 0x20
        // below asks for no thumbnail.
        in.capabilities = info->infoRead ? doc->ItemCapabilities(c, false) : 0;
        if (!info->infoRead && SKCache::CacheExists())
          if (CCachedImage* item = doc->CachedImageAt(c))
            in.readFailed = SKCache::GetCache()->FailedImageInfoStatus(item->GetPathKey(), info.get()) != 0;
        // Being viewed wins over being selected: the viewed cell gets 2 even when it is also
        // selected, another selected cell 1, the rest 0.
        in.fill = i == m_model.ViewedIndex() ? 2 : (doc->ItemSelection(c) & 1) ? 1 : 0;
        KIVBitmapBasePtr bitmap;
        if (in.capabilities & 0x20) bitmap = doc->ItemThumbnailBitmap(c, int32_t(pixels), 4, prefs, profile);
        // in.bitmap is a raw pointer, so the local bitmap has to stay in scope until the cell is
        // drawn.
        in.bitmap = bitmap && bitmap->pixels ? bitmap.get() : nullptr;
        in.scale = scale;
        in.isHighDPI = get_scale_factor() > 1;
        in.thumbSize = m_model.ThumbSize();
        in.hasCrop = doc->ItemNormalizedCrop(c, false, prefs, &in.crop);
        if (in.hasCrop) in.rotation = doc->ItemRotation(c, prefs);
        // When metadata comes from the companion file, it is the companion's deep info that
        // decides whether the marks are known.
        const bool companion = doc->ItemWillUseCompanionForMetadata(c);
        in.marksKnown = companion ? doc->ItemCompanionHasDeepImageInfo(c) : doc->ItemHasDeepImageInfo(c);
        if (in.marksKnown && style.showMarks) {
          bool sounds = false;
          doc->ItemSoftEdits(c, prefs, &in.markCapabilities, &in.markRotation, &in.tag, &in.colorClass, &in.rating,
                             &sounds, false);
        }
        const FilmstripCellResult result =
            DrawFilmstripCell(cr, in, style, FilmstripImages::Shared(), m_crop.get());
        housekeeping = housekeeping || result.wantsHousekeeping;
      }
    } catch (const std::exception& e) {
      // The exception is kept from leaving the draw handler; cells painted before it remain.
      SKLog("CGalleryView: drawing failed: %s", e.what());
    }
  }
  // One request serves all the cells that needed it, and it is made after the cache lock has been
  // released.
  if (housekeeping) AppUtils::RequestCacheHousekeeping();
  return true;
}
