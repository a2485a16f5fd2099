// Plugs the IPTC dialogs' data into the lower layers: the field sets into the
// preferences load and save, the pick lists into the old-preferences conversion and
// the autocomplete word list. Main thread, at start-up before the preferences are
// first read; calling it again changes nothing.
#pragma once

void IPTCDialogsInstall();
