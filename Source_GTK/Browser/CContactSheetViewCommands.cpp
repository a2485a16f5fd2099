// The view modes of the grid and the photo commands it receives as the first
// responder: each goes to the grid's commands (Browser/ContactSheetGridCommands.h:
// editors, Open With, droplets, the file manager) or to the
// ContactSheetCommandServices the view was handed (or the program's). Context
// commands act on the item under the mouse when the menu opened and forget it
// afterwards. Main thread only.
#include <gtkmm/togglebutton.h>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/ContactSheetGridCommands.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Cache/SKCache.h"
#include "Foundation/AppUtils.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ColorClassFilterView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/FiveStarRatingFilterView.h"

// Runs the view's menu commands by passing them to the grid model, to the grid's command object or
// to a set of services. The mode commands for all photos and for a colour class end in
// SetCurViewType, which sets the model first and then refreshes the window. Many service calls are
// followed by SetNeedsDisplay or, after a rename or a change of capture times, by UpdateAll. The
// context commands share m_contextDocumentCell, which MenuForEvent sets before a menu appears, so
// they depend on that call having come first.
ContactSheetCommandServices& CContactSheetView::Services() const {
  return m_commandServices ? *m_commandServices : GetContactSheetCommandServices();
}

// Built afresh for each call, so a change of m_commandServices takes effect with the next command.
// The object is handed the grid itself and not a saved selection.
ContactSheetGridCommands CContactSheetView::Commands() { return ContactSheetGridCommands(m_grid, Handle(), Services()); }

// ---- View modes ----

void CContactSheetView::SetCurViewType(int32_t viewType) {
  // The model must hold the new type before the window adjusts to it and UpdateAll rebuilds; the
  // other order would refresh from the old mode. A view without a window skips the middle step.
  m_grid.SetViewType(viewType);
  if (m_contactSheetWindow) m_contactSheetWindow->adjustViewByPopup();
  UpdateAll();
}

void CContactSheetView::ViewAll() {
  // The filter bars report each change; only the final mode change rebuilds.
  m_ignoreUpdates = true;
  if (m_contactSheetWindow) {
    m_contactSheetWindow->colorClassFilterView().setAllColorClassesActive();
    m_contactSheetWindow->fiveStarRatingFilterView().setAllRatingsActive();
  }
  if (m_colorClassFilterSettings)
    for (bool& shown : m_colorClassFilterSettings->colorClassValues) shown = true;
  // The flag has to be down before SetCurViewType, because the one rebuild that is wanted comes
  // from the UpdateAll inside it.
  m_ignoreUpdates = false;
  SetCurViewType(kViewAll);
}

void CContactSheetView::ViewColorClass(int colorClass) {
  // Class 0 is refused along with anything above 8. The sum below needs the view type constants to
  // be consecutive: class 3 becomes kViewColorClassNone + 3.
  if (colorClass < 1 || colorClass > 8) return;
  SetCurViewType(kViewColorClassNone + colorClass);
}

void CContactSheetView::ViewCombinedRawPlusJPEG() {
  if (m_pDocument) m_pDocument->SetCombinesRawPlusJPEG(!m_pDocument->CombinesRawPlusJPEG());
}

void CContactSheetView::ViewMakeArrangement() {
  // The shown order is captured before the sort type changes, since afterwards the grid would no
  // longer be sorted the old way. The arrangement is saved at once only if the sorter reports no
  // new or removed items.
  m_grid.ArrangeAsShown();
  m_haveLoadedArrangement = true;
  SetSortType(kSortByArrangement);
  if (!m_grid.Sorter().CheckForNewOrRemovedDocumentItems()) SaveArrangements();
}

// ---- Preview and slide show ----

void CContactSheetView::RunPreviewWithInitialDocumentCell(uint32_t documentCell) {
  if (SKCache::CacheExists()) SKCache::GetCache()->SetClientMemoryUse("zoomed_cell_reserve", 0);
  // The returned cell is kept as the hint from which RunPreview lets the grid choose its next
  // starting cell.
  m_lastPreviewedDocumentCell = Services().RunPreview(Handle(), m_pDocument, documentCell);
}

void CContactSheetView::RunPreview() {
  RunPreviewWithInitialDocumentCell(m_grid.PreviewStartCell(m_lastPreviewedDocumentCell));
}

void CContactSheetView::RunSlideshow() {
  std::vector<unsigned long> selected;
  // The slide show follows the sorted order of the grid, not the order of cell numbers. The copy
  // below only narrows the numbers to the type the service takes.
  m_grid.SelectedCellsInSortedOrder(&selected);
  std::vector<int32_t> cells(selected.begin(), selected.end());
  Services().RunSlideshow(Handle(), m_pDocument, cells);
  UpdateAll();
}

// ---- Commands over the selection ----

void CContactSheetView::RunRenamePhotos() {
  // kNoCell names no single photo, so the command is for the selection; the calls below pass it in
  // the same way. Arrangements are saved after the rename, as saving earlier would write the state
  // from before it.
  Services().RenamePhotos(Handle(), kNoCell);
  SaveArrangements();
  UpdateAll();
}
void CContactSheetView::RunCopyPhotos() { Services().CopyPhotos(Handle(), kNoCell); }
void CContactSheetView::RunSavePhotosAs() { Services().SavePhotosAs(Handle(), kNoCell); }
void CContactSheetView::RunSendPhotosViaEmail() { Services().SendPhotosViaEmail(Handle(), kNoCell); }
void CContactSheetView::RunEmbedICCProfiles() {
  Services().EmbedICCProfiles(Handle());
  SetNeedsDisplay();
}
void CContactSheetView::RunExportHTML() { Services().ExportHTML(Handle()); }
void CContactSheetView::RunFTPAs() { Services().FileUpload(Handle(), kNoCell, "FTP"); }
void CContactSheetView::RunUploadToPhotoShelter() { Services().FileUpload(Handle(), kNoCell, "PhotoShelter"); }
void CContactSheetView::RunUpload() { Services().FileUpload(Handle(), kNoCell, ""); }
void CContactSheetView::RunExtractPreviews() { Services().ExtractPreviews(Handle()); }
void CContactSheetView::RunRotateJPEGsLosslessly() {
  Services().RotateJPEGsLosslessly(Handle());
  SetNeedsDisplay();
}
void CContactSheetView::RunConvertIptcTextEncodings() {
  Services().ConvertIptcTextEncodings(Handle());
  UpdateAll();
}
void CContactSheetView::RunAdjustCaptureTimes() {
  Services().AdjustCaptureTimes(Handle());
  UpdateAll();
}
void CContactSheetView::RunBatchRemoveCrops() {
  Services().BatchRemoveCrops(Handle());
  SetNeedsDisplay();
  // Passing kNoCell reports a change without naming one cell, as a batch can touch many.
  DocumentCellDidChange(kNoCell);
}
void CContactSheetView::RunMaskUnmask() {
  Services().MaskUnmask(Handle());
  SetNeedsDisplay();
}
void CContactSheetView::RunSetDPI() {
  Services().SetDPI(Handle());
  SetNeedsDisplay();
}
void CContactSheetView::RunUpdateIPTCXMP() {
  Services().UpdateIPTCXMP(Handle());
  SetNeedsDisplay();
}
void CContactSheetView::RunRevertRawFiles() {
  Services().RevertRawFiles(Handle());
  SetNeedsDisplay();
}
void CContactSheetView::RunRemapColorClass() { Services().RemapColorClassToRating(Handle()); }
void CContactSheetView::RunRemapRating() { Services().RemapRatingToColorClass(Handle()); }
void CContactSheetView::RunConvertRawToDng() { Services().ConvertRawToDng(Handle()); }
void CContactSheetView::RunDeleteMetadata() { Services().DeleteMetadata(Handle()); }
void CContactSheetView::RunSetGPSCoordinates() { Services().SetGPSCoordinates(Handle()); }
void CContactSheetView::RunImportGPSCoordinates() { Services().ImportGPSCoordinates(Handle()); }
void CContactSheetView::SetGPSHome() { Services().SetGPSHome(Handle()); }

void CContactSheetView::RunDroplet(const std::string& dropletName) {
  // Needed here because a droplet is chosen by name and this method has no entry in
  // PerformMenuAction's tables, where the folder is otherwise taken in first.
  TakeInWholeFolder();
  Commands().SendSelectedToDroplet(dropletName);
}

void CContactSheetView::EditImage() { Commands().EditSelected(); }

// ---- Context commands: the grid's, on the item the menu opened on ----

void CContactSheetView::OnContextEdit() {
  // The cell is passed on before it is cleared; the other order would hand kNoCell to the command.
  // The context methods below keep the same order.
  Commands().EditItem(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextEditPhotos() {
  Commands().EditSelectedAtContext(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextRevealInFinder() {
  Commands().RevealItem(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextShowMap() {
  Commands().ShowMapOf(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextOpenWith(int tag) {
  if (!m_pDocument || m_contextDocumentCell == kNoCell) {
    m_contextDocumentCell = kNoCell;
    return;
  }
  // A tag that names no editor keeps the item for the next command.
  if (Commands().OpenItemWith(tag, m_contextDocumentCell)) m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextOpenPhotosWith(int tag) {
  if (!m_pDocument || m_contextDocumentCell == kNoCell) {
    m_contextDocumentCell = kNoCell;
    return;
  }
  // The selection count goes along with the clicked cell. As in OnContextOpenWith, a false result
  // leaves the cell remembered.
  if (Commands().OpenPhotosWith(tag, m_contextDocumentCell, NumItemsSelected())) m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSendToDroplet(const std::string& dropletName) {
  Commands().SendItemToDroplet(dropletName, m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSendPhotosToDroplet(const std::string& dropletName) {
  Commands().SendPhotosToDroplet(dropletName, m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextRename() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    Commands().RenameAtContext(m_contextDocumentCell);
    // Cleared before UpdateAll, so the rebuild does not run with the old item still remembered.
    // With no document or no item, neither the rename nor the rebuild happens.
    m_contextDocumentCell = kNoCell;
    UpdateAll();
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextCopy() {
  Commands().CopyAtContext(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSaveAs() {
  Commands().SaveAsAtContext(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSendAsEmail() {
  Commands().SendAsEmailAtContext(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextFTPAs() {
  Commands().UploadAtContext(m_contextDocumentCell, "FTP");
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextUpload() {
  Commands().UploadAtContext(m_contextDocumentCell, "");
  m_contextDocumentCell = kNoCell;
}
