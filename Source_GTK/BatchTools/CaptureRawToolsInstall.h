// Installs the grid's Adjust Capture Times, Rotate Losslessly, Extract Previews and Convert to DNG
// commands, the settings transfers of the capture-time and DNG tools, and the
// watermark dialog and the watermark renderers of Save As, e-mail, printing and
// upload. Main thread, once at start-up.
#pragma once

void InstallCaptureAndRawTools();
