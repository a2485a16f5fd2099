/*
 * Gives access to a few values of the current settings store: the loaded flags by reference, the
 * two geographic settings through load and store.
 */
#include "Settings/PreferencesSeams.h"

#include "Settings/SettingsStore.h"

PreferencesGroupsLoaded& GetPreferencesGroupsLoaded() { return SettingsStore::Current().groupsLoaded; }

int16_t GetLatitudeLongitudeFormat() { return SettingsStore::Current().latitudeLongitudeFormat.load(); }
// Narrowed to 16 bits: 65537 would be kept as 1.
void SetLatitudeLongitudeFormat(int32_t format) {
  SettingsStore::Current().latitudeLongitudeFormat.store(static_cast<int16_t>(format));
}
int16_t GetDistanceUnits() { return SettingsStore::Current().distanceUnits.load(); }
void SetDistanceUnits(int32_t units) { SettingsStore::Current().distanceUnits.store(static_cast<int16_t>(units)); }
