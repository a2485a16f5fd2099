// Every settings group of a run, and the image library's preference snapshot, in
// one object. The program, sktool and the test main each build one and make it
// current; the group accessors (GetCachingSettings() and the others) answer the
// current store's group, so two stores can stand side by side in a test.
//
// Each store has its own preferences instance, the one CPreferences::GetPreferences()
// answers while it is current: the program's store opens the run's database, any
// other store (a test's) one of its own that starts empty and lives in memory.
//
// Threads: a store is made current on the main thread before other threads start,
// or by a test around its own work. Its groups keep the rules their accessors state;
// its preferences instances are made and ended under the preferences lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesFind.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Settings/PreferencesUserClient.h"

class CPreferences;

// Where a store's preferences instance keeps its keys.
enum class SettingsFile {
  kOwn,      // a database of the store's own in memory, empty at first
  kProgram,  // the run's database in the preferences folder
};

class SettingsStore {
 public:
  explicit SettingsStore(SettingsFile file = SettingsFile::kOwn);
  // Stops being current first, so that the accessors never answer a dead store;
  // then ends its preferences instances without saving.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The current store. A program that builds none (a fuzz target, a benchmark) gets
  // one made on first use that lives until exit.
  static SettingsStore& Current();
  // Makes the store current (null: none) and answers the one that was.
  static SettingsStore* MakeCurrent(SettingsStore* store);

  GeneralSettings general;
  ContactSheetSettings contactSheet;
  FileHandlingSettings fileHandling;
  LaunchingSettings launching;
  RawPreviewSettings rawPreview;
  IPTCXMPGroupSettings iptcXmp;
  PreviewSettings preview;
  CachingSettings caching;
  ColorManagementSettings colorManagement;
  AccessibilitySettings accessibility;
  ProxySettings proxy;
  SaveAsSettings saveAs;
  UserClientSettings userClient;
  BurnSettings burn;
  RenameSettings rename;
  CopySettings copy;
  FindSettings find;
  FavoritesNavigatorSettings favoritesNavigator;
  NativeGeneralSettings nativeGeneral;
  AutocompleteSettings autocomplete;
  StructuredKeywordsSettings structuredKeywords;
  ApplicationSettings application;
  PreferencesGroupsLoaded groupsLoaded;
  // Read by variables on worker threads while the main thread may set them.
  std::atomic<int16_t> latitudeLongitudeFormat{1};
  std::atomic<int16_t> distanceUnits{1};
  std::atomic<float> gpsHomeLatitude{static_cast<float>(kGPSHomeLatitudeDefault)};
  std::atomic<float> gpsHomeLongitude{static_cast<float>(kGPSHomeLongitudeDefault)};

  // The image library's preference snapshot. That library sits above the settings,
  // so the store keeps it untyped: `make` builds it from this store on the first call, `destroy`
  // ends it with the store.
  void* ImageLibrarySnapshot(void* (*make)(SettingsStore&), void (*destroy)(void*));

  SettingsFile File() const { return file; }
  // The store's preferences instances, made and ended by the preferences lifecycle
  // (CPreferences::GetPreferences, TerminatePreferences) under the preferences lock.
  struct PreferencesInstances {
    CPreferences* preferences = nullptr;
    CPreferences* quick = nullptr;
    // An own store's memory database after TerminatePreferences: kept, like a file,
    // and loaded again by the next GetPreferences.
    CPreferences* closed = nullptr;
  };
  PreferencesInstances& Preferences() { return preferencesInstances; }

 private:
  const SettingsFile file;
  PreferencesInstances preferencesInstances;
  std::mutex snapshotLock;
  std::atomic<void*> snapshot{nullptr};
  void (*destroySnapshot)(void*) = nullptr;
};
