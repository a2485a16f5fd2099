// The classic Find and Find and Replace panels without a window: the boxes and
// their flags, the military forms' boxes, the enabling rules, snapshots and the
// runs over a stand-in sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FindReplace/ClassicFind.h"
#include "FindReplace/FindWorkers.h"
#include "Foundation/XMLDocument.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesFind.h"
#include "Settings/SettingsStore.h"
#include "SettingsStoreSupport.h"

namespace {

using Field = std::pair<uint16_t, uint8_t>;

struct FakePhoto {
  std::string name;
  std::map<Field, std::string> fields;
  bool loadable = true;
  bool saves = true;
};

// Items whose records hold only the fields given; saving reads them all back.
class FakeSheet : public FindItems {
 public:
  // at() throws for a cell the sheet does not hold, where operator[] would quietly add an empty
  // photo and change what Cells() returns.
  std::string ItemName(uint32_t cell) override { return photos.at(cell).name; }
  // Renaming is refused, so the runs in these tests can change nothing but record fields.
  bool SetItemName(uint32_t, const std::string&) override { return false; }
  bool LoadRecord(uint32_t cell, IPTCRec* record) override {
    // Counted before the loadable check, so a refused load counts too. The find test relies on
    // this number to show which items were decided without their record.
    ++loads;
    if (!photos.at(cell).loadable) return false;
    for (const auto& [field, text] : photos.at(cell).fields) IPTCSetDataSet(record, field.first, field.second, text);
    return true;
  }
  bool SaveRecord(uint32_t cell, IPTCRec* record) override {
    // Counts attempts, refused ones included. One good save and two refused ones give 3.
    ++saves;
    if (!photos.at(cell).saves) return false;
    // Overwrites the stored texts with what the record now holds, so a test sees a replacement by
    // looking at the photo's fields. A refused save returns before this and leaves them as they
    // were.
    for (auto& [field, text] : photos.at(cell).fields) IPTCGetDataSet(record, field.first, field.second, true, text);
    return true;
  }
  // The map is ordered by cell number, so the cells come out ascending and the expected match and
  // progress lists have a fixed order.
  std::vector<uint32_t> Cells() const {
    std::vector<uint32_t> cells;
    for (const auto& entry : photos) cells.push_back(entry.first);
    return cells;
  }
  std::map<uint32_t, FakePhoto> photos;
  int loads = 0;
  int saves = 0;
};

// The second number is the index passed to IPTCSetDataSet and IPTCGetDataSet along with the field
// number.
const Field kCaption{kIPTCCaption, 0};
const Field kHeadline{kIPTCHeadline, 0};
const Field kCountryCode{kIPTCCountryCode, 0};
const Field kSublocation{kIPTCSublocation, 0};
const Field kUrgency{kIPTCUrgency, 0};

// Builds a panel state with just the boxes of these keys ticked and the other members at their
// defaults. Each key has to be in the box table, because the index found for it is used directly
// as a subscript.
ClassicFindPanelState Ticked(std::initializer_list<const char*> keys) {
  ClassicFindPanelState state;
  for (const char* key : keys) state.boxes[ClassicFindBoxIndex(key)] = true;
  return state;
}

// Each case changes the find settings of a store of its own.
class ClassicFindTest : public ::testing::Test, protected sktest::OwnSettings {};

// Checks the box table first, then the settings transfers built on it. The stages share one group
// of find settings, so each first puts known values into the flags it is going to examine.
TEST_F(ClassicFindTest, BoxesAndFlags) {
  struct Row {
    const char* key;
    uint16_t field;
    int index;
    int flag;
    bool inReplace;
    bool military;
  };
  // A sample of the 36 boxes, chosen to cover both values of inReplace and of military.
  // FindUrgencyCheck is the row that the replace panel lacks.
  const Row rows[] = {
      {"FindCityCheck", 0x25A, 0, 0, true, false},        {"FindSuppCat2Check", 0x214, 2, 6, true, false},
      {"FindKeywordsCheck", 0x219, 0, 8, true, false},     {"FindEditStatusCheck", 0x207, 0, 9, true, true},
      {"FindUrgencyCheck", 0x20A, 0, 19, false, false},    {"FindCopyrightCheck", 0x274, 0, 20, true, true},
      {"FindCountryCodeCheck", 0x264, 0, 24, true, false}, {"FindLocationCheck", 0x25C, 0, 26, true, true},
      {"FindIPTCSceneCheck", 0x8001, 0, 27, true, true},   {"FindContactWebUrlsCheck", 0x800C, 0, 38, true, true},
      {"FindCopyrightUrlCheck", 0x800D, 0, 39, true, true},
  };
  for (const Row& row : rows) {
    const int box = ClassicFindBoxIndex(row.key);
    // An assertion that ends the test, because the next line uses the number as a subscript and a
    // negative one would read outside the table.
    ASSERT_GE(box, 0) << row.key;
    const ClassicFindBox& entry = kClassicFindBoxes[box];
    EXPECT_EQ(entry.field, row.field) << row.key;
    EXPECT_EQ(entry.index, row.index) << row.key;
    EXPECT_EQ(entry.flag, row.flag) << row.key;
    EXPECT_EQ(entry.inReplace, row.inReplace) << row.key;
    EXPECT_EQ(entry.military, row.military) << row.key;
  }
  int military = 0, replace = 0;
  // One slot per flag. A slot already set when a box reaches it means that two boxes share a flag
  // and would overwrite each other's setting.
  std::vector<bool> flagUsed(kFindFieldFlagCount, false);
  for (const ClassicFindBox& entry : kClassicFindBoxes) {
    military += entry.military;
    replace += entry.inReplace;
    EXPECT_FALSE(flagUsed[entry.flag]) << entry.key;
    flagUsed[entry.flag] = true;
  }
  // Sixteen of the 36 boxes are military, which leaves the 20 counted in the test of the military
  // forms.
  EXPECT_EQ(military, 16);
  // One box fewer than the Find panel has. The missing one is FindUrgencyCheck with flag 19.
  EXPECT_EQ(replace, 35);
  for (int flag : {21, 22, 23, 25}) EXPECT_FALSE(flagUsed[flag]) << flag;

  // Every box into its flag; the four flags of no box keep what they held.
  for (int& flag : GetFindSettings().fieldFlags) flag = 7;
  // With every box ticked a written flag becomes 1. The 7 put in before is a value no tick
  // produces, so a flag that was skipped stays recognisable.
  ClassicFindPanelState all;
  for (bool& box : all.boxes) box = true;
  StoreClassicFindSettings(GetFindSettings(), all, false);
  for (int flag = 0; flag < kFindFieldFlagCount; ++flag) EXPECT_EQ(GetFindSettings().fieldFlags[flag], flagUsed[flag] ? 1 : 7) << flag;

  // Replace never writes flag 19 nor the type, the file-name and the IPTC-data settings.
  for (int& flag : GetFindSettings().fieldFlags) flag = 7;
  // These three are set to the opposite of what replaceState holds below, so a transfer that wrote
  // one of them would show.
  GetFindSettings().findType = 1;
  GetFindSettings().findFilenames = true;
  GetFindSettings().findIPTCData = false;
  ClassicFindPanelState replaceState = all;
  replaceState.findFilenames = false;
  replaceState.findIPTCData = true;
  replaceState.findText = "a";
  replaceState.replaceText = "b";
  replaceState.findInWhat = 1;
  StoreClassicReplaceSettings(GetFindSettings(), replaceState, false);
  // Still 7 although the Urgency box is ticked in the copied state: the box is skipped because it
  // is not in the replace panel, not because it is unticked.
  EXPECT_EQ(GetFindSettings().fieldFlags[19], 7);
  EXPECT_EQ(GetFindSettings().fieldFlags[0], 1);
  EXPECT_EQ(GetFindSettings().fieldFlags[39], 1);
  EXPECT_EQ(GetFindSettings().findType, 1);
  EXPECT_TRUE(GetFindSettings().findFilenames);
  EXPECT_FALSE(GetFindSettings().findIPTCData);
  EXPECT_EQ(GetFindSettings().findString, "a");
  EXPECT_EQ(GetFindSettings().replaceString, "b");
  EXPECT_EQ(GetFindSettings().findWhat, 1);

  // And back: each box from its flag, the wanted country code from flag 24.
  for (int flag = 0; flag < kFindFieldFlagCount; ++flag) GetFindSettings().fieldFlags[flag] = flag % 2;
  ClassicFindPanelState loaded;
  LoadClassicPanelState(GetFindSettings(), loaded, true, false);
  // The flags alternate 0 and 1, so a box is expected ticked when its flag number is odd. Flag 19
  // is odd too, but its box stays unticked because inReplace is false for it.
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    EXPECT_EQ(loaded.boxes[box], kClassicFindBoxes[box].inReplace && kClassicFindBoxes[box].flag % 2 == 1)
        << kClassicFindBoxes[box].key;
  // Flag 24 is even and so holds 0 here. Setting it to 1 and loading again must turn the wish on.
  EXPECT_FALSE(loaded.countryCodeWanted);
  GetFindSettings().fieldFlags[24] = 1;
  LoadClassicPanelState(GetFindSettings(), loaded, true, false);
  EXPECT_TRUE(loaded.countryCodeWanted);

  // The panel's own group is the one read and written, whatever the current one holds.
  FindSettings own;
  // The current group still holds "a" from the replace transfer above, so reading the wrong group
  // would be noticed.
  own.findString = "own";
  ClassicFindPanelState fromOwn;
  LoadClassicPanelState(own, fromOwn, false, false);
  EXPECT_EQ(fromOwn.findText, "own");
  // The text in this state differs from "a", so the check of the current group below would fail if
  // the transfer wrote there.
  StoreClassicFindSettings(own, all, false);
  EXPECT_EQ(own.fieldFlags[0], 1);
  EXPECT_EQ(GetFindSettings().findString, "a") << "the current group is left alone";
}

// Follows the military boxes through loading, storing, the All button, the enabling rules and both
// runs. In each of them such a box must be passed over, which is not the same as being treated as
// unticked.
TEST_F(ClassicFindTest, TheMilitaryFormsLeaveTheirSixteenBoxesAlone) {
  for (int& flag : GetFindSettings().fieldFlags) flag = 1;
  ClassicFindPanelState state;
  LoadClassicPanelState(GetFindSettings(), state, false, true);
  int ticked = 0;
  for (int box = 0; box < kClassicFindBoxCount; ++box) {
    // All flags are 1, so the ordinary boxes become ticked. The military ones keep the unticked
    // state they began with.
    EXPECT_EQ(state.boxes[box], !kClassicFindBoxes[box].military) << kClassicFindBoxes[box].key;
    ticked += state.boxes[box];
  }
  // 36 boxes less the 16 military ones.
  EXPECT_EQ(ticked, 20);

  // Not written back, not ticked by All, neither enabled nor disabled.
  for (int& flag : GetFindSettings().fieldFlags) flag = 5;
  // The state has no tick, so ordinary boxes write 0. A military box must not write its own 0 and
  // therefore leaves the 5 in place.
  StoreClassicFindSettings(GetFindSettings(), ClassicFindPanelState{}, true);
  for (const ClassicFindBox& entry : kClassicFindBoxes)
    EXPECT_EQ(GetFindSettings().fieldFlags[entry.flag], entry.military ? 5 : 0) << entry.key;
  ClassicFindPanelState none;
  SetAllClassicBoxes(none, false, true, true);
  // Boxes have three states: kEnabled, kDisabled and kLeave. The last tells the caller not to
  // touch the control, and the military boxes must get it.
  const ClassicControlStates states = ClassicFindControlStates(none, true, true);
  for (int box = 0; box < kClassicFindBoxCount; ++box) {
    EXPECT_EQ(none.boxes[box], !kClassicFindBoxes[box].military);
    EXPECT_EQ(states.boxes[box] == ClassicControlStates::kLeave, kClassicFindBoxes[box].military);
  }

  // Only a military box ticked: Find waits for file names.
  ClassicFindPanelState onlyMilitary = Ticked({"FindLocationCheck"});
  // The second argument is the military form. The same tick enables the action in the ordinary
  // form and counts for nothing here.
  EXPECT_FALSE(ClassicFindControlStates(onlyMilitary, true, true).actionEnabled);
  EXPECT_TRUE(ClassicFindControlStates(onlyMilitary, false, true).actionEnabled);
  // Searching file names gives Find something to do without any box.
  onlyMilitary.findFilenames = true;
  EXPECT_TRUE(ClassicFindControlStates(onlyMilitary, true, true).actionEnabled);
  ClassicFindPanelState replaceMilitary = Ticked({"FindLocationCheck"});
  EXPECT_FALSE(ClassicReplaceControlStates(replaceMilitary, true, true).actionEnabled);
  EXPECT_TRUE(ClassicReplaceControlStates(replaceMilitary, false, true).actionEnabled);

  // Nor searched or replaced.
  FakeSheet sheet;
  sheet.photos[0] = {"a.jpg", {{kSublocation, "harbour"}}};
  // The lambda is called on the spot to build the state inside the argument list. File names are
  // not searched, so only the ticked field could produce a match.
  EXPECT_TRUE(ClassicFindInItems(sheet, sheet.Cells(), [] {
                ClassicFindPanelState s = Ticked({"FindLocationCheck"});
                s.findText = "harbour";
                return s;
              }(), true, {}).matches.empty());
  ClassicFindPanelState replace = Ticked({"FindLocationCheck"});
  replace.findText = "harbour";
  replace.replaceText = "port";
  // The military run comes first and must leave "harbour" untouched; otherwise the ordinary run
  // after it could not find its one occurrence.
  EXPECT_EQ(ClassicReplaceInItems(sheet, sheet.Cells(), replace, true, {}, [](const std::string&) {}).occurrences, 0);
  EXPECT_EQ(ClassicReplaceInItems(sheet, sheet.Cells(), replace, false, {}, [](const std::string&) {}).occurrences, 1);
  EXPECT_EQ(sheet.photos[0].fields[kSublocation], "port");
}

// The length rule is checked in the Find panel's controls, in the Replace panel's controls and in
// the runs. The Find panel looks at one text, the Replace panel at both.
TEST_F(ClassicFindTest, CountryCodesOnlyWithThreeLetters) {
  const int cc = kClassicCountryCodeBox;
  // Find: a four-byte text disables the box, which keeps its tick but is not counted.
  ClassicFindPanelState find = Ticked({"FindCountryCodeCheck"});
  find.findText = "DEU";
  ClassicControlStates states = ClassicFindControlStates(find, false, true);
  EXPECT_EQ(states.boxes[cc], ClassicControlStates::kEnabled);
  EXPECT_TRUE(states.actionEnabled);
  // Four bytes instead of three, so the code box can no longer take part.
  find.findText = "DEUT";
  states = ClassicFindControlStates(find, false, true);
  EXPECT_EQ(states.boxes[cc], ClassicControlStates::kDisabled);
  EXPECT_TRUE(find.boxes[cc]);
  // The box is still ticked, but it is disabled and it is the only tick, so there is nothing to
  // search.
  EXPECT_FALSE(states.actionEnabled);
  // The text fits again, yet the box stays disabled because the IPTC data is not searched at all.
  // The All and None buttons go with it.
  find.findIPTCData = false;
  find.findText = "DEU";
  states = ClassicFindControlStates(find, false, true);
  EXPECT_EQ(states.boxes[cc], ClassicControlStates::kDisabled);
  EXPECT_FALSE(states.allNoneEnabled);

  // Replace: both texts of three bytes, else unticked and disabled; the wish stays.
  ClassicFindPanelState replace;
  // The wish is held apart from the tick. ClassicReplaceControlStates clears the tick while the
  // texts do not fit, and without the wish it could not know whether to set it again.
  replace.countryCodeWanted = true;
  replace.findText = "DEU";
  // "DEU" has three bytes but "AUTX" has four, and one unfitting text is enough to rule the box
  // out.
  replace.replaceText = "AUTX";
  states = ClassicReplaceControlStates(replace, false, true);
  EXPECT_EQ(states.boxes[cc], ClassicControlStates::kDisabled);
  EXPECT_FALSE(replace.boxes[cc]);
  EXPECT_FALSE(states.actionEnabled);
  replace.replaceText = "AUT";
  // The call changes the state it is given as well as returning the control states: with "DEU" and
  // "AUT" it ticks the box again because of the wish.
  states = ClassicReplaceControlStates(replace, false, true);
  EXPECT_EQ(states.boxes[cc], ClassicControlStates::kEnabled);
  EXPECT_TRUE(replace.boxes[cc]);
  EXPECT_TRUE(states.actionEnabled);
  // Nothing has changed but the last argument, which can hold back the action on its own.
  EXPECT_FALSE(ClassicReplaceControlStates(replace, false, false).actionEnabled);
  replace.countryCodeWanted = false;
  // Called for its effect on the state; the returned control states are not needed.
  ClassicReplaceControlStates(replace, false, true);
  EXPECT_TRUE(replace.boxes[cc]) << "an unwanted tick is left as it is";

  // The runs follow the same rule.
  FakeSheet sheet;
  // Both fields hold the text, so the ticks and the length rule decide which of them is found or
  // changed.
  sheet.photos[0] = {"a.jpg", {{kCountryCode, "DEU"}, {kCaption, "DEU"}}};
  ClassicFindPanelState search = Ticked({"FindCountryCodeCheck"});
  search.findText = "DEU";
  EXPECT_EQ(ClassicFindInItems(sheet, sheet.Cells(), search, false, {}).matches.size(), 1u);
  // The trailing blank makes four bytes, so the country code is left out. The caption would hold
  // the text but is not ticked, so nothing matches.
  search.findText = "DEU ";
  EXPECT_TRUE(ClassicFindInItems(sheet, sheet.Cells(), search, false, {}).matches.empty());
  ClassicFindPanelState swap = Ticked({"FindCountryCodeCheck", "FindCaptionCheck"});
  swap.findText = "DEU";
  // "Germany" has seven bytes: the country code is passed over while the caption in the same run
  // is replaced.
  swap.replaceText = "Germany";
  ClassicReplaceInItems(sheet, sheet.Cells(), swap, false, {}, [](const std::string&) {});
  EXPECT_EQ(sheet.photos[0].fields[kCountryCode], "DEU");
  EXPECT_EQ(sheet.photos[0].fields[kCaption], "Germany");
  swap.findText = "DEU";
  swap.replaceText = "AUT";
  // Takes the find text out of the caption, so the one occurrence counted next has to come from
  // the country code.
  sheet.photos[0].fields[kCaption] = "x";
  EXPECT_EQ(ClassicReplaceInItems(sheet, sheet.Cells(), swap, false, {}, [](const std::string&) {}).occurrences, 1);
  EXPECT_EQ(sheet.photos[0].fields[kCountryCode], "AUT");
}

// The first run needs all words in one field, the second one word or a file name. The later ones
// cover an empty text, Urgency and upper and lower case.
TEST_F(ClassicFindTest, FindSelectsWhatMatchesAndShowsProgress) {
  FakeSheet sheet;
  sheet.photos[0] = {"IMG_0001.JPG", {{kCaption, "red car"}}};
  sheet.photos[1] = {"IMG_0002.JPG", {{kCaption, "red"}, {kHeadline, "car"}}};
  // This photo cannot be loaded, so it can match by its name and in no other way.
  sheet.photos[2] = {"red car.JPG", {}, false};
  sheet.photos[3] = {"IMG_0004.JPG", {{kCaption, ""}, {kUrgency, "3"}}};
  ClassicFindPanelState state = Ticked({"FindCaptionCheck", "FindHeadlineCheck"});
  state.findText = "RED car";
  // Type 1 asks for every word of the text. Photo 1 has "red" in the caption and "car" in the
  // headline, and neither field holds both.
  state.findType = 1;
  std::vector<int> progress;
  ClassicFindOutcome outcome = ClassicFindInItems(sheet, sheet.Cells(), state, false,
                                                  [&](int percent) { progress.push_back(percent); });
  // Words spread over two fields do not match; case folds.
  EXPECT_EQ(outcome.matches, std::vector<uint32_t>{0});
  EXPECT_EQ(outcome.firstMatch, 0);
  // Four items give steps of 25, and the closing 0 resets the display instead of showing 100.
  EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 0}));

  // One word is enough with any other type; a file-name match loads no record.
  state.findType = 0;
  state.findFilenames = true;
  // Clears the loads counted by the first run, so that the number below belongs to the second one
  // alone.
  sheet.loads = 0;
  outcome = ClassicFindInItems(sheet, sheet.Cells(), state, false, {});
  // Photo 1 now matches by a single word. Photo 2 matches by its name although its record cannot
  // be loaded. Photo 3 has neither word in its name or caption.
  EXPECT_EQ(outcome.matches, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(sheet.loads, 3) << "red car.JPG matched by its name alone";

  // An empty text matches only an empty field; Urgency is searched by the Find panel.
  state = Ticked({"FindCaptionCheck"});
  // Photo 3 has the empty caption. Photo 2 cannot be loaded and does not pass for one with an
  // empty field.
  outcome = ClassicFindInItems(sheet, sheet.Cells(), state, false, {});
  EXPECT_EQ(outcome.matches, std::vector<uint32_t>{3});
  state = Ticked({"FindUrgencyCheck"});
  state.findText = "3";
  EXPECT_EQ(ClassicFindInItems(sheet, sheet.Cells(), state, false, {}).matches, std::vector<uint32_t>{3});
  // Case-sensitive.
  state = Ticked({"FindCaptionCheck"});
  state.findText = "RED";
  state.caseSensitive = true;
  // The captions hold "red" in small letters, which the earlier runs matched by folding the case.
  EXPECT_TRUE(ClassicFindInItems(sheet, sheet.Cells(), state, false, {}).matches.empty());
}

// The five photos cover the possible outcomes: changed and saved, nothing to change, changed but
// refused by the save (twice), and not loadable.
TEST_F(ClassicFindTest, ReplaceCountsOnlyWhatWasSaved) {
  FakeSheet sheet;
  // Two occurrences in the caption and one in the headline, where "Leeks" matches because case is
  // folded.
  sheet.photos[0] = {"a.jpg", {{kCaption, "leeks and leeks"}, {kHeadline, "Leeks"}}};
  sheet.photos[1] = {"b.jpg", {{kCaption, "carrots"}}};
  sheet.photos[2] = {"c.jpg", {{kCaption, "more leeks"}}, true, false};
  sheet.photos[3] = {"d.jpg", {{kCaption, "leeks"}}, false};
  sheet.photos[4] = {"e.jpg", {{kCaption, "leeks"}}, true, false};
  ClassicFindPanelState state = Ticked({"FindCaptionCheck", "FindHeadlineCheck"});
  state.findText = "leeks";
  state.replaceText = "beans";
  std::vector<std::string> shown;
  std::vector<int> progress;
  ClassicReplaceOutcome outcome = ClassicReplaceInItems(
      sheet, sheet.Cells(), state, false, [&](int percent) { progress.push_back(percent); },
      [&](const std::string& text) { shown.push_back(text); });
  EXPECT_EQ(outcome.photosChanged, 1);
  // Photo 0 gives 2 + 1. The replacements made in the records of photos 2 and 4 are left out
  // because those saves were refused.
  EXPECT_EQ(outcome.occurrences, 3);
  // Lists refused saves. Photo 3, whose record could not be loaded, is skipped without an entry or
  // a message.
  EXPECT_EQ(outcome.failed, (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Error: Unable to save IPTC info.", "Error: Unable to save IPTC info."}));
  EXPECT_EQ(sheet.photos[0].fields[kCaption], "beans and beans");
  EXPECT_EQ(sheet.photos[0].fields[kHeadline], "beans");
  EXPECT_EQ(sheet.photos[1].fields[kCaption], "carrots");
  // The attempts are for photos 0, 2 and 4.
  EXPECT_EQ(sheet.saves, 3) << "an unchanged photo is not written";
  // Five items give steps of 20, again with a closing 0.
  EXPECT_EQ(progress, (std::vector<int>{0, 20, 40, 60, 80, 0}));
  EXPECT_EQ(FindReplaceReport(outcome.occurrences, outcome.photosChanged), "Replaced 3 occurrences in one photo.");

  // An empty find text fills the empty ticked fields; a replacement holding the
  // needle does not loop.
  FakeSheet more;
  // The caption is listed although it is empty, so that the fake sheet reads the filled text back.
  more.photos[0] = {"a.jpg", {{kCaption, ""}, {kHeadline, "x"}}};
  ClassicFindPanelState fill = Ticked({"FindCaptionCheck", "FindHeadlineCheck"});
  fill.replaceText = "new";
  // Both callbacks are empty here, so the run has to manage without anyone listening to progress
  // or messages.
  outcome = ClassicReplaceInItems(more, more.Cells(), fill, false, {}, {});
  EXPECT_EQ(outcome.occurrences, 1);
  EXPECT_EQ(more.photos[0].fields[kCaption], "new");
  // An empty find text does not match inside or around existing text, so a field that holds
  // something is left alone.
  EXPECT_EQ(more.photos[0].fields[kHeadline], "x");
  more.photos[0].fields[kCaption] = "banana";
  ClassicFindPanelState grow = Ticked({"FindCaptionCheck"});
  grow.findText = "A";
  grow.replaceText = "b";
  // The capital "A" matches the three small ones in "banana", because the state is not
  // case-sensitive.
  EXPECT_EQ(ClassicReplaceInItems(more, more.Cells(), grow, false, {}, {}).occurrences, 3);
  EXPECT_EQ(more.photos[0].fields[kCaption], "bbnbnb");
  // Urgency is no box of the replace panel.
  more.photos[0].fields[kUrgency] = "3";
  ClassicFindPanelState urgency = Ticked({"FindUrgencyCheck"});
  urgency.findText = "3";
  urgency.replaceText = "5";
  // The tick is set by hand in a state the panel itself could not produce, and the run must still
  // ignore it.
  EXPECT_EQ(ClassicReplaceInItems(more, more.Cells(), urgency, false, {}, {}).occurrences, 0);
}

// Saves and loads each panel's state in turn, then offers the snapshot to the other panel. The
// part after the loop reads an incomplete snapshot.
TEST_F(ClassicFindTest, SnapshotsRoundTrip) {
  for (bool replacePanel : {false, true}) {
    // An ordinary box, the box that only the Find panel has, and a box near the end of the table.
    ClassicFindPanelState state = Ticked({"FindCityCheck", "FindUrgencyCheck", "FindContactZipCheck"});
    // The text holds characters that XML reserves for markup and must come back exactly as typed.
    state.findText = "a <b> & \"c\"";
    state.replaceText = "d";
    state.findType = 1;
    state.findInWhat = 1;
    state.findFilenames = true;
    state.caseSensitive = true;
    XMLDocument document;
    SaveClassicFindSnapshot(document, state, replacePanel);
    xmlNodePtr root = document.GetRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(document.GetNodeName(root), replacePanel ? "FindReplacePanelSettings" : "FindPanelSettings");
    std::vector<std::string> names;
    for (xmlNodePtr child = root->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE) names.push_back(reinterpret_cast<const char*>(child->name));
    // Six elements for the other controls come before the boxes: 6 + 36 for Find and 6 + 35 for
    // Replace.
    ASSERT_EQ(names.size(), replacePanel ? 41u : 42u);
    EXPECT_EQ(names[0], "FindString");
    // The second element differs by panel: Replace stores its second text where Find stores the
    // type. Whichever one a panel does not store comes back below at its default.
    EXPECT_EQ(names[1], replacePanel ? "ReplaceString" : "FindTypeCombo");
    EXPECT_EQ(names[6], "FindCityCheck");
    EXPECT_EQ(names[7], "FindLocationCheck");
    EXPECT_EQ(names[10], "FindCountryCodeCheck");
    EXPECT_EQ(names.back(), "FindContactWebUrlsCheck");
    EXPECT_EQ(std::count(names.begin(), names.end(), "FindUrgencyCheck"), replacePanel ? 0 : 1);

    ClassicFindPanelState loaded;
    ASSERT_TRUE(LoadClassicFindSnapshot(document, loaded, replacePanel));
    EXPECT_EQ(loaded.findText, state.findText);
    EXPECT_EQ(loaded.replaceText, replacePanel ? "d" : "");
    EXPECT_EQ(loaded.findType, replacePanel ? 0 : 1);
    EXPECT_EQ(loaded.findInWhat, 1);
    EXPECT_TRUE(loaded.findFilenames);
    EXPECT_TRUE(loaded.caseSensitive);
    // FindUrgencyCheck was ticked in the saved state but is lost in the replace snapshot, which
    // has no element for it.
    for (int box = 0; box < kClassicFindBoxCount; ++box)
      EXPECT_EQ(loaded.boxes[box], state.boxes[box] && (!replacePanel || kClassicFindBoxes[box].inReplace));

    // The other panel's snapshot changes nothing.
    ClassicFindPanelState other;
    other.findText = "kept";
    // The root element's name tells the two kinds apart. A refused load must return before it
    // changes a control.
    EXPECT_FALSE(LoadClassicFindSnapshot(document, other, !replacePanel));
    EXPECT_EQ(other.findText, "kept");
  }
  // Missing or non-numeric elements leave the controls; a missing text empties.
  XMLDocument partial;
  ASSERT_TRUE(partial.LoadFromString(
      "<FindPanelSettings><FindInWhatCombo>x</FindInWhatCombo><FindCityCheck>1</FindCityCheck></FindPanelSettings>"));
  ClassicFindPanelState state = Ticked({"FindCaptionCheck"});
  state.findText = "old";
  state.findInWhat = 1;
  ASSERT_TRUE(LoadClassicFindSnapshot(partial, state, false));
  // Texts and other controls differ here: with no FindString element "old" is cleared, while the
  // find-in-what value 1 survives the unreadable "x".
  EXPECT_EQ(state.findText, "");
  EXPECT_EQ(state.findInWhat, 1);
  EXPECT_TRUE(state.boxes[ClassicFindBoxIndex("FindCityCheck")]);
  // There is no element for this box, so its earlier tick stays. Absence does not mean unticked.
  EXPECT_TRUE(state.boxes[ClassicFindBoxIndex("FindCaptionCheck")]);
}

}  // namespace

// Whether the classic panels open, and in their military form, is read from the
// store given, whatever the current one says.
TEST_F(ClassicFindTest, ThePanelsFollowTheStoreGiven) {
  SettingsStore& current = SettingsStore::Current();
  const struct {
    bool classic;
    bool military;
    // The panels open when either setting is on, so the third column is the "or" of the first two.
    bool panels;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.classic) + std::to_string(c.military));
    SettingsStore own;
    own.accessibility.useClassicIPTC = c.classic;
    own.general.militaryMode = c.military;
    // The current store gets the opposite of both values. In the two mixed cases the "or" is true
    // for either store, so there it is the military check below that shows which store was read.
    current.accessibility.useClassicIPTC = !c.classic;
    current.general.militaryMode = !c.military;
    EXPECT_EQ(UseClassicFindPanels(own), c.panels);
    EXPECT_EQ(ClassicFindMilitaryMode(own.general), c.military);
    // Asking about one store must not write to the other.
    EXPECT_EQ(current.accessibility.useClassicIPTC, !c.classic);
    EXPECT_EQ(current.general.militaryMode, !c.military);
  }
}
