// sktool batch TOOL [OPTIONS] FILE...: runs a batch tool's dialog and worker over
// the files, each folder opened as a document without a window, and prints the
// tool's messages, the run's result code and a line for each named file: "changed:
// PATH", "changed in part: PATH: REASON" or "not changed: PATH: REASON". Exit 0 only
// when every photo that needed the change got it and the others were named with why
// they needed none (BatchRunOutcome), and every named file is a photo of the sheet.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BatchTools/BatchToolsInstall.h"
#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/EmbedICCProfileDialog.h"
#include "BatchTools/MaskUnmaskDialog.h"
#include "BatchTools/RemapRatingToColorClassDialog.h"
#include "BatchTools/RevertRawFiles.h"
#include "BatchTools/SetDPIDialog.h"
#include "BatchTools/UpdateIptcXmpDialog.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "FolderOpen.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

// Prints what a dialog would show; questions take the --no answer.
class PrintingHost : public BatchToolHost {
 public:
  void MessageBox(const std::string& text) override {
    std::printf("message: %s\n", text.c_str());
    // Kept as well as printed, so that a failed run can repeat its messages on the error stream.
    shown.push_back(text);
    ++messages;
  }
  // There is no window to close; the command reads the dialog's m_lastResult after OnOK() instead.
  void EndDialog(bool) override {}
  bool AskYesNo(const std::string& text) override {
    std::printf("question: %s\nanswer: %s\n", text.c_str(), answerNo ? "No" : "Yes");
    return !answerNo;
  }
  // Nothing can be picked without a window; a file comes in through an option such as --profile.
  bool ChooseFile(std::string&, const std::string&, const std::string&, const std::string&) override { return false; }
  void ShowHelp(const std::string& text) override { std::printf("%s\n", text.c_str()); }
  int messages = 0;
  std::vector<std::string> shown;
  bool answerNo = false;
};

// Holds the libraries and preferences for one command. CmdBatch declares it before the runs, the
// settings restorer and the dialogs, so all of those are destroyed while the libraries still
// stand.
struct Session {
  bool started = false;
  Session() {
    InstallBatchToolsPreferencesTransfer();
    started = FolderOpenStartLibraries();
    SKCache::GetCache();
  }
  ~Session() {
    FolderOpenStopLibraries();
    CPreferences::TerminatePreferences();
  }
};

// One folder's document and the cells of the files named in it.
struct FolderRun {
  // On the heap, so selection.document stays valid when the run is moved into the vector.
  std::unique_ptr<CSKDoc> document;
  BatchSelection selection;
  std::vector<std::string> selectedFiles;  // the named files the selection holds
};

// The named files as full paths: a document is opened on a folder's full path.
sktool::Args FullPaths(const sktool::Args& files) {
  // These strings later serve as lookup keys, so they are normalized the same way as the paths
  // taken from the document: "/p/x/../a.jpg" becomes "/p/a.jpg". This works on text and does not
  // resolve symbolic links. A path that cannot be made absolute is passed on as given.
  sktool::Args out;
  for (const std::string& file : files) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    out.push_back(ec ? file : full.lexically_normal().string());
  }
  return out;
}

// Groups the files by folder and opens one document for each. Every path is checked before the
// first document opens, so a missing file or a directory in the list fails the command early. A
// file that exists but matches no cell is no error here; CmdBatch reports it at the end.
bool OpenFiles(const sktool::Args& files, std::vector<FolderRun>& runs, std::string& error) {
  std::map<std::string, std::vector<std::string>> byFolder;
  std::vector<std::string> order;
  for (const std::string& given : files) {
    if (!DiskUtils::PathExists(given) || DiskUtils::IsDirectory(given)) {
      error = "no such file: " + given;
      return false;
    }
    // A bare name lies in the working folder, not in the root.
    std::error_code ec;
    const std::string file = std::filesystem::absolute(given, ec).lexically_normal().string();
    if (ec) {
      error = "cannot find the folder of " + given;
      return false;
    }
    const std::string folder = PathUtils::AddTrailingSlash(PathUtils::GetParentPath(file));
    // The map sorts its keys, so the order of first mention is kept apart: /b/1.jpg, /a/2.jpg,
    // /b/3.jpg run as /b/, then /a/.
    if (!byFolder.count(folder)) order.push_back(folder);
    byFolder[folder].push_back(PathUtils::GetLastPathComponent(file));
  }
  for (const std::string& folder : order) {
    FolderRun run;
    run.document = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!run.document->SetDocumentPath(folder)) {
      error = "cannot open the folder " + folder;
      return false;
    }
    std::vector<uint32_t> cells = run.document->GetDocumentIDs();
    // Sorted by name so that the tool's order depends neither on the document's cell order nor on
    // the command line.
    std::sort(cells.begin(), cells.end(),
              [&](uint32_t a, uint32_t b) { return run.document->ItemName(a) < run.document->ItemName(b); });
    const std::vector<std::string>& names = byFolder[folder];
    for (uint32_t cell : cells) {
      const std::string name = PathUtils::GetLastPathComponent(run.document->ItemPathToFile(cell));
      // A photo and its companion share one cell. Naming either file, or both, adds the cell once,
      // while selectedFiles keeps only the names the user gave.
      const std::string companion =
          run.document->ItemHasCompanion(cell) ? run.document->ItemCompanionName(cell) : std::string();
      const bool named = std::find(names.begin(), names.end(), name) != names.end();
      const bool companionNamed =
          !companion.empty() && std::find(names.begin(), names.end(), companion) != names.end();
      if (!named && !companionNamed) continue;
      run.selection.cells.push_back(cell);
      if (named) run.selectedFiles.push_back(folder + name);
      if (companionNamed) run.selectedFiles.push_back(folder + companion);
    }
    run.selection.document = run.document.get();
    run.selection.selectedCount = run.selection.cells.size();
    runs.push_back(std::move(run));
  }
  return true;
}

// Sets the dialog's values from the options after its set-up; false: bad option.
using Configure = bool (*)(const sktool::Args& args, BatchToolDialog& dialog, std::string& error);
using MakeDialog = std::unique_ptr<BatchToolDialog> (*)(BatchToolHost* host);

// The command entry's own test of the selection before the dialog opens; false
// when the tool refuses it (after its message).
using EntryCheck = bool (*)(KIVPrefs* prefs, const BatchSelection& selection, BatchToolHost& host);

// One row of the tool table. withValue has to list each option that takes a value, or the value
// would be taken for a file to work on. A null entryCheck means the tool takes the selection
// without a test of its own.
struct BatchCommand {
  const char* name;
  const char* options;
  MakeDialog make;
  Configure configure;
  std::vector<std::string> withValue;
  EntryCheck entryCheck = nullptr;
};

template <class D>
std::unique_ptr<BatchToolDialog> Make(BatchToolHost* host) {
  return std::make_unique<D>(SettingsStore::Current(), host);
}

// An absent option succeeds and leaves *out alone, so the dialog keeps the value its set-up gave.
// The text must be a number from end to end: "3x" fails just as an out-of-range value does.
bool IntOption(const sktool::Args& args, const std::string& name, int low, int high, int* out, std::string& error) {
  std::string text;
  if (!sktool::Option(args, name, text)) return true;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || value < low || value > high) {
    error = name + " must be " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + text + "'";
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

bool ConfigureEmbed(const sktool::Args& args, BatchToolDialog& base, std::string& error) {
  auto& d = static_cast<CEmbedICCProfileDialog&>(base);
  // Seeded with the dialog's own type, so without --builtin the combo is set to the entry for that
  // type.
  int type = d.m_builtInType;
  if (!IntOption(args, "--builtin", 2, 5, &type, error)) return false;
  d.m_predefinedProfileCombo.index = EmbedICCEntryForType(type);
  d.m_useCustom.index = 0;
  std::string path;
  // Handled after --builtin, so a given file wins when both options are present.
  if (sktool::Option(args, "--profile", path)) {
    d.m_customPath = path;
    d.m_useCustom.index = 1;
  }
  d.m_replaceExistingCheckbox.checked = sktool::Flag(args, "--replace");
  return true;
}

bool ConfigureSetDPI(const sktool::Args& args, BatchToolDialog& base, std::string&) {
  auto& d = static_cast<CSetDPIDialog&>(base);
  // The text goes into the edit field as if typed; nothing is parsed or checked here.
  sktool::Option(args, "--res", d.m_resolutionEdit.text);
  return true;
}

bool ConfigureRevert(const sktool::Args& args, BatchToolDialog& base, std::string&) {
  // The flag is inverted: the backup is on unless the user declines it.
  static_cast<CRevertRawFilesDialog&>(base).m_backupToXMP.checked = !sktool::Flag(args, "--no-backup");
  return true;
}

bool ConfigureUpdate(const sktool::Args& args, BatchToolDialog& base, std::string&) {
  static_cast<CUpdateIptcXmpDialog&>(base).m_readSource.index = sktool::Flag(args, "--read-raw") ? 1 : 0;
  return true;
}

// Both mask and unmask come here and differ only in the operation entry. All four boxes are
// overwritten from the flags, so a choice the dialog's set-up made does not carry over.
bool ConfigureMask(const sktool::Args& args, BatchToolDialog& base, bool mask, std::string& error) {
  auto& d = static_cast<CMaskUnmaskDialog&>(base);
  d.m_operationCombo.index = mask ? 0 : 1;
  d.m_applyToExifCheckbox.checked = sktool::Flag(args, "--exif");
  d.m_applyToIPTCCheckbox.checked = sktool::Flag(args, "--iptc");
  d.m_applyToXMPCheckbox.checked = sktool::Flag(args, "--xmp");
  d.m_applyToICCCheckbox.checked = sktool::Flag(args, "--icc");
  // Setting a box in code raises no click, so the button's state is worked out by hand. That state
  // then serves as the check that at least one box is on.
  d.UpdateOkButton();
  if (!d.m_okButton.enabled) error = "choose at least one of --exif --iptc --xmp --icc";
  return d.m_okButton.enabled;
}
bool ConfigureMaskOn(const sktool::Args& a, BatchToolDialog& d, std::string& e) { return ConfigureMask(a, d, true, e); }
bool ConfigureMaskOff(const sktool::Args& a, BatchToolDialog& d, std::string& e) {
  return ConfigureMask(a, d, false, e);
}

// N comes from the dialog's own array of combos, so the required number of digits follows the
// dialog. An absent --map leaves the combos as the set-up filled them.
template <size_t N>
bool MapOption(const sktool::Args& args, std::array<OutputCombo, N>& combos, char highest, std::string& error) {
  std::string map;
  if (!sktool::Option(args, "--map", map)) return true;
  if (map.size() != N || std::any_of(map.begin(), map.end(), [&](char c) { return c < '0' || c > highest; })) {
    error = "--map must be " + std::to_string(N) + " digits 0 to " + std::string(1, highest);
    return false;
  }
  // Each digit is the entry for the combo at its position: "001234" sets six combos to 0, 0, 1, 2,
  // 3 and 4. The length was checked above, so map[i] stays in range.
  for (size_t i = 0; i < N; ++i) combos[i].index = map[i] - '0';
  return true;
}

bool ConfigureRemapRating(const sktool::Args& args, BatchToolDialog& base, std::string& error) {
  auto& d = static_cast<CRemapRatingToColorClassDialog&>(base);
  if (!MapOption(args, d.m_mapCombos, '8', error)) return false;
  // Writes straight into the combo, so the number is an entry index. --keep-rating below only
  // clears the check; without it the check stays as the set-up left it.
  if (!IntOption(args, "--new-rating", 0, 5, &d.m_setCombo.index, error)) return false;
  if (sktool::Flag(args, "--keep-rating")) d.m_setCheck.checked = false;
  return true;
}

bool ConfigureRemapClass(const sktool::Args& args, BatchToolDialog& base, std::string& error) {
  auto& d = static_cast<CRemapColorClassToRatingDialog&>(base);
  // The reverse of the rating map: digits end at 5 here, while the new class may go up to 8.
  if (!MapOption(args, d.m_mapCombos, '5', error)) return false;
  if (!IntOption(args, "--new-class", 0, 8, &d.m_setCombo.index, error)) return false;
  if (sktool::Flag(args, "--keep-class")) d.m_setCheck.checked = false;
  return true;
}

bool ConfigureDelete(const sktool::Args& args, BatchToolDialog& base, std::string& error) {
  auto& d = static_cast<DeleteMetadataDialog&>(base);
  // The order must match the indexes of m_checks. If kDeleteKindCount grew without a new name
  // here, the last entry would be null and Flag() could not make a string of it.
  static const char* const kFlags[kDeleteKindCount] = {"--exif", "--iptc", "--xmp", "--desc",
                                                        "--artist", "--icc", "--prefs"};
  for (int i = 0; i < kDeleteKindCount; ++i) d.m_checks[i].checked = sktool::Flag(args, kFlags[i]);
  // Called by hand because checks set in code raise no click; it must run before the button is
  // read.
  d.OnBnClickedOnADeleteCheck();
  if (!d.m_okButton.enabled) error = "choose at least one of --exif --iptc --xmp --desc --artist --icc --prefs";
  return d.m_okButton.enabled;
}

// The tools; more rows join here.
const BatchCommand kBatchCommands[] = {
    {"embed-icc", "[--builtin 2-5 | --profile FILE] [--replace]", &Make<CEmbedICCProfileDialog>, &ConfigureEmbed,
     {"--builtin", "--profile"}, &EmbedICCSelectionHasJPEGs},
    {"set-dpi", "[--res TEXT] [--cm]", &Make<CSetDPIDialog>, &ConfigureSetDPI, {"--res"}},
    {"revert-raw", "[--no-backup]", &Make<CRevertRawFilesDialog>, &ConfigureRevert, {}},
    {"update-iptc-xmp", "[--read-raw]", &Make<CUpdateIptcXmpDialog>, &ConfigureUpdate, {}},
    {"mask", "[--exif] [--iptc] [--xmp] [--icc] [--no]", &Make<CMaskUnmaskDialog>, &ConfigureMaskOn, {}},
    {"unmask", "[--exif] [--iptc] [--xmp] [--icc] [--no]", &Make<CMaskUnmaskDialog>, &ConfigureMaskOff, {}},
    {"remap-rating", "[--map 6DIGITS] [--new-rating N | --keep-rating]", &Make<CRemapRatingToColorClassDialog>,
     &ConfigureRemapRating, {"--map", "--new-rating"}},
    {"remap-class", "[--map 9DIGITS] [--new-class N | --keep-class]", &Make<CRemapColorClassToRatingDialog>,
     &ConfigureRemapClass, {"--map", "--new-class"}},
    {"delete-metadata", "[--exif] [--iptc] [--xmp] [--desc] [--artist] [--icc] [--prefs]",
     &Make<DeleteMetadataDialog>, &ConfigureDelete, {}},
};

std::string Usage() {
  std::string usage = "usage: batch TOOL [OPTIONS] FILE...; tools:";
  for (const BatchCommand& command : kBatchCommands) usage += std::string("\n  ") + command.name + " " + command.options;
  // These tools have no row in the table, so their usage is written out here and has to be kept in
  // step by hand.
  usage +=
      "\n  adjust-times [--years N ... --seconds N] [--no-creation] [--modification] [--iptc]"
      "\n  rotate"
      "\n  extract-previews [--dest DIR] [--no-iptc] [--icc] [--no-prefs] [--no-exif]"
      "\n  dng --converter PATH [--dest DIR] [--no-compressed] [--linear] [--embed] [--medium]";
  return usage;
}

}  // namespace

// Sets *known when the tool is one of its own; the returned exit code counts only then.
int RunCaptureAndRawBatchTool(const sktool::Args& args, bool* known);

// Runs the tool once for each folder: entry check, snapshot of the files, dialog set-up, options,
// OnOK(), then a second snapshot to compare. Results are gathered by path and printed at the end
// in the order of the command line. Bad input exits 2; a run that left something undone exits 1.
SKTOOL_COMMAND(CmdBatch, "batch",
               "batch TOOL [OPTIONS] FILE...  -- runs a batch tool over the files (embed-icc, set-dpi, revert-raw, "
               "update-iptc-xmp, mask, unmask, remap-rating, remap-class, delete-metadata, adjust-times, rotate, extract-previews, dng); prints its messages and "
               "result code") {
  if (args.empty()) return sktool::Fail(Usage());
  const BatchCommand* command = nullptr;
  for (const BatchCommand& c : kBatchCommands)
    if (args[0] == c.name) command = &c;
  if (!command) {
    bool known = false;
    const int result = RunCaptureAndRawBatchTool(args, &known);
    if (known) return result;
    return sktool::Fail("unknown batch tool '" + args[0] + "'\n" + Usage());
  }
  // The tool's name is dropped, or it would count as the first file.
  const sktool::Args options(args.begin() + 1, args.end());
  const sktool::Args files = FullPaths(sktool::Positional(options, command->withValue));
  if (files.empty()) return sktool::Fail(Usage());

  Session session;
  if (!session.started) return sktool::Fail("the image library did not start");
  std::vector<FolderRun> runs;
  std::string error;
  if (!OpenFiles(files, runs, error)) return sktool::Fail(error);
  // The unit is a program-wide setting, so --cm may change it for this command only. The
  // destructor restores it on every return, and does so before Session takes the preferences down.
  struct UnitScope {
    bool saved = GetFileHandlingSettings().pixelsPerInch;
    ~UnitScope() { GetFileHandlingSettings().pixelsPerInch = saved; }
  } unit;
  if (sktool::Flag(options, "--cm")) GetFileHandlingSettings().pixelsPerInch = false;

  bool allDone = true;
  // What each named file's run said of it, and whether its photo's files changed.
  struct FileOutcome {
    // Points into the m_unchanged list of the dialog that ran; null when that list has no entry
    // for the file.
    const BatchUnchanged* left = nullptr;
    bool changed = false;
    std::string refused;  // the run did not go ahead: why
  };
  std::map<std::string, FileOutcome> outcomes;
  std::vector<std::unique_ptr<BatchToolDialog>> dialogs;  // keep the lists the outcomes point into
  for (FolderRun& run : runs) {
    PrintingHost host;
    host.answerNo = sktool::Flag(options, "--no");
    if (command->entryCheck && !command->entryCheck(&KIVPrefs::Of(SettingsStore::Current()), run.selection, host)) {
      // The tool refused the selection: no dialog, nothing written.
      std::printf("refused: %s, nothing written\n", run.selection.cells.empty() ? "no photo" : "no file it works on");
      for (const std::string& file : run.selectedFiles) outcomes[file].refused = "the tool refused the selection";
      allDone = false;
      continue;
    }
    // Taken before the dialog exists, so that the comparison after the run covers whatever the
    // tool wrote.
    std::map<uint32_t, BatchFilesState> before;
    for (uint32_t cell : run.selection.cells) before[cell] = BatchFilesState::Of(run.document.get(), cell);
    std::unique_ptr<BatchToolDialog> dialog = command->make(&host);
    // The order matters: the set-up needs the selection, and the options must come after the
    // set-up or its defaults would overwrite them.
    dialog->m_presetSelection = run.selection;
    dialog->OnInitDialog();
    // The options are the same for each folder, so a bad one ends the command here before this
    // folder's OnOK() has written anything.
    if (!command->configure(options, *dialog, error)) return sktool::Fail(error);
    dialog->OnOK();
    std::printf("result %d\n", dialog->m_lastResult);
    // A dialog that refused to run (-1) fails too, and says why on the error stream.
    if (dialog->m_lastResult != 0) {
      for (const std::string& text : host.shown) std::fprintf(stderr, "sktool: %s\n", text.c_str());
      std::fprintf(stderr, "sktool: batch %s %s\n", command->name, sktool::JobCodeText(dialog->m_lastResult).c_str());
    }
    // Judged apart from the result code: a run can finish with result 0 and still have left photos
    // that needed the change.
    const int outcome = dialog->Outcome();
    if (outcome == kBatchLeftUnchanged)
      std::fprintf(stderr, "sktool: batch %s left photos unchanged that needed the change (named above)\n",
                   command->name);
    allDone = allDone && outcome == 0;
    for (uint32_t cell : run.selection.cells) {
      // The state belongs to the cell, so when a photo and its companion are both named, both get
      // the same answer even if only one file was written.
      const bool changed = BatchFilesState::Of(run.document.get(), cell) != before[cell];
      for (const std::string& file : BatchItemFiles(run.document.get(), cell)) {
        // Normalized to match selectedFiles; a companion that the user did not name is skipped
        // below. The Find() call still takes the path in its original form.
        const std::string path = std::filesystem::path(file).lexically_normal().string();
        if (!std::count(run.selectedFiles.begin(), run.selectedFiles.end(), path)) continue;
        FileOutcome& o = outcomes[path];
        o.changed = changed;
        o.left = dialog->m_unchanged.Find(file);
        // A negative result means the dialog declined to run. This reason is printed in preference
        // to the two fields above.
        if (dialog->m_lastResult < 0) o.refused = "the tool did not run (see its message)";
      }
    }
    dialogs.push_back(std::move(dialog));
  }
  // A file named twice gets two lines, both from the same outcome.
  for (const std::string& file : files) {
    const auto at = outcomes.find(file);
    if (at == outcomes.end()) {
      std::printf("not changed: %s: it is not a photo file the program can open\n", file.c_str());
      allDone = false;
      continue;
    }
    const FileOutcome& o = at->second;
    if (!o.refused.empty()) {
      std::printf("not changed: %s: %s\n", file.c_str(), o.refused.c_str());
    } else if (o.left) {
      // "changed in part" needs both the tool's word and a real difference in the files; a partial
      // entry without one prints "not changed". This branch leaves allDone alone, because
      // Outcome() has already judged whether the photo needed the change.
      std::printf("%s: %s: %s\n", o.left->partly && o.changed ? "changed in part" : "not changed", file.c_str(),
                  o.left->reason.c_str());
    } else if (o.changed) {
      std::printf("changed: %s\n", file.c_str());
    } else {
      // The tool said nothing of a photo it left: never a success.
      std::printf("not changed: %s: nothing was written\n", file.c_str());
      allDone = false;
    }
  }
  return allDone ? 0 : 1;
}
