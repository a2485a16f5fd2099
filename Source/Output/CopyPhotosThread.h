// The Copy/Move job: copies or moves photos of one contact sheet into their
// destination folders, one after the other, on a thread of its own behind the
// modal progress window. Each photo goes through the item's copy-with-companion
// (and so the copy service); the job decides each photo's folder, whether it is
// moved, the progress texts, the sequence numbers, and stops at the first failure
// (error code 6), keeping what was done.
//
// Threads: made and run from the main thread; the body runs on its own copy.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"
#include "Records/KIVPrefs.h"
#include "Variables/CSequence.h"

class CSKDoc;
struct CopySettings;

// Folders a job used, each once, in the order first used.
class CopyDestinations {
 public:
  void Add(const std::string& path);
  const std::vector<std::string>& Paths() const { return m_paths; }

 private:
  std::vector<std::string> m_paths;
};

class CopyPhotosThread : public CProgressInfo {
 public:
  // `settings` is read as each photo is copied (whether its WAV file goes too).
  CopyPhotosThread(const CopySettings& settings, const KIVPrefs& prefs, CSKDoc* document, int rawPlusJpegOption,
                   bool applyIPTC, bool rename, const std::string& renameTemplate, bool move, bool overwrite,
                   long singleItem, const std::vector<uint32_t>& items, const std::string& predefinedDestination,
                   CopyDestinations* destinations);
  CopyPhotosThread(const CopyPhotosThread& other);
  CopyPhotosThread& operator=(const CopyPhotosThread&) = delete;
  ~CopyPhotosThread() override;

  void StartWork() override { Start(); }
  virtual void Start();
  void operator()();

  // The folder the photo goes to; false when there is none.
  bool GetDestPathForCell(uint32_t cell, bool applyIPTC, std::string& destination);
  bool CopyFile(uint32_t cell, const std::string& destination, bool rename, bool applyIPTC, bool move, bool overwrite,
                int rawPlusJpegOption);

 private:
  void Run();

  const CopySettings& m_settings;
  CSKDoc* m_document;
  std::unique_ptr<std::thread> m_thread;
  long m_singleItem;
  std::vector<uint32_t> m_items;
  std::string m_renameTemplate;
  CSequence m_sequence;
  int m_rawPlusJpegOption;
  int m_destinationType = 3;
  std::string m_lastDestination;
  std::string m_subfolderTemplate;
  std::string m_parentFolder;
  std::string m_folderTemplate;
  std::string m_predefinedDestination;
  bool m_applyIPTC, m_rename, m_move, m_overwrite;
  KIVPrefs m_prefs;
  CopyDestinations* m_destinations;
  // The destination folders cleared of an earlier run's work files, once each.
  std::set<std::string> m_cleanedFolders;
};

// Runs a job with the stored Copy* settings behind the progress window, rescans
// the documents and, on success, opens the destinations when asked to. Answers the
// window's error code (0 success).
int RunCopyPhotosJob(const CopySettings& settings, const KIVPrefs& prefs, WindowHandle* parent, CSKDoc* document,
                     int rawPlusJpegOption, long singleItem, const std::vector<uint32_t>& items, const std::string& predefinedDestination,
                     CopyDestinations* destinations);
// Whether the Alt-key shortcut may copy with the stored settings without the dialog.
bool CanCopyWithLastSettings(KIVPrefs* prefs);
// Set once a job has ended without error in this run of the program.
bool& CopyJobSucceeded();

// Whether the stored stationery pad has a field marked to apply; the message
// that says it has none.
bool StationeryPadUsable(KIVPrefs* prefs);
extern const char kEmptyPadMessage[];

// How the destinations are opened after a job: installed by the window layer
// (null: nothing is opened). Main thread.
using OpenCopyDestinationsFn = void (*)(const std::vector<std::string>& folders);
void SetOpenCopyDestinations(OpenCopyDestinationsFn fn);

// The text a folder template gives for a photo, made a safe relative path: ":"
// and control characters become "-", a backslash a folder break, and "." or ".."
// components "-", so the result never leaves the folder it is joined to.
std::string MakeSafeRelativeFolder(const std::string& expanded);
