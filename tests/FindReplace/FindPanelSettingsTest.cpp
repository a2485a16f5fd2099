// The find settings from an empty store, the field sets of the panels with custom
// fields, their two settings transfers and their snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FindReplace/FindMatching.h"
#include "FindReplace/FindPanelSettings.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFind.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTables.h"
#include "tests/support/FeatureSettingsTableSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using Prefs = std::unique_ptr<CPreferences>;
// A new preferences object without stored values, owned by the caller through the smart pointer.
Prefs Empty() { return Prefs(CPreferences::CreateXMLPreferences()); }

// The whole field table in its own order, read up to the empty string that ends it. It is what an
// unset or empty field set is expected to load as.
std::vector<std::string> All() {
  std::vector<std::string> all;
  for (int i = 0; *SearchableIPTCFields[i]; ++i) all.emplace_back(SearchableIPTCFields[i]);
  return all;
}

// Covers two kinds of fallback: single values missing from the store get their defaults, and a
// field set that is missing or empty becomes the full list.
TEST(FindPanelSettingsTest, AnEmptyStoreGivesTheDefaultsAndEveryField) {
  Prefs prefs = Empty();
  // Values that differ from the defaults, to show that loading resets what is in memory instead of
  // keeping it when the store has no entry.
  GetFindSettings().findType = 5;
  GetFindSettings().findString = "left over";
  LoadFindPreferences(prefs.get());
  for (int i = 0; i < kFindFieldFlagCount; ++i) EXPECT_EQ(GetFindSettings().fieldFlags[i], 1) << i;
  EXPECT_EQ(GetFindSettings().findType, 0);
  EXPECT_EQ(GetFindSettings().findWhat, 0);
  EXPECT_EQ(GetFindSettings().selectionHandling, 0);
  EXPECT_FALSE(GetFindSettings().findFilenames);
  // The one switch among these three that starts switched on.
  EXPECT_TRUE(GetFindSettings().findIPTCData);
  EXPECT_FALSE(GetFindSettings().caseSensitive);
  EXPECT_EQ(GetFindSettings().findString, "");
  EXPECT_EQ(GetFindSettings().replaceString, "");
  for (bool replacePanel : {false, true}) {
    EXPECT_EQ(LoadFindFieldSet(prefs.get(), replacePanel).size(), 56u);
    // A set saved empty (every row cleared) reads back whole.
    prefs->SetStringArray(replacePanel ? "IPTCFindAndReplaceFields" : "IPTCFindFields", {});
    // An empty stored set cannot be told from none at all, so clearing every row does not last
    // beyond the next load.
    EXPECT_EQ(LoadFindFieldSet(prefs.get(), replacePanel), All());
  }
  prefs->SetStringArray("IPTCFindFields", {"Headline"});
  // A set with at least one field is taken as stored, without being completed.
  EXPECT_EQ(LoadFindFieldSet(prefs.get(), false), std::vector<std::string>{"Headline"});
}

// Runs each panel's transfer as an export and then as an import. Values come from the settings in
// memory both times; the field set alone travels from the first store to the second.
TEST(FindPanelSettingsTest, TheTransfersWriteTheMemoryValuesAndCarryOnlyTheFieldSet) {
  // The settings this case changes are a store's of its own.
  SettingsStore own;
  // Declared after the store it refers to, so it is destroyed first, while that store still
  // exists.
  sktest::CurrentStore use(own);
  for (bool replacePanel : {false, true}) {
    Prefs program = Empty();
    Prefs archive = Empty();
    const char* key = replacePanel ? "IPTCFindAndReplaceFields" : "IPTCFindFields";
    program->SetStringArray(key, {"City", "Headline"});
    // Differs from the text in memory, so the archive shows which of the two the export used.
    program->SetString("FindString", "stored");
    // Resets the group, so that nothing from the first panel's pass reaches the second.
    GetFindSettings() = FindSettings();
    GetFindSettings().findType = 1;
    GetFindSettings().findWhat = 1;
    GetFindSettings().selectionHandling = 2;
    GetFindSettings().findFilenames = true;
    GetFindSettings().caseSensitive = true;
    GetFindSettings().findString = "in memory";
    GetFindSettings().replaceString = "replacement";
    // One function serves both directions. The first argument is the source and the second the
    // target, and import simply swaps them.
    auto transfer = replacePanel ? CustomFindReplaceSettingsTable().transfer : CustomFindSettingsTable().transfer;
    transfer(program.get(), archive.get());  // export
    EXPECT_EQ(archive->GetString("FindString", ""), "in memory");
    EXPECT_EQ(archive->GetInt("FindType", 0), 1);
    EXPECT_EQ(archive->GetInt("FindWhat", 0), 1);
    EXPECT_EQ(archive->GetInt("FindSelectionHandling", 0), 2);
    EXPECT_TRUE(archive->GetBool("FindFilenames", false));
    EXPECT_TRUE(archive->GetBool("FindIPTCData", false));
    EXPECT_TRUE(archive->GetBool("FindCaseSensitive", false));
    // The fallback "none" tells a key that was never written from one that holds an empty text.
    // The Find panel's transfer does not write this key.
    EXPECT_EQ(archive->GetString("ReplaceString", "none"), replacePanel ? "replacement" : "none");
    std::vector<std::string> carried;
    EXPECT_TRUE(archive->GetStringArray(key, carried));
    EXPECT_EQ(carried, (std::vector<std::string>{"City", "Headline"}));

    // Import: the archive's field set arrives; the program's other values are
    // those in memory, whatever the archive says.
    archive->SetStringArray(key, {"Keywords"});
    archive->SetString("FindString", "from the archive");
    // The program's store held {"City", "Headline"} and must now hold the archive's {"Keywords"}.
    // Its find text, in contrast, must not become "from the archive".
    transfer(archive.get(), program.get());
    EXPECT_EQ(program->GetString("FindString", ""), "in memory");
    EXPECT_EQ(LoadFindFieldSet(program.get(), replacePanel), std::vector<std::string>{"Keywords"});
    // Asked after the set has been loaded, since the lookup answers for the field set now in
    // effect.
    EXPECT_EQ(replacePanel ? IsIPTCFindAndReplaceField("Keywords") : IsIPTCFindField("Keywords"), true);
  }
}

// Unlike the classic panels' test this goes through serialised text and a second parse, so
// whatever is lost in writing the XML would show.
TEST(FindPanelSettingsTest, SnapshotsRoundTripAndForeignOnesAreIgnored) {
  for (bool replacePanel : {false, true}) {
    CustomFindPanelState state;
    // The line break has to survive both the writing and the reading.
    state.findText = "red\ncar";
    // Replacement text, type and selection handling each belong to one of the panels. They get a
    // telling value for that panel only, so the comparisons below hold for both.
    state.replaceText = replacePanel ? "blue" : "";
    state.findType = replacePanel ? 0 : 1;
    state.findInWhat = 1;
    state.findFilenames = 1;
    state.findIPTCData = 0;
    state.caseSensitive = 1;
    state.selectionHandling = replacePanel ? 2 : 0;
    state.fields = {"Headline", "City"};
    XMLDocument document;
    SaveCustomFindSnapshot(document, state, replacePanel);
    std::string text;
    ASSERT_TRUE(document.SaveToString(text));
    XMLDocument reread;
    ASSERT_TRUE(reread.LoadFromString(text));
    CustomFindPanelState loaded;
    ASSERT_TRUE(LoadCustomFindSnapshot(reread, loaded, replacePanel));
    EXPECT_EQ(loaded.findText, state.findText);
    EXPECT_EQ(loaded.replaceText, state.replaceText);
    EXPECT_EQ(loaded.findType, state.findType);
    EXPECT_EQ(loaded.findInWhat, 1);
    EXPECT_EQ(loaded.findFilenames, 1);
    EXPECT_EQ(loaded.findIPTCData, 0);
    EXPECT_EQ(loaded.caseSensitive, 1);
    EXPECT_EQ(loaded.selectionHandling, state.selectionHandling);
    // Compares the order as well: "Headline" was put before "City" and must stay there.
    EXPECT_EQ(loaded.fields, state.fields);
    // The other panel's snapshot is not this panel's.
    CustomFindPanelState untouched;
    untouched.findText = "kept";
    // Refused as a whole, so the text already in the state is not cleared either.
    EXPECT_FALSE(LoadCustomFindSnapshot(reread, untouched, !replacePanel));
    EXPECT_EQ(untouched.findText, "kept");
  }
}

// The state starts with values that differ from what a reset would give, so the checks can tell a
// control that was kept from one that was emptied.
TEST(FindPanelSettingsTest, ASnapshotWithMissingOrBadValuesKeepsThoseControls) {
  XMLDocument document;
  ASSERT_TRUE(document.LoadFromFile(sktest::FixturePath("find-snapshots/partial.snap")));
  CustomFindPanelState state;
  state.findText = "old";
  state.findType = 1;
  state.findInWhat = 1;
  state.fields = {"City"};
  ASSERT_TRUE(LoadCustomFindSnapshot(document, state, false));
  EXPECT_EQ(state.findText, "");  // a missing text becomes empty
  EXPECT_EQ(state.findType, 1);   // "x" is no integer
  EXPECT_EQ(state.findInWhat, 1);
  EXPECT_EQ(state.caseSensitive, 1);
  // The field set is not kept as the two numbers are: the "City" set above is gone.
  EXPECT_TRUE(state.fields.empty());
}

}  // namespace

#include "FindReplace/FindFieldRows.h"
#include "SettingsStoreSupport.h"

namespace {

// Hides one field, disables another and renames a third, then builds the rows of both panels from
// the same layout and the same chosen fields.
TEST(FindFieldRowsTest, TheLayoutDecidesWhichFieldsHaveRows) {
  IPTCFieldLayout layout = GetFindLayout();  // no layout installed: every field
  EXPECT_EQ(BuildFindFieldRows(layout, false, {}).size(), 56u);
  EXPECT_EQ(BuildFindFieldRows(layout, true, {}).size(), 56u);
  for (CIPTCFieldInfo& info : layout) {
    // An invisible field has no row in either panel. A disabled one can still be searched but not
    // replaced, so it is missing from the replace rows alone.
    if (info.identifier == "City") info.visible = false;
    if (info.identifier == "Headline") info.enabled = false;
    if (info.identifier == "Credit") info.label = "Agency";
  }
  const std::vector<std::string> chosen{"City", "Headline", "Credit"};
  // Collects the identifiers in row order, of the ticked rows alone if asked.
  auto ids = [](const std::vector<FindFieldRow>& rows, bool tickedOnly) {
    std::vector<std::string> out;
    for (const FindFieldRow& row : rows)
      if (!tickedOnly || row.ticked) out.push_back(row.identifier);
    return out;
  };
  const std::vector<FindFieldRow> find = BuildFindFieldRows(layout, false, chosen);
  const std::vector<FindFieldRow> replace = BuildFindFieldRows(layout, true, chosen);
  // 56 fields less the hidden City.
  EXPECT_EQ(find.size(), 55u);
  // 56 less City and the disabled Headline, which is why Headline is also missing from the ticked
  // replace rows below.
  EXPECT_EQ(replace.size(), 54u);
  // The hidden City has no row, so the set rebuilt from the ticked rows drops it.
  EXPECT_EQ(ids(find, true), (std::vector<std::string>{"Headline", "Credit"}));
  EXPECT_EQ(ids(replace, true), (std::vector<std::string>{"Credit"}));
  for (const FindFieldRow& row : find) {
    if (row.identifier == "Credit") {
      // The layout's label is what the row shows, while the row is still found by its identifier.
      EXPECT_EQ(row.label, "Agency");
    }
  }
}


// Each custom panel's table names the find keys its copy writes, with the kinds and
// defaults the find group stores them with, then the panel's field set.
TEST(FindPanelSettingsTest, TheTablesHoldTheFindGroupsKeysAndThePanelsFieldSet) {
  using feature_settings_test::ExpectedRow;
  constexpr SettingKind kBool = SettingKind::Bool, kInt = SettingKind::Int, kText = SettingKind::String;
  // The seven rows common to both tables, in the order expected. Defaults are written as text, so
  // "1" for FindIPTCData means that it is on.
  const std::vector<ExpectedRow> values = {
      {"FindType", kInt, "0", true},          {"FindWhat", kInt, "0", true},
      {"FindSelectionHandling", kInt, "0", true}, {"FindFilenames", kBool, "0", true},
      {"FindIPTCData", kBool, "1", true},     {"FindCaseSensitive", kBool, "0", true},
      {"FindString", kText, "", true},
  };
  struct Case {
    const SettingsTable& table;
    std::vector<ExpectedRow> rows;
  } cases[] = {
      {CustomFindSettingsTable(), values},
      {CustomFindReplaceSettingsTable(), values},
  };
  // The field set is the last row of each table, so ReplaceString has to be added before it in the
  // replace panel's list.
  cases[0].rows.push_back({"IPTCFindFields", SettingKind::StringList, "(list)", true});
  cases[1].rows.push_back({"ReplaceString", kText, "", true});
  cases[1].rows.push_back({"IPTCFindAndReplaceFields", SettingKind::StringList, "(list)", true});
  // The find group's own rows serve as the reference, so a default changed in one place and not in
  // the other is noticed.
  const std::vector<SettingRowInfo> findRows = feature_settings_test::RowsOf(FindSettingsTable());
  for (const Case& c : cases) {
    feature_settings_test::ExpectRows(c.table, c.rows);
    // The same kind and default as the find group's row of the key.
    for (const SettingRowInfo& row : feature_settings_test::RowsOf(c.table)) {
      // The field sets are left out of this comparison, which is about the values held by the find
      // group.
      if (row.kind == SettingKind::StringList) continue;
      SCOPED_TRACE(row.key);
      // Turning one key into a std::string makes the comparison go by the text and not by the
      // address of the characters.
      auto held = std::find_if(findRows.begin(), findRows.end(),
                               [&](const SettingRowInfo& f) { return std::string(f.key) == row.key; });
      // Ends the test for an unknown key, because the lines below dereference the result.
      ASSERT_NE(held, findRows.end());
      EXPECT_EQ(held->kind, row.kind);
      EXPECT_EQ(feature_settings_test::DefaultText(*held), feature_settings_test::DefaultText(row));
    }
  }
}

}  // namespace
