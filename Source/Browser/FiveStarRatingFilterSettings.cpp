/*
 * Holds one contact sheet's star filter and converts it to and from a seven-character defaults
 * string. A new record parses the string stored in the application settings, and the static
 * queries then read the record, accepting null. Changes are announced per window through the
 * notification centre.
 */
#include "Browser/FiveStarRatingFilterSettings.h"

#include <algorithm>
#include <utility>

#include "Settings/PreferencesApplication.h"
#include "Settings/SKNotificationCenter.h"

FiveStarRatingFilterSettings::FiveStarRatingFilterSettings(const ApplicationSettings& settings) {
  // The result can be ignored: on failure ParseDefaults writes nothing, so the member initialisers
  // stand.
  FiveStarRatingFilter::ParseDefaults(FiveStarRatingFilter::GetStoredDefaults(settings), starValues, filterActive);
}

FiveStarRatingFilterSettings* FiveStarRatingFilterSettings::allocDefaultSettings(const ApplicationSettings& settings) {
  return new FiveStarRatingFilterSettings(settings);
}

void FiveStarRatingFilterSettings::releaseSettings(FiveStarRatingFilterSettings* settings) { delete settings; }

bool FiveStarRatingFilterSettings::backingStoreSettingsIsActive(const FiveStarRatingFilterSettings* settings) {
  return settings && settings->filterActive;
}

bool FiveStarRatingFilterSettings::backingStoreSettingsIsRatingActive(const FiveStarRatingFilterSettings* settings,
                                                                      int rating) {
  // Null counts as showing every rating, although the on/off query reports null as off; both mean
  // nothing is filtered out.
  if (!settings) return true;
  // Clamping keeps the index inside the six entries: -1 reads entry 0 and 9 reads entry 5.
  return settings->starValues[FiveStarRatingFilter::ClampRating(rating)];
}

bool FiveStarRatingFilterSettings::backingStoreSettingsAreAllRatingsActive(
    const FiveStarRatingFilterSettings* settings) {
  if (!settings || !settings->filterActive) return true;
  return std::all_of(settings->starValues.begin(), settings->starValues.end(), [](bool v) { return v; });
}

namespace FiveStarRatingFilter {

int ClampRating(int rating) { return std::clamp(rating, 0, 5); }

// For example, "0001111" hides ratings 0 to 2, shows 3 to 5 and turns the filter on. Any character
// other than '1' reads as false.
bool ParseDefaults(const std::string& value, std::array<bool, 6>& starValues, bool& filterActive) {
  if (value.size() != 7) return false;
  for (size_t i = 0; i < 6; ++i) starValues[i] = value[i] == '1';
  filterActive = value[6] == '1';
  return true;
}

// Writes the order ParseDefaults reads, so the two must change together.
std::string FormatDefaults(const std::array<bool, 6>& starValues, bool filterActive) {
  std::string out;
  for (bool v : starValues) out += v ? '1' : '0';
  out += filterActive ? '1' : '0';
  return out;
}

std::string GetStoredDefaults(const ApplicationSettings& settings) { return settings.fiveStarDefaults; }

// Changes only the settings object in memory; writing it to disk is left to the caller.
void SetStoredDefaults(ApplicationSettings& settings, const std::string& value) { settings.fiveStarDefaults = value; }

void PostDataChanged(const void* window) {
  SKNotificationCenter::PostNotification(VTFiveStarRatingFilterDataChanged, window);
}

// The callback is moved into the registered lambda and lives as long as the registration, so
// whatever it captures must stay valid until the observer is removed. An empty callback is
// tolerated.
int AddDataChangedObserver(const void* window, std::function<void()> observer) {
  return SKNotificationCenter::AddObserver(VTFiveStarRatingFilterDataChanged, window,
                                           [observer = std::move(observer)](const std::string&, const void*) {
                                             if (observer) observer();
                                           });
}

}  // namespace FiveStarRatingFilter
