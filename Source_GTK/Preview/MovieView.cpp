/*
 * Binding an item only records it and arms a short delay; the delayed load then opens the file,
 * seeks to a start time and starts the progress timer. That timer polls the player, so frames,
 * errors and position changes reach the screen through its redraws. Presses go to the crop tool
 * first and then to the strip, while keys become commands on the player. The crop tool reaches the
 * document and the window through the host methods at the end. The document pointer and the cell
 * number are shared by all of this, so code that uses them first checks that an item is bound.
 */
#include "Source_GTK/Preview/MovieView.h"

#include <glib.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "Browser/ContactSheetCommandServices.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "Records/KIVPrefs.h"
#include "Output/SaveAsThread.h"
#include "Source_GTK/Preview/COneUpPreview.h"

namespace {

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

constexpr double kButton = 16;

// The strip's parts from the left: play/pause, step back, step forward, the
// scrubber, and the volume button at the right end.
struct StripParts {
  MovieRect play, back, forward, scrubber, volume;
};

// Drawing and hit testing both take their rectangles from here, so they stay aligned. A strip at x
// 0 and 300 wide gives play 0-16, back 16-32, forward 32-48, scrubber 52-280 and volume 284-300,
// with a gap of 4 on each side of the scrubber.
StripParts Parts(const MovieRect& s) {
  StripParts p;
  p.play = {s.x, s.y, kButton, s.h};
  p.back = {s.x + kButton, s.y, kButton, s.h};
  p.forward = {s.x + 2 * kButton, s.y, kButton, s.h};
  p.volume = {s.x + s.w - kButton, s.y, kButton, s.h};
  // A strip 72 wide or narrower leaves a scrubber of width 0, so users of it test the width before
  // drawing or dividing by it.
  p.scrubber = {s.x + 3 * kButton + 4, s.y, std::max(0.0, s.w - 4 * kButton - 8), s.h};
  return p;
}

}  // namespace

// The order matters: the crop box is given a plain pointer to the callbacks, and the tool a
// reference to the box. The host base is private, so the cast has to be made here, inside the
// class, and not within make_unique.
SKVideoView::SKVideoView(COneUpPreview& host) : m_host(host) {
  m_croppingCallbacks = MakeOneUpCropCallbacks(&host);
  m_croppingRect = std::make_unique<KIVCropRect2D>(m_croppingCallbacks.get());
  m_cropTool = std::make_unique<MovieCropTool>(*m_croppingRect, *static_cast<PreviewCropHost*>(this),
                                               [this] { return Geometry(); });
}

// Both timeouts capture this, and a sigc::connection does not disconnect itself when destroyed, so
// they are cut by hand. The crop tool goes next, while the box and the view it refers to still
// exist.
SKVideoView::~SKVideoView() {
  m_loadRequest.disconnect();
  StopProgressTimer();
  m_cropTool.reset();
}

// Worked out afresh from the host's size and the movie's size at each call, so a resize or a newly
// opened movie needs no invalidation.
MovieViewGeometry SKVideoView::Geometry() const {
  return MovieViewGeometry(m_host.get_allocated_width(), m_host.get_allocated_height(), m_player.NaturalWidth(),
                           m_player.NaturalHeight());
}

void SKVideoView::SetPreviewItem(uint32_t cell, CSKDoc* document, ContactSheetGridModel* sheet) {
  m_document = document;
  m_sheet = sheet;
  m_item = cell;
  m_shown = true;
  m_loadRequest.disconnect();
  // Each new item replaces the pending load, so moving quickly through several movies opens only
  // the last one. Returning false makes the timeout run once.
  m_loadRequest = Glib::signal_timeout().connect(
      [this] {
        DoSetPreviewItem();
        return false;
      },
      100);
  Redraw();
}

void SKVideoView::DoSetPreviewItem() {
  if (!m_shown) return;
  // Without a document or a cell the path is empty.
  const std::string path = m_document && m_item != kPreviewNoCell ? m_document->ItemPathToFile(m_item) : "";
  // The file is opened again only when the path differs or the player was closed. Otherwise the
  // loaded movie is kept, and if it is not playing it goes back to where playback last stopped.
  if (path != m_lastMoviePath || !m_player.IsOpen()) {
    if (!m_player.Open(path)) {
      // Nothing no decoder can read is shown: an empty area, no message.
      m_player.Close();
    } else {
      m_lastMoviePath = path;
      SKImageInfoPtr info;
      m_document->ItemImageInfoPtr(m_item, info, Prefs());
      if (info) {
        const KIVMovieTime start = MovieStartTime(RecordMovieTime(*info), RecordPosterTime(*info));
        // A scale of 0 or less counts as no start time, and the movie then stays where opening
        // left it.
        if (start.scale > 0) m_player.Seek(MovieTimeToNanoseconds(start));
      }
    }
  } else if (!m_player.Playing()) {
    m_player.Seek(m_lastPlaybackTime);
  }
  // Taking the position now keeps the first timer tick from treating the jump to the start time as
  // progress.
  m_lastProgressTime = m_player.Position();
  // Space pressed while the movie was still loading plays it now.
  if (m_playWhenLoaded && m_player.IsOpen()) m_player.Play();
  m_playWhenLoaded = false;
  m_cropTool->CropSettingsChanged();
  // The timer runs even when the open failed; its ticks then do nothing until a movie is open.
  StartProgressTimer();
  Redraw();
}

void SKVideoView::ClearMovieAndHide() {
  // This has to come before the player is closed, because it reads the position to remember.
  StopPlayingMovie();
  m_playWhenLoaded = false;
  m_loadRequest.disconnect();
  m_player.Close();
  // A load that still got through would stop at this flag.
  m_shown = false;
  StopProgressTimer();
  m_croppingRect->SetVisible(false);
}

void SKVideoView::StopPlayingMovie() {
  // The position is read before pausing: while playing it is the pipeline's own, while paused it
  // is the shown frame's. With no movie open the remembered time becomes 0.
  m_lastPlaybackTime = m_player.IsOpen() ? m_player.Position() : 0;
  if (m_player.Playing()) m_player.Pause();
}

void SKVideoView::Play() {
  if (m_player.IsOpen()) m_player.Play();
}

KIVMovieTime SKVideoView::CurrentTime() const {
  if (!m_player.IsOpen()) {
    // The zero time still carries the usual scale, so callers do not receive a time with an unset
    // scale.
    KIVMovieTime zero;
    zero.scale = kMovieTimeScale;
    return zero;
  }
  return MovieTimeFromNanoseconds(m_player.Position());
}

std::string SKVideoView::GetMovieTimeString() const {
  if (!m_player.IsOpen() || m_player.Failed()) return {};
  return MovieTimeCode(CurrentTime());
}

void SKVideoView::StartProgressTimer() {
  // Cutting the old timer first keeps a single one running, at about 30 ticks a second.
  StopProgressTimer();
  m_progressTimer = Glib::signal_timeout().connect([this] { return FireProgressTimer(); }, 33);
}

void SKVideoView::StopProgressTimer() { m_progressTimer.disconnect(); }

bool SKVideoView::FireProgressTimer() {
  // Returning true keeps the timer alive with no movie open; StopProgressTimer is what ends it.
  if (!m_player.IsOpen()) return true;
  // This runs on each tick, also while paused, since the frame after a seek or a step arrives
  // later and is picked up only here.
  bool changed = m_player.Poll();
  // A file taken away while it plays stops here.
  if (m_player.Playing() && !g_file_test(m_player.Path().c_str(), G_FILE_TEST_EXISTS)) {
    SKLog("SKVideoView: %s is gone", m_player.Path().c_str());
    StopPlayingMovie();
    changed = true;
  }
  // The position can move without a new frame, and the knob and the time code must follow it.
  const uint64_t now = m_player.Position();
  if (now != m_lastProgressTime) {
    m_lastProgressTime = now;
    changed = true;
  }
  if (m_cropTool->NeedsCropUpdate()) m_cropTool->Tick();
  if (changed) Redraw();
  return true;
}

// ---- Drawing ----

void SKVideoView::Draw(cairo_t* cr) {
  const MovieViewGeometry g = Geometry();
  // A new size places the box again.
  const MovieRect bounds = g.MovieBounds();
  // During a crop drag the box is left alone and the old bounds are kept, so the difference is
  // still seen, and the box placed again, at the first draw after the drag.
  if (!(bounds == m_lastMovieBounds) && !m_cropTool->Tool().InCropLoop()) {
    m_lastMovieBounds = bounds;
    m_cropTool->UpdateItemCrop();
  }
  const MovieRect movie = g.MovieBounds();
  cairo_save(cr);
  if (cairo_surface_t* frame = m_player.Frame(); frame && !movie.IsEmpty() && !m_player.Failed()) {
    const double fw = cairo_image_surface_get_width(frame), fh = cairo_image_surface_get_height(frame);
    // This inner save confines the clip and the scaling to the picture; the strip, the crop box
    // and the time code are drawn in the host's own coordinates.
    cairo_save(cr);
    cairo_rectangle(cr, movie.x, movie.y, movie.w, movie.h);
    cairo_clip(cr);
    cairo_translate(cr, movie.x, movie.y);
    // Maps frame pixels to the movie's rectangle: a 1920x1080 frame in a 960x540 rectangle is
    // scaled by 0.5 both ways.
    cairo_scale(cr, movie.w / fw, movie.h / fh);
    cairo_set_source_surface(cr, frame, 0, 0);
    // The filter belongs to the source pattern, so it is set after the source. At exactly one to
    // one, nearest keeps the pixels unblended.
    cairo_pattern_set_filter(cairo_get_source(cr), movie.w == fw && movie.h == fh ? CAIRO_FILTER_NEAREST
                                                                                  : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  if (m_player.IsOpen() && !m_player.Failed()) DrawController(cr, g.ControllerBounds());
  KIVRect2D frame;
  if (m_croppingRect->IsVisible() && g.CropFrame(&frame)) m_croppingRect->Draw(cr, frame);
  const std::string code = GetMovieTimeString();
  if (!code.empty() && !movie.IsEmpty()) {
    // White bold 14 point over the picture's top-left corner, with a dark edge.
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14);
    cairo_move_to(cr, movie.x + 6, movie.y + 18);
    cairo_text_path(cr, code.c_str());
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 2);
    // The path is kept for the fill that follows, which covers the inner half of the 2-wide stroke
    // and leaves a 1-wide edge around the letters.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void SKVideoView::DrawController(cairo_t* cr, const MovieRect& strip) {
  if (strip.IsEmpty()) return;
  const StripParts p = Parts(strip);
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.85);
  cairo_rectangle(cr, strip.x, strip.y, strip.w, strip.h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  const double cy = p.play.y + p.play.h / 2;
  if (m_player.Playing()) {
    cairo_rectangle(cr, p.play.x + 4, p.play.y + 3, 3, 10);
    cairo_rectangle(cr, p.play.x + 9, p.play.y + 3, 3, 10);
  } else {
    cairo_move_to(cr, p.play.x + 4, p.play.y + 3);
    cairo_line_to(cr, p.play.x + 13, cy);
    cairo_line_to(cr, p.play.x + 4, p.play.y + 13);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  // Step back and forward: a bar and a triangle each.
  cairo_rectangle(cr, p.back.x + 3, p.back.y + 4, 2, 8);
  cairo_move_to(cr, p.back.x + 13, p.back.y + 4);
  cairo_line_to(cr, p.back.x + 6, cy);
  cairo_line_to(cr, p.back.x + 13, p.back.y + 12);
  cairo_close_path(cr);
  cairo_rectangle(cr, p.forward.x + 11, p.forward.y + 4, 2, 8);
  cairo_move_to(cr, p.forward.x + 3, p.forward.y + 4);
  cairo_line_to(cr, p.forward.x + 10, cy);
  cairo_line_to(cr, p.forward.x + 3, p.forward.y + 12);
  cairo_close_path(cr);
  // One fill paints both step buttons, as their four shapes were gathered in a single path.
  cairo_fill(cr);
  // Scrubber: the track and the knob at the position.
  if (p.scrubber.w > 0) {
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_rectangle(cr, p.scrubber.x, cy - 1.5, p.scrubber.w, 3);
    cairo_fill(cr);
    const uint64_t duration = m_player.Duration();
    // An unknown duration of 0 leaves the knob at the left end, and a position past the end is
    // held at the right. At 5 s of 20 s f is 0.25, which is 57 along a scrubber 228 wide.
    const double f = duration ? std::min(1.0, double(m_player.Position()) / double(duration)) : 0;
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    // The fill of the track has cleared the path; otherwise the arc would be joined to it by a
    // line.
    cairo_arc(cr, p.scrubber.x + f * p.scrubber.w, cy, 4, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // Volume: a speaker, crossed out when muted.
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  cairo_rectangle(cr, p.volume.x + 2, p.volume.y + 6, 3, 4);
  cairo_move_to(cr, p.volume.x + 5, p.volume.y + 6);
  cairo_line_to(cr, p.volume.x + 9, p.volume.y + 3);
  cairo_line_to(cr, p.volume.x + 9, p.volume.y + 13);
  cairo_line_to(cr, p.volume.x + 5, p.volume.y + 10);
  cairo_close_path(cr);
  cairo_fill(cr);
  if (m_player.Muted()) {
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, p.volume.x + 10, p.volume.y + 5);
    cairo_line_to(cr, p.volume.x + 15, p.volume.y + 11);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void SKVideoView::Redraw() { m_host.queue_draw(); }

// ---- Input ----

bool SKVideoView::ControllerPress(double x, double y) {
  const MovieRect strip = Geometry().ControllerBounds();
  if (!strip.Contains(x, y) || !m_player.IsOpen()) return false;
  const StripParts p = Parts(strip);
  if (p.play.Contains(x, y)) TogglePlay();
  else if (p.back.Contains(x, y)) StepBackward();
  else if (p.forward.Contains(x, y)) StepForward();
  else if (p.volume.Contains(x, y)) m_player.SetMuted(!m_player.Muted());
  else if (p.scrubber.Contains(x, y) || (x >= p.scrubber.x && x < p.volume.x)) {
    // The gap to the right of the scrubber counts as scrubber too, so its end is easy to hit. The
    // press itself seeks at once through Motion, and the flag lets the following motion go on
    // seeking.
    m_scrubbing = true;
    Motion(x, y, true);
  }
  Redraw();
  // Any press on the strip is taken, even in the small gap left of the scrubber where it does
  // nothing.
  return true;
}

bool SKVideoView::ButtonPress(GdkEventButton* event, bool onWidget) {
  if (onWidget || !m_document || m_item == kPreviewNoCell) return false;
  const bool alt = event->state & GDK_MOD1_MASK;
  // The crop tool has the first say, so a press it takes never reaches the strip.
  if (m_cropTool->Press(event->x, event->y, alt)) return true;
  return ControllerPress(event->x, event->y);
}

bool SKVideoView::Motion(double x, double y, bool buttonDown) {
  if (buttonDown && m_cropTool->Tool().InCropLoop()) {
    m_cropTool->Tool().Drag(x, y, AppUtils::IsShiftKeyDown());
    return true;
  }
  // Once scrubbing has begun only x counts, so the pointer may leave the strip until the button is
  // released.
  if (buttonDown && m_scrubbing) {
    const StripParts p = Parts(Geometry().ControllerBounds());
    const uint64_t duration = m_player.Duration();
    if (duration && p.scrubber.w > 0) {
      // With the scrubber at 52 and 228 wide, x 166 gives 0.5, which is 30 s into a 60 s movie.
      // Positions beyond either end are held to 0 or 1.
      const double f = std::clamp((x - p.scrubber.x) / p.scrubber.w, 0.0, 1.0);
      m_player.Seek(uint64_t(f * double(duration)));
      Redraw();
    }
    return true;
  }
  return false;
}

bool SKVideoView::ButtonRelease(GdkEventButton* event, bool onWidget, bool doubleClick) {
  // Cleared on each release, wherever it lands, so that scrubbing cannot outlast the button.
  m_scrubbing = false;
  if (m_cropTool->Tool().InCropLoop()) m_cropTool->Tool().Release(event->x, event->y, event->state & GDK_SHIFT_MASK, onWidget);
  const bool ctrl = event->state & GDK_CONTROL_MASK;
  if (doubleClick && m_host.m_window && Geometry().DoubleClickCloses(event->x, event->y, onWidget, ctrl)) {
    m_host.m_window->PerformClose();
    return true;
  }
  return false;
}

bool SKVideoView::KeyPress(GdkEventKey* event) {
  // Keys are also accepted while a shown movie is still loading, so that Space can ask for
  // playback in advance.
  if (!m_player.IsOpen() && !m_shown) return false;
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = mods & GDK_CONTROL_MASK, alt = mods & GDK_MOD1_MASK;
  const guint key = event->keyval;
  const bool left = key == GDK_KEY_Left || key == GDK_KEY_KP_Left, right = key == GDK_KEY_Right || key == GDK_KEY_KP_Right;
  // Ctrl is tested before Alt, so Ctrl+Alt+arrow moves through the movie and only Alt without Ctrl
  // reaches the crop nudge below. Playback is stopped first, which also remembers the position.
  if (ctrl) {
    if (!left && !right) return false;
    StopPlayingMovie();
    if (!alt) right ? StepForward() : StepBackward();
    else MoveBy(right ? kMovieSmallMoveNs : -kMovieSmallMoveNs);
    return true;
  }
  if (alt) {
    const int arrow = left ? 0 : right ? 1 : key == GDK_KEY_Up ? 2 : key == GDK_KEY_Down ? 3 : -1;
    if (arrow < 0 || m_cropTool->Tool().CurrentTool() != 1 || !m_cropTool->Tool().ItemHasCrop()) return false;
    m_cropTool->Tool().Nudge(arrow, mods & GDK_SHIFT_MASK);
    return true;
  }
  // Held keys repeat presses without releases; the repeats go on to the window.
  const bool repeat = key == m_heldKey;
  // Recorded before the early return, so plain arrows, which are left to the window, count as held
  // too.
  m_heldKey = key;
  if (repeat || left || right) return false;
  switch (gdk_keyval_to_unicode(key)) {
    case ' ': TogglePlay(); return true;
    case ':': SetPosterFrame(); return true;
    case ';': GotoPosterFrame(); return true;
    case 's':
    case 'S': SaveFrameAs(); return true;
    default: return false;
  }
}

void SKVideoView::KeyRelease(GdkEventKey* event) {
  // Releasing some other key leaves the held one in place, so its repeats are still recognised.
  if (event->keyval == m_heldKey) m_heldKey = 0;
}

// ---- Commands ----

void SKVideoView::TogglePlay() {
  if (!m_player.IsOpen()) {
    // Only while the load is pending is the wish to play kept; a second press withdraws it.
    if (m_shown && m_loadRequest.connected()) m_playWhenLoaded = !m_playWhenLoaded;
    return;
  }
  // Stopping goes through StopPlayingMovie and not a bare pause, so the position is remembered.
  if (m_player.Playing()) StopPlayingMovie();
  else m_player.Play();
  Redraw();
}

void SKVideoView::StepForward() {
  m_player.StepForward();
  Redraw();
}

void SKVideoView::StepBackward() {
  m_player.StepBackward();
  Redraw();
}

void SKVideoView::MoveBy(int64_t ns) {
  if (!m_player.IsOpen()) return;
  m_player.Seek(MovieMovedPosition(m_player.Position(), ns, m_player.Duration()));
  Redraw();
}

void SKVideoView::SetPosterFrame() {
  if (!m_document || m_item == kPreviewNoCell) return;
  SKImageInfoPtr info;
  m_document->ItemImageInfoPtr(m_item, info, Prefs());
  if (!info) return;
  const KIVMovieTime now = CurrentTime();
  // Both accessors give access to the record itself, so these assignments change it in place
  // before it is saved.
  RecordMovieTime(*info) = now;
  RecordPosterTime(*info) = now;
  const int status = KIVSaveImagePrefs(Prefs(), info.get(), true);
  // A failed save is only logged: the record in memory keeps the new times and the views are still
  // updated.
  if (status != 0) SKLog("SKVideoView: the poster frame of %s was not saved (%d)", m_lastMoviePath.c_str(), status);
  ItemUpdated();
}

void SKVideoView::GotoPosterFrame() {
  if (!m_document || m_item == kPreviewNoCell || !m_player.IsOpen()) return;
  SKImageInfoPtr info;
  m_document->ItemImageInfoPtr(m_item, info, Prefs());
  if (!info) return;
  StopPlayingMovie();
  m_player.Seek(MovieTimeToNanoseconds(MoviePosterTarget(RecordMovieTime(*info), RecordPosterTime(*info))));
  Redraw();
}

void SKVideoView::SaveFrameAs() {
  if (!m_document || m_item == kPreviewNoCell) return;
  // Stopping first fixes the time, so the one read next belongs to the frame being saved.
  StopPlayingMovie();
  const KIVMovieTime shown = CurrentTime();
  // The frame's time is handed over before the save command starts, as that call receives only the
  // sheet and the cell.
  SetSaveAsMovieFrame(m_document, long(m_item), shown.value, shown.scale);
  GetContactSheetCommandServices().SavePhotosAs(m_sheet, m_item);
  if (auto* top = dynamic_cast<Gtk::Window*>(m_host.get_toplevel())) top->present();
}

void SKVideoView::AddContextMenuItems(Gtk::Menu& menu) {
  // Only a loaded movie that is not playing has a frame to keep or to go to.
  const bool enabled = m_player.IsOpen() && !m_player.Playing();
  for (const auto& [title, action] : {std::pair<const char*, void (SKVideoView::*)()>{"Set as Poster Frame", &SKVideoView::SetPosterFrame},
                                      {"Go to Poster Frame", &SKVideoView::GotoPosterFrame}}) {
    auto* item = Gtk::manage(new Gtk::MenuItem(title, false));
    // A C++17 lambda cannot capture a structured binding, hence the copy. The handler holds a
    // plain this, so the view must outlive the menu.
    auto fn = action;
    item->signal_activate().connect([this, fn] { (this->*fn)(); });
    item->set_sensitive(enabled);
    menu.append(*item);
  }
}

// ---- Crop host ----

bool SKVideoView::HaveItem() { return m_document && m_item != kPreviewNoCell; }

bool SKVideoView::ReadCrop(KIVNormalizedCrop* crop) {
  return HaveItem() && m_document->ItemNormalizedCrop(m_item, true, Prefs(), crop);
}

bool SKVideoView::StoreCrop(const KIVNormalizedCrop& crop, bool writeThrough) {
  // Storing asks more than reading does: a cell that is no longer in the document is refused.
  if (!HaveItem() || !m_document->ContainsDocumentCell(m_item)) return false;
  return m_document->SetItemNormalizedCrop(m_item, true, Prefs(), &crop, writeThrough);
}

uint32_t SKVideoView::Capabilities() { return HaveItem() ? m_document->ItemCapabilities(m_item, true) : 0; }

bool SKVideoView::ImageRect(KIVRect2D* rect, int* rotation) {
  // The rotation is written only once the rectangle was obtained; on false the caller must not use
  // it.
  if (!HaveItem() || !Geometry().CropFrame(rect)) return false;
  *rotation = m_document->ItemRotation(m_item, Prefs());
  return true;
}

bool SKVideoView::HaveWindow() { return m_host.m_window != nullptr; }

CropSettings SKVideoView::GetCropParameters() {
  return m_host.m_window ? m_host.m_window->CropParameters() : CropSettings();
}

void SKVideoView::SetCropParameters(const CropSettings& settings) {
  if (m_host.m_window) m_host.m_window->SetCropParameters(settings);
}

void SKVideoView::SetModalToolMode(bool on) {
  if (m_host.m_window) m_host.m_window->SetModalToolMode(on);
}

void SKVideoView::SetBusy(bool busy) { AppUtils::SetBusy(busy); }

void SKVideoView::SetPrecaching(bool on) {
  // Checked first so that switching precaching does not ask for a cache when there is none.
  if (!SKCache::CacheExists()) return;
  if (on) SKCache::GetCache()->EnablePrecaching();
  else SKCache::GetCache()->DisablePrecaching();
}

// Called by the crop tool through its host interface and by SetPosterFrame, to refresh the
// document's item, the window's controls and the picture.
void SKVideoView::ItemUpdated() {
  if (HaveItem()) m_document->MessageUpdateItem(m_item, 0);
  if (m_host.m_window) m_host.m_window->UpdatePreviewControls();
  Redraw();
}

void SKVideoView::OpenCropSettings() {
  if (m_host.m_window) m_host.m_window->OpenCropSettings();
}
