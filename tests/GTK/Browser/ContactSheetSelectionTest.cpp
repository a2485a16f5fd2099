/*
 * Checks how the contact sheet's selection changes, on five photos shown in name order. The state
 * lives in one byte per document cell: 0 is unselected, 1 selected, and 3 and 6 are the same two
 * states with a mark that the cell changed and is still to be drawn. Tests plant bytes straight in
 * the document, run a grid primitive, a select command or a selects-file match, and compare the
 * bytes in display order. Primitives leave marks and send no signal, while the select commands
 * write plain 0 or 1 and signal once each.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Browser/ContactSheetViewCommon.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/RecordingAlerts.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class SelectSheet : public CContactSheetView {
 public:
  uint32_t InitialAnchor() const { return Grid().InitialAnchor(); }
  uint32_t EndingAnchor() const { return Grid().EndingAnchor(); }
  void SetAnchors(uint32_t initial, uint32_t ending) { Grid().SetAnchors(initial, ending); }
  // A reference into the sheet's live settings: a change shows in the cells only after UpdateAll
  // and the sort that follows.
  FiveStarRatingFilterSettings& Ratings() { return *m_fiveStarRatingsFilterSettings; }
};

using sktest::RecordingAlerts;

class ContactSheetSelectionTest : public sktest::ContactSheetFixture<SelectSheet> {
 protected:
  // The copy order is not the display order: Other.jpg is copied third but sorts fourth, after
  // IMG_0004.jpeg. Positions in the byte lists follow the sorted names.
  bool MakeFolder() {
    return CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg", "Casio_EX-Z3.jpg",
                       "Canon_PowerShot_A85.jpg"},
                      {"IMG_0001.JPG", "img_0002.jpg", "Other.jpg", "IMG_0004.jpeg", "zeta.jpg"}, "select");
  }
  // Binds a sheet and waits for its first sort (name order).
  void Bind() {
    ContactSheetFixture::Bind(5);
    // Counting begins after binding, so selectionSignals holds what the test itself sets off.
    CountSelectionSignals();
  }
  // The selection bytes of the visible cells in display order.
  std::vector<int> Bytes() {
    std::vector<int> bytes;
    // GetNumItems counts visible cells, so a photo hidden by a filter has no entry in the result.
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
      bytes.push_back(doc->ItemSelection(Cell(v)));
    return bytes;
  }
  // Writes to the document directly, past the sheet's anchors and signals, which lets a test plant
  // any state, marked bytes included. The list must not be longer than the number of visible
  // cells.
  void SetBytes(const std::vector<int>& bytes) {
    for (uint32_t v = 0; v < bytes.size(); ++v)
      doc->SetItemSelection(Cell(v), static_cast<uint8_t>(bytes[v]));
  }
};

using Flags = std::vector<int>;

TEST_F(ContactSheetSelectionTest, PrimitivesMarkChangesAndDrawingClearsTheMarks) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  SetBytes({1, 0, 0, 0, 0});
  sheet->Grid().SelectVisibleCell(0);  // already selected: no change mark
  sheet->Grid().SelectVisibleCell(2);
  EXPECT_EQ(Bytes(), (Flags{1, 0, 3, 0, 0}));
  sheet->Grid().DrawChangedSelections();
  EXPECT_EQ(Bytes(), (Flags{1, 0, 1, 0, 0}));
  sheet->Grid().ClearVisibleCell(2);
  sheet->Grid().ClearVisibleCell(3);
  // Cell 2 went from 1 to 6, but cell 3 was already 0 and stays 0: clearing marks only a real
  // change, as selecting does.
  EXPECT_EQ(Bytes(), (Flags{1, 0, 6, 0, 0}));
  sheet->Grid().DrawChangedSelections();
  EXPECT_EQ(Bytes(), (Flags{1, 0, 0, 0, 0}));

  SetBytes({1, 0, 1, 0, 1});
  sheet->SetAnchors(0, 4);
  sheet->Grid().ClearSelectedItemsMarkingChanges(true);
  EXPECT_EQ(Bytes(), (Flags{6, 0, 6, 0, 6}));
  EXPECT_EQ(sheet->EndingAnchor(), kNoCell);
  EXPECT_EQ(sheet->InitialAnchor(), 0u);  // left to the caller
  SetBytes({1, 3, 1, 0, 1});
  // Without marking, 1 and 3 alike drop straight to 0 instead of 6.
  sheet->Grid().ClearSelectedItemsMarkingChanges(false);
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(selectionSignals, 0);  // primitives tell nobody
}

TEST_F(ContactSheetSelectionTest, RangesRunBetweenTheAnchorsInEitherDirection) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  sheet->Grid().SelectRangeFromThrough(3, 1);
  EXPECT_EQ(Bytes(), (Flags{0, 3, 3, 3, 0}));
  // The ending anchor takes the second argument, 1, even though it is the lower end of the run.
  EXPECT_EQ(sheet->EndingAnchor(), 1u);
  EXPECT_EQ(sheet->NumItemsSelected(), 3u);
  SetBytes({0, 0, 0, 0, 0});
  sheet->Grid().SelectRangeFromThrough(1, 3);
  EXPECT_EQ(Bytes(), (Flags{0, 3, 3, 3, 0}));
  EXPECT_EQ(sheet->EndingAnchor(), 3u);

  // Extending from anchor 1 through 3 to 1 through 2: the old run is cleared and the
  // new one selected; a cell selected before, outside both, stays.
  SetBytes({0, 1, 1, 1, 1});
  sheet->SetAnchors(1, 3);
  // Clearing has to come first because the new run lies inside the old one; the other way round,
  // cells 1 and 2 would end up cleared as well.
  sheet->Grid().ClearRangeFromThrough(1, 3);
  sheet->Grid().SelectRangeFromThrough(1, 2);
  sheet->Grid().DrawChangedSelections();
  EXPECT_EQ(Bytes(), (Flags{0, 1, 1, 0, 1}));
  EXPECT_EQ(sheet->NumItemsSelected(), 3u);

  // A missing anchor changes nothing.
  sheet->Grid().ClearRangeFromThrough(kNoCell, 2);
  sheet->Grid().ClearRangeFromThrough(2, kNoCell);
  sheet->Grid().SelectRangeFromThrough(kNoCell, 0);
  EXPECT_EQ(Bytes(), (Flags{0, 1, 1, 0, 1}));
  // Ends beyond the grid stop at its last cell.
  SetBytes({0, 0, 0, 0, 0});
  sheet->Grid().SelectRangeFromThrough(3, 99);
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 3, 3}));
}

TEST_F(ContactSheetSelectionTest, SelectCommandsRewriteEveryVisibleCell) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();

  sheet->SelectAll();
  // Plain 1, not 3: a select command leaves no change marks behind.
  EXPECT_EQ(Bytes(), (Flags{1, 1, 1, 1, 1}));
  EXPECT_EQ(sheet->InitialAnchor(), 0u);
  EXPECT_EQ(sheet->EndingAnchor(), 4u);
  EXPECT_EQ(sheet->NumItemsSelected(), 5u);
  EXPECT_EQ(selectionSignals, 1);

  sheet->Grid().SelectOthers();  // all selected: nothing
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(sheet->InitialAnchor(), kNoCell);
  sheet->Grid().SelectOthers();  // nothing selected: all
  EXPECT_EQ(Bytes(), (Flags{1, 1, 1, 1, 1}));
  SetBytes({1, 0, 3, 0, 1});  // a byte still marked changed is not exactly 1
  sheet->Grid().SelectOthers();
  EXPECT_EQ(Bytes(), (Flags{0, 1, 1, 1, 0}));
  EXPECT_EQ(sheet->NumItemsSelected(), 3u);

  doc->SetItemTag(Cell(1), true, prefs);
  doc->SetItemTag(Cell(3), true, prefs);
  // Everything is selected beforehand, so the result also shows that untagged cells get cleared
  // and the old selection is replaced, not added to.
  SetBytes({1, 1, 1, 1, 1});
  sheet->Grid().SelectTagged();
  EXPECT_EQ(Bytes(), (Flags{0, 1, 0, 1, 0}));
  EXPECT_EQ(sheet->NumItemsSelected(), 2u);

  doc->SetItemRating(Cell(0), 3, true, prefs);
  doc->SetItemRating(Cell(4), 5, true, prefs);
  sheet->Grid().SelectRating(3);
  EXPECT_EQ(Bytes(), (Flags{1, 0, 0, 0, 0}));
  // Ratings match exactly: 3 took cell 0 but not the five-star cell 4, and 0 takes the three cells
  // without stars.
  sheet->Grid().SelectRating(0);
  EXPECT_EQ(Bytes(), (Flags{0, 1, 1, 1, 0}));
  sheet->Grid().SelectAnyStars();
  EXPECT_EQ(Bytes(), (Flags{1, 0, 0, 0, 1}));

  doc->SetItemColorClass(Cell(2), 4, prefs);
  sheet->Grid().SelectColorClass(4);
  EXPECT_EQ(Bytes(), (Flags{0, 0, 1, 0, 0}));
  // Only cell 2 has a color class, so asking for any class gives the same bytes as asking for 4.
  sheet->Grid().SelectColorClassAny();
  EXPECT_EQ(Bytes(), (Flags{0, 0, 1, 0, 0}));
  sheet->Grid().SelectColorClass(0);
  EXPECT_EQ(Bytes(), (Flags{1, 1, 0, 1, 1}));

  // IMG_0001.JPG and zeta.jpg carry EXIF orientations 6 and 8.
  sheet->Grid().SelectRotated();
  EXPECT_EQ(Bytes(), (Flags{1, 0, 0, 0, 1}));
  // The five photos are all JPEGs, so this matches nothing and also empties the selection left by
  // SelectRotated.
  sheet->Grid().SelectRawPhotos();
  EXPECT_EQ(sheet->NumItemsSelected(), 0u);

  // Transferred: asks the upload queues' state by the item's id.
  static uint32_t sentID;
  sentID = doc->ItemUniqueID(Cell(3));
  ContactSheetSetTransferStateFn([](uint32_t id) { return id == sentID ? kItemTransferStateSent : 0; });
  sheet->Grid().SelectTransferred();
  ContactSheetSetTransferStateFn(nullptr);
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 1, 0}));

  sheet->Grid().SelectNone();
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(sheet->NumItemsSelected(), 0u);
  // One signal for each of the fifteen commands above, including SelectRawPhotos, which found
  // nothing, and SelectColorClassAny, which left the bytes as they were.
  EXPECT_EQ(selectionSignals, 15);
}

TEST_F(ContactSheetSelectionTest, HiddenCellsKeepTheirSelectionAndOrderFollowsTheSort) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  // Name order, case-insensitive and numeric.
  std::vector<unsigned long> cells;
  sheet->Grid().AllCellsInSortedOrder(&cells);
  std::vector<std::string> names;
  for (unsigned long c : cells) names.push_back(doc->ItemName(static_cast<uint32_t>(c)));
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_0001.JPG", "img_0002.jpg", "IMG_0004.jpeg", "Other.jpg", "zeta.jpg"}));

  SetBytes({0, 1, 0, 1, 1});
  sheet->Grid().SelectedCellsInSortedOrder(&cells);
  // Visible positions 1, 3 and 4 come back as document cells, in display order.
  EXPECT_EQ(cells, (std::vector<unsigned long>{Cell(1), Cell(3), Cell(4)}));
  EXPECT_EQ(sheet->Grid().CalcNumItemsSelected(), 3u);

  // Hide zeta.jpg (the only five-star photo) behind the rating filter.
  const uint32_t zeta = Cell(4);
  doc->SetItemRating(zeta, 5, true, &KIVPrefs::GetGlobalKIVPrefs());
  sheet->Ratings().starValues[5] = false;
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  ASSERT_EQ(sheet->GetNumItems(), 4u);
  sheet->Grid().SelectNone();
  sheet->SelectAll();
  sheet->Grid().SelectOthers();
  // The 1 planted by SetBytes outlives SelectNone, SelectAll and SelectOthers, since these touch
  // visible cells only. The count on the next line is 0 for the same reason.
  EXPECT_EQ(doc->ItemSelection(zeta), 1);
  EXPECT_EQ(sheet->Grid().CalcNumItemsSelected(), 0u);
  sheet->SelectAll();
  EXPECT_EQ(sheet->NumItemsSelected(), 4u);
}

TEST_F(ContactSheetSelectionTest, LocalItemBridgesAndSelectsFileMatching) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  ContactSheetViewRef view = sheet->Handle();
  EXPECT_FALSE(view->HasSelectedLocalItems());
  SetBytes({0, 1, 0, 1, 0});
  uint32_t local = 0;
  uint32_t remote = 0;
  view->CountSelectedLocalItems(&local, &remote);
  EXPECT_EQ(local, 2u);
  EXPECT_EQ(remote, 0u);
  EXPECT_TRUE(view->HasSelectedLocalItems());
  std::vector<uint32_t> cells;
  view->GetSelectedLocalCells(&cells);
  EXPECT_EQ(cells, (std::vector<uint32_t>{Cell(1), Cell(3)}));
  EXPECT_TRUE(view->IsLocalCell(Cell(0)));
  EXPECT_FALSE(view->IsLocalCell(9999));

  // The recorder is a local, so the earlier service is put back before the test ends. No ASSERT
  // may stand between the two SetProgramService calls: its early return would leave the service
  // pointing at a dead object.
  AfxMessageBoxSeam* previous = GetProgramServices().messageBox;
  RecordingAlerts alerts;
  sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  selectionSignals = 0;
  // Lower-case name, bare base name, and a name nothing has.
  SelectFromSelectsFile(view, {"img_0001.jpg", "IMG_0002", "nothing.tif"});
  EXPECT_EQ(Bytes(), (Flags{1, 1, 0, 0, 0}));
  EXPECT_EQ(sheet->NumItemsSelected(), 2u);
  EXPECT_GE(selectionSignals, 1);
  // One base name that matches two photos of different extensions.
  SelectFromSelectsFile(view, {"OTHER.tif", "zeta.JPG"});
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 1, 1}));
  sktest::SetProgramService(&ProgramServices::messageBox, previous);
  ASSERT_EQ(alerts.texts.size(), 2u);
  EXPECT_EQ(alerts.texts[0], "There were 3 items in the selects file(s), 2 matches were found.");
  EXPECT_EQ(alerts.texts[1],
            "There were 2 items in the selects file(s), all matched one or more files in the Contact Sheet.");
}

}  // namespace
