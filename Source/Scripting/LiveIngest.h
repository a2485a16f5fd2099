// Live ingest: a script routine polls watched folders and, through the queries of
// a worker thread, copies every file that has arrived completely to each
// destination, with renaming, stationery and numbers shared across destinations.
// One worker per task, registered with the ingest tasks window, until the task
// is stopped there. Worker threads show no windows.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Ingest/IngestTaskSpec.h"
#include "Records/KIVPrefs.h"
#include "Scripting/RubyContext.h"
#include "Variables/CSequence.h"

class IPTCRec;
class SKLogger;

class LiveIngestTaskSettings : public IngestTaskSpec {
 public:
  LiveIngestTaskSettings(const std::string& taskText, const RubyQueryParam& settings, const KIVPrefs& prefs);
  ~LiveIngestTaskSettings() override;
  void GetSourcePaths(std::vector<std::string>& out) const override;
  bool UsesSequenceNumbers() const override { return false; }
  bool UnmountWhenDone() const override { return false; }
  int GetOpenContactSheetsMode() const override { return 0; }
  IPTCRec* GetStationeryRecord() const { return m_stationery; }
  // Some destination renames with a sequence variable, or applies a pad that holds one.
  bool UsesSequence() const;

  std::string taskText;
  RubyQueryParam settings;
  KIVPrefs prefs;

 private:
  IPTCRec* m_stationery = nullptr;
};

class LiveIngestCopyThread : public IngestCopyThreadInterface, public RubyToCppQueryHandler {
 public:
  LiveIngestCopyThread(std::shared_ptr<LiveIngestTaskSettings> task, const CSequence& sequence, const KIVPrefs& prefs);
  LiveIngestCopyThread(const LiveIngestCopyThread& other);
  ~LiveIngestCopyThread() override;

  void Start() override;
  void operator()() override;
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;

  // Running workers whose task uses sequence numbers.
  static int ActiveUsingSequence();
  // Waits until every started body has ended (tools and tests before exit).
  static void WaitForAllThreads();

 private:
  uint32_t id() const { return m_task->taskId; }
  bool ingestFile(const std::string& folder, const std::string& relative, const std::string& companion);
  bool copyToDestination(const RubyQueryParam& dest, CSequence& sequence, const std::string& source,
                         const std::string& relative, class CCachedImage* item);
  void logCopy(const std::string& line);

  std::shared_ptr<LiveIngestTaskSettings> m_task;
  CSequence m_sequence;
  KIVPrefs m_prefs;
  bool m_started = false;
  // Each copy is written to the live-ingest log; the task's "log_copies" setting.
  bool m_logCopies = false;
};

// The folder part below a destination's root that a copy would use: the dated and
// the named folder as the destination settings ask, expanded against the photo's
// information when there is one.
std::string LiveIngestDestFolderPart(KIVPrefs* prefs, const RubyQueryParam& dest, CSequence& sequence,
                                     KIVImageInfoRec* info, IPTCRec* stationery, bool expand);

// The live-ingest log, "liveingest.log" in the disk-cache folder, from start-up
// to quit; null outside that time.
void LiveIngestLogOpen();
void LiveIngestLogClose();
SKLogger* LiveIngestLog();

// A JPEG's data ends with the end-of-image marker (trailing zero padding allowed).
bool LiveIngestJPEGIsComplete(const std::string& path);

// Starts a live task through the tasks window; answers its id.
uint32_t KickoffLiveIngestTask(const std::string& taskText, const RubyQueryParam& settings, const CSequence& sequence,
                               const KIVPrefs& prefs);
