#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"

#include <string>

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchTools/ConvertRawToDng.h"
#include "BatchTools/ExtractPreviews.h"
#include "BatchTools/LosslessRotation.h"
#include "BatchTools/Watermarker.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Output/SaveAsFile.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"

namespace {

void RunRotate(ContactSheetViewRef view) { CLosslessJPEGRotation(view).Run(); }

// The stored choices; a folder is asked for unless previews go beside the photos.
void RunExtract(ContactSheetViewRef view) {
  if (!ContactSheetView_HasSelectedLocalItems(view)) return;
  CSKDoc* document = ContactSheetView_Document(view);
  if (!document) return;
  if (!ExtractPreviewsHasCandidates(view)) {
    AppUtils::MessageBox(kNoExtractablePreviews, 0, 0);
    return;
  }
  CPreferences* prefs = CPreferences::GetPreferences();
  ExtractPreviewsOptions options;
  options.Load(prefs);
  std::string destination = kExtractToSource;
  if (!options.toSourceFolder) {
    destination = options.lastFolder.empty() ? SKDoc_GetPrimaryPath(document) : options.lastFolder;
    if (!DiskUtils::ChooseFolder(destination, "Choose a destination folder to extract previews into:",
                                 "{BE90143C-448F-4A62-91DF-DADF94345E34}", true) ||
        destination.empty())
      return;
    options.lastFolder = destination;
    options.Save(prefs);
  }
  SKDoc_PauseSpotlightSearchQuery(document);
  RunExtractPreviews(view, destination, options);
  SKDoc_ResumeSpotlightSearchQuery(document);
}

// The stored options; the converter is asked for when none is known yet.
void RunDng(ContactSheetViewRef view) {
  if (!ContactSheetView_HasSelectedLocalItems(view)) return;
  CPreferences* prefs = CPreferences::GetPreferences();
  ConvertRawToDngOptions options;
  options.Load(prefs);
  if (!options.CanConvert() || !DiskUtils::PathExists(options.converter)) {
    std::string chosen;
    if (!AppUtils::ChooseApplication(chosen) || !DiskUtils::PathExists(chosen)) return;
    options.converter = chosen;
  }
  if (!options.CanConvert()) return;
  options.Save(prefs);
  std::string folder;
  if (!options.toSourceFolder &&
      !DiskUtils::ChooseFolder(folder, "Please select the destination folder for saving converted DNGs.",
                               "{74B09167-4D8E-4E39-BE2A-9CA1B71C9883}", true))
    return;
  RunConvertRawToDng(view, options, folder);
}

void RenderSaveAsWatermark(const std::string& xml, KIVBitmapBase* bitmap, KIVImageInfoRec* info, IPTCRec* iptc,
                           CSequence* sequence) {
  Watermarker w;
  w.LoadFromXMLString(xml);
  w.Render(bitmap, info, iptc, sequence);
}

}  // namespace

void InstallCaptureAndRawTools() {
  SetSheetToolRunner(SheetTool::AdjustCaptureTimes, &RunAdjustCaptureTimesWindow);
  SetSheetToolRunner(SheetTool::RotateJPEGsLosslessly, &RunRotate);
  SetSheetToolRunner(SheetTool::ExtractPreviews, &RunExtract);
  SetSheetToolRunner(SheetTool::ConvertRawToDng, &RunDng);
  SetPreferencesTransfer(PreferencesTransfer::AdjustCaptureTimes, &AdjustCaptureTimesDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::ConvertRawToDng, &ConvertRawToDngDialog_ImportExportPreferences);
  SetSaveAsWatermarkRenderer(&RenderSaveAsWatermark);
}
