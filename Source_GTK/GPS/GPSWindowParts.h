// What the GPS windows share: their place on screen, the snapshot menu of the typed
// position in the two position windows, and the map settings those two store when
// they close. Main thread.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/CWnd.h"

class GPSEntryGroup;
class GPSMapView;

// The frame under the frame name and the corner (with the size when asked) under
// the position name; an empty position name keeps the frame only.
class GPSWindowPlace : public CWindowPositionSize {
 public:
  GPSWindowPlace(Gtk::Window& window, std::string frameName, std::string positionName, bool withSize);
  void Restore();
  // Call while the window is still shown: a hidden one reads its corner as 0, 0.
  void Save();
  CWnd& Wnd() { return m_wnd; }
  CWnd* GetPositionedWindow() override { return &m_wnd; }
  const std::string& GetPositionName() override { return m_positionName; }

 private:
  Gtk::Window& m_window;
  CWnd m_wnd;
  std::string m_frameName, m_positionName;
  bool m_withSize;
};

// The snapshot button of a typed position, in the folder "GPSCoordinates" that both
// position windows use; `applied` runs once a loaded snapshot filled the fields.
class GPSPositionSnapshots : public SnapshotMenuHandler {
 public:
  GPSPositionSnapshots(Gtk::Window& window, GPSEntryGroup& fields, CWnd& owner,
                       std::function<void(double latitude, double longitude)> applied);
  Gtk::Button& Button() { return m_button; }
  CSnapshotMenuButton& Menu() { return m_snapshotMenuButton; }

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override { return m_window.get_title(); }
  void SetSnapshotTitle(const std::string& title) override { m_window.set_title(title); }

 private:
  Gtk::Window& m_window;
  GPSEntryGroup& m_fields;
  std::function<void(double, double)> m_applied;
  Gtk::Button m_button;
  CSnapshotMenuButton m_snapshotMenuButton;
};

// Close and OK: the page's address to store; none when the page never loaded and
// so has none to give (the stored one then stays).
std::optional<std::string> GPSMapAddress(GPSMapView& map);
