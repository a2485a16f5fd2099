/*
 * Builds filter records from the stored defaults, answers questions about them and converts the
 * choices to and from their ten-character text. The query functions accept a null record, so
 * callers need not have one. Changes are announced through the notification center with the window
 * as the object, which lets an observer follow a single window.
 */
#include "Browser/ColorClassFilterSettings.h"

#include <algorithm>
#include <utility>

#include "Settings/PreferencesApplication.h"
#include "Settings/SKNotificationCenter.h"

ColorClassFilterSettings* ColorClassFilterSettings::allocDefaultSettings(const ApplicationSettings& stored) {
  auto* settings = new ColorClassFilterSettings();
  // The result can be ignored: a failed parse leaves the new record's initial values, which show
  // all classes with the filter on.
  ColorClassFilter::ParseDefaults(ColorClassFilter::GetStoredDefaults(stored), settings->colorClassValues,
                                  settings->filterActive);
  return settings;
}

void ColorClassFilterSettings::releaseSettings(ColorClassFilterSettings* settings) { delete settings; }

bool ColorClassFilterSettings::backingStoreSettingsIsActive(const ColorClassFilterSettings* settings) {
  return settings && settings->filterActive;
}

bool ColorClassFilterSettings::backingStoreSettingsIsColorClassActive(const ColorClassFilterSettings* settings,
                                                                      int colorClass) {
  if (!settings) return true;
  // Clamping keeps the index inside the array: -1 reads the entry for class 0 and 12 the entry for
  // class 8.
  return settings->colorClassValues[ColorClassFilter::ClampColorClass(colorClass)];
}

bool ColorClassFilterSettings::backingStoreSettingsAreAllColorClassesActive(const ColorClassFilterSettings* settings) {
  // The on/off state is tested first because a filter that is off hides nothing, whatever its
  // class choices say.
  if (!settings || !settings->filterActive) return true;
  return std::all_of(settings->colorClassValues.begin(), settings->colorClassValues.end(), [](bool v) { return v; });
}

namespace ColorClassFilter {

int ClampColorClass(int colorClass) { return std::clamp(colorClass, 0, 8); }

bool ParseDefaults(const std::string& value, std::array<bool, 9>& classValues, bool& filterActive) {
  if (value.size() != 10) return false;
  // "1100000001" shows classes 0 and 1, hides 2 to 8 and turns the filter on. Any character other
  // than '1' counts as false, so only the length can make a value unusable.
  for (size_t i = 0; i < 9; ++i) classValues[i] = value[i] == '1';
  filterActive = value[9] == '1';
  return true;
}

std::string FormatDefaults(const std::array<bool, 9>& classValues, bool filterActive) {
  std::string out;
  // The order must match ParseDefaults: the nine classes first, the on/off state last.
  for (bool v : classValues) out += v ? '1' : '0';
  out += filterActive ? '1' : '0';
  return out;
}

std::string GetStoredDefaults(const ApplicationSettings& settings) { return settings.colorClassDefaults; }

void SetStoredDefaults(ApplicationSettings& settings, const std::string& value) { settings.colorClassDefaults = value; }

void PostDataChanged(const void* window) { SKNotificationCenter::PostNotification(VTColorClassFilterDataChanged, window); }

int AddDataChangedObserver(const void* window, std::function<void()> observer) {
  return SKNotificationCenter::AddObserver(VTColorClassFilterDataChanged, window,
                                           [observer = std::move(observer)](const std::string&, const void*) {
                                             // Calling an empty std::function would throw, so a
                                             // missing observer is passed over when the
                                             // notification arrives.
                                             if (observer) observer();
                                           });
}

}  // namespace ColorClassFilter
