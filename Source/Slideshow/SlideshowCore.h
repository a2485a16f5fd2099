// The slide-show engine without its scene graph: the transition state machine, the
// due times, the keys and the index searches. The native engine drives it from its
// idle source, key signal and fade timelines and does what it asks through
// SlideshowStageOps; tests drive it with a fake clock and fake timelines. Main
// thread only.
#pragma once

#include <functional>

#include "Slideshow/Slideshow.h"

// What the state machine asks of the stage.
class SlideshowStageOps {
 public:
  virtual ~SlideshowStageOps() = default;
  // Uploads the core's current bitmap; false ends the show at once.
  virtual bool load_texture() = 0;
  virtual void set_caption(const std::string& text) = 0;
  // Photo and, when captions are on, caption opacity (0-255).
  virtual void set_opacity(int opacity) = 0;
  virtual void start_fade_in() = 0;
  virtual void start_fade_out() = 0;
  virtual bool is_transition_playing() = 0;
  virtual void stop_timelines() = 0;
  // Shows the cursor and leaves the main loop.
  virtual void quit() = 0;
  virtual void image_area(int* width, int* height) = 0;
  virtual int display_profile_id() = 0;
};

class SlideshowCore {
 public:
  enum TransitionState { START, FADE_IN, VISIBLE, FADE_OUT, SLAM_VISIBLE };
  // A photo stays this long when the show waits for keys (and after each step,
  // until the new photo has fully appeared).
  static constexpr double kForever = 864000.0;

  // clock: seconds; capsLock: whether Caps Lock is engaged; colorClassCentric: the
  // preference SingleKeyShortcutsAreColorClassCentric.
  SlideshowCore(SlideshowData& data, SlideshowParams& params, SlideshowStageOps& stage, std::function<double()> clock,
                std::function<bool()> capsLock, bool colorClassCentric);

  // The set-up of a run: false when there is nothing to show (the loop must not run).
  bool begin();
  // One idle pass; false when the loop has been left.
  bool on_idle();
  // A released key (X keysym) with Control held or not.
  void on_key_event(unsigned keyval, bool control);
  void on_user_abort();
  void on_fade_in_frame(double progress);
  void on_fade_out_frame(double progress);
  void on_transition_completed() { m_transition_done = true; }

  int find_next_index(int start, bool wrap);
  int find_previous_index(int start, bool wrap);
  bool time_to_show_next();

  const KIVBitmapBasePtr& current_bitmap() const { return m_current_bmap; }
  int current_index() const { return m_current_idx; }
  int next_index() const { return m_next_idx; }
  TransitionState state() const { return transition_state; }
  bool is_done() const { return done; }
  bool is_user_abort() const { return user_abort; }
  double next_time() const { return m_next_time; }
  double delay() const { return m_delay; }
  // The photo is put on screen again (the caption band or the stage changed).
  void load_text();

 private:
  void preload_next();
  void show_next(bool newBitmap);
  void advance();
  void step_back();
  void stop_transition();
  bool texture_or_quit();
  bool markable();
  void mark_digit(int n, bool colorClassMode);

  SlideshowData& m_data;
  SlideshowParams& m_params;
  SlideshowStageOps& m_stage;
  std::function<double()> m_clock;
  std::function<bool()> m_capsLock;
  bool m_colorClassCentric;

  bool m_before_first = true;
  bool done = false;
  bool user_abort = false;
  double m_next_time = 0;
  double m_delay = 0;
  int m_current_idx = -1;
  int m_next_idx = 0;
  int m_reported_idx = -1;
  TransitionState transition_state = START;
  bool m_transition_done = false;
  bool new_image_ready = false;
  bool m_preloaded = false;
  bool do_quit_transition = false;
  bool is_advancing = true;
  bool m_quitting = false;
  KIVBitmapBasePtr m_bmap;
  KIVBitmapBasePtr m_current_bmap;
};
