// The Save As job: saves the selected items of a contact sheet (or one item) as new
// files, one SaveFile call per item, on a thread of its own behind the modal
// progress window. It picks each item's folder and reserves sequence numbers; an
// item it cannot save is named with the reason in its report and the job goes on
// with the next (7 at the end). It stops after a stop request (1, once the current
// item is done) or on an exception (8), keeping what it wrote.
//
// Threads: made and run from the main thread; the body runs on its own copy, which
// shares the prefs, the watermark settings and the folder collector.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"
#include "Variables/CSequence.h"

class CopyDestinations;
class CSKDoc;
class KIVPrefs;
class SettingsStore;

// What a job says to the user, one line per photo, each naming it: the photos it
// could not save and why, and those it saved from a smaller image than the photo's
// own (a raw file's embedded preview), with that image's size.
struct SaveAsReport {
  std::vector<std::string> lines;
  int saved = 0;
  int failed = 0;
  // The lines after a headline: "N of M photos could not be saved" when any failed.
  std::string Text() const;
};

class SaveAsThread : public CProgressInfo {
 public:
  // `settings` holds the Save As and file-handling groups, read as each item is
  // saved. `watermarkSettings` null: no watermark. `cell` -1: the cell list.
  SaveAsThread(const SettingsStore& settings, KIVPrefs* prefs, CSKDoc* document, const std::string& renameTemplate, long cell,
               const std::vector<uint32_t>& cells, const std::string* watermarkSettings,
               CopyDestinations* destinations);
  SaveAsThread(const SaveAsThread& other);
  SaveAsThread& operator=(const SaveAsThread&) = delete;
  ~SaveAsThread() override;

  void StartWork() override { Start(); }
  // Runs the body on a copy in a new thread; later calls do nothing.
  virtual void Start();
  void operator()();

  // The item's destination folder; false when it comes out empty or the type is unknown.
  bool GetDestPathForCell(uint32_t cell, std::string& folder);

  // Shared by the job's copies; read it once the job has finished.
  const SaveAsReport& Report() const { return *m_report; }

 private:
  friend bool SaveFile(SaveAsThread& job, uint32_t cell, const std::string& folder,
                       const std::string& renameTemplate);
  void Run();
  bool SaveOne(uint32_t cell, uint32_t index);
  // One of an item's five progress steps.
  void Step();
  // Why the item cannot be saved, in words; the first reason given is kept.
  void Refuse(const std::string& reason);
  // A line of the report about the item being saved.
  void Note(const std::string& line);

  const SettingsStore& m_settings;
  KIVPrefs* m_prefs;
  CSKDoc* m_document;
  const std::string* m_watermark;
  std::unique_ptr<std::thread> m_thread;
  std::string m_renameTemplate;
  long m_cell;
  std::vector<uint32_t> m_cells;
  int m_stepsTotal = 0;
  int m_stepsDone = 0;
  CSequence m_sequence;
  CopyDestinations* m_destinations;
  // The destination folders cleared of an earlier run's work files, once each.
  std::set<std::string> m_cleanedFolders;
  std::shared_ptr<SaveAsReport> m_report = std::make_shared<SaveAsReport>();
  std::string m_reason;
  std::string m_itemName;
};

// Runs the job with the stored Save As settings behind the progress window, then
// rescans the documents and, after a full success, opens the destinations when
// asked to. The window's error code: 0, 1, 7 or 8; `report` (may be null) gets the
// job's report. Main thread.
int RunSaveAsJob(const SettingsStore& settings, const KIVPrefs& prefs, WindowHandle* owner, CSKDoc* document, long cell,
                 const std::vector<uint32_t>& cells, const std::string* watermarkSettings,
                 CopyDestinations* destinations, SaveAsReport* report = nullptr);

// The movie frame the preview shows, for the next Save As job of that item (the
// record's poster time stays as it is); scale 0 forgets it. Main thread.
void SetSaveAsMovieFrame(CSKDoc* document, long cell, int64_t value, int32_t scale);

// How the destinations are opened after a job (the window layer installs it; null:
// nothing opens). The installed one asks before opening six or more.
using OpenSaveAsDestinationsFn = void (*)(const std::vector<std::string>& folders);
void SetOpenSaveAsDestinations(OpenSaveAsDestinationsFn fn);
