// Skarda > Preferences…: the panes of settings bound to the preference groups, with
// OK (store, push to the modules, tell the windows) and Cancel (discard). Main thread.
#pragma once

namespace PreferencesDialog {

// Runs the window modally; true when closed with OK.
bool Run();

}  // namespace PreferencesDialog
