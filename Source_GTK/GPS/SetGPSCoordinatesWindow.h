// The Set GPS Coordinates window: steps through the selected photos, shows each
// one's stored position, and writes a typed or map-picked position into the
// current photo (Apply), all of them or the remaining ones. Modal, main thread.
#pragma once

#include <cstdint>

#include "Browser/ContactSheetViewBridges.h"

namespace Gtk {
class Window;
}
class GPSMapView;

// The grid's command: nothing without a selected local photo.
void RunSetGPSCoordinatesDialog(ContactSheetViewRef view);
// The preview's command: that one photo, when it is a local file.
void RunSetGPSCoordinatesDialogForItem(ContactSheetViewRef view, uint32_t documentCell);
Gtk::Window* GetRunningSetGPSCoordinatesWindow();
GPSMapView* GetRunningSetGPSCoordinatesMap();
