/*
 * Checks how names from a selects file are matched against file names, how the result is worded
 * for the user, and what happens without a view or document. Matching takes two steps: the list is
 * first turned into name sets, and candidates are then tested against those sets. The message box
 * service and the transfer state function are program-wide, so the tests that replace them put the
 * default back before they end.
 */
#include "Browser/ContactSheetViewCommon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/RecordingAlerts.h"

namespace {

struct MatchCase {
  std::vector<std::string> list;
  std::string candidate;
  bool matches;
};

// Only the last extension is dropped to get a base name: IMG_0001.JPG.xmp has the base name
// IMG_0001.JPG, which differs from the listed IMG_0001 and so does not match.
TEST(ContactSheetViewCommonTest, SelectsNamesMatchByCaseAndBaseName) {
  const std::vector<MatchCase> cases = {
      // The listed name itself, in either case.
      {{"IMG_0001.JPG"}, "IMG_0001.JPG", true},
      {{"IMG_0001.JPG"}, "img_0001.jpg", true},
      {{"IMG_0001.JPG"}, "IMG_0001.jpg", true},
      // Any file of the same base name, whatever its extension.
      {{"IMG_0001.JPG"}, "IMG_0001.CR2", true},
      {{"IMG_0001.JPG"}, "img_0001.nef", true},
      {{"IMG_0001.JPG"}, "IMG_0002.JPG", false},
      {{"IMG_0001.JPG"}, "IMG_00011.JPG", false},
      {{"IMG_0001.JPG"}, "IMG_0001.JPG.xmp", false},
      // A name without extension matches every extension of it.
      {{"IMG_0001"}, "IMG_0001.CR2", true},
      {{"IMG_0001"}, "IMG_0001.JPG", true},
      {{"IMG_0001"}, "img_0001.nef", true},
      {{"IMG_0001"}, "IMG_0001", true},
      {{"IMG_0001"}, "IMG_000", false},
      // A leading dot is not an extension.
      {{".hidden"}, ".HIDDEN", true},
      {{".hidden"}, "hidden", false},
      // Every listed name is tried; an empty candidate never matches.
      {{"a.jpg", "b.tif", "c.png"}, "B.TIF", true},
      {{"a.jpg", "b.tif", "c.png"}, "d.tif", false},
      {{"a.jpg"}, "", false},
      {{}, "a.jpg", false},
      // Non-ASCII names are compared by case too.
      {{"Ärger.jpg"}, "ärger.JPG", true},
  };
  for (const MatchCase& c : cases) {
    const SelectsNameSets sets = BuildSelectsNameSets(c.list);
    EXPECT_EQ(SelectsNameMatches(sets, c.candidate), c.matches)
        << "candidate " << c.candidate << " against " << (c.list.empty() ? "(nothing)" : c.list[0]);
  }
}

TEST(ContactSheetViewCommonTest, ReportSaysAllMatchedOnlyWhenTheCountsAgree) {
  EXPECT_EQ(SelectsMatchReport(3, 2), "There were 3 items in the selects file(s), 2 matches were found.");
  // One listed name can match several files, so matches may outnumber items. The wording depends
  // on equality, and 4 against 3 still gets the plain count.
  EXPECT_EQ(SelectsMatchReport(3, 4), "There were 3 items in the selects file(s), 4 matches were found.");
  EXPECT_EQ(SelectsMatchReport(2, 2),
            "There were 2 items in the selects file(s), all matched one or more files in the Contact Sheet.");
  EXPECT_EQ(SelectsMatchReport(0, 0),
            "There were 0 items in the selects file(s), all matched one or more files in the Contact Sheet.");
}

using sktest::RecordingAlerts;

TEST(ContactSheetViewCommonTest, ViewWithoutDocumentGivesNothingAndReportsNoMatches) {
  ContactSheetGridModel grid;
  // Starting values other than zero show that the call writes both counts even without a document.
  uint32_t local = 7;
  uint32_t remote = 9;
  grid.CountSelectedLocalItems(&local, &remote);
  EXPECT_EQ(local, 0u);
  EXPECT_EQ(remote, 0u);
  EXPECT_FALSE(grid.HasSelectedLocalItems());
  std::vector<uint32_t> cells{1, 2};
  grid.GetSelectedLocalCells(&cells);
  EXPECT_TRUE(cells.empty());
  EXPECT_FALSE(grid.IsLocalCell(0));

  RecordingAlerts alerts;
  sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  // The repeated a.jpg is counted again, so the report speaks of 3 items and not 2. A null view
  // yields 0 matches but still shows the message.
  SelectFromSelectsFile(nullptr, {"a.jpg", "b.jpg", "a.jpg"});
  // Reset before the assertions, since a failing ASSERT leaves the test early and the service
  // would keep pointing at a destroyed local.
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0], "There were 3 items in the selects file(s), 0 matches were found.");
}

TEST(ContactSheetViewCommonTest, TransferStateIsNeverSentUntilTheQueuesInstallTheirs) {
  EXPECT_EQ(ContactSheetItemTransferState(42), 0);
  ContactSheetSetTransferStateFn([](uint32_t id) { return id == 42 ? kItemTransferStateSent : 0; });
  EXPECT_EQ(ContactSheetItemTransferState(42), kItemTransferStateSent);
  EXPECT_EQ(ContactSheetItemTransferState(41), 0);
  // Passing null brings back the default answer of 0, here even for 42, which the installed
  // function reported as sent.
  ContactSheetSetTransferStateFn(nullptr);
  EXPECT_EQ(ContactSheetItemTransferState(42), 0);
}

}  // namespace
