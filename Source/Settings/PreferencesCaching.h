// The caching group (sizes and ageing of the image caches and the sort cache) and
// the colour management group (colour matching of thumbnails and previews).
// Loaded and saved on the main thread; read from any thread.
#pragma once

#include <cstdint>

class CPreferences;

// Sort cache ages outside this range are brought into it on load; the purge works
// in seconds and a larger count would only mean "never".
inline constexpr int32_t kSortCacheDaysMin = 1;
inline constexpr int32_t kSortCacheDaysMax = 3650;

struct CachingSettings {
  int32_t cacheSizeDisk = 512;     // MB
  int32_t cacheSizeReserve = 100;  // MB
  bool cacheEmptyOnExit = true;
  bool cacheCheckDate = false;
  int32_t cacheAgeDays = 5;
  int32_t cacheSizeMemory = 256;  // MB
  bool sortCacheCheckDate = false;
  int32_t sortCacheDays = 30;
};
CachingSettings& GetCachingSettings();

struct ColorManagementSettings {
  bool colorManageThumbsForDisplay = true;
  bool colorManagePreviewsForDisplay = true;
  bool embedICCProfilesDuringCopy = false;
  int32_t icmRenderingIntent = -1;
  int32_t icmProofRenderingIntent = 1;
  bool softProofThumbs = false;
  bool softProofPreviews = false;
  bool preserveColorValues = false;
};
ColorManagementSettings& GetColorManagementSettings();
// What `preferences` stores for one member of the group (its default when missing
// or without preferences), and a value written as that member's key: for the
// windows' switches that change the stored value alone.
template <class T>
T StoredColorManagementSetting(CPreferences* preferences, T ColorManagementSettings::*member);
template <class T>
void StoreColorManagementSetting(CPreferences* preferences, T ColorManagementSettings::*member, const T& value);

// All four do nothing while the application terminates.
void LoadCachingPreferences(CPreferences* preferences);
void SaveCachingPreferences(CPreferences* preferences);
void LoadColorManagementPreferences(CPreferences* preferences);
void SaveColorManagementPreferences(CPreferences* preferences);
