// Live ingest from the command line: the scripted task routine without its dialog.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "FolderOpen.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestTasks.h"
#include "Ingest/SilentIngestTasksUI.h"
#include "Scripting/LiveIngest.h"
#include "Scripting/RubyBridge.h"
#include "Sktool.h"
#include "Cache/SKCache.h"
#include "KIV/KIVMetadataLoad.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "SktoolPreferenceServices.h"

namespace {

// Messages go to the task record only; the tool prints them at the end.
using QuietTasksUI = SilentIngestTasksUI;

// Copies files from watched folders to the destinations by running the ingest task without its
// dialog. The command line is turned into the settings hash the scripted task takes, the
// libraries, cache and scripting bridge are started, and a loop then drives the task by hand until
// it is done. Messages are collected in the task record and printed to stderr at the end, and a
// task with errors gives exit status 1. This adapter fits the metadata loader to the hook's
// signature and drops the trailing int.
int LoadIPTCForImage(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int) {
  return KIVLoadIPTCForImage(prefs, info, record, false);
}

}  // namespace

SKTOOL_COMMAND(cmd_live_ingest, "live-ingest",
               "live-ingest --watch DIR... --dest DIR[,DIR] [--rename T] [--stop-after SECONDS]  -- copy files as "
               "they arrive in the watched folders to every destination until stopped; prints the task's messages") {
  std::vector<std::string> watched;
  // --watch takes several values, so it is read by hand: folders are collected up to the next
  // argument starting with "--". With "--watch a b --dest c" the list is a and b, and a second
  // --watch adds to it.
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == "--watch")
      for (size_t j = i + 1; j < args.size() && args[j].compare(0, 2, "--") != 0; ++j) watched.push_back(args[j]);
  std::string destList;
  if (watched.empty() || !sktool::Option(args, "--dest", destList) || destList.empty())
    return sktool::Fail("live-ingest needs --watch DIR... and --dest DIR[,DIR]");
  for (const std::string& folder : watched)
    if (!DiskUtils::IsDirectory(folder)) return sktool::Fail("not a folder: " + folder);
  std::string rename;
  const bool renaming = sktool::Option(args, "--rename", rename);
  std::string stopText;
  // Zero stands for no time limit, since the loop below looks at the clock just for values above
  // 0.
  double stopAfter = sktool::Option(args, "--stop-after", stopText) ? std::atof(stopText.c_str()) : 0.0;

  RubyQueryParam settings;
  settings.set_empty_hash();
  RubyQueryParam sources;
  sources.set_empty_vector();
  std::string taskText;
  // The folders are passed in two forms: as the source_paths list in the settings and as lines of
  // the task text.
  for (const std::string& folder : watched) {
    sources.getvec().emplace_back(folder);
    taskText += folder + "\n";
  }
  (*settings.gethash())["source_paths"] = sources;
  RubyQueryParam dests;
  dests.set_empty_vector();
  // Empty pieces are skipped: "/a,,/b" gives two destinations. The last piece sets start to one
  // past the length, which ends the loop, while a trailing comma causes one more turn with an
  // empty piece.
  for (size_t start = 0; start <= destList.size();) {
    size_t comma = destList.find(',', start);
    std::string root = destList.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? destList.size() + 1 : comma + 1;
    if (root.empty()) continue;
    RubyQueryParam dest;
    // Every destination gets its own hash, but all of them share the single --rename text.
    dest.set_empty_hash();
    (*dest.gethash())["dest_path_root"] = root;
    (*dest.gethash())["doing_rename"] = renaming;
    (*dest.gethash())["rename_string"] = rename;
    dests.getvec().push_back(dest);
  }
  (*settings.gethash())["dest_specs"] = dests;

  if (!FolderOpenStartLibraries()) return sktool::Fail("the image library did not start");
  sktool::UseVariablesEngine();
  SetLoadIPTCForImageFunction(&LoadIPTCForImage);
  CSequence::InitGlobalSequence();
  SKCache::GetCache();
  CIngestDialog::Initialize();
  std::string cache = GetDiskCacheFolder();
  // The cache path is set if the folder can be made; otherwise the command carries on without
  // setting it.
  if (MakeFolderPath(cache)) SKLibUtils::SetDiskCachePath(cache);
  std::string reason = RubyBridge::StartAndVerify();
  // An empty reason means the bridge started.
  if (!reason.empty()) return sktool::Fail("the scripting bridge failed to start: " + reason);
  QuietTasksUI ui;
  // The dialog class is given the address of a local object, so it has to be cleared again before
  // this function returns normally.
  CIngestTasksDialog::SetUI(&ui);

  int status = 0;
  {
    CSequence sequence;
    sequence.number = 1;
    sequence.width = 3;
    KIVPrefs prefs;
    const uint32_t id = KickoffLiveIngestTask(taskText, settings, sequence, prefs);
    const auto begun = std::chrono::steady_clock::now();
    // No dialog timer runs here, so the task moves forward through these TimerStep calls.
    // CancelTask does not leave the loop: after the time limit it is repeated each turn until the
    // task reports that it is done, which lets the task finish its own stopping.
    while (!CIngestTasksDialog::IsTaskDone(id)) {
      CIngestTasksDialog::TimerStep();
      if (stopAfter > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() >= stopAfter)
        CIngestTasksDialog::CancelTask(id);
      SleepMilliseconds(20);
    }
    // The copy threads are waited for before messages and error count are read, as a copy still
    // running could add to either.
    LiveIngestCopyThread::WaitForAllThreads();
    std::string messages = CIngestTasksDialog::GetTaskMessages(id);
    for (size_t at; (at = messages.find("\r\n")) != std::string::npos;) messages.replace(at, 2, "\n");
    std::fputs(messages.c_str(), stderr);
    if (CIngestTasksDialog::GetTaskErrorCount(id) > 0) status = 1;
  }
  // The pointer to ui is cleared first, while ui still exists, and the tasks dialog, bridge and
  // ingest dialog are taken down after it.
  CIngestTasksDialog::SetUI(nullptr);
  CIngestTasksDialog::DestroyTasksDialog();
  terminate_ruby_bridge();
  CIngestDialog::Terminate();
  return status;
}
