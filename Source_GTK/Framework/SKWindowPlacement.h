// Windows built in code (no controller) that reopen where the user left them: the
// frame under the window's frame name, as the controllers keep theirs, and, where
// the window has one, its corner under "<name>_Position", as the dialogs keep
// theirs. Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <string>

#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/CWnd.h"

class SKWindowPlacement : public CWindowPosition {
 public:
  // An empty `positionName` keeps the frame only.
  SKWindowPlacement(Gtk::Window& window, std::string frameName, std::string positionName = "");

  // Before the window is shown: the saved frame, then the saved corner; false when
  // neither was saved, so the caller places the window itself.
  bool Restore();
  // While the window is still shown.
  void Save();

  CWnd* GetPositionedWindow() override { return &m_wnd; }
  const std::string& GetPositionName() override { return m_positionName; }

 private:
  Gtk::Window& m_window;
  CWnd m_wnd;
  std::string m_frameName;
  std::string m_positionName;
};
