/*
 * Checks the print settings on their way between the preferences store, the dialog values, XML
 * snapshots and the layouts a print run uses. Page margins are stored in inches while
 * PrintSettingsValues holds them in the shown unit, so loading and saving convert in opposite
 * directions. One table of keys and defaults, kPrintDefaults, backs the checks of the first save,
 * the archive copy and the settings table. Reads mostly pass a fallback that differs from the
 * expected value, so a key that was not written fails instead of passing by chance.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <vector>
#include <string>

#include "FeatureSettingsTableSupport.h"
#include "Foundation/XMLDocument.h"
#include "Print/PrintSettings.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SettingsStore.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

TEST(PrintSettings, CentimetresShowAndSaveBackInInches) {
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  prefs->SetBool("PrintSettingsUnitsAreInches", false);
  prefs->SetDouble("PrintSettingsMarginLeft", 1.0);
  PrintSettingsValues v;
  // The second argument says whether raw rendering is on; it affects the raw quality, not the
  // lengths checked here.
  LoadPrintSettings(prefs.get(), true, v);
  EXPECT_NEAR(v.marginLeft, 2.54, 1e-12);
  // Nothing was stored for this margin, so the default of 0.2 inches is converted as well: 0.2 *
  // 2.54 = 0.508.
  EXPECT_NEAR(v.thumbMarginH, 0.508, 1e-12);
  // Switching to inches and back must return the same length: 2.54 becomes 1.0 and then 2.54
  // again. A change of the unit flag alone would not show here, but the save below would then
  // store a wrong length.
  ChangePrintUnits(v, true);
  ChangePrintUnits(v, false);
  EXPECT_NEAR(v.marginLeft, 2.54, 1e-12);
  SavePrintSettings(prefs.get(), true, v);
  EXPECT_NEAR(prefs->GetDouble("PrintSettingsMarginLeft", 0), 1.0, 1e-12);
  EXPECT_NEAR(prefs->GetDouble("PrintContactSheetThumbMarginH", 0), 0.2, 1e-12);
}

TEST(PrintSettings, TheProofsPageComesFromTheMarginsAtPrintTime) {
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  for (const char* key : {"PrintSettingsMarginLeft", "PrintSettingsMarginTop", "PrintSettingsMarginRight",
                          "PrintSettingsMarginBottom"})
    prefs->SetDouble(key, 0.5);
  // Proofs must still get their page when the stored contact-sheet settings are unusable.
  prefs->SetInt("PrintContactSheetNumColumns", 30);  // no contact-sheet layout fits
  tProofsLayout proofs;
  FillProofsLayoutForPrint(prefs.get(), true, 576, 756, proofs);
  EXPECT_NEAR(proofs.pageRect.x, 0.5, 1e-12);
  EXPECT_NEAR(proofs.pageRect.y, 0.5, 1e-12);
  // The page is given in points, 72 to the inch: 576 / 72 = 8 and 756 / 72 = 10.5 inches. Half an
  // inch off each side leaves 7 by 9.5.
  EXPECT_NEAR(proofs.pageRect.width, 7, 1e-12);
  EXPECT_NEAR(proofs.pageRect.height, 9.5, 1e-12);
  EXPECT_EQ(proofs.footerTemplate, kPrintProofsFooterDefault);
  EXPECT_EQ(proofs.printerScalingOff, 0);
  EXPECT_EQ(proofs.resolution, 240);
}

TEST(PrintSettings, NumbersAreClampedOnSave) {
  struct Case {
    int64_t typed;
    int32_t resolution, firstPage;
  };
  // The limits are 10 to 600 for the resolution and 1 to 10000 for the first page. A negative
  // entry ends at the upper limit, not the lower, so -3 becomes 600 and 10000, while 0 becomes 10
  // and 1. The 5 is raised to 10 as a resolution but stands as a page number.
  const Case cases[] = {{5, 10, 5}, {900, 600, 900}, {-3, 600, 10000}, {0, 10, 1}, {20000, 600, 10000}};
  for (const Case& c : cases) {
    sktest::PrefsPtr prefs = sktest::StorePrefs();
    PrintSettingsValues v;
    v.resolution = c.typed;
    v.initialPage = c.typed;
    SavePrintSettings(prefs.get(), true, v);
    EXPECT_EQ(prefs->GetInt("PrintSettingsResolution", -1), c.resolution) << c.typed;
    EXPECT_EQ(prefs->GetInt("PrintSettingsInitialPageValue", -1), c.firstPage) << c.typed;
  }
}

TEST(PrintSettings, StoredIndexesOutOfRangeAreClamped) {
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  prefs->SetInt("PrintSettingsLastTab", 7);
  prefs->SetInt("PrintSettingsRenderSource", -2);
  prefs->SetInt("PrintContactSheetThumbTitleHeight", 99);
  prefs->SetInt("PrintContactSheetNumColumns", 0);
  prefs->SetInt("PrintContactSheetThumbOrientation", 5);
  prefs->SetInt("PrintSettingsRawQuality", 0);
  PrintSettingsValues v;
  // Loading clamps to the nearest limit, so -2 becomes 0 here, unlike the negative numbers typed
  // into the resolution and first page, which saving moves to the upper limit.
  LoadPrintSettings(prefs.get(), false, v);
  EXPECT_EQ(v.lastTab, 1);
  EXPECT_EQ(v.renderSource, 0);
  EXPECT_EQ(v.titleLines, kPrintMaxTitleLines);
  EXPECT_EQ(v.columns, 1);
  EXPECT_EQ(v.orientation, 2u);
  // The stored 0 is overridden for display because this load was told that raw rendering is off.
  EXPECT_EQ(v.rawQuality, 1) << "raw rendering off shows the preview choice";
  EXPECT_FALSE(v.rawQualityEnabled);
}

TEST(PrintSettings, AVanishedProfileIsForgotten) {
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  const std::string path = sktest::MakeTempDir("icc") + "/gone.icc";
  prefs->SetString("PrintSettingsICCItem", path);
  PrintSettingsValues v;
  LoadPrintSettings(prefs.get(), true, v);
  EXPECT_EQ(v.profilePath, "");
  // One byte of text is enough, since loading asks only that the file exists, not that it is a
  // profile. The path comes back without being stored again, so the first load left the key as it
  // was.
  sktest::WriteFile(path, "x");
  LoadPrintSettings(prefs.get(), true, v);
  EXPECT_EQ(v.profilePath, path);
}

// The "(none)" result keeps a missing element apart from one that is present but empty.
std::string Element(XMLDocument& doc, const char* name) {
  xmlNodePtr node = doc.FindChild(doc.GetRootElement(), name);
  return node ? XMLDocument::GetContent(node) : "(none)";
}

TEST(PrintSettings, SnapshotsAcrossUnits) {
  PrintSettingsValues cm;
  cm.unitsAreInches = false;
  cm.marginLeft = 2.54;
  cm.thumbMarginH = 0.5;
  XMLDocument doc;
  SavePrintSnapshot(cm, kPrintContactSheetSnapshot, doc);
  EXPECT_EQ(doc.GetNodeName(doc.GetRootElement()), "ContactSheetSettings");
  // Page margins go into the snapshot in inches, so 2.54 cm is written as 1. The thumbnail margin
  // below is written as shown, 0.5 in centimetres, and can be read correctly only together with
  // UnitsAreInches.
  EXPECT_EQ(Element(doc, "LeftMargin"), "1.000000");
  EXPECT_EQ(Element(doc, "ThumbMarginHorizontal"), "0.500000");
  EXPECT_EQ(Element(doc, "UnitsAreInches"), "0");

  PrintSettingsValues inches;
  LoadPrintSnapshot(doc, kPrintContactSheetSnapshot, inches);
  EXPECT_FALSE(inches.unitsAreInches);
  // Loading reverses both rules: the page margin is converted back to centimetres and the
  // thumbnail margin is taken as it is.
  EXPECT_NEAR(inches.marginLeft, 2.54, 1e-9);
  EXPECT_NEAR(inches.thumbMarginH, 0.5, 1e-9);
}

TEST(PrintSettings, SnapshotClampsAndMissingElements) {
  struct Case {
    const char* xml;
    int64_t resolution;
    const char* header;
    bool inches;
  };
  // Out-of-range resolutions are clamped to 10 and 600, and a missing one ends at 240. For the
  // units only the text 0 selects centimetres here; a missing element or the unreadable x gives
  // inches.
  const Case cases[] = {
      {"<ContactSheetSettings><Header>h</Header><PrintResolution>0</PrintResolution></ContactSheetSettings>", 10, "h",
       true},
      {"<ContactSheetSettings><PrintResolution>601</PrintResolution><UnitsAreInches>x</UnitsAreInches>"
       "</ContactSheetSettings>",
       600, "", true},
      {"<ContactSheetSettings><UnitsAreInches>0</UnitsAreInches></ContactSheetSettings>", 240, "", false},
  };
  for (const Case& c : cases) {
    XMLDocument doc;
    ASSERT_TRUE(doc.LoadFromString(c.xml));
    PrintSettingsValues v;
    // The last two cases have no Header element and still expect an empty header, so a missing
    // element replaces the old text instead of keeping it.
    v.csHeader = "before";
    LoadPrintSnapshot(doc, kPrintContactSheetSnapshot, v);
    EXPECT_EQ(v.resolution, c.resolution) << c.xml;
    EXPECT_EQ(v.csHeader, c.header) << c.xml;
    EXPECT_EQ(v.unitsAreInches, c.inches) << c.xml;
  }
}

TEST(PrintSettings, AProofsSnapshotOnTheContactSheetButtonChangesOnlySharedSettings) {
  PrintSettingsValues proofs;
  proofs.proofsHeader = "P";
  proofs.resolution = 300;
  proofs.marginTop = 0.75;
  XMLDocument doc;
  SavePrintSnapshot(proofs, kPrintProofsSnapshot, doc);
  EXPECT_EQ(doc.GetNodeName(doc.GetRootElement()), "ProofsSettings");

  PrintSettingsValues v;
  v.csHeader = "kept";
  v.proofsHeader = "kept too";
  // The root element is ProofsSettings, which does not match the requested kind, so only shared
  // values such as resolution and margins are taken. Without that distinction the missing
  // contact-sheet header would be emptied, as in the test above.
  LoadPrintSnapshot(doc, kPrintContactSheetSnapshot, v);
  EXPECT_EQ(v.csHeader, "kept");
  EXPECT_EQ(v.proofsHeader, "kept too");
  EXPECT_EQ(v.resolution, 300);
  EXPECT_NEAR(v.marginTop, 0.75, 1e-9);
  // The same document, now loaded as its own kind, also delivers the proofs header.
  LoadPrintSnapshot(doc, kPrintProofsSnapshot, v);
  EXPECT_EQ(v.proofsHeader, "P");
}

// Whether raw rendering is on is the given group's answer, either way, and asking
// changes nothing in the current store.
TEST(PrintSettings, RawRenderingIsTheAnswerOfTheGroupGiven) {
  // Remembered so that the last check can tell whether the current store was touched while
  // separate stores were being asked.
  const bool live = GetRawPreviewSettings().previewRawRenderingEnabled;
  for (const bool on : {true, false}) {
    SettingsStore own;
    own.rawPreview.previewRawRenderingEnabled = on;
    EXPECT_EQ(PrintRawRenderingEnabled(own.rawPreview), on);
  }
  EXPECT_EQ(GetRawPreviewSettings().previewRawRenderingEnabled, live);
}

TEST(PrintSettings, TheCopyFromAnEmptyStoreWritesEveryDefault) {
  sktest::PrefsPtr from = sktest::StorePrefs();
  sktest::PrefsPtr to = sktest::StorePrefs();
  // The lookup by name below finds the copy function only after it has been registered.
  InstallPrintSettingsPreferencesTransfer();
  PreferencesTransferFn transfer = FindSettingsTransfer("PrintSettings");
  ASSERT_EQ(transfer, PrintSettingsTable().transfer);
  // This is the one value set in the source, and it must not arrive: a profile path belongs to the
  // machine it was chosen on.
  from->SetString("PrintSettingsICCItem", "/some/profile.icc");
  transfer(from.get(), to.get());
  EXPECT_EQ(to->GetInt("PrintSettingsResolution", -1), 240);
  EXPECT_EQ(to->GetInt("PrintContactSheetNumRows", -1), 3);
  EXPECT_EQ(to->GetDouble("PrintContactSheetThumbMarginV", -1), 0.2);
  EXPECT_EQ(to->GetBool("PrintSettingsUnitsAreInches", false), true);
  EXPECT_EQ(to->GetString("PrintContactSheetFooter", "?"), "Page: {page}");
  EXPECT_EQ(to->GetString("PrintProofsFooter", "?"),
            "Taken {date} {time}, f{f}, {ss}\", ISO {iso}\nCaption: {caption}");
  EXPECT_EQ(to->GetString("PrintProofsWatermarkSettings", "?"), "");
  EXPECT_EQ(to->GetString("PrintSettingsICCItem", "unwritten"), "unwritten");
  // The raw quality is copied only while raw rendering is on, so the expected value follows the
  // current setting; -7 means the key was not written.
  EXPECT_EQ(to->GetInt("PrintSettingsRawQuality", -7), PrintRawRenderingEnabled(GetRawPreviewSettings()) ? 0 : -7);
}

TEST(PrintSettings, TheRawQualityTravelsOnlyWhileRawRenderingIsOn) {
  SettingsStore own;
  sktest::CurrentStore use(own);
  for (bool on : {false, true}) {
    // The copy reads this switch from the current store when it runs, so changing it between two
    // runs changes the outcome. The separate store installed above receives the change.
    GetRawPreviewSettings().previewRawRenderingEnabled = on;
    sktest::PrefsPtr from = sktest::StorePrefs();
    sktest::PrefsPtr to = sktest::StorePrefs();
    PrintSettingsTable().transfer(from.get(), to.get());
    EXPECT_EQ(to->GetInt("PrintSettingsRawQuality", -7), on ? 0 : -7);
  }
}

// Every print key with the value a first start stores for it.
struct PrintDefault {
  const char* key;
  char kind;  // b switch, i number, d length in inches, s text
  double number;
  const char* text;
};
// A new print key needs a row here, since the number of saved keys is compared with the number of
// rows. Lengths are in inches, whatever unit is shown.
const PrintDefault kPrintDefaults[] = {
    {"PrintSettingsUnitsAreInches", 'b', 1, nullptr},
    {"PrintSettingsLastTab", 'i', 0, nullptr},
    {"PrintSettingsPrinterScaling", 'b', 1, nullptr},
    {"PrintSettingsICCOutputOnly", 'b', 1, nullptr},
    {"PrintSettingsResolution", 'i', 240, nullptr},
    {"PrintSettingsInitialPageValue", 'i', 1, nullptr},
    {"PrintSettingsICCItem", 's', 0, ""},
    {"PrintSettingsMarginLeft", 'd', 0, nullptr},
    {"PrintSettingsMarginTop", 'd', 0, nullptr},
    {"PrintSettingsMarginRight", 'd', 0, nullptr},
    {"PrintSettingsMarginBottom", 'd', 0, nullptr},
    {"PrintSettingsRenderSource", 'i', 1, nullptr},
    {"PrintSettingsRawQuality", 'i', 0, nullptr},
    {"PrintContactSheetHeader", 's', 0, "{folder}"},
    {"PrintContactSheetFooter", 's', 0, "Page: {page}"},
    {"PrintContactSheetThumbTitle", 's', 0, "{filenamebase}"},
    {"PrintContactSheetThumbMarginH", 'd', 0.2, nullptr},
    {"PrintContactSheetThumbMarginV", 'd', 0.2, nullptr},
    {"PrintContactSheetThumbTitleHeight", 'i', 1, nullptr},
    {"PrintContactSheetNumRows", 'i', 3, nullptr},
    {"PrintContactSheetNumColumns", 'i', 3, nullptr},
    {"PrintContactSheetThumbOrientation", 'i', 0, nullptr},
    {"PrintContactSheetThumbBorders", 'b', 0, nullptr},
    {"PrintContactSheetThumbApplyCrop", 'b', 0, nullptr},
    {"PrintProofsHeader", 's', 0, "{folder}"},
    {"PrintProofsFooter", 's', 0, "Taken {date} {time}, f{f}, {ss}\", ISO {iso}\nCaption: {caption}"},
    {"PrintProofsBorder", 'b', 0, nullptr},
    {"PrintProofsApplyCrops", 'b', 0, nullptr},
    {"PrintProofsWatermark", 'b', 0, nullptr},
    {"PrintProofsWatermarkSettings", 's', 0, ""},
};

// Each key's value in `p` against the table; a missing key fails (the fallbacks
// are values no key holds).
void ExpectDefaults(CPreferences* p, const char* what, const char* skipped = nullptr) {
  for (const PrintDefault& d : kPrintDefaults) {
    SCOPED_TRACE(std::string(what) + ": " + d.key);
    if (skipped && std::string(d.key) == skipped) {
      EXPECT_EQ(p->GetString(d.key, "unwritten"), "unwritten");
      continue;
    }
    switch (d.kind) {
      // The fallback is the opposite of the expected switch, so a missing key cannot pass: a
      // default of 1 is read with the fallback false.
      case 'b': EXPECT_EQ(p->GetBool(d.key, d.number == 0), d.number != 0); break;
      case 'i': EXPECT_EQ(p->GetInt(d.key, -12345), static_cast<int32_t>(d.number)); break;
      // The comparison is exact, so a default length such as 0.2 must reach the store without
      // rounding from a unit conversion.
      case 'd': EXPECT_EQ(p->GetDouble(d.key, -1.5), d.number); break;
      case 's': EXPECT_EQ(p->GetString(d.key, "unwritten"), d.text); break;
    }
  }
}

size_t PrintKeysIn(CPreferences* p) {
  std::string xml;
  EXPECT_TRUE(p->SaveToXMLString(xml));
  size_t count = 0;
  // This relies on the saved XML using the keys as element names. Closing tags begin with "</" and
  // are not counted, so a key counts once.
  for (size_t at = xml.find("<Print"); at != std::string::npos; at = xml.find("<Print", at + 1)) ++count;
  return count;
}

TEST(PrintSettings, AFirstStartStoresEveryKeysDefault) {
  sktest::PrefsPtr empty = sktest::StorePrefs();
  PrintSettingsValues v;
  // Values other than the defaults are set first, to prove that loading from an empty store
  // overwrites them.
  v.resolution = 600;
  v.csHeader = "not a default";
  LoadPrintSettings(empty.get(), true, v);
  EXPECT_EQ(v.resolution, 240);
  EXPECT_EQ(v.csHeader, "{folder}");
  // The target starts as a new, empty preferences object, so the count below covers just what the
  // save wrote.
  sktest::PrefsPtr saved(CPreferences::CreateXMLPreferences());
  SavePrintSettings(saved.get(), true, v);
  ExpectDefaults(saved.get(), "saved after a load");
  EXPECT_EQ(PrintKeysIn(saved.get()), std::size(kPrintDefaults));

  // The archive copy from an empty store writes the same, but for this machine's
  // profile (and the raw quality only while raw rendering is on).
  const bool raw = PrintRawRenderingEnabled(GetRawPreviewSettings());
  sktest::PrefsPtr copied(CPreferences::CreateXMLPreferences());
  PrintSettingsTable().transfer(empty.get(), copied.get());
  if (raw) {
    ExpectDefaults(copied.get(), "archive copy", "PrintSettingsICCItem");
    // Of the 30 rows, 29 are copied while raw rendering is on, without the profile. With it off
    // the raw quality is left out too, which makes 28.
    EXPECT_EQ(PrintKeysIn(copied.get()), std::size(kPrintDefaults) - 1);
  } else {
    EXPECT_EQ(PrintKeysIn(copied.get()), std::size(kPrintDefaults) - 2);
  }

  // The print run reads the same defaults.
  tContactSheetLayout sheet;
  // The fields start with values other than the expected ones, so a field the fill leaves alone
  // fails its check.
  sheet.resolution = 300;
  sheet.initialPage = 9;
  sheet.renderSource = 0;
  sheet.rawQuality = 1;
  sheet.printerScalingOff = 1;
  FillContactSheetLayoutForPrint(empty.get(), true, sheet);
  EXPECT_EQ(sheet.headerTemplate, "{folder}");
  EXPECT_EQ(sheet.footerTemplate, "Page: {page}");
  EXPECT_EQ(sheet.thumbTitleTemplate, "{filenamebase}");
  EXPECT_EQ(sheet.resolution, 240.0);
  EXPECT_EQ(sheet.initialPage, 1);
  EXPECT_EQ(sheet.renderSource, 1u);
  EXPECT_EQ(sheet.rawQuality, 0u);
  // The layout holds the reverse of the stored switch: PrintSettingsPrinterScaling is 1 by
  // default, so scaling off is 0.
  EXPECT_EQ(sheet.printerScalingOff, 0);
}

}  // namespace

namespace {

// The table names every key with the kind and default a first start stores, and
// its copy carries the rows it marks (the chosen profile and, with raw rendering
// off, the raw quality stay behind).
TEST(PrintSettings, TheTableHoldsEveryKeyAndItsCopyCarriesTheTransferredRows) {
  std::vector<feature_settings_test::ExpectedRow> expected;
  for (const PrintDefault& d : kPrintDefaults) {
    const SettingKind kind = d.kind == 'b'   ? SettingKind::Bool
                             : d.kind == 'i' ? SettingKind::Int
                             : d.kind == 'd' ? SettingKind::Double
                                             : SettingKind::String;
    std::string text = d.text ? d.text : "";
    // The expected text follows std::to_string: a switch or number becomes "1" or "240", and a
    // length gets six decimals, so 0.2 becomes "0.200000".
    if (d.kind == 'b' || d.kind == 'i') text = std::to_string(static_cast<int32_t>(d.number));
    if (d.kind == 'd') text = std::to_string(d.number);
    // These two rows are expected without the transfer mark. The raw quality can still be copied
    // while raw rendering is on, by a condition outside the mark.
    const bool machineOrRaw =
        std::string(d.key) == "PrintSettingsICCItem" || std::string(d.key) == "PrintSettingsRawQuality";
    expected.push_back({d.key, kind, text, !machineOrRaw});
  }
  feature_settings_test::ExpectRows(PrintSettingsTable(), expected);

  {
    sktest::OwnSettings own;
    // Raw rendering is switched off so that the copy matches the marks exactly; with it on, the
    // raw quality would be copied although its row is unmarked.
    own.OwnStore().rawPreview.previewRawRenderingEnabled = false;
    feature_settings_test::ExpectTransferCopiesTheTransferredRows(PrintSettingsTable());
  }

  InstallPrintSettingsPreferencesTransfer();
  // The group check runs only for a matching step, so without this flag a missing registration
  // would pass unnoticed.
  bool found = false;
  for (const SettingsTransferStep& step : GetSettingsTransfers())
    if (step.table == &PrintSettingsTable()) {
      found = true;
      EXPECT_EQ(step.archiveGroup, kSettingsGroupPrint);
    }
  EXPECT_TRUE(found);
}

}  // namespace
