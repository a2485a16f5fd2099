/*
 * Drives a contact sheet's sorting and filtering over temporary folders and checks which photo
 * names come out, and in what order. A test binds the sheet to a document with Bind, changes
 * settings through SortSheet, calls UpdateAll and waits for the sort before it reads the view. The
 * wait matters because a rebuild of a folder with photos runs from a timer, so until it fires the
 * view does not show the new settings. An empty folder is the exception and completes at once.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Browser/ContactSheetViewCommon.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Opens the view's inner state to the tests. The filter accessors return references to the view's
// own settings, so a write changes them in place; the tests then call UpdateAll to have the change
// applied.
class SortSheet : public CContactSheetView {
 public:
  std::vector<std::string> ViewNames() {
    std::vector<std::string> names;
    // The grid holds document cells in display order, so the names come out as the user would see
    // them.
    for (uint32_t cell : Grid().ViewItems()) names.push_back(m_pDocument->ItemName(cell));
    return names;
  }
  void SetReverse(bool reverse) { Grid().SetSortReversed(reverse); }
  void SetViewType(int32_t type) { Grid().SetViewType(type); }
  FiveStarRatingFilterSettings& Ratings() { return *m_fiveStarRatingsFilterSettings; }
  ColorClassFilterSettings& Colors() { return *m_colorClassFilterSettings; }
  uint32_t& TopLeftDocumentCell() { return m_topLeftDocumentCell; }
};

class ContactSheetSortWiringTest : public sktest::ContactSheetFixture<SortSheet> {
 protected:
  // Copies of camera JPEGs under names whose numeric order differs from byte order.
  bool MakeFolder() {
    // Plain byte order would give C, a10, a2, b. The expected order a2, a10, b, C therefore shows
    // both that numbers compare by value and that case is ignored.
    return CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg", "Casio_EX-Z3.jpg"},
                      {"b.jpg", "a10.jpg", "C.jpg", "a2.jpg"}, "sort");
  }
  // The first sort is left to the test.
  void Bind() { Open(folder); }
  uint32_t CellNamed(const std::string& name) {
    // Searches the document, not the view, so an item that a filter currently hides is still
    // found.
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    return kNoCell;
  }
};

TEST_F(ContactSheetSortWiringTest, TimerSortsByNameAndReversesAndTellsTheListeners) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  int sorts = 0;
  int completes = 0;
  const int observer = SKNotificationCenter::AddObserver(VT_ContactSheetSortComplete, [&](const std::string&) {
    ++completes;
  });
  Bind();
  // The sheet exists only after Bind, and connecting here is still early enough because the first
  // sort waits for the timer.
  boost::signals2::scoped_connection connection = sheet->Grid().DidSortSignal()->connect([&] { ++sorts; });
  // The rebuild runs on the timer: busy until it has fired.
  EXPECT_TRUE(sheet->IsBusy());
  EXPECT_EQ(sheet->GetNumItems(), 4u);
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->ViewNames(), (std::vector<std::string>{"a2.jpg", "a10.jpg", "b.jpg", "C.jpg"}));
  EXPECT_EQ(sheet->GetNumItems(), 4u);
  EXPECT_EQ(sorts, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(sheet->VisibleCellToDocumentCell(0), CellNamed("a2.jpg"));

  sheet->SetReverse(true);
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->ViewNames(), (std::vector<std::string>{"C.jpg", "b.jpg", "a10.jpg", "a2.jpg"}));
  EXPECT_EQ(sorts, 2);

  // A rebuild started during a running one replaces it; only one completes.
  sheet->SetReverse(false);
  sheet->UpdateAll();
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->ViewNames(), (std::vector<std::string>{"a2.jpg", "a10.jpg", "b.jpg", "C.jpg"}));
  // Two earlier sorts plus one: the two UpdateAll calls add a single sort, not two.
  EXPECT_EQ(sorts, 3);
  SKNotificationCenter::RemoveObserver(observer);
}

TEST_F(ContactSheetSortWiringTest, RatingColourAndViewModeFiltersReachTheEngine) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  ASSERT_TRUE(WaitForSort());
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  doc->SetItemRating(CellNamed("b.jpg"), 3, true, prefs);
  doc->SetItemRating(CellNamed("a2.jpg"), 3, true, prefs);
  doc->SetItemRating(CellNamed("C.jpg"), 5, true, prefs);
  ASSERT_EQ(doc->ItemRating(CellNamed("b.jpg"), prefs), 3);

  // Only three-star photos.
  for (bool& shown : sheet->Ratings().starValues) shown = false;
  // The index is the number of stars: C.jpg with 5 and a10.jpg, which was given no rating, drop
  // out.
  sheet->Ratings().starValues[3] = true;
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->ViewNames(), (std::vector<std::string>{"a2.jpg", "b.jpg"}));
  EXPECT_EQ(sheet->GetNumItems(), 2u);

  // The filter switched off shows everything again.
  sheet->Ratings().filterActive = false;
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->GetNumItems(), 4u);

  // Colour class: only class 2.
  doc->SetItemColorClass(CellNamed("a10.jpg"), 2, prefs);
  for (bool& shown : sheet->Colors().colorClassValues) shown = false;
  sheet->Colors().colorClassValues[2] = true;
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->ViewNames(), (std::vector<std::string>{"a10.jpg"}));

  // View mode "selected": the items selected when the filter runs.
  for (bool& shown : sheet->Colors().colorClassValues) shown = true;
  doc->SetItemSelection(CellNamed("C.jpg"), 1);
  sheet->SetViewType(kViewSelected);
  sheet->UpdateAll();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->ViewNames(), (std::vector<std::string>{"C.jpg"}));
}

TEST_F(ContactSheetSortWiringTest, EmptyFolderCompletesAtOnceAndClosingStopsTheTimer) {
  folder = sktest::MakeTempDir("empty") + "/";
  int completes = 0;
  // Registered before Bind, because the completion for an empty folder arrives before Bind
  // returns.
  const int observer = SKNotificationCenter::AddObserver(VT_ContactSheetSortComplete, [&](const std::string&) {
    ++completes;
  });
  Bind();
  EXPECT_FALSE(sheet->IsBusy());
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(sheet->GetNumItems(), 0u);
  SKNotificationCenter::RemoveObserver(observer);

  if (!MakeFolder()) SK_MISSING_TESTDATA();
  // The sheet goes before the document it is bound to.
  sheet.reset();
  doc.reset();
  Bind();
  EXPECT_TRUE(sheet->IsBusy());
  sheet->TabWillClose();
  EXPECT_FALSE(sheet->IsBusy());
  // Gives a timer that had survived the close the chance to fire.
  sktest::PumpEvents(120);
  EXPECT_FALSE(sheet->IsBusy());
}

}  // namespace
