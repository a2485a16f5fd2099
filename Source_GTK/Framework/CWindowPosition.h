// Dialogs that reopen where the user left them: a dialog derives from
// CWindowPosition (top-left corner) or CWindowPositionSize (corner and size) and
// calls the restore operation from OnInitDialog and the save operation from
// OnDestroy. The values live in the preferences under "<name>_Position" and
// "<name>_Size" as "x, y" and "width, height"; x, y is the window's top-left
// corner in screen coordinates, y downwards. Main thread only.
#pragma once

#include <string>

class CWnd;
class CPreferences;
namespace Gtk {
class Window;
}

class CWindowPosition {
 public:
  virtual ~CWindowPosition();
  // The dialog's window object; a window object whose window is not created yet is
  // left alone.
  virtual CWnd* GetPositionedWindow() = 0;
  // The dialog's own name, the stem of its keys.
  virtual const std::string& GetPositionName() = 0;
  // The window moved and measured: by default the window object's; a controller
  // that is no window object answers its own window.
  virtual Gtk::Window* GetPositionedGtkWindow();

  void SaveWindowPosition();
  // Moves the window to the saved corner, kept reachable on the screens; nothing
  // when no position is saved (either half -1).
  void RestoreWindowPosition();
  // Called as the window is put away: a hidden window reads its corner as 0, 0, so a
  // save made after that (in OnDestroy) writes the corner it had while shown.
  void RememberShownPosition();

 private:
  bool m_hasShownPosition = false;
  int m_shownX = 0, m_shownY = 0;
};

class CWindowPositionSize : public CWindowPosition {
 public:
  ~CWindowPositionSize() override;
  // Saves the position, then the size.
  void SaveWindowSize();
  // Resizes to the saved size (the current size where none is saved), then
  // restores the position.
  void RestoreWindowSize();
};

// "%ld, %ld" of the two values.
std::string FormatWindowPair(long first, long second);
// Reads "%d, %d"; a half that does not parse keeps the value it had.
void ParseWindowPair(const std::string& text, int& first, int& second);

// Copy every "_Position" (or "_Size") key of the old XML preferences unchanged
// into the new preferences.
void ConvertWindowPositionPreferences(CPreferences* oldPreferences, CPreferences* newPreferences);
void ConvertWindowSizePreferences(CPreferences* oldPreferences, CPreferences* newPreferences);
namespace AppUtils {
// Lets the conversion of old preferences copy window positions and sizes.
void InstallWindowPositionTransfers();
}  // namespace AppUtils
