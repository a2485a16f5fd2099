// The metadata query engine behind search documents: parses the query text,
// gathers the photos of the scope on a worker thread and evaluates the query over
// their attributes, reports batches on the main loop (progress, then finish), then
// follows the scope's folders with file monitors and reports later changes
// (update). More than 10,000 results stop it with an alert.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Document/VTSpotlightQuery.h"
#include "Search/SKQueryEval.h"

typedef struct _GFileMonitor GFileMonitor;

// Where a query's files and their attributes come from.
class SKQuerySource {
 public:
  virtual ~SKQuerySource() = default;
  // Calls `visit` for every file below the folders (recursively) until it answers
  // false; folders that vanished are skipped. The folders walked go into `walked`.
  virtual void ListFiles(const std::vector<std::string>& folders, const std::function<bool(const std::string&)>& visit,
                         std::vector<std::string>* walked);
  // False when the file is not a photo the readers read (damaged, other kinds).
  virtual bool Attributes(const std::string& path, SKItemAttributes& out);
};

inline constexpr size_t kSKMaxSearchResults = 10000;

class SKMetadataQuery : public VTSpotlightQuery {
 public:
  explicit SKMetadataQuery(std::unique_ptr<SKQuerySource> source = nullptr);
  ~SKMetadataQuery() override;

  bool CreateQueryWithString(const std::string& text) override;
  void SetSearchScope(const std::vector<std::string>* folders) override;
  bool ExecuteQuery() override;
  void StopQuery() override;
  void DisableUpdates() override;
  void EnableUpdates() override;
  size_t ResultCount() override { return m_results.size(); }
  std::string ItemPathAtResultIndex(size_t index) override;

  bool IsStopped() const { return m_stopped; }
  bool IsGatheringPhaseComplete() const { return m_gatheringComplete; }
  // Why the last text was refused ("" after a text that parsed).
  const std::string& LastError() const { return m_lastError; }
  // Files the last gathering skipped as unreadable photos.
  size_t SkippedCount() const { return m_skipped; }

  // The folders of "the whole computer": the "SearchScopeFolders" preference, else
  // the XDG Pictures folder, else the home folder; and the folders open in the
  // program's contact sheets that lie outside those, as they are on the computer too.
  static std::vector<std::string> DefaultScopeFolders();
  // Where the open folders come from (the shell installs it); empty: none.
  static void SetOpenFoldersSource(std::function<std::vector<std::string>()> source);
  // The folders without repeats and without those inside another, in order.
  static std::vector<std::string> OutermostFolders(const std::vector<std::string>& folders);
  std::vector<std::string> SearchedFolders() const override { return m_searched; }
  // Tests: the clock that anchors $time values (unix seconds); empty restores time().
  static void SetClock(std::function<int64_t()> clock);
  static int64_t Now();

  struct Channel;

 private:
  void JoinWorker();
  void OnGathered(const std::shared_ptr<Channel>& channel);
  void ApplyHeld();
  void Dispatch(int event);
  bool CapReached();
  void StartMonitors(const std::vector<std::string>& folders);
  void StopMonitors();
  void Watch(const std::string& folder);
  void FileChanged(const std::string& path);
  void Recheck();
  bool Evaluate(const std::string& path);
  void AddResult(const std::string& path);
  bool RemoveResult(const std::string& path);

  std::unique_ptr<SKQuerySource> m_source;
  std::shared_ptr<const SKQueryNode> m_query;
  std::string m_lastError;
  std::optional<std::vector<std::string>> m_scope;
  std::vector<std::string> m_searched;
  bool m_stopped = true;
  bool m_gatheringComplete = false;
  bool m_updatesDisabled = false;
  int m_heldEvent = -1;  // the strongest event held while updates were off
  size_t m_skipped = 0;
  std::vector<std::string> m_results;
  std::unordered_set<std::string> m_resultSet;
  std::vector<std::string> m_held;
  std::shared_ptr<Channel> m_channel;
  std::thread m_worker;
  std::vector<GFileMonitor*> m_monitors;
  std::set<std::string> m_watched;
  std::set<std::string> m_dirty;
  unsigned m_recheckSource = 0;
  bool m_watchFailureLogged = false;
};

// Opens the attribute store in the disk-cache folder ("SKSearchAttributes.db").
bool OpenSearchAttributeStore();
// Opens the store and installs SKMetadataQuery as the factory of every search
// document's query.
void InstallMetadataSearch();
