#include "Browser/ContactSheetViewBridges.h"

#include <gtest/gtest.h>

#include <climits>

#include "SheetGrids.h"

namespace {

class FakeBridge : public ContactSheetViewBridge {
 public:
  void SelectNone(ContactSheetViewRef) override { ++selectNone; }
  unsigned long CalcNumItemsSelected(ContactSheetViewRef) override { return 3; }
  unsigned long GetNumItems(ContactSheetViewRef) override { return 9; }
  unsigned long VisibleCellToDocumentCell(ContactSheetViewRef, unsigned long v) override { return v + 100; }
  void FinishSelectionWithCount(ContactSheetViewRef, unsigned long count, bool notify) override {
    finished = count;
    notified = notify;
  }
  void SelectedCellsInSortedOrder(ContactSheetViewRef, std::vector<unsigned long>* cells) override {
    cells->push_back(7);
  }
  void AllCellsInSortedOrder(ContactSheetViewRef, std::vector<unsigned long>* cells) override {
    cells->assign({1, 2, 3});
  }
  CSKDoc* Document(ContactSheetViewRef) override { return reinterpret_cast<CSKDoc*>(&document); }
  void UpdateAll(ContactSheetViewRef) override { ++updates; }
  void SetTopLeftCellAndUpdate(ContactSheetViewRef, unsigned long cell) override { topLeft = cell; }
  sigslot::signal0* WillCloseSignal(ContactSheetViewRef) override { return &willClose; }
  sigslot::signal0* DidSortSignal(ContactSheetViewRef) override { return &didSort; }
  sigslot::signal0* SelectionDidChangeSignal(ContactSheetViewRef) override { return &selectionChanged; }
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal(ContactSheetViewRef) override { return &cellChanged; }
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal(ContactSheetViewRef) override {
    return &singleChanged;
  }

  int selectNone = 0, updates = 0, document = 0;
  unsigned long finished = 0, topLeft = 0;
  bool notified = false;
  sigslot::signal0 willClose, didSort, selectionChanged;
  sigslot::signal1<unsigned long> cellChanged, singleChanged;
};

TEST(ContactSheetViewBridgesTest, WithoutImplementationOrViewEveryCallIsEmpty) {
  FakeBridge fake;
  int handle = 0;
  for (bool installed : {false, true}) {
    ContactSheetViewSetBridge(installed ? &fake : nullptr);
    // Installed, the null view still answers nothing; not installed, any view does.
    ContactSheetViewRef view = installed ? nullptr : &handle;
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
  EXPECT_EQ(fake.selectNone + fake.updates, 0);
  ContactSheetViewSetBridge(nullptr);
}

TEST(ContactSheetViewBridgesTest, CallsReachTheInstalledImplementation) {
  FakeBridge fake;
  ContactSheetViewSetBridge(&fake);
  int handle = 0;
  ContactSheetViewRef view = &handle;
  ContactSheetView_SelectNone(view);
  EXPECT_EQ(fake.selectNone, 1);
  EXPECT_EQ(ContactSheetView_CalcNumItemsSelected(view), 3u);
  EXPECT_EQ(ContactSheetView_GetNumItems(view), 9u);
  EXPECT_EQ(ContactSheetView_VisibleCellToDocumentCell(view, 2), 102u);
  // The vector is emptied before the view fills it.
  std::vector<unsigned long> cells{42};
  ContactSheetView_SelectedCellsInSortedOrder(view, &cells);
  EXPECT_EQ(cells, std::vector<unsigned long>{7});
  ContactSheetView_AllCellsInSortedOrder(view, &cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{1, 2, 3}));
  EXPECT_EQ(ContactSheetView_Document(view), reinterpret_cast<CSKDoc*>(&fake.document));
  ContactSheetView_UpdateAll(view);
  EXPECT_EQ(fake.updates, 1);
  ContactSheetView_SetTopLeftCellAndUpdate(view, 11);
  EXPECT_EQ(fake.topLeft, 11u);
  ContactSheetView_FinishSelectionWithCount(view, 4, true);
  EXPECT_EQ(fake.finished, 4u);
  EXPECT_TRUE(fake.notified);

  unsigned long got = 0;
  boost::signals2::scoped_connection connection =
      ContactSheetView_DocumentCellDidChangeSignal(view)->connect([&](unsigned long cell) { got = cell; });
  fake.cellChanged(17);
  EXPECT_EQ(got, 17u);
  EXPECT_EQ(ContactSheetView_WillCloseSignal(view), &fake.willClose);
  EXPECT_EQ(ContactSheetView_DidSortSignal(view), &fake.didSort);
  EXPECT_EQ(ContactSheetView_SelectionDidChangeSignal(view), &fake.selectionChanged);
  EXPECT_EQ(ContactSheetView_SingleSelectionDidChangeSignal(view), &fake.singleChanged);
  ContactSheetViewSetBridge(nullptr);
}

TEST(ContactSheetViewBridgesTest, TheGridBridgeAnswersFromTheModelBehindTheHandle) {
  struct Redraws : ContactSheetGridListener {
    void GridNeedsDisplay() override { ++count; }
    int count = 0;
  } redraws;
  GridBridgeScope bridge;
  SheetGrid sheet(4);
  sheet.grid.SetListener(&redraws);
  sheet.SelectInOrder({3, 1});
  ContactSheetViewRef view = sheet.Ref();
  EXPECT_EQ(ContactSheetView_Grid(view), &sheet.grid);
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
