/*
 * Checks how the star rating filter is stored, asked and announced. The stored form is seven
 * characters, one for each rating from 0 to 5 and a last one for the on/off switch; ParseDefaults
 * reads it and FormatDefaults writes it. A settings record is filled from that string when it is
 * allocated, and the static queries then answer from the record, or with "nothing filtered" when
 * it is null. The last test covers the change notification, which is addressed by window.
 */
#include "Browser/FiveStarRatingFilterSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Settings/PreferencesApplication.h"
#include "Settings/SKNotificationCenter.h"

namespace {

using Settings = FiveStarRatingFilterSettings;

// Turns a record back into its stored form, so one string comparison covers all six ratings and
// the switch.
std::string Describe(const Settings& s) { return FiveStarRatingFilter::FormatDefaults(s.starValues, s.filterActive); }

TEST(FiveStarRatingFilterSettings, RecordTakesTheStoredDefaults) {
  struct Case {
    const char* stored;
    const char* expected;  // six choices and the on/off state
  };
  const Case cases[] = {
      {"1111111", "1111111"}, {"0111101", "0111101"}, {"1111110", "1111110"}, {"0000000", "0000000"},
      {"1x1x1x1", "1010101"},  // anything but '1' counts as off
      {"", "1111111"},         {"111111", "1111111"}, {"00000000", "1111111"},  // wrong lengths: all shown, on
  };
  for (const Case& c : cases) {
    FiveStarRatingFilter::SetStoredDefaults(GetApplicationSettings(), c.stored);
    // The record is handed back through releaseSettings, so the pointer carries that function as
    // its deleter.
    std::unique_ptr<Settings, void (*)(Settings*)> s(Settings::allocDefaultSettings(GetApplicationSettings()),
                                                     Settings::releaseSettings);
    EXPECT_EQ(Describe(*s), c.expected) << "stored " << c.stored;
  }
}

TEST(FiveStarRatingFilterSettings, QueriesClampAndFollowTheSwitch) {
  Settings s(GetApplicationSettings());
  s.filterActive = true;
  // Index is the number of stars: only unrated items are hidden here.
  s.starValues = {false, true, true, true, true, true};
  EXPECT_TRUE(Settings::backingStoreSettingsIsActive(&s));
  EXPECT_FALSE(Settings::backingStoreSettingsIsRatingActive(&s, 0));
  EXPECT_FALSE(Settings::backingStoreSettingsIsRatingActive(&s, -3));  // counted as 0
  EXPECT_TRUE(Settings::backingStoreSettingsIsRatingActive(&s, 5));
  EXPECT_FALSE(Settings::backingStoreSettingsAreAllRatingsActive(&s));

  // Now only five stars are hidden, so the false for 99 can come only from clamping to 5.
  s.starValues = {true, true, true, true, true, false};
  EXPECT_FALSE(Settings::backingStoreSettingsIsRatingActive(&s, 99));  // counted as 5

  // Off: all count as shown for the grid, but the stored choice is still answered.
  s.filterActive = false;
  EXPECT_FALSE(Settings::backingStoreSettingsIsActive(&s));
  EXPECT_TRUE(Settings::backingStoreSettingsAreAllRatingsActive(&s));
  // A caller that asks about a single rating gets the stored choice even with the filter off, so
  // it has to check backingStoreSettingsIsActive as well.
  EXPECT_FALSE(Settings::backingStoreSettingsIsRatingActive(&s, 5));

  s.filterActive = true;
  s.starValues.fill(true);
  EXPECT_TRUE(Settings::backingStoreSettingsAreAllRatingsActive(&s));

  // A missing record filters nothing.
  EXPECT_FALSE(Settings::backingStoreSettingsIsActive(nullptr));
  EXPECT_TRUE(Settings::backingStoreSettingsIsRatingActive(nullptr, 2));
  EXPECT_TRUE(Settings::backingStoreSettingsAreAllRatingsActive(nullptr));
  // Releasing a null record has to be harmless.
  Settings::releaseSettings(nullptr);
}

TEST(FiveStarRatingFilterSettings, ParseRejectsWrongLengthsAndLeavesOutputs) {
  std::array<bool, 6> values{false, false, true, false, false, false};
  bool active = false;
  // Eight characters are refused. The string is all ones while the outputs start mostly false, so
  // even a partial write would show in the next check.
  EXPECT_FALSE(FiveStarRatingFilter::ParseDefaults("11111111", values, active));
  EXPECT_EQ(FiveStarRatingFilter::FormatDefaults(values, active), "0010000");
  EXPECT_TRUE(FiveStarRatingFilter::ParseDefaults("0111101", values, active));
  EXPECT_EQ(FiveStarRatingFilter::FormatDefaults(values, active), "0111101");
}

TEST(FiveStarRatingFilterSettings, ChangeReachesOnlyTheObserversOfItsWindow) {
  // Only the addresses of these two variables matter; they stand for two windows.
  int windowA = 0, windowB = 0;
  std::vector<std::string> heard;
  const int a = FiveStarRatingFilter::AddDataChangedObserver(&windowA, [&] { heard.push_back("A"); });
  const int b = FiveStarRatingFilter::AddDataChangedObserver(&windowB, [&] { heard.push_back("B"); });
  // A null window means changes in any window are heard.
  const int any = FiveStarRatingFilter::AddDataChangedObserver(nullptr, [&] { heard.push_back("any"); });
  int plain = 0;
  const int p = SKNotificationCenter::AddObserver(VTFiveStarRatingFilterDataChanged, [&](const std::string&) { ++plain; });

  // Reaches the observer of window A and the one for any window, but not B, in the order in which
  // they were added.
  FiveStarRatingFilter::PostDataChanged(&windowA);
  EXPECT_EQ(heard, (std::vector<std::string>{"A", "any"}));
  heard.clear();
  FiveStarRatingFilter::PostDataChanged(&windowB);
  EXPECT_EQ(heard, (std::vector<std::string>{"B", "any"}));
  // An ordinary observer of the same notification hears both posts, as it does not look at the
  // window.
  EXPECT_EQ(plain, 2);

  SKNotificationCenter::RemoveObserver(a);
  SKNotificationCenter::RemoveObserver(b);
  SKNotificationCenter::RemoveObserver(any);
  SKNotificationCenter::RemoveObserver(p);
  heard.clear();
  FiveStarRatingFilter::PostDataChanged(&windowA);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
