#include "Slideshow/Slideshow.h"

#include "Foundation/MessageBoxQueue.h"

namespace {
SlideshowFactory gFactory = nullptr;
SlideshowGlobalInit gInit = nullptr;
SlideshowGlobalDone gDone = nullptr;
}  // namespace

void SetSlideshowFactory(SlideshowFactory factory) { gFactory = factory; }
void SetSlideshowGlobalHooks(SlideshowGlobalInit init, SlideshowGlobalDone done) {
  gInit = init;
  gDone = done;
}

Slideshow* Slideshow::create(SlideshowData* data, SlideshowParams* params) {
  return gFactory && data && params ? gFactory(data, params) : nullptr;
}

bool slideshow_global_init() { return gInit ? gInit() : false; }
void slideshow_global_done() {
  if (gDone) gDone();
}

bool RunSlideshowEngine(SlideshowData& data, SlideshowParams& params) {
  slideshow_global_init();
  bool started = false;
  if (Slideshow* show = Slideshow::create(&data, &params)) {
    if (show->init()) {
      started = true;
      show->run();
    }
    delete show;
  }
  if (!started) AppUtils::MessageBox("Error: unable to start Slide Show", MB_OK, 0);
  slideshow_global_done();
  return started;
}
