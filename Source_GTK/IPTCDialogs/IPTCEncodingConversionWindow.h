// The window of Convert IPTC Text Encodings, opened from the sheet's Photos menu and
// context menu. Main thread only.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

// Opens the dialog when the view's selection holds a local photo.
void RunConvertIPTCEncodings(ContactSheetViewRef view);
// Installs the sheet's command; at start-up.
void InstallIPTCEncodingConversionWindow();
