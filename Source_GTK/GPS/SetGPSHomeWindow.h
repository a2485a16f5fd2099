// The Set GPS Home window: the home position from the one selected photo, typed
// into the entry group or picked on the map; OK makes it the home location and
// saves it at once. Modal, main thread.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

namespace Gtk {
class Window;
}
class GPSMapView;

// The grid's command; runs whatever the selection holds.
void RunSetGPSHomeDialog(ContactSheetViewRef view);
// The window being shown and its map (tests), else null.
Gtk::Window* GetRunningSetGPSHomeWindow();
GPSMapView* GetRunningSetGPSHomeMap();
