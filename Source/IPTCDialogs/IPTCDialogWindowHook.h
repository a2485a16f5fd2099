// The windows of IPTC Info and the Stationery Pad: the window layer installs a runner
// that shows a dialog modally and answers its result (1 OK, 2 Cancel). Without one
// the dialogs cannot be shown; the launchers log that and show nothing. Main thread.
#pragma once

class CIPTCBaseDialog;

using IPTCDialogWindowRunner = int (*)(CIPTCBaseDialog& dialog, bool stationeryPad);
// Null removes the runner.
void SetIPTCDialogWindowRunner(IPTCDialogWindowRunner runner);
IPTCDialogWindowRunner GetIPTCDialogWindowRunner();
