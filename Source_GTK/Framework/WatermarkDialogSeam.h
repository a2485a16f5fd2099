// The watermark settings dialog as the output dialogs reach it: Save As, Send
// Photos, printing and the scripted dialogs open it from their Watermark… buttons
// on their own settings (XML text). The batch tools' dialog and logo check come in
// the program services; without them the buttons stay insensitive. Main thread only.
#pragma once

#include <string>

namespace Gtk {
class Window;
}

struct WatermarkDialogServices {
  // Edits the settings; true (and `settingsXml` rewritten) on OK.
  bool (*runDialog)(Gtk::Window* parent, std::string& settingsXml) = nullptr;
  // False after showing the missing-logo message.
  bool (*validateLogo)(const std::string& settingsXml) = nullptr;
};

bool HasWatermarkDialog();
// False (nothing changed) when cancelled or when no dialog is installed.
bool RunWatermarkDialog(Gtk::Window* parent, std::string& settingsXml);
// True when no check is installed.
bool ValidateWatermarkLogo(const std::string& settingsXml);
