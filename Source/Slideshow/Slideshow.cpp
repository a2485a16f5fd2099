/*
 * Drives one slide show through the engine's hooks, from set-up to tear-down, telling the user if
 * it never started.
 */
#include "Slideshow/Slideshow.h"

#include "Foundation/MessageBoxQueue.h"

bool RunSlideshowEngine(const SlideshowEngine& engine, SlideshowData& data, SlideshowParams& params) {
  if (engine.globalInit) engine.globalInit();
  bool started = false;
  if (Slideshow* show = engine.make ? engine.make(&data, &params) : nullptr) {
    if (show->init()) {
      started = true;
      show->run();
    }
    // Runs after a failed init too, and before globalDone, so no show outlives the teardown.
    delete show;
  }
  if (!started) AppUtils::MessageBox("Error: unable to start Slide Show", MB_OK, 0);
  if (engine.globalDone) engine.globalDone();
  return started;
}
