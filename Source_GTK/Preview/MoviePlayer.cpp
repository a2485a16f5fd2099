/*
 * Plays a local movie through a GStreamer playbin and keeps the current picture as a cairo
 * surface. GStreamer's streaming threads leave their newest sample in Shared, a one-place mailbox
 * under a lock; the rest of the player's state is changed by its own methods without a lock. Open
 * starts loading and returns before there is a picture. The owner must then call Poll repeatedly:
 * it reads the bus, notices errors, the end and a slow opening, copies the waiting sample into the
 * surface and sends seeks that had to wait.
 */
#include "Source_GTK/Preview/MoviePlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Foundation/SKLog.h"

namespace {

std::string& AudioSinkName() {
  static std::string name;
  return name;
}

// jpegdec hands 4:2:2 and 4:4:4 Motion JPEG on as I420, halving the colour
// resolution (smeared colour edges); libav's decoder keeps the file's sampling.
// Without gstreamer1.0-libav jpegdec stays.
void PreferFullChromaJPEGDecoder() {
  GstElementFactory* libav = gst_element_factory_find("avdec_mjpeg");
  if (!libav) return;
  // Decoders are picked by rank, highest first, so libav's must end up above jpegdec's: with
  // jpegdec at the primary rank of 256, libav gets 257.
  guint rank = GST_RANK_PRIMARY;
  if (GstElementFactory* jpegdec = gst_element_factory_find("jpegdec")) {
    rank = std::max<guint>(rank, gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(jpegdec)));
    gst_object_unref(jpegdec);
  }
  gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(libav), rank + 1);
  gst_object_unref(libav);
}

bool GStreamerReady() {
  // The initialisation runs once, and a second thread arriving meanwhile waits for its result. A
  // failure is remembered too, so later opens fail at once.
  static const bool ready = [] {
    GError* error = nullptr;
    const bool ok = gst_init_check(nullptr, nullptr, &error);
    if (!ok) SKLog("MoviePlayer: GStreamer is not available: %s", error ? error->message : "");
    if (error) g_error_free(error);
    if (ok) PreferFullChromaJPEGDecoder();
    return ok;
  }();
  return ready;
}

}  // namespace

// Holds at most one sample. If three frames arrive between two polls, the first two are released
// by Keep and Take returns the third. The appsink callbacks own a shared pointer of their own, so
// the mailbox lives as long as they can still run.
struct MoviePlayer::Shared {
  std::mutex lock;
  GstSample* newest = nullptr;  // guarded by lock
  ~Shared() {
    if (newest) gst_sample_unref(newest);
  }
  // Takes over the caller's reference. A null sample, which a pull gives at the end of the stream,
  // leaves the kept one in place.
  void Keep(GstSample* sample) {
    if (!sample) return;
    std::lock_guard<std::mutex> guard(lock);
    if (newest) gst_sample_unref(newest);
    newest = sample;
  }
  // The reference passes to the caller, who must release it; null means nothing new has arrived.
  GstSample* Take() {
    std::lock_guard<std::mutex> guard(lock);
    GstSample* s = newest;
    newest = nullptr;
    return s;
  }
};

namespace {

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
  static_cast<std::shared_ptr<MoviePlayer::Shared>*>(data)->get()->Keep(gst_app_sink_pull_sample(sink));
  return GST_FLOW_OK;
}

GstFlowReturn OnNewPreroll(GstAppSink* sink, gpointer data) {
  static_cast<std::shared_ptr<MoviePlayer::Shared>*>(data)->get()->Keep(gst_app_sink_pull_preroll(sink));
  return GST_FLOW_OK;
}

void DeleteShared(gpointer data) { delete static_cast<std::shared_ptr<MoviePlayer::Shared>*>(data); }

// Only the local file we were given is read.
void OnSourceSetup(GstElement*, GstElement* source, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(source);
  const char* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
  if (std::strcmp(name, "filesrc") == 0) return;
  SKLog("MoviePlayer: a %s source was refused", name);
  g_object_set(source, "location", "", nullptr);
  GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED, "only local files are played");
  // The refusal travels over the bus like other pipeline errors, so Poll marks the movie as
  // failed. The message copies the error, which is why it is freed here.
  gst_element_post_message(source, gst_message_new_error(GST_OBJECT(source), error, "source refused"));
  g_error_free(error);
}

}  // namespace

void MoviePlayer::SetAudioSinkName(const std::string& name) { AudioSinkName() = name; }

void MoviePlayer::PrepareInBackground() {
  // Later calls do nothing. An Open that comes while the thread is still at work waits for the
  // initialisation in GStreamerReady, but not for the plugins to load.
  static std::once_flag once;
  std::call_once(once, [] {
    std::thread([] {
      if (!GStreamerReady()) return;
      // Loading the demuxers and decoders takes about a second.
      for (const char* name : {"coreelements", "typefindfunctions", "playback", "app", "isomp4", "libav", "jpeg",
                               "videoconvertscale", "autodetect"})
        if (GstPlugin* plugin = gst_plugin_load_by_name(name)) gst_object_unref(plugin);
    }).detach();
  });
}

MoviePlayer::MoviePlayer() = default;

MoviePlayer::~MoviePlayer() { Close(); }

// Returns false when no pipeline could be built, for instance for a relative path, which has no
// URI. True means that loading has begun: a missing or damaged file shows up later, through Poll.
bool MoviePlayer::Open(const std::string& path) {
  Close();
  if (path.empty() || !GStreamerReady()) return false;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    SKLog("MoviePlayer: no URI for %s: %s", path.c_str(), error ? error->message : "");
    if (error) g_error_free(error);
    return false;
  }
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!playbin || !sink) {
    if (playbin) gst_object_unref(playbin);
    if (sink) gst_object_unref(sink);
    g_free(uri);
    SKLog("MoviePlayer: playbin or appsink is missing");
    return false;
  }
  // BGRx has the byte layout of cairo's RGB24 on a little-endian machine, so TakeSample can copy
  // whole rows. One buffer with drop keeps a slow reader from holding up the pipeline, and sync
  // hands frames out at their time on the clock.
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
  g_object_set(sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, nullptr);
  gst_caps_unref(caps);
  m_shared = std::make_shared<Shared>();
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = OnNewSample;
  callbacks.new_preroll = OnNewPreroll;
  // The callbacks get a heap copy of the shared pointer, which DeleteShared frees when the sink
  // lets go of them.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<Shared>(m_shared), DeleteShared);
  // The playbin takes ownership of the sink here, so from now on releasing the playbin is enough.
  g_object_set(playbin, "uri", uri, "video-sink", sink, nullptr);
  g_free(uri);
  // A phone's upright movie is stored on its side with the turn in the track's
  // matrix, which the demuxer hands on as the stream's orientation tag.
  if (GstElement* flip = gst_element_factory_make("videoflip", nullptr)) {
    gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
    g_object_set(playbin, "video-filter", flip, nullptr);
  } else {
    SKLog("MoviePlayer: videoflip is missing; turned movies play on their side");
  }
  if (!AudioSinkName().empty())
    if (GstElement* audio = gst_element_factory_make(AudioSinkName().c_str(), nullptr))
      g_object_set(playbin, "audio-sink", audio, nullptr);
  g_signal_connect(playbin, "source-setup", G_CALLBACK(OnSourceSetup), nullptr);
  m_pipeline = playbin;
  m_path = path;
  m_openedAt = std::chrono::steady_clock::now();
  // The mute setting belongs to the player and outlasts Close, so a new pipeline has to be told
  // about it.
  if (m_muted) g_object_set(playbin, "mute", TRUE, nullptr);
  // Paused makes the pipeline decode the first frame and hold it. The change usually completes
  // later; an immediate failure is recorded for Poll.
  if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) m_failed = true;
  return true;
}

void MoviePlayer::Close() {
  if (m_pipeline) {
    // The null state stops the streaming threads and must be reached before the last reference
    // goes. After it no callback can fill the mailbox. Closing a player that has nothing open is
    // harmless.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
  }
  m_shared.reset();
  if (m_frame) cairo_surface_destroy(m_frame);
  m_frame = nullptr;
  m_failed = m_atEnd = m_playing = false;
  m_width = m_height = 0;
  m_framePosition = 0;
  m_haveFramePosition = false;
  m_seekPending = m_seekInFlight = false;
  m_prerolled = false;
  m_path.clear();
}

void MoviePlayer::Play() {
  if (!m_pipeline || m_failed) return;
  if (m_atEnd) Seek(0);
  m_atEnd = false;
  m_playing = true;
  gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

void MoviePlayer::Pause() {
  if (!m_pipeline) return;
  m_playing = false;
  gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

// A waiting seek comes first, so a seek to 5 s before the first picture reads as 5 s and not 0.
// When paused, the time of the shown frame counts; during play the pipeline is asked, with the
// frame's time as fallback.
uint64_t MoviePlayer::Position() const {
  if (!m_pipeline) return 0;
  if (m_seekPending) return m_pendingPosition;
  if (!m_playing && m_haveFramePosition) return m_framePosition;
  gint64 pos = 0;
  if (gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &pos) && pos >= 0) return uint64_t(pos);
  return m_haveFramePosition ? m_framePosition : 0;
}

// Zero means not known, as it can be until the movie has loaded.
uint64_t MoviePlayer::Duration() const {
  gint64 d = 0;
  if (m_pipeline && gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &d) && d > 0) return uint64_t(d);
  return 0;
}

// The flush throws away what is queued, and the accurate flag goes to the requested time instead
// of a nearby key frame, at the cost of decoding up to it.
void MoviePlayer::Seek(uint64_t ns) {
  if (!m_pipeline || m_failed) return;
  m_atEnd = false;
  // A frame from before the seek must not move the position back. It is dropped
  // before the seek goes out: the seek's own frame can arrive before the seek call
  // returns, and dropping after it left the old picture shown for good.
  if (m_frame && m_shared)
    if (GstSample* stale = m_shared->Take()) gst_sample_unref(stale);
  // Until the first preroll the pipeline cannot seek; the position waits.
  if (!m_frame ||
      !gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                               gint64(ns))) {
    // Poll sends the seek again once there is a picture. Another seek that also has to wait
    // replaces this target, so the last one counts.
    m_pendingPosition = ns;
    m_seekPending = true;
    return;
  }
  // The target counts as the position at once, so quick steps add up: with 40 ms frames, two steps
  // back from 200 ms ask for 160 and then 120 ms, even if no new frame has come.
  m_framePosition = ns;
  m_haveFramePosition = true;
  m_seekInFlight = true;
}

void MoviePlayer::SetMuted(bool muted) {
  m_muted = muted;
  if (m_pipeline) g_object_set(m_pipeline, "mute", gboolean(muted), nullptr);
}

void MoviePlayer::StepForward() {
  if (!m_pipeline || m_failed || m_playing || !m_frame) return;
  GstElement* sink = nullptr;
  g_object_get(m_pipeline, "video-sink", &sink, nullptr);
  if (!sink) return;
  // Sent to the sink, the event moves on by one buffer while the pipeline stays paused; the new
  // frame arrives through the preroll callback.
  gst_element_send_event(sink, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
  // Reading the property added a reference to the sink, which is given back here.
  gst_object_unref(sink);
}

void MoviePlayer::StepBackward() {
  if (!m_pipeline || m_failed) return;
  const uint64_t p = Position();
  // The times are unsigned, so a step from 20 ms with 40 ms frames must stop at 0 instead of
  // wrapping round.
  Seek(p > m_frameDuration ? p - m_frameDuration : 0);
}

void MoviePlayer::TakeSample(GstSample* sample) {
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoInfo info;
  // A sample that cannot be read leaves the previous picture, size and position as they were.
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  if (!m_frame || cairo_image_surface_get_width(m_frame) != w || cairo_image_surface_get_height(m_frame) != h) {
    if (m_frame) cairo_surface_destroy(m_frame);
    m_frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  }
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or it
  // may go on using cached content.
  cairo_surface_flush(m_frame);
  unsigned char* dst = cairo_image_surface_get_data(m_frame);
  const int dstStride = cairo_image_surface_get_stride(m_frame);
  const auto* src = static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const int srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  // Rows are copied one by one because the two strides may differ. A surface that could not be
  // created has no data, and the loop is then skipped.
  for (int y = 0; y < h && dst; ++y) std::memcpy(dst + size_t(y) * dstStride, src + size_t(y) * srcStride, size_t(w) * 4);
  cairo_surface_mark_dirty(m_frame);
  gst_video_frame_unmap(&frame);
  // Non-square pixels are shown widened.
  const int parN = GST_VIDEO_INFO_PAR_N(&info), parD = GST_VIDEO_INFO_PAR_D(&info);
  // The surface keeps the stored pixels and just the reported width is stretched: 720 pixels at a
  // ratio of 16:15 give 768.
  m_width = parN > 0 && parD > 0 ? int(gst_util_uint64_scale_round(uint64_t(w), uint64_t(parN), uint64_t(parD))) : w;
  m_height = h;
  const int fpsN = GST_VIDEO_INFO_FPS_N(&info), fpsD = GST_VIDEO_INFO_FPS_D(&info);
  // At 30000/1001 frames per second this gives 33366666 ns. A stream without a fixed rate falls
  // back on the buffer's own duration.
  if (fpsN > 0 && fpsD > 0) m_frameDuration = gst_util_uint64_scale(GST_SECOND, uint64_t(fpsD), uint64_t(fpsN));
  else if (GST_BUFFER_DURATION_IS_VALID(buffer)) m_frameDuration = GST_BUFFER_DURATION(buffer);
  // The frame's own time: where the picture shown is, whatever the seek asked for.
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    const GstSegment* segment = gst_sample_get_segment(sample);
    guint64 pts = GST_BUFFER_PTS(buffer);
    guint64 stream = pts;
    if (segment && segment->format == GST_FORMAT_TIME) {
      // After an accurate seek the frame on show may begin before the segment, where no stream
      // time exists. A frame at 80 ms in a segment from 100 ms therefore counts as 100 ms.
      if (pts < segment->start) pts = segment->start;
      const guint64 t = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
      if (t != GST_CLOCK_TIME_NONE) stream = t;
    }
    m_framePosition = stream;
    m_haveFramePosition = true;
  }
  m_seekInFlight = false;
}

// Returns true when the owner has something new to show: a frame, an error, the end or a timeout.
// The bus is emptied before the sample is taken, so a failure found there already holds when the
// sample is handled.
bool MoviePlayer::Poll() {
  if (!m_pipeline) return false;
  bool changed = false;
  GstBus* bus = gst_element_get_bus(m_pipeline);
  while (GstMessage* message = gst_bus_pop(bus)) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        SKLog("MoviePlayer: %s: %s", m_path.c_str(), error ? error->message : "error");
        if (error) g_error_free(error);
        m_failed = true;
        m_playing = false;
        changed = true;
        break;
      }
      case GST_MESSAGE_EOS:
        // The end is rate 0 at the last frame.
        m_atEnd = true;
        m_playing = false;
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        changed = true;
        break;
      case GST_MESSAGE_ASYNC_DONE:
        m_prerolled = true;
        // At the first preroll the picture is often still in the mailbox. Seek would only put the
        // target back, so it is left for the sample branch below.
        if (m_seekPending && m_frame) {
          // Cleared before the call, because Seek sets it again if the pipeline still refuses.
          m_seekPending = false;
          Seek(m_pendingPosition);
        }
        break;
      default:
        // Element messages ("redirect" of reference movies among them) open nothing.
        break;
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  // The limit applies to the opening alone; a finished preroll or a first picture ends it for
  // good.
  if (!m_prerolled && !m_failed && !m_atEnd && !m_frame &&
      std::chrono::steady_clock::now() - m_openedAt > std::chrono::seconds(kOpenLimitSeconds)) {
    SKLog("MoviePlayer: %s did not open within %d s", m_path.c_str(), kOpenLimitSeconds);
    m_failed = true;
    m_playing = false;
    changed = true;
  }
  // A failed pipeline is shut down to free its decoders, but the object remains until Close.
  if (m_failed && m_pipeline) gst_element_set_state(m_pipeline, GST_STATE_NULL);
  if (GstSample* sample = m_shared ? m_shared->Take() : nullptr) {
    TakeSample(sample);
    gst_sample_unref(sample);
    changed = true;
    // With the first picture taken, a seek asked for during loading can now go out.
    if (m_seekPending && !m_failed) {
      m_seekPending = false;
      Seek(m_pendingPosition);
    }
  }
  return changed;
}
