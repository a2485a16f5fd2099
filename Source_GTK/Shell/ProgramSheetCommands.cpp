/*
 * Collects the functions that carry out the contact-sheet commands into one table. Some are stored
 * by a SheetCellCommand or SheetTool key, others in named members such as preview and slideshow.
 * Nothing is run here: only addresses are taken, and whoever holds the table calls them later.
 */
#include "Source_GTK/Shell/ProgramSheetCommands.h"

#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Preview/BatchRemoveCrop.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"
#include "Source_GTK/BatchTools/BatchToolsWindows.h"
#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"
#include "Source_GTK/BatchTools/RawToolsDialogs.h"
#include "Source_GTK/GPS/GPSMapBrowserWindow.h"
#include "Source_GTK/GPS/ImportGPSCoordinatesWindow.h"
#include "Source_GTK/GPS/SetGPSCoordinatesWindow.h"
#include "Source_GTK/GPS/SetGPSHomeWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCEncodingConversionWindow.h"
#include "Source_GTK/Output/CopyOptionsDialogController.h"
#include "Source_GTK/Output/EmailSendPhotosDialog.h"
#include "Source_GTK/Output/RenamePhotosDialogController.h"
#include "Source_GTK/Output/SaveAsDialogController.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/CustomSortDialog.h"
#include "Source_GTK/Slideshow/SlideshowClutter.h"
#include "Source_GTK/Upload/TemplateUploadWindows.h"

ContactSheetCommandRunners ProgramSheetCommandRunners() {
  // Starts without any of the program's runners, so a command gets one from here only through a
  // line below. A second assignment to the same key would replace the first.
  ContactSheetCommandRunners r;
  // Photo output.
  r[SheetCellCommand::RenamePhotos] = &RunRenamePhotosDialog;
  r[SheetCellCommand::CopyPhotos] = &RunCopyOptionsDialog;
  r[SheetCellCommand::SavePhotosAs] = &RunSaveAsCommand;
  r[SheetCellCommand::SendPhotosViaEmail] = &RunSendPhotosDialog;
  // Batch tools.
  r[SheetTool::EmbedICCProfiles] = &RunEmbedICCProfileTool;
  r[SheetTool::SetDPI] = &RunSetDPITool;
  r[SheetTool::RevertRawFiles] = &RunRevertRawFilesTool;
  r[SheetTool::UpdateIPTCXMP] = &RunUpdateIPTCXMPTool;
  r[SheetTool::MaskUnmask] = &RunMaskUnmaskTool;
  r[SheetTool::RemapRatingToColorClass] = &RunRemapRatingTool;
  // The reverse of the entry above: the key names the source first and the target second, and each
  // direction has its own runner.
  r[SheetTool::RemapColorClassToRating] = &RunRemapColorClassTool;
  r[SheetTool::DeleteMetadata] = &RunDeleteMetadataTool;
  r[SheetTool::AdjustCaptureTimes] = &RunAdjustCaptureTimesWindow;
  r[SheetTool::RotateJPEGsLosslessly] = &RunRotateJPEGsLosslessly;
  r[SheetTool::ExtractPreviews] = &RunExtractPreviewsDialog;
  r[SheetTool::ConvertRawToDng] = &RunConvertRawToDngDialog;
  // IPTC.
  r[SheetTool::ConvertIptcTextEncodings] = &RunConvertIPTCEncodings;
  // Set in a named member, as are the upload, preview, slide show, sort and editor code runners;
  // looking these up by key does not apply.
  r.iptcInfo = &RunIPTCInfoFromSheet;
  // Upload and web export.
  r.fileUpload = &TemplateUploadWindows::RunUploadCommand;
  r[SheetTool::ExportHTML] = &TemplateUploadWindows::RunExportDialog;
  // Preview and slide show.
  r[SheetTool::BatchRemoveCrops] = &RunBatchRemoveCrops;
  r.preview = &PreviewWindowController::RunPreviewWithContactSheet;
  r.slideshow = &RunSlideshowCommand;
  // GPS.
  r[SheetTool::SetGPSCoordinates] = &RunSetGPSCoordinatesDialog;
  r[SheetTool::SetGPSHome] = &RunSetGPSHomeDialog;
  r[SheetTool::ImportGPSCoordinates] = &RunImportGPSCoordinatesDialog;
  r[SheetCellCommand::ShowMaps] = &ShowMapsInContactSheet;
  // SetGPSCoordinates exists in both enums. The cell command opens the variant for an item, while
  // the SheetTool entry above opens the general dialog.
  r[SheetCellCommand::SetGPSCoordinates] = &RunSetGPSCoordinatesDialogForItem;
  // The application dialogs.
  r.customSort = &RunCustomSortForGrid;
  r.editorCode = &CustomEditorCodeForGrid;
  // Returned by value, so a caller can replace entries in its own table without touching the next
  // one made.
  return r;
}
