// Life of the current settings store's preferences instance: open, check and back
// up the run's database (or a store's own memory database), load and save every
// group, commit from the timer, push settings to the other modules, save and
// destroy at termination.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <utility>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/OldPreferencesConversion.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesFind.h"
#include "Settings/IPTCFieldSetServices.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Settings/PreferencesUserClient.h"
#include "Settings/SettingsStore.h"
#include "Settings/VTKeyValueDB.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

bool Terminated() { return AppUtils::IsApplicationTerminated(); }

SettingsStore::PreferencesInstances& Instances() { return SettingsStore::Current().Preferences(); }

std::string OldPreferencesPath() {
  return PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), kOldPreferencesFileName);
}

// Hundreds of keys: every row is read in one request rather than each key in its
// own, and a save stores only the values that differ from them.
struct ReadAll {
  VTKeyValueDB* store;
  explicit ReadAll(VTKeyValueDB* s) : store(s) {
    if (store) store->BeginReadAll();
  }
  ~ReadAll() {
    if (store) store->EndReadAll();
  }
  ReadAll(const ReadAll&) = delete;
  ReadAll& operator=(const ReadAll&) = delete;
};

// True when `backup` is already a copy of `path` (same size, time and bytes), as it
// is after a run that changed no setting: copying again would only cost a sync.
bool BackupMatches(const std::string& path, const std::string& backup) {
  struct stat a {}, b {};
  if (stat(path.c_str(), &a) != 0 || stat(backup.c_str(), &b) != 0 || !S_ISREG(b.st_mode)) return false;
  if (a.st_size != b.st_size || a.st_mtim.tv_sec != b.st_mtim.tv_sec || a.st_mtim.tv_nsec != b.st_mtim.tv_nsec)
    return false;
  std::ifstream x(path, std::ios::binary), y(backup, std::ios::binary);
  if (!x || !y) return false;
  char p[65536], q[65536];
  while (x && y) {
    x.read(p, sizeof p);
    y.read(q, sizeof q);
    if (x.gcount() != y.gcount() || std::memcmp(p, q, static_cast<size_t>(x.gcount())) != 0) return false;
  }
  return x.eof() && y.eof();
}

}  // namespace

CPreferences* GetGlobalPreferencesIfAny() {
  Guard guard(GetPreferencesLock());
  return Instances().preferences;
}
CPreferences* GetQuickPreferencesIfAny() {
  Guard guard(GetPreferencesLock());
  return Instances().quick;
}

CPreferences* CPreferences::GetPreferences() {
  Guard guard(GetPreferencesLock());
  SettingsStore& settings = SettingsStore::Current();
  SettingsStore::PreferencesInstances& made = settings.Preferences();
  if (made.preferences) return made.preferences;
  if (settings.File() == SettingsFile::kOwn) {
    if (made.closed) {
      // Opened again, as the run's file would be: the groups load what it kept.
      made.preferences = std::exchange(made.closed, nullptr);
      LoadPreferences();
      return made.preferences;
    }
    // Empty: the groups keep the defaults (or what the test set) they hold.
    made.preferences = new CPreferences(false);
    if (!Terminated()) made.preferences->AttachStore(VTKeyValueDB::Open(":memory:"));
    return made.preferences;
  }
  // Made the store's at once: groups that ask for it while loading get this instance.
  made.preferences = new CPreferences(false);
  if (Terminated()) return made.preferences;
  CPreferences* prefs = made.preferences;
  const std::string path = GetPreferencesDBPath();
  if (DiskUtils::PathExists(path)) {
    VTKeyValueDB* store = VTKeyValueDB::Open(path);
    if (store) {
      prefs->AttachStore(store);
      if (store->CheckIntegrity()) {
        const std::string backup = GetPreferencesDBBackupPath();
        if (!BackupMatches(path, backup)) DiskUtils::FileCopyWithAttrs(path, backup);
      }
      else
        SKLog("Preferences: PrefsDB integrity check FAILED");
    }
    LoadPreferences();
  } else {
    ConvertXMLPreferences(prefs, [prefs] {
      const std::string oldPath = OldPreferencesPath();
      if (prefs->document.LoadFromFile(oldPath) && prefs->document.GetRootElement()) return;
      if (DiskUtils::PathExists(oldPath)) {
        // Converted like an empty file, but left without a document so that the
        // save does not write over what the user still has.
        SKLog("Preferences: %s is not a preferences document; converting without it", oldPath.c_str());
        return;
      }
      if (prefs->document.NewDocument()) prefs->document.CreateRootElement(kPreferencesRootName);
    });
  }
  return prefs;
}

void CPreferences::LoadPreferences() {
  Guard guard(GetPreferencesLock());
  if (Terminated()) return;
  CPreferences* prefs = GetPreferences();
  const ReadAll readAll(prefs ? prefs->GetStore() : nullptr);
  LoadNativeGeneralPreferences(prefs);
  LoadGeneralPreferences(prefs);
  LoadContactSheetPreferences(prefs);
  LoadFileHandlingPreferences(prefs);
  LoadRawPreviewPrefs(prefs);
  LoadLaunchingPreferences(prefs);
  LoadIPTCXMPPreferences(prefs);
  LoadPreviewPreferences(prefs);
  LoadCachingPreferences(prefs);
  LoadColorManagementPreferences(prefs);
  LoadAccessibilityPreferences(prefs);
  LoadProxyPreferences(prefs);
  LoadSaveAsPreferences(prefs);
  LoadUserClientPreferences(prefs);
  LoadBurnPreferences(prefs);
  LoadRenamePreferences(prefs);
  LoadCopyPreferences(prefs);
  LoadFindPreferences(prefs);
  LoadFavoritesNavigatorPreferences(prefs);
  LoadAutocompletePreferences(prefs);
  LoadStructuredKeywordsPreferences(prefs);
  LoadApplicationPreferences(prefs);
  if (const IPTCFieldSetServices* sets = GetProgramServices().iptcFieldSets; sets && sets->load) sets->load(prefs);
}

void CPreferences::SavePreferences() {
  Guard guard(GetPreferencesLock());
  if (Terminated()) return;
  CPreferences* prefs = GetPreferences();
  const ReadAll readAll(prefs ? prefs->GetStore() : nullptr);
  SaveGeneralPreferences(prefs);
  SaveContactSheetPreferences(prefs);
  SaveFileHandlingPreferences(prefs);
  SaveRawPreviewPrefs(prefs);
  SaveLaunchingPreferences(prefs);
  SaveIPTCXMPPreferences(prefs);
  SavePreviewPreferences(prefs);
  SaveCachingPreferences(prefs);
  SaveColorManagementPreferences(prefs);
  SaveAccessibilityPreferences(prefs);
  SaveProxyPreferences(prefs);
  SaveSaveAsPreferences(prefs);
  SaveUserClientPreferences(prefs);
  SaveBurnPreferences(prefs);
  SaveRenamePreferences(prefs);
  SaveCopyPreferences(prefs);
  SaveFindPreferences(prefs);
  SaveFavoritesNavigatorPreferences(prefs);
  SaveAutocompletePreferences(prefs);
  SaveStructuredKeywordsPreferences(prefs);
  SaveApplicationPreferences(prefs);
  if (const IPTCFieldSetServices* sets = GetProgramServices().iptcFieldSets; sets && sets->save) sets->save(prefs);
  SaveNativeGeneralPreferences(prefs);
  // Only the run that converted the old file holds a document to write back.
  if (prefs->document.GetRootElement()) prefs->document.SaveToFile(OldPreferencesPath());
}

void CPreferences::FlushPreferencesDB() {
  Guard guard(GetPreferencesLock());
  CPreferences* prefs = Instances().preferences;
  if (Terminated() || !prefs || !prefs->store) return;
  prefs->store->Flush(false);
}

void CPreferences::PushPreferencesToExternalModules() {
  if (Terminated()) return;
  static const PreferencesModuleServices kNone;
  const PreferencesModuleServices* given = GetProgramServices().preferencesModules;
  const PreferencesModuleServices& modules = given ? *given : kNone;
  if (modules.setMemoryCacheSize) modules.setMemoryCacheSize(GetCachingSettings().cacheSizeMemory);
  if (modules.setDiskCacheSize) modules.setDiskCacheSize(GetCachingSettings().cacheSizeDisk);
  if (modules.setLoadFullResolutionThumbnails)
    modules.setLoadFullResolutionThumbnails(GetContactSheetSettings().loadFullResolutionThumbnails);
  if (modules.updateGlobalKIVPrefs) modules.updateGlobalKIVPrefs();
  if (modules.setIPTCFieldSeparator)
    modules.setIPTCFieldSeparator(static_cast<char>(GetIPTCXMPGroupSettings().fieldSeparator));
  if (modules.setSynchColorClassAndUrgency)
    modules.setSynchColorClassAndUrgency(GetGeneralSettings().synchColorClassAndUrgency);
  if (modules.setXMPMappingSettings)
    modules.setXMPMappingSettings(GetIPTCXMPGroupSettings().alwaysUseTodaysDate != 0,
                                  GetIPTCXMPGroupSettings().addStructuredKeywordsToXMPHierarchicalFieldOnly != 0);
  for (int c = 1; c <= 8; ++c) {
    if (Terminated()) continue;
    if (modules.setStringTableEntry) modules.setStringTableEntry(c, GetColorClassName(c).c_str());
  }
  PostPreferencesChanged();
}

void CPreferences::TerminatePreferences() {
  Guard guard(GetPreferencesLock());
  SettingsStore& settings = SettingsStore::Current();
  SettingsStore::PreferencesInstances& made = settings.Preferences();
  if (Terminated()) {
    delete made.preferences;
    made.preferences = nullptr;
    if (settings.File() == SettingsFile::kOwn) {
      // Dropped unsaved: the next instance starts empty, as a first start would.
      delete made.closed;
      made.closed = nullptr;
    }
    return;
  }
  delete made.quick;
  made.quick = nullptr;
  if (made.preferences) {
    SavePreferences();
    if (settings.File() == SettingsFile::kOwn) {
      // The memory database is the store's file: kept for the next GetPreferences.
      made.closed = std::exchange(made.preferences, nullptr);
      return;
    }
    // Closing the store commits what the last save wrote.
    delete made.preferences;
    made.preferences = nullptr;
  }
}

void CPreferences::SetQuickPreferences(CPreferences* preferences) {
  Guard guard(GetPreferencesLock());
  SettingsStore::PreferencesInstances& made = Instances();
  if (made.quick != preferences) delete made.quick;
  made.quick = preferences;
}
