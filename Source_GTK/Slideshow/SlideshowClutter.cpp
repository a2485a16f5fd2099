/*
 * Runs a slide show on a Clutter stage inside a full-screen GTK window. SlideshowImpl owns the
 * widgets, while SlideshowCore decides what happens next: run() spins a nested main loop in which
 * a timer, key releases and fade timelines call into the core, and the core calls back through
 * SlideshowStageOps to load a photo, set the caption, fade or quit. GlobalInit has to succeed
 * before an engine is handed out, and init() before run(). g_running points at the show in its
 * loop, so that AbortRunningSlideshow can reach it from outside.
 */
#include "Source_GTK/Slideshow/SlideshowClutter.h"

#include <clutter-gtk/clutter-gtk.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sched.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <set>

#include "Cache/SKCache.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "KIV/CColorManagement.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Slideshow/SlideshowBitmap.h"
#include "Slideshow/SlideshowCore.h"
#include "Slideshow/SlideshowSettings.h"

namespace {

// Used with SCHED_RR, whose priorities on Linux go from 1 to 99. The system may refuse it to an
// ordinary process.
constexpr int kShowPriority = 26;
// Height in pixels of the strip below photo and caption. image_area(), Layout() and
// UpdateTextLayout() each subtract it and must go on agreeing.
constexpr int kBarHeight = 4;
// Stays true once set: GlobalDone does not reset it, so Clutter is initialised once per process.
bool g_clutterReady = false;
// Does not own the show. Set around the main loop in run() and null otherwise.
class SlideshowImpl* g_running = nullptr;

// Reads red from bits 24 to 31, green from 16 to 23 and blue from 0 to 7, skips bits 8 to 15 and
// forces full alpha. For example 0xC0800040 becomes red 192, green 128, blue 64.
ClutterColor Opaque(uint32_t packed) {
  return ClutterColor{static_cast<guint8>(packed >> 24), static_cast<guint8>((packed >> 16) & 0xff),
                      static_cast<guint8>(packed & 0xff), 255};
}

class SlideshowImpl : public Slideshow, public SlideshowStageOps {
 public:
  // The core receives *this while the members declared after it, such as the window and timelines,
  // are still uninitialised. Its constructor may keep the reference but must not call a stage
  // operation. Data and parameters are references too and must outlive the show.
  SlideshowImpl(SlideshowData& data, SlideshowParams& params)
      : m_params(params),
        m_core(data, params, *this, &GetTimeSeconds, &AppUtils::IsCapsLockDown,
               StoredAccessibilitySetting(CPreferences::GetPreferences(),
                                          &AccessibilitySettings::singleKeyShortcutsAreColorClassCentric)) {}

  ~SlideshowImpl() override {
    // run() clears this on its normal path; the test covers a show destroyed after an exception
    // cut that path short.
    if (g_running == this) g_running = nullptr;
    // Zero when OnTimer ended the timer itself. Removing a source that is already gone makes GLib
    // complain.
    if (m_timer) g_source_remove(m_timer);
    // Either may be null if init() gave up early. The handlers carry this object as their data, so
    // they are cut before the reference is dropped.
    for (ClutterTimeline* t : {m_fadeIn, m_fadeOut}) {
      if (!t) continue;
      clutter_timeline_stop(t);
      g_signal_handlers_disconnect_by_data(t, this);
      g_object_unref(t);
    }
    // Cut before the window goes, so that nothing the stage emits while being torn down reaches a
    // half-destroyed object.
    if (m_stage) g_signal_handlers_disconnect_by_data(m_stage, this);
    if (m_window) {
      g_signal_handlers_disconnect_by_data(m_window, this);
      // Takes the embed, the stage and its actors along, which is why none of them is released
      // separately.
      gtk_widget_destroy(m_window);
    }
  }

  // Builds the window and stage, measures the caption and prepares the fades. On false the window
  // made so far stays for the destructor.
  bool init() override {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), "Slide Show");
    GtkWidget* embed = gtk_clutter_embed_new();
    gtk_container_add(GTK_CONTAINER(m_window), embed);
    m_stage = gtk_clutter_embed_get_stage(GTK_CLUTTER_EMBED(embed));
    if (!m_stage) return false;
    const ClutterColor fade = Opaque(m_params.fade_color());
    const ClutterColor font = Opaque(m_params.font_color());
    // Going down, a key is only noted together with Control; it acts when released.
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(&SlideshowImpl::OnKeyDown), this);
    g_signal_connect(m_window, "key-release-event", G_CALLBACK(&SlideshowImpl::OnKey), this);
    // Losing the focus ends the show as if the user had stopped it.
    g_signal_connect(m_stage, "deactivate", G_CALLBACK(&SlideshowImpl::OnDeactivate), this);
    g_signal_connect(m_stage, "notify::allocation", G_CALLBACK(&SlideshowImpl::OnResize), this);
    // A minimum size, which still matters once the F key has left full screen.
    gtk_widget_set_size_request(m_window, 600, 400);
    // Cover the monitor also where no window manager honours full screen.
    GdkDisplay* display = gdk_display_get_default();
    // There may be no primary monitor; the first one listed then serves.
    if (GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr) {
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      gtk_window_set_default_size(GTK_WINDOW(m_window), area.width, area.height);
      gtk_window_move(GTK_WINDOW(m_window), area.x, area.y);
    } else if (display && gdk_display_get_n_monitors(display) > 0) {
      GdkRectangle area;
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, 0), &area);
      gtk_window_set_default_size(GTK_WINDOW(m_window), area.width, area.height);
      gtk_window_move(GTK_WINDOW(m_window), area.x, area.y);
    }
    clutter_actor_set_background_color(m_stage, &fade);

    m_box = clutter_actor_new();
    clutter_actor_set_layout_manager(m_box, clutter_bin_layout_new(CLUTTER_BIN_ALIGNMENT_CENTER,
                                                                   CLUTTER_BIN_ALIGNMENT_CENTER));
    clutter_actor_add_child(m_stage, m_box);
    m_texture = clutter_actor_new();
    // Invisible until the core raises the opacity, so no unfinished picture shows.
    clutter_actor_set_opacity(m_texture, 0);
    clutter_actor_add_child(m_box, m_texture);

    char description[256];
    // Family first, then Sans as the fallback for a missing family, then the size: "Arial, Sans
    // 16". A very long name is cut to fit the buffer.
    std::snprintf(description, sizeof description, "%s, Sans %d", m_params.font_name().c_str(), m_params.font_size());
    m_label = clutter_text_new_full(description, "", &font);
    clutter_text_set_line_alignment(CLUTTER_TEXT(m_label), PANGO_ALIGN_CENTER);
    clutter_text_set_line_wrap(CLUTTER_TEXT(m_label), TRUE);
    clutter_text_set_line_wrap_mode(CLUTTER_TEXT(m_label), PANGO_WRAP_WORD);
    // Captions can contain & or <, which must appear as typed instead of being parsed as markup.
    clutter_text_set_use_markup(CLUTTER_TEXT(m_label), FALSE);
    clutter_text_set_editable(CLUTTER_TEXT(m_label), FALSE);
    clutter_actor_set_opacity(m_label, 0);
    clutter_actor_add_child(m_stage, m_label);
    // A sample with high and deep characters gives the height of one line: 20 pixels and three
    // lines reserve 60. This has to precede Layout(), which divides the stage by m_textHeight.
    // Without captions it stays 0 and the photo gets that room.
    if (m_params.render_text()) {
      clutter_text_set_text(CLUTTER_TEXT(m_label), "QWISZOfjpqt0123456789%&()@#$/|\\{}[]");
      int w = 0, h = 0;
      pango_layout_get_pixel_size(clutter_text_get_layout(CLUTTER_TEXT(m_label)), &w, &h);
      m_textHeight = h * m_params.num_lines();
      clutter_text_set_text(CLUTTER_TEXT(m_label), "");
    }
    m_bar = clutter_actor_new();
    // The same colour as the stage background, so the strip looks like part of it.
    clutter_actor_set_background_color(m_bar, &fade);
    clutter_actor_add_child(m_stage, m_bar);

    // The length is unsigned milliseconds. Without the lower limit of 1 a negative speed would
    // turn into a fade of many days.
    m_fadeIn = clutter_timeline_new(static_cast<guint>(std::max(1, m_params.fade_speed())));
    m_fadeOut = clutter_timeline_new(static_cast<guint>(std::max(1, m_params.fade_speed())));
    g_signal_connect(m_fadeIn, "new-frame", G_CALLBACK(&SlideshowImpl::OnFadeInFrame), this);
    g_signal_connect(m_fadeOut, "new-frame", G_CALLBACK(&SlideshowImpl::OnFadeOutFrame), this);
    g_signal_connect(m_fadeIn, "completed", G_CALLBACK(&SlideshowImpl::OnCompleted), this);
    g_signal_connect(m_fadeOut, "completed", G_CALLBACK(&SlideshowImpl::OnCompleted), this);

    gtk_widget_show_all(m_window);
    gtk_window_fullscreen(GTK_WINDOW(m_window));
    gtk_window_present(GTK_WINDOW(m_window));
    gtk_widget_grab_focus(embed);
    // Called by hand once, so that the stage size is known before run() starts the core; later
    // changes arrive through OnResize.
    Layout();
    // Works only now, since the GDK window does not exist until the widget has been shown.
    HideCursor(true);
    return true;
  }

  // Blocks until quit() ends the nested loop. If begin() refuses, no loop is started and the call
  // returns at once.
  void run() override {
    SKCache* cache = SKCache::GetCache();
    if (cache) cache->DisablePrecaching();
    try {
      if (m_core.begin()) {
        const SlideshowThreadScheduling saved = GetSlideshowThreadScheduling();
        // Changes the calling thread, so the old policy and priority are read first and put back
        // after the loop. The result is not tested: if refused, the show runs with the scheduling
        // it had.
        SetSlideshowThreadScheduling(SlideshowThreadScheduling{SCHED_RR, kShowPriority});
        g_running = this;
        // A 10 ms poll rather than a free-running idle: at real-time priority an idle
        // would starve the cache workers that deliver the next photo.
        m_timer = g_timeout_add(10, &SlideshowImpl::OnTimer, this);
        // The timer already exists but cannot fire before the loop runs, so its first tick finds
        // m_loop set.
        m_loop = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(m_loop);
        g_main_loop_unref(m_loop);
        m_loop = nullptr;
        g_running = nullptr;
        SetSlideshowThreadScheduling(saved);
        // Leaves the whole process in the "C" locale, where printf and strtod use a point as
        // decimal sign, whatever was set before.
        std::setlocale(LC_ALL, "C");
      }
    } catch (...) {
      SKLog("SlideshowImpl::run() Unexpected exception in SlideshowImpl::run");
    }
    // Placed after the catch, so precaching comes back also when begin() refused or an exception
    // was swallowed.
    if (cache) cache->EnablePrecaching();
  }

  void Abort() { m_core.on_user_abort(); }

  // ---- SlideshowStageOps ----
  bool load_texture() override {
    // Refers to the bitmap the core holds; without one there is nothing to load and the old
    // content stays.
    const KIVBitmapBasePtr& bitmap = m_core.current_bitmap();
    if (!m_texture || !bitmap) return false;
    std::vector<uint8_t> rgba = SlideshowBitmapToRGBA(*bitmap);
    if (rgba.empty()) {
      SKLog("SlideshowImpl::load_texture(): kiv_bitmap_to_rgba() returned NULL");
      return false;
    }
    // Photo and caption are hidden before the content changes, or the new photo would flash up at
    // the opacity of the old one.
    if (clutter_actor_get_opacity(m_texture) != 0) set_opacity(0);
    ClutterContent* image = clutter_image_new();
    GError* error = nullptr;
    // Rows are packed without padding: a photo 100 pixels wide has 400 bytes per row. Clutter
    // takes the pixels over during the call, so the vector may go afterwards.
    const gboolean ok = clutter_image_set_data(CLUTTER_IMAGE(image), rgba.data(), COGL_PIXEL_FORMAT_RGBA_8888,
                                               static_cast<guint>(bitmap->width), static_cast<guint>(bitmap->height),
                                               static_cast<guint>(bitmap->width * 4), &error);
    if (error) {
      SKLog("SlideshowImpl::load_texture() %s", error->message);
      g_error_free(error);
    }
    // The size is stored only on success, so FitTexture() keeps working with the size of the
    // picture really shown.
    if (ok) {
      clutter_actor_set_content(m_texture, image);
      m_bitmapW = bitmap->width;
      m_bitmapH = bitmap->height;
      FitTexture();
    }
    // The actor holds its own reference. After a failure this one is the last, and the image is
    // freed.
    g_object_unref(image);
    return ok;
  }
  void set_caption(const std::string& text) override {
    clutter_actor_hide(m_label);
    clutter_text_set_text(CLUTTER_TEXT(m_label), text.c_str());
    // Must follow the new text, because the height and position of the label depend on how the
    // text wraps.
    UpdateTextLayout();
    clutter_actor_show(m_label);
  }
  void set_opacity(int opacity) override {
    // Expects 0 to 255; the cast wraps, so 256 would come out as 0, invisible.
    clutter_actor_set_opacity(m_texture, static_cast<guint8>(opacity));
    // Without captions the label keeps the opacity 0 it got in init().
    if (m_params.render_text()) clutter_actor_set_opacity(m_label, static_cast<guint8>(opacity));
  }
  void start_fade_in() override { clutter_timeline_start(m_fadeIn); }
  void start_fade_out() override { clutter_timeline_start(m_fadeOut); }
  bool is_transition_playing() override {
    return clutter_timeline_is_playing(m_fadeIn) || clutter_timeline_is_playing(m_fadeOut);
  }
  void stop_timelines() override {
    // Stopping rewinds a timeline without sending "completed", so a fade cut short does not reach
    // on_transition_completed().
    clutter_timeline_stop(m_fadeIn);
    clutter_timeline_stop(m_fadeOut);
  }
  void quit() override {
    HideCursor(false);
    // Only asks the loop to end; run() does the restoring afterwards. The loop is null if the core
    // quits before it was made.
    if (m_loop) g_main_loop_quit(m_loop);
  }
  // The room above caption and bar. A stage of 1920 by 1080 with 60 pixels of text gives 1920 by
  // 1016; the height never falls below 1.
  void image_area(int* width, int* height) override {
    *width = m_stageW;
    *height = std::max(1, m_stageH - (m_textHeight + kBarHeight));
  }
  // Asks for the profile at the middle of the stage: at position 0,0 with 1920 by 1080 that is the
  // point 960,540. Gives 0 when there is no colour management.
  int display_profile_id() override {
    gfloat x = 0, y = 0;
    clutter_actor_get_position(m_stage, &x, &y);
    CColorManagement* cm = CColorManagement::GetColorManagement();
    return cm ? static_cast<int>(cm->ProfileIDFromPoint(static_cast<int32_t>(x + m_stageW * 0.5),
                                                        static_cast<int32_t>(y + m_stageH * 0.5)))
              : 0;
  }

 private:
  static gboolean OnTimer(gpointer self) {
    auto* impl = static_cast<SlideshowImpl*>(self);
    if (impl->m_core.on_idle()) return G_SOURCE_CONTINUE;
    // Returning G_SOURCE_REMOVE destroys the source, so its number is forgotten first and the
    // destructor does not remove it again.
    impl->m_timer = 0;
    return G_SOURCE_REMOVE;
  }
  // Keys are taken from the GTK window, whose events carry the modifiers (the
  // embedded stage sees each release twice and without them).
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* impl = static_cast<SlideshowImpl*>(self);
    const unsigned keyval = event->keyval;
    // Control counts when it was held as the key went down: it may be let go first,
    // and its own release must not make the other key forget it.
    const bool control = (event->state & GDK_CONTROL_MASK) != 0 || impl->m_pressedWithControl.count(keyval) != 0;
    // Used up by this release, so the next press of the key is judged afresh.
    impl->m_pressedWithControl.erase(keyval);
    if (impl->m_logging) SKLog("SlideshowImpl::on_key_event() 0x%x", keyval);
    impl->m_core.on_key_event(keyval, control);
    // The core has seen the key already; the window mode is switched in addition. m_fullscreen
    // records what was last asked for, not what the window manager did.
    if (keyval == 'f' || keyval == 'F') {
      impl->m_fullscreen = !impl->m_fullscreen;
      if (impl->m_fullscreen)
        gtk_window_fullscreen(GTK_WINDOW(impl->m_window));
      else
        gtk_window_unfullscreen(GTK_WINDOW(impl->m_window));
    }
    // Ends the handling here, so the event does not go on to the embedded stage as well.
    return TRUE;
  }
  static gboolean OnKeyDown(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* impl = static_cast<SlideshowImpl*>(self);
    // A press without Control also removes an old entry, which could remain if the release went to
    // another window.
    if (event->state & GDK_CONTROL_MASK)
      impl->m_pressedWithControl.insert(event->keyval);
    else
      impl->m_pressedWithControl.erase(event->keyval);
    return TRUE;
  }
  static void OnDeactivate(ClutterActor*, gpointer self) { static_cast<SlideshowImpl*>(self)->m_core.on_user_abort(); }
  static void OnResize(GObject*, GParamSpec*, gpointer self) { static_cast<SlideshowImpl*>(self)->Layout(); }
  static void OnFadeInFrame(ClutterTimeline* t, gint, gpointer self) {
    // Hands over the progress as a fraction, so the core need not know the length of the fade.
    static_cast<SlideshowImpl*>(self)->m_core.on_fade_in_frame(clutter_timeline_get_progress(t));
  }
  static void OnFadeOutFrame(ClutterTimeline* t, gint, gpointer self) {
    static_cast<SlideshowImpl*>(self)->m_core.on_fade_out_frame(clutter_timeline_get_progress(t));
  }
  static void OnCompleted(ClutterTimeline*, gpointer self) { static_cast<SlideshowImpl*>(self)->m_core.on_transition_completed(); }

  // Splits the stage from top to bottom into photo, caption and bar. With 1920 by 1080 and 60
  // pixels of text, the box is 1016 high and the bar starts at 1076. The stored stage size comes
  // first, since the two calls at the end read it.
  void Layout() {
    gfloat w = 0, h = 0;
    clutter_actor_get_size(m_stage, &w, &h);
    m_stageW = static_cast<int>(w);
    m_stageH = static_cast<int>(h);
    clutter_actor_set_size(m_bar, w, kBarHeight);
    clutter_actor_set_position(m_bar, 0, h - kBarHeight);
    clutter_actor_set_position(m_box, 0, 0);
    clutter_actor_set_size(m_box, w, std::max<gfloat>(1, h - kBarHeight - m_textHeight));
    UpdateTextLayout();
    FitTexture();
  }
  void UpdateTextLayout() {
    if (!m_label) return;
    // The label first gets the full stage size, so that the text wraps at the full width before
    // its height is measured.
    clutter_actor_set_size(m_label, m_stageW, m_stageH);
    int lw = 0, lh = 0;
    pango_layout_get_pixel_size(clutter_text_get_layout(CLUTTER_TEXT(m_label)), &lw, &lh);
    // Longer captions are cut to the reserved lines: 80 pixels of text with 60 reserved give 60. A
    // single line of 20 stays 20 and sits directly above the bar.
    lh = std::min(lh, m_textHeight);
    clutter_actor_set_size(m_label, m_stageW, lh);
    clutter_actor_set_position(m_label, 0, m_stageH - lh - kBarHeight);
  }
  // Shrinks the photo to the stage, never enlarging it.
  void FitTexture() {
    // Layout() runs before the first photo is loaded, when there is no size to divide by.
    if (!m_texture || m_bitmapW <= 0 || m_bitmapH <= 0) return;
    const double W = m_stageW, H = m_stageH;
    // The width decides first, then the height if the result is still too tall. A photo of 4000 by
    // 3000 on 1920 by 1080 starts at 0.48, which makes it 1440 high, so 0.36 is used: 1440 by
    // 1080.
    double s = m_bitmapW > W ? W / m_bitmapW : 1.0;
    if (static_cast<int>(m_bitmapH * s) > H) s = H / m_bitmapH;
    clutter_actor_set_size(m_texture, static_cast<gfloat>(m_bitmapW * s), static_cast<gfloat>(m_bitmapH * s));
  }
  void HideCursor(bool hide) {
    GdkWindow* window = m_window ? gtk_widget_get_window(m_window) : nullptr;
    if (!window) return;
    // A null cursor brings back the inherited one. The window keeps its own reference, so the one
    // made here is released.
    GdkCursor* cursor = hide ? gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR) : nullptr;
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
  }

  SlideshowParams& m_params;
  SlideshowCore m_core;
  GtkWidget* m_window = nullptr;
  ClutterActor* m_stage = nullptr;
  ClutterActor* m_box = nullptr;
  ClutterActor* m_texture = nullptr;
  ClutterActor* m_label = nullptr;
  ClutterActor* m_bar = nullptr;
  ClutterTimeline* m_fadeIn = nullptr;
  ClutterTimeline* m_fadeOut = nullptr;
  GMainLoop* m_loop = nullptr;
  guint m_timer = 0;
  int m_textHeight = 0;
  int m_stageW = 0, m_stageH = 0;
  int m_bitmapW = 0, m_bitmapH = 0;
  bool m_fullscreen = true;
  // Key values that went down with Control held, waiting for their release.
  std::set<unsigned> m_pressedWithControl;
  bool m_logging = SKLogIsActiveFor(SKDebug::SLIDESHOW_LOGGING);
};

// The caller owns the new object.
Slideshow* MakeSlideshow(SlideshowData* data, SlideshowParams* params) { return new SlideshowImpl(*data, *params); }

bool GlobalInit() {
  if (!g_clutterReady) {
    // Fails before sleep is held off, so a failed start leaves nothing for GlobalDone to undo.
    if (gtk_clutter_init(nullptr, nullptr) != CLUTTER_INIT_SUCCESS) return false;
    g_clutterReady = true;
  }
  // No font hinting on the stage.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  clutter_backend_set_font_options(clutter_get_default_backend(), options);
  cairo_font_options_destroy(options);
  AppUtils::SetSlideShowSleepAssertions(true);
  return true;
}

// Undoes only the hold on sleep; the Clutter library stays initialised for the next show.
void GlobalDone() { AppUtils::SetSlideShowSleepAssertions(false); }

// Without a scene graph there is no engine.
Slideshow* MakeSlideshowIfReady(SlideshowData* data, SlideshowParams* params) {
  return g_clutterReady ? MakeSlideshow(data, params) : nullptr;
}

}  // namespace

SlideshowThreadScheduling GetSlideshowThreadScheduling() {
  SlideshowThreadScheduling s;
  sched_param param{};
  // If the query fails the priority remains 0, the value ordinary Linux scheduling expects.
  if (pthread_getschedparam(pthread_self(), &s.policy, &param) == 0) s.priority = param.sched_priority;
  return s;
}

int SetSlideshowThreadScheduling(const SlideshowThreadScheduling& s) {
  sched_param param{};
  param.sched_priority = s.priority;
  // Policy and priority are set together because they depend on each other: SCHED_RR needs at
  // least 1, ordinary scheduling needs 0.
  if (pthread_setschedparam(pthread_self(), s.policy, &param) != 0) {
    std::fputs("Failed to change priority.\n", stderr);
    return -1;
  }
  return 0;
}

void AbortRunningSlideshow() {
  // Without a running show this does nothing. Otherwise it takes the same way as a stop by the
  // user, so run() still restores everything.
  if (g_running) g_running->Abort();
}

const SlideshowEngine& ClutterSlideshowEngine() {
  // One table for the whole process, built at the first call, so the reference stays valid.
  static const SlideshowEngine engine{&GlobalInit, &GlobalDone, &MakeSlideshowIfReady};
  return engine;
}
