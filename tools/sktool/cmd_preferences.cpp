// sktool preferences: the preferences lifecycle over the real preferences folder and
// the settings-document form of the groups.
#include <cstdio>
#include <string>

#include "Foundation/ColorClasses.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesNative.h"
#include "Sktool.h"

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

SKTOOL_COMMAND(cmd_preferences, "preferences",
               "preferences init | dump-xml | load-xml FILE  -- open, check, back up, load and save the "
               "preferences; print the exportable groups as a settings document; load the general group "
               "from one") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.empty()) return sktool::Fail("usage: preferences init|dump-xml|load-xml FILE");
  const std::string& verb = pos[0];

  if (verb == "init") {
    if (pos.size() != 1) return sktool::Fail("usage: preferences init");
    CPreferences* prefs = CPreferences::GetPreferences();
    const bool stored = prefs->GetStore() != nullptr;
    CPreferences::TerminatePreferences();
    if (!stored) return sktool::Fail("cannot open the preferences database " + GetPreferencesDBPath());
    std::printf("database: %s\n", GetPreferencesDBPath().c_str());
    return 0;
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
