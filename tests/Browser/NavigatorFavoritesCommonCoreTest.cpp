// The shared rules of the navigator and the favourites pane: the colour-label
// table and names, the drag operation of a drop onto a folder, the same-volume
// test, and copying the grid's selection through its seam.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/ThreadedWorker.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

TEST(NavigatorLabels, TableAndMenuOrder) {
  struct Row {
    int index;
    const char* title;
    int r, g, b;
  } rows[] = {{1, "Gray", 168, 168, 168}, {2, "Green", 174, 216, 65},  {3, "Purple", 194, 138, 217},
              {4, "Blue", 92, 160, 255},  {5, "Yellow", 235, 219, 65}, {6, "Red", 252, 99, 89},
              {7, "Orange", 246, 170, 62}};
  // The table holds components from 0 to 255 and NavigatorLabelRGB gives fractions: Orange's red,
  // 246, becomes 246 / 255, about 0.965.
  for (const Row& row : rows) {
    const NavigatorLabelColor& label = NavigatorLabelColorForIndex(row.index);
    EXPECT_STREQ(label.defaultTitle, row.title);
    double r, g, b;
    NavigatorLabelRGB(row.index, r, g, b);
    EXPECT_DOUBLE_EQ(r, row.r / 255.0);
    EXPECT_DOUBLE_EQ(g, row.g / 255.0);
    EXPECT_DOUBLE_EQ(b, row.b / 255.0);
  }
  EXPECT_STREQ(NavigatorLabelColorForIndex(0).defaultTitle, "None");
  // An index outside the table gives the same entry as 0 instead of reading past the end.
  EXPECT_STREQ(NavigatorLabelColorForIndex(9).defaultTitle, "None");
  // The menu is not in index order: it runs Red, Orange, Yellow, Green, Blue, Purple, Gray.
  EXPECT_EQ(NavigatorLabelMenuOrder(), (std::vector<int>{6, 7, 5, 2, 4, 3, 1}));
}

// The list of desktop names is kept for the whole process once it is set, so no other test in this
// program can install a different one.
TEST(NavigatorLabels, DesktopNamesWinOverDefaultsAndAreCopiedOnce) {
  SetNavigatorDesktopLabelNames({"", "Slate", "", "Grape"});
  SetNavigatorDesktopLabelNames({"", "Other"});  // too late: the first list is kept
  // The list is indexed by label number, so 1 gives Slate and 3 gives Grape. It has four entries,
  // so 6 lies beyond its end and gets the default passed in.
  EXPECT_EQ(LabelTextFromFinderForIndex(1, "Gray"), "Slate");
  EXPECT_EQ(LabelTextFromFinderForIndex(3, "Purple"), "Grape");
  EXPECT_EQ(LabelTextFromFinderForIndex(2, "Green"), "Green");
  EXPECT_EQ(LabelTextFromFinderForIndex(6, "Red"), "Red");
}

// The mask says what the drag source permits, and the result never goes beyond it. With both
// permitted, Option copies and Command moves; on the same volume a move needs no key. Across
// volumes a source that permits only a move gets nothing, even with Command held, whereas one that
// also permits a copy may move.
TEST(NavigatorDrag, OperationTable) {
  const unsigned both = kNavigatorDragCopy | kNavigatorDragMove;
  struct Row {
    unsigned mask;
    bool sameVolume, option, command;
    unsigned expected;
  } rows[] = {
      {both, true, true, false, kNavigatorDragCopy},
      {both, true, false, false, kNavigatorDragMove},
      {both, true, false, true, kNavigatorDragMove},
      {kNavigatorDragMove, true, true, true, kNavigatorDragMove},
      {kNavigatorDragMove, false, false, true, kNavigatorDragNone},
      {both, false, false, true, kNavigatorDragMove},
      {both, false, true, false, kNavigatorDragCopy},
      {kNavigatorDragCopy, true, true, true, kNavigatorDragCopy},
      {kNavigatorDragCopy, false, false, true, kNavigatorDragCopy},
      {0, true, false, false, kNavigatorDragNone},
      {0, false, true, true, kNavigatorDragNone},
  };
  for (const Row& row : rows)
    EXPECT_EQ(OperationForDragMask(row.mask, row.sameVolume, row.option, row.command), row.expected)
        << row.mask << " " << row.sameVolume << row.option << row.command;
}

TEST(NavigatorDrag, SameVolumeTest) {
  const std::string dir = sktest::MakeTempDir("vol");
  sktest::WriteFile(dir + "/a.jpg", "a");
  // A missing source is passed over and does not veto the move; the file that exists decides.
  EXPECT_TRUE(OperationMoveAllowedForPaths({dir + "/missing", dir + "/a.jpg"}, dir));
  EXPECT_FALSE(OperationMoveAllowedForPaths({}, dir));
  EXPECT_FALSE(OperationMoveAllowedForPaths({dir + "/a.jpg"}, dir + "/nowhere"));
  // With no source left to compare, the answer is no, the same as for an empty list.
  EXPECT_FALSE(OperationMoveAllowedForPaths({dir + "/missing"}, dir));
}

TEST(NavigatorPaths, VolumesFolderAndDisplayName) {
  // The decision is made on the text of the path, so none of these three has to exist.
  EXPECT_TRUE(NavigatorPathIsUnderVolumesFolder("/Volumes/Card/DCIM"));
  EXPECT_TRUE(NavigatorPathIsUnderVolumesFolder("/media/me/Card/DCIM"));
  EXPECT_FALSE(NavigatorPathIsUnderVolumesFolder("/home/me/Pictures"));
  const std::string dir = sktest::MakeTempDir("base") + "/Shown Name";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_EQ(NavigatorDisplayNameForPath(dir), "Shown Name");
  // A path that does not exist still gets a name, its last component.
  EXPECT_EQ(NavigatorDisplayNameForPath(dir + "/not there"), "not there");
}

// The handles are made-up addresses that are only compared and passed on. They must never be
// dereferenced.
struct FakeShell : AppShellSeam {
  SheetViewHandle* view = reinterpret_cast<SheetViewHandle*>(0x10);
  DocumentHandle* document = reinterpret_cast<DocumentHandle*>(0x20);
  std::vector<BrowserWindowHandle*> GetContactSheetWindows() override {
    return {reinterpret_cast<BrowserWindowHandle*>(0x30)};
  }
  SheetViewHandle* SelectedContactSheetView(BrowserWindowHandle*) override { return view; }
  DocumentHandle* ContactSheetViewDocument(SheetViewHandle* v) override { return v == view ? document : nullptr; }
  std::vector<DocumentHandle*> GetDocuments() override { return {document}; }
  int rescans = 0;
  void Rescan(DocumentHandle*, bool) override { ++rescans; }
};

// Reports itself finished as soon as it starts and copies nothing, so the caller can go on to the
// rescan.
struct NoopWork : CProgressInfo {
  NoopWork() : CProgressInfo(0) {}
  void StartWork() override { ProgressDialogSetFinished(m_dialog, true); }
};

struct FakeCopySeam : NavigatorCopySelectionSeam {
  // Deliberately not in numeric order, so the test notices if the cells are sorted again on the
  // way to the job.
  std::vector<uint32_t> SelectedCellsInSortedOrder(SheetViewHandle*) override { return {4, 2, 9}; }
  CProgressInfo* CreateCopyPhotosJob(DocumentHandle* document, bool move, const std::vector<uint32_t>& cells,
                                     const std::string& folder) override {
    gotDocument = document;
    gotMove = move;
    gotCells = cells;
    gotFolder = folder;
    return new NoopWork;
  }
  DocumentHandle* gotDocument = nullptr;
  bool gotMove = false;
  std::vector<uint32_t> gotCells;
  std::string gotFolder;
};

TEST(NavigatorCopySelection, HandsTheSelectionToTheCopyJobThenRescans) {
  FakeShell shell;
  FakeCopySeam seam;
  ScopedProgramService shellScope(&ProgramServices::shell, &shell);
  // Unlike the shell, this service is installed without a scope object. It has to be cleared by
  // hand at the end, because seam is a local.
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &seam);
  const std::string dir = sktest::MakeTempDir("target");
  FileSysNode node("target", dir, 0);

  // Without a target folder no job is created.
  CopyMoveSelectedItemsHere(nullptr, true);
  EXPECT_EQ(seam.gotDocument, nullptr);

  CopyMoveSelectedItemsHere(&node, true);
  EXPECT_EQ(seam.gotDocument, shell.document);
  EXPECT_TRUE(seam.gotMove);
  EXPECT_EQ(seam.gotCells, (std::vector<uint32_t>{4, 2, 9}));
  EXPECT_EQ(seam.gotFolder, dir);
  // The busy state must not outlast the copy.
  EXPECT_FALSE(AppUtils::IsBusy());
  EXPECT_EQ(shell.rescans, 1);

  // The fake would still give its document for a null view, so it is the missing view itself that
  // stops the copy.
  shell.view = nullptr;  // no frontmost sheet: nothing happens
  // The earlier copy left its document recorded here; without the reset the last check would see
  // that one.
  seam.gotDocument = nullptr;
  CopyMoveSelectedItemsHere(&node, false);
  EXPECT_EQ(seam.gotDocument, nullptr);
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, nullptr);
}

}  // namespace
