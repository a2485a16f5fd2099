// Field access by identifier and the list-valued texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Metadata/IIMDataSets.h"

namespace {

using Items = std::vector<std::string>;

// Starts from an empty vector because the splitter adds to whatever the vector already holds; a
// reused one would also suppress items as duplicates.
Items Split(const std::string& text) {
  Items items;
  IPTCGetRepeatableItemsAsVector(text, items);
  return items;
}

TEST(IIMDataSetsTest, SplitTable) {
  // The rows pin these rules: items are trimmed, blank ones dropped, and a repeat differing just
  // in case is skipped, so "a,  b ,A,,c" gives a, b, c. That folding reaches beyond ASCII. CR, LF
  // and CRLF each end an item. A comma inside a closed brace group is kept, but an unclosed brace
  // protects nothing. A bar is ordinary text.
  struct Case {
    const char* text;
    Items items;
  } cases[] = {
      {"a,  b ,A,,c", {"a", "b", "c"}},
      {"one\ntwo", {"one", "two"}},
      {"one\r\ntwo\rthree", {"one", "two", "three"}},
      {"{caption:1,10}, x", {"{caption:1,10}", "x"}},
      {"{caption:1,10", {"{caption:1", "10"}},
      {"  ,\t, ", {}},
      {"\xC3\x89t\xC3\xA9, \xC3\xA9t\xC3\xA9", {"\xC3\x89t\xC3\xA9"}},
      {"b|c, a | b", {"b|c", "a | b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.items) << c.text;

  // Duplicates are checked against items already in the vector: "a" is dropped because "A" is
  // there, and the earlier spelling stays.
  Items existing = {"A"};
  IPTCGetRepeatableItemsAsVector("a, b", existing);
  EXPECT_EQ(existing, (Items{"A", "b"}));
}

TEST(IIMDataSetsTest, OtherSeparator) {
  // The separator is shared state that outlives the call, and the setter hands back the previous
  // one.
  char old = IPTCSetFieldSeparator(';');
  EXPECT_EQ(old, ',');
  EXPECT_EQ(IPTCGetFieldSeparator(), ';');
  // With ';' in force a comma is plain text, so "a, b" stays one item.
  EXPECT_EQ(Split("a, b;c"), (Items{"a, b", "c"}));
  std::string out;
  IPTCFormatVectorAsString({"a", "b"}, out, true);
  EXPECT_EQ(out, "a; b");
  // Puts the comma back, since the other tests in this process split and join with it.
  IPTCSetFieldSeparator(',');
}

TEST(IIMDataSetsTest, JoinAndNormalise) {
  // Starts non-empty to show that joining replaces the output instead of appending.
  std::string out = "old";
  IPTCFormatVectorAsString({"a", "b"}, out, true);
  EXPECT_EQ(out, "a, b");
  IPTCFormatVectorAsString({"a", "b"}, out, false);
  EXPECT_EQ(out, "a,b");
  IPTCFormatVectorAsString({}, out, true);
  EXPECT_EQ(out, "");
  // Splits, then joins again: "X" falls out as a repeat of "x", and the line break becomes ", ".
  IPTCGetRepeatableItemsAsString(" x ,y,X\nz", out, true);
  EXPECT_EQ(out, "x, y, z");
  EXPECT_TRUE(IPTCItemExistsInVector("  B ", {"a", "b"}));
  // A blank item never counts as present, even when the list itself holds blanks.
  EXPECT_FALSE(IPTCItemExistsInVector("  ", {"", " "}));
  EXPECT_FALSE(IPTCItemExistsInVector("c", {"a", "b"}));
}

TEST(IIMDataSetsTest, GetAndSetByIdentifier) {
  IPTCRec rec;
  EXPECT_TRUE(IPTCSetDataSet(&rec, 0x0278, 0, "cap"));
  EXPECT_EQ(rec.caption, "cap");
  // The high byte is the record and the low byte the dataset, so 0x0214 is 2:20. The third
  // argument picks one of its numbered slots; 0 and 4 are refused below.
  EXPECT_TRUE(IPTCSetDataSet(&rec, 0x0214, 2, "s2"));
  EXPECT_EQ(rec.supplementalCategory2, "s2");
  EXPECT_FALSE(IPTCSetDataSet(&rec, 0x0214, 4, "s4"));
  EXPECT_FALSE(IPTCSetDataSet(&rec, 0x0214, 0, "s0"));
  EXPECT_FALSE(IPTCSetDataSet(&rec, 0x8010, 0, "locations"));
  EXPECT_FALSE(IPTCSetDataSet(&rec, 0x02C7, 0, "custom"));
  EXPECT_FALSE(IPTCSetDataSet(nullptr, 0x0278, 0, "cap"));
  EXPECT_TRUE(IPTCSetDataSet(&rec, 0x801F, 0, "sup-id"));
  EXPECT_EQ(rec.imageSupplier.identifier, "sup-id");

  rec.event = "Final";
  // A refused read must leave the output alone. The fourth argument decides whether an identifier
  // such as 0x8013 may be read.
  std::string out = "untouched";
  EXPECT_FALSE(IPTCGetDataSet(&rec, 0x8013, 0, false, out));
  EXPECT_EQ(out, "untouched");
  EXPECT_TRUE(IPTCGetDataSet(&rec, 0x8013, 0, true, out));
  EXPECT_EQ(out, "Final");
  EXPECT_FALSE(IPTCGetDataSet(&rec, 0x0299, 0, true, out));
  EXPECT_FALSE(IPTCGetDataSet(nullptr, 0x0278, 0, true, out));
}

TEST(IIMDataSetsTest, DateAndTimeTexts) {
  IPTCRec rec;
  rec.dateCreated.year = 2019;
  rec.dateCreated.month = 3;
  rec.dateCreated.day = 4;
  // Text that is no date still returns true but leaves the old date standing, so the result does
  // not tell whether anything was parsed.
  EXPECT_TRUE(IPTCSetDataSet(&rec, 0x0237, 0, "today"));
  EXPECT_EQ(rec.dateCreated.year, 2019);
  EXPECT_TRUE(IPTCSetDataSet(&rec, 0x0237, 0, "20240229"));
  EXPECT_EQ(rec.dateCreated.year, 2024);
  EXPECT_EQ(rec.dateCreated.month, 2);
  EXPECT_EQ(rec.dateCreated.day, 29);

  // Cleared first, so that the flag found set below must come from parsing "+0100".
  rec.dateCreated.hasZone = false;
  EXPECT_TRUE(IPTCSetDataSet(&rec, 0x023C, 0, "143000+0100"));
  EXPECT_EQ(rec.dateCreated.hour, 14);
  EXPECT_EQ(rec.dateCreated.minute, 30);
  EXPECT_TRUE(rec.dateCreated.hasZone);
  EXPECT_EQ(rec.dateCreated.zoneHours, 1);
  EXPECT_EQ(rec.dateCreated.zoneMinutes, 0);
  // UTC is a zone like any other: it replaces the one there.
  EXPECT_TRUE(IPTCSetDataSet(&rec, 0x023C, 0, "101500+0000"));
  EXPECT_EQ(rec.dateCreated.hour, 10);
  EXPECT_TRUE(rec.dateCreated.hasZone);
  EXPECT_EQ(rec.dateCreated.zoneHours, 0);
  EXPECT_EQ(rec.dateCreated.zoneMinutes, 0);

  std::string out;
  EXPECT_TRUE(IPTCGetDataSet(&rec, 0x0237, 0, false, out));
  EXPECT_EQ(out, "20240229");
  EXPECT_TRUE(IPTCGetDataSet(&rec, 0x023C, 0, false, out));
  EXPECT_EQ(out, "101500+0000");
  // The sign lives in the hours while the minutes stay positive: -3 and 30 print as "-0330".
  rec.dateCreated.zoneHours = -3;
  rec.dateCreated.zoneMinutes = 30;
  EXPECT_TRUE(IPTCGetDataSet(&rec, 0x023C, 0, false, out));
  EXPECT_EQ(out, "101500-0330");
}

TEST(IIMDataSetsTest, FieldIndexAndRepeatable) {
  EXPECT_EQ(IPTCDataSetToFieldIndex(0x0214, 1), 8);
  EXPECT_EQ(IPTCDataSetToFieldIndex(0x0214, 3), 10);
  // Slot 0 gives the same index as slot 3; an identifier without a field index gives 0, as the
  // last two checks show.
  EXPECT_EQ(IPTCDataSetToFieldIndex(0x0214, 0), 10);
  EXPECT_EQ(IPTCDataSetToFieldIndex(0x025A, 0), 2);
  EXPECT_EQ(IPTCDataSetToFieldIndex(0x801C, 0), 54);
  EXPECT_EQ(IPTCDataSetToFieldIndex(0x8027, 0), 0);
  EXPECT_EQ(IPTCDataSetToFieldIndex(0x0299, 0), 0);
  for (IPTCFieldID id : {0x0105, 0x0132, 0x0204, 0x020C, 0x0214, 0x0219, 0x021A, 0x021B, 0x022D, 0x022F,
                         0x0232, 0x0250, 0x0276, 0x027A, 0x8001, 0x8004, 0x800A, 0x800C, 0x800E, 0x8011, 0x8012,
                         0x8015, 0x8017, 0x801C, 0x8025, 0x8028, 0x802A})
    EXPECT_TRUE(IPTCIsRepeatableField(id)) << std::hex << id;
  for (IPTCFieldID id : {0x0278, 0x0205, 0x8005, 0x8013, 0x8010, 0x801D})
    EXPECT_FALSE(IPTCIsRepeatableField(id)) << std::hex << id;
}

}  // namespace
