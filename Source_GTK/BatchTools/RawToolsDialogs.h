// The dialogs of Extract Previews (which metadata travels with the JPEG, where it
// goes) and Convert to DNG (the converter's options and where the converter is).
// Each runs modally over the sheet's selection, then the tool. Main thread only.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

namespace Gtk {
class Window;
}

void RunExtractPreviewsDialog(ContactSheetViewRef view);
void RunConvertRawToDngDialog(ContactSheetViewRef view);
// The dialog being shown (tests), else null.
Gtk::Window* GetRunningRawToolDialog();
