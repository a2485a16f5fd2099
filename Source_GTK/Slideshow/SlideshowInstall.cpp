#include "Browser/ContactSheetCommandServices.h"
#include "Slideshow/SlideshowSettings.h"
#include "Source_GTK/Slideshow/SlideDialog.h"
#include "Source_GTK/Slideshow/SlideshowClutter.h"

void InstallSlideshowEngine();

namespace {
void RunSlideshowCommand(ContactSheetViewRef, CSKDoc* document, const std::vector<int32_t>& cells) {
  SlideDialog::RunSlideshow(document, cells);
}
}  // namespace

void InstallSlideshow() {
  InstallSlideshowEngine();
  InstallSlideshowPreferencesTransfers();
  SetSlideshowRunner(&RunSlideshowCommand);
}

void RunPhotoDisplayerDialog() { PhotoDisplayerDialog::RunPhotoDisplayer(); }
