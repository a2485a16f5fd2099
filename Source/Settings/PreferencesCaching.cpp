#include "Settings/PreferencesCaching.h"

#include <algorithm>

#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using Caching = CachingSettings;
using ColorManagement = ColorManagementSettings;

// Both groups go whole into a settings archive; no transfer copies them.
constexpr SettingRow<Caching> kCachingRows[] = {
    {"CacheSizeDisk", SettingKind::Int, int32_t{512}, &Caching::cacheSizeDisk, kSettingArchived},
    {"CacheSizeReserve", SettingKind::Int, int32_t{100}, &Caching::cacheSizeReserve, kSettingArchived},
    {"CacheEmptyOnExit", SettingKind::Bool, true, &Caching::cacheEmptyOnExit, kSettingArchived},
    {"CacheCheckDate", SettingKind::Bool, false, &Caching::cacheCheckDate, kSettingArchived},
    {"CacheAgeDays", SettingKind::Int, int32_t{5}, &Caching::cacheAgeDays, kSettingArchived},
    {"CacheSizeMemory", SettingKind::Int, int32_t{256}, &Caching::cacheSizeMemory, kSettingArchived},
    {"SortCacheCheckDate", SettingKind::Bool, false, &Caching::sortCacheCheckDate, kSettingArchived},
    {"SortCacheDays", SettingKind::Int, int32_t{30}, &Caching::sortCacheDays, kSettingArchived},
};

// A hand-edited or foreign value would otherwise reach the purge's arithmetic.
void MendCaching(Caching& s) { s.sortCacheDays = std::clamp(s.sortCacheDays, kSortCacheDaysMin, kSortCacheDaysMax); }

constexpr SettingRow<ColorManagement> kColorManagementRows[] = {
    {"ColorManageThumbsForDisplay", SettingKind::Bool, true, &ColorManagement::colorManageThumbsForDisplay,
     kSettingArchived},
    {"ColorManagePreviewsForDisplay", SettingKind::Bool, true, &ColorManagement::colorManagePreviewsForDisplay,
     kSettingArchived},
    {"EmbedICCProfilesDuringCopy", SettingKind::Bool, false, &ColorManagement::embedICCProfilesDuringCopy,
     kSettingArchived},
    {"ICMRenderingIntent", SettingKind::Int, int32_t{-1}, &ColorManagement::icmRenderingIntent, kSettingArchived},
    {"ICMProofRenderingIntent", SettingKind::Int, int32_t{1}, &ColorManagement::icmProofRenderingIntent,
     kSettingArchived},
    {"SoftProofThumbs", SettingKind::Bool, false, &ColorManagement::softProofThumbs, kSettingArchived},
    {"SoftProofPreviews", SettingKind::Bool, false, &ColorManagement::softProofPreviews, kSettingArchived},
    {"PreserveColorValues", SettingKind::Bool, false, &ColorManagement::preserveColorValues, kSettingArchived},
};

constexpr SettingsTable kCachingTable =
    MakeSettingsTable<Caching, &SettingsStore::caching, kCachingRows, &MendCaching>("caching");
constexpr SettingsTable kColorManagementTable =
    MakeSettingsTable<ColorManagement, &SettingsStore::colorManagement, kColorManagementRows>("colour management");

}  // namespace

CachingSettings& GetCachingSettings() { return SettingsStore::Current().caching; }

ColorManagementSettings& GetColorManagementSettings() { return SettingsStore::Current().colorManagement; }

const SettingsTable& CachingSettingsTable() { return kCachingTable; }
const SettingsTable& ColorManagementSettingsTable() { return kColorManagementTable; }

void LoadCachingPreferences(CPreferences* p) { LoadSettingsTable(kCachingTable, p); }
void SaveCachingPreferences(CPreferences* p) { SaveSettingsTable(kCachingTable, p); }
void LoadColorManagementPreferences(CPreferences* p) { LoadSettingsTable(kColorManagementTable, p); }
void SaveColorManagementPreferences(CPreferences* p) { SaveSettingsTable(kColorManagementTable, p); }

template <class T>
T StoredColorManagementSetting(CPreferences* p, T ColorManagementSettings::*member) {
  return SettingsRows::StoredValue(kColorManagementRows, member, p);
}
template <class T>
void StoreColorManagementSetting(CPreferences* p, T ColorManagementSettings::*member, const T& value) {
  SettingsRows::StoreValue(kColorManagementRows, member, value, p);
}
template bool StoredColorManagementSetting(CPreferences*, bool ColorManagementSettings::*);
template void StoreColorManagementSetting(CPreferences*, bool ColorManagementSettings::*, const bool&);
