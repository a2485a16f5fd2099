// Skarda > Preferences…: the panes of settings bound to the preference groups, with
// OK (store, push to the modules, tell the windows) and Cancel (discard), and the
// buttons that act at once (choosers, purges, the news-agency switch, Export…,
// Import…, the layout dialogs). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace PreferencesDialog {

// What the window needs of modules above it; the shell hands them in. An empty one
// leaves its button out.
struct Hooks {
  std::function<void()> setEditors;      // the per-type editor mapping dialog
  std::function<void()> purgeDiskCache;  // behind its progress window
};

// Runs the window modally; true when closed with OK (also by Export… and Import…).
bool Run(const Hooks& hooks);

// The settings archive's two windows, run after the Preferences window closed.
void ExportPreferences();
void ImportPreferences();

}  // namespace PreferencesDialog
