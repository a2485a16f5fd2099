#include "Browser/ContactSheetViewBridges.h"

#include <gtest/gtest.h>

#include <climits>

#include "Browser/ContactSheetGridModel.h"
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

struct Redraws : ContactSheetGridListener {
  void GridNeedsDisplay() override { ++count; }
  int count = 0;
};

TEST(ContactSheetViewBridgesTest, ANullSheetAnswersNothing) {
  ContactSheetViewRef view = nullptr;
  std::vector<unsigned long> cells{5, 6};
  ContactSheetView_SelectNone(view);
  EXPECT_EQ(ContactSheetView_CalcNumItemsSelected(view), 0u);
  EXPECT_EQ(ContactSheetView_GetNumItems(view), 0u);
  EXPECT_EQ(ContactSheetView_VisibleCellToDocumentCell(view, 2), static_cast<unsigned long>(-1));
  ContactSheetView_SelectedCellsInSortedOrder(view, &cells);
  EXPECT_TRUE(cells.empty());
  cells = {5};
  ContactSheetView_AllCellsInSortedOrder(view, &cells);
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(ContactSheetView_Document(view), nullptr);
  ContactSheetView_UpdateAll(view);
  ContactSheetView_SetTopLeftCellAndUpdate(view, 4);
  ContactSheetView_FinishSelectionWithCount(view, 2, true);
  EXPECT_EQ(ContactSheetView_WillCloseSignal(view), nullptr);
  EXPECT_EQ(ContactSheetView_DidSortSignal(view), nullptr);
  EXPECT_EQ(ContactSheetView_SelectionDidChangeSignal(view), nullptr);
  EXPECT_EQ(ContactSheetView_DocumentCellDidChangeSignal(view), nullptr);
  EXPECT_EQ(ContactSheetView_SingleSelectionDidChangeSignal(view), nullptr);
}

TEST(ContactSheetViewBridgesTest, TheWidgetsWorkReachesTheModelsOwner) {
  FakeOwner owner;
  Redraws redraws;
  SheetGrid sheet(4);
  sheet.grid.SetListener(&redraws);
  sheet.grid.SetOwner(&owner);
  ContactSheetViewRef view = sheet.Ref();
  ContactSheetView_UpdateAll(view);
  EXPECT_EQ(owner.updates, 1);
  ContactSheetView_SetTopLeftCellAndUpdate(view, 3);
  EXPECT_EQ(owner.topLeft, 3u);
  ContactSheetView_SetTopLeftCellAndUpdate(view, ULONG_MAX);
  EXPECT_EQ(owner.topLeft, kGridNoCell);
  EXPECT_FALSE(view->IsBusy());
  owner.busy = true;
  EXPECT_TRUE(view->IsBusy());
  int announced = 0;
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
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(redraws.count, 1);
  view->PreviewIsViewingDocumentCell(1);
  view->PreviewIsClosingWhileViewingThisContactSheet();
  EXPECT_EQ(owner.viewing, 2u);
  EXPECT_EQ(owner.closing, 1);
  sheet.grid.SetListener(nullptr);
}

TEST(ContactSheetViewBridgesTest, CallsAnswerFromTheModelBehindTheHandle) {
  Redraws redraws;
  SheetGrid sheet(4);
  sheet.grid.SetListener(&redraws);
  sheet.SelectInOrder({3, 1});
  ContactSheetViewRef view = sheet.Ref();
  EXPECT_EQ(view, &sheet.grid);
  EXPECT_EQ(ContactSheetView_Document(view), &sheet.document);
  EXPECT_EQ(ContactSheetView_GetNumItems(view), 4u);
  EXPECT_EQ(ContactSheetView_CalcNumItemsSelected(view), 2u);
  EXPECT_EQ(ContactSheetView_VisibleCellToDocumentCell(view, 0), 3u);
  EXPECT_EQ(ContactSheetView_VisibleCellToDocumentCell(view, 4), static_cast<unsigned long>(-1));
  EXPECT_EQ(ContactSheetView_VisibleCellToDocumentCell(view, ULONG_MAX), static_cast<unsigned long>(-1));
  std::vector<unsigned long> cells{42};
  ContactSheetView_SelectedCellsInSortedOrder(view, &cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{3, 1}));
  ContactSheetView_AllCellsInSortedOrder(view, &cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{3, 1, 0, 2}));
  // Without a widget the order stays and the listener draws again.
  ContactSheetView_UpdateAll(view);
  ContactSheetView_SetTopLeftCellAndUpdate(view, 2);
  EXPECT_EQ(redraws.count, 2);
  ContactSheetView_AllCellsInSortedOrder(view, &cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{3, 1, 0, 2}));

  int announced = 0;
  boost::signals2::scoped_connection connection =
      ContactSheetView_SelectionDidChangeSignal(view)->connect([&] { ++announced; });
  ContactSheetView_FinishSelectionWithCount(view, 2, false);
  EXPECT_EQ(announced, 0);
  ContactSheetView_FinishSelectionWithCount(view, 2, true);
  EXPECT_EQ(announced, 1);
  ContactSheetView_SelectNone(view);
  EXPECT_EQ(ContactSheetView_CalcNumItemsSelected(view), 0u);
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(ContactSheetView_WillCloseSignal(view), sheet.grid.WillCloseSignal());
  EXPECT_EQ(ContactSheetView_DidSortSignal(view), sheet.grid.DidSortSignal());
  EXPECT_EQ(ContactSheetView_DocumentCellDidChangeSignal(view), sheet.grid.DocumentCellDidChangeSignal());
  EXPECT_EQ(ContactSheetView_SingleSelectionDidChangeSignal(view), sheet.grid.SingleSelectionDidChangeSignal());
  sheet.grid.SetListener(nullptr);
}

DocumentAccessor* gReleased = nullptr;

class TestAccessor : public DocumentAccessor {
 public:
  CSKDoc* GetDocument() override { return nullptr; }
  void GetSelectedCells(std::vector<unsigned long>* cells) override { cells->clear(); }
};

TEST(ContactSheetViewBridgesTest, AccessorTellsTheRegistryWhenItDies) {
  SetDocumentAccessorReleaseHook([](DocumentAccessor* accessor) { gReleased = accessor; });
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
  host.DocumentNotified(note);
  EXPECT_EQ(calls, std::vector<std::string>{"first VT_DocumentCellUpdated"});
  ContactSheetDocumentObservers::Remove(first);
  // The late one holds this test's locals: a repeated run must not reach it.
  ContactSheetDocumentObservers::Remove(late);
}

}  // namespace
