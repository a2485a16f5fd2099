/*
 * Drives a grid model through the handle that other code holds and checks where each call ends up.
 * With an owner set, drawing, busy state, external selection changes and preview calls go to that
 * owner; without one the model answers alone, asking its listener to redraw and firing its own
 * signals. The handle compares equal to the model's address, so state and signals are shared
 * rather than copied. Further tests cover which selected items count as local, the hook run when
 * an accessor is destroyed, and observers that change their own list while a notification is being
 * delivered.
 */
#include "Browser/ContactSheetViewBridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Cache/CCachedImage.h"
#include "Document/CSKDoc.h"
#include "Settings/SettingsStore.h"
#include "SheetGrids.h"

namespace {

// The widget's part of a sheet, as the model asks for it.
class FakeOwner : public ContactSheetGridOwner {
 public:
  void GridUpdateAll() override { ++updates; }
  void GridSetTopLeftCellAndUpdate(uint32_t cell) override { topLeft = cell; }
  bool GridIsBusy() const override { return busy; }
  void GridSelectionChangedExternally() override { ++external; }
  void GridPreviewIsViewingDocumentCell(uint32_t cell) override { viewing = cell; }
  void GridPreviewIsClosing() override { ++closing; }

  int updates = 0, external = 0, closing = 0;
  uint32_t topLeft = 0, viewing = 0;
  bool busy = false;
};

// Counts redraw requests, so a test can tell whether the model asked for drawing itself or left it
// to an owner.
struct Redraws : ContactSheetGridListener {
  void GridNeedsDisplay() override { ++count; }
  int count = 0;
};

TEST(ContactSheetViewBridgesTest, ASheetWithoutADocumentAnswersNothing) {
  // Declared before the grid and so destroyed after it: the listener pointer the model holds stays
  // valid for the model's whole life.
  Redraws redraws;
  ContactSheetGridModel grid;
  grid.SetListener(&redraws);
  ContactSheetViewRef view = &grid;
  // Filled beforehand, so an empty result shows that the call clears the vector even when there is
  // no document to read from.
  std::vector<unsigned long> cells{5, 6};
  view->SelectNone();
  EXPECT_EQ(view->CalcNumItemsSelected(), 0u);
  EXPECT_EQ(view->Count(), 0u);
  EXPECT_EQ(view->VisibleCellToDocumentCell(2), kGridNoCell);
  view->SelectedCellsInSortedOrder(&cells);
  EXPECT_TRUE(cells.empty());
  cells = {5};
  view->AllCellsInSortedOrder(&cells);
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(view->Document(), nullptr);
  view->UpdateAll();
  view->SetTopLeftCellAndUpdate(4);
  // The total covers every call so far: UpdateAll and SetTopLeftCellAndUpdate account for the two
  // requests, and SelectNone without a document adds none.
  EXPECT_EQ(redraws.count, 2);
  view->FinishSelectionWithCount(2);
  view->SelectionChanged();
  // Once the sheet freed its signals they are gone and announcing does nothing.
  EXPECT_NE(view->WillCloseSignal(), nullptr);
  grid.FreeSignals();
  EXPECT_EQ(view->WillCloseSignal(), nullptr);
  EXPECT_EQ(view->DidSortSignal(), nullptr);
  EXPECT_EQ(view->SelectionDidChangeSignal(), nullptr);
  EXPECT_EQ(view->DocumentCellDidChangeSignal(), nullptr);
  EXPECT_EQ(view->SingleSelectionDidChangeSignal(), nullptr);
  view->SelectionChanged();
  grid.SetListener(nullptr);
}

TEST(ContactSheetViewBridgesTest, TheWidgetsWorkReachesTheModelsOwner) {
  FakeOwner owner;
  Redraws redraws;
  SheetGrid sheet(4);
  sheet.grid.SetListener(&redraws);
  sheet.grid.SetOwner(&owner);
  ContactSheetViewRef view = sheet.Ref();
  view->UpdateAll();
  EXPECT_EQ(owner.updates, 1);
  view->SetTopLeftCellAndUpdate(3);
  EXPECT_EQ(owner.topLeft, 3u);
  // The no-cell value is handed to the owner unchanged, neither dropped nor replaced by a real
  // cell.
  view->SetTopLeftCellAndUpdate(kGridNoCell);
  EXPECT_EQ(owner.topLeft, kGridNoCell);
  EXPECT_FALSE(view->IsBusy());
  owner.busy = true;
  EXPECT_TRUE(view->IsBusy());
  int announced = 0;
  // Declared after the counter it captures by reference, so it disconnects before that counter
  // goes out of scope.
  boost::signals2::scoped_connection connection = view->SelectionDidChangeSignal()->connect([&] { ++announced; });
  view->SelectionChangedExternally();
  EXPECT_EQ(owner.external, 1);
  EXPECT_EQ(announced, 0);  // the owner announces it
  view->PreviewIsViewingDocumentCell(2);
  EXPECT_EQ(owner.viewing, 2u);
  view->PreviewIsClosingWhileViewingThisContactSheet();
  EXPECT_EQ(owner.closing, 1);
  // The owner does the drawing: the model asks its listener for none.
  EXPECT_EQ(redraws.count, 0);

  // Without an owner the model answers alone.
  sheet.grid.SetOwner(nullptr);
  EXPECT_FALSE(view->IsBusy());
  view->SelectionChangedExternally();
  // With no owner to announce the change, the model fires the signal itself and asks the listener
  // for one redraw.
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(redraws.count, 1);
  view->PreviewIsViewingDocumentCell(1);
  view->PreviewIsClosingWhileViewingThisContactSheet();
  // The owner's values are those from before it was detached: the call with cell 1 left viewing at
  // 2, and closing stayed at 1.
  EXPECT_EQ(owner.viewing, 2u);
  EXPECT_EQ(owner.closing, 1);
  sheet.grid.SetListener(nullptr);
}

TEST(ContactSheetViewBridgesTest, CallsAnswerFromTheModelBehindTheHandle) {
  Redraws redraws;
  SheetGrid sheet(4);
  sheet.grid.SetListener(&redraws);
  // Cells 3 and 1 are selected and also lead the display order, which becomes 3, 1, 0, 2. Visible
  // cell 0 is therefore document cell 3, and visible cell 4 lies past the four items.
  sheet.SelectInOrder({3, 1});
  ContactSheetViewRef view = sheet.Ref();
  EXPECT_EQ(view, &sheet.grid);
  EXPECT_EQ(view->Document(), &sheet.document);
  EXPECT_EQ(view->Count(), 4u);
  EXPECT_EQ(view->CalcNumItemsSelected(), 2u);
  EXPECT_EQ(view->VisibleCellToDocumentCell(0), 3u);
  EXPECT_EQ(view->VisibleCellToDocumentCell(4), kGridNoCell);
  EXPECT_EQ(view->VisibleCellToDocumentCell(kGridNoCell), kGridNoCell);
  // The 42 must disappear: results replace the vector's content instead of being appended to it.
  std::vector<unsigned long> cells{42};
  view->SelectedCellsInSortedOrder(&cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{3, 1}));
  view->AllCellsInSortedOrder(&cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{3, 1, 0, 2}));
  // Without a widget the order stays and the listener draws again.
  view->UpdateAll();
  view->SetTopLeftCellAndUpdate(2);
  EXPECT_EQ(redraws.count, 2);
  view->AllCellsInSortedOrder(&cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{3, 1, 0, 2}));

  int announced = 0;
  boost::signals2::scoped_connection connection = view->SelectionDidChangeSignal()->connect([&] { ++announced; });
  // Finishing a selection does not announce it; the count rises only with the SelectionChanged
  // call that follows.
  view->FinishSelectionWithCount(2);
  EXPECT_EQ(announced, 0);
  view->SelectionChanged();
  EXPECT_EQ(announced, 1);
  // SelectNone announces by itself, which takes the counter from 1 to 2 without a separate
  // SelectionChanged.
  view->SelectNone();
  EXPECT_EQ(view->CalcNumItemsSelected(), 0u);
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(view->WillCloseSignal(), sheet.grid.WillCloseSignal());
  EXPECT_EQ(view->DidSortSignal(), sheet.grid.DidSortSignal());
  EXPECT_EQ(view->DocumentCellDidChangeSignal(), sheet.grid.DocumentCellDidChangeSignal());
  EXPECT_EQ(view->SingleSelectionDidChangeSignal(), sheet.grid.SingleSelectionDidChangeSignal());
  sheet.grid.SetListener(nullptr);
}

// A sheet whose items sit in local folders or behind an alias ("am://"), shown in
// a given order with some selected.
struct LocalityCase {
  std::vector<bool> remote;           // per document cell
  std::vector<uint32_t> shown;        // display order
  std::vector<uint32_t> selected;     // document cells
  // Both counts cover cells that are selected and shown, so a selected cell missing from the
  // display order is in neither.
  uint32_t local, remoteCount;
  std::vector<uint32_t> localCells;   // in display order
};

TEST(ContactSheetViewBridgesTest, LocalItemsAreTheSelectedOnesOutsideAliasFolders) {
  const std::vector<LocalityCase> cases = {
      // Nothing selected: no local items, whatever the folders.
      {{false, true, false}, {0, 1, 2}, {}, 0, 0, {}},
      // Local ones in display order, not in cell order; remote ones only counted.
      {{false, true, false, false}, {3, 1, 0, 2}, {0, 1, 3}, 2, 1, {3, 0}},
      // Only remote items selected: counted, yet none is local.
      {{true, true, false}, {0, 1, 2}, {0, 1}, 0, 2, {}},
      // A selected cell the filter hides is not asked about.
      {{false, false, false}, {2, 0}, {0, 1, 2}, 2, 0, {2, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const LocalityCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    CSKDoc document(SettingsStore::Current());
    for (uint32_t cell = 0; cell < c.remote.size(); ++cell)
      document.AddCachedImage(new CCachedImage("photo" + std::to_string(cell) + ".jpg",
                                               c.remote[cell] ? "am://server/share/" : "/sheet/", 0, cell));
    document.BuildDocumentItemIDs();
    ContactSheetGridModel grid;
    grid.SetDocument(&document);
    grid.ShowItems(c.shown);
    // Each cell gets its flag, hidden ones included. In the last case cell 1 is selected but not
    // shown, so the expected count is 2 although three cells are selected.
    for (uint32_t cell = 0; cell < c.remote.size(); ++cell)
      document.SetItemSelection(
          cell, std::find(c.selected.begin(), c.selected.end(), cell) != c.selected.end() ? uint8_t{1} : uint8_t{0});

    // Neither start value is an expected result, so a count the call failed to write would show.
    uint32_t local = 99, remote = 99;
    // In the second case the display order is 3, 1, 0, 2 with 0, 1 and 3 selected: 3 is local, 1
    // is remote, 0 is local and 2 is not selected. That gives two local, one remote and the local
    // cells 3, 0.
    grid.CountSelectedLocalItems(&local, &remote);
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(remote, c.remoteCount);
    // The remote count is optional; passing null for it must not change the local one.
    grid.CountSelectedLocalItems(&local, nullptr);
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(grid.HasSelectedLocalItems(), c.local > 0);
    std::vector<uint32_t> cells{77};
    grid.GetSelectedLocalCells(&cells);
    EXPECT_EQ(cells, c.localCells);
    for (uint32_t cell = 0; cell < c.remote.size(); ++cell) EXPECT_EQ(grid.IsLocalCell(cell), !c.remote[cell]);
    // The first index past the last cell is answered with false.
    EXPECT_FALSE(grid.IsLocalCell(static_cast<uint32_t>(c.remote.size())));
    grid.SetDocument(nullptr);
  }
}

// The release hook is a lambda without captures, so it hands its result to the test through this
// global.
DocumentAccessor* gReleased = nullptr;

class TestAccessor : public DocumentAccessor {
 public:
  CSKDoc* GetDocument() override { return nullptr; }
  void GetSelectedCells(std::vector<unsigned long>* cells) override { cells->clear(); }
};

TEST(ContactSheetViewBridgesTest, AccessorTellsTheRegistryWhenItDies) {
  SetDocumentAccessorReleaseHook([](DocumentAccessor* accessor) { gReleased = accessor; });
  // Keeps the address beyond the accessor's scope; it is compared but not dereferenced once the
  // object is gone.
  DocumentAccessor* address = nullptr;
  {
    TestAccessor accessor;
    address = &accessor;
  }
  EXPECT_EQ(gReleased, address);
  SetDocumentAccessorReleaseHook(nullptr);
}

TEST(ContactSheetViewBridgesTest, ObserversRemovedDuringDeliveryAreNotCalled) {
  std::vector<std::string> calls;
  // Both ids are captured by reference because they are assigned only after the first observer has
  // been registered: second by the test body, late during the delivery itself.
  int second = 0;
  int late = 0;
  const int first = ContactSheetDocumentObservers::Add([&](const DocumentNotification& note) {
    calls.push_back("first " + note.name);
    ContactSheetDocumentObservers::Remove(second);
    late = ContactSheetDocumentObservers::Add([&](const DocumentNotification&) { calls.push_back("late"); });
  });
  second = ContactSheetDocumentObservers::Add([&](const DocumentNotification&) { calls.push_back("second"); });
  EXPECT_NE(first, 0);
  DocumentNotification note;
  note.name = VT_DocumentCellUpdated;
  ContactSheetDispatchingHost host;
  // Delivery reaches the first observer, which removes the second and adds the late one. Neither
  // may be called in this same round, so a single entry is recorded by the time the call returns.
  host.DocumentNotified(note);
  EXPECT_EQ(calls, std::vector<std::string>{"first VT_DocumentCellUpdated"});
  // The second observer was already taken off by the first one's callback, which leaves two to
  // remove here.
  ContactSheetDocumentObservers::Remove(first);
  // The late one holds this test's locals: a repeated run must not reach it.
  ContactSheetDocumentObservers::Remove(late);
}

}  // namespace
