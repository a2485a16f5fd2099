/*
 * Drives the contact sheet's grid model over five real photos and checks the selection, the
 * anchors, the order shown and what the model reports to its widget. A visible cell is a place in
 * the grid and a document cell is an item; sorting changes how one maps to the other. The document
 * holds the selection bytes, while the order, the count, the anchors and the arrangement belong to
 * the model, so a selection follows its items through a sort. In a selection byte bit 0 means
 * selected: 1 is selected and drawn, 3 newly selected, 6 newly cleared, and drawing turns 3 into 1
 * and 6 into 0. Changed sort options take effect at the next SortNow.
 */
#include "Browser/ContactSheetGridModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetGridCommands.h"
#include "Browser/ContactSheetGridPaste.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Cache/SKCache.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Settings/SettingsStore.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/RecordingAlerts.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "tests/support/TestSupport.h"

namespace {

using Flags = std::vector<int>;
using Names = std::vector<std::string>;

// What the model told its widget.
struct RecordingListener : ContactSheetGridListener {
  // Calls are kept in order with their arguments. Nothing is reset between the steps of a test
  // unless the test clears a list itself, so an exact comparison also shows that earlier steps
  // reported nothing.
  void GridNeedsDisplay() override { ++redraws; }
  void GridCellNeedsDisplay(uint32_t visibleCell, uint32_t) override { cells.push_back(visibleCell); }
  void GridSelectionFinished(uint32_t count) override { finished.push_back(count); }
  void GridSelectionCounted(uint32_t count) override { counted.push_back(count); }
  void GridSelectionEdited() override { ++edited; }
  // The model hands its edit over as a function, and the listener has to call it; without work()
  // the bracket would be recorded but no item changed.
  void GridRunBatchEdit(const char* command, const std::function<void()>& work) override {
    batches.push_back(command);
    work();
  }
  void GridCellChanged(uint32_t visibleCell) override { changed.push_back(visibleCell); }
  void GridStatus(const std::string& text) override { status.push_back(text); }
  void GridBusy(bool busy) override { busyChanges.push_back(busy); }
  void GridShowSelectionStatus() override { ++selectionStatusShown; }
  int redraws = 0;
  std::vector<bool> busyChanges;
  int selectionStatusShown = 0;
  std::vector<uint32_t> cells, finished, counted, changed;
  int edited = 0;
  std::vector<std::string> batches, status;
};

using sktest::RecordingAlerts;

// Each test gets its own document, grid and listener. The host and the cache are reached through
// global functions, so SetUp installs them and TearDown takes them away again.
class ContactSheetGridModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    grid.SetListener(&listener);
    // Counts the public signal separately from the listener's calls, since some operations tell
    // the widget without announcing a changed selection.
    connection = grid.SelectionDidChangeSignal()->connect([this] { ++selectionSignals; });
  }
  // The order matters. The grid holds a plain pointer to the document and must let go before
  // doc.reset(), and the document goes before the cache is shut down. The host is a member of the
  // fixture, so the global pointer to it may not outlive the test.
  void TearDown() override {
    connection.disconnect();
    grid.SetDocument(nullptr);
    doc.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // Five photos under names whose name order differs from the copy order; false
  // without the camera files.
  bool Open() {
    const std::string folder = sktest::MakeTempDir("grid") + "/";
    const char* sources[] = {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg", "Casio_EX-Z3.jpg",
                             "Canon_PowerShot_A85.jpg"};
    // The names mix upper and lower case, so a plain byte comparison would sort them differently
    // from the case-insensitive order the tests expect.
    const char* names[] = {"IMG_0001.JPG", "img_0002.jpg", "Other.jpg", "IMG_0004.jpeg", "zeta.jpg"};
    for (int i = 0; i < 5; ++i) {
      const std::string from = sktest::TestDataPath(std::string("jpeg/exif/") + sources[i]);
      if (from.empty() || !std::filesystem::exists(from)) return false;
      std::filesystem::copy_file(from, folder + names[i]);
    }
    if (!doc->SetDocumentPath(folder)) return false;
    grid.SetDocument(doc.get());
    // The grid shows nothing until it is sorted. Returning Count() == 5 makes a photo that failed
    // to load end the test here rather than in a confusing comparison later.
    grid.SortNow();
    return grid.Count() == 5;
  }
  // The answer holds for the order shown now. A test that needs the same item after a sort has to
  // keep the returned document cell, not the visible number.
  uint32_t Cell(uint32_t visible) { return grid.VisibleCellToDocumentCell(visible); }
  // Returns the raw bytes in display order, change marks included, so 1 and 3 are told apart
  // although both mean selected.
  Flags Bytes() {
    Flags bytes;
    for (uint32_t v = 0; v < grid.VisibleCellCount(); ++v) bytes.push_back(doc->ItemSelection(Cell(v)));
    return bytes;
  }
  // Writes straight to the document, past the grid: no signal, no listener call and no change mark
  // other than those in the bytes given.
  void SetBytes(const Flags& bytes) {
    for (uint32_t v = 0; v < bytes.size(); ++v) doc->SetItemSelection(Cell(v), static_cast<uint8_t>(bytes[v]));
  }
  Names Shown() {
    Names names;
    std::vector<unsigned long> cells;
    grid.AllCellsInSortedOrder(&cells);
    for (unsigned long c : cells) names.push_back(doc->ItemName(static_cast<uint32_t>(c)));
    return names;
  }
  // A failed load also gives an empty string, so comparing with "" cannot tell a missing caption
  // from an unreadable item.
  std::string Caption(uint32_t visible) {
    IPTCRec* rec = IPTCNewRecord();
    std::string caption;
    if (doc->LoadItemIntoIPTCRec(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs())) caption = rec->caption;
    IPTCDisposeRecord(&rec);
    return caption;
  }
  // The record is loaded before it is changed so that the save keeps the photo's other fields.
  // When the load fails, the && skips the save and the item is left alone.
  bool SetCaption(uint32_t visible, const std::string& caption) {
    IPTCRec* rec = IPTCNewRecord();
    bool ok = doc->LoadItemIntoIPTCRec(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    rec->caption = caption;
    ok = ok && doc->SaveItemIPTCRecord(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    IPTCDisposeRecord(&rec);
    return ok;
  }
  void SetAnchors(uint32_t initial, uint32_t ending) { grid.SetAnchors(initial, ending); }

  ContactSheetDispatchingHost host;
  std::unique_ptr<CSKDoc> doc = std::make_unique<CSKDoc>(SettingsStore::Current());
  ContactSheetGridModel grid;
  RecordingListener listener;
  boost::signals2::connection connection;
  int selectionSignals = 0;
};

TEST_F(ContactSheetGridModelTest, PrimitivesMarkChangesAndDrawingClearsTheMarks) {
  if (!Open()) SK_MISSING_TESTDATA();
  SetBytes({1, 0, 0, 0, 0});
  grid.SelectVisibleCell(0);  // already selected: no change mark
  grid.SelectVisibleCell(2);
  // Selecting cell 2 turned 0 into 3, selected and changed; cell 0 kept its 1 because it was
  // selected already.
  EXPECT_EQ(Bytes(), (Flags{1, 0, 3, 0, 0}));
  grid.DrawChangedSelections();
  EXPECT_EQ(Bytes(), (Flags{1, 0, 1, 0, 0}));
  EXPECT_EQ(listener.cells, (std::vector<uint32_t>{2}));  // only the changed cell is drawn again
  grid.ClearVisibleCell(2);
  grid.ClearVisibleCell(3);
  // The same in reverse: cell 2 goes from 1 to 6, cleared but still to be drawn, while cell 3 was
  // not selected and gets no mark.
  EXPECT_EQ(Bytes(), (Flags{1, 0, 6, 0, 0}));
  grid.DrawChangedSelections();
  EXPECT_EQ(Bytes(), (Flags{1, 0, 0, 0, 0}));
  EXPECT_EQ(listener.cells, (std::vector<uint32_t>{2, 2}));

  SetBytes({1, 0, 1, 0, 1});
  SetAnchors(0, 4);
  // With true the cleared cells become 6 so that the next draw finds them. With false, below, they
  // go straight to 0, even a 3 loses its mark, and redrawing is up to the caller.
  grid.ClearSelectedItemsMarkingChanges(true);
  EXPECT_EQ(Bytes(), (Flags{6, 0, 6, 0, 6}));
  EXPECT_EQ(grid.EndingAnchor(), kGridNoCell);
  EXPECT_EQ(grid.InitialAnchor(), 0u);  // left to the caller
  EXPECT_EQ(listener.edited, 1);
  SetBytes({1, 3, 1, 0, 1});
  grid.ClearSelectedItemsMarkingChanges(false);
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(selectionSignals, 0);  // primitives tell nobody
  EXPECT_TRUE(listener.finished.empty());
}

TEST_F(ContactSheetGridModelTest, RangesRunBetweenTheAnchorsInEitherDirection) {
  if (!Open()) SK_MISSING_TESTDATA();
  struct Case {
    const char* what;
    Flags before;
    uint32_t from, through;
    Flags after;
    uint32_t ending;
  };
  // Either anchor may be the larger one. A range past the end selects up to the last cell but
  // keeps the number asked for, 99, as the ending anchor.
  const std::vector<Case> cases = {
      {"backwards", {0, 0, 0, 0, 0}, 3, 1, {0, 3, 3, 3, 0}, 1},
      {"forwards", {0, 0, 0, 0, 0}, 1, 3, {0, 3, 3, 3, 0}, 3},
      {"one cell", {0, 0, 0, 0, 0}, 2, 2, {0, 0, 3, 0, 0}, 2},
      {"selected cells keep their byte", {1, 1, 0, 0, 0}, 0, 2, {1, 1, 3, 0, 0}, 2},
      {"an end beyond the grid stops at its last cell", {0, 0, 0, 0, 0}, 3, 99, {0, 0, 0, 3, 3}, 99},
      {"a missing start changes nothing", {0, 1, 0, 0, 0}, kGridNoCell, 0, {0, 1, 0, 0, 0}, 7},
      {"a missing end changes nothing", {0, 1, 0, 0, 0}, 0, kGridNoCell, {0, 1, 0, 0, 0}, 7},
  };
  for (const Case& c : cases) {
    SetBytes(c.before);
    // The grid has no cell 7, so an ending anchor of 7 afterwards proves that the call returned
    // without setting it.
    SetAnchors(kGridNoCell, 7);
    listener.counted.clear();
    grid.SelectRangeFromThrough(c.from, c.through);
    EXPECT_EQ(Bytes(), c.after) << c.what;
    EXPECT_EQ(grid.EndingAnchor(), c.ending) << c.what;
    if (c.from != kGridNoCell && c.through != kGridNoCell) {
      uint32_t selected = 0;
      // Bit 0 is the selected flag, so 1 and 3 each add one, and 0 and 6 add nothing.
      for (int b : c.after) selected += b & 1;
      EXPECT_EQ(listener.counted, (std::vector<uint32_t>{selected})) << c.what;
    } else {
      EXPECT_TRUE(listener.counted.empty()) << c.what;
    }
  }

  // Extending from 1..3 to 1..2: the old run is cleared and the new one selected; a
  // cell selected before, outside both, stays.
  SetBytes({0, 1, 1, 1, 1});
  SetAnchors(1, 3);
  // Clearing first makes the bytes 0 6 6 6 1, selecting then makes them 0 3 3 6 1, and drawing
  // settles them at 0 1 1 0 1. The other way round, the clear would wipe the cells both runs
  // share.
  grid.ClearRangeFromThrough(1, 3);
  grid.SelectRangeFromThrough(1, 2);
  grid.DrawChangedSelections();
  EXPECT_EQ(Bytes(), (Flags{0, 1, 1, 0, 1}));
  EXPECT_EQ(grid.CalcNumItemsSelected(), 3u);
  // A range with either end missing clears nothing.
  grid.ClearRangeFromThrough(kGridNoCell, 2);
  grid.ClearRangeFromThrough(2, kGridNoCell);
  EXPECT_EQ(Bytes(), (Flags{0, 1, 1, 0, 1}));
  EXPECT_EQ(selectionSignals, 0);
}

TEST_F(ContactSheetGridModelTest, SelectCommandsRewriteEveryVisibleCellAndAnnounceIt) {
  if (!Open()) SK_MISSING_TESTDATA();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // Name order: IMG_0001.JPG img_0002.jpg IMG_0004.jpeg Other.jpg zeta.jpg.
  doc->SetItemTag(Cell(1), true, prefs);
  doc->SetItemTag(Cell(3), true, prefs);
  doc->SetItemRating(Cell(0), 3, true, prefs);
  doc->SetItemRating(Cell(4), 5, true, prefs);
  doc->SetItemColorClass(Cell(2), 4, prefs);
  // The lambda captures nothing, so the ID it compares must have static storage. It is assigned in
  // a separate statement because a static initialiser runs only once, and a repeated test would
  // keep the first run's ID.
  static uint32_t sentID;
  sentID = doc->ItemUniqueID(Cell(3));
  ContactSheetSetTransferStateFn([](uint32_t id) { return id == sentID ? kItemTransferStateSent : 0; });

  struct Case {
    const char* what;
    Flags before;
    std::function<void(ContactSheetGridModel&)> command;
    Flags after;
  };
  const Flags all{1, 1, 1, 1, 1};
  // Most cases start with everything selected, which shows that a command replaces the selection
  // and does not add to it. SelectOthers tests for a byte of exactly 1: from 1 0 3 0 1 it gives 0
  // 1 1 1 0, so the cell holding 3 stays selected.
  const std::vector<Case> cases = {
      {"all", {0, 3, 0, 6, 0}, [](auto& g) { g.SelectAll(); }, all},
      {"none", all, [](auto& g) { g.SelectNone(); }, {0, 0, 0, 0, 0}},
      {"others of all", all, [](auto& g) { g.SelectOthers(); }, {0, 0, 0, 0, 0}},
      {"others of none", {0, 0, 0, 0, 0}, [](auto& g) { g.SelectOthers(); }, all},
      {"others: a byte still marked changed is not exactly 1", {1, 0, 3, 0, 1}, [](auto& g) { g.SelectOthers(); },
       {0, 1, 1, 1, 0}},
      {"tagged", all, [](auto& g) { g.SelectTagged(); }, {0, 1, 0, 1, 0}},
      {"three stars", all, [](auto& g) { g.SelectRating(3); }, {1, 0, 0, 0, 0}},
      {"no stars", all, [](auto& g) { g.SelectRating(0); }, {0, 1, 1, 1, 0}},
      {"any stars", all, [](auto& g) { g.SelectAnyStars(); }, {1, 0, 0, 0, 1}},
      {"colour class 4", all, [](auto& g) { g.SelectColorClass(4); }, {0, 0, 1, 0, 0}},
      {"any colour class", all, [](auto& g) { g.SelectColorClassAny(); }, {0, 0, 1, 0, 0}},
      {"no colour class", all, [](auto& g) { g.SelectColorClass(0); }, {1, 1, 0, 1, 1}},
      // IMG_0001.JPG and zeta.jpg carry EXIF orientations 6 and 8.
      {"rotated", all, [](auto& g) { g.SelectRotated(); }, {1, 0, 0, 0, 1}},
      {"raw", all, [](auto& g) { g.SelectRawPhotos(); }, {0, 0, 0, 0, 0}},
      {"transferred", all, [](auto& g) { g.SelectTransferred(); }, {0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SetBytes(c.before);
    SetAnchors(2, 3);
    listener.finished.clear();
    selectionSignals = 0;
    c.command(grid);
    EXPECT_EQ(Bytes(), c.after) << c.what;
    uint32_t selected = 0;
    for (int b : c.after) selected += b & 1;
    // Each command reports once, with the final count, and raises the signal once, however many
    // cells it rewrote.
    EXPECT_EQ(listener.finished, (std::vector<uint32_t>{selected})) << c.what;
    EXPECT_EQ(selectionSignals, 1) << c.what;
    // Select All sets the anchors to the first and last cell, 0 and 4. The other commands can
    // leave gaps, so they drop both anchors instead of keeping the 2 and 3 set above.
    if (std::string(c.what) == "all") {
      EXPECT_EQ(grid.InitialAnchor(), 0u);
      EXPECT_EQ(grid.EndingAnchor(), 4u);
    } else {
      EXPECT_EQ(grid.InitialAnchor(), kGridNoCell) << c.what;
      EXPECT_EQ(grid.EndingAnchor(), kGridNoCell) << c.what;
    }
  }
  // The function is installed globally; it is taken out so that later tests do not see a sent
  // item.
  ContactSheetSetTransferStateFn(nullptr);

  // Clearing the upload status keeps the selection and asks only for a redraw.
  SetBytes({0, 0, 0, 1, 0});
  const int redraws = listener.redraws;
  selectionSignals = 0;
  grid.ClearTransferredStatus();
  EXPECT_EQ(Bytes(), (Flags{0, 0, 0, 1, 0}));
  EXPECT_EQ(listener.redraws, redraws + 1);
  EXPECT_EQ(selectionSignals, 0);
}

TEST_F(ContactSheetGridModelTest, OrderFollowsTheSortAndHiddenCellsKeepTheirSelection) {
  if (!Open()) SK_MISSING_TESTDATA();
  // Name order, case-insensitive and numeric.
  EXPECT_EQ(Shown(), (Names{"IMG_0001.JPG", "img_0002.jpg", "IMG_0004.jpeg", "Other.jpg", "zeta.jpg"}));
  // The two mappings must undo each other at each place. Numbers past the end, the no-cell value
  // and an unknown item all map to kGridNoCell.
  for (uint32_t v = 0; v < 5; ++v) EXPECT_EQ(grid.DocumentCellToVisibleCell(Cell(v)), v);
  EXPECT_EQ(grid.VisibleCellToDocumentCell(5), kGridNoCell);
  EXPECT_EQ(grid.VisibleCellToDocumentCell(kGridNoCell), kGridNoCell);
  EXPECT_EQ(grid.DocumentCellToVisibleCell(9999), kGridNoCell);

  SetBytes({0, 1, 0, 1, 1});
  std::vector<unsigned long> cells;
  grid.SelectedCellsInSortedOrder(&cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{Cell(1), Cell(3), Cell(4)}));
  EXPECT_EQ(grid.CalcNumItemsSelected(), 3u);

  grid.Sorter().Options().sortReverse = true;
  // Setting the option alone moves nothing; the new order appears with the sort.
  grid.SortNow();
  EXPECT_EQ(Shown(), (Names{"zeta.jpg", "Other.jpg", "IMG_0004.jpeg", "img_0002.jpg", "IMG_0001.JPG"}));
  // The selection is the items', so it follows them to their new places.
  grid.SelectedCellsInSortedOrder(&cells);
  std::vector<std::string> selected;
  for (unsigned long c : cells) selected.push_back(doc->ItemName(static_cast<uint32_t>(c)));
  EXPECT_EQ(selected, (Names{"zeta.jpg", "Other.jpg", "img_0002.jpg"}));
  grid.Sorter().Options().sortReverse = false;

  // zeta.jpg, the only five-star photo, hidden behind the rating filter.
  const uint32_t zeta = Cell(0);
  // The grid still shows the reversed order, because sortReverse was reset without another sort.
  // That is why cell 0 was zeta.jpg.
  doc->SetItemRating(zeta, 5, true, &KIVPrefs::GetGlobalKIVPrefs());
  ContactSheetSortOptions& options = grid.Sorter().Options();
  options.ratingFilter.filterActive = true;
  // The index is the number of stars, 0 to 5, so only five-star photos are filtered out.
  for (int i = 0; i < 6; ++i) options.ratingFilter.starValues[i] = i != 5;
  grid.SortNow();
  ASSERT_EQ(grid.Count(), 4u);
  EXPECT_EQ(grid.DocumentCellToVisibleCell(zeta), kGridNoCell);
  grid.SelectNone();
  grid.SelectAll();
  grid.SelectOthers();
  // None, all and others each rewrite just the four shown cells. zeta.jpg was selected before it
  // was hidden, so its 1 remains, and the count below leaves it out.
  EXPECT_EQ(doc->ItemSelection(zeta), 1);  // hidden: kept
  EXPECT_EQ(grid.CalcNumItemsSelected(), 0u);
  grid.SelectAll();
  EXPECT_EQ(grid.CalcNumItemsSelected(), 4u);
  // Four cells are shown, so the last one is 3, not the document's 4.
  EXPECT_EQ(grid.EndingAnchor(), 3u);
}

TEST_F(ContactSheetGridModelTest, BatchEditsReachExactlyTheSelectedItemsInsideTheWidgetsBracket) {
  if (!Open()) SK_MISSING_TESTDATA();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // Each row names a command, the bracket it must run in, and a reader that fetches the edited
  // value back from the document.
  struct Case {
    const char* what;
    std::function<void(ContactSheetGridModel&)> command;
    const char* bracket;
    std::function<int(CSKDoc&, uint32_t)> read;
    int edited, untouched;
  };
  const std::vector<Case> cases = {
      {"colour class", [](auto& g) { g.SetSelectionColorClass(3); }, "setSelectionColorClass:",
       [prefs](CSKDoc& d, uint32_t c) { return int(d.ItemColorClass(c, prefs)); }, 3, 0},
      {"rating", [](auto& g) { g.SetSelectionRating(4); }, "setSelectionRating:",
       [prefs](CSKDoc& d, uint32_t c) { return int(d.ItemRating(c, prefs)); }, 4, 0},
      {"tag", [](auto& g) { g.TagSelected(true); }, "doTagUntagSelectedPhotos:",
       [prefs](CSKDoc& d, uint32_t c) { return int(d.ItemTag(c, prefs)); }, 1, 0},
  };
  for (const Case& c : cases) {
    SetBytes({1, 0, 1, 1, 0});
    listener.batches.clear();
    c.command(grid);
    // One bracket for the whole selection, not one for each photo.
    EXPECT_EQ(listener.batches, (std::vector<std::string>{c.bracket})) << c.what;
    for (uint32_t v = 0; v < 5; ++v)
      EXPECT_EQ(c.read(*doc, Cell(v)), v == 1 || v == 4 ? c.untouched : c.edited) << c.what << " cell " << v;
    EXPECT_EQ(Bytes(), (Flags{1, 0, 1, 1, 0})) << c.what << ": the selection stays";
  }
  // Nothing selected: the bracket runs over an empty list and changes nothing.
  SetBytes({0, 0, 0, 0, 0});
  // The photo still has the 4 stars given above; had the edit reached unselected cells, it would
  // now have 1.
  grid.SetSelectionRating(1);
  EXPECT_EQ(doc->ItemRating(Cell(0), prefs), 4);

  // Rotation turns the selected photos a quarter each way, draws each one again and
  // counts them for the status line.
  std::vector<int16_t> before;
  // The starting rotation is recorded because some of these photos do not begin upright; the
  // checks then compare quarter turns modulo 4.
  for (uint32_t v = 0; v < 5; ++v) before.push_back(doc->ItemRotation(Cell(v), prefs));
  SetBytes({0, 1, 0, 0, 1});
  listener.batches.clear();
  // The second argument is the total for the status text, "1 of 2" and "2 of 2"; the photos turned
  // come from the selection.
  grid.RotateSelected(true, 2);
  EXPECT_EQ(listener.batches, (std::vector<std::string>{"doRotateSelectedPhotosClockwise:"}));
  // Neither list was cleared beforehand, so the colour, rating and tag edits above reported no
  // changed cell and no status.
  EXPECT_EQ(listener.changed, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(listener.status, (std::vector<std::string>{"Rotated 1 of 2", "Rotated 2 of 2"}));
  for (uint32_t v = 0; v < 5; ++v)
    EXPECT_EQ(doc->ItemRotation(Cell(v), prefs), v == 1 || v == 4 ? (before[v] + 1) % 4 : before[v]) << v;
  // One turn forward and two back leave the photo at -1, which is +3 modulo 4. Five more forward,
  // below, make a total of 4 quarters and bring it back to where it began.
  for (int i = 0; i < 2; ++i) grid.RotateSelected(false, 2);
  EXPECT_EQ(doc->ItemRotation(Cell(1), prefs), (before[1] + 3) % 4);
  for (int i = 0; i < 5; ++i) grid.RotateSelected(true, 2);
  EXPECT_EQ(doc->ItemRotation(Cell(1), prefs), before[1]);

  // Without a widget the model runs the edit itself.
  grid.SetListener(nullptr);
  SetBytes({1, 0, 0, 0, 0});
  grid.SetSelectionColorClass(5);
  EXPECT_EQ(doc->ItemColorClass(Cell(0), prefs), 5);
  EXPECT_EQ(doc->ItemColorClass(Cell(1), prefs), 0);
}

TEST_F(ContactSheetGridModelTest, SnapshotPasteReachesExactlyTheSelectedItemsInsideTheBusyBracket) {
  if (!Open()) SK_MISSING_TESTDATA();
  // Snapshots are not owned by the fixture, so ones left by another test would spoil the counts.
  // They are cleared again at the end for the same reason.
  ClearIPTCSnapshotsForTesting();
  ContactSheetGridPaste paste(grid, nullptr);
  ASSERT_TRUE(SetCaption(0, "Harbour at dawn"));
  paste.TakeSnapshot(Cell(0));
  ASSERT_EQ(GetIPTCSnapshotCount(), 1u);
  paste.TakeSnapshot(kGridNoCell);  // no item: no snapshot
  EXPECT_EQ(GetIPTCSnapshotCount(), 1u);

  SetBytes({0, 1, 0, 1, 0});
  listener.status.clear();
  // The first argument is the number of selected items and the second the item the command was
  // called on. With two selected, the paste goes to the selection, cells 1 and 3.
  paste.PasteSnapshot(2, Cell(1));
  EXPECT_EQ(listener.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(listener.status, (std::vector<std::string>{"Pasted 1 of 2", "Pasted 2 of 2"}));
  // After the progress texts the widget is asked once to show its normal selection status again.
  EXPECT_EQ(listener.selectionStatusShown, 1);
  doc->FlushIPTCRecords();
  // Starts at cell 1 because cell 0 is the source and has the caption anyway.
  for (uint32_t v = 1; v < 5; ++v)
    EXPECT_EQ(Caption(v), v == 1 || v == 3 ? "Harbour at dawn" : "") << "cell " << v;
  EXPECT_EQ(Bytes(), (Flags{0, 1, 0, 1, 0})) << "the selection stays";

  // One selected: into that item alone, without the bracket.
  listener.busyChanges.clear();
  SetBytes({0, 0, 1, 0, 0});
  // A count of 1 takes the direct path to the item named. The busy list was emptied just before,
  // so any bracket would show up in it.
  paste.PasteSnapshot(1, Cell(2));
  EXPECT_TRUE(listener.busyChanges.empty());
  doc->FlushIPTCRecords();
  EXPECT_EQ(Caption(2), "Harbour at dawn");
  EXPECT_EQ(Caption(4), "");
  ClearIPTCSnapshotsForTesting();
}

TEST_F(ContactSheetGridModelTest, ContextCommandsActOnTheItemUnlessItIsSelected) {
  if (!Open()) SK_MISSING_TESTDATA();
  ContactSheetGridCommands commands(grid, nullptr);
  SetBytes({1, 0, 1, 0, 0});
  // kGridNoCell stands for "use the selection". A click on a selected cell acts on all selected
  // items, while a click elsewhere acts on that one item and leaves the selection out of it.
  for (uint32_t v = 0; v < 5; ++v)
    EXPECT_EQ(commands.ContextTarget(Cell(v)), v == 0 || v == 2 ? kGridNoCell : Cell(v)) << "cell " << v;
}

TEST_F(ContactSheetGridModelTest, SelectsFileNamesSelectTheirPhotosAndTheCountIsShown) {
  if (!Open()) SK_MISSING_TESTDATA();
  RecordingAlerts alerts;
  // The message box is replaced by a recorder, so nothing waits for a user. The recorder is a
  // local variable and must be removed again before the test returns.
  sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  struct Case {
    const char* what;
    std::vector<std::string> names;
    Flags after;
  };
  // Names match without regard to case or extension: "OTHER.tif" finds Other.jpg and the bare
  // "IMG_0002" finds img_0002.jpg. Each case begins with cell 2 selected, which must be gone even
  // when nothing matches.
  const std::vector<Case> cases = {
      {"lower-case name, bare base name and a name nothing has", {"img_0001.jpg", "IMG_0002", "nothing.tif"},
       {1, 1, 0, 0, 0}},
      {"one base name matching two photos of other extensions", {"OTHER.tif", "zeta.JPG"}, {0, 0, 0, 1, 1}},
      {"nothing matches: the selection goes", {"none.jpg"}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetBytes({0, 0, 1, 0, 0});
    listener.finished.clear();
    selectionSignals = 0;
    SelectFromSelectsFile(&grid, c.names);
    EXPECT_EQ(Bytes(), c.after) << c.what;
    uint32_t selected = 0;
    for (int b : c.after) selected += b & 1;
    // The old selection is cleared and announced as 0 before the matches are selected and
    // announced, hence two counts and two signals.
    EXPECT_EQ(listener.finished, (std::vector<uint32_t>{0, selected})) << c.what << ": cleared, then counted";
    EXPECT_EQ(selectionSignals, 2) << c.what;
  }
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  ASSERT_EQ(alerts.texts.size(), 3u);
  // The numbers are names in the list and names that matched. When the two are equal, the other
  // sentence is used, and the noun stays plural even for one.
  EXPECT_EQ(alerts.texts[0], "There were 3 items in the selects file(s), 2 matches were found.");
  EXPECT_EQ(alerts.texts[1],
            "There were 2 items in the selects file(s), all matched one or more files in the Contact Sheet.");
  EXPECT_EQ(alerts.texts[2], "There were 1 items in the selects file(s), 0 matches were found.");
}

TEST_F(ContactSheetGridModelTest, WithoutADocumentOrCellsEveryCommandIsHarmless) {
  // No document: nothing to select, nothing to map, every report a count of 0.
  grid.SelectAll();
  EXPECT_EQ(grid.InitialAnchor(), kGridNoCell);
  EXPECT_EQ(grid.EndingAnchor(), kGridNoCell);  // Select All of no cells has no ends
  grid.SelectOthers();
  grid.SelectRangeFromThrough(0, 3);
  grid.ClearRangeFromThrough(0, 3);
  grid.DrawChangedSelections();
  grid.ClearTransferredStatus();
  EXPECT_EQ(grid.Count(), 0u);
  EXPECT_EQ(grid.CalcNumItemsSelected(), 0u);
  EXPECT_EQ(grid.VisibleCellToDocumentCell(0), kGridNoCell);
  EXPECT_EQ(grid.EndingAnchor(), 3u);  // the range's end, though it holds no cell
  // Select All and Select Others each reported a count of 0. The range calls, the draw and the
  // status reset do not announce a finished selection.
  EXPECT_EQ(listener.finished, (std::vector<uint32_t>{0, 0}));
  EXPECT_TRUE(listener.cells.empty());
  // Starts with a stale entry, so the checks show that the list is emptied and not merely left
  // without additions.
  std::vector<unsigned long> cells{7};
  grid.SelectedCellsInSortedOrder(&cells);
  EXPECT_TRUE(cells.empty());
  grid.AllCellsInSortedOrder(&cells);
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(selectionSignals, 2);

  // Once the signals are freed, announcing reaches nobody and fails nothing.
  connection.disconnect();
  grid.FreeSignals();
  EXPECT_EQ(grid.SelectionDidChangeSignal(), nullptr);
  EXPECT_EQ(grid.DidSortSignal(), nullptr);
  grid.SelectNone();
  // The listener is independent of the signals: Select None still reported to it after they were
  // freed, making this the third report.
  EXPECT_EQ(listener.finished.size(), 3u);
}

TEST_F(ContactSheetGridModelTest, ADropOfTheSelectionArrangesItWhereItFell) {
  if (!Open()) SK_MISSING_TESTDATA();
  // Shown in name order: 0 IMG_0001, 1 img_0002, 2 IMG_0004, 3 Other, 4 zeta.
  const Names shown = Shown();
  struct Case {
    const char* what;
    Flags selection;
    uint32_t index;
    std::vector<uint32_t> arranged;  // visible cells of the name order
  };
  // The drop index counts places in the order shown. The unselected cells before it come first,
  // then the selection in its shown order, then the rest. Dropping cells 1 and 3 at 4 gives 0 2,
  // then 1 3, then 4.
  const std::vector<Case> cases = {
      {"to the front", {0, 1, 0, 1, 0}, 0, {1, 3, 0, 2, 4}},
      {"past the last", {0, 1, 0, 1, 0}, 5, {0, 2, 4, 1, 3}},
      {"far past the last", {1, 0, 0, 0, 1}, 99, {1, 2, 3, 0, 4}},
      {"onto a selected cell: the unselected before it stay before", {0, 1, 0, 1, 0}, 3, {0, 2, 1, 3, 4}},
      {"between two unselected", {0, 1, 0, 1, 0}, 4, {0, 2, 1, 3, 4}},
      {"inside its own run", {0, 1, 1, 0, 0}, 2, {0, 1, 2, 3, 4}},
      {"the last cell forward over two", {0, 0, 0, 0, 1}, 2, {0, 1, 4, 2, 3}},
      {"nothing selected", {0, 0, 0, 0, 0}, 2, {0, 1, 2, 3, 4}},
      {"everything selected", {1, 1, 1, 1, 1}, 3, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SetBytes(c.selection);
    // Each drop starts from the order shown, not from the previous arrangement, so the cases do
    // not build on one another. Only the arrangement changes until the grid is sorted by it.
    grid.ArrangeSelectedAt(c.index);
    Names expected;
    for (uint32_t v : c.arranged) expected.push_back(shown[v]);
    Names arranged;
    for (uint32_t d : grid.ArrangedItems()) arranged.push_back(doc->ItemName(d));
    EXPECT_EQ(arranged, expected) << c.what;
    EXPECT_EQ(Shown(), shown) << c.what << ": the shown order waits for the sort";
  }

  // Sorted by the arrangement the grid shows it; the selection stays with its items.
  SetBytes({0, 1, 0, 1, 0});
  grid.ArrangeSelectedAt(0);
  grid.Sorter().Options().sortType = kSortByArrangement;
  grid.SortNow();
  EXPECT_EQ(Shown(), (Names{shown[1], shown[3], shown[0], shown[2], shown[4]}));
  // Bytes reads by place: the two selected photos now stand at 0 and 1, so the ones have moved
  // there with them.
  EXPECT_EQ(Bytes(), (Flags{1, 1, 0, 0, 0}));

  // The shown order becomes the arrangement; the document's order replaces it; a
  // forgotten one starts afresh from the document at the next rebuild.
  grid.Sorter().Options().sortType = kSortByFilename;
  grid.Sorter().Options().sortReverse = true;
  grid.SortNow();
  grid.ArrangeAsShown();
  // Makes the reversed name order the arrangement, item for item as the grid lists it.
  EXPECT_EQ(grid.ArrangedItems(), grid.ViewItems());
  grid.ArrangeInDocumentOrder();
  EXPECT_EQ(grid.ArrangedItems(), doc->GetDocumentIDs());
  grid.ClearArrangement();
  // Clearing leaves the arrangement empty at once; the next sort fills it again from the document.
  EXPECT_TRUE(grid.ArrangedItems().empty());
  grid.SortNow();
  EXPECT_EQ(grid.ArrangedItems(), doc->GetDocumentIDs());
}

TEST_F(ContactSheetGridModelTest, TheInitialAnchorFollowsItsItemThroughASort) {
  if (!Open()) SK_MISSING_TESTDATA();
  struct Case {
    const char* what;
    uint32_t anchor;  // visible cell in name order
    bool reverse, hideZeta;
    uint32_t after;
  };
  // zeta.jpg, shown last in name order, is the only five-star photo.
  doc->SetItemRating(Cell(4), 5, true, &KIVPrefs::GetGlobalKIVPrefs());
  // Reversing five cells sends place v to 4 - v, so 0 becomes 4, 1 becomes 3 and 2 stays. Hiding
  // zeta.jpg removes the last place and moves none of the others.
  const std::vector<Case> cases = {
      {"the first becomes the last", 0, true, false, 4},
      {"the middle stays", 2, true, false, 2},
      {"the second becomes the fourth", 1, true, false, 3},
      {"an unchanged order keeps it", 3, false, false, 3},
      {"no anchor stays none", kGridNoCell, true, false, kGridNoCell},
      {"a filtered item leaves no anchor", 4, false, true, kGridNoCell},
      {"the filter moves nothing before it", 1, false, true, 1},
  };
  for (const Case& c : cases) {
    ContactSheetSortOptions& options = grid.Sorter().Options();
    // Back to the unfiltered name order before each case, as the anchors in the table are places
    // in that order.
    options.sortReverse = false;
    options.ratingFilter.filterActive = false;
    grid.SortNow();
    ASSERT_EQ(grid.Count(), 5u) << c.what;
    grid.SetAnchors(c.anchor, 0);
    // The anchor is remembered as a document cell, since its visible number may mean another item
    // after the sort.
    EXPECT_EQ(grid.KeepAnchorAcrossRebuild(), c.anchor == kGridNoCell ? kGridNoCell : Cell(c.anchor)) << c.what;
    options.sortReverse = c.reverse;
    options.ratingFilter.filterActive = c.hideZeta;
    for (int i = 0; i < 6; ++i) options.ratingFilter.starValues[i] = !c.hideZeta || i != 5;
    grid.SortNow();
    grid.RestoreAnchorAfterRebuild();
    EXPECT_EQ(grid.InitialAnchor(), c.after) << c.what;
    // Kept once: a second restore leaves the anchor as it is.
    grid.SetInitialAnchor(1);
    grid.RestoreAnchorAfterRebuild();
    EXPECT_EQ(grid.InitialAnchor(), 1u) << c.what;
  }
  grid.SetAnchors(2, 3);
  grid.KeepAnchorAcrossRebuild();
  // Forgetting also drops the remembered item; otherwise the restore that follows would bring the
  // anchor back.
  grid.ForgetAnchors();
  grid.RestoreAnchorAfterRebuild();
  EXPECT_EQ(grid.InitialAnchor(), kGridNoCell);
  EXPECT_EQ(grid.EndingAnchor(), kGridNoCell);
}

TEST_F(ContactSheetGridModelTest, AfterADeleteTheNeighbourOfTheSelectionIsSelected) {
  if (!Open()) SK_MISSING_TESTDATA();
  struct Case {
    const char* what;
    Flags selection;
    uint32_t ending, topLeft;
    uint32_t chosen;  // visible cell, or kGridNoCell
  };
  // The expected choice stays close to the deleted photos: the cell after the ending anchor or the
  // last selected one, else the one before the first selected, else the first unselected from the
  // top-left cell on, else the last unselected. In 0 0 0 1 1 nothing follows the selection, so
  // cell 2 is chosen. With all five selected the answer is cell 0.
  const std::vector<Case> cases = {
      {"the cell after the ending anchor", {0, 1, 0, 0, 0}, 1, 0, 2},
      {"after the ending anchor though the run went back", {0, 1, 1, 1, 0}, 1, 0, 4},
      {"after the last selected without an anchor", {0, 1, 1, 0, 0}, kGridNoCell, 0, 3},
      {"after the last selected when the anchor's next is selected", {0, 0, 1, 1, 0}, 2, 0, 4},
      {"before the first selected when the last is at the end", {0, 0, 0, 1, 1}, kGridNoCell, 0, 2},
      {"the first unselected from the top-left cell", {1, 0, 0, 0, 1}, kGridNoCell, 2, 2},
      {"back from the end when the top-left cell is none", {1, 0, 0, 0, 1}, kGridNoCell, kGridNoCell, 3},
      {"the first shown when everything goes", {1, 1, 1, 1, 1}, 4, 0, 0},
      {"an anchor past the grid counts for nothing", {0, 0, 1, 0, 0}, 99, 0, 3},
  };
  for (const Case& c : cases) {
    SetBytes(c.selection);
    grid.SetAnchors(0, c.ending);
    // The result is a document cell, because the visible numbers change once the photos are gone.
    EXPECT_EQ(grid.CellToSelectAfterDelete(c.topLeft), c.chosen == kGridNoCell ? kGridNoCell : Cell(c.chosen))
        << c.what;
    EXPECT_EQ(Bytes(), c.selection) << c.what << ": choosing changes nothing";
  }

  // The chosen cell is selected alone once the rebuild ends, both anchors on it.
  SetBytes({0, 1, 0, 0, 0});
  // The pending cell is given as an item and looked up in the order shown when it is selected.
  // Cell 1 keeps its byte here, cell 3 becomes 3, and the request is used up.
  grid.SetPendingSelection(Cell(3));
  grid.SelectPendingCell();
  EXPECT_EQ(Bytes(), (Flags{0, 1, 0, 3, 0}));
  EXPECT_EQ(grid.InitialAnchor(), 3u);
  EXPECT_EQ(grid.EndingAnchor(), 3u);
  EXPECT_EQ(grid.PendingSelection(), kGridNoCell);

  // Nothing shown: no choice.
  grid.ClearItems();
  EXPECT_EQ(grid.CellToSelectAfterDelete(0), kGridNoCell);
}

TEST_F(ContactSheetGridModelTest, ExtendingASelectionRedrawsTheRunFromTheInitialAnchor) {
  if (!Open()) SK_MISSING_TESTDATA();
  struct Case {
    const char* what;
    Flags before;
    uint32_t initial, ending, to;
    Flags after;
    uint32_t endingAfter;
  };
  // The old run from the initial to the ending anchor is cleared, then the run to the new cell is
  // selected. Turning back from 1..3 to 0 gives 0 6 6 6 0 and then 3 3 6 6 0. Cells in both runs
  // end as 3, so they are drawn again though still selected.
  const std::vector<Case> cases = {
      {"shrinks towards the anchor", {0, 1, 1, 1, 0}, 1, 3, 2, {0, 3, 3, 6, 0}, 2},
      {"turns back past the anchor", {0, 1, 1, 1, 0}, 1, 3, 0, {3, 3, 6, 6, 0}, 0},
      {"grows backwards", {0, 0, 1, 0, 0}, 2, 2, 0, {3, 3, 3, 0, 0}, 0},
      {"beyond the grid stops at its last cell", {0, 0, 0, 1, 0}, 3, 3, 99, {0, 0, 0, 3, 3}, 99},
      {"a cell selected before, outside the runs, stays", {1, 1, 1, 0, 0}, 1, 2, 1, {1, 3, 6, 0, 0}, 1},
      {"no initial anchor: nothing", {0, 1, 0, 0, 0}, kGridNoCell, 3, 4, {0, 1, 0, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    SetBytes(c.before);
    grid.SetAnchors(c.initial, c.ending);
    grid.ExtendSelectionTo(c.to);
    EXPECT_EQ(Bytes(), c.after) << c.what;
    // The initial anchor is the fixed end and does not move; the ending anchor takes the cell
    // asked for, even 99 past the grid.
    EXPECT_EQ(grid.InitialAnchor(), c.initial) << c.what;
    EXPECT_EQ(grid.EndingAnchor(), c.endingAfter) << c.what;
  }
}

TEST_F(ContactSheetGridModelTest, SelectedItemsAreWalkedInDisplayOrder) {
  if (!Open()) SK_MISSING_TESTDATA();
  // zeta.jpg, shown last in name order, is the only five-star photo.
  const uint32_t zeta = Cell(4);
  doc->SetItemRating(zeta, 5, true, &KIVPrefs::GetGlobalKIVPrefs());
  struct Case {
    const char* what;
    Flags selection;  // in name order
    bool reverse, hideZeta;
  };
  const std::vector<Case> cases = {
      {"name order", {0, 1, 0, 1, 1}, false, false},
      {"reversed", {0, 1, 0, 1, 1}, true, false},
      {"one", {0, 0, 1, 0, 0}, true, false},
      {"none", {0, 0, 0, 0, 0}, false, false},
      {"a hidden selected item is left out", {1, 0, 0, 0, 1}, false, true},
  };
  for (const Case& c : cases) {
    ContactSheetSortOptions& options = grid.Sorter().Options();
    options.sortReverse = false;
    options.ratingFilter.filterActive = false;
    grid.SortNow();
    // The bytes are set in name order and the grid is sorted again afterwards, so the walk has to
    // follow the items to their new places.
    SetBytes(c.selection);
    options.sortReverse = c.reverse;
    options.ratingFilter.filterActive = c.hideZeta;
    for (int i = 0; i < 6; ++i) options.ratingFilter.starValues[i] = !c.hideZeta || i != 5;
    grid.SortNow();
    std::vector<unsigned long> expected;
    grid.SelectedCellsInSortedOrder(&expected);
    std::vector<unsigned long> walked;
    // The limit of 10 ends a walk that would otherwise go round forever if the next cell never
    // came out as none.
    for (uint32_t d = grid.FirstSelectedCell(); d != kGridNoCell && walked.size() < 10; d = grid.NextSelectedCell(d))
      walked.push_back(d);
    EXPECT_EQ(walked, expected) << c.what;
    // The order a paste into the selection takes.
    std::vector<uint32_t> local;
    grid.GetSelectedLocalCells(&local);
    EXPECT_EQ(local, std::vector<uint32_t>(expected.begin(), expected.end())) << c.what;
    // The preview starts at the item it showed last while that is shown and selected.
    const uint32_t first = expected.empty() ? kGridNoCell : static_cast<uint32_t>(expected.front());
    const uint32_t last = expected.empty() ? kGridNoCell : static_cast<uint32_t>(expected.back());
    // With nothing selected, first and last are both kGridNoCell, and the preview has no start
    // cell either.
    EXPECT_EQ(grid.PreviewStartCell(last), last) << c.what;
    EXPECT_EQ(grid.PreviewStartCell(kGridNoCell), first) << c.what;
    // Each shown but unselected photo falls back to the first selected one.
    for (uint32_t v = 0; v < grid.Count(); ++v)
      if (!(grid.VisibleCellSelection(v) & 1)) EXPECT_EQ(grid.PreviewStartCell(Cell(v)), first) << c.what << " " << v;
    if (c.hideZeta) {
      // zeta.jpg is still selected in the document, but being hidden it can neither start the
      // preview nor lead on to a next cell.
      EXPECT_EQ(grid.PreviewStartCell(zeta), first) << c.what << ": hidden";
      EXPECT_EQ(grid.NextSelectedCell(zeta), kGridNoCell) << c.what << ": hidden";
    }
  }
  EXPECT_EQ(grid.PreviewStartCell(9999), grid.FirstSelectedCell());
}

TEST_F(ContactSheetGridModelTest, TheSelectionsSizeCountsEachSelectedShownFile) {
  if (!Open()) SK_MISSING_TESTDATA();
  // Every record read, as the grid has them once its cells are drawn.
  for (uint32_t v = 0; v < 5; ++v) {
    SKImageInfoPtr info;
    doc->ItemImageInfoPtr(Cell(v), info, &KIVPrefs::GetGlobalKIVPrefs());
    ASSERT_TRUE(info) << v;
  }
  // The expected size is worked out separately from the files on disk, in units of 1024 * 1024
  // bytes.
  auto megabytes = [&](const Flags& selection) {
    double bytes = 0;
    for (uint32_t v = 0; v < 5; ++v)
      if (selection[v] & 1) bytes += static_cast<double>(std::filesystem::file_size(doc->ItemPathToFile(Cell(v))));
    return bytes / 1048576.0;
  };
  // In the last selection 2 and 4 are nonzero but lack bit 0, so they add nothing and the size
  // must be 0.
  const std::vector<Flags> cases = {{1, 0, 1, 0, 0}, {0, 0, 0, 0, 1}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {2, 0, 0, 4, 0}};
  for (const Flags& selection : cases) {
    SetBytes(selection);
    // The tolerance of 1e-4 megabytes is about 105 bytes, far less than a photo, so a missing or
    // doubled file cannot slip through.
    EXPECT_NEAR(grid.SelectedMegabytes(), megabytes(selection), 1e-4) << ::testing::PrintToString(selection);
  }
}

TEST_F(ContactSheetGridModelTest, ARebuildKeepsTheTopLeftItemOrTheSingleSelectedOne) {
  if (!Open()) SK_MISSING_TESTDATA();
  struct Case {
    const char* what;
    uint32_t topLeft;  // visible cell of the kept item, or kGridNoCell
    uint32_t topLeftVisible;
    bool userScrolled;
    Flags selection;
    uint32_t anchor;
    uint32_t result;  // visible cell, or kGridNoCell
  };
  // The single selected item is kept when an anchor is set and the user has not scrolled.
  // Otherwise the kept item is used, and without one the item now shown at the top-left cell. A
  // top-left cell past the list gives no item.
  const std::vector<Case> cases = {
      {"the kept item stays", 2, 0, true, {0, 0, 0, 0, 0}, kGridNoCell, 2},
      {"else the item shown top left", kGridNoCell, 3, true, {0, 0, 0, 0, 0}, kGridNoCell, 3},
      {"no top-left cell, no item", kGridNoCell, kGridNoCell, true, {0, 0, 0, 0, 0}, kGridNoCell, kGridNoCell},
      {"a top-left cell past the list, no item", kGridNoCell, 99, true, {0, 0, 0, 0, 0}, kGridNoCell, kGridNoCell},
      {"the single selected item while not scrolled", 0, 0, false, {0, 0, 0, 1, 0}, 3, 3},
      {"the kept item once the user scrolled", 0, 0, true, {0, 0, 0, 1, 0}, 3, 0},
      {"the kept item when two are selected", 0, 0, false, {0, 1, 0, 1, 0}, 3, 0},
      {"the kept item without an anchor", 1, 0, false, {0, 0, 0, 1, 0}, kGridNoCell, 1},
  };
  // Lets the table say "none": kGridNoCell is passed through instead of being looked up as a
  // place.
  auto cell = [&](uint32_t v) { return v == kGridNoCell ? kGridNoCell : Cell(v); };
  for (const Case& c : cases) {
    SetBytes(c.selection);
    grid.SetAnchors(c.anchor, c.anchor);
    // The call also remembers the anchor's item, which is why a restore after the sort below works
    // without a separate KeepAnchorAcrossRebuild.
    EXPECT_EQ(grid.BeginRebuild(cell(c.topLeft), c.topLeftVisible, c.userScrolled), cell(c.result)) << c.what;
    // The anchor is kept by its item across the sort.
    grid.Sorter().Options().sortReverse = true;
    grid.SortNow();
    grid.RestoreAnchorAfterRebuild();
    // The order was reversed in between, so an anchor at 3 must now be at 4 - 3 = 1.
    EXPECT_EQ(grid.InitialAnchor(), c.anchor == kGridNoCell ? kGridNoCell : 4 - c.anchor) << c.what;
    // The name order is put back because the next case reads its cells in that order.
    grid.Sorter().Options().sortReverse = false;
    grid.SortNow();
  }
  // No document: the anchors are forgotten and no item is kept.
  grid.SetAnchors(1, 2);
  grid.SetDocument(nullptr);
  // The item handed in, 3, is ignored when there is no document to look it up in.
  EXPECT_EQ(grid.BeginRebuild(3, 0, false), kGridNoCell);
  EXPECT_EQ(grid.InitialAnchor(), kGridNoCell);
  EXPECT_EQ(grid.EndingAnchor(), kGridNoCell);
}

TEST_F(ContactSheetGridModelTest, SortChoicesReachTheEngineOnlyWhenApplied) {
  if (!Open()) SK_MISSING_TESTDATA();
  // Name order: 0 IMG_0001, 1 img_0002, 2 IMG_0004, 3 Other, 4 zeta; zeta is tagged.
  const Names byName = Shown();
  // Kept as a document cell, because the sorts below move IMG_0001.JPG to other places or hide it.
  const uint32_t first = Cell(0);
  doc->SetItemTag(Cell(4), true, &KIVPrefs::GetGlobalKIVPrefs());
  struct Case {
    const char* what;
    int32_t sortType;
    bool reverse;
    int32_t viewType;
    std::vector<uint32_t> shown;  // cells of the name order
  };
  const std::vector<Case> cases = {
      {"by name", kSortByFilename, false, kViewAll, {0, 1, 2, 3, 4}},
      {"reversed", kSortByFilename, true, kViewAll, {4, 3, 2, 1, 0}},
      {"only the tagged", kSortByFilename, false, kViewTagged, {4}},
      {"only the untagged, reversed", kSortByFilename, true, kViewUntagged, {3, 2, 1, 0}},
  };
  ContactSheetRatingFilter allRatings;
  for (const Case& c : cases) {
    // The grid's setters record a choice that its getters return at once. The sorter keeps its own
    // options until ApplySortOptions copies the choices over.
    grid.SetSortType(c.sortType);
    grid.SetSortReversed(c.reverse);
    grid.SetViewType(c.viewType);
    EXPECT_EQ(grid.SortType(), c.sortType) << c.what;
    EXPECT_EQ(grid.SortReversed(), c.reverse) << c.what;
    EXPECT_EQ(grid.ViewType(), c.viewType) << c.what;
    // A rebuild already running keeps to what it was handed.
    grid.Sorter().Options() = ContactSheetSortOptions{};
    grid.SortNow();
    EXPECT_EQ(Shown(), byName) << c.what << ": not applied yet";
    grid.ApplySortOptions(ColorClassFilterSettings{}, allRatings, false);
    grid.SortNow();
    Names expected;
    for (uint32_t v : c.shown) expected.push_back(byName[v]);
    EXPECT_EQ(Shown(), expected) << c.what;
  }

  // The filters come from the caller; the custom keys go along as chosen.
  grid.SetSortType(kSortByFilename);
  grid.SetSortReversed(false);
  grid.SetViewType(kViewAll);
  grid.SetCustomSort("Headline", "Caption", true);
  ContactSheetRatingFilter noFiveStars;
  noFiveStars.filterActive = true;
  for (int i = 0; i < 6; ++i) noFiveStars.starValues[i] = i != 5;
  doc->SetItemRating(first, 5, true, &KIVPrefs::GetGlobalKIVPrefs());
  // The rating filter and the logging flag come in as arguments, while the sort type, the
  // direction, the view type and the custom keys are those chosen on the grid.
  grid.ApplySortOptions(ColorClassFilterSettings{}, noFiveStars, true);
  const ContactSheetSortOptions& options = grid.Sorter().Options();
  EXPECT_EQ(options.primaryCustomSort, "Headline");
  EXPECT_EQ(options.secondaryCustomSort, "Caption");
  EXPECT_TRUE(options.secondaryCustomSortReversed);
  EXPECT_TRUE(options.logging);
  grid.SortNow();
  // The first photo now has five stars and is filtered out. The custom keys do not affect this
  // order because the sort type is still the file name.
  EXPECT_EQ(Shown(), (Names{byName[1], byName[2], byName[3], byName[4]}));
  grid.ClearCustomSort();
  EXPECT_EQ(grid.PrimaryCustomSort(), "");
  EXPECT_EQ(grid.SecondaryCustomSort(), "");
  EXPECT_TRUE(grid.SecondaryCustomSortReversed());  // its direction stays
}

TEST_F(ContactSheetGridModelTest, TheShownCountIsTheModelsOwn) {
  if (!Open()) SK_MISSING_TESTDATA();
  // A second model over the same document keeps its own lists and count.
  ContactSheetGridModel other;
  EXPECT_EQ(other.Count(), 0u);
  other.SetDocument(doc.get());
  // Sets the count from the document without listing anything: Count() is 5 while ViewItems() is
  // empty and VisibleCellCount() is 0.
  other.CountDocumentItems();  // before the first rebuild: the document's size
  EXPECT_EQ(other.Count(), 5u);
  EXPECT_TRUE(other.ViewItems().empty());
  EXPECT_EQ(other.VisibleCellCount(), 0u);
  // Nothing is shown yet, so a first rebuild has no top-left item to bring back
  // (the window would otherwise scroll to wherever it fell in the sort).
  EXPECT_EQ(other.BeginRebuild(kGridNoCell, 0, false), kGridNoCell);
  // The items are shown in exactly the order given. Cell() looks them up through the first model,
  // so the expected values do not depend on the one being tested.
  other.ShowItems({Cell(4), Cell(0)});
  EXPECT_EQ(other.Count(), 2u);
  EXPECT_EQ(grid.Count(), 5u);  // the first model is untouched
  EXPECT_EQ(other.VisibleCellToDocumentCell(1), Cell(0));
  // A cell past the count is no cell.
  EXPECT_EQ(other.VisibleCellToDocumentCell(2), kGridNoCell);
  other.SortNow();
  // A sort rebuilds the list from the document and replaces the two items shown by hand.
  EXPECT_EQ(other.Count(), 5u);
  other.ClearItems();
  EXPECT_EQ(other.Count(), 0u);
  EXPECT_TRUE(other.ViewItems().empty());
  EXPECT_EQ(other.VisibleCellToDocumentCell(0), kGridNoCell);
  // Without a document the count is 0.
  other.ShowItems({Cell(1)});
  other.SetDocument(nullptr);
  // Counting again after the document is gone has to give 0, even though an item had been shown
  // just before.
  other.CountDocumentItems();
  EXPECT_EQ(other.Count(), 0u);
}

}  // namespace
