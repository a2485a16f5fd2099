/*
 * Forwards the slide show's entry points to the settings transfers and to the two dialogs, so
 * callers need neither dialog class.
 */
#include "Slideshow/SlideshowSettings.h"
#include "Source_GTK/Slideshow/SlideDialog.h"
#include "Source_GTK/Slideshow/SlideshowClutter.h"

void RunSlideshowCommand(ContactSheetViewRef, CSKDoc* document, const std::vector<int32_t>& cells) {
  SlideDialog::RunSlideshow(document, cells);
}

void InstallSlideshow() { InstallSlideshowPreferencesTransfers(); }

void RunPhotoDisplayerDialog() { PhotoDisplayerDialog::RunPhotoDisplayer(); }
