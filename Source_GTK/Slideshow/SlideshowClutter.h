// The slide-show engine on a Clutter stage embedded in a full-screen GTK window,
// and the installation of the slide show's commands. Main thread only.
#pragma once

// The engine's maker, the Slide Show command of the grid, the photo displayer of
// the shell and the settings archive's copies.
void InstallSlideshow();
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
