// The windows of IPTC Info and the Stationery Pad: the window layer's runner shows a
// dialog modally and answers its result (1 OK, 2 Cancel), handed over in the
// program services. Without one the dialogs cannot be shown; the launchers log that
// and show nothing. Main thread.
#pragma once

class CIPTCBaseDialog;

using IPTCDialogWindowRunner = int (*)(CIPTCBaseDialog& dialog, bool stationeryPad);
struct IPTCDialogWindowServices {
  IPTCDialogWindowRunner run = nullptr;
};
// The program's runner; null when it has none.
IPTCDialogWindowRunner GetIPTCDialogWindowRunner();
