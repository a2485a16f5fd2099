// The view modes of the grid and the photo commands it receives as the first
// responder: each either runs a subsystem that exists (editors, Open With, the
// file manager, the batch edits of the selection) or goes to the
// ContactSheetCommandServices the view was handed (or the program's). Context
// commands act on the item under the mouse when the menu opened and forget it
// afterwards. Main thread only.
#include <gtkmm/togglebutton.h>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Cache/SKCache.h"
#include "Document/OpenInApplication.h"
#include "Foundation/AppUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ColorClassFilterView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/FiveStarRatingFilterView.h"

namespace {

bool EditCompanion() { return AppUtils::EditRawPlusJPEGEditsRaw(AppUtils::IsOptionKeyDown()); }

std::vector<uint32_t> ToCells(const std::vector<unsigned long>& cells) {
  return std::vector<uint32_t>(cells.begin(), cells.end());
}

// The folder the droplets menus were listed from.
std::string DropletPath(const std::string& dropletName) {
  return PathUtils::AppendPathComponent(GetApplicationSettings().dropletsPath, dropletName);
}

// The application chosen by an Open With item's tag; false when the tag names no type.
bool ApplicationForTag(ContactSheetCommandServices& services, int tag, std::string* application) {
  uint32_t type = 0;
  if (tag < 1000) {
    if (KIVGetNthType(tag, &type) != 0) return false;
  } else if (!services.GetCustomEditorTypeCode(tag - 1000, &type)) {
    return false;
  }
  CPreferences* prefs = CPreferences::GetPreferences();
  *application = prefs ? prefs->GetApplicationForType(type) : std::string();
  return true;
}

}  // namespace

ContactSheetCommandServices& CContactSheetView::Services() const {
  return m_commandServices ? *m_commandServices : GetContactSheetCommandServices();
}

// ---- View modes ----

void CContactSheetView::SetCurViewType(int32_t viewType) {
  m_curViewType = viewType;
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
  m_ignoreUpdates = false;
  SetCurViewType(kViewAll);
}

void CContactSheetView::ViewColorClass(int colorClass) {
  if (colorClass < 1 || colorClass > 8) return;
  SetCurViewType(kViewColorClassNone + colorClass);
}

void CContactSheetView::ViewCombinedRawPlusJPEG() {
  if (m_pDocument) m_pDocument->SetCombinesRawPlusJPEG(!m_pDocument->CombinesRawPlusJPEG());
}

void CContactSheetView::ViewMakeArrangement() {
  m_arrangedItems.clear();
  const uint32_t count = m_grid.VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) m_arrangedItems.push_back(m_viewItems[v]);
  m_haveLoadedArrangement = true;
  SetSortType(kSortByArrangement);
  if (!m_grid.Sorter().CheckForNewOrRemovedDocumentItems()) SaveArrangements();
}

// ---- Preview and slide show ----

void CContactSheetView::RunPreviewWithInitialDocumentCell(uint32_t documentCell) {
  if (SKCache::CacheExists()) SKCache::GetCache()->SetClientMemoryUse("zoomed_cell_reserve", 0);
  m_lastPreviewedDocumentCell = Services().RunPreview(Handle(), m_pDocument, documentCell);
}

void CContactSheetView::RunPreview() {
  const uint32_t last = m_lastPreviewedDocumentCell;
  if (last != kNoCell && m_pDocument && m_pDocument->ContainsDocumentCell(last)) {
    const uint32_t visible = DocumentCellToVisibleCell(last);
    if (visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1)) {
      RunPreviewWithInitialDocumentCell(last);
      return;
    }
  }
  RunPreviewWithInitialDocumentCell(FirstSelectedCell());
}

void CContactSheetView::RunSlideshow() {
  std::vector<unsigned long> selected;
  SelectedCellsInSortedOrder(&selected);
  std::vector<int32_t> cells(selected.begin(), selected.end());
  Services().RunSlideshow(Handle(), m_pDocument, cells);
  UpdateAll();
}

// ---- Commands over the selection ----

void CContactSheetView::RunRenamePhotos() {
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
  if (!m_pDocument) return;
  std::vector<unsigned long> cells;
  SelectedCellsInSortedOrder(&cells);
  OpenDocumentItemsWithApplication(m_pDocument, ToCells(cells), DropletPath(dropletName), EditCompanion());
}

void CContactSheetView::EditImage() {
  if (!m_pDocument) return;
  std::vector<unsigned long> cells;
  SelectedCellsInSortedOrder(&cells);
  EditSelectedPhotos(m_pDocument, ToCells(cells), EditCompanion());
}

// ---- Context commands ----

void CContactSheetView::OnContextEdit() {
  if (m_pDocument && m_contextDocumentCell != kNoCell)
    EditDocumentItem(m_pDocument, m_contextDocumentCell, EditCompanion());
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextEditPhotos() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    std::vector<unsigned long> cells;
    SelectedCellsInSortedOrder(&cells);
    EditSelectedPhotos(m_pDocument, ToCells(cells), EditCompanion());
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextRevealInFinder() {
  if (m_pDocument && m_contextDocumentCell != kNoCell)
    AppUtils::RevealPathInFinder(m_pDocument->ItemPathname(m_contextDocumentCell) +
                                 m_pDocument->ItemName(m_contextDocumentCell));
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextShowMap() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) Services().ShowMaps(Handle(), m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextOpenWith(int tag) {
  if (!m_pDocument || m_contextDocumentCell == kNoCell) {
    m_contextDocumentCell = kNoCell;
    return;
  }
  std::string application;
  if (!ApplicationForTag(Services(), tag, &application)) return;
  OpenDocumentItemWithApplication(m_pDocument, m_contextDocumentCell, application, EditCompanion());
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextOpenPhotosWith(int tag) {
  if (!m_pDocument || m_contextDocumentCell == kNoCell) {
    m_contextDocumentCell = kNoCell;
    return;
  }
  std::string application;
  if (!ApplicationForTag(Services(), tag, &application)) return;
  std::vector<unsigned long> cells;
  const uint32_t visible = DocumentCellToVisibleCell(m_contextDocumentCell);
  const bool selected = visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
  if (selected && NumItemsSelected() > 1) SelectedCellsInSortedOrder(&cells);
  if (!cells.empty())
    OpenDocumentItemsWithApplication(m_pDocument, ToCells(cells), application, EditCompanion());
  else
    OpenDocumentItemWithApplication(m_pDocument, m_contextDocumentCell, application, EditCompanion());
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSendToDroplet(const std::string& dropletName) {
  if (m_pDocument && m_contextDocumentCell != kNoCell)
    OpenDocumentItemWithApplication(m_pDocument, m_contextDocumentCell, DropletPath(dropletName), EditCompanion());
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSendPhotosToDroplet(const std::string& dropletName) {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    std::vector<unsigned long> cells;
    SelectedCellsInSortedOrder(&cells);
    OpenDocumentItemsWithApplication(m_pDocument, ToCells(cells), DropletPath(dropletName), EditCompanion());
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextRename() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    const uint32_t visible = DocumentCellToVisibleCell(m_contextDocumentCell);
    const bool selected = visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
    Services().RenamePhotos(Handle(), selected ? kNoCell : m_contextDocumentCell);
    m_contextDocumentCell = kNoCell;
    UpdateAll();
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextCopy() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    const uint32_t visible = DocumentCellToVisibleCell(m_contextDocumentCell);
    const bool selected = visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
    Services().CopyPhotos(Handle(), selected ? kNoCell : m_contextDocumentCell);
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSaveAs() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    const uint32_t visible = DocumentCellToVisibleCell(m_contextDocumentCell);
    const bool selected = visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
    Services().SavePhotosAs(Handle(), selected ? kNoCell : m_contextDocumentCell);
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextSendAsEmail() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    const uint32_t visible = DocumentCellToVisibleCell(m_contextDocumentCell);
    const bool selected = visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
    Services().SendPhotosViaEmail(Handle(), selected ? kNoCell : m_contextDocumentCell);
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextFTPAs() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    const uint32_t visible = DocumentCellToVisibleCell(m_contextDocumentCell);
    const bool selected = visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
    Services().FileUpload(Handle(), selected ? kNoCell : m_contextDocumentCell, "FTP");
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextUpload() {
  if (m_pDocument && m_contextDocumentCell != kNoCell) {
    const uint32_t visible = DocumentCellToVisibleCell(m_contextDocumentCell);
    const bool selected = visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
    Services().FileUpload(Handle(), selected ? kNoCell : m_contextDocumentCell, "");
  }
  m_contextDocumentCell = kNoCell;
}
