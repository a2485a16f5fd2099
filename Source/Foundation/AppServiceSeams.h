// What the background runs, the application timer and the folder scan need of
// subsystems built above the foundation: the image cache, documents (beyond
// AppUtils.h), uploads, ingest, the news-agency data, the preferences flush and
// the update check. Each subsystem installs its implementation when it starts;
// until then the null ones here answer "nothing there". Installing and the calls
// are main-thread only unless a method says otherwise.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"

// One finished image-cache request: a document cell (low 24 bits), the byte the
// cache attached and the owning document's identifier.
struct SKCacheCompletedEntry {
  uint32_t cell = 0;
  uint8_t extra = 0;
  uint64_t documentID = 0;
};

// The image cache and the on-disk thumbnail cache. Any thread.
class SKImageCacheSeam {
 public:
  virtual ~SKImageCacheSeam() = default;
  virtual bool CacheExists() { return false; }
  // One nested pause of the cache's workers / the end of one.
  virtual void SuspendWorkers() {}
  virtual void ResumeWorkers() {}
  // Hands over the finished entries, each once.
  virtual void TakeCompletedRequests(std::vector<SKCacheCompletedEntry>& out) { out.clear(); }
  // The cache's own lock, held across the hand-off to the documents.
  virtual std::recursive_mutex& GetLock();
  virtual void Housekeeping() {}
  virtual void ScheduleDocumentRequests() {}
  virtual void RefreshImageSettings() {}
  // The document that holds the item, or null.
  virtual DocumentHandle* FindDocumentForKey(const std::string&) { return nullptr; }
  // The thumbnail cache's folder; "" when there is none.
  virtual std::string GetThumbfileCacheFolderPath() { return std::string(); }
};

// What the runs ask of documents beyond the application services of AppUtils.h;
// the executable's start-up hands its own over in ProgramServices.
class SKDocumentSeam {
 public:
  virtual ~SKDocumentSeam() = default;
  virtual void PauseSpotlightSearchQuery(DocumentHandle*) {}
  virtual void ResumeSpotlightSearchQuery(DocumentHandle*) {}
  // Drops the cached IPTC records of every item so they are read again.
  virtual void FlushIPTCRecords(DocumentHandle*) {}
};

// The upload queues.
class SKUploadSeam {
 public:
  virtual ~SKUploadSeam() = default;
  // Hands over and empties the keys of items whose upload state changed.
  virtual void TakeChangedItems(std::set<std::string>& out) { out.clear(); }
  // The open document that shows the item of a key handed over, or null.
  virtual DocumentHandle* FindDocumentForItem(const std::string&) { return nullptr; }
};

// Ingest. Any thread.
class SKIngestSeam {
 public:
  virtual ~SKIngestSeam() = default;
  // True when the path lies under a source folder a running ingest reads.
  virtual bool IsBusyPath(const std::string&) { return false; }
};

// The news-agency database. GetQWCustom runs on the loader job's thread.
class CProgressState;
class SKNewsAgencySeam {
 public:
  virtual ~SKNewsAgencySeam() = default;
  virtual bool IsLoaded() { return false; }
  // Creates and loads the database on first use, reporting to the progress window
  // when there is one; false when it cannot be loaded.
  virtual bool GetQWCustom(CProgressState*) { return false; }
  virtual void ReloadWriteIns() {}
};

// The application timer's calls into the settings storage and the update check.
class SKTimerHooksSeam {
 public:
  virtual ~SKTimerHooksSeam() = default;
  // Commits the preferences database once its last write is old enough.
  virtual void FlushPreferencesDB() {}
  // Reports a finished update check (waits while a modal dialog is up).
  virtual void ReportUpdateCheckResult() {}
};

namespace SKSeams {

// Install (not owned; null restores the null one) and reach each seam.
void SetImageCache(SKImageCacheSeam* seam);
SKImageCacheSeam& ImageCache();
// The documents of the program services (Foundation/ProgramServices.h), else the null one.
SKDocumentSeam& Documents();
void SetUpload(SKUploadSeam* seam);
SKUploadSeam& Upload();
void SetIngest(SKIngestSeam* seam);
SKIngestSeam& Ingest();
void SetNewsAgency(SKNewsAgencySeam* seam);
SKNewsAgencySeam& NewsAgency();
// The timer hooks of the program services, else the null ones.
SKTimerHooksSeam& TimerHooks();

}  // namespace SKSeams
