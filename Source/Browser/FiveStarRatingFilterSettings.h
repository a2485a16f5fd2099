// The star-rating filter of one contact sheet: whether it is on and which of the six
// ratings (no star, one to five stars) it shows, the user's stored defaults and the
// change notification of the filter bar. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <string>

struct ApplicationSettings;

// Posted by a filter bar when its choices change; the object is the bar's browser
// window, so that only that window reacts.
inline constexpr char VTFiveStarRatingFilterDataChanged[] = "VTFiveStarRatingFilterDataChanged";

// The defaults every new contact sheet and every "Restore default values" starts from.
inline constexpr char kFiveStarDefaultsAllShown[] = "1111111";

// The per-contact-sheet record, read by the sort engine while it filters.
class FiveStarRatingFilterSettings {
 public:
  // Initialised from the stored defaults (all shown, filter on when they are unusable).
  explicit FiveStarRatingFilterSettings(const ApplicationSettings& settings);

  // A new record from the defaults; the caller frees it with releaseSettings.
  static FiveStarRatingFilterSettings* allocDefaultSettings(const ApplicationSettings& settings);
  // Null is ignored.
  static void releaseSettings(FiveStarRatingFilterSettings* settings);

  // The on/off state; false for null.
  static bool backingStoreSettingsIsActive(const FiveStarRatingFilterSettings* settings);
  // The stored choice for the rating (clamped to 0-5), whatever the on/off state;
  // true for null.
  static bool backingStoreSettingsIsRatingActive(const FiveStarRatingFilterSettings* settings, int rating);
  // True when the filter is off or all six ratings are shown (and for null).
  static bool backingStoreSettingsAreAllRatingsActive(const FiveStarRatingFilterSettings* settings);

  bool filterActive = true;
  // Index 0: photos without a rating; 1-5: one to five stars. True = shown.
  std::array<bool, 6> starValues{true, true, true, true, true, true};
};

namespace FiveStarRatingFilter {

// A rating index clamped to 0-5.
int ClampRating(int rating);

// Reads a defaults value: characters 0-5 the six choices, character 6 the on/off
// state, '1' meaning true. False (outputs untouched) when it is not 7 characters.
bool ParseDefaults(const std::string& value, std::array<bool, 6>& starValues, bool& filterActive);
// The seven-character value of the choices and the on/off state.
std::string FormatDefaults(const std::array<bool, 6>& starValues, bool filterActive);

// The stored `FiveStarDefaults` value (saved with the application settings).
std::string GetStoredDefaults(const ApplicationSettings& settings);
void SetStoredDefaults(ApplicationSettings& settings, const std::string& value);

// Posts VTFiveStarRatingFilterDataChanged with the window as object.
void PostDataChanged(const void* window);
// Observes the change of one window's bar (null: of every bar); answers the id for
// SKNotificationCenter::RemoveObserver.
int AddDataChangedObserver(const void* window, std::function<void()> observer);

}  // namespace FiveStarRatingFilter
