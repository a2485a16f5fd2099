// sktool ingest-dialog plan: what the Ingest dialog, opened on the stored
// settings with the given volumes selected, would do on Ingest: the validation
// message, or one line per task with its sources, destination folder and suffix.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FolderOpen.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestSourceGuard.h"
#include "Settings/CPreferences.h"
#include "Sktool.h"
#include "Variables/CSequence.h"
#include "SktoolPreferenceServices.h"

namespace {

// Prints instead of showing; answers No and chooses nothing.
class PlanHost : public IngestDialogHost {
 public:
  void MessageBox(const std::string& text) override { std::printf("%s\n", text.c_str()); }
  // A fixed No means that a question from the dialog cannot hold up the command or wait for input.
  bool AskYesNo(const std::string&) override { return false; }
  bool ChooseFolder(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool IsOptionKeyDown() override { return false; }
  void RunStationeryPad(IPTCRec*) override {}
  void CloseContactSheetsUnder(const std::string&) override {}
};

// Used on both sides of the volume comparison, so "/Volumes/CARD" and "/Volumes/CARD/" count as
// the same folder.
std::string WithSlash(const std::string& path) { return PathUtils::AddTrailingSlash(path); }

}  // namespace

// Drives the real dialog class without a window. Its task starter is replaced by one that collects
// the setups, so the tasks are described instead of run.
SKTOOL_COMMAND(CmdIngestDialog, "ingest-dialog",
               "ingest-dialog plan [--volume DIR]...  what Ingest would start from the stored settings: the "
               "validation message (exit 1), or one line per task (sources, destination folder, suffix)") {
  if (args.empty() || args[0] != "plan") return sktool::Fail("usage: ingest-dialog plan [--volume DIR]...");
  std::vector<std::string> wanted;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--volume") return sktool::Fail("unknown argument: " + args[i]);
    if (i + 1 >= args.size()) return sktool::Fail("--volume needs a folder");
    // The increment consumes the folder, so the loop does not take it for an unknown argument.
    wanted.push_back(WithSlash(args[++i]));
  }
  if (!FolderOpenStartLibraries()) return sktool::Fail("the image library did not start");
  sktool::UseVariablesEngine();
  CSequence::InitGlobalSequence();
  CIngestDialog::Initialize();

  int status = 0;
  {
    PlanHost host;
    CIngestDialog dialog(&host);
    std::vector<std::shared_ptr<StandaloneIngestSpec>> tasks;
    // The starter must be in place before StartIngestTasks. It refers to the local vector, so it
    // may be called only while this block is open.
    dialog.SetTaskStarter([&](std::shared_ptr<StandaloneIngestSpec> setup) { tasks.push_back(setup); });
    dialog.OnInitDialog();
    // Without --volume the selection made by OnInitDialog stands. With it, that selection is
    // thrown away and just the named volumes are selected.
    if (!wanted.empty()) {
      dialog.m_sourceDisksListBox.selected.clear();
      for (const std::string& want : wanted) {
        bool found = false;
        for (size_t row = 0; row < dialog.ListedSources().size(); ++row)
          if (WithSlash(dialog.ListedSources()[row].GetPath()) == want) {
            // The list box keeps row numbers, not paths. The search does not stop at the first
            // hit, so every row with this path is selected.
            dialog.m_sourceDisksListBox.selected.insert(row);
            found = true;
          }
        // A volume that is not listed gets a warning on stderr, apart from the plan on stdout, and
        // the remaining ones are still tried.
        if (!found) std::fprintf(stderr, "sktool: %s is not listed\n", want.c_str());
      }
      // The selection was changed directly in the list box, so the dialog has to be told before it
      // validates.
      dialog.UpdateControls();
    }
    const std::string message = dialog.ValidationMessage();
    if (!message.empty()) {
      std::printf("%s\n", message.c_str());
      status = 1;
    } else {
      // The loop below relies on the starter having been called for each task by the time this
      // returns.
      dialog.StartIngestTasks();
      for (const auto& task : tasks) {
        std::vector<std::string> sources;
        task->GetSourcePaths(sources);
        std::string line = "task:";
        for (const std::string& source : sources) line += " " + source;
        // Tabs separate the fields of a line. The destination is worked out with the task's own
        // suffix, the same text that is printed last.
        line += "\tdestination: " + task->GetPrimaryDestFolder(task->GetSuffixString(), false, {});
        if (task->UseSecondaryDest())
          line += "\tsecondary: " + task->GetSecondaryDestFolder(task->GetSuffixString(), false, {});
        line += "\tsuffix: " + task->GetSuffixString();
        std::printf("%s\n", line.c_str());
      }
    }
  }
  // The block above has closed, so the dialog, its host and the collected setups are gone before
  // the shutdown calls.
  CIngestDialog::Terminate();
  FolderOpenStopLibraries();
  return status;
}
