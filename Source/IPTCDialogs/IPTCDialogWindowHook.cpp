/*
 * Looks the runner up in the program services on each call, null without window services.
 */
#include "IPTCDialogs/IPTCDialogWindowHook.h"

#include "Foundation/ProgramServices.h"

IPTCDialogWindowRunner GetIPTCDialogWindowRunner() {
  const IPTCDialogWindowServices* windows = GetProgramServices().iptcDialogWindows;
  return windows ? windows->run : nullptr;
}
