// The body of the IPTC dialogs without a window: the field table, the exchange with
// a record by mode and its change detection, the extension tables and applying
// stationery.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/IPTCFieldExchange.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesGeneral.h"
#include "HeadlessIPTCDialog.h"
#include "SettingsStoreSupport.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct BaseDialog : sktest::HeadlessIPTCDialog {
  using HeadlessIPTCDialog::HeadlessIPTCDialog;
  IPTCRec Stored(const IPTCRec& start, bool* changed = nullptr) {
    IPTCRec record(start);
    bool c = false, second = false;
    GetFieldsIntoRecord(&record, c, second);
    if (changed) *changed = c;
    return record;
  }
};

// Military time, in a store of the case's own.
class MilitaryMode {
 public:
  MilitaryMode() { GetGeneralSettings().militaryMode = true; }

 private:
  sktest::OwnSettings own;
};

std::string Value(const IPTCRec& record, const IPTCDialogFieldRow& row) {
  std::string text;
  IPTCGetDataSet(&record, row.item, row.occurrence, true, text);
  return text;
}

TEST(IPTCFieldTable, EveryTextFieldGoesToItsItemAndBackWithChangesSeen) {
  const auto& table = IPTCDialogFieldTable();
  ASSERT_EQ(table.size(), 65u);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].number, static_cast<int>(i) + 1);
  std::set<std::string> identifiers;
  for (const auto& row : table) identifiers.insert(row.identifier);
  EXPECT_EQ(identifiers.size(), 65u);

  for (const auto& row : table) {
    if (!row.edit) continue;
    SCOPED_TRACE(row.identifier);
    IPTCRec record;
    ASSERT_TRUE(IPTCSetDataSet(&record, row.item, row.occurrence, "one, two"));
    BaseDialog dialog;
    dialog.SetFieldsFromRecord(&record, 0);
    EXPECT_EQ(dialog.Edit(row).text, "one, two");
    bool changed = true;
    IPTCRec same = dialog.Stored(record, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Value(same, row), "one, two");

    dialog.Edit(row).text = "three";
    IPTCRec edited = dialog.Stored(record, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Value(edited, row), "three");
  }
}

TEST(IPTCFieldTable, PopUpsTakeTheirListsPerColumnAndRoutingHasTwo) {
  const auto& table = IPTCDialogFieldTable();
  EXPECT_EQ(IPTCDialogMenuPickListKeys(GetGeneralSettings(), table[63]),
            (std::vector<std::string>{"CAT_GETTY_ROUTING_DESTINATIONS", "CAT_GETTY_ROUTING_CUSTOMERS"}));
  EXPECT_EQ(IPTCDialogMenuPickListKeys(GetGeneralSettings(), table[56]).size(), 6u);
  EXPECT_EQ(IPTCDialogMenuPickListKeys(GetGeneralSettings(), table[52])[1], "CAT_IMAGE_REGISTRY_IMG_IDS");
  EXPECT_EQ(IPTCDialogMenuPickListKeys(GetGeneralSettings(), table[58]),
            (std::vector<std::string>{"CAT_PERSONS_SHOWN"}));
  EXPECT_TRUE(IPTCDialogMenuPickListKeys(GetGeneralSettings(), table[41]).empty());  // Model Ages
  EXPECT_EQ(table[15].popup, IPTCPopupKind::Cursor);
  EXPECT_EQ(table[33].popup, IPTCPopupKind::Lines);
  MilitaryMode military;
  EXPECT_EQ(IPTCDialogMenuPickListKeys(GetGeneralSettings(), table[0]), (std::vector<std::string>{"CAT_CITIES_MIL"}));
  // Location Created keeps its keys.
  EXPECT_EQ(IPTCDialogMenuPickListKeys(GetGeneralSettings(), table[55])[1], "CAT_CITIES");
}

TEST(IPTCFieldTable, MilitaryModeLeavesEditStatusAndCopyrightAloneAndNamesTheTwins) {
  MilitaryMode military;
  IPTCRec record;
  record.editStatus = "status";
  record.copyrightNotice = "(c)";
  record.copyrightInfoURL = "http://c";
  record.city = "Metz";
  BaseDialog dialog;
  dialog.SetFieldsFromRecord(&record, 0);
  EXPECT_EQ(dialog.m_editStatusEdit.text, "");
  EXPECT_EQ(dialog.m_copyrightEdit.text, "");
  dialog.m_editStatusEdit.text = "typed";
  IPTCRec stored = dialog.Stored(record);
  EXPECT_EQ(stored.editStatus, "status");
  EXPECT_EQ(stored.copyrightNotice, "(c)");
  EXPECT_EQ(stored.copyrightInfoURL, "http://c");
  EXPECT_EQ(stored.city, "Metz");

  int twins = 0;
  for (const auto& row : IPTCDialogFieldTable())
    if (std::string(row.militaryPickList) != row.pickList) {
      ++twins;
      EXPECT_EQ(IPTCDialogPickListKey(GetGeneralSettings(), row), std::string(row.pickList) + "_MIL");
      EXPECT_EQ(dialog.Edit(row).autocompleteKey, IPTCDialogPickListKey(GetGeneralSettings(), row));
    }
  EXPECT_EQ(twins, 19);
  EXPECT_EQ(dialog.m_editStatusEdit.autocompleteKey, "");
  EXPECT_EQ(dialog.m_copyrightEdit.autocompleteKey, "");
  EXPECT_EQ(dialog.m_copyrightUrlEdit.autocompleteKey, "CAT_COPYRIGHT_URLS");
  EXPECT_EQ(dialog.m_gettyPersonalityEdit.autocompleteKey, "CAT_PERSONS_SHOWN");
}

TEST(IPTCFieldExchange, ModesFillMergeAndFlagAsTheySay) {
  IPTCSetFieldSeparator(',');
  IPTCRec record;
  record.keywords = "b, c";
  record.city = "";
  record.headline = "Head";
  BaseDialog dialog;
  dialog.m_keywordsEdit.text = " ,a, b , ";
  dialog.m_cityEdit.text = "Kept";
  dialog.SetFieldsFromRecord(&record, 1);
  EXPECT_EQ(dialog.m_keywordsEdit.text, "a, b, c");
  EXPECT_EQ(dialog.m_cityEdit.text, "Kept");  // mode 1 never clears
  EXPECT_EQ(dialog.m_headlineEdit.text, "Head");

  // Mode 2: only flagged texts, but choices, tables and structures always.
  IPTCRec flagged;
  flagged.city = "Lyon";
  flagged.headline = "Not flagged";
  IPTCSetFieldFlag(&flagged, 1, kIPTCCity, 0);
  flagged.modelReleaseStatus = 3;
  flagged.imageCreators.resize(1);
  flagged.imageCreators[0].name = "Ann";
  flagged.maxAvailDimensions.width = "800";
  flagged.locationCreated.city = "Nice";
  dialog.m_imageCreatorsTable.rows = {{"Old", "1"}, {"Older", "2"}};
  dialog.SetFieldsFromRecord(&flagged, 2);
  EXPECT_EQ(dialog.m_cityEdit.text, "Lyon");
  EXPECT_EQ(dialog.m_headlineEdit.text, "Head");
  EXPECT_EQ(dialog.m_modelReleaseStatusCombobox.GetCurSel(), 3);
  EXPECT_EQ(dialog.m_imageCreatorsTable.rows, (Rows{{"Ann", ""}}));
  EXPECT_EQ(dialog.m_maxImageWidthEdit.text, "800");
  EXPECT_EQ(dialog.m_locationCityEdit.text, "Nice");

  // Mode 0 with an empty record empties every text field.
  IPTCRec empty;
  dialog.SetFieldsFromRecord(&empty, 4);
  for (const auto& row : IPTCDialogFieldTable()) {
    if (!row.edit) continue;
    EXPECT_EQ(dialog.Edit(row).text, "") << row.identifier;
  }
  EXPECT_EQ(dialog.m_urgencyCombobox.SelectedText(), "Undefined");
}

TEST(IPTCFieldExchange, ReorderingAListIsAChangeAndBareSeparatorsGetABlank) {
  IPTCSetFieldSeparator(',');
  IPTCRec record;
  record.keywords = "a, b";
  BaseDialog dialog;
  dialog.SetFieldsFromRecord(&record, 0);
  bool changed = false;
  dialog.m_keywordsEdit.text = "b,a";
  EXPECT_EQ(dialog.Stored(record, &changed).keywords, "b, a");
  EXPECT_TRUE(changed);
  dialog.m_keywordsEdit.text = "a,b";
  EXPECT_EQ(dialog.Stored(record, &changed).keywords, "a, b");
  EXPECT_FALSE(changed);
}

TEST(IPTCFieldExchange, UrgencyByTextAndMode) {
  struct Case {
    const char* text;
    int mode;
    int start;
    int expected;
  };
  // Start selections: 2 ("3"); expected selection after the fill.
  const Case cases[] = {
      {"", 0, 2, 8},  {"0", 0, 2, 8},  {"9", 0, 2, 8},  {"5", 0, 2, 4},  {"x", 0, 2, 8},
      {"", 1, 2, 2},  {"0", 1, 2, 2},  {"9", 1, 2, 2},  {"5", 1, 2, 4},  {"x", 1, 2, 2},
      {"5", 2, 2, 2},  // not flagged
      {"~", 0, 2, 8},  // above "9": Undefined, not past the items
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
    IPTCRec record;
    record.urgency = c.text;
    BaseDialog dialog;
    dialog.m_urgencyCombobox.SetCurSel(c.start);
    dialog.SetFieldsFromRecord(&record, c.mode);
    EXPECT_EQ(dialog.m_urgencyCombobox.GetCurSel(), c.expected);
  }
  IPTCRec flagged;
  flagged.urgency = "5";
  IPTCSetFieldFlag(&flagged, 1, kIPTCUrgency, 0);
  BaseDialog dialog;
  dialog.SetFieldsFromRecord(&flagged, 2);
  EXPECT_EQ(dialog.m_urgencyCombobox.SelectedText(), "Normal");

  // Back into the record: "0" to Undefined is no change, "5" to Undefined is.
  for (const auto& [old, change] : {std::pair<const char*, bool>{"0", false}, {"", false}, {"5", true}}) {
    IPTCRec record;
    record.urgency = old;
    dialog.SetFieldsFromRecord(&record, 0);
    dialog.m_urgencyCombobox.SetCurSel(8);
    bool changed = false;
    EXPECT_EQ(dialog.Stored(record, &changed).urgency, "");
    EXPECT_EQ(changed, change) << old;
  }
  // A user-defined urgency (9) shows as Undefined and stays as it is.
  {
    IPTCRec record;
    record.urgency = "9";
    dialog.SetFieldsFromRecord(&record, 0);
    EXPECT_EQ(dialog.m_urgencyCombobox.GetCurSel(), 8);
    bool changed = false;
    EXPECT_EQ(dialog.Stored(record, &changed).urgency, "9");
    EXPECT_FALSE(changed);
  }
  dialog.m_urgencyCombobox.SetCurSel(0);
  EXPECT_EQ(dialog.Stored(IPTCRec()).urgency, "1");
}

TEST(IPTCFieldExchange, DatesFollowTheRealCalendar) {
  struct Case {
    int year, month, day;
    bool valid;
  };
  const Case cases[] = {{2024, 2, 29, true}, {2023, 2, 29, false}, {2023, 2, 31, false}, {0, 1, 1, false},
                        {-999, 3, 1, true},  {9999, 12, 31, true}, {10000, 1, 1, false}, {2023, 4, 31, false},
                        {2023, 13, 1, false}, {1900, 2, 29, false}, {2000, 2, 29, true}};
  for (const Case& c : cases) {
    VTDateTime date;
    date.year = static_cast<int16_t>(c.year);
    date.month = static_cast<uint16_t>(c.month);
    date.day = static_cast<uint16_t>(c.day);
    EXPECT_EQ(IsValidDate(date), c.valid) << c.year << "-" << c.month << "-" << c.day;
    IPTCRec record;
    record.dateCreated = date;
    BaseDialog dialog;
    dialog.SetFieldsFromRecord(&record, 0);
    EXPECT_EQ(dialog.m_dateControl.hasDate, c.valid);
  }
}

TEST(IPTCFieldExchange, ChoicesGoBackAsCodes) {
  BaseDialog dialog;
  IPTCRec record;
  record.composition = 12;  // half length, posed, eye contact
  record.imageRank = 2;
  record.callForImage = true;
  dialog.SetFieldsFromRecord(&record, 0);
  EXPECT_EQ(dialog.m_gettyCompositionCombobox.GetCurSel(), 2);
  EXPECT_EQ(dialog.m_gettyPosedCombobox.GetCurSel(), 1);
  EXPECT_EQ(dialog.m_gettyEyeContactCombobox.GetCurSel(), 1);
  bool changed = true;
  IPTCRec same = dialog.Stored(record, &changed);
  EXPECT_FALSE(changed);
  dialog.m_gettyEyeContactCombobox.SetCurSel(0);
  dialog.m_gettyCallForImageCombobox.SetCurSel(0);
  IPTCRec stored = dialog.Stored(record, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(stored.composition, 10u);
  EXPECT_FALSE(stored.callForImage);
}

TEST(IPTCFieldExchange, CaptionFontScaleGrowsByTenthsAndNeverVanishes) {
  // The settings this case changes are a store's of its own.
  SettingsStore own;
  sktest::CurrentStore use(own);
  for (const auto& [steps, scale] : {std::pair<int, double>{0, 1.0}, {1, 1.1}, {5, 1.5}, {-3, 0.7}, {-20, 0.5}}) {
    GetAccessibilitySettings().iptcCaptionFontScale = steps;
    BaseDialog dialog;
    IPTCRec record;
    dialog.SetFieldsFromRecord(&record, 0);
    EXPECT_DOUBLE_EQ(dialog.m_captionEdit.fontScale, scale) << steps;
  }
}

TEST(IPTCDialogBase, SetUpShowsUndefinedUrgencyAndUpdatesControlStatesOnce) {
  GetGeneralSettings().synchColorClassAndUrgency = true;
  BaseDialog hidden;
  EXPECT_FALSE(hidden.m_urgencyCombobox.shown);
  GetGeneralSettings().synchColorClassAndUrgency = false;
  BaseDialog dialog;
  EXPECT_TRUE(dialog.m_urgencyCombobox.shown);
  EXPECT_EQ(dialog.m_urgencyCombobox.SelectedText(), "Undefined");
  EXPECT_EQ(dialog.m_snapshotFolder, "IPTCDialogSettings");
  EXPECT_EQ(dialog.m_locationShownTable.columnTitles.size(), 6u);
  dialog.m_locationShownTable.shown = false;
  dialog.OnTimer(1);
  EXPECT_FALSE(dialog.m_locationCopyButton.enabled);
  EXPECT_FALSE(dialog.m_qwLookupButton.shown);
  dialog.m_locationCopyButton.enabled = true;
  dialog.OnTimer(1);
  EXPECT_TRUE(dialog.m_locationCopyButton.enabled);
}

TEST(IPTCExtensionTables, FillDropsEmptyEntriesAndReadingSeesEveryChange) {
  BaseDialog dialog;
  IPTCRec record;
  record.imageCreators.resize(2);
  record.imageCreators[1].name = "Bo";
  record.locationsShown.resize(3);
  for (int i = 0; i < 3; ++i) record.locationsShown[i].city = "C" + std::to_string(i);
  dialog.SetFieldsFromRecord(&record, 0);
  EXPECT_EQ(dialog.m_imageCreatorsTable.rows, (Rows{{"Bo", ""}}));
  ASSERT_EQ(dialog.m_locationShownTable.rows.size(), 3u);

  bool changed = false;
  IPTCRec same(record);
  same.imageCreators.erase(same.imageCreators.begin());
  dialog.Stored(same, &changed);
  EXPECT_FALSE(changed);

  dialog.m_locationShownTable.selectedRows = {0};
  dialog.OnBnClickedDelLocationShown();
  IPTCRec two = dialog.Stored(same, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(two.locationsShown.size(), 2u);

  dialog.m_locationShownTable.selectedRows.clear();
  dialog.OnBnClickedDelLocationShown();
  EXPECT_EQ(dialog.m_locationShownTable.rows.size(), 2u);
  dialog.m_locationShownTable.rows[0][0] = "Edited";
  dialog.Stored(two, &changed);
  EXPECT_TRUE(changed);

  dialog.OnBnClickedAddLocationShown();
  dialog.OnBnClickedAddImageCreator();
  EXPECT_EQ(dialog.m_locationShownTable.rows.back(), std::vector<std::string>(6, "Default"));
  EXPECT_EQ(dialog.m_imageCreatorsTable.rows.back(), std::vector<std::string>(2, "Default"));
}

TEST(IPTCExtensionTables, CopyToLocationAppendsTheSixPartsEvenWhenEmpty) {
  BaseDialog dialog;
  dialog.m_locationCityEdit.text = "Nice";
  dialog.m_locationWorldRegionEdit.text = "Europe";
  dialog.OnBnClickedCopyToLocation();
  EXPECT_EQ(dialog.m_locationShownTable.rows, (Rows{{"", "Nice", "", "", "", "Europe"}}));
  dialog.m_locationCityEdit.text = dialog.m_locationWorldRegionEdit.text = "";
  dialog.OnBnClickedCopyToLocation();
  EXPECT_EQ(dialog.m_locationCityEdit.text, "");
  IPTCRec stored = dialog.Stored(IPTCRec());
  ASSERT_EQ(stored.locationsShown.size(), 2u);
  EXPECT_TRUE(stored.locationsShown[1].isEmpty());
  dialog.SetFieldsFromRecord(&stored, 0);
  EXPECT_EQ(dialog.m_locationShownTable.rows.size(), 1u);

  // Location Created edits are a change; leaving them is not.
  bool changed = false;
  stored = dialog.Stored(IPTCRec());
  dialog.Stored(stored, &changed);
  EXPECT_FALSE(changed);
  dialog.m_locationCityEdit.text = "Metz";
  dialog.Stored(stored, &changed);
  EXPECT_TRUE(changed);
}

TEST(IPTCStationery, ThePadKeepsTheStationerysMergeFlagsAndInfoMerges) {
  IPTCSetFieldSeparator(',');
  IPTCRec stationery;
  stationery.keywords = "b";
  IPTCSetFieldFlag(&stationery, 1, kIPTCKeywords, 0);
  IPTCSetMergeFlag(&stationery, 0, kIPTCKeywords, 0);

  BaseDialog info;
  info.m_keywordsEdit.text = "a";
  info.ApplyStationeryRecord(&stationery);
  EXPECT_EQ(info.m_keywordsEdit.text, "a, b");
  EXPECT_EQ(info.m_lastMode, 2);
  info.m_dateCombo.SetCurSel(2);
  info.ApplyStationeryRecord(&stationery);
  EXPECT_EQ(info.m_lastMode, 6);

  BaseDialog pad(true);
  pad.m_keywordsEdit.text = "a";
  IPTCSetMergeFlag(&pad.m_padSettings, 1, kIPTCKeywords, 0);
  pad.m_dateCombo.SetCurSel(2);
  pad.ApplyStationeryRecord(&stationery);
  EXPECT_EQ(pad.m_keywordsEdit.text, "b");
  EXPECT_FALSE(IPTCGetMergeFlag(&pad.m_padSettings, kIPTCKeywords, 0));
  EXPECT_TRUE(IPTCGetFieldFlag(&pad.m_padSettings, kIPTCKeywords, 0));
  EXPECT_EQ(pad.m_lastMode, 2);
}

}  // namespace
