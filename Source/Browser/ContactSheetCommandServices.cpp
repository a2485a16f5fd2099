// The grid's command services: each command calls its runner or logs. Main thread only.
#include "Browser/ContactSheetCommandServices.h"

#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"

namespace {

// Shared fallback, so that GetContactSheetCommandServices can return a reference even when the
// program has set no services.
ContactSheetCommandServices gLoggingServices;

// Only writes to the log; the user sees no message, and the void commands give their caller no
// sign that nothing ran.
void NotBuilt(const char* service) { SKLog("ContactSheetCommandServices: %s is not available", service); }

}  // namespace

ContactSheetCommandServices& GetContactSheetCommandServices() {
  // The pointer is looked up on each call, so services set later are picked up by the next call. A
  // reference kept from an earlier call would still lead to the old object.
  ContactSheetCommandServices* program = GetProgramServices().sheetCommands;
  return program ? *program : gLoggingServices;
}

void ContactSheetCommandServices::RunTool(SheetTool tool, ContactSheetViewRef view, const char* service) {
  // The range is checked before the tool is used as an index. It takes EmbedICCProfiles as the
  // lowest value and Count as one past the last, so an enumerator placed outside these bounds
  // would be logged even if it had a runner.
  if (tool >= SheetTool::EmbedICCProfiles && tool < SheetTool::Count) {
    // A slot without a runner tests false and falls through to the log line, which is also where a
    // tool outside the range ends.
    if (SheetToolRunner runner = m_runners[tool]) {
      runner(view);
      return;
    }
  }
  NotBuilt(service);
}

void ContactSheetCommandServices::RunCell(SheetCellCommand command, ContactSheetViewRef view, uint32_t documentCell,
                                          const char* service) {
  // Same scheme as RunTool, with RenamePhotos as the lowest accepted value; the runner also
  // receives the document cell, which is passed on unchecked.
  if (command >= SheetCellCommand::RenamePhotos && command < SheetCellCommand::Count) {
    if (SheetCellRunner runner = m_runners[command]) {
      runner(view, documentCell);
      return;
    }
  }
  NotBuilt(service);
}

// In this and the following commands the enumerator alone selects the runner. The quoted name is
// used only for the log, so changing it does not change what runs.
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
// The single-item form uses a cell command, while SetGPSCoordinates for the whole view uses a
// tool. They have separate runners, so setting one does not make the other available.
void ContactSheetCommandServices::SetGPSCoordinatesForItem(ContactSheetViewRef view, uint32_t documentCell) {
  RunCell(SheetCellCommand::SetGPSCoordinates, view, documentCell, "RunSetGPSCoordinatesDialogForItem");
}
// From here on each command pairs one tool with its log name. A wrong enumerator would still
// compile and would start another tool, so check both when adding a line.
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
  // This runner also takes the viewer, which does not fit the two-argument cell runner, so it has
  // a field of its own and is tested here instead of in RunCell.
  if (m_runners.iptcInfo) {
    m_runners.iptcInfo(view, documentCell, viewer);
    return;
  }
  NotBuilt("RunIPTCInfoDialog");
}
void ContactSheetCommandServices::FileUpload(ContactSheetViewRef view, uint32_t documentCell,
                                             const std::string& templateName, bool useLastSettings,
                                             bool configureOnly) {
  // The template name and both flags go to the runner unexamined; how they combine is up to the
  // runner.
  if (m_runners.fileUpload) {
    m_runners.fileUpload(view, documentCell, templateName, useLastSettings, configureOnly);
    return;
  }
  NotBuilt("TemplateFileUploadDialog");
}
uint32_t ContactSheetCommandServices::RunPreview(ContactSheetViewRef view, CSKDoc* document, uint32_t documentCell) {
  // The runner's answer is returned unchanged. Without a runner the result is 0xFFFFFFFF, not 0,
  // so a caller testing for zero would miss that case.
  if (m_runners.preview) return m_runners.preview(view, document, documentCell);
  NotBuilt("PreviewWindowController");
  return 0xFFFFFFFFu;
}
void ContactSheetCommandServices::RunSlideshow(ContactSheetViewRef view, CSKDoc* document,
                                               const std::vector<int32_t>& cells) {
  // The list is not examined here, so an empty one still starts the runner. Its cells are signed,
  // unlike the single document cell of the other commands.
  if (m_runners.slideshow) {
    m_runners.slideshow(view, document, cells);
    return;
  }
  NotBuilt("SlideDialogController");
}
bool ContactSheetCommandServices::RunCustomSortDialog(int* slot) {
  // False can come from the runner or from its absence; only the log tells them apart. Without a
  // runner *slot is left as it was.
  if (m_runners.customSort) return m_runners.customSort(slot);
  NotBuilt("CustomSortDialogController");
  return false;
}
bool ContactSheetCommandServices::GetCustomEditorTypeCode(int slot, uint32_t* typeCode) {
  // Negative slots are turned away before the cast, which would make 4294967295 out of -1. They
  // are logged in the same words as a missing runner, and *typeCode stays unchanged.
  if (m_runners.editorCode && slot >= 0) {
    *typeCode = m_runners.editorCode(static_cast<unsigned>(slot));
    // True means that the runner was asked, not that it knew the slot: whatever code it returned
    // has been stored.
    return true;
  }
  NotBuilt("GetCustomEditorTypeCode");
  return false;
}
