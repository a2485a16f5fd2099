// The Import GPS Coordinates window: GPS logs added and plotted as a track, the
// selected photos stepped through with their matched (red) and own (blue) pins, the
// GMT offset set by hand, by Auto or in steps of seconds, and OK writing the
// matches. Modal, main thread.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

namespace Gtk {
class Window;
}
class GPSMapView;
class ImportGPSCoordinatesDialog;

// The grid's command: nothing without a selected local photo.
void RunImportGPSCoordinatesDialog(ContactSheetViewRef view);
Gtk::Window* GetRunningImportGPSCoordinatesWindow();
GPSMapView* GetRunningImportGPSCoordinatesMap();
ImportGPSCoordinatesDialog* GetRunningImportGPSCoordinatesDialog();
