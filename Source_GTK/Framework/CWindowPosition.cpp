#include "Source_GTK/Framework/CWindowPosition.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/SettingsTransferSteps.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKScreens.h"

namespace {

Gtk::Window* PositionedWindow(CWindowPosition& owner) { return owner.GetPositionedGtkWindow(); }

// The top-left corner goes where asked, then the screens' rule keeps the window
// reachable (a screen that is gone brings it onto the main one).
void MoveWindowTopLeft(Gtk::Window& window, int x, int y) {
  int width = 0, height = 0;
  window.get_size(width, height);
  const SKScreenProvider& provider = SKGetScreenProvider();
  SKFrame placed = SKPlaceWindowFrame({double(x), double(y), double(width), double(height)}, provider.Screens(),
                                      provider.MainScreenIndex(), TitleBarHeight());
  window.move(static_cast<int>(std::trunc(placed.x)), static_cast<int>(std::trunc(placed.y)));
  int placedWidth = static_cast<int>(placed.width), placedHeight = static_cast<int>(placed.height);
  if (placedWidth > 0 && placedHeight > 0 && (placedWidth != width || placedHeight != height)) {
    if (!window.get_resizable()) window.set_size_request(placedWidth, placedHeight);
    if (!window.get_mapped()) window.set_default_size(placedWidth, placedHeight);
    window.resize(placedWidth, placedHeight);
  }
}

void ConvertKeysEndingWith(CPreferences* oldPreferences, CPreferences* newPreferences, const char* ending) {
  if (!oldPreferences || !newPreferences) return;
  std::vector<std::string> keys;
  if (!oldPreferences->FindKeysEndingWith(ending, keys) || keys.empty()) return;
  for (const std::string& key : keys) {
    std::string value;
    oldPreferences->GetStringFromXML(key, value, "");
    newPreferences->SetString(key, value);
  }
}

}  // namespace

std::string FormatWindowPair(long first, long second) {
  char text[64];
  snprintf(text, sizeof text, "%ld, %ld", first, second);
  return text;
}

void ParseWindowPair(const std::string& text, int& first, int& second) {
  int a = first, b = second;
  sscanf(text.c_str(), "%d, %d", &a, &b);
  first = a;
  second = b;
}

CWindowPosition::~CWindowPosition() = default;

// A dialog's window is its controller's; other window objects answer their own.
Gtk::Window* CWindowPosition::GetPositionedGtkWindow() {
  CWnd* wnd = GetPositionedWindow();
  if (!wnd) return nullptr;
  if (auto* dialog = dynamic_cast<CDialog*>(wnd))
    if (Gtk::Window* window = dialog->GetDialogWindow()) return window;
  return wnd->GetNativeObject().OwningWindow();
}
CWindowPositionSize::~CWindowPositionSize() = default;

void CWindowPosition::SaveWindowPosition() {
  Gtk::Window* window = PositionedWindow(*this);
  CPreferences* preferences = CPreferences::GetPreferences();
  if (!window || !preferences) return;
  int x = 0, y = 0;
  if (!window->get_visible() && m_hasShownPosition) {
    x = m_shownX;
    y = m_shownY;
  } else {
    window->get_position(x, y);
  }
  preferences->SetString(GetPositionName() + "_Position", FormatWindowPair(x, y));
}

void CWindowPosition::RememberShownPosition() {
  Gtk::Window* window = PositionedWindow(*this);
  if (!window || !window->get_visible()) return;
  window->get_position(m_shownX, m_shownY);
  m_hasShownPosition = true;
}

void CWindowPosition::RestoreWindowPosition() {
  Gtk::Window* window = PositionedWindow(*this);
  CPreferences* preferences = CPreferences::GetPreferences();
  if (!window || !preferences) return;
  std::string text = preferences->GetString(GetPositionName() + "_Position", "-1, -1");
  int x = -1, y = -1;
  ParseWindowPair(text, x, y);
  // Only -1 means "not saved": negative corners are real on screens left of or
  // above the main one.
  if (x == -1 || y == -1) return;
  MoveWindowTopLeft(*window, x, y);
}

void CWindowPositionSize::SaveWindowSize() {
  Gtk::Window* window = PositionedWindow(*this);
  CPreferences* preferences = CPreferences::GetPreferences();
  if (!window || !preferences) return;
  SaveWindowPosition();
  int width = 0, height = 0;
  window->get_size(width, height);
  preferences->SetString(GetPositionName() + "_Size", FormatWindowPair(width, height));
}

void CWindowPositionSize::RestoreWindowSize() {
  Gtk::Window* window = PositionedWindow(*this);
  CPreferences* preferences = CPreferences::GetPreferences();
  if (!window || !preferences) return;
  int width = 0, height = 0;
  window->get_size(width, height);
  char current[64];
  snprintf(current, sizeof current, "%d, %d", width, height);
  std::string text = preferences->GetString(GetPositionName() + "_Size", current);
  ParseWindowPair(text, width, height);
  if (width > 0 && height > 0) {
    // GTK sizes a window the user may not resize by its request alone, and a
    // window not yet shown by its default size.
    if (!window->get_resizable()) window->set_size_request(width, height);
    if (!window->get_mapped()) window->set_default_size(width, height);
    window->resize(width, height);
  }
  // The corner, not the bottom edge, ends where it was saved.
  RestoreWindowPosition();
}

void ConvertWindowPositionPreferences(CPreferences* oldPreferences, CPreferences* newPreferences) {
  ConvertKeysEndingWith(oldPreferences, newPreferences, "_Position");
}

void ConvertWindowSizePreferences(CPreferences* oldPreferences, CPreferences* newPreferences) {
  ConvertKeysEndingWith(oldPreferences, newPreferences, "_Size");
}

void AppUtils::InstallWindowPositionTransfers() {
  RegisterSettingsStep("ConvertWindowPositionPreferences", 0, &ConvertWindowPositionPreferences);
  RegisterSettingsStep("ConvertWindowSizePreferences", 0, &ConvertWindowSizePreferences);
}
