/*
 * Reads typed values from a key file of user defaults and ties three settings groups to their
 * preference keys. Each native reader opens the file anew, looks up one key and converts it; while
 * the application terminates it returns true with the default or an empty result and leaves the
 * file alone. The groups live in SettingsStore, and constant tables pair their stored members with
 * a key, a kind and a default, which the load and save functions hand to the shared table code. A
 * separate list collects transfer functions, which must be registered before a conversion runs
 * them.
 */
#include "Settings/PreferencesNative.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

bool Terminated() { return AppUtils::IsApplicationTerminated(); }

// Lets the smart pointer release the GLib object on every return path, so the readers need no
// cleanup for the file itself, only for the strings and errors GLib hands them.
struct KeyFileFree {
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileFree>;

// Read afresh for each lookup: the file is small, rarely consulted and may be
// changed by the user between two imports.
KeyFilePtr LoadUserDefaults() {
  const std::string path =
      PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), kNativePreferencesFileName);
  KeyFilePtr file(g_key_file_new());
  // A file that is absent, unreadable or malformed gives null alike; the reason is dropped, and
  // callers treat it as having no user defaults.
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return nullptr;
  return file;
}

// The raw text of a key, or false when the key (or the whole file) is absent.
bool RawValue(const std::string& key, std::string& out) {
  // `out` is written only on success, so a caller's text survives a missing key.
  KeyFilePtr file = LoadUserDefaults();
  if (!file) return false;
  // Fetches the value without GLib's unescaping, because SplitList resolves the escapes itself:
  // unescaping first would turn an escaped ";" into a separator.
  gchar* v = g_key_file_get_value(file.get(), kNativePreferencesGroup, key.c_str(), nullptr);
  if (!v) return false;
  out = v;
  g_free(v);
  return true;
}

// List items of a key-file value: ";" separated, with the key file's escapes.
std::vector<std::string> SplitList(const std::string& raw) {
  // A separator ends an item and the end of the text ends the last one only if something follows
  // the last separator. So "a;b" and "a;b;" both give two items, "a;;b" gives three with an empty
  // middle one, and an empty text gives none.
  std::vector<std::string> items;
  std::string cur;
  bool any = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    any = true;
    // A backslash that is the last character has nothing to escape and falls through to the last
    // branch, which keeps it as it is.
    if (c == '\\' && i + 1 < raw.size()) {
      const char e = raw[++i];
      switch (e) {
        case 's': cur.push_back(' '); break;
        case 'n': cur.push_back('\n'); break;
        case 't': cur.push_back('\t'); break;
        case 'r': cur.push_back('\r'); break;
        // Covers the escaped separator and the escaped backslash: the character after the
        // backslash is taken literally and does not end the item.
        default: cur.push_back(e); break;
      }
    } else if (c == ';') {
      items.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur.push_back(c);
    }
  }
  if (any) items.push_back(cur);
  return items;
}

// Accepts both letter cases and returns -1 for other characters, which DecodeData tests before it
// combines two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Turns "hex:0aFF" into the two bytes 0x0A and 0xFF; "hex:" alone succeeds with no bytes. After a
// false return `bytes` may hold the part decoded before the bad digit, so callers must not use it.
bool DecodeData(const std::string& raw, std::string& bytes) {
  static const char kPrefix[] = "hex:";
  const size_t prefix = std::strlen(kPrefix);
  // The prefix test has to come first: it fails for a text shorter than the prefix, so the
  // unsigned subtraction after it cannot wrap. An odd number of digits is refused as a whole.
  if (raw.compare(0, prefix, kPrefix) != 0 || (raw.size() - prefix) % 2 != 0) return false;
  bytes.clear();
  for (size_t i = prefix; i + 1 < raw.size(); i += 2) {
    const int hi = HexDigit(raw[i]);
    const int lo = HexDigit(raw[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<char>((hi << 4) | lo));
  }
  return true;
}

// The list is built on the first call, so a registration made during static initialisation of
// another source file already finds it ready.
std::vector<NativePreferencesTransferFn>& Transfers() {
  static std::vector<NativePreferencesTransferFn> transfers;
  return transfers;
}

using RawPreview = RawPreviewSettings;

// The whole group goes into a settings archive; no transfer copies it.
constexpr SettingRow<RawPreview> kRawPreviewRows[] = {
    {"PreviewRawRenderingEnabled", SettingKind::Bool, true, &RawPreview::previewRawRenderingEnabled,
     kSettingArchived},
    {"PreviewRawPlusJpegInHighQuality", SettingKind::Bool, false, &RawPreview::previewRawPlusJpegInHighQuality,
     kSettingArchived},
    {"PreviewRawOnlyInHighQuality", SettingKind::Bool, false, &RawPreview::previewRawOnlyInHighQuality,
     kSettingArchived},
};

// A system without RAW rendering previews none.
void MendRawPreview(RawPreview& s) {
  if (!IsSystemVersionAtLeast(10, 4, 6)) s = RawPreviewSettings{false, false, false};
}

// This is the one table here that is given a mending function, so that the rule about RAW
// rendering travels with the rows.
constexpr SettingsTable kRawPreviewTable =
    MakeSettingsTable<RawPreview, &SettingsStore::rawPreview, kRawPreviewRows, &MendRawPreview>("raw previews");

using NativeGeneral = NativeGeneralSettings;

// Kept with the preferences, in no archive, in the order they are stored. The
// folder, when not stored, is the default cache folder: the load sets it first and
// the row keeps it.
constexpr SettingRow<NativeGeneral> kNativeGeneralRows[] = {
    {"CachePathWarned", SettingKind::Bool, false, &NativeGeneral::cachePathWarned, 0},
    {"CachePath", SettingKind::String, "", &NativeGeneral::cachePath, kSettingKeptWhenMissing},
    {"QuickSearchOnlyContactSheetPaths", SettingKind::Bool, true, &NativeGeneral::quickSearchOnlyContactSheetPaths,
     0},
};

constexpr SettingsTable kNativeGeneralTable =
    MakeSettingsTable<NativeGeneral, &SettingsStore::nativeGeneral, kNativeGeneralRows>("disk cache");

using FavoritesNavigator = FavoritesNavigatorSettings;
constexpr uint8_t kKept = kSettingKeptWhenMissing;

// Kept with the preferences, in no archive. The colours stay as they are when the
// instance holds none.
constexpr SettingRow<FavoritesNavigator> kFavoritesNavigatorRows[] = {
    {"FavoritesNavigatorSelectionColor", SettingKind::Color, uint32_t{0xF5FF00B5},
     &FavoritesNavigator::selectionColor, kKept},
    {"FavoritesNavigatorSelectedTextColor1", SettingKind::Color, uint32_t{0}, &FavoritesNavigator::selectedTextColor1,
     kKept},
    {"FavoritesNavigatorEditTextColor", SettingKind::Color, uint32_t{0}, &FavoritesNavigator::editTextColor, kKept},
    {"FavoritesNavigatorEditSelectionColor", SettingKind::Color, uint32_t{0xBCD200FF},
     &FavoritesNavigator::editSelectionColor, kKept},
    {"FavoritesNavigatorShowFinderSidebarItemsInNavigator", SettingKind::Bool, true,
     &FavoritesNavigator::showFinderSidebarItemsInNavigator, 0},
    {"FavoritesNavigatorSearchForChildFoldersOnLocalDisks", SettingKind::Bool, true,
     &FavoritesNavigator::searchForChildFoldersOnLocalDisks, 0},
    {"FavoritesNavigatorSearchForChildFoldersOnServers", SettingKind::Bool, false,
     &FavoritesNavigator::searchForChildFoldersOnServers, 0},
    {"FavoritesNavigatorExpandSubfoldersDuringDragAndDrop", SettingKind::Bool, true,
     &FavoritesNavigator::expandSubfoldersDuringDragAndDrop, 0},
    {"FavoritesNavigatorDefaultFavoritesSort", SettingKind::Int, int32_t{0},
     &FavoritesNavigator::defaultFavoritesSort, 0},
    {"FavoritesNavigatorDefaultNavigatorSort", SettingKind::Int, int32_t{0},
     &FavoritesNavigator::defaultNavigatorSort, 0},
};

constexpr SettingsTable kFavoritesNavigatorTable =
    MakeSettingsTable<FavoritesNavigator, &SettingsStore::favoritesNavigator, kFavoritesNavigatorRows>(
        "favourites and navigator");

}  // namespace

// The tables have static storage, so the references these three functions return stay valid for
// the whole run.
const SettingsTable& FavoritesNavigatorSettingsTable() { return kFavoritesNavigatorTable; }

const SettingsTable& NativeGeneralSettingsTable() { return kNativeGeneralTable; }
const SettingsTable& RawPreviewSettingsTable() { return kRawPreviewTable; }

template <class T>
T StoredRawPreviewSetting(CPreferences* p, T RawPreviewSettings::*member) {
  return SettingsRows::StoredValue(kRawPreviewRows, member, p);
}
// The template's body is in this source file only, so other files link to this instantiation. It
// serves the group's members because they are all bool; a member of another type would need its
// own line.
template bool StoredRawPreviewSetting(CPreferences*, bool RawPreviewSettings::*);

// These accessors return a reference into the current store, not a copy: a write through it
// changes the live group.
NativeGeneralSettings& GetNativeGeneralSettings() { return SettingsStore::Current().nativeGeneral; }

RawPreviewSettings& GetRawPreviewSettings() { return SettingsStore::Current().rawPreview; }

FavoritesNavigatorSettings& GetFavoritesNavigatorSettings() { return SettingsStore::Current().favoritesNavigator; }

// ---- Native readers ----

bool CPreferences::GetNativeData(const std::string& key, void* buffer, size_t& length) {
  // `length` carries the buffer's capacity in and the data's size out. It is zeroed at once, so
  // every failure, including a buffer that is too small, reports 0 and copies nothing. For 5
  // stored bytes, a capacity of 4 returns false, while a null buffer returns true with 5.
  const size_t capacity = length;
  length = 0;
  if (Terminated()) return true;
  std::string raw, bytes;
  if (!RawValue(key, raw) || !DecodeData(raw, bytes)) return false;
  const size_t n = bytes.size();
  // As with stored data, a zero capacity only asks for the length.
  if (buffer && capacity != 0) {
    if (capacity < n) return false;
    if (n) std::memcpy(buffer, bytes.data(), n);
  }
  length = n;
  return true;
}

bool CPreferences::GetNativeInt(const std::string& key, int32_t& out, int32_t defaultValue) {
  out = defaultValue;
  if (Terminated()) return true;
  KeyFilePtr file = LoadUserDefaults();
  if (!file) return false;
  GError* error = nullptr;
  // The error, not the value, tells a failure from a stored 0: GLib returns 0 for a missing or
  // unreadable number too. `out` then still holds the default.
  const gint64 v = g_key_file_get_int64(file.get(), kNativePreferencesGroup, key.c_str(), &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  // Keeps the low 32 bits instead of clamping: a stored 4294967295 becomes -1, and 4294967296
  // becomes 0.
  out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool CPreferences::GetNativeString(const std::string& key, std::string& out, const std::string& defaultValue) {
  out = defaultValue;
  if (Terminated()) return true;
  KeyFilePtr file = LoadUserDefaults();
  // Testing for the key first keeps an ordinary absence silent; the log line below is for a key
  // that exists but whose text GLib cannot convert.
  if (!file || !g_key_file_has_key(file.get(), kNativePreferencesGroup, key.c_str(), nullptr)) return false;
  GError* error = nullptr;
  gchar* v = g_key_file_get_string(file.get(), kNativePreferencesGroup, key.c_str(), &error);
  if (!v) {
    if (error) g_error_free(error);
    SKLog("Error getting string value for key '%s'", key.c_str());
    return false;
  }
  out = v;
  g_free(v);
  return true;
}

// Returns true on every path, so the result does not tell whether the key exists. A missing file,
// a missing key and a text that is no boolean all leave the default in `out`.
bool CPreferences::GetNativeBool(const std::string& key, bool& out, bool defaultValue) {
  out = defaultValue;
  if (Terminated()) return true;
  KeyFilePtr file = LoadUserDefaults();
  if (!file) return true;
  GError* error = nullptr;
  const gboolean v = g_key_file_get_boolean(file.get(), kNativePreferencesGroup, key.c_str(), &error);
  if (error)
    g_error_free(error);
  else
    out = v != FALSE;
  return true;
}

bool CPreferences::GetNativeDouble(const std::string& key, double& out, double defaultValue) {
  out = defaultValue;
  if (Terminated()) return true;
  KeyFilePtr file = LoadUserDefaults();
  if (!file || !g_key_file_has_key(file.get(), kNativePreferencesGroup, key.c_str(), nullptr)) return false;
  GError* error = nullptr;
  const gdouble v = g_key_file_get_double(file.get(), kNativePreferencesGroup, key.c_str(), &error);
  // A key that is present but holds no valid number still returns true, with the default in `out`;
  // false means that the key or the file is absent. GetNativeInt returns false in both cases.
  if (error)
    g_error_free(error);
  else
    out = v;
  return true;
}

bool CPreferences::GetNativeStringArray(const std::string& key, std::vector<std::string>& out) {
  out.clear();
  if (Terminated()) return true;
  std::string raw;
  if (!RawValue(key, raw)) return false;
  const std::vector<std::string> items = SplitList(raw);
  for (size_t i = 0; i < items.size(); ++i) {
    // The raw lookup does not check the encoding, so each item is checked here. A bad item is
    // logged and left out while the rest are kept; later items move up, so the logged index counts
    // items in the file, not in `out`.
    if (!g_utf8_validate(items[i].data(), static_cast<gssize>(items[i].size()), nullptr)) {
      SKLog("Error getting string value in array index:%lu for key '%s'", static_cast<unsigned long>(i),
            key.c_str());
      continue;
    }
    out.push_back(items[i]);
  }
  return true;
}

// ---- System version ----

bool IsVersionAtLeast(uint8_t runningMajor, uint8_t runningMinor, uint8_t runningPatch, uint8_t major,
                      uint8_t minor, uint8_t patch) {
  // The first part that differs decides. Against a running 10.4.11, version 10.5.0 fails on the
  // minor part, whatever the patch, and 10.4.6 passes on the patch.
  if (major != runningMajor) return major < runningMajor;
  if (minor != runningMinor) return minor < runningMinor;
  return patch <= runningPatch;
}

// No argument can exceed 255, so every version asked for passes.
bool IsSystemVersionAtLeast(uint8_t major, uint8_t minor, uint8_t patch) {
  // No version of the original platform runs here; answer as the newest one.
  return IsVersionAtLeast(255, 255, 255, major, minor, patch);
}

// ---- Notification ----

void CPreferences::PostPreferencesChanged() {
  if (Terminated()) return;
  SKNotificationCenter::PostNotification(VT_PREFERENCES_CHANGED);
}

// ---- Native groups ----

void LoadNativeGeneralPreferences(CPreferences* prefs) {
  if (Terminated() || !prefs) return;
  NativeGeneralSettings& s = GetNativeGeneralSettings();
  // The order matters. The default goes in before the table load, which replaces it only if a
  // folder is stored, and the cache is told afterwards, so that it gets the final choice.
  s.cachePath = GetDiskCacheFolder();
  LoadSettingsTable(kNativeGeneralTable, prefs);
  SKLibUtils::SetDiskCachePath(s.cachePath);
  const std::string resources = GetResourcesFolder();
  s.builtinExportTemplatesPath = PathUtils::AppendPathComponent(resources, "builtin_templates/export");
  s.builtinUploadTemplatesPath = PathUtils::AppendPathComponent(resources, "builtin_templates/upload");
}

void SaveNativeGeneralPreferences(CPreferences* prefs) {
  if (Terminated() || !prefs) return;
  // The cache's own path is the one in force, so it is copied back first; otherwise the save would
  // write the folder known since the last load.
  GetNativeGeneralSettings().cachePath = SKLibUtils::GetDiskCachePath();
  SaveSettingsTable(kNativeGeneralTable, prefs);
  // The user defaults are read-only: nothing to synchronise.
}

void CPreferences::LoadRawPreviewPrefs(CPreferences* preferences) {
  if (Terminated() || !preferences) return;
  LoadSettingsTable(kRawPreviewTable, preferences);
}

void CPreferences::SaveRawPreviewPrefs(CPreferences* preferences) {
  if (Terminated() || !preferences) return;
  // Mends the live group itself, not a copy, so the stored values and those the program goes on
  // using agree.
  MendRawPreview(GetRawPreviewSettings());
  SaveSettingsTable(kRawPreviewTable, preferences);
}

void LoadFavoritesNavigatorPreferences(CPreferences* p) { LoadSettingsTable(kFavoritesNavigatorTable, p); }
void SaveFavoritesNavigatorPreferences(CPreferences* p) { SaveSettingsTable(kFavoritesNavigatorTable, p); }

void RegisterNativePreferencesTransfer(NativePreferencesTransferFn fn) {
  std::vector<NativePreferencesTransferFn>& transfers = Transfers();
  // Looks for the same function pointer first, so a window class installed twice has its keys
  // copied once.
  if (fn && std::find(transfers.begin(), transfers.end(), fn) == transfers.end()) transfers.push_back(fn);
}

// Runs over the live list, so a copier must not register another one: growing the vector would
// invalidate the loop's iterators.
void ImportExportNativePreferences(CPreferences* from, CPreferences* to) {
  for (NativePreferencesTransferFn fn : Transfers()) fn(from, to);
}

template <class T>
void StoreNativeGeneralSetting(CPreferences* p, T NativeGeneralSettings::*member, const T& value) {
  SettingsRows::StoreValue(kNativeGeneralRows, member, value, p);
}
// Only bool members can be stored from other files through this; storing the string member would
// need a further instantiation.
template void StoreNativeGeneralSetting(CPreferences*, bool NativeGeneralSettings::*, const bool&);
