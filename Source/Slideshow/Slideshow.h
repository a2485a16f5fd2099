// The full-screen slide show and the two interfaces through which it reads its
// photos, marks, captions and settings. The slide-show dialog and the photo
// displayer implement both; the engine (on Clutter, in the native layer) keeps
// plain references to them for its whole life. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "KIV/KIVBitmapBase.h"

class SlideshowData {
 public:
  virtual ~SlideshowData() = default;
  virtual int start_index() { return 0; }
  virtual int count() = 0;
  virtual bool is_selected(int index) = 0;
  virtual void set_selected(int index, bool selected) = 0;
  virtual bool tag(int index) = 0;
  virtual void set_tag(int index, bool tagged) = 0;
  virtual short color_class(int index) = 0;
  virtual void set_color_class(int index, short colorClass) = 0;
  virtual short rating(int index) = 0;
  virtual void set_rating(int index, short rating) = 0;
  // True: the engine loads the next photo as soon as it holds none, not only when due.
  virtual bool load_ahead() { return false; }
  virtual void preload(int index, int width, int height, int profileID) = 0;
  // Empty is no error: the engine asks again. A value written to *reportedIndex
  // becomes the engine's next index.
  virtual KIVBitmapBasePtr load(int index, int width, int height, int profileID, int* reportedIndex) = 0;
  virtual std::string caption(int index, const std::string& textTemplate) = 0;
};

// Colours are packed: red bits 24-31, green 16-23, blue 0-7.
class SlideshowParams {
 public:
  virtual ~SlideshowParams() = default;
  virtual bool render_text() = 0;
  virtual std::string text() = 0;
  virtual int num_lines() = 0;
  virtual int font_size() = 0;
  virtual uint32_t font_color() = 0;
  virtual std::string font_name() = 0;
  virtual bool fade() = 0;
  virtual int fade_speed() = 0;
  virtual uint32_t fade_color() = 0;
  virtual bool wait_for_key() = 0;
  virtual float delay_seconds() = 0;
  virtual bool loop() = 0;
  virtual bool shuffle() = 0;
  virtual bool play_sounds() = 0;
  virtual bool apply_crop() = 0;
};

class Slideshow {
 public:
  virtual ~Slideshow() = default;
  // False when no stage can be made.
  virtual bool init() = 0;
  // Plays the show; returns when it has ended.
  virtual void run() = 0;
};

// The native layer's engine, which its dialogs hand in; a null call is skipped
// (a null maker: no engine).
struct SlideshowEngine {
  // Starts the toolkit's scene graph once and holds the display awake; false when
  // it cannot start.
  bool (*globalInit)() = nullptr;
  void (*globalDone)() = nullptr;
  // Null when no show can be made (no scene graph).
  Slideshow* (*make)(SlideshowData* data, SlideshowParams* params) = nullptr;
};

// Runs a show over the front end's data in the engine's calling order; false (after
// the message "Error: unable to start Slide Show") when no engine could start.
bool RunSlideshowEngine(const SlideshowEngine& engine, SlideshowData& data, SlideshowParams& params);
