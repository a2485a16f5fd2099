// The colour-class filter of one contact sheet: whether it is on and which of the
// nine classes (0 = no colour class, 1 to 8) it shows, the user's stored defaults
// and the change notification of the filter strip. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <string>

struct ApplicationSettings;

// Posted by a filter strip when its choices change; the object is the strip's
// browser window, so that only that window reacts.
inline constexpr char VTColorClassFilterDataChanged[] = "VTColorClassFilterDataChanged";

// Nine classes shown and the filter on.
inline constexpr char kColorClassDefaultsAllShown[] = "1111111111";

// The per-contact-sheet record, read by the sort engine while it filters. A
// default-built record shows everything; allocDefaultSettings starts from the
// stored defaults.
class ColorClassFilterSettings {
 public:
  // A new record from the stored defaults (everything on when they are unusable);
  // the caller frees it with releaseSettings.
  static ColorClassFilterSettings* allocDefaultSettings(const ApplicationSettings& settings);
  // Null is ignored.
  static void releaseSettings(ColorClassFilterSettings* settings);

  // The on/off state; false for null.
  static bool backingStoreSettingsIsActive(const ColorClassFilterSettings* settings);
  // The stored choice for the class (clamped to 0-8), whatever the on/off state;
  // true for null.
  static bool backingStoreSettingsIsColorClassActive(const ColorClassFilterSettings* settings, int colorClass);
  // True when the filter is off or all nine classes are shown (and for null).
  static bool backingStoreSettingsAreAllColorClassesActive(const ColorClassFilterSettings* settings);

  bool filterActive = true;
  // Index = colour class; true = shown.
  std::array<bool, 9> colorClassValues{true, true, true, true, true, true, true, true, true};
};

namespace ColorClassFilter {

// A class number clamped to 0-8.
int ClampColorClass(int colorClass);

// Reads a defaults value: characters 0-8 the nine classes, character 9 the on/off
// state, '1' meaning true. False (outputs untouched) when it is not 10 characters.
bool ParseDefaults(const std::string& value, std::array<bool, 9>& classValues, bool& filterActive);
// The ten-character value of the choices and the on/off state.
std::string FormatDefaults(const std::array<bool, 9>& classValues, bool filterActive);

// The stored `ColorClassDefaults` value (saved with the application settings).
std::string GetStoredDefaults(const ApplicationSettings& settings);
void SetStoredDefaults(ApplicationSettings& settings, const std::string& value);

// Posts VTColorClassFilterDataChanged with the window as object.
void PostDataChanged(const void* window);
// Observes the changes of one window's strip (null: of every strip); answers the id
// for SKNotificationCenter::RemoveObserver.
int AddDataChangedObserver(const void* window, std::function<void()> observer);

}  // namespace ColorClassFilter
