#include "Source_GTK/Framework/SKWindowPlacement.h"

#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKWindowController.h"

SKWindowPlacement::SKWindowPlacement(Gtk::Window& window, std::string frameName, std::string positionName)
    : m_window(window), m_frameName(std::move(frameName)), m_positionName(std::move(positionName)) {
  m_wnd.Attach(SKNativeObject(&window));
}

bool SKWindowPlacement::Restore() {
  const bool framed = SKRestoreWindowFrame(m_window, m_frameName);
  CPreferences* preferences = CPreferences::GetPreferences();
  if (m_positionName.empty() || !preferences) return framed;
  int x = -1, y = -1;
  ParseWindowPair(preferences->GetString(m_positionName + "_Position", "-1, -1"), x, y);
  RestoreWindowPosition();
  return framed || (x != -1 && y != -1);
}

void SKWindowPlacement::Save() {
  if (!m_positionName.empty()) SaveWindowPosition();
  SKSaveWindowFrame(m_window, m_frameName);
}
