// The Adjust Capture Times window: six offsets, the sample photo (stepped through
// the selection) with its original and shifted capture date, the three targets,
// and Adjust, which saves the settings and runs the shift over the selection.
// Modal, main thread.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

namespace Gtk {
class Window;
}

// The grid's command: nothing without a selected local photo.
void RunAdjustCaptureTimesWindow(ContactSheetViewRef view);
// The window being shown (tests), else null.
Gtk::Window* GetRunningAdjustCaptureTimesWindow();
