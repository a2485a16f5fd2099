// The view's side of the sort engine: the options each rebuild sorts and filters
// by, the 0.05 s timer that runs the engine in slices, and what the grid does when
// a rebuild ends. Main thread only.
#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <stdexcept>

#include "Browser/ContactSheetViewCommon.h"
#include "Document/CSKDoc.h"
#include "Document/FolderArrangement.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Records/KIVPrefs.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

constexpr unsigned kSortTimerMilliseconds = 50;
// The work budget for one firing. A larger one needs fewer firings but keeps the main thread from
// handling input for longer each time.
constexpr int kSortTicksPerFiring = 30;

bool SortLogging() { return SKLogIsActiveFor(SKDebug::CONTACT_SHEET_SORT_LOGGING); }

}  // namespace

// The timer stops first, so no slice of the old sort runs while the document is being exchanged.
void CContactSheetView::BindSortSource(CSKDoc* document) {
  StopSortTimer();
  m_grid.SetDocument(document);
}

void CContactSheetView::ApplySortOptions() {
  const FiveStarRatingFilterSettings* rating = m_fiveStarRatingsFilterSettings;
  ContactSheetRatingFilter ratingFilter;
  ratingFilter.filterActive = FiveStarRatingFilterSettings::backingStoreSettingsIsActive(rating);
  // The index is the rating itself, 0 to 5, so unrated photos have their own entry.
  for (int i = 0; i < 6; ++i)
    ratingFilter.starValues[i] = FiveStarRatingFilterSettings::backingStoreSettingsIsRatingActive(rating, i);
  m_grid.ApplySortOptions(m_colorClassFilterSettings ? *m_colorClassFilterSettings : ColorClassFilterSettings{},
                          ratingFilter, SortLogging());
}

void CContactSheetView::SetSortType(int32_t sortType) {
  m_grid.SetSortType(sortType);
  WindowHooks().AdjustSortPopup(m_contactSheetWindow);
}

// Kept as a document cell because visible positions change with the sort; FinishSort looks up the
// new position and scrolls there.
void CContactSheetView::SetTopLeftCellAndUpdate(uint32_t documentCell) {
  m_topLeftDocumentCell = documentCell;
  UpdateAll();
}

void CContactSheetView::ViewRefreshView() {
  if (m_pDocument) m_pDocument->Rescan(true);
  UpdateAll();
}

// Starts a rebuild from the beginning: apply the options, reconcile the arrangement with the
// document, fill the engine, then let the timer sort. A running sort is stopped even when the next
// check returns early, so that return leaves no rebuild in progress.
void CContactSheetView::UpdateAll() {
  StopSortTimer();
  if (m_resourcesDeallocated || (m_modalOperationInProgress & kContactSheetBusyZoomedCell) || m_ignoreUpdates) return;
  ApplySortOptions();
  try {
    m_grid.Sorter().CheckForNewOrRemovedDocumentItems();
  } catch (const std::logic_error& error) {
    // An inconsistent arrangement is an internal fault; start it afresh from the document.
    SKLog("CContactSheetView::UpdateAll: %s", error.what());
    m_grid.ArrangeInDocumentOrder();
  }

  if (m_pDocument)
    if (auto* label = dynamic_cast<Gtk::Label*>(m_tabItem)) {
      const std::string name = m_pDocument->DisplayName();
      if (label->get_text() != name) label->set_text(name);
    }

  // TopLeftVisibleCell is read here, before FillFromDocument, while the grid still has the layout
  // the user scrolled.
  m_topLeftDocumentCell = m_grid.BeginRebuild(m_topLeftDocumentCell, TopLeftVisibleCell(), m_userScrolled);

  const uint32_t count = m_grid.Sorter().FillFromDocument();
  // Hover indexes beyond the new count are dropped: with 30 items left, 40 becomes kNoCell and 12
  // stays.
  if (m_cellOver != kNoCell && m_cellOver >= count) m_cellOver = kNoCell;
  if (m_lastCellOver != kNoCell && m_lastCellOver >= count) m_lastCellOver = kNoCell;
  if (count > 0) {
    StartSortTimer();
    return;
  }
  // With nothing to sort no timer starts and FinishSort never runs, so the empty grid is laid out
  // and the completion announced here. Listeners thus hear the end of an empty rebuild as well.
  OnViewResize();
  SetStatusSelected(0);
  SetNeedsDisplay();
  SKNotificationCenter::PostNotification(VT_ContactSheetSortComplete, this);
  if (auto* signal = m_grid.DidSortSignal()) (*signal)();
}

// Stopping first ensures that at most one timer is connected. It also clears the busy bit, so the
// bit has to be set afterwards.
void CContactSheetView::StartSortTimer() {
  StopSortTimer();
  ApplySortOptions();
  m_grid.Sorter().Start();
  m_curSortStage = m_grid.Sorter().Stage();
  m_modalOperationInProgress |= kContactSheetBusySorting;
  SetNeedsDisplay();
  // A GLib timer also fires inside nested modal loops and while the mouse is held.
  m_sortTimer = Glib::signal_timeout().connect([this] { return FireSortTimer(); }, kSortTimerMilliseconds);
}

// The result goes to GLib: true keeps the timer firing, false removes it.
bool CContactSheetView::FireSortTimer() {
  bool finished = false;
  try {
    finished = m_grid.Sorter().FireSortTimer(ContactSheetSortBudget::Ticks(kSortTicksPerFiring));
  } catch (const std::out_of_range& error) {
    SKLog("CContactSheetView::FireSortTimer: %s", error.what());
    finished = true;
  } catch (const std::logic_error& error) {
    SKLog("CContactSheetView::FireSortTimer: %s", error.what());
    finished = true;
  }
  m_curSortStage = m_grid.Sorter().Stage();
  if (!finished) return true;
  // A fault ends the rebuild with the lists as they stand rather than firing forever.
  StopSortTimer();
  // Runs after the stop, not before: a listener told of the completion may call UpdateAll and
  // start a new timer, which a later stop would cut off.
  FinishSort();
  return false;
}

// Can be called with no timer running, as disconnecting an empty connection does nothing. Only the
// sorting bit is cleared; other busy bits stay set.
void CContactSheetView::StopSortTimer() {
  m_sortTimer.disconnect();
  m_grid.Sorter().Stop();
  m_modalOperationInProgress &= ~static_cast<uint32_t>(kContactSheetBusySorting);
}

// Brings the view up to date once the engine has ended, whether normally or by a fault. Layout
// comes before scrolling, because MakeCellVisible compares cell rectangles with the visible span.
void CContactSheetView::FinishSort() {
  const bool logging = SortLogging();
  if (logging) SKLog("finishSort started");
  ResetPrecacheIndex();
  m_curMegabytesSelected = -1.0f;
  m_grid.RestoreAnchorAfterRebuild();
  OnViewResize();
  // A pending selection takes precedence over the remembered top-left cell, and either way that
  // cell is forgotten, so it steers one rebuild only.
  if (m_grid.PendingSelection() == kNoCell) {
    if (m_topLeftDocumentCell != kNoCell) {
      const uint32_t visible = DocumentCellToVisibleCell(m_topLeftDocumentCell);
      if (visible != kNoCell) MakeCellVisible(visible);
      m_topLeftDocumentCell = kNoCell;
    }
  } else {
    // Translated only now, in the new order: document cell 57 may sit at position 3. A cell the
    // filters hide gives kNoCell and nothing scrolls.
    const uint32_t visible = DocumentCellToVisibleCell(m_grid.PendingSelection());
    if (visible != kNoCell) MakeCellVisible(visible);
    m_grid.SelectPendingCell();
    m_topLeftDocumentCell = kNoCell;
  }
  SetNeedsDisplay();
  WindowHooks().UpdateStatusSelected(*this);
  SKNotificationCenter::PostNotification(VT_ContactSheetSortComplete, this);
  if (auto* signal = m_grid.DidSortSignal()) (*signal)();
  if (m_renameNextDocumentCell != kNoCell) {
    const uint32_t visible = DocumentCellToVisibleCell(m_renameNextDocumentCell);
    // Forgotten before the rename begins, so a rebuild finishing during it does not start the same
    // rename again.
    m_renameNextDocumentCell = kNoCell;
    if (visible != kNoCell) {
      MakeCellVisible(visible);
      RenameVisibleCell(visible);
    }
  }
  m_grid.Sorter().SetProgressIndicatorValue(0);
  if (logging) SKLog("finishSort finished");
}

// Serves both filter bars, since the star filter forwards here; both settings are saved together
// before the rebuild applies them.
void CContactSheetView::ColorClassFilterChanged() {
  if (m_resourcesDeallocated || !m_contactSheetWindow || !m_pDocument) return;
  WindowHooks().SaveFilterBars(m_contactSheetWindow, m_colorClassFilterSettings.get(),
                                                   m_fiveStarRatingsFilterSettings);
  UpdateAll();
}

void CContactSheetView::FiveStarRatingFilterChanged() { ColorClassFilterChanged(); }

// ---- What the engine tells the view ----

void CContactSheetView::SortStatusChanged(const std::string& englishText) {
  SetStatus(englishText);
}

void CContactSheetView::SortProgressChanged(double percent) {
  WindowHooks().SortProgress(m_contactSheetWindow, percent);
}

void CContactSheetView::LoadArrangements() {
  // The flag is only ever raised here; a failed load leaves it as it was.
  if (m_grid.LoadArrangement()) m_haveLoadedArrangement = true;
}

// Only the hand arrangement is written back, so that merely opening a folder in
// another sort order never writes into it.
void CContactSheetView::SaveArrangements() {
  if (m_grid.SortType() == kSortByArrangement) m_grid.SaveArrangement();
}
