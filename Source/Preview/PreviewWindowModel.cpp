/*
 * Ties the preview window to one contact sheet and its document: it passes the sheet's signals to
 * the preview container and the two filmstrips, and tells the document which items to load first.
 * SetContactSheet registers the model as viewer and precacher and connects the signals;
 * PerformClose, the sheet's closing and the destructor undo this. The document pointer is not
 * owned, so the registrations have to be removed while the document is still alive.
 */
#include "Preview/PreviewWindowModel.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "Browser/ContactSheetGridModel.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"

uint32_t PreviewCellFromSignal(unsigned long cell) {
  // Where unsigned long has 64 bits, a bare cast would wrap 0x100000005 to cell 5; here it becomes
  // no cell. The first test covers platforms where it has 32 bits.
  if (cell == ULONG_MAX || cell >= 0xFFFFFFFFul) return kPreviewNoCell;
  return static_cast<uint32_t>(cell);
}

// ---- PreviewSignalHandler ----

PreviewSignalHandler::~PreviewSignalHandler() {
  // Forget the window first so that a signal raised while disconnecting reaches nothing.
  m_window = nullptr;
  DisconnectFromContactSheet();
}

void PreviewSignalHandler::ContactSheetWillClose() {
  if (m_window) m_window->HandleContactSheetWillClose();
}
void PreviewSignalHandler::ContactSheetDidSort() {
  if (m_window) m_window->HandleContactSheetDidSort();
}
void PreviewSignalHandler::ContactSheetSelectionDidChange() {
  if (m_window) m_window->HandleContactSheetSelectionDidChange();
}
void PreviewSignalHandler::ContactSheetDocumentCellDidChange(unsigned long cell) {
  if (m_window) m_window->HandleContactSheetDocumentCellDidChange(PreviewCellFromSignal(cell));
}
void PreviewSignalHandler::ContactSheetSingleSelectionDidChange(unsigned long cell) {
  if (m_window) m_window->HandleContactSheetSingleSelectionDidChange(PreviewCellFromSignal(cell));
}

void PreviewSignalHandler::ConnectToContactSheet(ContactSheetViewRef sheet) {
  // Dropping the old connections first keeps a repeated connect from delivering a signal twice.
  // The lambdas below capture this, so the connections must not outlive the handler.
  DisconnectFromContactSheet();
  m_sheet = sheet;
  if (!sheet) return;
  connect(sheet->WillCloseSignal(), [this] { ContactSheetWillClose(); });
  connect(sheet->DidSortSignal(), [this] { ContactSheetDidSort(); });
  connect(sheet->SelectionDidChangeSignal(), [this] { ContactSheetSelectionDidChange(); });
  connect(sheet->DocumentCellDidChangeSignal(),
          [this](unsigned long cell) { ContactSheetDocumentCellDidChange(cell); });
  connect(sheet->SingleSelectionDidChangeSignal(),
          [this](unsigned long cell) { ContactSheetSingleSelectionDidChange(cell); });
}

void PreviewSignalHandler::DisconnectFromContactSheet() {
  disconnect_all();
  m_sheet = nullptr;
}

// ---- PreviewWindowModel ----

PreviewWindowModel::PreviewWindowModel(PreviewWindowHost& host, PreviewPane& a, PreviewPane& b,
                                       PreviewContainerHost& containerHost)
    : m_host(host),
      m_container(a, b, containerHost),
      m_selectedGallery(*this, 1),
      m_allGallery(*this, 0),
      m_signalHandler(std::make_unique<PreviewSignalHandler>(this)) {}

PreviewWindowModel::~PreviewWindowModel() {
  // The handler goes first, so no sheet signal can reach the model while the rest is torn down.
  m_signalHandler.reset();
  if (m_document) {
    m_document->RemoveDocumentItemViewer(this);
    m_document->RemoveDocumentItemPrecacher(this);
  }
}

void PreviewWindowModel::SetContactSheet(ContactSheetViewRef sheet, CSKDoc* document, uint32_t cell) {
  // Cell updates carry the cell in 24 bits.
  assert(!document || document->NumItems() < (size_t(1) << 24));
  // The old document is left before the pointer is replaced, as afterwards nothing here could
  // reach it to unregister.
  if (m_document) {
    m_document->RemoveDocumentItemViewer(this);
    m_document->RemoveDocumentItemPrecacher(this);
  }
  m_document = document;
  m_signalHandler->DisconnectFromContactSheet();
  m_sheet = sheet;
  m_signalHandler->ConnectToContactSheet(sheet);
  m_lastPreviewedCell = m_initialCell = cell;
  if (m_document) {
    m_document->AddDocumentItemViewer(this);
    m_document->AddDocumentItemPrecacher(this);
  }
  m_open = true;
  // The previews are emptied before a filmstrip announces the new cell.
  m_container.SetDocumentAndContactSheet(document, sheet);
  m_selectedGallery.SetContactSheetView(sheet, document, cell);
  m_allGallery.SetContactSheetView(sheet, document, cell);
  // The tab of selected photos opens only if at least two are selected and the cell is among them;
  // a single selected photo opens the tab of all photos.
  const bool selectedTab = m_selectedGallery.NumItems() >= 2 && m_selectedGallery.HasItem(cell);
  SelectTab(selectedTab ? 0 : 1);
  // A stored mode outside the range moves to the nearest end: 5 becomes 2 and -1 becomes 0.
  m_container.SetPreviewMode(static_cast<uint32_t>(
      std::clamp(StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::previewMode), 0, 2)));
}

void PreviewWindowModel::SelectTab(int tab) {
  m_selectedTab = tab == 0 ? 0 : 1;
  m_host.ShowTab(m_selectedTab);
  CurrentGalleryView().Activate();
}

PreviewFilmstrip& PreviewWindowModel::CurrentGalleryView() {
  // An empty selection falls back to the strip of all photos even while tab 0 is chosen, so
  // callers get a strip that can show the cell. The answer can change with the selection and
  // should not be kept.
  if (m_selectedTab != 0 || m_selectedGallery.NumItems() == 0) return m_allGallery;
  return m_selectedGallery;
}

void PreviewWindowModel::TellOthersAboutSelectedCell(uint32_t cell) {
  if (cell == kPreviewNoCell) return;
  m_selectedGallery.SetDocumentCell(cell, false);
  m_allGallery.SetDocumentCell(cell, false);
}

void PreviewWindowModel::PerformClose() {
  // m_closing stops a host that calls back in while closing; m_open makes a second close do
  // nothing.
  if (!m_open || m_closing) return;
  m_closing = true;
  if (m_sheet) m_host.PreviewIsClosing(m_sheet);
  m_signalHandler->DisconnectFromContactSheet();
  // What windowShouldClose stores before the window goes.
  if (CPreferences* prefs = CPreferences::GetPreferences()) {
    // Read before the container's WindowWillClose below, as is the preview item. A mode above 2 is
    // stored as 0.
    const uint32_t mode = m_container.PreviewMode();
    StorePreviewSetting(prefs, &PreviewSettings::previewMode, static_cast<int32_t>(mode > 2 ? 0 : mode));
  }
  if (m_document) {
    m_document->RemoveDocumentItemViewer(this);
    m_document->RemoveDocumentItemPrecacher(this);
    m_document = nullptr;
  }
  m_lastPreviewedCell = m_container.PreviewItem();
  m_container.WindowWillClose();
  m_selectedGallery.WindowWillClose();
  m_allGallery.WindowWillClose();
  m_sheet = nullptr;
  // Cleared before CloseWindow, so a call from there finds the model already closed.
  m_open = false;
  m_host.CloseWindow();
  m_closing = false;
}

void PreviewWindowModel::HandleContactSheetWillClose() {
  // The sheet is going and is not called back. Its document is still alive while
  // the signal runs: leave its viewer lists now, or the cache would ask a window
  // that may be gone by the time the document is.
  if (m_document) {
    m_document->RemoveDocumentItemViewer(this);
    m_document->RemoveDocumentItemPrecacher(this);
  }
  // With both pointers null, PerformClose skips PreviewIsClosing and does not unregister a second
  // time, but still stores the mode and closes the window.
  m_sheet = nullptr;
  m_document = nullptr;
  PerformClose();
}

void PreviewWindowModel::HandleContactSheetDidSort() {
  m_selectedGallery.HandleContactSheetDidSort();
  m_allGallery.HandleContactSheetDidSort();
}

void PreviewWindowModel::HandleContactSheetSelectionDidChange() { m_selectedGallery.HandleContactSheetSelectionDidChange(); }

void PreviewWindowModel::HandleContactSheetDocumentCellDidChange(uint32_t cell) {
  // The previews are invalidated whichever cell changed, while the strip is told the exact cell.
  m_container.InvalidatePreviews();
  CurrentGalleryView().InvalidateDocumentCell(cell);
}

void PreviewWindowModel::HandleContactSheetSingleSelectionDidChange(uint32_t cell) {
  // Following the sheet's selection is a user setting, read anew at each signal, so a change takes
  // effect at once.
  if (cell == kPreviewNoCell ||
      !StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::synchSelectionBetweenPreviewAndCSheet))
    return;
  CurrentGalleryView().SetDocumentCell(cell, true);
}

void PreviewWindowModel::PriorityItems(std::vector<DocumentItem>& items) {
  // The order of the appended items is the container's, then the strip's for the primary and the
  // secondary photo, then the strip's own cells.
  m_container.PriorityItems(items);
  PreviewFilmstrip& strip = CurrentGalleryView();
  const uint32_t primary = m_container.PreviewItem();
  if (primary != kPreviewNoCell) {
    strip.PriorityItemsForDocumentCell(items, primary, &m_container.SelectedPreview());
    if (PreviewPane* secondary = m_container.SecondaryPreview())
      strip.PriorityItemsForDocumentCell(items, m_container.SecondaryPreviewItem(), secondary);
  }
  // A collapsed strip has still added its items for the shown photos above; only its own cells are
  // left out.
  if (m_filmstripCollapsed) return;
  // The strip's own cells come after the previews' wishes, one priority band up.
  std::vector<DocumentItem> own;
  strip.PriorityItems(own, m_host.IsKeyWindow());
  for (DocumentItem& item : own) {
    // 0x03000010 becomes 0x01000010. Lower values stay as they are, since the unsigned subtraction
    // would wrap 0x01000000 to 0xFF000000.
    if (item.priority >= 0x02000000u) item.priority -= 0x02000000u;
    items.push_back(item);
  }
}
