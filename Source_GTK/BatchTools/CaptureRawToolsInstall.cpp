/*
 * Registers the settings tables of the capture-time and DNG tools under their settings groups, and
 * starts the lossless JPEG rotation on a view.
 */
#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchTools/BatchToolSettings.h"
#include "BatchTools/ConvertRawToDng.h"
#include "BatchTools/LosslessRotation.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTransferSteps.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"
#include "Source_GTK/BatchTools/RawToolsDialogs.h"
#include "Source_GTK/BatchTools/WatermarkingDialog.h"

// The rotation object is a temporary that is destroyed at the end of this statement, so nothing
// may hold on to it after Run returns.
void RunRotateJPEGsLosslessly(ContactSheetViewRef view) { CLosslessJPEGRotation(SettingsStore::Current(), view).Run(); }

void InstallCaptureAndRawTools() {
  RegisterSettingsTable(AdjustCaptureTimesSettingsTable(), kSettingsGroupAdjustCaptureTimes);
  RegisterSettingsTable(ConvertRawToDngSettingsTable(), kSettingsGroupConvertRawToDng);
}
