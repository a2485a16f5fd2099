// Applying a stationery pad to a photo's record, and the pad's sequence test.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCStationery.h"
#include "Metadata/VariablesSeams.h"
#include "ProgramServiceOverride.h"
#include "Settings/PreferencesApplication.h"
#include "SettingsStoreSupport.h"

namespace {

// Applies pads, which are records carrying apply and merge flags, to photo records and checks
// which members change and how. The position constants index both the flag arrays and
// IPTCFieldTable. FilledTarget and FilledPad supply differing records, and State flattens a record
// into strings so that "nothing changed" is one comparison. A case usually sets a few flags, calls
// IPTCApplyStationery and reads the target back. Colour-class sync, the field separator and the
// variable hooks are shared by the whole process, so the fixture resets them before and after each
// case.
constexpr int kPosTime = 1;
// A repeated data set has one position per occurrence. This is the second supplemental category;
// the first sits one position lower.
constexpr int kPosSupp2 = 9;
constexpr int kPosKeywords = 11;
constexpr int kPosWriter = 17;
constexpr int kPosCaption = 18;
constexpr int kPosHeadline = 19;
constexpr int kPosUrgency = 22;
// The table holds 0x02C7 here, that is record 2, data set 0xC7 = 199.
constexpr int kPosQwCustom = 24;
constexpr int kPosLocationCreated = 40;
constexpr int kPosLocationsShown = 41;
constexpr int kPosImageCreators = 50;
constexpr int kPosPropertyReleaseStatus = 53;
constexpr int kPosMaxDimensions = 59;
constexpr int kPosRank = 68;
constexpr int kPosCallForImage = 69;
constexpr int kReservedPositions[] = {52, 64, 66};

// The country code is fixed, so two places are equal exactly when their cities are. The list merge
// test relies on this.
IPTCLocation Place(const char* city) {
  IPTCLocation l;
  l.city = city;
  l.countryCode = "NO";
  return l;
}

PLUSNameIDPair Pair(const char* name, const char* id) {
  PLUSNameIDPair p;
  p.name = name;
  p.identifier = id;
  return p;
}

// A photo's record with something in every kind of member.
IPTCRec FilledTarget() {
  IPTCRec r;
  // The date parts all differ (2001-02-03 04:05:06), so a part that was overwritten or swapped
  // shows up in the checks.
  r.dateCreated.year = 2001;
  r.dateCreated.month = 2;
  r.dateCreated.day = 3;
  r.dateCreated.hour = 4;
  r.dateCreated.minute = 5;
  r.dateCreated.second = 6;
  r.caption = "target caption";
  r.headline = "target headline";
  r.keywords = "B, c";
  r.urgency = "1";
  r.supplementalCategory2 = "s2";
  r.locationsShown = {Place("Oslo")};
  r.imageCreators = {Pair("Ann", "1")};
  r.imageRank = 1;
  r.callForImage = true;
  r.colorClassText = "2";
  r.qwCustomFields = {"Desk|Sports|1"};
  return r;
}

// A pad whose every member differs from FilledTarget's.
IPTCRec FilledPad() {
  IPTCRec p;
  // Type 0 selects the pad's own date, here in 1999. It has no effect until position 0 is flagged.
  p.applyDateType = 0;
  p.dateCreated.year = 1999;
  p.caption = "pad caption";
  p.headline = "pad headline";
  p.keywords = "a, b";
  p.urgency = "7";
  p.supplementalCategory2 = "p2";
  p.locationsShown = {Place("Bergen")};
  p.imageCreators = {Pair("Bo", "2")};
  p.imageRank = 3;
  p.colorClassText = "5";
  p.qwCustomFields = {"Desk|News|2"};
  return p;
}

// Every addressable text, the date and the non-text members a pad can set.
std::vector<std::string> State(const IPTCRec& r) {
  std::vector<std::string> out;
  // The supplemental category's ID appears at several positions of the table. The counter turns
  // them into occurrences 1, 2 and so on, while other fields pass 0.
  uint8_t supp = 0;
  for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
    const IPTCFieldID id = IPTCFieldTable[pos];
    std::string text;
    if (IPTCGetDataSet(&r, id, id == kIPTCSupplementalCategory ? ++supp : 0, true, text)) out.push_back(text);
  }
  out.push_back(r.dateCreated.ToISOString());
  // Lists enter by length, not content. FilledTarget gives "1/1/1/1" and FilledPad "1/1/3/0".
  out.push_back(std::to_string(r.locationsShown.size()) + "/" + std::to_string(r.imageCreators.size()) +
                "/" + std::to_string(r.imageRank) + "/" + std::to_string(r.callForImage));
  out.push_back(r.colorClassText + "/" + r.ratingText + "/" + r.tagText);
  for (const std::string& e : r.qwCustomFields) out.push_back(e);
  return out;
}

// The colour-class sync, the field separator and the variable hooks are the
// process's: each case starts them at their defaults, as a fresh run would. The
// settings are the case's own.
class IPTCStationeryTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    IPTCSetSynchColorClassAndUrgency(false);
    IPTCSetFieldSeparator(',');
    sktest::SetProgramService(&ProgramServices::variables, static_cast<const VariablesServices*>(nullptr));
  }
};

TEST_F(IPTCStationeryTest, PadsThatApplyNothingChangeNothing) {
  // Sync and custom features are both on, so a pad acting without its flags would be noticed: the
  // target's urgency "1" would become "5" from the pad's colour class, for example.
  IPTCSetSynchColorClassAndUrgency(true);
  GetApplicationSettings().qwCustomFeaturesEnabled = true;
  const IPTCRec before = FilledTarget();

  // Merge flags without apply flags.
  IPTCRec pad = FilledPad();
  for (bool& m : pad.mergeFlags) m = true;
  pad.mergeQwCustom = true;
  IPTCRec target = before;
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(State(target), State(before));

  // Apply flags only on the reserved positions and 2:199 (the custom fields have
  // their own switch).
  for (int pos : kReservedPositions) pad.applyFlags[pos] = true;
  pad.applyFlags[kPosQwCustom] = true;
  // The pad must count as flagged here, or the next check would only repeat the one for a pad
  // without apply flags.
  ASSERT_TRUE(IPTCHasFlaggedFields(&pad));
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(State(target), State(before));

  IPTCApplyStationery(nullptr, &target, nullptr, nullptr);
  IPTCApplyStationery(&pad, nullptr, nullptr, nullptr);
  EXPECT_EQ(State(target), State(before));
}

TEST_F(IPTCStationeryTest, TextFieldsReplaceOrMergeTable) {
  // Each row flags one position, and merge chooses between replacing and joining. In the first row
  // B and c stay in front, a is added, and b is dropped because it equals B when case is ignored.
  struct Case {
    int pos;
    const char* target;
    const char* pad;
    bool merge;
    const char* expected;
  } cases[] = {
      {kPosKeywords, "B, c", "a, b", true, "B, c, a"},  // target first, case ignored
      {kPosKeywords, "B, c", "a, b", false, "a, b"},
      {kPosKeywords, "B,c,,b", "", true, "B, c"},      // re-joined, duplicates dropped
      {kPosKeywords, "B, c", "", false, ""},
      {kPosWriter, "ann", "Bo, ANN", true, "ann, Bo"},
      {kPosHeadline, "old", "", false, ""},            // flagged empty empties
      {kPosHeadline, "old", "new", true, "new"},       // not list-valued: merge ignored
      {kPosSupp2, "s2", "p2", true, "p2"},             // each occurrence replaced
      {kPosSupp2, "s2", "", false, ""},
      {kPosUrgency, "1", "7", false, "7"},
  };
  for (const Case& c : cases) {
    IPTCRec target, pad;
    const IPTCFieldID id = IPTCFieldTable[c.pos];
    const uint8_t occurrence = c.pos == kPosSupp2 ? 2 : 0;
    ASSERT_TRUE(IPTCSetDataSet(&target, id, occurrence, c.target));
    ASSERT_TRUE(IPTCSetDataSet(&pad, id, occurrence, c.pad));
    pad.applyFlags[c.pos] = true;
    pad.mergeFlags[c.pos] = c.merge;
    IPTCApplyStationery(&pad, &target, nullptr, nullptr);
    std::string got;
    // The call must succeed for emptied fields as well: the rows that expect "" need a true result
    // together with an empty text.
    ASSERT_TRUE(IPTCGetDataSet(&target, id, occurrence, true, got));
    EXPECT_EQ(got, c.expected) << "pos " << c.pos << " target '" << c.target << "' pad '" << c.pad
                               << "' merge " << c.merge;
  }
}

TEST_F(IPTCStationeryTest, XmpOnlyTextsAndOtherSeparator) {
  // The separator governs both splitting and joining. With ';' the texts "Ann; Bo" and "bo; Cy"
  // are two entries each, bo matches Bo, and the result is joined again with "; ".
  char previous = IPTCSetFieldSeparator(';');
  IPTCRec target, pad;
  target.personInImage = "Ann; Bo";
  pad.personInImage = "bo; Cy";
  pad.event = "Cup final";
  pad.applyFlags[39] = pad.mergeFlags[39] = true;  // 0x800E persons shown
  pad.applyFlags[44] = true;                       // 0x8013 event
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(target.personInImage, "Ann; Bo; Cy");
  EXPECT_EQ(target.event, "Cup final");
  IPTCSetFieldSeparator(previous);
}

// Type 0 takes the pad's date, 1 today, 2 the capture date and 3 the file date; an unknown type
// such as 9 falls back to today. A missing file date also gives today, but a missing capture date
// leaves the target alone. Capture and file dates are taken over whole, the others change only the
// calendar day.
TEST_F(IPTCStationeryTest, DateTypes) {
  VTDateTime capture;
  capture.year = 2010;
  capture.month = 6;
  capture.day = 7;
  capture.hour = 8;
  capture.minute = 9;
  capture.second = 10;
  capture.hasZone = true;
  capture.zoneHours = -5;
  capture.time = 1276000000;
  capture.hasTime = true;
  // The file date differs from the capture date in year, hour and zone flag, so taking the wrong
  // one fails a check.
  VTDateTime file = capture;
  file.year = 2011;
  file.hour = 20;
  file.hasZone = false;
  VTDateTime today;
  today.SetToToday();

  struct Case {
    uint16_t type;
    bool giveCapture, giveFile;
    int year, month, day, hour;  // expected
    bool wholeDate;              // zone and stored time taken over
    bool kept = false;           // the target's date untouched, its stored time too
  } cases[] = {
      {0, true, true, 1999, 12, 31, 4, false},  // the pad's own date, time kept
      {1, true, true, today.year, today.month, today.day, 4, false},
      {2, true, true, 2010, 6, 7, 8, true},
      // No capture date: today is not when the photo was taken.
      {2, false, true, 2001, 2, 3, 4, false, true},
      {3, true, true, 2011, 6, 7, 20, true},
      {3, true, false, today.year, today.month, today.day, 4, false},
      {9, true, true, today.year, today.month, today.day, 4, false},
  };
  for (const Case& c : cases) {
    IPTCRec target = FilledTarget();
    // A recognisable stored time: 42 must survive when the date is kept, give way to the source's
    // when a whole date is taken over, and lose its hasTime flag when only the day changes.
    target.dateCreated.hasTime = true;
    target.dateCreated.time = 42;
    IPTCRec pad;
    pad.applyDateType = c.type;
    pad.dateCreated.year = 1999;
    pad.dateCreated.month = 12;
    pad.dateCreated.day = 31;
    // This hour must not reach the target. Position 0 covers the date alone, so even type 0 leaves
    // the target's hour at 4.
    pad.dateCreated.hour = 23;
    pad.applyFlags[0] = true;
    IPTCApplyStationery(&pad, &target, c.giveCapture ? &capture : nullptr, c.giveFile ? &file : nullptr);
    const VTDateTime& d = target.dateCreated;
    SCOPED_TRACE(testing::Message() << "type " << c.type << " capture " << c.giveCapture << " file "
                                    << c.giveFile);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.hour, c.hour);
    if (c.wholeDate) {
      const VTDateTime& from = c.type == 2 ? capture : file;
      // The zone is compared even when absent: the file date has hasZone false but still carries
      // -5, and both must arrive.
      EXPECT_EQ(d.hasZone, from.hasZone);
      EXPECT_EQ(d.zoneHours, from.zoneHours);
      EXPECT_TRUE(d.hasTime);
      EXPECT_EQ(d.time, from.time);
    } else if (c.kept) {
      EXPECT_EQ(d.minute, 5);
      EXPECT_EQ(d.second, 6);
      EXPECT_TRUE(d.hasTime);
      EXPECT_EQ(d.time, 42);
    } else {
      EXPECT_EQ(d.minute, 5);
      EXPECT_FALSE(d.hasTime);
    }
  }
}

TEST_F(IPTCStationeryTest, TimeCreatedTakesThePadsZoneOrTheHooks) {
  // The hook's zone is the process's local offset, read once: pin it first.
  setenv("TZ", "XST-9", 1);
  // POSIX zone strings count westward, so XST-9 lies nine hours east of UTC and the hook must
  // report +9.
  tzset();
  int16_t hookHours = 0;
  VTDateTime::CallAdjustHook(&hookHours, nullptr);
  // Had the offset already been read under another zone, the checks below would compare against
  // the wrong value, so the case stops here.
  ASSERT_EQ(hookHours, 9);

  IPTCRec pad;
  pad.applyFlags[kPosTime] = true;
  pad.dateCreated.hour = 10;
  pad.dateCreated.minute = 11;
  pad.dateCreated.second = 12;

  IPTCRec target = FilledTarget();
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(target.dateCreated.hour, 10);
  EXPECT_EQ(target.dateCreated.minute, 11);
  EXPECT_EQ(target.dateCreated.second, 12);
  EXPECT_EQ(target.dateCreated.year, 2001);  // the date stays
  EXPECT_TRUE(target.dateCreated.hasZone);
  EXPECT_EQ(target.dateCreated.zoneHours, 9);

  // A zone in the pad wins over the hook's, which serves only a pad that has none.
  pad.dateCreated.hasZone = true;
  pad.dateCreated.zoneHours = -3;
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(target.dateCreated.zoneHours, -3);

  // A pad's UTC is taken over like any other zone.
  pad.dateCreated.zoneHours = 0;
  pad.dateCreated.zoneMinutes = 0;
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  // hasZone decides whether a zone is present, not a nonzero offset. Treating 0 hours as "no zone"
  // would bring back the hook's 9.
  EXPECT_TRUE(target.dateCreated.hasZone);
  EXPECT_EQ(target.dateCreated.zoneHours, 0);
}

TEST_F(IPTCStationeryTest, CaptionMergeStyles) {
  // With target "x" and pad "y", style 0 puts the pad's text in front, 1 replaces, 2 appends and 3
  // keeps the target's. Nothing is inserted between the two texts, and the style acts without a
  // merge flag.
  struct Case {
    uint32_t style;
    const char* expected;
  } cases[] = {{0, "yx"}, {1, "y"}, {2, "xy"}, {3, "x"}};
  for (const Case& c : cases) {
    IPTCRec target, pad;
    target.caption = "x";
    pad.caption = "y";
    pad.captionMergeStyle = c.style;
    pad.applyFlags[kPosCaption] = true;
    IPTCApplyStationery(&pad, &target, nullptr, nullptr);
    EXPECT_EQ(target.caption, c.expected) << "style " << c.style;
  }
}

TEST_F(IPTCStationeryTest, StructuresListsAndEnumerations) {
  IPTCRec pad = FilledPad();
  pad.locationCreated = Place("Tromsø");
  // Oslo equals the place the target already holds, so a merge adds Bergen alone and ends with two
  // entries.
  pad.locationsShown = {Place("Oslo"), Place("Bergen")};
  // Ann with "1" is already in the target; Ann with "9" differs in the identifier and is therefore
  // a new entry.
  pad.imageCreators = {Pair("Ann", "1"), Pair("Ann", "9")};
  pad.maxAvailDimensions.width = "4000";
  pad.propertyReleaseStatus = 2;
  for (int pos : {kPosLocationCreated, kPosLocationsShown, kPosImageCreators, kPosMaxDimensions,
                  kPosPropertyReleaseStatus, kPosRank, kPosCallForImage})
    pad.applyFlags[pos] = true;

  // Merged lists append only entries equal in no text to one the target holds.
  pad.mergeFlags[kPosLocationsShown] = pad.mergeFlags[kPosImageCreators] = true;
  IPTCRec target = FilledTarget();
  // A single structure is replaced as a whole, so this text has to disappear. Copying only the
  // pad's non-empty texts would leave it behind.
  target.locationCreated.sublocation = "gone";
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_TRUE(target.locationCreated == pad.locationCreated);
  ASSERT_EQ(target.locationsShown.size(), 2u);
  EXPECT_EQ(target.locationsShown[1].city, "Bergen");
  ASSERT_EQ(target.imageCreators.size(), 2u);
  EXPECT_EQ(target.imageCreators[1].identifier, "9");
  EXPECT_EQ(target.maxAvailDimensions.width, "4000");
  EXPECT_EQ(target.propertyReleaseStatus, 2u);
  EXPECT_EQ(target.imageRank, 3u);
  EXPECT_FALSE(target.callForImage);  // a flag's "off" is applied too

  // Without merge the pad's lists replace the target's, empty ones included.
  pad.mergeFlags[kPosLocationsShown] = pad.mergeFlags[kPosImageCreators] = false;
  // The position stays flagged, so the empty list is applied and clears the target's.
  pad.locationsShown.clear();
  target = FilledTarget();
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_TRUE(target.locationsShown.empty());
  ASSERT_EQ(target.imageCreators.size(), 2u);
  EXPECT_EQ(target.imageCreators[0].identifier, "1");
  EXPECT_EQ(target.headline, "target headline");  // unflagged
}

TEST_F(IPTCStationeryTest, ColourClassSyncsUrgencyAfterTheWalk) {
  // Every row applies both urgency "7" and a colour class. The sync runs after the fields are
  // written, so class "5" turns the urgency into "5"; texts that are not a colour-class digit
  // leave "7" standing.
  struct Case {
    bool sync;
    const char* colorClass;
    const char* expectedUrgency;
  } cases[] = {
      {true, "5", "5"},    // wins over the urgency the pad applied
      {false, "5", "7"},
      {true, "9", "7"},    // not a colour-class digit
      {true, "Red", "7"},
      {true, "", "7"},
  };
  for (const Case& c : cases) {
    IPTCSetSynchColorClassAndUrgency(c.sync);
    IPTCRec target = FilledTarget();
    IPTCRec pad;
    pad.urgency = "7";
    pad.applyFlags[kPosUrgency] = true;
    pad.colorClassText = c.colorClass;
    pad.applyColorClass = true;
    IPTCApplyStationery(&pad, &target, nullptr, nullptr);
    // The label itself is copied in every row, including the empty one and those that do not sync.
    EXPECT_EQ(target.colorClassText, c.colorClass);
    EXPECT_EQ(target.urgency, c.expectedUrgency) << "sync " << c.sync << " class '" << c.colorClass << "'";
  }
  IPTCSetSynchColorClassAndUrgency(false);
}

TEST_F(IPTCStationeryTest, LabelsAndCustomFields) {
  IPTCRec pad;
  pad.ratingText = "{rating_expr}";  // copied as it stands
  pad.tagText = "1";
  pad.applyRating = pad.applyTag = true;
  pad.qwCustomFields = {"Desk|Sports|1", "Desk|News|2"};
  pad.applyQwCustom = true;
  pad.mergeQwCustom = true;

  IPTCRec target = FilledTarget();
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(target.ratingText, "{rating_expr}");
  EXPECT_EQ(target.tagText, "1");
  EXPECT_EQ(target.colorClassText, "2");  // not applied
  EXPECT_EQ(target.qwCustomFields, std::vector<std::string>{"Desk|Sports|1"});  // features off

  // Custom fields need the pad's applyQwCustom and this setting together. With both on, the merge
  // skips the Sports entry the target already has and adds News.
  GetApplicationSettings().qwCustomFeaturesEnabled = true;
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(target.qwCustomFields, (std::vector<std::string>{"Desk|Sports|1", "Desk|News|2"}));
  pad.mergeQwCustom = false;
  pad.qwCustomFields = {"Desk|desk|3"};
  IPTCApplyStationery(&pad, &target, nullptr, nullptr);
  EXPECT_EQ(target.qwCustomFields, std::vector<std::string>{"Desk|desk|3"});
}

// Stands in for the engine: it searches a lower-cased copy for the opening "{seqn" without the
// closing brace, so {SEQN} is found too.
bool FakeHasSequenceVariable(const std::string& text) {
  std::string lower = text;
  // std::tolower is defined only for unsigned char values and EOF, so a negative char from UTF-8
  // text must be converted first.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower.find("{seqn") != std::string::npos;
}

TEST_F(IPTCStationeryTest, SequenceVariableOnlyCountsInFlaggedFields) {
  IPTCRec pad;
  pad.caption = "shot {SEQN}";
  pad.headline = "plain";
  pad.applyFlags[kPosHeadline] = true;

  EXPECT_FALSE(IPTCHaveSequenceVar(&pad));  // no engine installed: no variables at all
  // The second hook, which expands text, stays null because this case only asks whether a variable
  // is present.
  const VariablesServices fake{&FakeHasSequenceVariable, nullptr};
  sktest::SetProgramService(&ProgramServices::variables, &fake);
  EXPECT_FALSE(IPTCHaveSequenceVar(&pad));  // the variable sits in an unflagged field
  pad.applyFlags[kPosCaption] = true;
  EXPECT_TRUE(IPTCHaveSequenceVar(&pad));

  IPTCRec other;
  other.supplementalCategory2 = "{seqn}";
  // Each occurrence has its own flag: position 8 stands for the first category, while the variable
  // is in the second, at position 9.
  other.applyFlags[kPosSupp2 - 1] = true;  // occurrence 1 flagged, not 2
  EXPECT_FALSE(IPTCHaveSequenceVar(&other));
  other.applyFlags[kPosSupp2] = true;
  EXPECT_TRUE(IPTCHaveSequenceVar(&other));

  IPTCRec labels;
  labels.ratingText = "{seqn}";
  labels.applyRating = true;
  EXPECT_FALSE(IPTCHaveSequenceVar(&labels));  // labels are not looked at
  EXPECT_FALSE(IPTCHaveSequenceVar(nullptr));
  // fake is a local whose address was handed over, so the hook is cleared while it still exists;
  // TearDown would run only after it is gone.
  sktest::SetProgramService(&ProgramServices::variables, static_cast<const VariablesServices*>(nullptr));
}

}  // namespace
