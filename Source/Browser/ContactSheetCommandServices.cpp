// The logging defaults of the grid's command services. Main thread only.
#include "Browser/ContactSheetCommandServices.h"

#include "Foundation/SKLog.h"

namespace {

ContactSheetCommandServices gDefaultServices;
PreviewRunner gPreviewRunner = nullptr;
IPTCInfoRunner gIPTCInfoRunner = nullptr;
SlideshowRunner gSlideshowRunner = nullptr;
SheetToolRunner gToolRunners[static_cast<int>(SheetTool::Count)] = {};
SheetCellRunner gCellRunners[static_cast<int>(SheetCellCommand::Count)] = {};

void NotBuilt(const char* service) { SKLog("ContactSheetCommandServices: %s is not available", service); }

void RunTool(SheetTool tool, ContactSheetViewRef view, const char* service) {
  if (SheetToolRunner runner = gToolRunners[static_cast<int>(tool)]) {
    runner(view);
    return;
  }
  NotBuilt(service);
}

void RunCell(SheetCellCommand command, ContactSheetViewRef view, uint32_t documentCell, const char* service) {
  if (SheetCellRunner runner = gCellRunners[static_cast<int>(command)]) {
    runner(view, documentCell);
    return;
  }
  NotBuilt(service);
}

}  // namespace

ContactSheetCommandServices& GetContactSheetCommandServices() { return gDefaultServices; }

void SetSheetToolRunner(SheetTool tool, SheetToolRunner runner) {
  if (tool >= SheetTool::EmbedICCProfiles && tool < SheetTool::Count) gToolRunners[static_cast<int>(tool)] = runner;
}
void SetSheetCellRunner(SheetCellCommand command, SheetCellRunner runner) {
  if (command >= SheetCellCommand::RenamePhotos && command < SheetCellCommand::Count)
    gCellRunners[static_cast<int>(command)] = runner;
}
void SetPreviewRunner(PreviewRunner runner) { gPreviewRunner = runner; }
void SetIPTCInfoRunner(IPTCInfoRunner runner) { gIPTCInfoRunner = runner; }
void SetSlideshowRunner(SlideshowRunner runner) { gSlideshowRunner = runner; }

void ContactSheetCommandServices::RenamePhotos(ContactSheetViewRef view, uint32_t documentCell) {
  RunCell(SheetCellCommand::RenamePhotos, view, documentCell, "CRenamePhotos");
}
void ContactSheetCommandServices::CopyPhotos(ContactSheetViewRef view, uint32_t documentCell) {
  RunCell(SheetCellCommand::CopyPhotos, view, documentCell, "CCopyOptions");
}
void ContactSheetCommandServices::SavePhotosAs(ContactSheetViewRef view, uint32_t documentCell) {
  RunCell(SheetCellCommand::SavePhotosAs, view, documentCell, "CSaveAsDialog");
}
void ContactSheetCommandServices::SendPhotosViaEmail(ContactSheetViewRef view, uint32_t documentCell) {
  RunCell(SheetCellCommand::SendPhotosViaEmail, view, documentCell, "SendPhotosDialog");
}
void ContactSheetCommandServices::ShowMaps(ContactSheetViewRef view, uint32_t documentCell) {
  RunCell(SheetCellCommand::ShowMaps, view, documentCell, "GPSMapBrowser");
}
void ContactSheetCommandServices::SetGPSCoordinatesForItem(ContactSheetViewRef view, uint32_t documentCell) {
  RunCell(SheetCellCommand::SetGPSCoordinates, view, documentCell, "RunSetGPSCoordinatesDialogForItem");
}
void ContactSheetCommandServices::EmbedICCProfiles(ContactSheetViewRef view) { RunTool(SheetTool::EmbedICCProfiles, view, "CEmbedICCProfileDialog"); }
void ContactSheetCommandServices::ExtractPreviews(ContactSheetViewRef view) { RunTool(SheetTool::ExtractPreviews, view, "CExtractPreviewsDialog"); }
void ContactSheetCommandServices::RotateJPEGsLosslessly(ContactSheetViewRef view) { RunTool(SheetTool::RotateJPEGsLosslessly, view, "CLosslessJPEGRotation"); }
void ContactSheetCommandServices::AdjustCaptureTimes(ContactSheetViewRef view) { RunTool(SheetTool::AdjustCaptureTimes, view, "CAdjustCaptureTimesDialog"); }
void ContactSheetCommandServices::MaskUnmask(ContactSheetViewRef view) { RunTool(SheetTool::MaskUnmask, view, "CMaskUnmaskDialog"); }
void ContactSheetCommandServices::SetDPI(ContactSheetViewRef view) { RunTool(SheetTool::SetDPI, view, "CSetDPIDialog"); }
void ContactSheetCommandServices::UpdateIPTCXMP(ContactSheetViewRef view) { RunTool(SheetTool::UpdateIPTCXMP, view, "CUpdateIptcXmpDialog"); }
void ContactSheetCommandServices::RevertRawFiles(ContactSheetViewRef view) { RunTool(SheetTool::RevertRawFiles, view, "CRevertRawFilesDialog"); }
void ContactSheetCommandServices::RemapColorClassToRating(ContactSheetViewRef view) { RunTool(SheetTool::RemapColorClassToRating, view, "CRemapColorClassToRatingDialog"); }
void ContactSheetCommandServices::RemapRatingToColorClass(ContactSheetViewRef view) { RunTool(SheetTool::RemapRatingToColorClass, view, "CRemapRatingToColorClassDialog"); }
void ContactSheetCommandServices::ConvertRawToDng(ContactSheetViewRef view) { RunTool(SheetTool::ConvertRawToDng, view, "ConvertRawToDngDialog"); }
void ContactSheetCommandServices::DeleteMetadata(ContactSheetViewRef view) { RunTool(SheetTool::DeleteMetadata, view, "DeleteMetadataDialog"); }
void ContactSheetCommandServices::ConvertIptcTextEncodings(ContactSheetViewRef view) { RunTool(SheetTool::ConvertIptcTextEncodings, view, "CConvertIPTCEncodingsDialog"); }
void ContactSheetCommandServices::ExportHTML(ContactSheetViewRef view) { RunTool(SheetTool::ExportHTML, view, "TemplateHTMLExportDialog"); }
void ContactSheetCommandServices::BatchRemoveCrops(ContactSheetViewRef view) { RunTool(SheetTool::BatchRemoveCrops, view, "BatchRemoveCrop"); }
void ContactSheetCommandServices::SetGPSCoordinates(ContactSheetViewRef view) { RunTool(SheetTool::SetGPSCoordinates, view, "RunSetGPSCoordinatesDialog"); }
void ContactSheetCommandServices::ImportGPSCoordinates(ContactSheetViewRef view) { RunTool(SheetTool::ImportGPSCoordinates, view, "RunImportGPSCoordinatesDialog"); }
void ContactSheetCommandServices::SetGPSHome(ContactSheetViewRef view) { RunTool(SheetTool::SetGPSHome, view, "RunSetGPSHomeDialog"); }
void ContactSheetCommandServices::RunIPTCInfo(ContactSheetViewRef view, uint32_t documentCell, CItemViewer* viewer) {
  if (gIPTCInfoRunner) {
    gIPTCInfoRunner(view, documentCell, viewer);
    return;
  }
  NotBuilt("RunIPTCInfoDialog");
}
namespace {
FileUploadRunner gFileUploadRunner = nullptr;
}  // namespace
void SetFileUploadRunner(FileUploadRunner runner) { gFileUploadRunner = runner; }
void ContactSheetCommandServices::FileUpload(ContactSheetViewRef view, uint32_t documentCell,
                                             const std::string& templateName, bool useLastSettings,
                                             bool configureOnly) {
  if (gFileUploadRunner) {
    gFileUploadRunner(view, documentCell, templateName, useLastSettings, configureOnly);
    return;
  }
  NotBuilt("TemplateFileUploadDialog");
}
uint32_t ContactSheetCommandServices::RunPreview(ContactSheetViewRef view, CSKDoc* document, uint32_t documentCell) {
  if (gPreviewRunner) return gPreviewRunner(view, document, documentCell);
  NotBuilt("PreviewWindowController");
  return 0xFFFFFFFFu;
}
void ContactSheetCommandServices::RunSlideshow(ContactSheetViewRef view, CSKDoc* document,
                                               const std::vector<int32_t>& cells) {
  if (gSlideshowRunner) {
    gSlideshowRunner(view, document, cells);
    return;
  }
  NotBuilt("SlideDialogController");
}
namespace {
CustomSortDialogRunner gCustomSortRunner = nullptr;
CustomEditorCodeRunner gEditorCodeRunner = nullptr;
}  // namespace
void SetApplicationDialogRunners(CustomSortDialogRunner customSort, CustomEditorCodeRunner editorCode) {
  gCustomSortRunner = customSort;
  gEditorCodeRunner = editorCode;
}
bool ContactSheetCommandServices::RunCustomSortDialog(int* slot) {
  if (gCustomSortRunner) return gCustomSortRunner(slot);
  NotBuilt("CustomSortDialogController");
  return false;
}
bool ContactSheetCommandServices::GetCustomEditorTypeCode(int slot, uint32_t* typeCode) {
  if (gEditorCodeRunner && slot >= 0) {
    *typeCode = gEditorCodeRunner(static_cast<unsigned>(slot));
    return true;
  }
  NotBuilt("GetCustomEditorTypeCode");
  return false;
}
