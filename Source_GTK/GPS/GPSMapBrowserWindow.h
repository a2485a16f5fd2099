// The GPS map browser: a window (at most one) that shows one photo at a time with
// its pin on the photo-map page and its information text; Previous and Next step
// through the selected photos, or all of the sheet's when the photo is not
// selected. Escape and Ctrl+W close it. Main thread.
#pragma once

#include <cstdint>

#include "Browser/ContactSheetViewBridges.h"

namespace Gtk {
class Window;
}
class GPSMapView;

// Opens the browser on the photo, or points the open one at it.
void ShowMapsInContactSheet(ContactSheetViewRef view, uint32_t initialCell);
// Closes and destroys the browser, if any, while the toolkit still runs: at the
// program's end, before its static objects (the map views' registry) go.
void CloseGPSMapBrowser();
// The open browser's window and map (tests), else null.
Gtk::Window* GetGPSMapBrowserWindow();
GPSMapView* GetGPSMapBrowserMap();
