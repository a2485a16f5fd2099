#include "Browser/ColorClassFilterSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Settings = ColorClassFilterSettings;

std::string Describe(const Settings& s) { return ColorClassFilter::FormatDefaults(s.colorClassValues, s.filterActive); }

TEST(ColorClassFilterSettings, RecordTakesTheStoredDefaults) {
  struct Case {
    const char* stored;
    const char* expected;  // nine classes and the on/off state
  };
  const Case cases[] = {
      {"1111111111", "1111111111"},
      {"1111111110", "1111111110"},  // all shown, filter off
      {"1110111111", "1110111111"},
      {"0000000000", "0000000000"},
      {"1x1x1x1x1x", "1010101010"},  // anything but '1' counts as off
      {"", "1111111111"},            // wrong lengths: all shown, on
      {"111111111", "1111111111"},
      {"11111111100", "1111111111"},
  };
  for (const Case& c : cases) {
    ColorClassFilter::SetStoredDefaults(c.stored);
    std::unique_ptr<Settings, void (*)(Settings*)> s(Settings::allocDefaultSettings(), Settings::releaseSettings);
    EXPECT_EQ(Describe(*s), c.expected) << "stored " << c.stored;
  }
  ColorClassFilter::SetStoredDefaults(kColorClassDefaultsAllShown);
}

TEST(ColorClassFilterSettings, BackingStoreQueriesWithTheFilterOnAndOff) {
  Settings s;
  s.colorClassValues = {false, true, true, true, true, true, true, true, true};
  EXPECT_TRUE(Settings::backingStoreSettingsIsActive(&s));
  EXPECT_FALSE(Settings::backingStoreSettingsIsColorClassActive(&s, 0));
  EXPECT_FALSE(Settings::backingStoreSettingsIsColorClassActive(&s, -2));  // counted as 0
  EXPECT_TRUE(Settings::backingStoreSettingsIsColorClassActive(&s, 8));
  EXPECT_FALSE(Settings::backingStoreSettingsAreAllColorClassesActive(&s));

  // Off: the flag is still answered, yet everything counts as shown.
  s.filterActive = false;
  EXPECT_FALSE(Settings::backingStoreSettingsIsActive(&s));
  EXPECT_FALSE(Settings::backingStoreSettingsIsColorClassActive(&s, 0));
  EXPECT_TRUE(Settings::backingStoreSettingsAreAllColorClassesActive(&s));

  EXPECT_FALSE(Settings::backingStoreSettingsIsActive(nullptr));
  EXPECT_TRUE(Settings::backingStoreSettingsAreAllColorClassesActive(nullptr));
  Settings::releaseSettings(nullptr);
}

}  // namespace
