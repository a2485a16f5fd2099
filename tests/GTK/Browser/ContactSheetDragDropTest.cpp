// Drags out of the grid (the uri-list with attached files), drops of files into the
// sheet's folder through the replace question, and arranging by dragging within the
// sheet, over a real document of copied camera files.
#include <gtest/gtest.h>

#include <filesystem>

#include "Browser/ContactSheetViewCommon.h"
#include "Document/FolderArrangement.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class DragSheet : public CContactSheetView {
 public:
  const std::vector<uint32_t>& ArrangedItems() { return Grid().ArrangedItems(); }
};

class ContactSheetDragDropTest : public sktest::ContactSheetFixture<DragSheet> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
  }
  // Copies of one photo under these names.
  bool MakeFolder(const std::vector<std::string>& names) {
    return CopyPhotos(std::vector<std::string>(names.size(), "Canon_EOS_350D.jpg"), names, "drag dir");
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) names.push_back(doc->ItemName(Cell(v)));
    return names;
  }
};

using NameList = std::vector<std::string>;

TEST_F(ContactSheetDragDropTest, UriListHoldsTheSelectedFilesEncoded) {
  if (!MakeFolder({"a photo.jpg", "b.jpg", "c.jpg"})) SK_MISSING_TESTDATA();
  Bind(3);
  Select({0, 2});
  std::vector<std::string> files;
  ASSERT_TRUE(sheet->CollectDraggedFiles(&files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.front(), folder + "a photo.jpg");
  EXPECT_EQ(files.back(), folder + "c.jpg");
  EXPECT_EQ(sheet->DraggedDocumentCells().size(), 2u);
  const std::string list = CContactSheetView::UriListForPaths(files);
  EXPECT_NE(list.find("a%20photo.jpg\r\n"), std::string::npos);
  EXPECT_EQ(list.find("a photo"), std::string::npos);
  EXPECT_EQ(CContactSheetView::PathsFromUriList(list), files);

  // The badge widths by count.
  EXPECT_EQ(CContactSheetView::DragBadgeWidth(1), 0);
  EXPECT_EQ(CContactSheetView::DragBadgeWidth(9), 30);
  EXPECT_EQ(CContactSheetView::DragBadgeWidth(10), 40);
  EXPECT_EQ(CContactSheetView::DragBadgeWidth(999), 50);
  EXPECT_EQ(CContactSheetView::DragBadgeWidth(10000), 70);
  sheet->DraggedImageEndedAt(0);
  EXPECT_TRUE(sheet->DraggedDocumentCells().empty());

  Select({});
  EXPECT_FALSE(sheet->CollectDraggedFiles(&files));
}

TEST_F(ContactSheetDragDropTest, DroppedFileIsCopiedAndAConflictAsks) {
  if (!MakeFolder({"a.jpg", "b.jpg"})) SK_MISSING_TESTDATA();
  Bind(2);
  const std::string src = sktest::MakeTempDir("source");
  std::filesystem::copy_file(folder + "a.jpg", src + "/new.jpg");
  sktest::WriteFile(src + "/a.jpg", "other a");
  const std::vector<std::string> one = {src + "/new.jpg"};

  // Only copy offered (as from another program): a copy, the source stays.
  EXPECT_EQ(sheet->DraggingEntered(false, 1, &one, {10, 10}), 1u);
  EXPECT_TRUE(sheet->PerformDragOperation(false, 1, &one));
  sheet->ConcludeDragOperation();
  EXPECT_TRUE(DiskUtils::PathExists(folder + "new.jpg"));
  EXPECT_TRUE(DiskUtils::PathExists(src + "/new.jpg"));

  // A name that exists asks; Stop keeps the sheet's file.
  const std::vector<std::string> conflict = {src + "/a.jpg"};
  EXPECT_EQ(sheet->DraggingEntered(false, 1, &conflict, {10, 10}), 1u);
  sktest::WhenModal([](Gtk::Window& window) { sktest::ClickButton(window, "Stop"); });
  EXPECT_TRUE(sheet->PerformDragOperation(false, 1, &conflict));
  EXPECT_NE(sktest::ReadFile(folder + "a.jpg"), "other a");

  // Mixed files and folders, and lists of nothing that exists, are refused.
  const std::vector<std::string> mixed = {src + "/a.jpg", src};
  EXPECT_EQ(sheet->DraggingEntered(false, 17, &mixed, {10, 10}), 0u);
  const std::vector<std::string> missing = {src + "/none.jpg"};
  EXPECT_EQ(sheet->DraggingEntered(false, 17, &missing, {10, 10}), 0u);
  // Same volume with move allowed: a move, unless only copy is offered.
  EXPECT_EQ(sheet->DraggingEntered(false, 17, &one, {10, 10}), 16u);
  sheet->DraggingExited();
}

// What a drop on the sheet's tab takes: files from elsewhere, moved on one disk or
// copied when only copy is offered (Ctrl held); never folders, a list with one,
// files already in the sheet's folder, or a list of nothing that exists.
TEST_F(ContactSheetDragDropTest, TabDropTakesFilesFromElsewhereOnly) {
  if (!MakeFolder({"a.jpg", "b.jpg"})) SK_MISSING_TESTDATA();
  Bind(2);
  const std::string src = sktest::MakeTempDir("tabsource");
  std::filesystem::copy_file(folder + "a.jpg", src + "/new.jpg");
  std::filesystem::create_directories(src + "/sub");
  using Paths = std::vector<std::string>;
  const struct {
    const char* what;
    Paths paths;
    unsigned mask;
    unsigned operation;
  } cases[] = {
      {"a file from elsewhere, copy and move offered", {src + "/new.jpg"}, 17, 16},
      {"a file from elsewhere, only copy offered", {src + "/new.jpg"}, 1, 1},
      {"a file from elsewhere, only move offered", {src + "/new.jpg"}, 16, 16},
      {"a folder", {src + "/sub"}, 17, 0},
      {"a file and a folder", {src + "/new.jpg", src + "/sub"}, 17, 0},
      {"files already in the sheet's folder", {folder + "a.jpg", folder + "b.jpg"}, 17, 0},
      {"nothing that exists", {src + "/none.jpg"}, 17, 0},
      {"link only", {src + "/new.jpg"}, 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet->TabDropOperation(c.mask, c.paths), c.operation) << c.what;

  // The copy lands in the sheet's folder and the source stays; a refused one copies nothing.
  EXPECT_FALSE(sheet->PerformTabDrop(0, {src + "/new.jpg"}));
  EXPECT_FALSE(DiskUtils::PathExists(folder + "new.jpg"));
  EXPECT_TRUE(sheet->PerformTabDrop(1, {src + "/new.jpg"}));
  EXPECT_TRUE(sktest::ReadFile(folder + "new.jpg") == sktest::ReadFile(src + "/new.jpg"));
}

TEST_F(ContactSheetDragDropTest, ArrangingDragMovesTheItemsAndTheFileReadsBack) {
  if (!MakeFolder({"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"})) SK_MISSING_TESTDATA();
  Bind(6);
  sheet->SetSortType(kSortByArrangement);
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  const NameList s = Names();  // the order the arrangement starts from
  Select({0, 2});
  EXPECT_TRUE(sheet->AllowArrangements());
  // The left edge of cell 4 (second row, middle column) is the slot before it.
  _UnsRect cell4;
  sheet->DrawingRectForCell(&cell4, 4);
  const uint32_t left = cell4.left + 2, mid = (cell4.top + cell4.bottom) / 2;
  EXPECT_EQ(sheet->LogicalPointToArrangeIndex({left, mid}), 4u);
  _UnsRect cell2;
  sheet->DrawingRectForCell(&cell2, 2);
  // Right before a dragged photo: no insertion.
  EXPECT_EQ(sheet->LogicalPointToArrangeIndex({cell2.left + 2, (cell2.top + cell2.bottom) / 2}), kNoCell);

  EXPECT_EQ(sheet->DraggingEntered(true, 17, nullptr, {double(left), double(mid)}), 16u);
  EXPECT_TRUE(sheet->PerformDragOperation(true, 17, nullptr));
  sheet->ConcludeDragOperation();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->SortType(), kSortByArrangement);
  EXPECT_EQ(Names(), (NameList{s[1], s[3], s[0], s[2], s[4], s[5]}));
  std::vector<std::string> stored;
  ASSERT_EQ(ReadArrangementFile(folder + kArrangementFileName, stored), ArrangementFileStatus::kRead);
  EXPECT_EQ(stored, (NameList{s[1], s[3], s[0], s[2], s[4], s[5]}));

  // Beyond the last row: the dragged photos go to the end.
  sheet->SetArrangePoint({5, 10000});
  EXPECT_TRUE(sheet->PerformDragOperation(true, 17, nullptr));
  sheet->ConcludeDragOperation();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(Names(), (NameList{s[1], s[3], s[4], s[5], s[0], s[2]}));

  // A fresh view over the folder loads the stored order.
  sheet->LoadArrangements();
  std::vector<std::string> loaded;
  for (uint32_t d : sheet->ArrangedItems()) loaded.push_back(doc->ItemName(d));
  EXPECT_EQ(loaded, (NameList{s[1], s[3], s[4], s[5], s[0], s[2]}));
}

// Outside arrangement mode, arranging by dragging follows the stored switch; with none
// stored it is refused, as the preferences window shows the switch on at a first start.
TEST_F(ContactSheetDragDropTest, ArrangingOutsideArrangementModeFollowsTheStoredSwitch) {
  if (!MakeFolder({"p0.jpg", "p1.jpg"})) SK_MISSING_TESTDATA();
  Bind(2);
  CPreferences* p = CPreferences::GetPreferences();
  ASSERT_TRUE(p);
  constexpr char kKey[] = "ContactSheetArrangeOnlyInArrangementMode";
  const struct {
    int32_t sort;
    int stored;  // -1 none
    bool allowed;
  } cases[] = {
      {kSortByFilename, -1, false}, {kSortByFilename, 0, true},   {kSortByFilename, 1, false},
      {kSortByArrangement, -1, true}, {kSortByArrangement, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sort " << c.sort << ", stored " << c.stored);
    sheet->SetSortType(c.sort);
    if (c.stored < 0)
      p->DeleteValue(kKey);
    else
      p->SetBool(kKey, c.stored != 0);
    EXPECT_EQ(sheet->AllowArrangements(), c.allowed);
  }
  p->DeleteValue(kKey);
}

}  // namespace
