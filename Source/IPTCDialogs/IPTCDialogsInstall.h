// Plugs the IPTC dialogs' data into the lower layers: the field sets into the
// preferences load and save, the pick lists into the old-preferences conversion and
// the autocomplete word list; IPTC Info and the stationery run into the grid's
// commands. Main thread, at start-up before the preferences are
// first read; calling it again changes nothing.
#pragma once

void IPTCDialogsInstall();
