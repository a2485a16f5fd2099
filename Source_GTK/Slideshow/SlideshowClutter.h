// The slide-show engine on a Clutter stage embedded in a full-screen GTK window,
// and the installation of the slide show's commands. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"

struct SlideshowEngine;

// The settings archive's copies of the slide show's settings.
void InstallSlideshow();
// The engine on the Clutter stage that the dialogs start their shows on.
const SlideshowEngine& ClutterSlideshowEngine();
// The grid's Slide Show over the cells (display order); the start-up hands it to
// the grid's command services.
void RunSlideshowCommand(ContactSheetViewRef view, CSKDoc* document, const std::vector<int32_t>& cells);
// Image > Photo Displayer…: the dialog, or with Alt held the show at once.
void RunPhotoDisplayerDialog();

// Scheduling of the calling thread, saved and restored as a whole.
struct SlideshowThreadScheduling {
  int policy = 0;
  int priority = 0;
};
SlideshowThreadScheduling GetSlideshowThreadScheduling();
// 0, or -1 after "Failed to change priority." on standard error.
int SetSlideshowThreadScheduling(const SlideshowThreadScheduling& scheduling);
// Ends a running show at the next pass (the photo displayer's folder has gone).
void AbortRunningSlideshow();
