#include "IPTCDialogs/IPTCDialogWindowHook.h"

namespace {
IPTCDialogWindowRunner gRunner = nullptr;
}

void SetIPTCDialogWindowRunner(IPTCDialogWindowRunner runner) { gRunner = runner; }

IPTCDialogWindowRunner GetIPTCDialogWindowRunner() { return gRunner; }
