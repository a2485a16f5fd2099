// sktool settings-export, settings-list and settings-import: the settings archive of
// the preferences window's Export and Import, without the windows.
#include <cstdio>
#include <set>
#include <string>

#include "Foundation/AppUtilsCommon.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "Scripting/RubyBridge.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsArchive.h"
#include "Settings/SettingsTransfer.h"
#include "Sktool.h"
#include "Source_GTK/Preferences/SettingsTransferModules.h"

namespace {

// The rows whose titles were named, or all of them when none was.
std::vector<SettingsGroup> Choose(const std::vector<SettingsGroup>& rows, const sktool::Args& names) {
  // The comparison is an exact match with displayPath. The rows keep their own order, a title
  // given twice selects its row once, and a title that matches nothing is passed over without a
  // message.
  if (names.empty()) return rows;
  const std::set<std::string> wanted(names.begin(), names.end());
  std::vector<SettingsGroup> chosen;
  for (const SettingsGroup& row : rows)
    if (wanted.count(row.displayPath)) chosen.push_back(row);
  return chosen;
}

// The template settings and accounts are read and written by the templates' own
// scripts: the interpreter runs for the command's length. Without it the archive
// carries everything else, and the user is told what is left out.
class ScriptingBridge {
 public:
  // An empty text means that the interpreter runs; anything else is the reason it does not. The
  // object is kept either way, so the command goes on.
  ScriptingBridge() : m_error(RubyBridge::StartAndVerify()) {
    if (!m_error.empty())
      std::fprintf(stderr, "sktool: the scripting bridge failed to start (%s); template settings are left out\n",
                   m_error.c_str());
  }
  ~ScriptingBridge() {
    // Only a bridge that did start is stopped.
    if (m_error.empty()) terminate_ruby_bridge();
  }
  // A copy would stop the same interpreter a second time.
  ScriptingBridge(const ScriptingBridge&) = delete;
  ScriptingBridge& operator=(const ScriptingBridge&) = delete;

 private:
  std::string m_error;
};

// Export and import share this start. The preferences come first, and StopPreferences undoes the
// steps in reverse, so the stationery lists are saved while the preferences are still open.
void StartPreferences() {
  CPreferences::GetPreferences();
  InstallPreferencesTransfersOfDialogs();
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
}

void StopPreferences() {
  CIPTCStationeryLists::SaveAndRelease();
  CPreferences::TerminatePreferences();
}

// Fixed answers for the question the importer would otherwise put to the user; the pointer is not
// used.
bool AnswerYes(void*) { return true; }
bool AnswerNo(void*) { return false; }

}  // namespace

SKTOOL_COMMAND(cmd_settings_export, "settings-export",
               "settings-export OUT.skx [GROUP...]  -- write a settings archive of the named categories (all "
               "when none is named)") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.empty()) return sktool::Fail("usage: settings-export OUT.skx [GROUP...]");
  // Declared before the preferences start, so the interpreter is stopped only after they are
  // closed, on every way out. The usage check above comes first so that a wrong call starts
  // nothing.
  const ScriptingBridge bridge;
  StartPreferences();
  const std::string folder = AppUtils::GetPreferencesFolderPath();
  const bool military = GetGeneralSettings().militaryMode;
  // The first positional argument is the archive, so the titles begin at the second: OUT.skx A B
  // chooses among A and B.
  const std::vector<SettingsGroup> rows =
      Choose(ListExportRows(folder, military, GetGeneralSettings().catalogMode),
             sktool::Args(pos.begin() + 1, pos.end()));
  std::string error;
  // The outcome is kept so that the preferences are closed after a failure too, before the message
  // is returned.
  const bool ok = ExportSettings(rows, pos[0], folder, military, error);
  StopPreferences();
  if (!ok) return sktool::Fail(std::string(kExportFailedMessage) + " (" + error + ")");
  return 0;
}

SKTOOL_COMMAND(cmd_settings_list, "settings-list",
               "settings-list ARCHIVE  -- print the categories a settings archive offers, one a line") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 1) return sktool::Fail("usage: settings-list ARCHIVE");
  const ScriptingBridge bridge;
  // Listing opens only the preferences and the transfers; unlike export and import it leaves the
  // stationery lists alone, so it must not call StopPreferences.
  CPreferences::GetPreferences();
  InstallPreferencesTransfersOfDialogs();
  SettingsArchiveReader reader;
  const auto result = reader.Open(pos[0]);
  if (result != SettingsArchiveReader::OpenResult::Ok) {
    CPreferences::TerminatePreferences();
    return sktool::Fail(SettingsArchiveReader::MessageFor(result));
  }
  // This is a reference into the settings, so it may be used only until the preferences are
  // terminated.
  const GeneralSettings& general = GetGeneralSettings();
  // The rows come from the open archive, which is therefore closed after the loop.
  for (const SettingsGroup& row : ListImportRows(reader, general.militaryMode, general.catalogMode))
    std::printf("%s\n", row.displayPath.c_str());
  reader.Close();
  CPreferences::TerminatePreferences();
  return 0;
}

SKTOOL_COMMAND(cmd_settings_import, "settings-import",
               "settings-import ARCHIVE [--replace] [--yes] [GROUP...]  -- take over the named categories "
               "(all when none is named); merging keeps existing items unless --yes") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.empty()) return sktool::Fail("usage: settings-import ARCHIVE [--replace] [--yes] [GROUP...]");
  const ScriptingBridge bridge;
  StartPreferences();
  SettingsArchiveReader reader;
  const auto result = reader.Open(pos[0]);
  if (result != SettingsArchiveReader::OpenResult::Ok) {
    StopPreferences();
    return sktool::Fail(SettingsArchiveReader::MessageFor(result));
  }
  const bool military = GetGeneralSettings().militaryMode;
  const std::vector<SettingsGroup> rows =
      Choose(ListImportRows(reader, military, GetGeneralSettings().catalogMode),
             sktool::Args(pos.begin() + 1, pos.end()));
  // The third argument is true for merging, which holds unless --replace is given. Each question
  // gets the same answer for the whole run: yes with --yes, otherwise no, which keeps the existing
  // items.
  SettingsImporter importer(reader, AppUtils::GetPreferencesFolderPath(), !sktool::Flag(args, "--replace"),
                            sktool::Flag(args, "--yes") ? &AnswerYes : &AnswerNo, nullptr);
  // The importer was built on the reader, so the archive stays open until the import has returned.
  importer.Import(rows, military);
  reader.Close();
  StopPreferences();
  // The importer outlives the closed preferences, so it can still be asked here, and the notice
  // comes last.
  if (importer.NeedsRelaunch()) std::printf("%s\n", kRelaunchAfterImportMessage);
  return 0;
}
