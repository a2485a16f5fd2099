// One standalone ingest task in the background: walks the sources, builds the
// ordered copy list, pairs RAW files with their JPEG twins, checks the space,
// reserves sequence numbers, copies every file to the primary and secondary
// destinations, keeps the incremental records and erases finished cards when it
// is safe. It reports only through the status calls of the task registry.
//
// Threads: constructed and started on the main thread; the body runs on its own
// thread at the lowest priority, and each photo's copy to the second destination on
// a second one while the body copies the next photo to the first.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Foundation/DirCache.h"
#include "Foundation/FindFiles.h"
#include "Foundation/StringKey.h"
#include "Ingest/IngestIncremental.h"
#include "Ingest/IngestTaskSpec.h"
#include "Records/KIVPrefs.h"
#include "Variables/CSequence.h"

// The names a scan never lists (whole name, letter case ignored).
class IngestBadfilePatterns {
 public:
  static bool IsJunkFileName(const std::string& name);
  static bool IsJunkFolderName(const std::string& name);
};

class FileFilter : public FindFiles::Filter, public IngestBadfilePatterns {
 public:
  explicit FileFilter(uint32_t taskId) : m_taskId(taskId) {}
  bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override;
  bool shouldContinue() override;

 private:
  uint32_t m_taskId;
};

// Below 1024 the count, else one decimal and " KB", " MB" or " GB".
std::string FormatByteSize(uint64_t bytes);
// The decimal value plus one at the old width: "007" -> "008", "99" -> "100", "" -> "1".
std::string IncrementSuffix(const std::string& suffix);

class DurableBatch;

class IngestCopyThread : public IngestCopyThreadInterface {
 public:
  // `units` null: the system's volume services (tests pass fake volumes; not owned).
  explicit IngestCopyThread(std::shared_ptr<IngestSpec> setup, IngestUnitServices* units = nullptr);
  IngestCopyThread(const IngestCopyThread& other);
  ~IngestCopyThread() override;

  void Start() override;
  void operator()() override;
  IngestUnitServices& Units() override;

  // Waits until every started body has ended (tools and tests before exit).
  static void WaitForAllThreads();

  // ---- Steps of the body (public for the tests) ----
  struct RunData {
    std::vector<std::string> sources;
    CSequence sequence;
    std::set<std::string> attached;
    uint64_t primaryNeed = 0;
    uint64_t secondaryNeed = 0;
    std::string suffix;
    std::unordered_map<string_key, int, string_key_hash> volumeCounts{100};
    int copiesDone = 0;
    int copiesTotal = 0;
    // Files of the copy list (a photo with its RAW twin is two), those an earlier
    // ingest copied, and those that reached every destination.
    int filesListed = 0;
    int filesSkipped = 0;
    int filesCopied = 0;
    // Volumes whose files were not all listed, or that could not be read: never erased.
    std::set<std::string> incompleteVolumes;
    // Volumes with at least one listed file.
    std::set<std::string> listedVolumes;
    // Volumes whose root vanished during the copy: reported once.
    std::set<std::string> lostVolumes;
  };
  bool scanForFiles(RunData& run);
  void getFileCopyList(RunData& run, uint64_t primaryBlock, uint64_t secondaryBlock);
  bool verifyDestinationSpace(RunData& run);
  void collectAttachedFiles(RunData& run);
  uint32_t countNewSequenceNumbers(RunData& run);
  // True when the copy of the entry takes a number of a numbered template.
  bool NumberedCopy(const FileCopySpec& entry) const;
  void copyAllFiles(RunData& run);
  void finishVolume(RunData& run, const std::string& root);

  const std::list<FileCopySpec>& CopyList() const { return m_copyList; }
  // The record path of an entry: its full path less the source folder's length.
  static std::string RecordPath(const FileCopySpec& entry);

 private:
  // One copy of a photo to one destination: what it needs and what it tells, so
  // that the copy to the second destination may run on a thread of its own.
  struct CopyJob {
    const FileCopySpec* entry = nullptr;
    std::string source, root, folder, earlierCopy;  // root: the source's volume
    CSequence sequence;      // advanced by a numbered copy
    bool checkInfo = true;   // check the photo's descriptions against the disk first
    bool begun = false;      // beginCopy let it run
    bool ok = false;
    bool infoChecked = false;  // the descriptions are now checked
    std::string newName, companionName;
    std::vector<std::string> notes;  // what the copy could not do that was asked
    std::string failure;
  };
  // What a copying thread has of its own (this one's: the members).
  struct Lane {
    KIVPrefs* prefs;
    DirCache* dirCache;
  };
  // The bookkeeping before a copy into the destination (this thread); false: it is
  // not to run (a folder outside the destination is refused with an error).
  bool beginCopy(RunData& run, const std::string& destination, CopyJob& job);
  // The copy itself: touches nothing of the run, so it runs on either lane.
  void runCopy(CopyJob& job, Lane& lane) const;
  // Its messages and errors (this thread); the copy's answer.
  bool endCopy(RunData& run, CopyJob& job);
  // True when the copies to the two destinations may run at the same time.
  bool copiesAtOnce() const;
  // ---- The names journal of a renaming or stationery ingest ----
  // Such copies differ from the card's files, so a resumed incremental ingest finds
  // the copies and numbers of an interrupted one here: per photo its number and
  // the final path in each destination, written before the batch names them.
  struct Planned {
    bool numbered = false;
    uint32_t number = 0;
    std::string primary, secondary;
  };
  bool usesJournal() const;
  std::string journalPath(const std::string& source) const;
  static std::string PlanKey(const FileCopySpec& entry);
  void loadJournals(RunData& run);
  // Reserves the numbers, continuing an interrupted run's block where it can.
  void reserveSequence(RunData& run, uint32_t count);
  void appendJournal(const std::string& source, const std::string& lines, bool fresh);
  void writePendingJournal();
  void journalNotSaved(const std::string& path);
  std::string scanRootFor(const std::string& source);
  // syncfs of every destination folder copied into, once per file system; false
  // (reported) when one failed.
  bool syncDestinations();
  // Flushes, names and records the batch's copies; false (reported) when that failed.
  // kSend: sends the batch to land in the background and records the one sent
  // before; kPoll: records the one sent before if it has landed.
  enum Landing { kNow, kSend, kPoll };
  bool commitBatch(RunData& run, Landing how = kNow);
  bool ask(const std::string& text);
  void waitWhilePaused();
  uint32_t id() const { return m_setup->taskId; }

  std::string VolumeRootOf(const std::string& path);

  std::shared_ptr<IngestSpec> m_setup;
  IngestUnitServices* m_units;
  std::list<FileCopySpec> m_copyList;
  IncrementalIngestData m_incremental;
  KIVPrefs m_prefs;
  DirCache m_dirCache;
  std::shared_ptr<std::thread> m_thread;
  std::set<std::string> m_cleanedFolders;
  // A copy was begun since the destinations were last flushed.
  bool m_unsynced = false;
  // The copies' notes already told (source and words), once for both destinations.
  std::set<std::string> m_toldNotes;
  // The journals of sources every photo of which is recorded, removed at the end.
  std::set<std::string> m_doneJournals;
  DurableBatch* m_batch = nullptr;
  // Records of copies the batch made durable, per source, kept with one flush.
  std::map<std::string, std::vector<IncrementalIngestRecord>> m_pendingRecords;
  std::map<std::string, Planned> m_planned;
  // The sequence block of the interrupted run: [start, end), and its highest number used.
  bool m_haveBlock = false;
  uint32_t m_blockStart = 0, m_blockEnd = 0, m_highestPlanned = 0;
  bool m_anyPlannedNumber = false;
  std::set<std::string> m_freshJournals;
  std::map<std::string, std::string> m_pendingJournal;
};
