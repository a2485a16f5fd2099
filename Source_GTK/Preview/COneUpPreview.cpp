/*
 * Draws one photo or movie of a document with its tag, color class, rating and sound widgets, crop
 * box and selection frame. SetContactSheetViewAndDocument gives it a document and SetPreviewItem a
 * cell; from then on document notices and zoom changes queue redraws. A draw asks the document for
 * a bitmap at the size Geometry() works out and falls back to a thumbnail while there is none.
 * Movies go to an SKVideoView that has a crop tool of its own, so code that needs the crop goes
 * through CropTool() and CropBox(). Most methods do nothing without a document or with
 * kPreviewNoCell.
 */
#include "Source_GTK/Preview/COneUpPreview.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/SKLog.h"
#include "KIV/CColorManagement.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Preview/PreviewDrawing.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Preview/MovieView.h"

namespace {

// Red is the top byte, green the next and blue the lowest; bits 8 to 15 are ignored. The value
// 0x80800080 gives 128/255, about 0.5, for each channel, an opaque mid grey.
void SetPacked(cairo_t* cr, uint32_t packed) {
  cairo_set_source_rgb(cr, ((packed >> 24) & 0xFF) / 255.0, ((packed >> 16) & 0xFF) / 255.0, (packed & 0xFF) / 255.0);
}

bool InfoRead(const SKImageInfoPtr& info) { return info && info->infoRead; }

// The size the error tile of an unreadable file is asked for (the tile's largest).
constexpr int32_t kErrorTileSize = 512;

// A picture that could not be loaded is null, so code that draws one has to test it first.
struct OverlayPictureSet {
  cairo_surface_t* tagUnchecked = nullptr;
  cairo_surface_t* tagChecked = nullptr;
  cairo_surface_t* tagUncheckedPressed = nullptr;
  cairo_surface_t* tagCheckedPressed = nullptr;
  cairo_surface_t* sound = nullptr;
  cairo_surface_t* soundPressed = nullptr;
  cairo_surface_t* oneStar = nullptr;
  cairo_surface_t* noStar = nullptr;
  OverlayPictureSizes sizes;
};

// The folder's name is joined without a separator, so it must end in a slash. On failure cairo
// returns a surface in an error state and not null; that surface needs destroying as well.
cairo_surface_t* LoadOverlayPicture(const char* name) {
  const std::string path = GetResourcesFolder() + "images/" + name + ".png";
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_destroy(s);
  SKLog("COneUpPreview: the picture %s is missing", name);
  return nullptr;
}

// Loaded once and kept for the process.
const OverlayPictureSet& OverlayPictures() {
  static const OverlayPictureSet* set = [] {
    auto* p = new OverlayPictureSet;
    p->tagUnchecked = LoadOverlayPicture("TagUnchecked");
    p->tagChecked = LoadOverlayPicture("TagChecked");
    p->tagUncheckedPressed = LoadOverlayPicture("TagUncheckedPressed");
    p->tagCheckedPressed = LoadOverlayPicture("TagCheckedPressed");
    p->sound = LoadOverlayPicture("Sound");
    p->soundPressed = LoadOverlayPicture("Sound_Pressed");
    p->oneStar = LoadOverlayPicture("OneStar");
    p->noStar = LoadOverlayPicture("NoStar");
    // A missing picture falls back to a fixed size, so the layout still has room for its widget.
    // Just the unpressed pictures and the full star are measured; the others are drawn at the same
    // places and should match them in size.
    auto w = [](cairo_surface_t* s, double d) { return s ? double(cairo_image_surface_get_width(s)) : d; };
    auto h = [](cairo_surface_t* s, double d) { return s ? double(cairo_image_surface_get_height(s)) : d; };
    p->sizes.tagWidth = w(p->tagUnchecked, 21), p->sizes.tagHeight = h(p->tagUnchecked, 13);
    p->sizes.soundWidth = w(p->sound, 16), p->sizes.soundHeight = h(p->sound, 12);
    p->sizes.starWidth = w(p->oneStar, 12), p->sizes.starHeight = h(p->oneStar, 12);
    return p;
  }();
  return *set;
}

}  // namespace

// The crop parts are built in order, since each takes the one before: callbacks, box, tool. The
// movie view comes last, which is why ShowsMovie() tests its pointer.
COneUpPreview::COneUpPreview()
    : m_accessor(std::make_unique<PreviewDocumentAccessor>(this)) {
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::FOCUS_CHANGE_MASK |
             Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK |
             Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::TOUCHPAD_GESTURE_MASK);
  m_croppingCallbacks = MakeOneUpCropCallbacks(this);
  m_croppingRect = std::make_unique<KIVCropRect2D>(m_croppingCallbacks.get());
  m_cropTool = std::make_unique<PreviewCropTool>(*m_croppingRect, *static_cast<PreviewCropHost*>(this));
  // The false connects the handler ahead of the default one, so a touchpad event it handles goes
  // no further.
  signal_event().connect([this](GdkEvent* event) { return HandleTouchpad(event); }, false);
  signal_grab_broken_event().connect([this](GdkEventGrabBroken* event) { return OnGrabBroken(event); }, false);
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // The drag reads and writes the rating through these two functions and so needs to know nothing
  // of documents. Without an item, reading gives 0 and writing does nothing.
  m_ratingDrag = std::make_unique<PreviewRatingDrag>(
      [this, prefs] { return m_document && m_item != kPreviewNoCell ? m_document->ItemRating(m_item, prefs) : int16_t(0); },
      [this, prefs](int16_t rating, bool writeThrough) {
        if (!m_document || m_item == kPreviewNoCell) return;
        m_document->SetItemRating(m_item, rating, writeThrough, prefs);
        const PreviewWidgetGeometry g = WidgetGeometry();
        const OverlayRect r = g.RatingRect();
        // One pixel is added each way to take in the right and bottom edges: a strip from 10 to
        // 100 asks for 91 columns.
        queue_draw_area(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
      });
  m_movieView = std::make_unique<SKVideoView>(*this);
}

bool COneUpPreview::ShowsMovie() const { return m_movieView && m_movieView->IsShown(); }

// The photo and the movie each have a crop tool and box. Ask here each time and do not keep the
// reference, since the answer changes with the item shown.
PreviewCropTool& COneUpPreview::CropTool() { return ShowsMovie() ? m_movieView->Crop().Tool() : *m_cropTool; }

KIVCropRect2D& COneUpPreview::CropBox() { return ShowsMovie() ? m_movieView->CropBox() : *m_croppingRect; }

void COneUpPreview::UpdateMovieView() {
  if (!m_movieView) return;
  if (m_document && m_item != kPreviewNoCell && m_document->ItemIsAMovie(m_item, &KIVPrefs::GetGlobalKIVPrefs())) {
    m_movieView->SetPreviewItem(m_item, m_document, m_sheet);
    // The movie's crop tool takes over the tool chosen for photos, so moving from a photo to a
    // movie does not change the tool in hand.
    m_movieView->Crop().Tool().SetCurrentTool(m_cropTool->CurrentTool());
  } else {
    m_movieView->ClearMovieAndHide();
  }
}

// The movie view and crop tool go first, while the objects they were given references to still
// exist. The timers, the idle call and the observer could otherwise call into a destroyed view,
// and the focused accessor must be cleared before m_accessor is freed.
COneUpPreview::~COneUpPreview() {
  m_movieView.reset();
  m_modifierKeyTimer.disconnect();
  m_cursorRefresh.disconnect();
  m_cropTool.reset();
  StopObserving();
  ClearFocusedDocumentAccessor(m_accessor.get());
}

// An id of 0 means no observer, so calling this twice is harmless.
void COneUpPreview::StopObserving() {
  if (m_observer) ContactSheetDocumentObservers::Remove(m_observer);
  m_observer = 0;
}

// The old observer is removed before a new one is added; otherwise each change of document would
// leave one more behind, and an update would be handled several times. A null document leaves
// none.
void COneUpPreview::SetContactSheetViewAndDocument(ContactSheetViewRef sheet, CSKDoc* document) {
  m_sheet = sheet;
  m_document = document;
  m_accessor->SetDocument(document);
  if (m_movieView) m_movieView->ClearMovieAndHide();
  StopObserving();
  if (document)
    m_observer = ContactSheetDocumentObservers::Add([this](const DocumentNotification& note) {
      if (note.name == VT_DocumentCellUpdated) HandleCellUpdate(note);
    });
  ZoomChanged();
}

// Passing kPreviewNoCell empties the preview: the movie view is hidden and the next draw shows the
// background.
void COneUpPreview::SetPreviewItem(uint32_t cell) {
  m_item = cell;
  UpdateMovieView();
  ZoomChanged();
  // The contact sheet follows the photo the active preview shows.
  if (cell != kPreviewNoCell && m_sheet) {
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    ContactSheetGridModel* grid = m_sheet;
    // Only a preview in the active window moves the contact sheet; one in a background window
    // changes its photo without disturbing the sheet.
    if (grid && top && top->is_active()) grid->PreviewIsViewingDocumentCell(cell);
  }
  queue_draw();
}

void COneUpPreview::MakeDocumentCellVisible(uint32_t cell) {
  SetPreviewItem(cell);
  if (!m_container) return;
  m_container->SetSelectedPreview(*this, cell, true);
  // A photo already in the cache brings no load notice to retitle the window.
  m_container->UpdateStatusMessage();
}

void COneUpPreview::SetDrawSelectionFrame(bool on) {
  m_doDrawSelectionFrame = on;
  queue_draw();
}

// The grab needs a realized and visible widget, but the selection is updated in either case.
void COneUpPreview::SetFocus() {
  if (get_realized() && get_visible()) grab_focus();
  MadeFirstResponder();
}

bool COneUpPreview::on_focus_in_event(GdkEventFocus* event) {
  // Taking the keys selects nothing: the pointer gives them to the preview under it.
  // The cursor comes up to date once the window has settled who has the keys (as
  // it becomes active it hands them to the selected preview).
  m_cursorRefresh.disconnect();
  // Any earlier request was dropped above, so at most one is waiting; returning false makes it run
  // once.
  m_cursorRefresh = Glib::signal_idle().connect([this] {
    UpdateCursor();
    return false;
  });
  return Gtk::DrawingArea::on_focus_in_event(event);
}

// Tests the same capability bit that DrawWidgets tests before it draws the tag, color class and
// stars, so the two have to change together.
bool COneUpPreview::ItemShowsMarks() {
  return m_document && m_item != kPreviewNoCell && (m_document->ItemCapabilities(m_item, true) & 4);
}

// Worked out afresh from the current size on each call. Drawing and the redraw of the rating strip
// both use it, so they agree on where a widget is.
PreviewWidgetGeometry COneUpPreview::WidgetGeometry() const {
  return PreviewWidgetGeometry(get_allocated_width(), get_allocated_height(), 0, OverlayPictures().sizes);
}

// Draws in view coordinates over whatever is there, so it has to follow the photo or movie. In
// m_gadgetButtonPressed, 1 stands for the sound button and 0 for the tag box. The sound button
// depends on the item having sound alone; the other widgets need the marks capability.
void COneUpPreview::DrawWidgets(cairo_t* cr) {
  if (!m_document || m_item == kPreviewNoCell) return;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const OverlayPictureSet& pictures = OverlayPictures();
  const PreviewWidgetGeometry g = WidgetGeometry();
  auto draw = [cr](cairo_surface_t* picture, const OverlayRect& r) {
    if (!picture || r.IsEmpty()) return;
    cairo_set_source_surface(cr, picture, r.left, r.top);
    cairo_paint(cr);
  };
  cairo_save(cr);
  // A widget under the pressed button shows its pressed picture until the release.
  const bool soundDown = m_gadgetButtonPressed == 1, tagDown = m_gadgetButtonPressed == 0;
  if (m_document->ItemHasSound(m_item, prefs)) draw(soundDown ? pictures.soundPressed : pictures.sound, g.SoundButtonRect());
  if (m_document->ItemCapabilities(m_item, true) & 4) {
    const bool tagged = m_document->ItemTag(m_item, prefs);
    draw(tagged ? (tagDown ? pictures.tagCheckedPressed : pictures.tagChecked)
                : (tagDown ? pictures.tagUncheckedPressed : pictures.tagUnchecked),
         g.TagBoxRect());
    const OverlayRect bar = g.ColorClassRect();
    if (!bar.IsEmpty()) {
      const int cc = m_document->ItemColorClass(m_item, prefs);
      cairo_save(cr);
      // An unset class is drawn as an outlined shape 11 high, one pixel lower; a set one is 12
      // high from the top. Both end 12 below the top of the bar.
      cairo_translate(cr, bar.left, bar.top + (cc == 0 ? 1 : 0));
      const double h = cc == 0 ? 11 : 12;
      cairo_new_path(cr);
      // Four quarter circles of radius 5, which cairo joins with straight lines into a rounded bar
      // 90 wide: the centers are at 5 and 85, with 5 more on each side.
      cairo_arc(cr, 5, 5, 5, M_PI, 3 * M_PI / 2);
      cairo_arc(cr, 85, 5, 5, -M_PI / 2, 0);
      cairo_arc(cr, 85, h - 5, 5, 0, M_PI / 2);
      cairo_arc(cr, 5, h - 5, 5, M_PI / 2, M_PI);
      cairo_close_path(cr);
      const uint32_t none =
          StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::colorClassBackgroundColor);
      // Class 0 takes the color from the preferences, 1 to 8 their class colors, and a value
      // outside that range is drawn black.
      SetPacked(cr, cc == 0 ? none : (cc >= 1 && cc <= 8) ? GetColorClassColor(cc) : 0);
      if (cc == 0) {
        // The fill keeps the path, which the outline then strokes.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
      cairo_restore(cr);
    }
    const OverlayRect stars = g.RatingRect();
    if (!stars.IsEmpty()) {
      cairo_save(cr);
      cairo_translate(cr, stars.left, stars.top);
      cairo_new_path(cr);
      cairo_arc(cr, 5, 5, 5, M_PI, 3 * M_PI / 2);
      cairo_arc(cr, 85, 5, 5, -M_PI / 2, 0);
      cairo_arc(cr, 85, 7, 5, 0, M_PI / 2);
      cairo_arc(cr, 5, 7, 5, M_PI / 2, M_PI);
      cairo_close_path(cr);
      SetPacked(cr, 0x80800080);
      cairo_fill(cr);
      cairo_restore(cr);
      const int rating = m_document->ItemRating(m_item, prefs);
      const int sw = int(pictures.sizes.starWidth);
      // Centers five stars in the strip: with stars 12 wide and a strip from 10 to 100, the middle
      // is 55, the first star starts at 25 and the last ends at 85.
      const int x0 = (stars.left + (stars.right - stars.left) / 2) - int(2.5 * sw);
      for (int i = 0; i < 5; ++i) {
        // A rating of 3 draws three full stars and then two empty ones.
        cairo_surface_t* star = i < rating ? pictures.oneStar : pictures.noStar;
        if (!star) continue;
        cairo_set_source_surface(cr, star, x0 + i * sw, stars.top - 1);
        cairo_paint(cr);
      }
    }
  }
  cairo_restore(cr);
}

// The container is told of the selection in any window, but the contact sheet and the focused
// accessor follow only if the window is active. A preview in the background thus does not take
// over commands meant for another.
void COneUpPreview::MadeFirstResponder() {
  if (m_container) m_container->SetSelectedPreview(*this, m_item, false);
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  const bool key = top && top->is_active();
  ContactSheetGridModel* grid = m_sheet;
  if (m_item != kPreviewNoCell && grid && key) grid->PreviewIsViewingDocumentCell(m_item);
  if (key) SetFocusedDocumentAccessor(m_accessor.get());
}

// A photo needs no crop update here, because DoDrawRect asks its crop tool for the crop on each
// draw.
void COneUpPreview::ItemChanged() {
  if (ShowsMovie()) m_movieView->Crop().UpdateItemCrop();
  queue_draw();
}

void COneUpPreview::ZoomChanged() {
  const PreviewZoomState z = m_window ? m_window->ZoomState() : PreviewZoomState();
  // The offset is rescaled only when zoom was on before and still is, at another factor, so the
  // view stays on the same part of the photo. This method also runs on a change of item or
  // document; with the factor unchanged the offset carries over.
  if (z.on && m_lastZoomOn && z.factor != m_lastZoomFactor)
    PreviewScaleOffsetForZoom(m_displayOffset, m_lastZoomFactor, z.factor);
  m_zoomOn = z.on;
  m_zoomFactor = z.factor;
  if (z.synch && m_container) {
    const int32_t zero[2] = {0, 0};
    m_container->SynchScrollByDelta(zero);
  }
  // Recorded after the comparison above, ready for the next change.
  m_lastZoomFactor = z.factor;
  m_lastZoomOn = z.on;
  // An offset carried over may lie outside what the new item or factor allows.
  ClampDisplayOffset();
  m_cropTool->UpdateItemCrop();
  queue_draw();
}

// A mode above 2 falls back to 0.
void COneUpPreview::SetHighlightsAndShadowsMode(uint32_t mode) {
  m_highlightsAndShadowsMode = mode <= 2 ? mode : 0;
  queue_draw();
}

// Lets go of the document and sheet while the view itself still exists. The observer and the
// focused accessor go first, so that no notice or command arrives for a document the view has
// dropped; later calls then meet a null document and kPreviewNoCell.
void COneUpPreview::WindowWillClose() {
  if (m_movieView) m_movieView->ClearMovieAndHide();
  StopObserving();
  ClearFocusedDocumentAccessor(m_accessor.get());
  m_document = nullptr;
  m_sheet = nullptr;
  m_accessor->SetDocument(nullptr);
  m_item = kPreviewNoCell;
}

void COneUpPreview::HandleCellUpdate(const DocumentNotification& note) {
  if (!get_window() || m_item == kPreviewNoCell) return;
  if (note.document != m_document) return;
  if (note.updatedCellWhy != 0) return;
  // The top byte of the cell is ignored: 0x01000005 is an update of item 5. An update of all cells
  // concerns every preview of the document.
  if (note.updatedCell != kAllDocumentCells && (note.updatedCell & 0x00FFFFFF) != m_item) return;
  queue_draw();
  // The title names the photo's size once its record has been read.
  if (m_container) m_container->UpdateStatusMessage();
}

// Collects what sizing and drawing need: view size, preferences, zoom, offset and the photo's
// largest size. m_bForceScale is read here, so it has to be set before the call. Without a
// renderable item, the render size keeps the struct's defaults.
PreviewViewGeometry COneUpPreview::Geometry() const {
  PreviewViewGeometry g;
  g.width = get_allocated_width();
  g.height = get_allocated_height();
  g.stretchImagesToFit =
      StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::stretchImagesToFitPreviews) != 0;
  g.forceScale = m_bForceScale;
  // Quality 2 counts in device pixels, so a display scale of 2 gives 2.0 here. Quality 1 leaves
  // this at 1.0 and is dealt with as a drawing option in DoDrawRect.
  g.pointToPixelScale =
      StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::highDPIPreviewsQuality) == 2
          ? std::max(1, get_scale_factor())
          : 1.0;
  g.zoomOn = m_zoomOn;
  g.zoomFactor = m_zoomFactor;
  g.offsetH = m_displayOffset[0];
  g.offsetV = m_displayOffset[1];
  int32_t w = 0, h = 0;
  if (m_document && m_item != kPreviewNoCell && MaxRenderSize(m_item, &w, &h)) {
    const int16_t rotation = m_document->ItemRotation(m_item, &KIVPrefs::GetGlobalKIVPrefs());
    // Rotations 1 and 3 swap the sides: 6000 by 4000 becomes 4000 by 6000.
    if (rotation == 1 || rotation == 3) std::swap(w, h);
    g.maxRenderWidth = w;
    g.maxRenderHeight = h;
  }
  return g;
}

// True means both sides are above zero. After false, callers must not use the two values, which
// may have been written.
bool COneUpPreview::MaxRenderSize(uint32_t cell, int32_t* w, int32_t* h) const {
  if (!m_document || cell == kPreviewNoCell) return false;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const bool high = m_document->ItemRenderRequestsHighQuality(cell, prefs);
  return m_document->ItemMaxRenderImageSize(cell, w, h, !high, true, prefs) && *w > 0 && *h > 0;
}

// The size is passed unturned together with the rotation, unlike in Geometry(), which swaps the
// sides itself. The result is 0 when there is no size to render at.
int32_t COneUpPreview::ScaleSizeForItem(uint32_t cell) const {
  int32_t w = 0, h = 0;
  if (!MaxRenderSize(cell, &w, &h)) return 0;
  const int16_t rotation = m_document->ItemRotation(cell, &KIVPrefs::GetGlobalKIVPrefs());
  return Geometry().ScaleSizeForItem(w, h, rotation);
}

// The middle of the view decides, so a window across two monitors takes the profile of the one
// holding its center. The result is 0 before the view has a window.
uint32_t COneUpPreview::GetProfileID() const {
  auto window = const_cast<COneUpPreview*>(this)->get_window();
  if (!window) return 0;
  int x = 0, y = 0;
  window->get_root_coords(get_allocated_width() / 2, get_allocated_height() / 2, x, y);
  return CColorManagement::GetColorManagement()->ProfileIDFromPoint(x, y);
}

int32_t COneUpPreview::RequestSizeForItem(uint32_t cell) const {
  // Without a size to render at (a file the image library cannot render), the
  // cache is still asked, and answers with the error tile that says why.
  const int32_t size = ScaleSizeForItem(cell);
  return size > 0 || !m_document || cell == kPreviewNoCell ? size : kErrorTileSize;
}

// The result may be empty, or a bitmap without pixels; the caller must test both.
KIVBitmapBasePtr COneUpPreview::ScaledPreviewForItem(uint32_t cell) const {
  const int32_t size = RequestSizeForItem(cell);
  if (!size || !m_document) return {};
  return m_document->ItemPreviewBitmap(cell, size, 4, &KIVPrefs::GetGlobalKIVPrefs(), GetProfileID());
}

KIVBitmapBasePtr COneUpPreview::NearestScaledThumbnailForItem(uint32_t cell) const {
  const int32_t size = RequestSizeForItem(cell);
  if (!size || !m_document) return {};
  return m_document->ItemThumbnailBitmap(cell, size, 4, &KIVPrefs::GetGlobalKIVPrefs(), GetProfileID());
}

// Size and profile come from the same calls as in ScaledPreviewForItem, so the bitmap loaded ahead
// is the one the next draw asks for.
void COneUpPreview::PriorityItems(std::vector<DocumentItem>& items) {
  if (!m_document || m_item == kPreviewNoCell) return;
  DocumentItem item;
  item.document = m_document;
  item.cell = m_item;
  item.priority = 0x02000000;
  item.size = RequestSizeForItem(m_item);
  item.displayProfileID = GetProfileID();
  item.thumbnail = false;
  item.primary = true;
  items.push_back(item);
}

std::string COneUpPreview::StatusMessage() {
  PreviewStatusInput in;
  in.haveItem = m_document && m_item != kPreviewNoCell && m_document->ContainsDocumentCell(m_item);
  if (!in.haveItem) return PreviewStatusMessage(Geometry(), in);
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  in.name = m_document->ItemPlusCompanionName(m_item);
  SKImageInfoPtr info, companion;
  m_document->ItemShallowImageInfoPtr(m_item, info, false);
  m_document->ItemCompanionShallowImageInfoPtr(m_item, companion, false);
  // Counts as read only if a render size is known too; this call also fills in that size for the
  // message. If it fails, the message is made from the name alone, without rotation or byte
  // counts.
  in.infoRead = InfoRead(info) && MaxRenderSize(m_item, &in.renderWidth, &in.renderHeight);
  if (in.infoRead) {
    in.rotation = info->rotation;
    in.highQuality = m_document->ItemRenderRequestsHighQuality(m_item, prefs);
    in.canRenderRAW = in.highQuality && m_document->ItemCanRenderRAW(m_item, true, prefs);
    in.itemBytes = info->dataForkSize + info->resourceForkSize;
    in.companionRead = m_document->ItemHasCompanion(m_item) && InfoRead(companion);
    // Asked only when the companion exists and its record has been read, so the pointer is not
    // null here.
    if (in.companionRead) in.companionBytes = companion->dataForkSize + companion->resourceForkSize;
  }
  return PreviewStatusMessage(Geometry(), in);
}

bool COneUpPreview::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
  ++m_drawCount;
  cairo_t* cr = context->cobj();
  {
    // The cache's bitmaps stay put while the pass draws them; an exception ends the
    // pass and the lock goes with the scope.
    std::unique_lock<std::recursive_mutex> lock;
    // Without a cache the lock stays empty and its destructor does nothing. The mutex is
    // recursive, so code called during the draw may lock it again on this thread.
    if (SKCache::CacheExists()) lock = std::unique_lock<std::recursive_mutex>(SKCache::GetCache()->GetMutex());
    cairo_save(cr);
    try {
      DoDrawRect(cr);
    } catch (const std::exception& e) {
      SKLog("COneUpPreview: drawing %s failed: %s", m_viewName.c_str(), e.what());
    } catch (...) {
      SKLog("COneUpPreview: drawing %s failed", m_viewName.c_str());
    }
    cairo_restore(cr);
  }
  // Outside the scope above, so the cache's lock is already released.
  AppUtils::RequestCacheHousekeeping();
  return true;
}

// Paints from back to front: background, photo and crop box, or the error tile, then the widgets,
// the movie with its own widgets, and the focus frame. An item whose record has not been read
// skips the photo step.
void COneUpPreview::DoDrawRect(cairo_t* cr) {
  const int width = get_allocated_width(), height = get_allocated_height();
  SKImageInfoPtr info;
  if (m_document && m_item != kPreviewNoCell) m_document->ItemShallowImageInfoPtr(m_item, info, false);
  // A movie waits for the movie view; an item without its record shows the background.
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const bool movie = InfoRead(info) && m_document->ItemIsAMovie(m_item, prefs);
  const bool drawPhoto = InfoRead(info) && !movie;
  SetPacked(cr, m_doDrawSelectionFrame
                    ? StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::selectedColor)
                    : StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::backgroundColor));
  cairo_paint(cr);
  bool drawn = false;
  if (drawPhoto) {
    KIVBitmapBasePtr bitmap = ScaledPreviewForItem(m_item);
    if (!bitmap || !bitmap->pixels) {
      // The thumbnail may be smaller than the size asked for; the flag tells the Geometry() call
      // below to scale it. It is cleared at the end of the pass, so a later draw with the real
      // preview is not affected.
      m_bForceScale = true;
      bitmap = NearestScaledThumbnailForItem(m_item);
    }
    if (bitmap && bitmap->pixels && bitmap->width > 0 && bitmap->height > 0) {
      PreviewViewGeometry g = Geometry();
      PreviewDrawOptions options;
      options.highlightsAndShadowsMode = m_highlightsAndShadowsMode;
      options.highDPIQuality =
          StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::highDPIPreviewsQuality) == 1 &&
          get_scale_factor() > 1;
      KIVRect imageRect;
      if (m_zoomOn) {
        imageRect = PreviewDrawZoomed(cr, *bitmap, g, g.maxRenderWidth, g.maxRenderHeight, options);
      } else {
        imageRect = PreviewDrawFitted(cr, *bitmap, g, options);
      }
      drawn = true;
      // The crop box over the image as shown (the bitmap is already turned); a drag
      // in progress draws the user's box, not the stored one. The box is placed on
      // the whole image, where the tool's presses are read: zoomed in, the part
      // drawn is only what the view shows of it, and only that is shielded.
      KIVRect2D whole;
      int rotation = 0;
      if (imageRect.right > imageRect.left && imageRect.bottom > imageRect.top && ImageRect(&whole, &rotation)) {
        const KIVRect2D r{{double(imageRect.left), double(imageRect.top)},
                          {double(imageRect.right), double(imageRect.bottom)}};
        KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
        // Outside a drag the stored crop is loaded into the box on each draw, which is how a
        // change made elsewhere shows up. No crop hides the box, and editing is turned on just for
        // tool 1.
        if (!m_cropTool->InCropLoop() && m_cropTool->ItemHasCrop(&crop)) {
          m_croppingRect->SetNormalizedCrop(crop, whole, rotation);
          m_croppingRect->SetConstraint(crop.hasRatio, crop.ratioWidth, crop.ratioHeight);
          m_croppingRect->SetEditing(m_cropTool->CurrentTool() == 1);
          m_croppingRect->SetVisible(true);
        } else if (!m_cropTool->InCropLoop()) {
          m_croppingRect->SetVisible(false);
        }
        if (m_croppingRect->IsVisible()) m_croppingRect->Draw(cr, r);
      }
    }
  }
  // A file whose information could not be read shows the error tile that says
  // why, as the filmstrip does.
  if (!drawn && !InfoRead(info) && m_document && m_item != kPreviewNoCell) {
    KIVBitmapBasePtr tile = m_document->ItemThumbnailBitmap(m_item, kErrorTileSize, 4, prefs, GetProfileID());
    // An ordinary thumbnail is ignored here; only a tile flagged as an error is drawn, so an item
    // still waiting for its record keeps the plain background.
    if (tile && (tile->flags & kKIVBitmapIsErrorTile) && tile->pixels && tile->width > 0 && tile->height > 0)
      PreviewDrawFitted(cr, *tile, Geometry(), PreviewDrawOptions());
  }
  // Drawn even if no bitmap was ready, so marks can be seen while the photo loads.
  if (drawPhoto) DrawWidgets(cr);
  if (ShowsMovie()) {
    m_movieView->Draw(cr);
    // After the movie's frame, which would otherwise cover the widgets.
    DrawWidgets(cr);
  }
  if (m_doDrawSelectionFrame) {
    gtk_render_focus(get_style_context()->gobj(), cr, 0, 0, width, height);
  }
  m_bForceScale = false;
}
