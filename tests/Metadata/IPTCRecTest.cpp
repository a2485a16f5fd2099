// The record as a whole: defaults, clear, copy, emptiness, structures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Metadata/IPTCRec.h"

namespace {

// Fills records by hand and checks what creation, clearing, copying and disposal leave in them.
// Heap records come from IPTCNewRecord and go back through IPTCDisposeRecord, which takes the
// pointer's address and nulls it; the others live on the stack. AddExtra hangs a malloc block on a
// record, so the tests can check who owns these blocks: a copy must have its own, and freeing one
// record's must leave the other's readable. The last tests cover the structures' access by index
// and key, and the field table whose positions index the apply flags.
void AddExtra(IPTCRec& rec, uint16_t id, const std::string& data) {
  uint32_t i = rec.extraCount++;
  rec.extraIDs[i] = id;
  // The record holds a bare pointer, and the string passed in may be a temporary that ends with
  // the call, so the bytes need a block of their own. No terminator is copied; readers must go by
  // extraLengths.
  rec.extraData[i] = static_cast<uint8_t*>(std::malloc(data.size()));
  std::memcpy(rec.extraData[i], data.data(), data.size());
  rec.extraLengths[i] = static_cast<uint32_t>(data.size());
}

TEST(IPTCRecTest, NewRecordDefaults) {
  IPTCRec* rec = IPTCNewRecord();
  ASSERT_NE(rec, nullptr);
  VTDateTime today;
  today.SetToToday();
  EXPECT_EQ(rec->dateCreated.year, today.year);
  EXPECT_EQ(rec->dateCreated.month, today.month);
  EXPECT_EQ(rec->dateCreated.day, today.day);
  EXPECT_EQ(rec->dateCreated.hour, 0);
  EXPECT_FALSE(rec->dateCreated.hasTime);
  EXPECT_EQ(rec->formatVersion, 0x0100);
  EXPECT_EQ(rec->applyDateType, 2);
  EXPECT_EQ(rec->captionMergeStyle, 1u);
  EXPECT_EQ(rec->imageNumber, -1);
  // A blank record's date is valid, so it does not count as empty.
  EXPECT_FALSE(IPTCIsRecordEmpty(rec));
  // Month 0 makes the date invalid, which removes the one thing that kept the blank record from
  // counting as empty.
  rec->dateCreated.month = 0;
  EXPECT_TRUE(IPTCIsRecordEmpty(rec));
  rec->colorClassText = "3";
  rec->applyFlags[4] = true;
  AddExtra(*rec, 0x0300, "x");
  EXPECT_TRUE(IPTCIsRecordEmpty(rec));  // labels, flags and extras do not count
  rec->locationCreated.city = "Oslo";
  EXPECT_FALSE(IPTCIsRecordEmpty(rec));
  IPTCDisposeRecord(&rec);
  EXPECT_EQ(rec, nullptr);
  // The pointer is null by now: disposing twice, or passing no address, must do nothing.
  IPTCDisposeRecord(&rec);
  IPTCDisposeRecord(nullptr);
  EXPECT_TRUE(IPTCIsRecordEmpty(nullptr));
}

// The members are set to values other than their defaults, so no check can pass without a real
// clear. Zeroing alone would not do: the merge style goes back to 1, the image number to -1 and
// the date type to 2.
TEST(IPTCRecTest, ClearRestoresEveryDefault) {
  IPTCRec rec;
  rec.caption = "c";
  rec.keywords = "k";
  rec.event = "e";
  rec.imageRank = 2;
  rec.callForImage = true;
  rec.qwCustomFields = {"a|b|c"};
  rec.applyFlags[70] = true;
  rec.captionMergeStyle = 2;
  rec.imageNumber = 7;
  rec.isUTF8 = true;
  rec.applyDateType = 0;
  rec.imageCreators.resize(2);
  AddExtra(rec, 0x0300, "abc");
  IPTCClearRecord(&rec);
  EXPECT_EQ(rec.caption, "");
  EXPECT_EQ(rec.keywords, "");
  EXPECT_EQ(rec.event, "");
  EXPECT_EQ(rec.imageRank, 0u);
  EXPECT_FALSE(rec.callForImage);
  EXPECT_TRUE(rec.qwCustomFields.empty());
  EXPECT_FALSE(rec.applyFlags[70]);
  EXPECT_EQ(rec.captionMergeStyle, 1u);
  EXPECT_EQ(rec.imageNumber, -1);
  EXPECT_FALSE(rec.isUTF8);
  EXPECT_EQ(rec.applyDateType, 2);
  EXPECT_TRUE(rec.imageCreators.empty());
  EXPECT_EQ(rec.extraCount, 0u);
  EXPECT_EQ(rec.extraData[0], nullptr);
  IPTCClearRecord(nullptr);
}

TEST(IPTCRecTest, CopyGivesIndependentExtraDataSets) {
  IPTCRec* a = IPTCNewRecord();
  a->caption = "cap";
  a->dateCreated.hasZone = true;
  a->dateCreated.zoneHours = 3;
  AddExtra(*a, 0x0300, "one");
  AddExtra(*a, 0x0105, "two");
  AddExtra(*a, 0x0301, "three");
  a->extraCount = 4;  // a slot with no data stays empty
  IPTCRec* b = IPTCNewRecord(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->caption, "cap");
  EXPECT_EQ(b->dateCreated.zoneHours, 3);
  ASSERT_EQ(b->extraCount, 4u);
  EXPECT_EQ(b->extraData[3], nullptr);
  EXPECT_EQ(b->extraLengths[3], 0u);
  // The source goes before the copy is read. Had the copy shared its blocks, the next check would
  // read freed memory.
  IPTCDisposeRecord(&a);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->extraData[2]), b->extraLengths[2]), "three");
  EXPECT_EQ(b->extraIDs[1], 0x0105);

  // The copy constructor must duplicate the blocks too, so freeing b's sets leaves c's in place. b
  // itself stays alive until it is disposed of below.
  IPTCRec c(*b);
  IPTCFreeExtraDataSets(b);
  EXPECT_FALSE(IPTCHasExtraDataSets(b));
  EXPECT_TRUE(IPTCHasExtraDataSets(&c));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.extraData[0]), c.extraLengths[0]), "one");
  c = c;  // self-assignment keeps the blocks
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.extraData[0]), c.extraLengths[0]), "one");

  IPTCRec d;
  IPTCCopyBinaryState(&d, &c);
  EXPECT_EQ(d.extraCount, 4u);
  EXPECT_NE(d.extraData[0], c.extraData[0]);
  IPTCDisposeRecord(&b);
  EXPECT_FALSE(IPTCHasExtraDataSets(nullptr));
}

TEST(IPTCRecTest, CopyXmpOnlyFieldsLeavesTheRestAlone) {
  IPTCRec from;
  from.event = "Final";
  from.locationsShown.resize(1);
  from.locationsShown[0].city = "Rome";
  from.composition = 9;
  from.exclusiveCoverage = true;
  from.qwCustomFields = {"a|b|c"};
  from.applyQwCustom = true;
  from.caption = "not copied";
  IPTCRec to;
  to.caption = "mine";
  to.dateCreated.year = 1999;
  to.applyFlags[3] = true;
  AddExtra(to, 0x0300, "x");
  // A caption, a date, an apply flag and an extra data set are all present, yet none of them
  // counts as an XMP-only field.
  EXPECT_FALSE(to.hasXmpOnlyFields());
  to.copyXmpOnlyFields(from);
  EXPECT_EQ(to.event, "Final");
  EXPECT_EQ(to.locationsShown.at(0).city, "Rome");
  EXPECT_EQ(to.composition, 9u);
  EXPECT_TRUE(to.exclusiveCoverage);
  EXPECT_TRUE(to.applyQwCustom);
  EXPECT_EQ(to.caption, "mine");
  EXPECT_EQ(to.dateCreated.year, 1999);
  EXPECT_TRUE(to.applyFlags[3]);
  EXPECT_EQ(to.extraCount, 1u);
  EXPECT_TRUE(to.hasXmpOnlyFields());
}

TEST(IPTCRecTest, FlaggedFields) {
  IPTCRec pad;
  EXPECT_FALSE(IPTCHasFlaggedFields(&pad));
  pad.mergeFlags[11] = true;
  EXPECT_FALSE(IPTCHasFlaggedFields(&pad));
  pad.applyRating = true;
  EXPECT_TRUE(IPTCHasFlaggedFields(&pad));
  // The rating switch goes off again so that the next check rests on flag 70 alone.
  pad.applyRating = false;
  pad.applyFlags[70] = true;
  EXPECT_TRUE(IPTCHasFlaggedFields(&pad));
  EXPECT_FALSE(IPTCHasFlaggedFields(nullptr));
}

TEST(IPTCRecTest, DateAndTimeSetters) {
  IPTCRec rec;
  VTDateTime d;
  d.year = 2020;
  d.month = 2;
  d.day = 29;
  d.hour = 8;
  d.minute = 9;
  d.second = 10;
  d.hasFraction = true;
  d.fraction = 5;
  d.hasZone = true;
  d.zoneHours = 2;
  d.time = 12345;
  d.hasTime = true;
  IPTCSetDateCreated(&rec, d);
  EXPECT_EQ(rec.dateCreated.time, 12345);
  EXPECT_TRUE(rec.dateCreated.hasTime);

  VTDateTime other;
  other.year = 2001;
  other.month = 1;
  other.day = 2;
  other.hour = 23;
  IPTCSetDateCreatedDateOnly(&rec, other);
  EXPECT_EQ(rec.dateCreated.year, 2001);
  EXPECT_EQ(rec.dateCreated.hour, 8);
  // The stored time belonged to the 2020 date, so replacing only the calendar day has to drop it,
  // while the hour stays at 8.
  EXPECT_FALSE(rec.dateCreated.hasTime);
  IPTCSetTimeCreated(&rec, other);  // no fraction or zone in the source: both kept
  EXPECT_EQ(rec.dateCreated.hour, 23);
  EXPECT_TRUE(rec.dateCreated.hasFraction);
  EXPECT_EQ(rec.dateCreated.zoneHours, 2);

  VTDateTime dateOnly;
  // Set beforehand to show that the getter resets the time in its output instead of leaving it as
  // it was.
  dateOnly.hour = 5;
  IPTCGetDateCreatedDateOnly(&rec, dateOnly);
  EXPECT_EQ(dateOnly.year, 2001);
  EXPECT_EQ(dateOnly.hour, 0);
  EXPECT_FALSE(dateOnly.hasZone);
}

TEST(IPTCRecTest, StructuresByIndexAndKey) {
  IPTCLocation loc;
  loc.city = "Oslo";
  loc.worldRegion = "Europe";
  VTStringAccessibleStruct& s = loc;
  EXPECT_EQ(s.GetStringCount(), 6);
  EXPECT_EQ(*s.GetStringAtIndex(1), "Oslo");
  // Valid indices run from 0 to 5. Beyond either end the text is a null pointer, while the key is
  // an empty string.
  EXPECT_EQ(s.GetStringAtIndex(6), nullptr);
  EXPECT_EQ(s.GetStringAtIndex(-1), nullptr);
  EXPECT_EQ(s.GetKeyAtIndex(5), "wr");
  EXPECT_EQ(s.GetKeyAtIndex(6), "");
  EXPECT_EQ(*s.GetStringForKey("ci"), "Oslo");
  EXPECT_EQ(s.GetStringForKey("CI"), nullptr);
  KeyAccessibleStruct& k = loc;
  // This base class reaches the same members, and its pointer refers to the member itself: writing
  // through key "sl" changes sublocation.
  EXPECT_EQ(k.GetKeyCount(), 6);
  *k.GetStringForKey("sl") = "Old Town";
  EXPECT_EQ(loc.sublocation, "Old Town");
  EXPECT_FALSE(loc.isEmpty());
  IPTCLocation same = loc;
  EXPECT_TRUE(same == loc);
  same.countryCode = "NOR";
  EXPECT_FALSE(same == loc);
  loc.clearRecord();
  EXPECT_TRUE(loc.isEmpty());

  IPTCArtworkOrObject art;
  // A known key with no text gives a pointer to an empty string; null is kept for unknown keys.
  EXPECT_EQ(*art.GetStringForKey("i#"), "");
  EXPECT_EQ(art.GetKeyAtIndex(1), "dc");
  PLUSNameIDPair pair;
  EXPECT_EQ(pair.GetKeyAtIndex(0), "nm");
  IPTCImageRegistry reg;
  EXPECT_EQ(reg.GetKeyAtIndex(1), "ii");
  IPTCMaxImageDimensions dims;
  dims.width = "4000";
  EXPECT_EQ(*dims.GetStringForKey("w"), "4000");
  dims.clearRecord();
  EXPECT_TRUE(dims.isEmpty());
}

// Flags are stored by position in this table, so reordering it would change what existing flags
// refer to. The order is not numeric: 0x02C7 comes before 0x025C, and 0x801D before 0x801C.
TEST(IPTCRecTest, FieldTableOrder) {
  EXPECT_EQ(IPTCFieldTable[0], 0x0237);
  EXPECT_EQ(IPTCFieldTable[24], 0x02C7);
  EXPECT_EQ(IPTCFieldTable[25], 0x025C);
  EXPECT_EQ(IPTCFieldTable[52], 0x801B);
  EXPECT_EQ(IPTCFieldTable[53], 0x801D);
  EXPECT_EQ(IPTCFieldTable[54], 0x801C);
  EXPECT_EQ(IPTCFieldTable[64], 0x8027);
  EXPECT_EQ(IPTCFieldTable[70], 0x802D);
}

}  // namespace
