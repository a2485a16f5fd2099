// The window-free pieces of the QW forms, the browser and caption lookup.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Metadata/IPTCRec.h"
#include "NewsAgency/QWForms.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/SettingsStore.h"

// Calls the helpers behind the QW forms directly, with small tables of input and expected output.
// Lookups travel as bar-separated text such as "Subject|Harbor|1", and the same text goes into the
// list rows, the recent list, the stationery pad and the record. Positions in text are counted in
// characters, positions in lists from zero. The factory test switches a program-wide setting and
// puts it back at the end, so the other tests do not depend on the order in which they run.
TEST(QWForms, WordBeforeTheCaret) {
  struct Case {
    std::string text;
    // Counts characters, not bytes: "in Zürich" has its end at 9 although the text is 10 bytes
    // long.
    long caret;
    std::string expected;
  } cases[] = {
      {"in New-York", 11, "New-York"},    {"a state_park", 12, "park"}, {"in Zürich", 9, "Zürich"},
      {"Washington", 4, "Wash"},          {"Harbor", 0, ""},            {"end. ", 5, ""},
  };
  for (const Case& c : cases) {
    // A hyphen belongs to the word and an underscore ends it, so "a state_park" with the caret at
    // 12 starts at 8. With a space just before the caret the start equals the caret and the word
    // is empty.
    const long start = QWLookupStart(c.text, c.caret);
    // Character offsets: take the code points between start and caret.
    const gchar* from = g_utf8_offset_to_pointer(c.text.c_str(), start);
    // GLib does not check the offset against the length, so a caret in the table must not lie
    // beyond its text.
    const gchar* to = g_utf8_offset_to_pointer(c.text.c_str(), c.caret);
    EXPECT_EQ(std::string(from, to), c.expected) << c.text;
  }
}

TEST(QWForms, ListRowsSkipUnsplittableTextsAndRemoveTheRowShown) {
  IPTCQWCustomList list = {"no bar", "Subject|Harbor|1", "Subject|Pier|2"};
  QWListRows rows = QWFillCustomFieldList(list);
  EXPECT_EQ(rows.rows, (std::vector<std::string>{"Subject : Harbor", "Subject : Pier"}));
  // Row 1 is Pier, which is entry 2 of the list because "no bar" has no row. The removal has to go
  // through the rows' own mapping, or Harbor would be erased instead.
  EXPECT_TRUE(QWRemoveRow(list, rows, 1));
  EXPECT_EQ(list, (IPTCQWCustomList{"no bar", "Subject|Harbor|1"}));
  // Only Harbor still has a row, so row 1 is out of range and the list must be left alone.
  EXPECT_FALSE(QWRemoveRow(list, QWFillCustomFieldList(list), 1));
}

TEST(QWForms, FindListThresholdsStatusAndWrapping) {
  struct Case {
    int showWhen;
    size_t count;
    bool shown;
  } cases[] = {{0, 50, false}, {9, 50, false}, {-1, 50, false}, {1, 1, true}, {2, 1, false}, {2, 2, true},
               {5, 5, false},  {5, 6, true},   {6, 10, false},  {6, 11, true}, {8, 20, false}, {8, 21, true}};
  // Settings 1 and 2 show the list from that many finds on, while 5, 6 and 8 need more than 5, 10
  // and 20. With 0, 9 and -1 even 50 finds do not open it.
  for (const Case& c : cases) EXPECT_EQ(QWShowFindResultsList(c.showWhen, c.count), c.shown) << c.showWhen << "/" << c.count;
  EXPECT_EQ(QWFindStatus(0, false), "text not found");
  EXPECT_EQ(QWFindStatus(1, false), "found one item");
  EXPECT_EQ(QWFindStatus(3, false), "found 3 items");
  EXPECT_EQ(QWFindStatus(10000, true), "found more than 10000 items");
  EXPECT_EQ(QWNextIndex(2, 3), 0u);
  EXPECT_EQ(QWPreviousIndex(0, 3), 2u);
  // The index counts from zero and the text from one: the step from 0 gives index 1, shown as "2
  // of 3".
  EXPECT_EQ(QWStepStatus(QWNextIndex(0, 3), 3), "2 of 3 items");
}

TEST(QWForms, RecentLookupsKeepNineteen) {
  std::vector<std::string> recent;
  for (int i = 0; i < 19; ++i) recent.push_back("S|T" + std::to_string(i) + "|id");
  QWAddRecentLookup(recent, "S|New|id");
  ASSERT_EQ(recent.size(), 19u);
  EXPECT_EQ(recent.front(), "S|T1|id");
  EXPECT_EQ(recent.back(), "S|New|id");
  // Makes 20 entries, one above the limit, with "S|New|id" among them.
  recent.push_back("S|Extra|id");
  QWAddRecentLookup(recent, "S|New|id");  // already there: only the oldest goes
  EXPECT_EQ(recent.size(), 19u);
}

TEST(QWForms, PadCountsApplyAndMergeAsChanges) {
  CIPTCStationeryPadQW pad(SettingsStore::Current());
  IPTCRec record;
  record.setQwCustomField({"Subject|Harbor|1"});
  pad.SetFieldsFromRecord(&record, 0);
  EXPECT_EQ(pad.qw.list, (IPTCQWCustomList{"Subject|Harbor|1"}));
  pad.qw.merge = true;
  // Both start as false, so the true expected below must have been written by the call. The list
  // is unchanged since loading, which leaves the merge flag as the change.
  bool changed = false, dateChanged = false;
  pad.GetFieldsIntoRecord(&record, changed, dateChanged);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(record.mergeQwCustom);
}

TEST(QWForms, FactoriesFollowTheClassicSetting) {
  InstallQWForms();
  const struct {
    bool classic;
    const char* info;
    const char* pad;
  } cases[] = {{false, "IPTCInfoQW", "IPTCStationeryPadQW"}, {true, "IPTCClassicInfoQW", "IPTCClassicStationeryPadQW"}};
  for (const auto& c : cases) {
    GetAccessibilitySettings().useClassicIPTC = c.classic;
    auto info = GetIPTCNewsAgencyForms().info(SettingsStore::Current());
    auto pad = GetIPTCNewsAgencyForms().pad(SettingsStore::Current());
    EXPECT_EQ(info->GetPositionName(), c.info);
    EXPECT_EQ(pad->GetPositionName(), c.pad);
    // Starts with the opposite of the expected answer, as does the pad check after it, so a call
    // that left the flag untouched would fail.
    bool isPad = true;
    EXPECT_NE(QWFormPart(*info, &isPad), nullptr);
    EXPECT_FALSE(isPad);
    EXPECT_NE(QWFormPart(*pad, &isPad), nullptr);
    EXPECT_TRUE(isPad);
    EXPECT_EQ(c.classic, dynamic_cast<CIPTCClassicInfo*>(info.get()) != nullptr);
  }
  GetAccessibilitySettings().useClassicIPTC = false;
  CIPTCInfo plain(SettingsStore::Current());
  // A form without a QW part answers null, and the caller may pass no flag to fill.
  EXPECT_EQ(QWFormPart(plain, nullptr), nullptr);
}

TEST(SortSeparatedItems, CommaAndSemicolon) {
  struct Case {
    char separator;
    std::string text, expected;
  } cases[] = {
      {',', "Zebra ,apple,  Mango", "apple, Mango, Zebra"}, {',', ",b,a,", "a, b"}, {',', "a,,b", "a, b"},
      {',', "b, a, b", "a, b, b"}, {',', "b, B", "b, B"}, {',', "b, a;c", "a;c, b"}, {',', "", ""},
      {',', "single", "single"}, {';', "b, a", "b, a"}, {';', "b ; a", "a; b"}, {'|', "b|a", "b|a"},
  };
  // Items are trimmed, empty ones dropped and duplicates kept. Case is ignored, so "b, B" keeps
  // its order. Only the given separator splits: "b, a" under a semicolon is a single item, and a
  // bar leaves the text as it is.
  for (const Case& c : cases) {
    std::string text = c.text;
    SortSeparatedItems(text, c.separator);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}
