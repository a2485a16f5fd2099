// Ties the image library to the settings storage, which cannot link it: the movie
// test and the pushes of the preferences lifecycle, and the settings source that
// KIVPrefs snapshots copy. Main thread, at start-up before other threads run.
#pragma once

// Installs the hooks and the settings source; calling it again changes nothing.
void KIVInstallPreferencesHooks();
