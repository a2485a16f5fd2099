#include "Settings/PreferencesSeams.h"

#include <atomic>

namespace {
std::atomic<int16_t> gLatitudeLongitudeFormat{1};
std::atomic<int16_t> gDistanceUnits{1};
}  // namespace

PreferencesGroupsLoaded& GetPreferencesGroupsLoaded() {
  static PreferencesGroupsLoaded loaded;
  return loaded;
}

int16_t GetLatitudeLongitudeFormat() { return gLatitudeLongitudeFormat.load(); }
void SetLatitudeLongitudeFormat(int32_t format) { gLatitudeLongitudeFormat.store(static_cast<int16_t>(format)); }
int16_t GetDistanceUnits() { return gDistanceUnits.load(); }
void SetDistanceUnits(int32_t units) { gDistanceUnits.store(static_cast<int16_t>(units)); }
