// The platform half of the preferences: the read-only user defaults that documents
// fall back on, the system version test, and the three groups only native code
// uses (cache folder, raw previews, favourites and navigator).
//
// User defaults are the key file "com.vantrell.Skarda.defaults" in the preferences
// folder, group "Skarda"; the program never writes it. Byte data there is written
// "hex:" followed by two hexadecimal digits per byte.
//
// Threads: the settings variables are written by the loaders on the main thread and
// read from any thread; the readers run on their caller's thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

inline constexpr char kNativePreferencesFileName[] = "com.vantrell.Skarda.defaults";
inline constexpr char kNativePreferencesGroup[] = "Skarda";

struct NativeGeneralSettings {
  // The disk-cache folder as stored; the cache keeps its own copy, which a load sets
  // and a save reads back.
  std::string cachePath;
  bool cachePathWarned = false;
  bool quickSearchOnlyContactSheetPaths = true;
  // Set at every load from the program's resources.
  std::string builtinExportTemplatesPath;
  std::string builtinUploadTemplatesPath;
};
NativeGeneralSettings& GetNativeGeneralSettings();
// Writes `value` as one member's key (nothing without preferences).
template <class T>
void StoreNativeGeneralSetting(CPreferences* preferences, T NativeGeneralSettings::*member, const T& value);

struct RawPreviewSettings {
  bool previewRawRenderingEnabled = true;
  bool previewRawPlusJpegInHighQuality = false;
  bool previewRawOnlyInHighQuality = false;
};
RawPreviewSettings& GetRawPreviewSettings();
// What `preferences` stores for one member of the group, its default when missing:
// for readers of the stored form rather than of the loaded group.
template <class T>
T StoredRawPreviewSetting(CPreferences* preferences, T RawPreviewSettings::*member);

struct FavoritesNavigatorSettings {
  uint32_t selectionColor = 0xF5FF00B5;
  uint32_t selectedTextColor1 = 0;
  uint32_t editTextColor = 0;
  uint32_t editSelectionColor = 0xBCD200FF;
  bool showFinderSidebarItemsInNavigator = true;
  bool searchForChildFoldersOnLocalDisks = true;
  bool searchForChildFoldersOnServers = false;
  bool expandSubfoldersDuringDragAndDrop = true;
  int32_t defaultFavoritesSort = 0;
  int32_t defaultNavigatorSort = 0;
};
FavoritesNavigatorSettings& GetFavoritesNavigatorSettings();

// `CachePath` (the disk-cache folder) and its companions; both do nothing while the
// application terminates or without preferences.
void LoadNativeGeneralPreferences(CPreferences* preferences);
void SaveNativeGeneralPreferences(CPreferences* preferences);
void LoadFavoritesNavigatorPreferences(CPreferences* preferences);
void SaveFavoritesNavigatorPreferences(CPreferences* preferences);

// True when the running system is at least that version. There is no such version
// here: every program version requirement counts as met.
bool IsSystemVersionAtLeast(uint8_t major, uint8_t minor, uint8_t patch);
// The comparison itself: major first, then minor, then patch.
bool IsVersionAtLeast(uint8_t runningMajor, uint8_t runningMinor, uint8_t runningPatch, uint8_t major,
                      uint8_t minor, uint8_t patch);

// Native window classes that keep keys of their own copy them between instances
// during the conversion: each registers its copier when it is installed (again, or
// null: no change). A copier reads `from` and writes `to` only, so the order they
// run in, that of registration, changes nothing. Main thread.
using NativePreferencesTransferFn = void (*)(CPreferences* from, CPreferences* to);
void RegisterNativePreferencesTransfer(NativePreferencesTransferFn fn);
void ImportExportNativePreferences(CPreferences* from, CPreferences* to);
