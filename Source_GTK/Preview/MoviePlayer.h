// One movie file played by GStreamer for the preview: a playbin whose video goes,
// turned as the track's matrix asks, to an appsink as BGRx (only the newest frame
// is kept), opened from a file URI only. Other sources and reference-movie
// redirects are refused, so a movie never opens another file or a URL. The
// streaming threads hand frames over under a lock; Poll, on the main thread, takes
// the newest one, reads the bus (errors, end of stream) and says whether anything
// changed. Positions are nanoseconds.
#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;

class MoviePlayer {
 public:
  MoviePlayer();
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Starts opening the file (paused at its first frame once prerolled); false when
  // GStreamer or the file's URI is not available.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_pipeline != nullptr; }
  // A decoder or the file failed, or the file did not open within the time allowed
  // (kOpenLimitSeconds); the view stays empty.
  bool Failed() const { return m_failed; }
  bool AtEnd() const { return m_atEnd; }
  const std::string& Path() const { return m_path; }

  // Playing is a rate other than 0.
  bool Playing() const { return m_playing; }
  void Play();
  void Pause();
  // The shown frame's time while paused, the pipeline's position while playing;
  // from a seek until its frame arrives, the time asked for.
  uint64_t Position() const;
  uint64_t Duration() const;
  uint64_t FrameDuration() const { return m_frameDuration; }
  // An accurate seek (pauses the position where it lands).
  void Seek(uint64_t ns);
  // One frame on (a step event while paused) or back (an accurate seek).
  void StepForward();
  void StepBackward();

  bool Muted() const { return m_muted; }
  void SetMuted(bool muted);

  int NaturalWidth() const { return m_width; }
  int NaturalHeight() const { return m_height; }
  // The newest frame shown, or null; owned by the player.
  cairo_surface_t* Frame() const { return m_frame; }
  // False from a seek until the frame it lands on has arrived.
  bool FrameIsCurrent() const { return m_frame && !m_seekInFlight && !m_seekPending; }
  // Takes the newest frame and the bus messages; true when the picture or the
  // state changed.
  bool Poll();

  // Starts GStreamer and loads the plugins a movie needs on a thread of its own, so
  // that the first movie shown plays at once; once per process.
  static void PrepareInBackground();
  // The audio sink's factory ("fakesink" in tests); empty for the default.
  static void SetAudioSinkName(const std::string& name);
  static constexpr int kOpenLimitSeconds = 20;

  // The frames the streaming threads hand over.
  struct Shared;

 private:
  void TakeSample(GstSample* sample);

  GstElement* m_pipeline = nullptr;
  std::shared_ptr<Shared> m_shared;
  std::string m_path;
  bool m_failed = false, m_atEnd = false, m_playing = false, m_muted = false;
  int m_width = 0, m_height = 0;
  uint64_t m_frameDuration = 1000000000 / 30;
  uint64_t m_framePosition = 0;
  bool m_haveFramePosition = false;
  uint64_t m_pendingPosition = 0;
  bool m_seekPending = false;
  bool m_seekInFlight = false;
  // Until the first preroll ends: a demuxer's error can be lost inside decodebin
  // while it links the demuxer, and the pipeline then waits for ever.
  bool m_prerolled = false;
  std::chrono::steady_clock::time_point m_openedAt;
  cairo_surface_t* m_frame = nullptr;
};
