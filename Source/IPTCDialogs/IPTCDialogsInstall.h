// Plugs the IPTC dialogs' data into the lower layers: the pick lists into the
// old-preferences conversion and the autocomplete word list (the field sets reach the
// preferences through the program services); the stationery run into the grid's commands. Main
// thread, at start-up before the preferences are first read; calling it again
// changes nothing.
#pragma once

#include <cstdint>

#include "Browser/ContactSheetViewBridges.h"

class CItemViewer;

void IPTCDialogsInstall();

// The grid's IPTC Info on the cell (or the selection); the start-up hands it to the
// grid's command services.
void RunIPTCInfoFromSheet(ContactSheetViewRef view, uint32_t documentCell, CItemViewer* viewer);
