/*
 * Runs a parsed query over folder trees on a worker thread, then keeps the result list current
 * through directory monitors. CreateQueryWithString comes first, as it also resets the scope;
 * SetSearchScope and ExecuteQuery follow. The worker puts batches of matches into a shared Channel
 * and posts OnGathered to the main loop, which merges them into the results and tells the
 * delegate. The finishing post starts the monitors, whose events pass through FileChanged and,
 * after a delay, Recheck. Apart from the channel, the query's results and flags are touched on the
 * main thread only.
 */
#include "Search/SKMetadataQuery.h"

#include <dirent.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Search/SKMetadataAttributes.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

// The order matters: while updates are disabled OnGathered keeps the larger of two events, so a
// held finish is not replaced by a later progress. -1 in m_heldEvent means nothing is held.
enum { kProgress = 0, kUpdate = 1, kFinish = 2 };
constexpr size_t kBatchMatches = 100;
constexpr auto kBatchSpacing = std::chrono::milliseconds(150);
constexpr guint kRecheckDelayMs = 300;

std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}

// lstat does not follow a link, so a link to a folder answers false and is listed among the files.
bool IsFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::function<std::vector<std::string>()>& OpenFoldersSource() {
  static std::function<std::vector<std::string>()> source;
  return source;
}

// The folders a search of the whole computer looks in, set up outside the program.
struct SearchScopeSettings {
  std::vector<std::string> folders;
};
constexpr SettingRow<SearchScopeSettings> kSearchScopeRows[] = {
    {"SearchScopeFolders", SettingKind::StringList, nullptr, &SearchScopeSettings::folders, kSettingReadOnly},
};
static_assert(SettingRowsAgree(kSearchScopeRows), "a row's member or default is not of its kind");

}  // namespace

// What the worker hands to the main loop; the owner is cleared when the query is
// stopped, replaced or destroyed, so late posts fall on the floor.
struct SKMetadataQuery::Channel {
  // Guards found, walked, finished and skipped, which the worker fills and the main loop empties.
  // cancel is atomic because the worker reads it for each file without this lock.
  std::mutex mutex;
  std::vector<std::string> found;
  std::vector<std::string> walked;
  bool finished = false;
  size_t skipped = 0;
  std::atomic<bool> cancel{false};
  SKMetadataQuery* owner = nullptr;  // main thread only
};

void SKQuerySource::ListFiles(const std::vector<std::string>& folders,
                              const std::function<bool(const std::string&)>& visit, std::vector<std::string>* walked) {
  // Used as a stack, hence the reversed order here and the descending sort of the subfolders
  // below. With folders A and B, and a1 and a2 inside A, the walk goes A, a1, a2, B, and a
  // folder's own files come before its subfolders.
  std::vector<std::string> pending(folders.rbegin(), folders.rend());
  while (!pending.empty()) {
    std::string folder = pending.back();
    pending.pop_back();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;  // vanished or unreadable: the rest is still searched
    if (walked) walked->push_back(folder);
    std::vector<std::string> files, subfolders;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
      // Symbolic links to folders are not followed: they could loop.
      if (IsFolder(path)) subfolders.push_back(path);
      else files.push_back(path);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    std::sort(subfolders.rbegin(), subfolders.rend());
    for (const std::string& file : files)
      if (!visit(file)) return;
    pending.insert(pending.end(), subfolders.begin(), subfolders.end());
  }
}

bool SKQuerySource::Attributes(const std::string& path, SKItemAttributes& out) {
  const SKAttributeCache::Answer answer = SKAttributeCache::Shared().Get(path, out);
  return answer == SKAttributeCache::Answer::kRead || answer == SKAttributeCache::Answer::kCached;
}

SKMetadataQuery::SKMetadataQuery(std::unique_ptr<SKQuerySource> source)
    : m_source(source ? std::move(source) : std::make_unique<SKQuerySource>()) {}

// Stopping first sets cancel, so the worker ends at the next file it visits instead of finishing
// the walk. The join is needed because the worker uses m_source through a plain pointer.
SKMetadataQuery::~SKMetadataQuery() {
  StopQuery();
  JoinWorker();
}

void SKMetadataQuery::SetClock(std::function<int64_t()> clock) { Clock() = std::move(clock); }

int64_t SKMetadataQuery::Now() { return Clock() ? Clock()() : static_cast<int64_t>(std::time(nullptr)); }

void SKMetadataQuery::SetOpenFoldersSource(std::function<std::vector<std::string>()> source) {
  OpenFoldersSource() = std::move(source);
}

// Drops trailing slashes, duplicates and nested folders and keeps the given order: /p/a/, /p/ab,
// /p/a/x and /p/a give /p/a and /p/ab. Without this a file could be read twice in one walk.
std::vector<std::string> SKMetadataQuery::OutermostFolders(const std::vector<std::string>& folders) {
  std::vector<std::string> trimmed;
  for (std::string folder : folders) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!folder.empty()) trimmed.push_back(folder);
  }
  // Inside another: that one's walk already visits it (component-wise, so /a/bc is not inside /a/b).
  auto inside = [](const std::string& folder, const std::string& outer) {
    if (outer == "/") return folder != "/";
    return folder.size() > outer.size() && folder.compare(0, outer.size(), outer) == 0 && folder[outer.size()] == '/';
  };
  std::vector<std::string> out;
  for (size_t i = 0; i < trimmed.size(); ++i) {
    bool keep = std::find(out.begin(), out.end(), trimmed[i]) == out.end();
    for (size_t j = 0; keep && j < trimmed.size(); ++j) keep = !inside(trimmed[i], trimmed[j]);
    if (keep) out.push_back(trimmed[i]);
  }
  return out;
}

std::vector<std::string> SKMetadataQuery::DefaultScopeFolders() {
  SearchScopeSettings scope;
  if (CPreferences* prefs = CPreferences::GetPreferences()) SettingsRows::LoadRows(kSearchScopeRows, scope, prefs);
  std::vector<std::string> folders = std::move(scope.folders);
  if (folders.empty()) {
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    if (pictures && *pictures && IsFolder(pictures)) folders.push_back(pictures);
    else folders.push_back(g_get_home_dir());
  }
  if (OpenFoldersSource())
    for (const std::string& open : OpenFoldersSource()())
      if (g_file_test(open.c_str(), G_FILE_TEST_IS_DIR)) folders.push_back(open);
  return OutermostFolders(folders);
}

// The previous query, its results and its scope are gone even when the new text is refused.
// m_query is then null, and the calls that need a query do nothing.
bool SKMetadataQuery::CreateQueryWithString(const std::string& text) {
  StopQuery();
  JoinWorker();
  m_results.clear();
  m_resultSet.clear();
  m_held.clear();
  m_heldEvent = -1;
  m_scope.reset();
  m_searched.clear();
  m_gatheringComplete = false;
  std::unique_ptr<SKQueryNode> tree = SKParseQuery(text, &m_lastError);
  m_query = std::move(tree);
  if (!m_query) {
    SKLog("search query refused (%s): %.200s", m_lastError.c_str(), text.c_str());
    GetAfxMessageBoxSeam().AfxMessageBox("The search could not be run.\n\n" + m_lastError, MB_OK, 0);
  }
  return m_query != nullptr;
}

// Null means the default folders, worked out afresh at each run. An empty list is a scope of its
// own: the search then visits nothing and finishes without results.
void SKMetadataQuery::SetSearchScope(const std::vector<std::string>* folders) {
  if (!m_query) return;
  if (folders) m_scope = *folders;
  else m_scope.reset();
}

bool SKMetadataQuery::ExecuteQuery() {
  if (!m_query) return false;
  StopQuery();
  JoinWorker();
  m_results.clear();
  m_resultSet.clear();
  m_held.clear();
  m_heldEvent = -1;
  m_skipped = 0;
  m_gatheringComplete = false;
  m_updatesDisabled = false;
  // StopQuery above has set this flag, so it is cleared after that call; left set, OnGathered
  // would drop every post.
  m_stopped = false;
  auto channel = std::make_shared<Channel>();
  channel->owner = this;
  m_channel = channel;
  const std::vector<std::string> folders = m_scope ? *m_scope : DefaultScopeFolders();
  m_searched = folders;
  std::shared_ptr<const SKQueryNode> query = m_query;
  SKQuerySource* source = m_source.get();
  // Taken once, so that relative dates mean the same moment for every file of this walk, however
  // long it lasts.
  const int64_t now = Now();
  // The worker does not capture this. It holds copies and shared pointers, plus source, which
  // stays valid because the destructor joins the thread before m_source goes.
  m_worker = std::thread([channel, folders, query, source, now] {
    auto post = [channel] {
      // Each post owns a reference to the channel, so the channel outlives a query destroyed
      // before the main loop gets to it. The destroy callback releases it whether or not the post
      // ran.
      auto* held = new std::shared_ptr<Channel>(channel);
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            auto& c = *static_cast<std::shared_ptr<Channel>*>(data);
            if (c->owner) c->owner->OnGathered(c);
            return G_SOURCE_REMOVE;
          },
          held, [](gpointer data) { delete static_cast<std::shared_ptr<Channel>*>(data); });
    };
    std::vector<std::string> batch;
    size_t skipped = 0;
    auto last = std::chrono::steady_clock::now();
    std::vector<std::string> walked;
    source->ListFiles(
        folders,
        [&](const std::string& path) {
          if (channel->cancel) return false;
          SKItemAttributes attributes;
          if (!source->Attributes(path, attributes)) {
            ++skipped;
            return true;
          }
          if (SKQueryMatches(*query, attributes, now)) batch.push_back(path);
          const auto clock = std::chrono::steady_clock::now();
          // A hundred matches are posted at once; fewer go out when 150 ms have passed since the
          // last post, so 3 matches after 160 ms are sent. An empty batch is not posted, however
          // long the wait.
          if (batch.size() >= kBatchMatches || (!batch.empty() && clock - last >= kBatchSpacing)) {
            {
              std::lock_guard<std::mutex> lock(channel->mutex);
              channel->found.insert(channel->found.end(), batch.begin(), batch.end());
            }
            batch.clear();
            last = clock;
            post();
          }
          return true;
        },
        &walked);
    {
      // The last matches and the finished flag are set under one lock, so whoever sees finished
      // also gets every match.
      std::lock_guard<std::mutex> lock(channel->mutex);
      channel->found.insert(channel->found.end(), batch.begin(), batch.end());
      channel->walked = std::move(walked);
      channel->skipped = skipped;
      channel->finished = true;
    }
    post();
  });
  return true;
}

void SKMetadataQuery::JoinWorker() {
  if (m_worker.joinable()) m_worker.join();
}

// Does not wait for the worker: clearing the owner is enough to make posts already queued do
// nothing. The results found so far stay readable.
void SKMetadataQuery::StopQuery() {
  if (m_channel) {
    m_channel->cancel = true;
    m_channel->owner = nullptr;
    m_channel.reset();
  }
  StopMonitors();
  m_dirty.clear();
  m_stopped = true;
}

void SKMetadataQuery::DisableUpdates() {
  if (m_query) m_updatesDisabled = true;
}

void SKMetadataQuery::EnableUpdates() {
  if (!m_query || m_stopped || !m_updatesDisabled) return;
  m_updatesDisabled = false;
  ApplyHeld();
  // Recheck leaves m_dirty untouched while updates are disabled, so those paths are caught up
  // here. With a timer still pending they are left to it.
  if (!m_dirty.empty() && !m_recheckSource) Recheck();
}

std::string SKMetadataQuery::ItemPathAtResultIndex(size_t index) {
  if (index >= m_results.size()) return std::string();
  return m_results[index];
}

// The set answers membership and the vector keeps the order of arrival for access by index; both
// must change together. Removing a result moves the later ones down by one index.
void SKMetadataQuery::AddResult(const std::string& path) {
  if (m_resultSet.insert(path).second) m_results.push_back(path);
}

bool SKMetadataQuery::RemoveResult(const std::string& path) {
  if (!m_resultSet.erase(path)) return false;
  m_results.erase(std::find(m_results.begin(), m_results.end(), path));
  return true;
}

void SKMetadataQuery::OnGathered(const std::shared_ptr<Channel>& channel) {
  if (m_stopped || channel != m_channel) return;
  std::vector<std::string> found, walked;
  bool finished = false;
  {
    std::lock_guard<std::mutex> lock(channel->mutex);
    // Swapping takes all that has gathered, so one call may serve several posts and the later ones
    // find nothing new. The second condition on finished lets the end be handled once.
    found.swap(channel->found);
    finished = channel->finished && !m_gatheringComplete;
    if (finished) {
      walked.swap(channel->walked);
      m_skipped = channel->skipped;
    }
  }
  m_held.insert(m_held.end(), found.begin(), found.end());
  if (finished) {
    m_gatheringComplete = true;
    if (m_skipped) SKLog("search: %zu files of the scope could not be read as photos", m_skipped);
    // The worker has only its final post left to make, so this wait is short. It comes before the
    // monitors because rechecks use m_source on the main thread.
    JoinWorker();
    StartMonitors(walked);
  }
  const int event = finished ? kFinish : kProgress;
  if (m_updatesDisabled) {
    m_heldEvent = std::max(m_heldEvent, event);
    return;
  }
  m_heldEvent = event;
  ApplyHeld();
}

void SKMetadataQuery::ApplyHeld() {
  for (const std::string& path : m_held) AddResult(path);
  m_held.clear();
  const int event = m_heldEvent;
  // Cleared before the delegate is called, so a delegate that calls back into the query finds
  // nothing held.
  m_heldEvent = -1;
  if (event >= 0) Dispatch(event);
}

// Exactly kSKMaxSearchResults results still pass; one more ends the query. Stopping comes first,
// so no post or monitor can change the list while the message is shown, and the delegate is told
// of the finish instead of the event that was due.
bool SKMetadataQuery::CapReached() {
  if (m_results.size() <= kSKMaxSearchResults) return false;
  StopQuery();
  if (VTSpotlightQueryDelegate* delegate = GetDelegate()) delegate->QueryDidFinish(this);
  GetAfxMessageBoxSeam().AfxMessageBox(
      "Too many search results\n\nYour search returned over 10,000 results.  Only the first 10,000 results will be "
      "used.  Try making your search more explicit.",
      MB_OK, 0);
  return true;
}

void SKMetadataQuery::Dispatch(int event) {
  if (m_stopped || CapReached()) return;
  VTSpotlightQueryDelegate* delegate = GetDelegate();
  if (!delegate) return;
  if (event == kFinish) delegate->QueryDidFinish(this);
  else if (event == kUpdate) delegate->QueryDidUpdate(this);
  else delegate->QueryDidProgress(this);
}

// ---- Live updates ----

void SKMetadataQuery::StartMonitors(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) Watch(folder);
}

void SKMetadataQuery::Watch(const std::string& folder) {
  // A folder whose monitor fails stays in the set, so it is not tried again until StopMonitors
  // empties it.
  if (!m_watched.insert(folder).second) return;
  GFile* file = g_file_new_for_path(folder.c_str());
  GError* error = nullptr;
  GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(file);
  if (!monitor) {
    if (!m_watchFailureLogged) SKLog("search: no live updates for %s: %s", folder.c_str(), error ? error->message : "?");
    m_watchFailureLogged = true;
    if (error) g_error_free(error);
    return;
  }
  // A rename from a.jpg to b.jpg notes both paths, so the recheck drops the old result and tests
  // the new file. The handler holds a plain pointer to the query, which is why StopMonitors
  // disconnects it before letting go of the monitor.
  g_signal_connect(monitor, "changed",
                   G_CALLBACK(+[](GFileMonitor*, GFile* changed, GFile* other, GFileMonitorEvent event, gpointer self) {
                     auto* query = static_cast<SKMetadataQuery*>(self);
                     auto note = [query](GFile* f) {
                       if (!f) return;
                       if (gchar* path = g_file_get_path(f)) {
                         query->FileChanged(path);
                         g_free(path);
                       }
                     };
                     note(changed);
                     if (event == G_FILE_MONITOR_EVENT_RENAMED || event == G_FILE_MONITOR_EVENT_MOVED_IN ||
                         event == G_FILE_MONITOR_EVENT_MOVED_OUT)
                       note(other);
                   }),
                   this);
  m_monitors.push_back(monitor);
}

void SKMetadataQuery::StopMonitors() {
  for (GFileMonitor* monitor : m_monitors) {
    g_signal_handlers_disconnect_matched(monitor, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }
  m_monitors.clear();
  m_watched.clear();
  if (m_recheckSource) g_source_remove(m_recheckSource);
  m_recheckSource = 0;
}

void SKMetadataQuery::FileChanged(const std::string& path) {
  if (m_stopped) return;
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && path.compare(slash + 1, 1, ".") == 0) return;
  m_dirty.insert(path);
  // Settles a burst of events (a copy writes for a while) into one look.
  if (m_recheckSource) g_source_remove(m_recheckSource);
  // Each event restarts the wait: events at 0, 200 and 400 ms lead to one recheck at about 700 ms.
  m_recheckSource = g_timeout_add(kRecheckDelayMs,
                                  [](gpointer self) -> gboolean {
                                    auto* query = static_cast<SKMetadataQuery*>(self);
                                    // The source ends with this call, so its id is forgotten
                                    // first; otherwise a later g_source_remove would be given a
                                    // dead id.
                                    query->m_recheckSource = 0;
                                    query->Recheck();
                                    return G_SOURCE_REMOVE;
                                  },
                                  this);
}

// Tells whether the list changed, not whether the file matches: a match already listed gives
// false, and a listed file that no longer matches or cannot be read is removed and gives true.
bool SKMetadataQuery::Evaluate(const std::string& path) {
  SKItemAttributes attributes;
  const bool matches = m_source->Attributes(path, attributes) && SKQueryMatches(*m_query, attributes, Now());
  if (matches) {
    const bool added = !m_resultSet.count(path);
    AddResult(path);
    return added;
  }
  return RemoveResult(path);
}

void SKMetadataQuery::Recheck() {
  if (m_stopped || m_updatesDisabled || !m_query) return;
  std::set<std::string> dirty;
  dirty.swap(m_dirty);
  bool changed = false;
  for (const std::string& path : dirty) {
    if (IsFolder(path)) {
      // A folder that was created or moved in may already hold files and subfolders, so its whole
      // tree is tested and watched. Watch ignores the folders it already knows.
      std::vector<std::string> walked;
      m_source->ListFiles({path}, [&](const std::string& file) {
        changed |= Evaluate(file);
        return true;
      }, &walked);
      for (const std::string& folder : walked) Watch(folder);
      continue;
    }
    // A folder moved away or deleted takes its results with it.
    const std::string prefix = path + "/";
    // Collected first, because RemoveResult changes m_results and would upset the loop over it.
    // The slash in the prefix keeps /p/ab.jpg when /p/a is gone.
    std::vector<std::string> below;
    for (const std::string& result : m_results)
      if (result.compare(0, prefix.size(), prefix) == 0) below.push_back(result);
    for (const std::string& result : below) changed |= RemoveResult(result);
    changed |= Evaluate(path);
  }
  if (changed) Dispatch(kUpdate);
}

// The folder from SKLibUtils goes first and GetDiskCacheFolder is used when that is empty. False
// means no store was opened.
bool OpenSearchAttributeStore() {
  std::string folder = SKLibUtils::GetDiskCachePath();
  if (folder.empty()) folder = GetDiskCacheFolder();
  if (folder.empty() || !MakeFolderPath(folder)) return false;
  if (folder.back() != '/') folder += '/';
  return SKAttributeCache::Shared().OpenStore(folder + "SKSearchAttributes.db");
}

// The store's answer is ignored, since searching also works without it. Queries made by the
// factory use the default source and so share one attribute cache.
void InstallMetadataSearch() {
  OpenSearchAttributeStore();
  SetVTSpotlightQueryFactory([] { return std::make_unique<SKMetadataQuery>(); });
}
