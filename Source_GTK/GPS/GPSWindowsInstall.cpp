/*
 * Passes the start-up call on to the GPS settings transfers.
 */
#include "Source_GTK/GPS/GPSWindowsInstall.h"

#include "GPS/GPSDialogSettings.h"

void InstallGPSWindows() {
  InstallGPSPreferencesTransfers();
}
