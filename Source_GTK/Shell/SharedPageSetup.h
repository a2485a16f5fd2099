// The program's shared page set-up (paper, orientation, margins), kept in the
// preferences under "PageSetupInfo" as the key-file text of a GtkPageSetup. Main
// thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

struct PrintPageSetupServices;

inline constexpr char kPageSetupInfoKey[] = "PageSetupInfo";

// The start-up step: the stored page set-up becomes the shared one. A missing key, an
// unreadable value or one GTK does not take leaves the default set-up; false then.
bool LoadSharedPageSetup();
// The shared page set-up (GTK's default until one was loaded or stored); owned here.
GtkPageSetup* SharedPageSetup();
// Makes `setup` the shared one (a copy) and stores it in the preferences.
bool StoreSharedPageSetup(GtkPageSetup* setup);
// Drops the shared set-up (shut-down, tests).
void ReleaseSharedPageSetup();
// The two above as the program services hand them to printing.
const PrintPageSetupServices& SharedPageSetupServices();
