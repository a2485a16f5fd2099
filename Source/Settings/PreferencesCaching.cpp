#include "Settings/PreferencesCaching.h"

#include <algorithm>

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

CachingSettings& GetCachingSettings() { return SettingsStore::Current().caching; }

ColorManagementSettings& GetColorManagementSettings() { return SettingsStore::Current().colorManagement; }

void LoadCachingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  CachingSettings& s = GetCachingSettings();
  s.cacheSizeDisk = p->GetInt("CacheSizeDisk", 512);
  s.cacheSizeReserve = p->GetInt("CacheSizeReserve", 100);
  s.cacheEmptyOnExit = p->GetBool("CacheEmptyOnExit", true);
  s.cacheCheckDate = p->GetBool("CacheCheckDate", false);
  s.cacheAgeDays = p->GetInt("CacheAgeDays", 5);
  s.cacheSizeMemory = p->GetInt("CacheSizeMemory", 256);
  s.sortCacheCheckDate = p->GetBool("SortCacheCheckDate", false);
  // A hand-edited or foreign value would otherwise reach the purge's arithmetic.
  s.sortCacheDays = std::clamp(p->GetInt("SortCacheDays", 30), kSortCacheDaysMin, kSortCacheDaysMax);
}

void SaveCachingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const CachingSettings& s = GetCachingSettings();
  p->SetInt("CacheSizeDisk", s.cacheSizeDisk);
  p->SetInt("CacheSizeReserve", s.cacheSizeReserve);
  p->SetBool("CacheEmptyOnExit", s.cacheEmptyOnExit);
  p->SetBool("CacheCheckDate", s.cacheCheckDate);
  p->SetInt("CacheAgeDays", s.cacheAgeDays);
  p->SetInt("CacheSizeMemory", s.cacheSizeMemory);
  p->SetBool("SortCacheCheckDate", s.sortCacheCheckDate);
  p->SetInt("SortCacheDays", s.sortCacheDays);
}

void LoadColorManagementPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  ColorManagementSettings& s = GetColorManagementSettings();
  s.colorManageThumbsForDisplay = p->GetBool("ColorManageThumbsForDisplay", true);
  s.colorManagePreviewsForDisplay = p->GetBool("ColorManagePreviewsForDisplay", true);
  s.embedICCProfilesDuringCopy = p->GetBool("EmbedICCProfilesDuringCopy", false);
  s.icmRenderingIntent = p->GetInt("ICMRenderingIntent", -1);
  s.icmProofRenderingIntent = p->GetInt("ICMProofRenderingIntent", 1);
  s.softProofThumbs = p->GetBool("SoftProofThumbs", false);
  s.softProofPreviews = p->GetBool("SoftProofPreviews", false);
  s.preserveColorValues = p->GetBool("PreserveColorValues", false);
}

void SaveColorManagementPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const ColorManagementSettings& s = GetColorManagementSettings();
  p->SetBool("ColorManageThumbsForDisplay", s.colorManageThumbsForDisplay);
  p->SetBool("ColorManagePreviewsForDisplay", s.colorManagePreviewsForDisplay);
  p->SetBool("EmbedICCProfilesDuringCopy", s.embedICCProfilesDuringCopy);
  p->SetInt("ICMRenderingIntent", s.icmRenderingIntent);
  p->SetInt("ICMProofRenderingIntent", s.icmProofRenderingIntent);
  p->SetBool("SoftProofThumbs", s.softProofThumbs);
  p->SetBool("SoftProofPreviews", s.softProofPreviews);
  p->SetBool("PreserveColorValues", s.preserveColorValues);
}
