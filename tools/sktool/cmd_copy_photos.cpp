// sktool copy-photos and rename-photos: the Copy/Move and Rename jobs run without a
// window on folders opened as documents; they print the progress messages, the
// messages shown to the user, the new names and the job's error code.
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
#include "Document/SKDocAccess.h"
#include "FolderOpen.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "SktoolMessageBoxes.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/ScopedProgramService.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyFile.h"
#include "Output/CopyPhotosThread.h"
#include "Output/RenamePhotosThread.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "Variables/CSequence.h"
#include "SktoolPreferenceServices.h"

namespace {

// Stands in for the progress window: it prints the messages, remembers the bar position and
// ignores title and transparency. EndModalLoop has no loop to leave, so it sets ended, which
// RunPrinting watches.
class PrintingView : public CProgressView {
 public:
  double GetAlpha() const override { return 1; }
  void SetAlpha(double) override {}
  int GetBarPercent() const override { return m_percent; }
  void SetBarPercent(int percent) override { m_percent = percent; }
  void SetMessageText(const std::string& text) override {
    // Empty texts are dropped, so RunPrinting can pass on its last message without checking
    // whether there is one.
    if (!text.empty()) std::printf("progress: %s\n", text.c_str());
  }
  void SetWindowTitle(const std::string&) override {}
  void EndModalLoop() override { ended = true; }
  bool ended = false;

 private:
  int m_percent = 0;
};

double Now() {
  // A steady clock keeps the times passed to the polls from jumping when the system time is
  // changed.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Polls the run until it ends, printing each message; the last one is printed too
// when the run ended before a poll showed it.
int RunPrinting(CProgressInfo* info, bool) {
  CProgressState state;
  PrintingView view;
  state.SetProgressInfo(info, Now(), view);
  while (!view.ended) {
    state.Poll(Now(), view);
    // The short pause keeps the loop from using a whole processor core while the job works.
    SleepMilliseconds(2);
  }
  view.SetMessageText(state.TakeProgressMsg());
  return state.GetErrorCode();
}

// Lists the names in a folder for the comparison before and after a job. Dot files are left out
// except the copy job's temporary names, so a temporary file that stays behind shows up as new. A
// folder that cannot be opened gives an empty set.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.' || CopyFile::IsTemporaryName(entry->d_name)) names.insert(entry->d_name);
    ::closedir(dir);
  }
  names.erase(".");
  names.erase("..");
  return names;
}

// Holds the libraries, preferences and replaced program services for one command. The destructor
// body runs before the members are destroyed, so message boxes are still printed while the
// libraries stop. Commands declare it before their document and restore objects, which therefore
// finish while the preferences still exist.
struct Session {
  sktool::PrintedMessageBoxes boxes;
  ScopedProgramService<ProgressDialogRunner> printing{&ProgramServices::progressDialog, &RunPrinting};
  bool started = false;
  Session() {
    started = FolderOpenStartLibraries();
    sktool::UseVariablesEngine();
    CSequence::InitGlobalSequence();
    SKCache::GetCache();
    CCachedImageSetServices(&GetCopyFileServices());
    // Has to come before a command saves or changes the rename settings, since loading them later
    // could replace its values.
    LoadRenamePreferences(CPreferences::GetPreferences());
  }
  ~Session() {
    CCachedImageSetServices(nullptr);
    FolderOpenStopLibraries();
    CPreferences::TerminatePreferences();
  }
  // Declared after boxes because it holds a pointer to it: members are destroyed in reverse order,
  // so this scope ends while boxes still exists. It is also in place before the constructor body
  // starts the libraries.
  ScopedProgramService<AfxMessageBoxSeam*> boxScope{&ProgramServices::messageBox, &boxes};
};

// The folder as a document with its cells in name order; null when it cannot be opened.
std::unique_ptr<CSKDoc> OpenFolder(const std::string& folder, std::vector<uint32_t>& cells) {
  auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
  if (!DiskUtils::IsDirectory(folder) || !doc->SetDocumentPath(PathUtils::AddTrailingSlash(folder))) return nullptr;
  cells = doc->GetDocumentIDs();
  std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
  return doc;
}

void PrintNew(const std::string& folder, const std::set<std::string>& before) {
  for (const std::string& name : Names(folder))
    if (!before.count(name)) std::printf("new: %s\n", PathUtils::AppendPathComponent(folder, name).c_str());
}

// Sets the Copy* keys for one run and puts the old values back afterwards.
class CopySettingsScope {
 public:
  // Keys that existed get their old text back and the others are deleted, so a key absent before
  // does not stay behind. Values are restored as strings, whichever setter wrote them. The
  // preferences must still be alive at this point.
  ~CopySettingsScope() {
    CPreferences* preferences = CPreferences::GetPreferences();
    for (const auto& [key, value] : m_saved) {
      if (value.second)
        preferences->SetString(key, value.first);
      else
        preferences->DeleteValue(key);
    }
  }
  // In all three setters Remember runs first, so the old value is saved before the new one is
  // written.
  void Set(const std::string& key, const std::string& value) { Remember(key)->SetString(key, value); }
  void Set(const std::string& key, int value) { Remember(key)->SetInt(key, value); }
  void SetBool(const std::string& key, bool value) { Remember(key)->SetBool(key, value); }

 private:
  CPreferences* Remember(const std::string& key) {
    CPreferences* preferences = CPreferences::GetPreferences();
    // Only the first change of a key is recorded; setting it again must not replace the saved
    // original with a value from this run.
    if (std::none_of(m_saved.begin(), m_saved.end(), [&](const auto& e) { return e.first == key; })) {
      // A default that begins with a control character is not expected as a stored value. Getting
      // it back means that the key is absent, which is different from a key stored with empty
      // text.
      const std::string missing = "\x01missing";
      const std::string value = preferences->GetString(key, missing);
      m_saved.emplace_back(key, std::make_pair(value, value != missing));
    }
    return preferences;
  }
  // Each entry holds the key, its old text and whether the key existed.
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> m_saved;
};

}  // namespace

SKTOOL_COMMAND(CmdCopyPhotos, "copy-photos",
               "copy-photos SRC... DEST [--move] [--rename T] [--dest-type N --template T] [--style N] "
               "[--overwrite] [--open-destinations] [--batch N] [--flush HOW]  -- the Copy/Move job over every photo of "
               "the SRC folders; prints the new files and the error code (--batch, --flush: as for ingest)") {
  const sktool::Args positional =
      sktool::Positional(args, {"--rename", "--dest-type", "--template", "--style", "--batch", "--flush"});
  if (positional.size() < 2) return sktool::Fail("usage: copy-photos SRC... DEST");
  const std::string dest = positional.back();
  std::string renameTemplate, typeText, folderTemplate, styleText;
  const bool rename = sktool::Option(args, "--rename", renameTemplate);
  // Used when --dest-type is not given. Of the four types, only 1 and 2 need a folder template.
  int type = 3;
  if (sktool::Option(args, "--dest-type", typeText)) {
    // Testing for a single character also refuses texts such as "10" or "-1", so the subtraction
    // below gives 0 to 3.
    if (typeText.size() != 1 || typeText[0] < '0' || typeText[0] > '3')
      return sktool::Fail("--dest-type must be 0, 1, 2 or 3, not '" + typeText + "'");
    type = typeText[0] - '0';
  }
  sktool::Option(args, "--template", folderTemplate);
  if ((type == 1 || type == 2) && folderTemplate.empty())
    return sktool::Fail("--dest-type " + typeText + " needs --template T");
  // Done before the session starts; a nonzero result is returned as the exit code.
  if (const int failed = ApplyBatchOptions(args)) return failed;
  Session session;
  if (!session.started) return sktool::Fail("the image library did not start");
  // The run's style and template are not kept as settings.
  struct Restore {
    // The initializers save both values when restore is created, so it has to stand after the
    // session, which loads them, and before the changes below. The destructor puts them back on
    // every return, including the early ones.
    int style = GetFileHandlingSettings().renameResolutionStyle;
    std::string renameString = GetRenameString();
    ~Restore() {
      GetFileHandlingSettings().renameResolutionStyle = style;
      GetRenameString() = renameString;
    }
  } restore;
  if (sktool::Option(args, "--style", styleText)) {
    if (styleText.size() != 1 || styleText[0] < '0' || styleText[0] > '4')
      return sktool::Fail("--style must be 0 to 4, not '" + styleText + "'");
    GetFileHandlingSettings().renameResolutionStyle = styleText[0] - '0';
  }
  CopySettingsScope settings;
  settings.Set("CopyDestinationType", type);
  settings.Set("CopyLastDestPath", dest);
  // The template goes to a different key for each type. With type 1 it is the subfolder path; with
  // type 2 DEST becomes the parent folder and the template the folder path. The keys not in use
  // are blanked so that a stored value cannot take part in this run.
  settings.Set("CopyCreateSubfolderPath", type == 1 ? folderTemplate : std::string());
  settings.Set("CopyToParentFolderPath", type == 2 ? dest : std::string());
  settings.Set("CopyToFolderPath", type == 2 ? folderTemplate : std::string());
  settings.SetBool("CopyMoveFiles", sktool::Flag(args, "--move"));
  settings.SetBool("CopyOverwriteFiles", sktool::Flag(args, "--overwrite"));
  settings.SetBool("CopyRenameCopiedFiles", rename);
  settings.SetBool("CopyApplyIPTC", false);
  settings.SetBool("CopyOpenDestination", false);
  // Without --rename the loaded template stays in place, and CopyRenameCopiedFiles is off.
  if (rename) GetRenameString() = renameTemplate;

  int code = 0;
  // The last positional is DEST, so the loop stops one short of it. The first nonzero code ends
  // the loop, and the remaining source folders are not touched.
  for (size_t i = 0; i + 1 < positional.size() && code == 0; ++i) {
    std::vector<uint32_t> cells;
    std::unique_ptr<CSKDoc> doc = OpenFolder(positional[i], cells);
    if (!doc) return sktool::Fail("cannot open the folder " + positional[i]);
    std::map<std::string, std::set<std::string>> before;
    // Taken anew for each source, so files copied from an earlier folder are not printed again.
    // Both folders are listed because a job may leave new files in either of them.
    for (const std::string& folder : {dest, positional[i]}) before[PathUtils::AddTrailingSlash(folder)] = Names(folder);
    CopyDestinations destinations;
    code = RunCopyPhotosJob(SettingsStore::Current().copy, KIVPrefs::GetGlobalKIVPrefs(), nullptr, doc.get(), 0, -1,
                            cells, "", &destinations);
    // The key needs the same trailing slash as above to find its snapshot. A destination without
    // one, such as a subfolder made from the template, gets an empty set, and everything in it is
    // printed as new.
    for (const std::string& folder : destinations.Paths()) PrintNew(folder, before[PathUtils::AddTrailingSlash(folder)]);
  }
  std::printf("%s\n", sktool::JobCodeText(code).c_str());
  return code == 0 ? 0 : 1;
}

SKTOOL_COMMAND(CmdRenamePhotos, "rename-photos",
               "rename-photos FOLDER --template T  -- the Rename job over every photo of the folder; prints the new "
               "names and the error code") {
  const sktool::Args positional = sktool::Positional(args, {"--template"});
  std::string renameTemplate;
  if (positional.size() != 1 || !sktool::Option(args, "--template", renameTemplate) || renameTemplate.empty())
    return sktool::Fail("usage: rename-photos FOLDER --template T");
  Session session;
  if (!session.started) return sktool::Fail("the image library did not start");
  std::vector<uint32_t> cells;
  std::unique_ptr<CSKDoc> doc = OpenFolder(positional[0], cells);
  if (!doc) return sktool::Fail("cannot open the folder " + positional[0]);
  // Taken before the job: a renamed photo then counts as new under its new name, while one that
  // kept its name is not printed.
  const std::set<std::string> before = Names(positional[0]);
  GetRenameString() = renameTemplate;
  const int code =
      DoRenamePhotos(SettingsStore::Current(), nullptr, doc.get(), {cells.begin(), cells.end()}, renameTemplate);
  PrintNew(positional[0], before);
  std::printf("%s\n", sktool::JobCodeText(code).c_str());
  // Codes 0 and 1 both count as success here, unlike copy-photos, where any nonzero code gives
  // exit code 1.
  return code < 2 ? 0 : 1;
}
