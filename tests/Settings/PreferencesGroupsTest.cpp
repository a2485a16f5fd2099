// The general group, the application keys and the native groups, loaded from and
// saved to both kinds of instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/ColorClasses.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/VTKeyValueDB.h"
#include "PrefsTestSupport.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using sktest::PrefsPtr;
using sktest::StorePrefs;

// Wraps the given elements in the root of a settings document, so a test can write just the keys
// it needs. The body is pasted in as it is and must already be escaped XML.
PrefsPtr Doc(const std::string& body) {
  return PrefsPtr(CPreferences::CreateFromXMLString("<SKPreferencesRoot>" + body + "</SKPreferencesRoot>"));
}

}  // namespace

TEST(PreferencesGroups, GeneralDefaultsOnAnEmptyStore) {
  PrefsPtr p = StorePrefs();
  // A colour that is not the default of class 3, so the check below passes only if the load really
  // sets the default.
  SetColorClassColor(0x01020304, 3);
  LoadGeneralPreferences(p.get());
  EXPECT_EQ(GetGeneralSettings().startupOperation, 3);
  EXPECT_EQ(GetGeneralSettings().mountCameraDisksOperation, 1);
  EXPECT_FALSE(GetGeneralSettings().synchColorClassAndUrgency);
  const uint32_t colors[8] = {0xFF0000FF, 0xFF000000, 0xFF7F0000, 0xFFFF0000,
                              0x00FF0000, 0x00FF00FF, 0x000000FF, 0x64640064};
  const char* labels[8] = {"Winner", "Winner alt", "Superior", "Superior alt",
                           "Typical", "Typical alt", "Extras", "Trash"};
  // Classes are numbered from 1 to 8 and the arrays start at 0, hence the c - 1.
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(GetColorClassColor(c), colors[c - 1]) << c;
    EXPECT_EQ(GetColorClassName(c), labels[c - 1]) << c;
  }
  EXPECT_EQ(GetLatitudeLongitudeFormat(), 1);
  EXPECT_EQ(GetDistanceUnits(), 1);
}

TEST(PreferencesGroups, GeneralRoundTripThroughAStoreAndADocument) {
  PrefsPtr p = StorePrefs();
  ASSERT_TRUE(p->SetInt("StartupOperation", 4));
  ASSERT_TRUE(p->SetInt("MountCameraDisksOperation", 0));
  ASSERT_TRUE(p->SetColor("ColorClass5Color", 0x11220033));
  ASSERT_TRUE(p->SetString("ColorClass2Label", ""));  // falls back to the built-in label
  ASSERT_TRUE(p->SetBool("SynchColorClassAndUrgency", true));
  // A negative format is kept as it is by load and save; there is no clamp to a valid range.
  ASSERT_TRUE(p->SetInt("LatitudeLongitudeFormat", -2));
  ASSERT_TRUE(p->SetInt("DistanceUnits", 3));
  LoadGeneralPreferences(p.get());
  EXPECT_EQ(GetGeneralSettings().startupOperation, 4);
  EXPECT_EQ(GetGeneralSettings().mountCameraDisksOperation, 0);
  EXPECT_EQ(GetColorClassColor(5), 0x11220033u);
  EXPECT_EQ(GetColorClassName(2), "Winner alt");
  EXPECT_TRUE(GetGeneralSettings().synchColorClassAndUrgency);
  EXPECT_EQ(GetLatitudeLongitudeFormat(), -2);

  // Saves into the instance it was loaded from, so the empty label stored above is replaced by the
  // built-in one that the load put in its place.
  SaveGeneralPreferences(p.get());
  EXPECT_EQ(p->GetString("ColorClass2Label", "?"), "Winner alt");
  EXPECT_EQ(p->GetInt("LatitudeLongitudeFormat", 0), -2);

  // Into a settings document and back: all 21 keys, in order.
  PrefsPtr doc(CPreferences::CreateXMLPreferences());
  SaveGeneralPreferences(doc.get());
  std::vector<std::string> keys;
  doc->FindKeysEndingWith("", keys);
  // Two operations, a colour and a label for each of eight classes, and three last keys: 2 + 16 +
  // 3 = 21. A new key in the group changes this count and perhaps the positions checked below.
  ASSERT_EQ(keys.size(), 21u);
  EXPECT_EQ(keys.front(), "StartupOperation");
  EXPECT_EQ(keys[2], "ColorClass1Color");
  EXPECT_EQ(keys[3], "ColorClass1Label");
  EXPECT_EQ(keys.back(), "DistanceUnits");
  std::string xml;
  ASSERT_TRUE(doc->SaveToXMLString(xml));

  // Clears the settings and the colour of class 5, so the values found after the next load must
  // have come from the XML text.
  GetGeneralSettings() = GeneralSettings{};
  SetColorClassColor(0, 5);
  // The temporary instance lives until the end of this full expression, so it is still there while
  // the load reads from it.
  LoadGeneralPreferences(PrefsPtr(CPreferences::CreateFromXMLString(xml)).get());
  EXPECT_EQ(GetGeneralSettings().startupOperation, 4);
  EXPECT_EQ(GetColorClassColor(5), 0x11220033u);
  EXPECT_TRUE(GetGeneralSettings().synchColorClassAndUrgency);
}

TEST(PreferencesGroups, GeneralImportOfAPartialArchive) {
  PrefsPtr fixture(CPreferences::CreateFromXMLString(sktest::ReadFile(sktest::FixturePath("prefs/general.xml"))));
  // Has to hold before the load, which is given the raw pointer.
  ASSERT_TRUE(fixture);
  // Set to something other than the default, to tell a default taken by the load from a colour
  // that was merely left alone.
  SetColorClassColor(0x01010101, 3);
  LoadGeneralPreferences(fixture.get());
  EXPECT_EQ(GetGeneralSettings().startupOperation, 4);
  EXPECT_EQ(GetGeneralSettings().mountCameraDisksOperation, -1);
  // Missing from the archive: the getter's default, not what was there before.
  EXPECT_EQ(GetColorClassColor(3), 0xFF7F0000u);
  EXPECT_EQ(GetColorClassColor(1), 0x800200FFu);
  EXPECT_EQ(GetColorClassName(1), "Best & final");
  EXPECT_EQ(GetColorClassColor(2), 0x00FF0000u);  // kept as a plain integer
  EXPECT_EQ(GetColorClassName(2), "Winner alt");
  EXPECT_EQ(GetLatitudeLongitudeFormat(), 2);
}

TEST(PreferencesGroups, ApplicationKeysDefaultsAndRules) {
  // The groups this case loads are a store's of its own.
  SettingsStore own;
  // Declared after the store it makes current, so it is destroyed first and the store does not go
  // away while still in use here.
  sktest::CurrentStore use(own);
  PrefsPtr p = StorePrefs();
  LoadApplicationPreferences(p.get());
  // A reference, not a copy: the checks further down see the results of later loads through it. It
  // is taken after the store was switched, so it belongs to the store of this case.
  const ApplicationSettings& s = GetApplicationSettings();
  EXPECT_EQ(s.defaultIccProfile, "2");
  EXPECT_EQ(s.uploadStallWarningTimeout, 60);
  EXPECT_EQ(s.cropConstrainedWidth, 10.0);
  EXPECT_EQ(s.cropConstrainedHeight, 8.0);
  EXPECT_EQ(s.shieldCropOpacity, 0.5);
  EXPECT_EQ(s.colorClassDefaults, "1111111111");
  EXPECT_EQ(s.convertIPTCInputEncoding, "MACROMAN");

  SaveApplicationPreferences(p.get());
  EXPECT_EQ(p->GetString("DefaultIccProfile", ""), "2");
  EXPECT_EQ(p->GetString("ConvertIPTCOutputEncoding", ""), "UTF-8");
  // The older key is read but not written by the save. Getting the passed default back proves that
  // it is absent, not just empty.
  EXPECT_EQ(p->GetString("HTMLUserTemplatesPath", "never written"), "never written");

  // The older templates key fills an empty one and is saved under the new name.
  ASSERT_TRUE(p->SetString("ExporterTemplatesPath", ""));
  ASSERT_TRUE(p->SetString("HTMLUserTemplatesPath", "/old/templates"));
  // Stored as an integer although the setting is a double; the load must still give 16.0.
  ASSERT_TRUE(p->SetInt("CropConstrainedWidth", 16));
  ASSERT_TRUE(p->SetStringArray("QWCustomRecentLookups", {"a", "b"}));
  // Once the IPTC group has loaded, the conversion encodings follow its defaults.
  ASSERT_TRUE(p->SetString("DefaultIPTCReadEncoding", "ISO-8859-1"));
  // Must run before the application keys are loaded, because they take the conversion encodings
  // from this group's settings. That is how the input encoding changes from MACROMAN to
  // ISO-8859-1.
  LoadIPTCXMPPreferences(p.get());
  LoadApplicationPreferences(p.get());
  // The checks read the settings after this second load, so repeating it must not undo the
  // templates fallback or the encodings.
  LoadApplicationPreferences(p.get());
  EXPECT_EQ(s.exporterTemplatesPath, "/old/templates");
  EXPECT_EQ(s.cropConstrainedWidth, 16.0);
  EXPECT_EQ(s.qwCustomRecentLookups, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.convertIPTCInputEncoding, "ISO-8859-1");
  EXPECT_EQ(s.convertIPTCOutputEncoding, "UTF-8");
  SaveApplicationPreferences(p.get());
  EXPECT_EQ(p->GetString("ExporterTemplatesPath", ""), "/old/templates");
}

TEST(PreferencesGroups, NewsAgencyFeaturesNeedTheirDatabase) {
  PrefsPtr p = StorePrefs();
  const std::string dbFile = sktest::MakeTempDir("qw") + "/qw.db";
  // A single byte is enough, since the load only has to find the file at this path, not a usable
  // database.
  sktest::WriteFile(dbFile, "x");
  ASSERT_TRUE(p->SetBool("QWCustomFeaturesEnabled", true));
  ASSERT_TRUE(p->SetString("QWCustomDataPath", dbFile));
  LoadApplicationPreferences(p.get());
  EXPECT_TRUE(GetApplicationSettings().qwCustomFeaturesEnabled);
  EXPECT_EQ(GetApplicationSettings().qwCustomDataPath, dbFile);

  // With the file gone, the next load turns the feature off and clears the path, but only in the
  // settings; the stored keys still hold the old values.
  std::remove(dbFile.c_str());
  LoadApplicationPreferences(p.get());
  EXPECT_FALSE(GetApplicationSettings().qwCustomFeaturesEnabled);
  EXPECT_EQ(GetApplicationSettings().qwCustomDataPath, "");
  EXPECT_TRUE(p->GetBool("QWCustomFeaturesEnabled", false));  // until the next save
  SaveApplicationPreferences(p.get());
  // Read with true as default, so only a false that was really written passes.
  EXPECT_FALSE(p->GetBool("QWCustomFeaturesEnabled", true));
  EXPECT_EQ(p->GetString("QWCustomDataPath", "?"), "");

  // The save above left an empty path behind, so this turns the feature on with no database named
  // at all.
  ASSERT_TRUE(p->SetBool("QWCustomFeaturesEnabled", true));
  LoadApplicationPreferences(p.get());
  EXPECT_TRUE(GetApplicationSettings().qwCustomFeaturesEnabled);  // an empty path is no missing file
}

TEST(PreferencesGroups, NativeGroups) {
  // An equal version counts as reached.
  EXPECT_TRUE(IsVersionAtLeast(10, 4, 6, 10, 4, 6));
  EXPECT_FALSE(IsVersionAtLeast(10, 4, 5, 10, 4, 6));
  // The parts are compared from the left: 5 against 4 decides, although the last part, 0, is below
  // 6.
  EXPECT_TRUE(IsVersionAtLeast(10, 5, 0, 10, 4, 6));
  EXPECT_FALSE(IsVersionAtLeast(9, 9, 9, 10, 0, 0));
  EXPECT_TRUE(IsSystemVersionAtLeast(10, 4, 6));
  // The system check is expected to say yes even for this triple, so its answer does not depend on
  // a real version number.
  EXPECT_TRUE(IsSystemVersionAtLeast(255, 255, 255));

  PrefsPtr p = StorePrefs();
  ASSERT_TRUE(p->SetBool("PreviewRawRenderingEnabled", false));
  ASSERT_TRUE(p->SetBool("PreviewRawOnlyInHighQuality", true));
  CPreferences::LoadRawPreviewPrefs(p.get());
  EXPECT_FALSE(GetRawPreviewSettings().previewRawRenderingEnabled);
  // This key was not stored, so the load gives its default of false, unaffected by the similar key
  // that was set to true.
  EXPECT_FALSE(GetRawPreviewSettings().previewRawPlusJpegInHighQuality);
  EXPECT_TRUE(GetRawPreviewSettings().previewRawOnlyInHighQuality);

  // Colours missing from an archive keep their current values.
  FavoritesNavigatorSettings& f = GetFavoritesNavigatorSettings();
  // Checked before this case loads the group, so it holds only while nothing earlier in the same
  // process has changed the colour in the current store.
  EXPECT_EQ(f.selectionColor, 0xF5FF00B5u);
  // The change goes through the reference straight into the live settings. The document below does
  // not name this colour, so the value must survive the load and then turn up in the saved
  // document.
  f.editTextColor = 0x12340056;
  PrefsPtr doc = Doc("<FavoritesNavigatorDefaultNavigatorSort>2</FavoritesNavigatorDefaultNavigatorSort>");
  LoadFavoritesNavigatorPreferences(doc.get());
  EXPECT_EQ(f.editTextColor, 0x12340056u);
  EXPECT_EQ(f.defaultNavigatorSort, 2);
  PrefsPtr out(CPreferences::CreateXMLPreferences());
  SaveFavoritesNavigatorPreferences(out.get());
  EXPECT_EQ(out->GetColor("FavoritesNavigatorEditTextColor", 0), 0x12340056u);
}
