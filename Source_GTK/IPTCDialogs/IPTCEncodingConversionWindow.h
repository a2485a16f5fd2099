// The window of Convert IPTC Text Encodings, opened from the sheet's Photos menu and
// context menu. Main thread only.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

// Opens the dialog when the view's selection holds a local photo; the start-up
// hands it to the grid's command services.
void RunConvertIPTCEncodings(ContactSheetViewRef view);
