/*
 * Gives the GPS windows a stored place on screen, snapshots of the typed position and a way to
 * read the map page's address. Snapshots pass through GPSEntryGroup in both directions, so they
 * hold coordinates and not the typed texts.
 */
#include "Source_GTK/GPS/GPSWindowParts.h"

#include "GPS/GPSDialogSettings.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKWindowFrames.h"
#include "Source_GTK/GPS/GPSEntryGroup.h"
#include "Source_GTK/GPS/GPSMapView.h"

GPSWindowPlace::GPSWindowPlace(Gtk::Window& window, std::string frameName, std::string positionName, bool withSize)
    : m_window(window), m_frameName(std::move(frameName)), m_positionName(std::move(positionName)),
      m_withSize(withSize) {
  m_wnd.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&window)));
}

void GPSWindowPlace::Restore() {
  // The frame comes first and the stored corner or size after it, so the latter has the last word.
  SKRestoreWindowFrame(m_window, m_frameName);
  if (m_positionName.empty()) return;
  if (m_withSize) RestoreWindowSize();
  else RestoreWindowPosition();
}

void GPSWindowPlace::Save() {
  // Saving twice is harmless when the window was hidden in between: the second call leaves the
  // stored place alone.
  if (!m_window.get_visible()) return;
  SKSaveWindowFrame(m_window, m_frameName);
  if (m_positionName.empty()) return;
  if (m_withSize) SaveWindowSize();
  else SaveWindowPosition();
}

GPSPositionSnapshots::GPSPositionSnapshots(Gtk::Window& window, GPSEntryGroup& fields, CWnd& owner,
                                           std::function<void(double, double)> applied)
    : m_window(window), m_fields(fields), m_applied(std::move(applied)) {
  m_button.set_name("snapshots");
  m_button.set_tooltip_text("Position snapshots");
  m_snapshotMenuButton.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&m_button)));
  m_snapshotMenuButton.SetSnapshotHandler(this, &owner);
  m_snapshotMenuButton.SetSnapshotFolder("GPSCoordinates");
}

bool GPSPositionSnapshots::LoadSnapshot(XMLDocument& document, int) {
  double lat = 0, lon = 0;
  // Another kind of snapshot in the folder changes nothing.
  if (!ReadGPSPositionSnapshot(document, &lat, &lon)) return true;
  m_fields.SetCoordinateFields(lat, lon);
  // Runs after the fields are filled, so the callback can read the new position from them.
  if (m_applied) m_applied(lat, lon);
  return true;
}

bool GPSPositionSnapshots::SaveSnapshot(XMLDocument& document, int) {
  double lat = 0, lon = 0;
  m_fields.GetCoordinateFields(&lat, &lon);
  return WriteGPSPositionSnapshot(document, lat, lon);
}

// Tells two cases apart: no value when the page has not loaded, and an empty string when a loaded
// page gave no usable answer in time.
std::optional<std::string> GPSMapAddress(GPSMapView& map) {
  if (!map.PageLoaded()) return std::nullopt;
  return map.AskString(kGPSGetAddressScript).value_or("");
}
