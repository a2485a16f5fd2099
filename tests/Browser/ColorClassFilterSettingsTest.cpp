/*
 * Checks that the filters' defaults survive the way from a stored string of digits into a settings
 * record and back, and that the settings group passed in is the one used. The first test writes to
 * the shared application settings, so it has to put them back at its end. The second queries a
 * record built by hand, with its filter on, off and absent. The last fills a private store with
 * values unlike the current ones, runs the filters and the custom sorts on it, and then checks
 * that the current store did not move. Records come from allocDefaultSettings and are handed to
 * releaseSettings by their unique_ptr.
 */
#include "Browser/ColorClassFilterSettings.h"
#include "Settings/PreferencesApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetSort.h"
#include "Browser/FiveStarRatingFilterSettings.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SettingsStore.h"
#include "SettingsStoreSupport.h"

namespace {

using Settings = ColorClassFilterSettings;

// Turns a record back into the stored format, nine class digits followed by the on/off digit, so a
// test can compare the whole record as one string.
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
    ColorClassFilter::SetStoredDefaults(GetApplicationSettings(), c.stored);
    // releaseSettings is the deleter, so the record goes back through its own release function,
    // also when an expectation fails.
    std::unique_ptr<Settings, void (*)(Settings*)> s(Settings::allocDefaultSettings(GetApplicationSettings()),
                                                     Settings::releaseSettings);
    EXPECT_EQ(Describe(*s), c.expected) << "stored " << c.stored;
  }
  // These are the application's current settings and outlive the test; left as the last case set
  // them, they would reach the tests that follow.
  ColorClassFilter::SetStoredDefaults(GetApplicationSettings(), kColorClassDefaultsAllShown);
}

TEST(ColorClassFilterSettings, BackingStoreQueriesWithTheFilterOnAndOff) {
  Settings s;
  // Class 0 alone is hidden, and the filter is on by default in a new record. That is enough to
  // make "all classes active" false.
  s.colorClassValues = {false, true, true, true, true, true, true, true, true};
  EXPECT_TRUE(Settings::backingStoreSettingsIsActive(&s));
  EXPECT_FALSE(Settings::backingStoreSettingsIsColorClassActive(&s, 0));
  EXPECT_FALSE(Settings::backingStoreSettingsIsColorClassActive(&s, -2));  // counted as 0
  EXPECT_TRUE(Settings::backingStoreSettingsIsColorClassActive(&s, 8));
  EXPECT_FALSE(Settings::backingStoreSettingsAreAllColorClassesActive(&s));

  // Off: the flag is still answered, yet everything counts as shown.
  s.filterActive = false;
  EXPECT_FALSE(Settings::backingStoreSettingsIsActive(&s));
  // The per-class query answers from the stored flag even with the filter off, so a caller that
  // wants to know what is visible must also ask whether the filter is active.
  EXPECT_FALSE(Settings::backingStoreSettingsIsColorClassActive(&s, 0));
  EXPECT_TRUE(Settings::backingStoreSettingsAreAllColorClassesActive(&s));

  // A null record reads as no filter: not active, with all classes shown. Releasing null is
  // allowed too.
  EXPECT_FALSE(Settings::backingStoreSettingsIsActive(nullptr));
  EXPECT_TRUE(Settings::backingStoreSettingsAreAllColorClassesActive(nullptr));
  Settings::releaseSettings(nullptr);
}

}  // namespace

namespace {

// The filters' stored defaults and the custom sorts of a sort type come from the
// group they are given, and the defaults are stored there; the current store keeps
// its values.
TEST(BrowserSettingsGroups, TheGroupGivenIsReadAndWrittenAndTheCurrentStoreStays) {
  sktest::OwnSettings scope;
  ApplicationSettings& current = GetApplicationSettings();
  ContactSheetSettings& currentSheet = GetContactSheetSettings();
  current.colorClassDefaults = kColorClassDefaultsAllShown;
  current.fiveStarDefaults = kFiveStarDefaultsAllShown;
  currentSheet.customSorts[2] = {"mine", "{filename}", "{iso}", false};
  SettingsStore own;
  // Only the last class is shown and the filter is on. The star string below works the same way
  // with six star values, 0 to 5, and the on/off digit: "0000011" shows five stars alone.
  own.application.colorClassDefaults = "0000000011";
  own.application.fiveStarDefaults = "0000011";
  own.contactSheet.customSorts[2] = {"theirs", "{tag}", "{colorclass}", true};

  std::unique_ptr<Settings, void (*)(Settings*)> colors(Settings::allocDefaultSettings(own.application),
                                                        Settings::releaseSettings);
  EXPECT_EQ(Describe(*colors), "0000000011");
  std::unique_ptr<FiveStarRatingFilterSettings, void (*)(FiveStarRatingFilterSettings*)> stars(
      FiveStarRatingFilterSettings::allocDefaultSettings(own.application),
      FiveStarRatingFilterSettings::releaseSettings);
  EXPECT_EQ(FiveStarRatingFilter::FormatDefaults(stars->starValues, stars->filterActive), "0000011");
  EXPECT_EQ(ColorClassFilter::GetStoredDefaults(own.application), "0000000011");
  EXPECT_EQ(FiveStarRatingFilter::GetStoredDefaults(own.application), "0000011");
  // New strings that differ from both stores' earlier values, so the checks below can tell a write
  // to this group from one that went elsewhere.
  ColorClassFilter::SetStoredDefaults(own.application, "1110111110");
  FiveStarRatingFilter::SetStoredDefaults(own.application, "0111101");
  EXPECT_EQ(own.application.colorClassDefaults, "1110111110");
  EXPECT_EQ(own.application.fiveStarDefaults, "0111101");

  ContactSheetSortOptions options;
  // The offset from kSortByFirstCustom is the index into customSorts, so + 2 selects the "theirs"
  // entry. Both this function and the grid's own method must take it from the group passed in, not
  // from "mine".
  SetCustomSortForType(own.contactSheet, options, kSortByFirstCustom + 2);
  EXPECT_EQ(options.primaryCustomSort, "{tag}");
  EXPECT_EQ(options.secondaryCustomSort, "{colorclass}");
  EXPECT_TRUE(options.secondaryCustomSortReversed);
  ContactSheetGridModel grid;
  grid.UseCustomSortOfType(own.contactSheet, kSortByFirstCustom + 2);
  EXPECT_EQ(grid.PrimaryCustomSort(), "{tag}");
  EXPECT_EQ(grid.SecondaryCustomSort(), "{colorclass}");
  EXPECT_TRUE(grid.SecondaryCustomSortReversed());

  // The current store was given its own values at the start; finding them unchanged shows that no
  // call above fell back to it.
  EXPECT_EQ(current.colorClassDefaults, kColorClassDefaultsAllShown);
  EXPECT_EQ(current.fiveStarDefaults, kFiveStarDefaultsAllShown);
  EXPECT_EQ(currentSheet.customSorts[2].primary, "{filename}");
}

}  // namespace
