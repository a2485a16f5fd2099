/*
 * Writes the GPS home location to the current settings store and reads it back; a null pointer
 * given to the getter skips that half.
 */
#include "Settings/PreferencesGroupSeams.h"

#include "Settings/SettingsStore.h"

void SetGPSHomeLocation(float latitude, float longitude) {
  SettingsStore& store = SettingsStore::Current();
  store.gpsHomeLatitude.store(latitude);
  store.gpsHomeLongitude.store(longitude);
}

void GetGPSHomeLocation(float* latitude, float* longitude) {
  SettingsStore& store = SettingsStore::Current();
  if (latitude) *latitude = store.gpsHomeLatitude.load();
  if (longitude) *longitude = store.gpsHomeLongitude.load();
}
