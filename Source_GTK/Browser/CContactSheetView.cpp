/*
 * Runs one tab's thumbnail grid between the document, the selection and sort model in m_grid, and
 * the window, reached through WindowHooks. SetDocument registers the view with a document, whose
 * notices come back to the Handle methods as a redraw, a new icon or a full UpdateAll. Selection
 * changes pass from the grid to the status text, or out through the grid's signals. TabWillClose
 * stops notices and announces the close, then DeallocResources frees what the view holds. Both run
 * once, in that order, since the close signal lives in the grid that DeallocResources empties.
 */
#include "Source_GTK/Browser/CContactSheetView.h"

#include <glibmm/main.h>

#include <algorithm>
#include <map>

#include "Cache/SKCache.h"
#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/ToolbarUtils.h"
#include "Settings/PreferencesContactSheet.h"


namespace {

// Stands in when a view was built without window hooks, so callers can use WindowHooks() without a
// null check.
ContactSheetViewWindowHooks gNullHooks;

// Limits for the stored thumbnail size; the constructor forces the preference into this range.
constexpr uint32_t kMinThumbSize = 64;
constexpr uint32_t kMaxThumbSize = 512;
constexpr unsigned kProgressTimerMilliseconds = 250;

// ClassImage finds only names listed here, extension included.
const char* const kClassImageNames[] = {
    "HoverRotateCW.tif",   "HoverRotateCW_Pressed.tif", "HoverRotateCCW.tif",   "HoverRotateCCW_Pressed.tif",
    "HoverInfo.tif",       "HoverInfo_Pressed.tif",     "HoverPreview.tif",     "HoverPreview_Pressed.tif",
    "Sound.tif",           "Sound_Pressed.tif",         "TagUnchecked.tif",     "TagUncheckedPressed.tif",
    "TagChecked.tif",      "TagCheckedPressed.tif",     "RotationIndicator.tif", "OneStar.tif",
    "0StarsOn.tif",        "1StarsOn.tif",              "2StarsOn.tif",         "3StarsOn.tif",
    "4StarsOn.tif",        "5StarsOn.tif",              "GenericFolderIcon.tif", "MultiFolderIcon.tif",
    "SavedSearchIcon.tif",
};

// Loaded once for the process; a name without a resource keeps a null image.
std::map<std::string, GdkPixbuf*>& ClassImages() {
  // The table is allocated once and never deleted, so its pixbufs stay valid for views destroyed
  // late in the process.
  static auto* images = [] {
    auto* table = new std::map<std::string, GdkPixbuf*>;
    for (const char* name : kClassImageNames) {
      std::string base = name;
      // Resources are looked up without the extension while the table keeps the full name:
      // "Sound.tif" loads "Sound" but is stored under "Sound.tif".
      if (base.size() > 4 && base.compare(base.size() - 4, 4, ".tif") == 0) base.resize(base.size() - 4);
      GdkPixbuf* pixbuf = nullptr;
      if (Gtk::Image* image = ToolbarUtils::loadImage(base)) {
        // gobj_copy takes a reference of its own, so the pixbuf outlives the Gtk::Image deleted on
        // the next line.
        if (Glib::RefPtr<Gdk::Pixbuf> loaded = image->get_pixbuf()) pixbuf = loaded->gobj_copy();
        delete image;
      }
      (*table)[name] = pixbuf;
    }
    return table;
  }();
  return *images;
}

}  // namespace

ContactSheetViewWindowHooks& CContactSheetView::WindowHooks() const { return m_windowHooks ? *m_windowHooks : gNullHooks; }

// ---- Adapters ----

void ContactSheetItemViewer::MakeItemVisible(unsigned long documentCell) {
  // An unsigned long can be wider than a cell number. Without the check 0x100000005 would be cut
  // down to 5 and scroll to the wrong cell.
  if (!m_view || documentCell > 0xFFFFFFFFul) return;
  const uint32_t visible = m_view->DocumentCellToVisibleCell(static_cast<uint32_t>(documentCell));
  // A document cell that has no visible counterpart is ignored.
  if (visible != kNoCell) m_view->MakeCellVisible(visible);
}

bool ContactSheetItemViewer::PerformWrap() {
  return StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::performWrap);
}

// Takes itself out of the focused slot, which would otherwise keep pointing at a destroyed
// accessor.
CDocumentAccessor::~CDocumentAccessor() {
  m_view = nullptr;
  m_document = nullptr;
  if (GetFocusedDocumentAccessor() == this) SetFocusedDocumentAccessor(nullptr);
}

// The list is emptied before the view is checked, so an accessor without a view reports no
// selection instead of leaving old entries in place.
void CDocumentAccessor::GetSelectedCells(std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  if (m_view) m_view->Grid().SelectedCellsInSortedOrder(cells);
}

// ---- Creation and destruction ----

CContactSheetView::CContactSheetView(ContactSheetViewWindowHooks* window, ContactSheetCommandServices* services)
    : m_windowHooks(window), m_commandServices(services) {
  // Loads the shared images with the first view; later views find the table already filled.
  ClassImages();
  SetDocumentAccessorReleaseHook(&ClearFocusedDocumentAccessor);

  m_grid.SetListener(this);
  m_grid.SetOwner(this);
  m_grid.SetSortHost(this);
  m_pDocumentAccessor = std::make_unique<CDocumentAccessor>(this);

  // The stored sort must be in the grid before UseCustomSortOfType below, which reads the type
  // back from it.
  m_grid.SetSortType(StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::sortExtended));
  m_grid.SetSortReversed(StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::sortReverse));

  m_renameTextField = std::make_unique<InlineRenameTextField>();
  m_renameTextField->set_size_request(150, 24);
  m_renameTextField->set_halign(Gtk::ALIGN_START);
  m_renameTextField->set_valign(Gtk::ALIGN_START);
  // Keeps a show_all on a parent from revealing the field, which starts hidden; the spinner below
  // gets the same treatment.
  m_renameTextField->set_no_show_all(true);
  m_overlay.add_overlay(*m_renameTextField);
  m_renameTextField->hide();
  m_zoomProgressIndicator = std::make_unique<Gtk::Spinner>();
  m_zoomProgressIndicator->set_size_request(32, 32);
  m_zoomProgressIndicator->set_halign(Gtk::ALIGN_START);
  m_zoomProgressIndicator->set_valign(Gtk::ALIGN_START);
  m_zoomProgressIndicator->set_no_show_all(true);
  m_overlay.add_overlay(*m_zoomProgressIndicator);
  m_zoomProgressIndicator->hide();

  m_colorClassFilterSettings.reset(
      ColorClassFilterSettings::allocDefaultSettings(SettingsStore::Current().application));
  m_fiveStarRatingsFilterSettings =
      FiveStarRatingFilterSettings::allocDefaultSettings(SettingsStore::Current().application);
  InstallDragAndDrop();

  const int32_t stored = StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::thumbSize);
  const int32_t clamped =
      std::clamp<int32_t>(stored, static_cast<int32_t>(kMinThumbSize), static_cast<int32_t>(kMaxThumbSize));
  // An out-of-range preference is also corrected in storage: a stored 1000 becomes 512 and a
  // stored 20 becomes 64. Without preferences the clamped size still applies to this view.
  if (clamped != stored)
    if (CPreferences* prefs = CPreferences::GetPreferences()) StoreContactSheetSetting(prefs, &ContactSheetSettings::thumbSize, clamped);
  m_thumbSize = static_cast<uint32_t>(clamped);
  m_grid.UseCustomSortOfType(SettingsStore::Current().contactSheet, m_grid.SortType());

  m_tooltipWindow = std::make_unique<Gtk::Window>(Gtk::WINDOW_POPUP);
  m_tooltipWindow->set_name("SKInfoTooltip");

  // GLib timers run inside nested modal loops and during drags, which the 0.25 s
  // close check needs.
  m_progressTimer = Glib::signal_timeout().connect(
      [this] {
        FireProgressTimer();
        // Returning true keeps the timer repeating until StopProgressTimer disconnects it.
        return true;
      },
      kProgressTimerMilliseconds);

  // Connected ahead of the default handler, and returns false so that GTK's own focus handling
  // still runs.
  m_area.signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        OnFocusIn();
        return false;
      },
      false);
  // GTK emits this when the widget's toplevel changes, so entering and leaving a window both lead
  // to ViewDidMoveToWindow.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { ViewDidMoveToWindow(); });
  AdjustDocumentSizes();
}

CContactSheetView::~CContactSheetView() {
  // A view destroyed without a tab close still gets its observers removed and its close signal
  // sent, while the grid's signals exist.
  if (!m_isClosing) TabWillClose();
  DeallocResources();
}

void CContactSheetView::ViewDidMoveToWindow() {
  m_contactSheetWindow = WindowHooks().WindowOf(*this);
  if (IsInWindow()) {
    CThumbnailViewScroller* scroller = WindowHooks().VerticalScroller(m_contactSheetWindow);
    // Falls back to the view's own scroller when the window offers none, so a view inside a window
    // always has one bound.
    SetVerticalScroller(scroller ? scroller : &m_ownScroller);
    AdjustDocumentSizes();
    WindowHooks().AdjustSortPopup(m_contactSheetWindow);
  } else {
    SetVerticalScroller(nullptr);
  }
}

// Safe to repeat: the flag set at the end turns later calls into no-ops, and the notification
// handlers test the same flag. Timers are disconnected early so that none fires on half-released
// state.
void CContactSheetView::DeallocResources() {
  if (m_resourcesDeallocated) return;
  StopProgressTimer();
  BindSortSource(nullptr);
  m_dragTimer.disconnect();
  m_arrangeTimer.disconnect();
  m_zoomTimer.disconnect();
  m_grid.ClearItems();
  m_pDocumentAccessor.reset();
  m_draggedDocumentCells.clear();
  m_draggedLockedFilenames.clear();
  if (m_dragMouseDownEvent) gdk_event_free(m_dragMouseDownEvent);
  m_dragMouseDownEvent = nullptr;
  m_grid.ClearCustomSort();
  if (m_renameTextField) {
    // The overlay must let go of the child before the unique_ptr destroys it.
    static_cast<Gtk::Container&>(m_overlay).remove(*m_renameTextField);
    m_renameTextField.reset();
  }
  m_renameDocumentCell = kNoCell;
  m_renameNextDocumentCell = kNoCell;
  if (m_zoomProgressIndicator) {
    static_cast<Gtk::Container&>(m_overlay).remove(*m_zoomProgressIndicator);
    m_zoomProgressIndicator.reset();
  }
  m_tooltipWindow.reset();
  // Loops over the addresses of the members, so each path is both destroyed and nulled in the
  // object itself.
  for (cairo_path_t** path : {&m_outlineRoundRect, &m_labelRoundRect, &m_colorClassRoundRect}) {
    if (*path) cairo_path_destroy(*path);
    *path = nullptr;
  }
  m_colorClassFilterSettings.reset();
  // Unlike the colour class settings, these are a raw pointer given back through their own release
  // function, so the member has to be nulled by hand.
  FiveStarRatingFilterSettings::releaseSettings(m_fiveStarRatingsFilterSettings);
  m_fiveStarRatingsFilterSettings = nullptr;
  m_grid.FreeSignals();
  m_resourcesDeallocated = true;
}

// ---- Document binding ----

void CContactSheetView::SetDocument(CSKDoc* document) {
  if (m_pDocument) {
    m_pDocument->RemoveDocumentItemViewer(this);
    m_pDocument->RemoveDocumentItemPrecacher(this);
    m_pDocument->SetSpotlightSearchResultsDelegate(nullptr);
  }
  m_searchInProgress = false;
  // The base lays the cells out by the model's count, the new document's size
  // until the rebuild below fills the lists.
  BindSortSource(document);
  m_grid.CountDocumentItems();
  CThumbnailView::SetDocument(document);
  if (m_pDocumentAccessor) m_pDocumentAccessor->SetDocument(document);
  if (!document) return;
  document->AddDocumentItemViewer(this);
  document->AddDocumentItemPrecacher(this);
  document->SetSpotlightSearchResultsDelegate(this);

  // Registered once and kept across document changes. The handler compares each notice with the
  // current m_pDocument, so notices from a former document are dropped.
  if (!m_documentObserver) {
    m_documentObserver = ContactSheetDocumentObservers::Add([this](const DocumentNotification& note) {
      if (m_resourcesDeallocated || !m_pDocument || note.document != m_pDocument) return;
      if (note.name == VT_DocumentCellUpdated) HandleCellUpdate(note);
      else if (note.name == VT_DocumentPathsChanged) HandleDocumentPathsChanged();
      else if (note.name == VT_DocumentTypeChanged) HandleDocumentTypeChanged();
    });
  }
  if (!m_volumeObserver)
    m_volumeObserver = SKNotificationCenter::AddObserver(VT_VolumeUnmounted, [this](const std::string&) {
      if (!m_resourcesDeallocated) VolumeUnmounted();
    });

  m_grid.ArrangeInDocumentOrder();
  HandleDocumentTypeChanged();
  UpdateAll();
}

// Grows by 12 for each label line over a base of 18: two labels give 12 * 2 + 18 = 42. A negative
// stored count is treated as zero and gives 18.
uint32_t CContactSheetView::BottomThumbMargin() {
  const int32_t labels =
      StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::numberOfThumbnailLabels);
  return 12u * static_cast<uint32_t>(std::max<int32_t>(labels, 0)) + 18u;
}

// ---- Mapping ----

void CContactSheetView::MakeCellVisible(uint32_t visibleCell) {
  if (visibleCell == kNoCell || visibleCell >= NumItems()) return;
  _UnsRect r;
  DrawingRectForCell(&r, visibleCell);
  // Added in 64 bits, because the scroll start plus the height could wrap in 32 bits and make a
  // visible cell look out of view.
  const uint64_t bottom = static_cast<uint64_t>(m_visibleStart) + static_cast<uint32_t>(m_boundsHeight);
  // A cell that is already wholly in view causes no scrolling; one that is partly cut off does.
  if (r.top >= m_visibleStart && r.bottom <= bottom) return;
  ScrollToCell(visibleCell);
}

void CContactSheetView::SelectAll() {
  // Completes a folder that is still being listed, so the selection also covers items that had not
  // arrived yet.
  TakeInWholeFolder();
  m_userScrolled = false;
  m_grid.SelectAll();
}

// Returns true only when a pending listing was completed here. The rebuild is then driven by hand
// instead of by the timer, so the caller sees the grid after it.
bool CContactSheetView::TakeInWholeFolder() {
  if (m_resourcesDeallocated || !m_pDocument || !m_pDocument->FolderOpeningPending()) return false;
  if (!m_pDocument->FinishFolderOpening()) return false;
  // The listing's notice started the rebuild (or, unheard, it starts here); it
  // runs to its end before the command goes on.
  if (!(m_modalOperationInProgress & kContactSheetBusySorting)) UpdateAll();
  // Ends when the sorting flag clears or FireSortTimer reports that there is nothing more to run.
  while ((m_modalOperationInProgress & kContactSheetBusySorting) && FireSortTimer()) {
  }
  return true;
}

// ---- What the model tells the widget ----

void CContactSheetView::GridNeedsDisplay() { SetNeedsDisplay(); }

void CContactSheetView::GridCellNeedsDisplay(uint32_t visibleCell, uint32_t documentCell) {
  InvalidateCell(visibleCell, documentCell);
}

void CContactSheetView::GridSelectionFinished(uint32_t count) {
  // Minus one can't be a real total, so it marks the selected size as unknown after a selection
  // change.
  m_curMegabytesSelected = -1.0f;
  SetNeedsDisplay();
  SetNumItemsSelected(count);
  SetStatusSelected(NumItemsSelected());
}

// Records the count without a repaint or a status update, unlike GridSelectionFinished.
void CContactSheetView::GridSelectionCounted(uint32_t count) {
  SetNumItemsSelected(count);
  m_curMegabytesSelected = -1.0f;
}

void CContactSheetView::GridSelectionEdited() { m_curMegabytesSelected = -1.0f; }

// The rebuild (UpdateAll and the sort timer) is in CContactSheetViewSort.cpp.

// ---- Notification handlers ----

void CContactSheetView::HandleCellUpdate(const DocumentNotification& note) {
  if (m_resourcesDeallocated) return;
  if (note.document != m_pDocument) {
    SKLog("CContactSheetView: document does not match object of notification");
    return;
  }
  // A single-cell notice packs two values: the low 24 bits are the document cell, the high 8 bits
  // are drawing hints. 0x02000005 means cell 5 with hints 2. The value for all cells is tested
  // first, since it must not be unpacked.
  if (note.updatedCell != kAllDocumentCells) {
    const uint32_t documentCell = note.updatedCell & 0xFFFFFFu;
    const uint8_t hints = static_cast<uint8_t>(note.updatedCell >> 24);
    InvalidateCell(DocumentCellToVisibleCell(documentCell), documentCell, hints);
    return;
  }
  // For a notice about all cells, reason 2 only repaints and reason 0 rebuilds the lists; other
  // reasons are ignored.
  if (note.updatedCellWhy == 2) {
    SetNeedsDisplay();
    return;
  }
  if (note.updatedCellWhy == 0) UpdateAll();
}

void CContactSheetView::HandleDocumentPathsChanged() {
  if (m_resourcesDeallocated) return;
  // The arrangement goes with the old paths; clearing the flag as well keeps it from counting as
  // loaded for the new ones.
  m_grid.ClearArrangement();
  m_haveLoadedArrangement = false;
}

void CContactSheetView::HandleDocumentTypeChanged() {
  if (m_resourcesDeallocated) return;
  if (!m_pDocument) {
    SetIcon(nullptr);
    return;
  }
  // The multi-folder test comes first, so such a document keeps its icon even if it also counts as
  // empty.
  if (m_pDocument->IsMultiFolderFavorite() || m_pDocument->IsMultipathDocument()) SetIcon(ClassImage("MultiFolderIcon.tif"));
  else if (m_pDocument->IsEmptyDocument()) SetIcon(nullptr);
  else SetIcon(ClassImage("GenericFolderIcon.tif"));
}

void CContactSheetView::VolumeUnmounted() {
  if (m_resourcesDeallocated || !m_pDocument || m_pDocument->AllPathsAreValid()) return;
  // The view must not be closed beneath a running modal loop. The flag leaves the close to
  // FireProgressTimer, which acts once the modal depth is back to zero.
  if (SKModal::Depth() > 0) m_shouldCloseContactSheet = true;
  else CloseContactSheet();
}

// ---- Signals ----

void CContactSheetView::SelectionChangedInternally() {
  m_grid.SelectionChanged();
}

void CContactSheetView::SelectionChangedExternally() {
  WindowHooks().UpdateStatusSelected(*this);
  SetNeedsDisplay();
  SelectionChangedInternally();
}

void CContactSheetView::DocumentCellDidChange(uint32_t documentCell) {
  // The signal pointer is tested because the grid may have none, for instance once FreeSignals has
  // run.
  if (auto* signal = m_grid.DocumentCellDidChangeSignal()) (*signal)(documentCell);
}

void CContactSheetView::SingleSelectionDidChange(uint32_t documentCell) {
  if (auto* signal = m_grid.SingleSelectionDidChangeSignal()) (*signal)(documentCell);
}

void CContactSheetView::DocumentCellChangedExternally(uint32_t documentCell) {
  if (documentCell == kNoCell) return;
  RedrawCell(DocumentCellToVisibleCell(documentCell));
}

// ---- Following the preview ----

void CContactSheetView::PreviewIsViewingDocumentCell(uint32_t documentCell) {
  if (documentCell == kNoCell) return;
  // Remembered even if the cell is not visible at the moment, as
  // PreviewIsClosingWhileViewingThisContactSheet looks it up again later.
  m_lastPreviewedDocumentCell = documentCell;
  const uint32_t visible = DocumentCellToVisibleCell(documentCell);
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::alwaysShowSelectedPreviewInCSheet)) {
    if (visible != kNoCell) MakeCellVisible(visible);
    m_userScrolled = false;
  }
  // The selection follows the preview only when exactly one item is selected; a selection of three
  // stays as it is while the user pages through the preview.
  if (m_grid.CalcNumItemsSelected() == 1 &&
      StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::synchSelectionBetweenPreviewAndCSheet) &&
      visible != kNoCell) {
    // The old selection is cleared with its changes marked, and DrawChangedSelections comes last
    // so that it covers both the deselected and the newly selected cell.
    m_grid.ClearSelectedItemsMarkingChanges(true);
    m_grid.SetAnchors(visible, visible);
    m_grid.SelectVisibleCell(visible);
    SetStatusSelected(1);
    m_curMegabytesSelected = -1.0f;
    m_grid.DrawChangedSelections();
  }
}

void CContactSheetView::PreviewIsClosingWhileViewingThisContactSheet() {
  if (m_isClosing ||
      !StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::rescanCSheetWhenPreviewCloses))
    return;
  const uint32_t visible = DocumentCellToVisibleCell(m_lastPreviewedDocumentCell);
  if (visible != kNoCell) MakeCellVisible(visible);
  UpdateAll();
}

// ---- Tab life cycle ----

void CContactSheetView::WillDeactivate() {
  // Checks for an existing cache first, so that giving up the reserve never has to go through
  // GetCache without one.
  if (SKCache::CacheExists()) SKCache::GetCache()->SetClientMemoryUse("zoomed_cell_reserve", 0);
  SetVerticalScroller(nullptr);
  ReleaseTrackingRect();
  if (m_tooltipWindow) m_tooltipWindow->hide();
  // The filter bars belong to the window, so this tab's settings are saved here and put back by
  // RestoreFilterBars in DidActivate.
  WindowHooks().SaveFilterBars(m_contactSheetWindow, m_colorClassFilterSettings.get(), m_fiveStarRatingsFilterSettings);
}

void CContactSheetView::DidActivate() {
  m_contactSheetWindow = WindowHooks().WindowOf(*this);
  CThumbnailViewScroller* scroller = WindowHooks().VerticalScroller(m_contactSheetWindow);
  SetVerticalScroller(scroller ? scroller : &m_ownScroller);
  AcquireTrackingRect();
  AdjustDocumentSizes();
  // Runs a close that is waiting on m_shouldCloseContactSheet without waiting for the next 250 ms
  // tick.
  FireProgressTimer();
  WindowHooks().AdjustControlsForView(m_contactSheetWindow, *this);
  WindowHooks().RestoreFilterBars(m_contactSheetWindow, m_colorClassFilterSettings.get(), m_fiveStarRatingsFilterSettings);
  WindowHooks().UpdateStatusSelected(*this);
  m_area.grab_focus();
  SetFocus();
  // Activating the tab with the Option key held also rescans the document.
  if (m_pDocument && AppUtils::IsOptionKeyDown()) m_pDocument->Rescan(false);
}

void CContactSheetView::WillDetach() {
  // The scroller may belong to the window being left, so it is released before the window pointer
  // is dropped.
  SetVerticalScroller(nullptr);
  ReleaseTrackingRect();
  m_contactSheetWindow = nullptr;
}

void CContactSheetView::DidDetach() { m_contactSheetWindow = nullptr; }

void CContactSheetView::DidAttach() {
  m_contactSheetWindow = WindowHooks().WindowOf(*this);
  AcquireTrackingRect();
}

void CContactSheetView::TabWillClose() {
  if (m_isClosing) return;
  // Observers go first, so no notice can start new work while the rest is taken down. The ids are
  // zeroed because SetDocument reads zero as not registered.
  if (m_documentObserver) ContactSheetDocumentObservers::Remove(m_documentObserver);
  m_documentObserver = 0;
  if (m_volumeObserver) SKNotificationCenter::RemoveObserver(m_volumeObserver);
  m_volumeObserver = 0;
  ThumbnailViewWillClose();
  if (m_pDocument) {
    m_pDocument->RemoveDocumentItemViewer(this);
    m_pDocument->RemoveDocumentItemPrecacher(this);
    m_pDocument->SetSpotlightSearchResultsDelegate(nullptr);
  }
  StopSortTimer();
  StopProgressTimer();
  m_dragTimer.disconnect();
  m_arrangeTimer.disconnect();
  // Set before the notification and the signal, so a listener that calls back into TabWillClose
  // returns at once.
  m_isClosing = true;
  SKNotificationCenter::PostNotification(VT_ContactSheetWillClose);
  if (auto* signal = m_grid.WillCloseSignal()) (*signal)();
}

void CContactSheetView::CloseContactSheet() { WindowHooks().CloseTabWithView(m_contactSheetWindow, *this); }

// ---- Housekeeping timer ----

void CContactSheetView::FireProgressTimer() {
  if (!m_shouldCloseContactSheet || SKModal::Depth() > 0) return;
  // Cleared before the close is queued, so a further tick can't queue a second one.
  m_shouldCloseContactSheet = false;
  // Closing from inside the timer would destroy the view under its own callback.
  Glib::signal_idle().connect_once([this] { CloseContactSheet(); });
}

void CContactSheetView::StopProgressTimer() { m_progressTimer.disconnect(); }

// ---- Focus ----

bool CContactSheetView::BecomeFirstResponder() {
  // Makes this view's accessor the focused one; the accessor's destructor undoes this if it is
  // still focused by then.
  if (m_pDocumentAccessor) SetFocusedDocumentAccessor(m_pDocumentAccessor.get());
  return true;
}

void CContactSheetView::OnFocusIn() { BecomeFirstResponder(); }

// ---- Menu-item builders ----

Glib::RefPtr<Gdk::Pixbuf> CContactSheetView::ColorClassImageWithColorRef(uint32_t packedColour) {
  Glib::RefPtr<Gdk::Pixbuf> image = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 22, 18);
  if (!image) return {};
  // Fills the 22 by 18 image with opaque black. The 20 by 16 colour patch copied in at (1, 1)
  // leaves a one-pixel black frame.
  image->fill(0x000000FFu);
  Glib::RefPtr<Gdk::Pixbuf> inner = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 20, 16);
  if (!inner) return {};
  inner->fill(((packedColour >> 24) << 24) | (((packedColour >> 16) & 0xFF) << 16) | ((packedColour & 0xFF) << 8) |
              0xFF);
  inner->copy_area(0, 0, 20, 16, image, 1, 1);
  return image;
}

// ---- Class-wide images ----

GdkPixbuf* CContactSheetView::ClassImage(const std::string& name) {
  auto& images = ClassImages();
  auto it = images.find(name);
  return it == images.end() ? nullptr : it->second;
}

// Index 0 to 5 gives the strip for that many stars and 6 the rotation indicator; anything else
// gives null.
GdkPixbuf* CContactSheetView::StarStrip(int index) {
  static const char* const kStrips[7] = {"0StarsOn.tif", "1StarsOn.tif", "2StarsOn.tif", "3StarsOn.tif",
                                         "4StarsOn.tif", "5StarsOn.tif", "RotationIndicator.tif"};
  if (index < 0 || index > 6) return nullptr;
  return ClassImage(kStrips[index]);
}
