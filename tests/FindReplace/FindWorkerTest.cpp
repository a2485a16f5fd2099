// The step-wise Find and Find and Replace workers over a stand-in sheet, and the
// fields they visit in a record.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "FindReplace/FindMatching.h"
#include "FindReplace/FindRecordFields.h"
#include "FindReplace/FindWorkers.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"

namespace {

// One photo of the fake sheet. Tests fill it by position, so the order of the members matters:
// {"IMG_0003.JPG", "leeks", true, false} loads but does not save, and a short list such as
// {"a.jpg", "leeks"} leaves every step succeeding.
struct FakeItem {
  std::string name;
  std::string caption;
  bool loadable = true;
  bool saves = true;
  bool renames = true;
  std::string notWritable;  // why its kind takes no save
};

// Keeps the photos in memory by cell number and records what a worker asks of them. Cells are
// looked up with at(), so a worker that visits a cell the test did not fill throws instead of
// quietly adding an empty photo.
class FakeItems : public FindItems {
 public:
  std::string ItemName(uint32_t cell) override { return items.at(cell).name; }
  bool SetItemName(uint32_t cell, const std::string& name) override {
    // Logged before the refusal below, so the list holds refused attempts as well as names that
    // were taken.
    renames.push_back(name);
    if (!items.at(cell).renames) return false;
    items.at(cell).name = name;
    return true;
  }
  bool LoadRecord(uint32_t cell, IPTCRec* record) override {
    // Counted before the failure check, so a count of 0 proves that no read was even tried.
    ++loads;
    if (!items.at(cell).loadable) return false;
    // Only the caption goes into the record; a search limited to another field finds nothing in
    // these photos.
    return IPTCSetDataSet(record, kIPTCCaption, 0, items.at(cell).caption);
  }
  std::string LastLoadFailure() const override { return "it could not be read"; }
  std::string WhyNotWritable(uint32_t cell) override { return items.at(cell).notWritable; }
  bool SaveRecord(uint32_t cell, IPTCRec* record) override {
    ++saves;
    if (!items.at(cell).saves) return false;
    // The caption is copied back from the record, so a test sees in the item what the worker
    // really saved.
    return IPTCGetDataSet(record, kIPTCCaption, 0, false, items.at(cell).caption);
  }
  std::map<uint32_t, FakeItem> items;
  std::vector<std::string> renames;
  int loads = 0;
  int saves = 0;
};

std::vector<uint32_t> Cells(size_t n) {
  std::vector<uint32_t> cells;
  for (uint32_t i = 0; i < n; ++i) cells.push_back(i);
  return cells;
}

// Cells 0 to 9 with two planted captions: cell 3 has "the red car" and cell 7 the same words in
// capitals and the other order. The filler "a field" contains neither word.
FakeItems TenPhotos() {
  FakeItems items;
  for (uint32_t i = 0; i < 10; ++i) items.items[i] = {"IMG_000" + std::to_string(i) + ".JPG", "a field", true, true};
  items.items[3].caption = "the red car";
  items.items[7].caption = "CAR, RED";
  return items;
}

const std::set<std::string> kCaptionSet{"Description/Caption"};

TEST(FindWorkerTest, TheMatchesOfTenPhotosAndTheFirstOfThem) {
  FakeItems items = TenPhotos();
  // Cell 7 holds "CAR, RED" and is expected too, so with these arguments neither the order of the
  // words nor their case decides a match.
  FindWorker worker(items, Cells(10), PrepareSearchTerms("red car", false, 1), false, true, kCaptionSet);
  std::vector<std::string> messages;
  while (!worker.IsDone()) {
    std::string message;
    // Read before the step, so the count is of items already done: ten messages run from 0 to 9,
    // and none says 10.
    worker.GetProgressMessage(message);
    messages.push_back(message);
    ASSERT_TRUE(worker.DoWork());
  }
  EXPECT_EQ(messages.front(), "Searching 0 of 10 items...");
  EXPECT_EQ(messages.back(), "Searching 9 of 10 items...");
  EXPECT_EQ(worker.Matches(), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(worker.FirstMatch(), 3);
  EXPECT_EQ(worker.GetPercentComplete(), 100);
}

TEST(FindWorkerTest, AStopKeepsTheMatchesSoFarAndANameMatchReadsNoRecord) {
  FakeItems items = TenPhotos();
  FindWorker worker(items, Cells(10), PrepareSearchTerms("red", false, 0), true, true, kCaptionSet);
  // Five steps cover cells 0 to 4, so the match in 3 is kept, the one in 7 is not reached, and
  // progress is 5 of 10.
  for (int i = 0; i < 5; ++i) worker.DoWork();  // cancelled after five
  EXPECT_EQ(worker.Matches(), (std::vector<uint32_t>{3}));
  EXPECT_EQ(worker.GetPercentComplete(), 50);

  // Names and records are both to be searched here, but "img" already matches IMG_0002.JPG and
  // IMG_0005.JPG, so the records need not be read.
  FindWorker byName(items, {2, 5}, PrepareSearchTerms("img", false, 0), true, true, kCaptionSet);
  // The first worker has read records through the same items, so its loads are cleared before
  // counting.
  items.loads = 0;
  byName.DoWork();
  byName.DoWork();
  EXPECT_EQ(byName.Matches(), (std::vector<uint32_t>{2, 5}));
  EXPECT_EQ(items.loads, 0);
}

TEST(FindWorkerTest, UnreadableOrUnchosenFieldsNeverMatch) {
  FakeItems items = TenPhotos();
  // Cell 3 would match by its caption; the failed load makes it a non-match, and the search still
  // goes on to cell 7.
  items.items[3].loadable = false;
  FindWorker worker(items, {3, 7}, PrepareSearchTerms("red", false, 0), false, true, kCaptionSet);
  worker.DoWork();
  worker.DoWork();
  EXPECT_EQ(worker.Matches(), (std::vector<uint32_t>{7}));
  FindWorker headline(items, {7}, PrepareSearchTerms("red", false, 0), false, true, {"Headline"});
  headline.DoWork();
  EXPECT_TRUE(headline.Matches().empty());
}

TEST(FindWorkerTest, StructuresAndListsMatchByTheirMembers) {
  IPTCRec* record = IPTCNewRecord();
  auto chosen = [](const std::set<std::string>& ids) {
    // The predicate holds its own copy of the ids, so it does not depend on the braced temporary
    // it was made from.
    return [ids](const std::string& id) { return ids.count(id) != 0; };
  };
  auto empty = [](const std::string& text) { return text.empty(); };
  // An empty text finds Location Created's empty members, never an empty list.
  EXPECT_TRUE(FindInRecord(record, chosen({"Location Created"}), empty));
  EXPECT_FALSE(FindInRecord(record, chosen({"Image Creators"}), empty));
  // One entry gives the list members to visit, and a match in a single one of them is enough.
  record->imageCreators.resize(1);
  *record->imageCreators[0].GetStringAtIndex(1) = "ID-77";
  EXPECT_TRUE(FindInRecord(record, chosen({"Image Creators"}), [](const std::string& t) { return t == "ID-77"; }));
  // Supp Cat 2 is the second supplemental category only.
  IPTCSetDataSet(record, kIPTCSupplementalCategory, 1, "one");
  IPTCSetDataSet(record, kIPTCSupplementalCategory, 2, "two");
  auto isOne = [](const std::string& t) { return t == "one"; };
  EXPECT_FALSE(FindInRecord(record, chosen({"Supp Cat 2"}), isOne));
  EXPECT_TRUE(FindInRecord(record, chosen({"Supp Cat 1"}), isOne));
  // Replacing leaves every unchosen field alone.
  IPTCSetDataSet(record, kIPTCHeadline, 0, "one headline");
  // Each visited text goes through both replacements. "one" is not empty, so only the second
  // counts and gives "1"; an empty member of Location Created becomes "filled", which has no "one"
  // in it. The total is therefore 1 plus one for each member of the location.
  const int count = ReplaceInRecord(record, chosen({"Supp Cat 1", "Location Created"}), [](std::string& text) {
    return ReplaceAllInText(text, "", "filled", false) + ReplaceAllInText(text, "one", "1", false);
  });
  std::string text;
  IPTCGetDataSet(record, kIPTCSupplementalCategory, 1, false, text);
  EXPECT_EQ(text, "1");
  IPTCGetDataSet(record, kIPTCHeadline, 0, false, text);
  EXPECT_EQ(text, "one headline");
  EXPECT_EQ(*record->locationCreated.GetStringAtIndex(0), "filled");
  EXPECT_EQ(count, 1 + record->locationCreated.GetStringCount());
  IPTCDisposeRecord(&record);
}

TEST(FindWorkerTest, ReplaceCountsOnlyWhatWasWrittenAndStopsAtAFailure) {
  FakeItems items;
  items.items[0] = {"IMG_0001.JPG", "leeks and leeks"};
  items.items[1] = {"IMG_0002.JPG", "no match"};
  items.items[2] = {"IMG_0003.JPG", "leeks", true, false};  // cannot be saved
  items.items[3] = {"IMG_0004.JPG", "leeks"};
  FindReplaceTexts texts;
  texts.findText = "leeks";
  texts.replaceText = "beans";
  texts.fields = kCaptionSet;
  FindAndReplaceWorker worker(items, Cells(4), texts);
  EXPECT_TRUE(worker.DoWork());
  EXPECT_TRUE(worker.DoWork());
  // The refused save ends the run here, so cell 3 is never visited and keeps "leeks".
  EXPECT_FALSE(worker.DoWork());
  EXPECT_EQ(worker.FailedItemName(), "IMG_0003.JPG");
  EXPECT_EQ(worker.Occurrences(), 2);
  EXPECT_EQ(worker.PhotosChanged(), 1);
  EXPECT_EQ(worker.ChangedItems(), (std::vector<uint32_t>{0}));
  // Cell 2 matched but was not saved, so it stands beside the photo without a match; cell 3, never
  // reached, is in neither list.
  EXPECT_EQ(worker.UnchangedItems(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(items.items[0].caption, "beans and beans");
  EXPECT_EQ(items.items[3].caption, "leeks");
}

TEST(FindWorkerTest, APhotoLeftUnwrittenIsNamedAndOnlyAMissedOneFailsTheRun) {
  struct Case {
    FakeItem item;
    std::string replacement;
    std::string reason;  // "" when the photo is not named
    bool incomplete;
    int saves;
  };
  const Case cases[] = {
      {{"a.jpg", "leeks"}, "beans", "", false, 1},
      {{"b.jpg", "onions"}, "beans", "", false, 0},
      // The same text again is nothing to write.
      {{"c.jpg", "leeks"}, "leeks", "", false, 0},
      {{"d.psb", "leeks", false}, "beans", "it could not be read, so it was not searched", true, 0},
      {{"e.gif", "leeks", true, true, true, "no IPTC in GIF files"}, "beans", "no IPTC in GIF files; nothing was written",
       true, 0},
      {{"f.gif", "onions", true, true, true, "no IPTC in GIF files"}, "beans", "no IPTC in GIF files", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.name);
    FakeItems items;
    items.items[0] = c.item;
    FindReplaceTexts texts;
    texts.findText = "leeks";
    texts.replaceText = c.replacement;
    texts.fields = kCaptionSet;
    FindAndReplaceWorker worker(items, Cells(1), texts);
    // A photo that cannot be read or written does not stop the run, unlike a save that fails.
    EXPECT_TRUE(worker.DoWork());
    EXPECT_EQ(items.saves, c.saves);
    // Each save in these cases succeeds, so the number of saves is also the number of photos
    // changed.
    EXPECT_EQ(worker.PhotosChanged(), c.saves);
    EXPECT_EQ(worker.Incomplete(), c.incomplete);
    if (c.reason.empty()) {
      EXPECT_TRUE(worker.LeftUnchanged().empty());
    } else {
      ASSERT_EQ(worker.LeftUnchanged().size(), 1u);
      EXPECT_EQ(worker.LeftUnchanged()[0].reason, c.reason);
      // The 3 is the total given by the caller, not a count from the worker, which saw one photo.
      EXPECT_EQ(FindUnchangedReport(worker.LeftUnchanged(), 3),
                "1 of 3 photos was left unchanged:\n\n" + c.item.name + ": " + c.reason);
    }
  }
}

TEST(FindWorkerTest, ARenameGoesThroughATemporaryNameAndFailsBackToTheFormerOne) {
  FakeItems items;
  items.items[0] = {"IMG_0001.JPG", ""};
  items.items[1] = {"img_img.JPG", ""};
  FindReplaceTexts texts;
  texts.findText = "img";
  texts.replaceText = "pic";
  texts.findFilenames = true;
  texts.findIPTCData = false;
  FindAndReplaceWorker worker(items, Cells(2), texts);
  EXPECT_TRUE(worker.DoWork());
  EXPECT_TRUE(worker.DoWork());
  EXPECT_EQ(items.items[0].name, "pic_0001.JPG");
  EXPECT_EQ(items.items[1].name, "pic_pic.JPG");
  EXPECT_EQ(worker.Occurrences(), 2);  // one per renamed file
  // Two renames for each of the two photos: first to the temporary name, then to the final one.
  ASSERT_EQ(items.renames.size(), 4u);
  EXPECT_EQ(items.renames[0].rfind("_###_TMP_00000_", 0), 0u) << items.renames[0];

  FakeItems failing;
  failing.items[0] = {"IMG_0001.JPG", ""};
  FindAndReplaceWorker refused(failing, Cells(1), texts);
  // With every rename refused, the step returns false, nothing is counted and the cell is listed
  // as unchanged.
  failing.items[0].renames = false;
  EXPECT_FALSE(refused.DoWork());
  EXPECT_EQ(failing.items[0].name, "IMG_0001.JPG");
  EXPECT_EQ(refused.Occurrences(), 0);
  EXPECT_EQ(refused.UnchangedItems(), (std::vector<uint32_t>{0}));
}

}  // namespace
