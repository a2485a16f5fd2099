// The windows of IPTC Info and the Stationery Pad: the runner that the dialogs'
// launchers call, and each dialog's own controls on top of IPTCDialogWindow (IPTC
// Info's photo navigation, thumbnail, encoding and keys; the pad's Apply to
// Selected and sequence buttons). Main thread only.
#pragma once

class CIPTCBaseDialog;
class CIPTCInfo;
class CIPTCStationeryPad;
class IPTCDialogWindow;
struct IPTCDialogWindowServices;

// Installs the set-up below; at start-up.
void InstallIPTCDialogWindows();
// The runner the program services hand to the dialogs' launchers.
const IPTCDialogWindowServices& IPTCDialogGtkWindows();

// Sets the dialog up (OnInitDialog), shows it in its window until it ends and
// answers its result (1 OK, 2 Cancel).
int RunIPTCDialogInWindow(CIPTCBaseDialog& dialog, bool stationeryPad);

void SetUpIPTCInfoWindow(IPTCDialogWindow& window, CIPTCInfo& info);
void SetUpStationeryPadWindow(IPTCDialogWindow& window, CIPTCStationeryPad& pad);
