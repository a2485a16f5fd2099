#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchTools/ConvertRawToDng.h"
#include "BatchTools/LosslessRotation.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"
#include "Source_GTK/BatchTools/RawToolsDialogs.h"
#include "Source_GTK/BatchTools/WatermarkingDialog.h"

namespace {

void RunRotate(ContactSheetViewRef view) { CLosslessJPEGRotation(view).Run(); }

}  // namespace

void InstallCaptureAndRawTools() {
  SetSheetToolRunner(SheetTool::AdjustCaptureTimes, &RunAdjustCaptureTimesWindow);
  SetSheetToolRunner(SheetTool::RotateJPEGsLosslessly, &RunRotate);
  SetSheetToolRunner(SheetTool::ExtractPreviews, &RunExtractPreviewsDialog);
  SetSheetToolRunner(SheetTool::ConvertRawToDng, &RunConvertRawToDngDialog);
  SetPreferencesTransfer(PreferencesTransfer::AdjustCaptureTimes, &AdjustCaptureTimesDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::ConvertRawToDng, &ConvertRawToDngDialog_ImportExportPreferences);
  InstallWatermarkingDialog();
}
