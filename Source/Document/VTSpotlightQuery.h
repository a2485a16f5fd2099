// The search query a search-results document runs: compiled from a query text,
// limited to folders, answering result paths and telling its delegate of progress,
// updates and the end. The query engine itself belongs to the search subsystem,
// which installs its factory at start-up; until then every query refuses to
// compile, so a search-results document stays empty. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VTSpotlightQuery;

// Told of the query's events on the main loop.
class VTSpotlightQueryDelegate {
 public:
  virtual ~VTSpotlightQueryDelegate() = default;
  virtual void QueryDidFinish(VTSpotlightQuery*) {}
  virtual void QueryDidProgress(VTSpotlightQuery*) {}
  virtual void QueryDidUpdate(VTSpotlightQuery*) {}
};

class VTSpotlightQuery {
 public:
  virtual ~VTSpotlightQuery() = default;
  void SetDelegate(VTSpotlightQueryDelegate* delegate) { m_delegate = delegate; }
  VTSpotlightQueryDelegate* GetDelegate() const { return m_delegate; }

  // False when the text cannot be compiled.
  virtual bool CreateQueryWithString(const std::string& /*text*/) { return false; }
  // Null for the whole computer.
  virtual void SetSearchScope(const std::vector<std::string>* /*folders*/) {}
  // Runs with live updates; false when it could not start.
  virtual bool ExecuteQuery() { return false; }
  virtual void StopQuery() {}
  // Hold the result list still while it is read / let it change again.
  virtual void DisableUpdates() {}
  virtual void EnableUpdates() {}
  virtual size_t ResultCount() { return 0; }
  // The item-path attribute of a result; "" when it has none.
  virtual std::string ItemPathAtResultIndex(size_t /*index*/) { return std::string(); }
  // The folders the last execution searched (its scope, or what stands for the
  // whole computer); empty before one ran.
  virtual std::vector<std::string> SearchedFolders() const { return {}; }

 private:
  VTSpotlightQueryDelegate* m_delegate = nullptr;
};

using VTSpotlightQueryFactory = std::function<std::unique_ptr<VTSpotlightQuery>()>;
// Installs the factory of real queries; an empty one restores the null query.
void SetVTSpotlightQueryFactory(VTSpotlightQueryFactory factory);
// A new query from the installed factory (never null).
std::unique_ptr<VTSpotlightQuery> MakeVTSpotlightQuery();
// True when a query engine is installed.
bool VTSpotlightQueryExists();

// Folders named in a sentence: "/a", "/a and /b", "/a, /b and /c"; past three, the
// first two and "N other folders".
std::string VTFoldersInWords(const std::vector<std::string>& folders);
// What a finished search that found nothing says: "No photos in … match this search."
std::string VTNoMatchesText(const std::vector<std::string>& searched);
