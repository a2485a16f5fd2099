/*
 * Carries settings from the old XML files into the database and builds the quick-preferences
 * instance on demand. The conversion first fills the program's state from the old documents, then
 * writes the database in two passes: the dialogs' keys through a temporary instance, the groups
 * through the global one. Both entry points take the same recursive lock, which lets the
 * conversion call GetQuickPreferences while already holding it.
 */
#include "Settings/OldPreferencesConversion.h"

#include <mutex>
#include <string>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SequenceSettings.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SettingsTables.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/VTKeyValueDB.h"

namespace {

std::string QuickPreferencesPath() {
  return PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), kOldQuickPreferencesFileName);
}

// The old quick file as a read-only document; an instance without a document when
// the file is missing or not XML, so every read answers its default.
CPreferences* LoadQuickFile() {
  std::string text;
  if (ReadFileToString(QuickPreferencesPath(), text)) {
    if (CPreferences* parsed = CPreferences::CreateFromXMLString(text)) return parsed;
  }
  return new CPreferences(false);
}

}  // namespace

CPreferences* GetQuickPreferences() {
  std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
  CPreferences* global = GetGlobalPreferencesIfAny();
  if (AppUtils::IsApplicationTerminated() || !global) return nullptr;
  if (CPreferences* existing = GetQuickPreferencesIfAny()) return existing;
  CPreferences* quick = LoadQuickFile();
  // Registered before the hand-overs below, so a service that asks for the quick preferences
  // meanwhile gets this instance instead of starting a second load.
  CPreferences::SetQuickPreferences(quick);

  const ProgramServices& program = GetProgramServices();
  if (const PreferencesSequenceServices* sequence = program.preferencesSequence;
      sequence && sequence->setGlobalSequenceString) {
    // Starts from the string in force, so if the load leaves `text` alone the setter puts the same
    // value back.
    std::string text = sequence->getGlobalSequenceString ? sequence->getGlobalSequenceString() : std::string();
    LoadSequenceStringKeeping(quick, text);
    sequence->setGlobalSequenceString(text);
  }
  if (const PreferencesModuleServices* modules = program.preferencesModules;
      modules && modules->transferQuickStationeryPad)
    modules->transferQuickStationeryPad(quick, global);
  LoadRenameStringKeeping(quick);
  SKLogIf(SKDebug::RENAME_STRING_LOGGING, "GetQuickPreferences() loaded rename string as: %s",
          GetRenameString().c_str());
  return quick;
}

void ConvertXMLPreferences(CPreferences* global, const std::function<void()>& loadOldDocument) {
  std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
  if (!global) return;
  SKLog("Performing Database Preferences Conversion");
  // Must precede LoadPreferences, which reads the groups from the document this step puts in
  // place.
  if (loadOldDocument) loadOldDocument();
  CPreferences::LoadPreferences();
  // Called for its hand-overs, not its result: they have to be done before SavePreferences at the
  // end.
  GetQuickPreferences();

  const std::string path = GetPreferencesDBPath();
  // The dialogs' own keys go through an instance of their own, committed when it
  // closes, before the groups are saved through the global one.
  {
    CPreferences transfer(false);
    VTKeyValueDB* store = VTKeyValueDB::Open(path);
    // A failed open skips only the dialogs' copies; the groups still get their own attempt below.
    if (store) {
      transfer.AttachStore(store);
      TransferSettingsTables(global, &transfer);
      RunSettingsTransfers(global, &transfer);
      ImportExportNativePreferences(global, &transfer);
    }
  }

  // Opened again because the first store went with `transfer`, whose scope has ended by now.
  VTKeyValueDB* store = VTKeyValueDB::Open(path);
  if (!store) return;
  global->AttachStore(store);
  CPreferences::SavePreferences();
}
