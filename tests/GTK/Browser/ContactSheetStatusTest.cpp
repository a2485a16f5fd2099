// The status line of a contact sheet over a real folder (counts, sizes, raw and
// other files, the single item's path), the display-order walks of the selection and
// the tooltip's placement.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesAccessibility.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Remembers what the view put into the status line.
class StatusHooks : public ContactSheetViewWindowHooks {
 public:
  void SetStatusText(ContactSheetWindow*, const std::string& text) override { last = text; }
  std::string last;
};

// The hooks are made before the sheet, which is handed them as its window.
struct StatusHooksHolder {
  StatusHooks hooks;
};

class TestSheet : private StatusHooksHolder, public CContactSheetView {
 public:
  TestSheet() : CContactSheetView(&this->StatusHooksHolder::hooks) {}
  StatusHooks& Status() { return StatusHooksHolder::hooks; }
  void SetViewType(int32_t type) { Grid().SetViewType(type); }
};

class ContactSheetStatusTest : public sktest::ContactSheetFixture<TestSheet> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    FeedTheCache();
  }
  bool MakeFolder() { return CopyPhotosWithRawPair("status"); }
  void Bind() {
    Open(folder, 640, 480);
    ASSERT_TRUE(WaitForSort());
  }
  uint32_t Cell(const std::string& name) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) {
      const uint32_t d = sheet->VisibleCellToDocumentCell(v);
      // The pair shows under either of its files' names.
      if (doc->ItemName(d) == name || (doc->ItemHasCompanion(d) && name.rfind("C.", 0) == 0)) return d;
    }
    return kNoCell;
  }
  void Select(std::initializer_list<const char*> names) {
    for (uint32_t cell : doc->GetDocumentIDs()) doc->SetItemSelection(cell, 0);
    for (const char* name : names) doc->SetItemSelection(Cell(name), 1);
    sheet->SetStatusSelected(0xFFFFFFF0u);  // forces the size to be computed afresh
    sheet->UpdateStatusSelected();
  }
  static double MB(std::initializer_list<const char*> paths) {
    double bytes = 0;
    for (const char* p : paths) bytes += static_cast<double>(std::filesystem::file_size(p));
    return bytes / 1048576.0;
  }
};

TEST_F(ContactSheetStatusTest, StatusLineForSelections) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  ASSERT_EQ(sheet->GetNumItems(), 3u);  // the raw file and its JPEG are one item
  ASSERT_EQ(doc->NumRAWItems(), 1u);
  ASSERT_TRUE(doc->ItemHasCompanion(Cell("C.CR2")));
  const std::string counts = StringPrintf("(1 RAW + %u other = %u files, %u unknown)", doc->NumOtherItems(),
                                          1 + doc->NumOtherItems(), doc->NumUnknownItems());
  // Before any information is loaded the size of a selection is not known.
  Select({"A.jpg"});
  const std::string first = sheet->Status().last;
  for (uint32_t cell : doc->GetDocumentIDs()) {
    SKImageInfoPtr info;
    doc->ItemImageInfoPtr(cell, info, &KIVPrefs::GetGlobalKIVPrefs());
    doc->ItemCompanionImageInfoPtr(cell, info, &KIVPrefs::GetGlobalKIVPrefs());
  }
  const std::string a = (folder + "A.jpg"), b = (folder + "B.jpg"), raw = (folder + "C.CR2"), jpg = (folder + "C.JPG");
  struct Case {
    std::initializer_list<const char*> selected;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "0 of 3 items selected, 0.0MB " + counts},
      {{"A.jpg"}, StringPrintf("1 of 3 items selected, %2.2fMB ", MB({a.c_str()})) + counts + " | " + a},
      {{"A.jpg", "B.jpg"}, StringPrintf("2 of 3 items selected, %2.2fMB ", MB({a.c_str(), b.c_str()})) + counts},
      // The pair counts both of its files.
      {{"C.CR2", "B.jpg"},
       StringPrintf("2 of 3 items selected, %2.2fMB ", MB({raw.c_str(), jpg.c_str(), b.c_str()})) + counts},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    EXPECT_EQ(sheet->Status().last, c.expected);
    EXPECT_EQ(sheet->ObjectCount(), static_cast<int32_t>(c.selected.size()));
    EXPECT_EQ(sheet->StatusText(), sheet->Status().last);
  }
  EXPECT_TRUE(first == "1 of 3 items selected, Size Info Unavailable " + counts + " | " + a ||
              first == StringPrintf("1 of 3 items selected, %2.2fMB ", MB({a.c_str()})) + counts + " | " + a)
      << first;

  // The view mode names the subset; without pairing the document's item count is given.
  sheet->SetViewType(kViewTagged);
  Select({"B.jpg"});
  EXPECT_EQ(sheet->Status().last.rfind("1 of 3 tagged items selected, ", 0), 0u) << sheet->Status().last;
  sheet->SetViewType(kViewAll);
  doc->SetCombinesRawPlusJPEG(false);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sheet->IsBusy() && std::chrono::steady_clock::now() < deadline) sktest::PumpEvents(10);
  Select({});
  EXPECT_EQ(sheet->Status().last,
            StringPrintf("0 of %u items selected, 0.0MB (%zu files, %u unknown)", sheet->GetNumItems(),
                         doc->NumItems(), doc->NumUnknownItems()));
}

TEST_F(ContactSheetStatusTest, SelectedCellsWalkInDisplayOrder) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  Select({});
  EXPECT_EQ(sheet->FirstSelectedCell(), kNoCell);
  EXPECT_FALSE(sheet->AtLeastOneItemSelected());
  Select({"C.CR2", "A.jpg"});
  EXPECT_TRUE(sheet->AtLeastOneItemSelected());
  EXPECT_EQ(sheet->FirstSelectedCell(), Cell("A.jpg"));
  EXPECT_EQ(sheet->NextSelectedCell(Cell("A.jpg")), Cell("C.CR2"));
  EXPECT_EQ(sheet->NextSelectedCell(Cell("C.CR2")), kNoCell);
  EXPECT_EQ(sheet->NextSelectedCell(99999), kNoCell);
  EXPECT_EQ(sheet->TopLeftVisibleCell(), 0u);

  // An item without sounds plays nothing and is not remembered.
  sheet->PlaySoundsForCell(Cell("A.jpg"));
  // Tooltips off: nothing is shown and no cell is remembered.
  GetProxySettings().contactSheetShowTooltips = false;
  sheet->ShowTooltip(20, 20);
  EXPECT_EQ(sheet->LastTooltipCell(), kNoCell);
}

TEST(ContactSheetTooltipFrame, BesideTheCellAndInsideTheView) {
  const SKViewRect view{100, 100, 600, 400};
  // Room on the right: right of the cell, centred on it.
  SKViewRect f = CContactSheetView::TooltipFrame({110, 200, 200, 100}, view, 150, 80);
  EXPECT_EQ(f.x, 310);
  EXPECT_EQ(f.y, 210);
  // Near the right edge: left of the cell.
  f = CContactSheetView::TooltipFrame({500, 200, 200, 100}, view, 150, 80);
  EXPECT_EQ(f.x, 350);
  // Near the bottom: moved up to stay inside; near the top: moved down.
  f = CContactSheetView::TooltipFrame({110, 440, 200, 100}, view, 150, 80);
  EXPECT_EQ(f.y, 420);
  f = CContactSheetView::TooltipFrame({110, 60, 200, 40}, view, 150, 80);
  EXPECT_EQ(f.y, 100);
  // Taller than the view: cut to its height.
  f = CContactSheetView::TooltipFrame({110, 200, 200, 100}, view, 150, 900);
  EXPECT_EQ(f.height, 400);
  EXPECT_EQ(f.y, 100);
}

}  // namespace
