// The logging defaults of the grid's command services. Main thread only.
#include "Browser/ContactSheetCommandServices.h"

#include "Foundation/SKLog.h"

namespace {

ContactSheetCommandServices gDefaultServices;
ContactSheetCommandServices* gServices = &gDefaultServices;
PreviewRunner gPreviewRunner = nullptr;
BatchRemoveCropsRunner gBatchRemoveCropsRunner = nullptr;
IPTCInfoRunner gIPTCInfoRunner = nullptr;
SendPhotosRunner gSendPhotosRunner = nullptr;
PhotoOutputRunner gCopyPhotosRunner = nullptr;
PhotoOutputRunner gRenamePhotosRunner = nullptr;
SaveAsRunner gSaveAsRunner = nullptr;

void NotBuilt(const char* service) { SKLog("ContactSheetCommandServices: %s is not available", service); }

}  // namespace

ContactSheetCommandServices& GetContactSheetCommandServices() { return *gServices; }

void SetContactSheetCommandServices(ContactSheetCommandServices* services) {
  gServices = services ? services : &gDefaultServices;
}

void SetCopyPhotosRunner(PhotoOutputRunner runner) { gCopyPhotosRunner = runner; }
void SetRenamePhotosRunner(PhotoOutputRunner runner) { gRenamePhotosRunner = runner; }

void ContactSheetCommandServices::RenamePhotos(ContactSheetViewRef view, uint32_t documentCell) {
  if (gRenamePhotosRunner) {
    gRenamePhotosRunner(view, documentCell);
    return;
  }
  NotBuilt("CRenamePhotos");
}
void ContactSheetCommandServices::CopyPhotos(ContactSheetViewRef view, uint32_t documentCell) {
  if (gCopyPhotosRunner) {
    gCopyPhotosRunner(view, documentCell);
    return;
  }
  NotBuilt("CCopyOptions");
}
void SetSaveAsRunner(SaveAsRunner runner) { gSaveAsRunner = runner; }

void ContactSheetCommandServices::SavePhotosAs(ContactSheetViewRef view, uint32_t documentCell) {
  if (gSaveAsRunner) {
    gSaveAsRunner(view, documentCell);
    return;
  }
  NotBuilt("CSaveAsDialog");
}
void SetSendPhotosRunner(SendPhotosRunner runner) { gSendPhotosRunner = runner; }
void ContactSheetCommandServices::SendPhotosViaEmail(ContactSheetViewRef view, uint32_t documentCell) {
  if (gSendPhotosRunner) {
    gSendPhotosRunner(view, documentCell);
    return;
  }
  NotBuilt("SendPhotosDialog");
}
void ContactSheetCommandServices::EmbedICCProfiles(ContactSheetViewRef) { NotBuilt("CEmbedICCProfileDialog"); }
void ContactSheetCommandServices::ExtractPreviews(ContactSheetViewRef) { NotBuilt("CExtractPreviewsDialog"); }
void ContactSheetCommandServices::RotateJPEGsLosslessly(ContactSheetViewRef) { NotBuilt("CLosslessJPEGRotation"); }
void ContactSheetCommandServices::AdjustCaptureTimes(ContactSheetViewRef) { NotBuilt("CAdjustCaptureTimesDialog"); }
void ContactSheetCommandServices::MaskUnmask(ContactSheetViewRef) { NotBuilt("CMaskUnmaskDialog"); }
void ContactSheetCommandServices::SetDPI(ContactSheetViewRef) { NotBuilt("CSetDPIDialog"); }
void ContactSheetCommandServices::UpdateIPTCXMP(ContactSheetViewRef) { NotBuilt("CUpdateIptcXmpDialog"); }
void ContactSheetCommandServices::RevertRawFiles(ContactSheetViewRef) { NotBuilt("CRevertRawFilesDialog"); }
void ContactSheetCommandServices::RemapColorClassToRating(ContactSheetViewRef) {
  NotBuilt("CRemapColorClassToRatingDialog");
}
void ContactSheetCommandServices::RemapRatingToColorClass(ContactSheetViewRef) {
  NotBuilt("CRemapRatingToColorClassDialog");
}
void ContactSheetCommandServices::ConvertRawToDng(ContactSheetViewRef) { NotBuilt("ConvertRawToDngDialog"); }
void ContactSheetCommandServices::DeleteMetadata(ContactSheetViewRef) { NotBuilt("DeleteMetadataDialog"); }
void ContactSheetCommandServices::ConvertIptcTextEncodings(ContactSheetViewRef) {
  NotBuilt("CConvertIPTCEncodingsDialog");
}
void SetIPTCInfoRunner(IPTCInfoRunner runner) { gIPTCInfoRunner = runner; }

void ContactSheetCommandServices::RunIPTCInfo(ContactSheetViewRef view, uint32_t documentCell, CItemViewer* viewer) {
  if (gIPTCInfoRunner) {
    gIPTCInfoRunner(view, documentCell, viewer);
    return;
  }
  NotBuilt("RunIPTCInfoDialog");
}
void ContactSheetCommandServices::ExportHTML(ContactSheetViewRef) { NotBuilt("TemplateHTMLExportDialog"); }
void ContactSheetCommandServices::FileUpload(ContactSheetViewRef, uint32_t, const std::string&) {
  NotBuilt("TemplateFileUploadDialog");
}
void SetBatchRemoveCropsRunner(BatchRemoveCropsRunner runner) { gBatchRemoveCropsRunner = runner; }

void ContactSheetCommandServices::BatchRemoveCrops(ContactSheetViewRef view) {
  if (gBatchRemoveCropsRunner) {
    gBatchRemoveCropsRunner(view);
    return;
  }
  NotBuilt("BatchRemoveCrop");
}
void SetPreviewRunner(PreviewRunner runner) { gPreviewRunner = runner; }

uint32_t ContactSheetCommandServices::RunPreview(ContactSheetViewRef view, CSKDoc* document, uint32_t documentCell) {
  if (gPreviewRunner) return gPreviewRunner(view, document, documentCell);
  NotBuilt("PreviewWindowController");
  return 0xFFFFFFFFu;
}
void ContactSheetCommandServices::RunSlideshow(ContactSheetViewRef, CSKDoc*, const std::vector<int32_t>&) {
  NotBuilt("SlideDialogController");
}
void ContactSheetCommandServices::SetGPSCoordinates(ContactSheetViewRef) { NotBuilt("RunSetGPSCoordinatesDialog"); }
void ContactSheetCommandServices::ImportGPSCoordinates(ContactSheetViewRef) {
  NotBuilt("RunImportGPSCoordinatesDialog");
}
void ContactSheetCommandServices::SetGPSHome(ContactSheetViewRef) { NotBuilt("RunSetGPSHomeDialog"); }
void ContactSheetCommandServices::ShowMaps(ContactSheetViewRef, uint32_t) { NotBuilt("GPSMapBrowser"); }
bool ContactSheetCommandServices::RunCustomSortDialog(int*) {
  NotBuilt("CustomSortDialogController");
  return false;
}
bool ContactSheetCommandServices::GetCustomEditorTypeCode(int, uint32_t*) {
  NotBuilt("GetCustomEditorTypeCode");
  return false;
}
