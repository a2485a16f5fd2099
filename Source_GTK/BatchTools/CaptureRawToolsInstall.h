// Installs the grid's Adjust Capture Times, Rotate Losslessly, Extract Previews and Convert to DNG
// commands, the settings transfers of the capture-time and DNG tools, and the
// watermark renderer of Save As. Main thread, once at start-up.
#pragma once

void InstallCaptureAndRawTools();
