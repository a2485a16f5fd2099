// sktool save-as: the Save As job without a window over every photo of folders
// opened as documents; prints each written file, the messages the user would see
// and the job's error code.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "FolderOpen.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/ScopedProgramService.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyFile.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "SktoolMessageBoxes.h"
#include "Variables/CSequence.h"
#include "SktoolPreferenceServices.h"

namespace {

// Runs the Save As job over folders with settings built from the arguments instead of the stored
// ones. A session object starts the libraries and keeps the user's settings; the built record then
// takes their place until the session ends. Each source folder is opened as a document and its
// photos go to the job in name order, while a silent polling loop stands in for the progress
// dialog. Written files are found by listing the destination folders after the job and comparing
// DEST with its listing from before.
class QuietView : public CProgressView {
 public:
  double GetAlpha() const override { return 1; }
  void SetAlpha(double) override {}
  int GetBarPercent() const override { return 0; }
  void SetBarPercent(int) override {}
  void SetMessageText(const std::string&) override {}
  void SetWindowTitle(const std::string&) override {}
  // The one call the view acts on: the flag ends the polling loop in RunQuietly.
  void EndModalLoop() override { ended = true; }
  bool ended = false;
};

// Takes the place of the dialog runner: it hands the job to a progress state, polls it every 2
// milliseconds on the calling thread and returns the job's error code once the state has ended the
// view. The steady clock keeps a change of the system time from disturbing the polling.
int RunQuietly(CProgressInfo* info, bool) {
  auto now = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  CProgressState state;
  QuietView view;
  state.SetProgressInfo(info, now(), view);
  while (!view.ended) {
    state.Poll(now(), view);
    SleepMilliseconds(2);
  }
  return state.GetErrorCode();
}

// A folder that cannot be opened gives an empty set, so for a DEST that does not exist yet every
// name found later counts as new.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

// Accepts only a whole decimal number within low and high, and writes out only on success, so a
// refused text leaves the default in place. "85" passes for 0 to 100, while "85%" stops at the
// percent sign and fails. A number too large for long is clamped by strtol and then fails the
// range check.
bool ParseInt(const std::string& text, int low, int high, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

SKTOOL_COMMAND(CmdSaveAs, "save-as",
               "save-as SRC... DEST [--type jpeg|tiff|psd] [--quality Q] [--limit MB] "
               "[--scale none|box|percent|custom] [--box N] [--percent P] [--custom WxH] [--srgb] [--sharpen] "
               "[--crop] [--rename T] [--resolution R]  -- the Save As job over every photo of the SRC folders into DEST; prints "
               "the written files and the error code") {
  // These options take a value, which must not be counted as a SRC or DEST folder.
  const std::vector<std::string> withValue{"--type", "--quality", "--limit", "--scale", "--box",
                                           "--percent", "--custom", "--rename", "--resolution"};
  const sktool::Args positional = sktool::Positional(args, withValue);
  if (positional.size() < 2) return sktool::Fail("usage: save-as SRC... DEST");
  SaveAsSettings s;  // the defaults, not the user's settings
  std::string text;
  if (sktool::Option(args, "--type", text)) {
    if (text == "jpeg") s.imageType = 0;
    else if (text == "tiff") s.imageType = 1;
    else if (text == "psd") s.imageType = 2;
    else return sktool::Fail("--type must be jpeg, tiff or psd, not '" + text + "'");
  }
  if (sktool::Option(args, "--quality", text) && !ParseInt(text, 0, 100, s.jpegQuality100))
    return sktool::Fail("--quality must be 0 to 100, not '" + text + "'");
  if (sktool::Option(args, "--limit", text)) {
    char* end = nullptr;
    const double mb = std::strtod(text.c_str(), &end);
    // The range test is written as a negated "inside" so that NaN, which strtod accepts, is
    // refused as well.
    if (text.empty() || *end || !(mb >= 0.01 && mb <= 1024))
      return sktool::Fail("--limit must be 0.01 to 1024 megabytes, not '" + text + "'");
    s.limitJPEG = true;
    s.limitJPEGSize = mb;
    // The lower bound never exceeds the wanted quality: 90 gives 20, but 10 gives 10. This needs
    // --quality to be parsed already.
    s.jpegMinQuality = std::min(s.jpegQuality100, 20);
  }
  if (sktool::Option(args, "--scale", text)) {
    const std::vector<std::string> modes{"none", "box", "percent", "custom"};
    const auto it = std::find(modes.begin(), modes.end(), text);
    if (it == modes.end()) return sktool::Fail("--scale must be none, box, percent or custom, not '" + text + "'");
    // The position in the list is the stored scale type, so the order of modes matters: "percent"
    // gives 2.
    s.scaleType = static_cast<int32_t>(it - modes.begin());
  }
  if (sktool::Option(args, "--box", text) && !ParseInt(text, 1, 100000, s.boxSize))
    return sktool::Fail("--box must be a number of pixels, not '" + text + "'");
  if (sktool::Option(args, "--percent", text) && !ParseInt(text, 1, 200, s.percentage))
    return sktool::Fail("--percent must be 1 to 200, not '" + text + "'");
  if (sktool::Option(args, "--custom", text)) {
    const size_t x = text.find('x');
    if (x == std::string::npos || !ParseInt(text.substr(0, x), 0, 100000, s.customWidth) ||
        !ParseInt(text.substr(x + 1), 0, 100000, s.customHeight))
      return sktool::Fail("--custom must be WIDTHxHEIGHT, not '" + text + "'");
    auto side = [](int v) { return v >= 32 && v <= 8000; };
    // Either both sides lie in 32 to 8000, or one does and the other is 0. So 1200x0 and 0x800
    // pass, while 0x0 and 16x800 are refused.
    if (!((side(s.customWidth) && (side(s.customHeight) || s.customHeight == 0)) ||
          (s.customWidth == 0 && side(s.customHeight))))
      return sktool::Fail("--custom needs sides of 32 to 8000 pixels (0 for one of them), not '" + text + "'");
  }
  if (sktool::Option(args, "--resolution", text) && !ParseInt(text, 10, 32767, s.resolution))
    return sktool::Fail("--resolution must be 10 to 32767 pixels per inch, not '" + text + "'");
  s.convertSRGB = sktool::Flag(args, "--srgb");
  s.sharpenPixels = sktool::Flag(args, "--sharpen");
  s.applyCrop = sktool::Flag(args, "--crop");
  std::string renameTemplate;
  s.rename = sktool::Option(args, "--rename", renameTemplate);
  const std::string dest = positional.back();
  s.destinationType = 3;
  s.lastDestPath = PathUtils::AddTrailingSlash(dest);
  s.openDestination = false;

  sktool::PrintedMessageBoxes boxes;
  // Both replacements are declared before the session and so are destroyed after it; they are
  // still in place while the libraries stop.
  ScopedProgramService boxScope(&ProgramServices::messageBox, &boxes);
  ScopedProgramService<ProgressDialogRunner> quiet(&ProgramServices::progressDialog, &RunQuietly);
  // The members are set in order, so the libraries start before the user's settings are copied. As
  // a local object, the session cleans up on every return below, also when the start failed.
  struct Session {
    bool started = FolderOpenStartLibraries();
    SaveAsSettings saved = GetSaveAsSettings();
    std::string renameString = GetRenameString();
    Session() {
      sktool::UseVariablesEngine();
      CSequence::InitGlobalSequence();
      SKCache::GetCache();
      CCachedImageSetServices(&GetCopyFileServices());
    }
    ~Session() {
      // Closing the preferences commits them, so the user's own values have to be back before that
      // happens.
      GetSaveAsSettings() = saved;
      GetRenameString() = renameString;
      CCachedImageSetServices(nullptr);
      FolderOpenStopLibraries();
      CPreferences::TerminatePreferences();
    }
  } session;
  if (!session.started) return sktool::Fail("the image library did not start");
  GetSaveAsSettings() = s;
  if (s.rename) GetRenameString() = renameTemplate;

  // Holds the last folder code that was not 0, so a later good folder does not hide an earlier
  // failure: 0, 5, 0 ends as 5. Codes 1 and 8 end the loop.
  int code = 0;
  // Every folder is saved: the refusals of one do not keep the next from being saved.
  for (size_t i = 0; i + 1 < positional.size() && code != 1 && code != 8; ++i) {
    auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!DiskUtils::IsDirectory(positional[i]) || !doc->SetDocumentPath(PathUtils::AddTrailingSlash(positional[i])))
      return sktool::Fail("cannot open the folder " + positional[i]);
    std::vector<uint32_t> cells = doc->GetDocumentIDs();
    std::sort(cells.begin(), cells.end(),
              [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
    // Taken anew for each source folder, so files written for an earlier one are not printed
    // again.
    const std::set<std::string> before = Names(dest);
    CopyDestinations destinations;
    SaveAsReport report;
    const int folderCode = RunSaveAsJob(SettingsStore::Current(), KIVPrefs::GetGlobalKIVPrefs(), nullptr, doc.get(),
                                        -1, cells, nullptr, &destinations, &report);
    if (folderCode != 0) code = folderCode;
    for (const std::string& line : report.lines) std::printf("message: %s\n", line.c_str());
    // The total is the sum of both counts: 2 failed and 8 saved print as 2 of 10.
    if (report.failed > 0)
      std::printf("message: %d of %d photos could not be saved.\n", report.failed, report.saved + report.failed);
    // In DEST only names that were absent before the job are printed; in any other destination
    // folder every entry is.
    for (const std::string& folder : destinations.Paths())
      for (const std::string& name : Names(folder))
        if (PathUtils::AddTrailingSlash(folder) != PathUtils::AddTrailingSlash(dest) || !before.count(name))
          std::printf("%s\n", PathUtils::AppendPathComponent(folder, name).c_str());
  }
  if (code != 0 && code != 1) std::printf("There were errors during the Save As operation.\n");
  std::printf("%s\n", sktool::JobCodeText(code).c_str());
  return code == 0 ? 0 : 1;
}
