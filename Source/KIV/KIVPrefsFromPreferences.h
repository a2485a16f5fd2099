// Ties the image library to the settings storage, which cannot link it: the movie
// test and the pushes of the preferences lifecycle, and the settings source that
// KIVPrefs snapshots copy. Main thread, at start-up before other threads run.
#pragma once

struct PreferencesModuleServices;

// The movie test and the pushes the settings storage makes to the image library and
// the metadata module: the start-up hands it over as ProgramServices::preferencesModules.
const PreferencesModuleServices& KIVPreferencesServices();

// Sets the settings source and the stationery pad's transfer; calling it again
// changes nothing.
void KIVInstallPreferencesSource();
