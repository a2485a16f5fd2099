/*
 * Checks that the settings of three GPS windows pass through the preference store intact, and that
 * a GPS position survives a trip through XML text. One key table drives the transfer test: its
 * values go into a source store, the installed transfers copy them, and the copy is read back with
 * defaults that differ from the expected values. The row tables are then compared with literal
 * expectations, and the load and save functions run against a store that starts empty. The
 * snapshot test uses the German locale fixture, so a decimal comma in the written XML would show.
 */
#include "GPS/GPSDialogSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTransferSteps.h"
#include "FeatureSettingsTableSupport.h"
#include "tests/support/GermanLocale.h"

namespace {

using Prefs = std::unique_ptr<CPreferences>;
Prefs Empty() { return Prefs(CPreferences::CreateXMLPreferences()); }

// Every key of the three windows: written value, and the default an empty store gives.
struct Key {
  const char* key;
  enum { kInt, kBool, kString } type;
  // A bool row reads both numbers as zero or not zero. A string row leaves them unused, since its
  // default is checked as the empty string.
  int value, fallback;
  const char* text;
};
// In the int and bool rows the value differs from the fallback, so a transfer that wrote the
// default instead of copying would fail the test.
const Key kKeys[] = {
    {"SetGPSCoordinatesFormatCombo", Key::kInt, 2, 1, nullptr},
    {"SetGPSCoordinatesSyncMap", Key::kBool, 0, 1, nullptr},
    {"SetGPSCoordinatesSyncGPS", Key::kBool, 0, 1, nullptr},
    {"SetGPSCoordinatesMapAddress", Key::kString, 0, 0, "Main St"},
    {"SetGPSFormatCombo", Key::kInt, 0, 1, nullptr},
    {"SetGPSMapAddress", Key::kString, 0, 0, "O'Hare"},
    {"ImportGPSPlotGranularity", Key::kInt, 6, 0, nullptr},
    {"ImportGPSCoordinatesDaysDelta", Key::kInt, -2, 0, nullptr},
    {"ImportGPSCoordinatesHoursDelta", Key::kInt, -8, 0, nullptr},
    {"ImportGPSCoordinatesMinutesDelta", Key::kInt, 3, 0, nullptr},
    {"ImportGPSCoordinatesSecondsDelta", Key::kInt, -59, 0, nullptr},
    {"ImportGPSCoordinatesMatchRange", Key::kInt, 60, 5, nullptr},
    {"ImportGPSCoordinatesOverwriteExisting", Key::kBool, 1, 0, nullptr},
    {"ImportGPSCoordinatesAllowGapMatches", Key::kBool, 0, 1, nullptr},
};

void RunInstalledTransfers(CPreferences* from, CPreferences* to) {
  for (const char* t : {"SetGPSCoordinatesSettings", "SetGPSHomeSettings", "ImportGPSCoordinatesSettings"}) {
    PreferencesTransferFn fn = FindSettingsTransfer(t);
    // ASSERT returns only from the function it stands in, so a missing transfer ends this helper
    // and the calling test goes on to its own checks.
    ASSERT_NE(fn, nullptr) << t;
    fn(from, to);
  }
}

TEST(GPSDialogSettingsTest, TheInstalledTransfersCopyEveryKeyOrItsDefault) {
  // The transfers are installed before RunInstalledTransfers looks them up by name.
  InstallGPSPreferencesTransfers();
  Prefs source = Empty(), copy = Empty(), defaults = Empty(), empty = Empty();
  for (const Key& k : kKeys) {
    if (k.type == Key::kInt) source->SetInt(k.key, k.value);
    else if (k.type == Key::kBool) source->SetBool(k.key, k.value != 0);
    else source->SetString(k.key, k.text);
  }
  RunInstalledTransfers(source.get(), copy.get());
  // Copying from an empty store shows that a transfer writes the default itself, not just skips a
  // key it cannot find.
  RunInstalledTransfers(empty.get(), defaults.get());
  for (const Key& k : kKeys) {
    if (k.type == Key::kString) {
      EXPECT_EQ(copy->GetString(k.key, "<none>"), k.text) << k.key;
      EXPECT_EQ(defaults->GetString(k.key, "<none>"), "") << k.key;
    } else if (k.type == Key::kBool) {
      // Read back with the opposite default, so a missing key shows.
      EXPECT_EQ(copy->GetBool(k.key, k.value == 0), k.value != 0) << k.key;
      // For SetGPSCoordinatesSyncMap the fallback is 1, so it is read with default false and
      // passes only if true was stored.
      EXPECT_EQ(defaults->GetBool(k.key, k.fallback == 0), k.fallback != 0) << k.key;
    } else {
      // No row has -99 as value or fallback, so getting it back means the key was not written.
      EXPECT_EQ(copy->GetInt(k.key, -99), k.value) << k.key;
      EXPECT_EQ(defaults->GetInt(k.key, -99), k.fallback) << k.key;
    }
  }
  // Nothing to read from or write to: nothing happens.
  SetGPSHomeSettingsTable().transfer(nullptr, copy.get());
  ImportGPSCoordinatesSettingsTable().transfer(source.get(), nullptr);
}

TEST(GPSDialogSettingsTest, TheTablesRowsAreTheKeysKindsAndDefaultsTheWindowsStored) {
  using feature_settings_test::ExpectedRow;
  const SettingKind kInt = SettingKind::Int, kBool = SettingKind::Bool, kString = SettingKind::String;
  // These literals repeat the keys and fallbacks of kKeys with the defaults as text, a true bool
  // being "1". A changed default has to be changed in both places.
  const std::pair<const SettingsTable*, std::vector<ExpectedRow>> tables[] = {
      {&SetGPSCoordinatesSettingsTable(),
       {{"SetGPSCoordinatesFormatCombo", kInt, "1", true},
        {"SetGPSCoordinatesSyncMap", kBool, "1", true},
        {"SetGPSCoordinatesSyncGPS", kBool, "1", true},
        {"SetGPSCoordinatesMapAddress", kString, "", true}}},
      {&SetGPSHomeSettingsTable(), {{"SetGPSFormatCombo", kInt, "1", true}, {"SetGPSMapAddress", kString, "", true}}},
      {&ImportGPSCoordinatesSettingsTable(),
       {{"ImportGPSPlotGranularity", kInt, "0", true},
        {"ImportGPSCoordinatesDaysDelta", kInt, "0", true},
        {"ImportGPSCoordinatesHoursDelta", kInt, "0", true},
        {"ImportGPSCoordinatesMinutesDelta", kInt, "0", true},
        {"ImportGPSCoordinatesSecondsDelta", kInt, "0", true},
        {"ImportGPSCoordinatesMatchRange", kInt, "5", true},
        {"ImportGPSCoordinatesOverwriteExisting", kBool, "0", true},
        {"ImportGPSCoordinatesAllowGapMatches", kBool, "1", true}}},
  };
  for (const auto& [table, rows] : tables) {
    feature_settings_test::ExpectRows(*table, rows);
    feature_settings_test::ExpectTransferCopiesTheTransferredRows(*table);
  }
}

// The windows load what they saved; a window whose map never loaded leaves the
// stored address as it was, and writes it when the map gave one.
TEST(GPSDialogSettingsTest, TheWindowsSaveAndLoadThroughTheRowsAndKeepTheAddressWithoutAMap) {
  Prefs p = Empty();
  // The false says no map was loaded, so "ignored" must not reach the store, while the format and
  // the two flags must.
  SaveSetGPSCoordinatesSettings({3, false, false, "ignored"}, false, p.get());
  SetGPSCoordinatesSettings coordinates = LoadSetGPSCoordinatesSettings(p.get());
  EXPECT_EQ(coordinates.format, 3);
  EXPECT_FALSE(coordinates.syncMap);
  EXPECT_FALSE(coordinates.syncGPS);
  EXPECT_EQ(p->GetString("SetGPSCoordinatesMapAddress", "<none>"), "<none>");
  SaveSetGPSCoordinatesSettings({3, false, false, "Main St"}, true, p.get());
  EXPECT_EQ(LoadSetGPSCoordinatesSettings(p.get()).mapAddress, "Main St");

  SaveSetGPSHomeSettings({2, "O'Hare"}, true, p.get());
  // The second save changes the format from 2 to 0 but has no map, so the address of the first
  // save has to remain.
  SaveSetGPSHomeSettings({0, "elsewhere"}, false, p.get());
  const SetGPSHomeSettings home = LoadSetGPSHomeSettings(p.get());
  EXPECT_EQ(home.format, 0);
  EXPECT_EQ(home.mapAddress, "O'Hare");

  // Fields not set here keep the struct's own defaults; overwriteExisting is one of them and is
  // expected back as false.
  ImportGPSCoordinatesSettings import;
  import.plotGranularity = 4;
  import.hoursDelta = -8;
  import.matchRange = 60;
  import.allowGapMatches = false;
  SaveImportGPSCoordinatesSettings(import, p.get());
  const ImportGPSCoordinatesSettings back = LoadImportGPSCoordinatesSettings(p.get());
  EXPECT_EQ(back.plotGranularity, 4);
  EXPECT_EQ(back.hoursDelta, -8);
  EXPECT_EQ(back.matchRange, 60);
  EXPECT_FALSE(back.allowGapMatches);
  EXPECT_FALSE(back.overwriteExisting);
}

class GPSPositionSnapshotTest : public GermanLocaleTest {};

TEST_F(GPSPositionSnapshotTest, RoundTripsInTheCLocaleAndRefusesForeignRoots) {
  XMLDocument written;
  ASSERT_TRUE(written.NewDocument());
  ASSERT_TRUE(WriteGPSPositionSnapshot(written, -33.8688, 151.2093));
  std::string text;
  ASSERT_TRUE(written.SaveToString(text));
  // Numbers are written with a point and six decimals, so -33.8688 becomes -33.868800 whatever the
  // locale.
  EXPECT_NE(text.find("<latitude>-33.868800</latitude>"), std::string::npos) << text;
  EXPECT_NE(text.find("<longitude>151.209300</longitude>"), std::string::npos) << text;

  struct Case {
    // Null stands for the text written above, which makes the first case the round trip.
    const char* xml;
    bool read;
    double lat, lon;
  } cases[] = {
      {nullptr, true, -33.8688, 151.2093},
      {"<GPSCoordinate><latitude>12.5</latitude></GPSCoordinate>", true, 12.5, 0},
      {"<GPSCoordinate><latitude>abc</latitude><longitude>-45.25</longitude></GPSCoordinate>", true, 0, -45.25},
      {"<Settings><latitude>1</latitude><longitude>2</longitude></Settings>", false, 7, 7},
  };
  for (const Case& c : cases) {
    XMLDocument doc;
    ASSERT_TRUE(doc.LoadFromString(c.xml ? c.xml : text));
    // Both start at 7 to tell "set to 0" from "left alone": a missing or unreadable number gives
    // 0, while a foreign root returns false and leaves the 7s.
    double lat = 7, lon = 7;
    EXPECT_EQ(ReadGPSPositionSnapshot(doc, &lat, &lon), c.read) << (c.xml ? c.xml : "written");
    EXPECT_DOUBLE_EQ(lat, c.lat);
    EXPECT_DOUBLE_EQ(lon, c.lon);
  }
}

}  // namespace
