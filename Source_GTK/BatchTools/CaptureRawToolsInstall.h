// Installs the settings transfers of the capture-time and DNG tools, and the
// watermark dialog and the watermark renderers of Save As, e-mail, printing and
// upload. Main thread, once at start-up. The grid's Rotate Losslessly opener is
// here too; the start-up hands it to the grid's command services.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

void InstallCaptureAndRawTools();

void RunRotateJPEGsLosslessly(ContactSheetViewRef view);
