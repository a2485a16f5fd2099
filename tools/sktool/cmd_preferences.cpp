// sktool preferences: the preferences lifecycle over the real preferences folder and
// the settings-document form of the groups.
#include <cstdio>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SettingsGroupsTable.h"
#include "Sktool.h"
#include "SktoolPreferenceServices.h"

namespace {

// The groups a settings archive carries that exist so far, written into `doc`.
void SaveExportableGroups(CPreferences* doc) {
  SaveGeneralPreferences(doc);
  CPreferences::SaveRawPreviewPrefs(doc);
  SaveFavoritesNavigatorPreferences(doc);
}

void PrintGeneralGroup() {
  const GeneralSettings& g = GetGeneralSettings();
  std::printf("StartupOperation: %d\n", g.startupOperation);
  std::printf("MountCameraDisksOperation: %d\n", g.mountCameraDisksOperation);
  for (int c = 1; c <= 8; ++c)
    std::printf("ColorClass%d: %08X %s\n", c, GetColorClassColor(c), GetColorClassName(c).c_str());
  std::printf("SynchColorClassAndUrgency: %d\n", g.synchColorClassAndUrgency ? 1 : 0);
}

}  // namespace

// Shared with "prefs init" and "prefs save-group".
namespace sktool_preferences {

// A start and a quit of the program as far as the preferences go: open (or convert
// into) the database, load and save every group.
int Init() {
  sktool::UseKIVPreferenceServices();
  CPreferences* prefs = CPreferences::GetPreferences();
  const bool stored = prefs->GetStore() != nullptr;
  CPreferences::TerminatePreferences();
  // Log lines wait for the disk-cache folder; the program makes it at start-up.
  MakeFolderPath(SKLibUtils::GetDiskCachePath());
  SKLog("sktool: preferences initialised in %s", GetPreferencesDBPath().c_str());
  if (!stored) return sktool::Fail("cannot open the preferences database " + GetPreferencesDBPath());
  std::printf("database: %s\n", GetPreferencesDBPath().c_str());
  return 0;
}

// The settings document an export writes for one row of the settings table.
int SaveGroup(const std::string& displayPath) {
  const SettingsGroup* row = FindSettingsGroup(displayPath);
  if (!row) return sktool::Fail("no settings group '" + displayPath + "'");
  const SettingsGroupFunctions functions = GetSettingsGroupFunctions(row->kind);
  if (!functions.save) return sktool::Fail("the group '" + displayPath + "' is not kept by the settings storage");
  sktool::UseKIVPreferenceServices();
  CPreferences::GetPreferences();
  CPreferences* doc = CPreferences::CreateXMLPreferences();
  functions.save(doc);
  SettingsArchiveMarkGroup(doc, *row, false);
  std::string text;
  const bool ok = doc->SaveToXMLString(text);
  CPreferences::DeletePreferences(doc);
  CPreferences::TerminatePreferences();
  if (!ok) return sktool::Fail("cannot write the settings document");
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace sktool_preferences

SKTOOL_COMMAND(cmd_preferences, "preferences",
               "preferences init | save-group NAME | dump-xml | load-xml FILE  -- open (or convert into), check, "
               "back up, load and save the preferences; print one row of the settings table or the "
               "exportable groups as a settings document; load the general group from one") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.empty()) return sktool::Fail("usage: preferences init|dump-xml|load-xml FILE");
  const std::string& verb = pos[0];

  if (verb == "init") {
    if (pos.size() != 1) return sktool::Fail("usage: preferences init");
    return sktool_preferences::Init();
  }

  if (verb == "save-group") {
    if (pos.size() != 2) return sktool::Fail("usage: preferences save-group NAME");
    return sktool_preferences::SaveGroup(pos[1]);
  }

  if (verb == "dump-xml") {
    if (pos.size() != 1) return sktool::Fail("usage: preferences dump-xml");
    CPreferences::GetPreferences();
    CPreferences* doc = CPreferences::CreateXMLPreferences();
    SaveExportableGroups(doc);
    std::string text;
    const bool ok = doc->SaveToXMLString(text);
    CPreferences::DeletePreferences(doc);
    CPreferences::TerminatePreferences();
    if (!ok) return sktool::Fail("cannot write the settings document");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }

  if (verb == "load-xml") {
    if (pos.size() != 2) return sktool::Fail("usage: preferences load-xml FILE");
    std::string text;
    if (!ReadFileToString(pos[1], text)) return sktool::Fail("cannot read " + pos[1]);
    CPreferences* doc = CPreferences::CreateFromXMLString(text);
    if (!doc) return sktool::Fail("not a settings document: " + pos[1]);
    LoadGeneralPreferences(doc);
    CPreferences::DeletePreferences(doc);
    PrintGeneralGroup();
    return 0;
  }

  return sktool::Fail("unknown preferences command '" + verb + "'");
}
