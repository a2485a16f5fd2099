// The search-results half of CSKDoc: running the query, following its live updates
// without rebuilding the grid too often, and pausing while batch work changes files.
// Main thread only (the deferred calls run on the default GLib main context).
#include <glib.h>

#include "Document/CSKDoc.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/ThreadedWorker.h"

namespace {

// Counts only the searches that come without a name, so they are called "Search 1", "Search 2" and
// so on.
int gNextSearchNumber = 1;
constexpr size_t kMaxSearchResults = 10000;
constexpr uint32_t kQueryRescanSpacingTicks = 121;
constexpr guint kDeferredQueryCallMs = 250;
// The two pause values are separate bits of m_spotlightSearchPauseState: 3 means paused with a
// rescan owed.
constexpr uint32_t kPaused = 1;
constexpr uint32_t kRescanPending = 2;
// These values index m_deferredQueryCall, so progress and update events have a timer each.
enum { kProgressCall = 0, kUpdateCall = 1 };

// The data of one waiting timer. The document is not owned, so the timer must be cancelled before
// the document goes away.
struct DeferredQueryCall {
  CSKDoc* document;
  int which;
};

}  // namespace

void CSKDoc::EndSearch() {
  // Timers go first, so that no deferred event rescans a search that has ended.
  CancelDeferredQueryCalls();
  if (m_spotlightSearchQuery) m_spotlightSearchQuery->StopQuery();
  m_spotlightSearchQueryString.clear();
  m_spotlightSearchLimitPaths.clear();
  m_hasSpotlightSearchLimitPaths = false;
}

void CSKDoc::CancelDeferredQueryCalls() {
  for (unsigned& source : m_deferredQueryCall) {
    // Removing a source also runs its destroy function, which frees the DeferredQueryCall; the ID
    // is then zeroed because removing it again would be an error.
    if (source) g_source_remove(source);
    source = 0;
  }
}

// Starts a new search in place of the present contents. A null limitPaths means no limit, which is
// kept apart from an empty list by m_hasSpotlightSearchLimitPaths.
void CSKDoc::SetSpotlightSearchQuery(const std::string& query, const std::vector<std::string>* limitPaths,
                                     uint32_t nodeID, const std::string& name) {
  if (m_documentClosed) return;
  if (m_spotlightSearchQuery) m_spotlightSearchQuery->StopQuery();
  m_spotlightSearchQueryString = query;
  m_hasSpotlightSearchLimitPaths = limitPaths != nullptr;
  m_spotlightSearchLimitPaths = limitPaths ? *limitPaths : std::vector<std::string>();
  {
    AppUtils::BusyScope busy;
    RemoveCachedImages();
    ClearAllDocumentPaths();
    m_counters.rawCount = m_counters.otherCount = m_counters.unknownCount = 0;
  }
  SetDocumentName(name.empty() ? StringPrintf("Search %d", gNextSearchNumber++) : name);
  m_searchFavoritesNodeID = nodeID;
  StartSpotlightSearchQuery();
  UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
}

// Also restarts a search, since it works from the stored string and limits alone. If the query
// can't be created or executed, SearchDidStart isn't called.
void CSKDoc::StartSpotlightSearchQuery() {
  if (!m_spotlightSearchQuery) return;
  m_spotlightSearchQuery->StopQuery();
  if (!m_spotlightSearchQuery->CreateQueryWithString(m_spotlightSearchQueryString)) return;
  // The scope belongs to the query just created, so it is set after creation and before execution.
  if (m_hasSpotlightSearchLimitPaths) m_spotlightSearchQuery->SetSearchScope(&m_spotlightSearchLimitPaths);
  if (m_spotlightSearchQuery->ExecuteQuery()) SearchDidStart();
}

void CSKDoc::PauseSpotlightSearchQuery() {
  if (m_spotlightSearchQuery) m_spotlightSearchQuery->DisableUpdates();
  m_spotlightSearchPauseState = kPaused;
}

void CSKDoc::ResumeSpotlightSearchQuery() {
  const uint32_t state = m_spotlightSearchPauseState;
  if ((state & kPaused) && m_spotlightSearchQuery) m_spotlightSearchQuery->EnableUpdates();
  // Cleared first: the rescan's own events must not count as arriving during the pause.
  m_spotlightSearchPauseState = 0;
  if (state & kRescanPending) InternalQueryResultsRescan();
}

void CSKDoc::CancelSpotlightSearchQuery() {
  if (!IsSpotlightSearchResultsDocument()) return;
  // The query is stopped first, then its end is reported by hand, so the delegate hears of it and
  // the results found so far are shown.
  KillSpotlightSearchQuery();
  QueryDidFinish(m_spotlightSearchQuery.get());
}

void CSKDoc::KillSpotlightSearchQuery() {
  CancelDeferredQueryCalls();
  if (m_spotlightSearchQuery) m_spotlightSearchQuery->StopQuery();
}

void CSKDoc::QueryDidProgress(VTSpotlightQuery*) { QueryEvent(kProgressCall); }
void CSKDoc::QueryDidUpdate(VTSpotlightQuery*) { QueryEvent(kUpdateCall); }

// Either rescans at once, notes the event for ResumeSpotlightSearchQuery, or puts it off. With the
// last rescan at tick 1000, an event at 1100 is deferred and one at 1121 runs directly.
void CSKDoc::QueryEvent(int which) {
  if (m_documentClosed) return;
  if (m_spotlightSearchPauseState & kPaused) {
    m_spotlightSearchPauseState |= kRescanPending;
    return;
  }
  if (GetSystemTickCount() - m_lastRescanTime < kQueryRescanSpacingTicks) {
    // Events within the window collapse into one deferred call, which tests again.
    unsigned& source = m_deferredQueryCall[which];
    // The older timer of the same kind is dropped, so the 250 ms wait starts afresh with the
    // latest event.
    if (source) g_source_remove(source);
    auto* call = new DeferredQueryCall{this, which};
    source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kDeferredQueryCallMs,
        [](gpointer data) -> gboolean {
          auto* deferred = static_cast<DeferredQueryCall*>(data);
          // Cleared before QueryEvent, which may defer again and store a new ID here; clearing
          // afterwards would lose that ID, and leaving the old one would have QueryEvent remove
          // the running source.
          deferred->document->m_deferredQueryCall[deferred->which] = 0;
          deferred->document->QueryEvent(deferred->which);
          return G_SOURCE_REMOVE;
        },
        call, [](gpointer data) { delete static_cast<DeferredQueryCall*>(data); });
    return;
  }
  SearchDidProgress();
  InternalQueryResultsRescan();
}

// The end of a query isn't held to the spacing between rescans, so the final results appear
// without delay.
void CSKDoc::QueryDidFinish(VTSpotlightQuery*) {
  if (m_documentClosed) return;
  if (m_spotlightSearchPauseState & kPaused) {
    m_spotlightSearchPauseState |= kRescanPending;
    return;
  }
  SearchDidFinish();
  InternalQueryResultsRescan();
}

void CSKDoc::SearchDidStart() {
  if (m_spotlightSearchResultsDelegate) m_spotlightSearchResultsDelegate->SearchDidStart(this);
  NotifyDocumentTypeChanged();
}

void CSKDoc::SearchDidProgress() {
  if (m_spotlightSearchResultsDelegate) m_spotlightSearchResultsDelegate->SearchDidProgress(this);
}

void CSKDoc::SearchDidFinish() {
  if (m_spotlightSearchResultsDelegate) m_spotlightSearchResultsDelegate->SearchDidFinish(this);
}

void CSKDoc::InternalQueryResultsRescan() {
  if (m_documentClosed || !m_spotlightSearchQuery) return;
  VTSpotlightQuery& query = *m_spotlightSearchQuery;
  // Updates stay off while results are read by index and the items rebuilt, so the list doesn't
  // shift underneath the loop.
  query.DisableUpdates();
  std::vector<std::string> paths;
  // The limit applies before the skipping below: of 12000 results the first 10000 are looked at,
  // and those skipped aren't made up for by later ones.
  const size_t count = std::min(query.ResultCount(), kMaxSearchResults);
  for (size_t index = 0; index < count; ++index) {
    const std::string path = query.ItemPathAtResultIndex(index);
    if (path.empty()) continue;
    if (CSKDocGetHost().IsFolderInUse(PathUtils::GetParentPath(path)) != 0) continue;
    paths.push_back(path);
  }
  {
    AppUtils::BusyScope busy;
    // An exception from the rescan is logged and ends here, so the query's updates are still
    // turned on again and the observers told.
    try {
      rescanQueryResults(*this, paths, m_pItems, m_pDocumentItemIDs, m_counters, CombinesRawPlusJPEG());
    } catch (...) {
      SKLog("Unexpected exception in CSKDoc->internalQueryResultsRescan:");
    }
  }
  query.EnableUpdates();
  // Taken after the work, so a slow rescan doesn't use up its own spacing.
  m_lastRescanTime = GetSystemTickCount();
  UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
}

void CSKDoc::RevertToSpotlightSearchLimitPaths() {
  if (!m_hasSpotlightSearchLimitPaths) return;
  // A copy is needed: LoadPathsFromArray calls EndSearch, which clears the member before the list
  // is walked.
  const std::vector<std::string> paths = m_spotlightSearchLimitPaths;
  LoadPathsFromArray(paths, m_multiFolderFavoritesNodeID, std::string());
}

void CSKDoc::GetLimitSpotlightSearchPaths(std::vector<std::string>& out) const {
  // Without limits, out keeps what the caller had in it.
  if (m_hasSpotlightSearchLimitPaths) out = m_spotlightSearchLimitPaths;
}

void CSKDoc::HandleSearchFavoriteChanged(uint32_t nodeID, const std::string* newName) {
  if (nodeID != 0 && nodeID == m_searchFavoritesNodeID && newName) SetDocumentName(*newName);
}
