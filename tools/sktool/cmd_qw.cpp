// sktool qw-dump|qw-find|qw-update: the news-agency database of an archive, as the
// sorted tree of authorities and terms with their ids, and the paths that find
// reaches; the update script's work without its window.
#include <cstdio>
#include <string>

#include "Foundation/AppFolders.h"
#include "NewsAgency/QWCustomData.h"
#include "Scripting/RubyBridge.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Sktool.h"
#include "NewsAgency/QWUpdateRun.h"

namespace {

// The commands read a news-agency database out of an archive, or let a script fetch a newer one,
// and print the outcome. Dump and find open the preferences, load the file into a database and
// then walk or search it from its root item. Update readies the cache folder, starts the scripting
// bridge, runs the script and stops the bridge before it looks at the outcome; the settings are
// saved last.
void DumpTree(const QWCustomItem* item, int level) {
  for (size_t i = 0; i < item->getChildCount(); ++i) {
    const QWCustomItem* c = item->getChild(i);
    // The star takes its width from level * 2 and pads an empty string, so level 0 prints no
    // indent and level 2 prints four spaces.
    std::printf("%*s%s  %s%s\n", level * 2, "", c->getName().c_str(), c->getId().c_str(),
                c->isPlaceholder() ? "  (placeholder)" : "");
    DumpTree(c, level + 1);
  }
}

}  // namespace

SKTOOL_COMMAND(cmd_qw_dump, "qw-dump", "qw-dump ARCHIVE  -- prints the sorted authorities and terms with their ids") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 1) return sktool::Fail("qw-dump needs one ARCHIVE");
  CPreferences::GetPreferences();
  std::string error;
  auto db = QWCustom::LoadDataFile(pos[0], error);
  if (!db) return sktool::Fail(error);
  DumpTree(db->root(), 0);
  return 0;
}

SKTOOL_COMMAND(cmd_qw_find, "qw-find", "qw-find ARCHIVE TEXT [--exact]  -- prints the found paths as A:T") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 2) return sktool::Fail("qw-find needs ARCHIVE and TEXT");
  CPreferences::GetPreferences();
  std::string error;
  auto db = QWCustom::LoadDataFile(pos[0], error);
  if (!db) return sktool::Fail(error);
  QWPathList results;
  // The return value says that there were more matches than the list holds, so the status text
  // follows the paths.
  const bool more = db->root()->find(pos[1], sktool::Flag(args, "--exact"), results);
  for (const QWPath& path : results) std::printf("%s\n", QWCustom::GetPathText(path).c_str());
  if (more) std::printf("%s\n", kQWTooManyFoundStatus);
  return 0;
}

SKTOOL_COMMAND(cmd_qw_update, "qw-update",
               "qw-update [--url URL] [--check-only]  -- asks URL (default: the setting QWCustomUpdateURL) for newer "
               "QW data and installs it; prints the outcome, the installed path and the message") {
  std::string url;
  const bool haveURL = sktool::Option(args, "--url", url);
  // 0 only asks whether newer data exists; 1 also installs it.
  const int type = sktool::Flag(args, "--check-only") ? 0 : 1;
  CPreferences::GetPreferences();
  // The stored address can be read only once the preferences are open; a given --url wins over it.
  if (!haveURL) url = GetApplicationSettings().qwCustomUpdateURL;
  std::string folder = GetDiskCacheFolder();
  if (MakeFolderPath(folder)) SKLibUtils::SetDiskCachePath(folder);
  const std::string reason = RubyBridge::StartAndVerify();
  if (!reason.empty()) return sktool::Fail("the scripting bridge failed to start: " + reason);
  const QWUpdateOutcome outcome = QWRunUpdateWithoutWindow(type, url);
  // The bridge is stopped before the outcome is judged, so a failed script does not leave it
  // running.
  terminate_ruby_bridge();
  if (!outcome.ran) return sktool::Fail("the update script failed: " + outcome.error);
  std::printf("%s\n", outcome.result.c_str());
  if (!outcome.installedPath.empty()) std::printf("%s\n", outcome.installedPath.c_str());
  std::printf("%s\n", outcome.message.c_str());
  QWCustom::SaveWriteInsAndRelease();
  // Closing the store commits the new QWCustomDataPath.
  if (!outcome.installedPath.empty()) CPreferences::TerminatePreferences();
  return outcome.result == "up_to_date" || outcome.result == "newer_available" ? 0 : 1;
}
