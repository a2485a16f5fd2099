#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchTools/ConvertRawToDng.h"
#include "BatchTools/LosslessRotation.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"
#include "Source_GTK/BatchTools/RawToolsDialogs.h"
#include "Source_GTK/BatchTools/WatermarkingDialog.h"

void RunRotateJPEGsLosslessly(ContactSheetViewRef view) { CLosslessJPEGRotation(view).Run(); }

void InstallCaptureAndRawTools() {
  SetPreferencesTransfer(PreferencesTransfer::AdjustCaptureTimes, &AdjustCaptureTimesDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::ConvertRawToDng, &ConvertRawToDngDialog_ImportExportPreferences);
}
