/*
 * Turns menu choices into calls on the document or on the command services. A command first
 * settles which photos it means: the selection, read from the model in display order, or the cell
 * the context menu opened on. Services take a single cell argument in which kNoCell stands for the
 * selection, and ContextTarget makes that choice. Open With tags and droplet names are resolved to
 * an application before anything is opened.
 */
#include "Browser/ContactSheetGridCommands.h"

#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/OpenInApplication.h"
#include "Foundation/AppUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsStore.h"

namespace {

constexpr uint32_t kNoCell = kGridNoCell;

// The Option key is read at the moment of the call, so this has to run while the user's command is
// being handled.
bool EditCompanion() { return AppUtils::EditRawPlusJPEGEditsRaw(AppUtils::IsOptionKeyDown()); }

std::vector<uint32_t> SelectedCells(const ContactSheetGridModel& grid) {
  std::vector<unsigned long> cells;
  grid.SelectedCellsInSortedOrder(&cells);
  return std::vector<uint32_t>(cells.begin(), cells.end());
}

// The folder the droplets menus were listed from.
std::string DropletPath(CSKDoc& document, const std::string& dropletName) {
  return PathUtils::AppendPathComponent(document.Settings().application.dropletsPath, dropletName);
}

// The application chosen by an Open With item's tag; false when the tag names no type.
bool ApplicationForTag(ContactSheetCommandServices& services, int tag, std::string* application) {
  uint32_t type = 0;
  // Tags below 1000 index the KIV type list and the rest name a custom editor slot: tag 3 asks for
  // type 3, tag 1002 for slot 2.
  if (tag < 1000) {
    if (KIVGetNthType(tag, &type) != 0) return false;
  } else if (!services.GetCustomEditorTypeCode(tag - 1000, &type)) {
    return false;
  }
  // Without a preferences object the name comes back empty and the answer is still true; false
  // means only that the tag gave no type.
  CPreferences* prefs = CPreferences::GetPreferences();
  *application = prefs ? prefs->GetApplicationForType(type) : std::string();
  return true;
}

}  // namespace

bool ContactSheetGridCommands::IsSelected(uint32_t documentCell) const {
  // A cell that a filter hides counts as not selected here, even when its selection byte still has
  // bit 0 set.
  const uint32_t visible = m_grid.DocumentCellToVisibleCell(documentCell);
  return visible != kNoCell && (m_grid.VisibleCellSelection(visible) & 1);
}

uint32_t ContactSheetGridCommands::ContextTarget(uint32_t contextCell) const {
  // With cells 4 and 7 selected, a menu on 7 gives kNoCell and so acts on both, while a menu on 9
  // gives 9 alone.
  return IsSelected(contextCell) ? kNoCell : contextCell;
}

// ---- The selection ----

void ContactSheetGridCommands::EditSelected() {
  if (CSKDoc* document = m_grid.Document()) EditSelectedPhotos(document, SelectedCells(m_grid), EditCompanion());
}

void ContactSheetGridCommands::SendSelectedToDroplet(const std::string& dropletName) {
  if (CSKDoc* document = m_grid.Document())
    OpenDocumentItemsWithApplication(document, SelectedCells(m_grid), DropletPath(*document, dropletName),
                                     EditCompanion());
}

// ---- The context item ----

void ContactSheetGridCommands::EditItem(uint32_t contextCell) {
  if (m_grid.Document() && contextCell != kNoCell) EditDocumentItem(m_grid.Document(), contextCell, EditCompanion());
}

void ContactSheetGridCommands::EditSelectedAtContext(uint32_t contextCell) {
  // The cell only decides whether the command runs; what is edited is the whole selection, whether
  // or not the cell is part of it.
  if (m_grid.Document() && contextCell != kNoCell) EditSelected();
}

void ContactSheetGridCommands::RevealItem(uint32_t contextCell) {
  CSKDoc* document = m_grid.Document();
  // Path and name are joined with nothing between them, so ItemPathname has to end in a separator.
  if (document && contextCell != kNoCell)
    AppUtils::RevealPathInFinder(document->ItemPathname(contextCell) + document->ItemName(contextCell));
}

void ContactSheetGridCommands::ShowMapOf(uint32_t contextCell) {
  // The cell goes through as it is, not by way of ContextTarget, so the map is for this one photo
  // even when it is part of a larger selection.
  if (m_grid.Document() && contextCell != kNoCell) Services().ShowMaps(m_view, contextCell);
}

bool ContactSheetGridCommands::OpenItemWith(int tag, uint32_t contextCell) {
  std::string application;
  if (!ApplicationForTag(Services(), tag, &application)) return false;
  OpenDocumentItemWithApplication(m_grid.Document(), contextCell, application, EditCompanion());
  return true;
}

bool ContactSheetGridCommands::OpenPhotosWith(int tag, uint32_t contextCell, uint32_t selectedShown) {
  std::string application;
  if (!ApplicationForTag(Services(), tag, &application)) return false;
  std::vector<uint32_t> cells;
  // With three photos selected, a menu on one of them opens all three; a menu on a photo outside
  // the selection leaves the list empty and opens just that photo.
  if (IsSelected(contextCell) && selectedShown > 1) cells = SelectedCells(m_grid);
  if (!cells.empty())
    OpenDocumentItemsWithApplication(m_grid.Document(), cells, application, EditCompanion());
  else
    OpenDocumentItemWithApplication(m_grid.Document(), contextCell, application, EditCompanion());
  return true;
}

void ContactSheetGridCommands::SendItemToDroplet(const std::string& dropletName, uint32_t contextCell) {
  if (m_grid.Document() && contextCell != kNoCell)
    OpenDocumentItemWithApplication(m_grid.Document(), contextCell, DropletPath(*m_grid.Document(), dropletName),
                                    EditCompanion());
}

void ContactSheetGridCommands::SendPhotosToDroplet(const std::string& dropletName, uint32_t contextCell) {
  if (m_grid.Document() && contextCell != kNoCell) SendSelectedToDroplet(dropletName);
}

void ContactSheetGridCommands::RenameAtContext(uint32_t contextCell) {
  if (m_grid.Document() && contextCell != kNoCell) Services().RenamePhotos(m_view, ContextTarget(contextCell));
}

void ContactSheetGridCommands::CopyAtContext(uint32_t contextCell) {
  if (m_grid.Document() && contextCell != kNoCell) Services().CopyPhotos(m_view, ContextTarget(contextCell));
}

void ContactSheetGridCommands::SaveAsAtContext(uint32_t contextCell) {
  if (m_grid.Document() && contextCell != kNoCell) Services().SavePhotosAs(m_view, ContextTarget(contextCell));
}

void ContactSheetGridCommands::SendAsEmailAtContext(uint32_t contextCell) {
  if (m_grid.Document() && contextCell != kNoCell)
    Services().SendPhotosViaEmail(m_view, ContextTarget(contextCell));
}

// `service` is turned into the template name as a std::string, so it may be empty but not null.
// The two flags keep their defaults, which means the upload neither reuses the last settings nor
// only edits them.
void ContactSheetGridCommands::UploadAtContext(uint32_t contextCell, const char* service) {
  if (m_grid.Document() && contextCell != kNoCell)
    Services().FileUpload(m_view, ContextTarget(contextCell), service);
}
