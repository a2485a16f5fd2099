#include "Source_GTK/Browser/CContactSheetView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Cache/SKCache.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/SettingsStoreSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class ViewTestSheet : public CContactSheetView {
 public:
  uint32_t& VisibleStart() { return m_visibleStart; }
  const std::vector<uint32_t>& ViewItems() const { return Grid().ViewItems(); }
  uint32_t ThumbSizeNow() const { return m_thumbSize; }
};

// Each case starts without stored preferences, in a settings store of its own: one
// that changes the stored thumbnail size does not shrink the next case's grid.
class ContactSheetViewTest : public sktest::ContactSheetFixture<ViewTestSheet>, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    ContactSheetFixture::SetUp();
    FeedTheCache();  // only this test's document
  }
  static int32_t PrefThumbSize() { return CPreferences::GetPreferences()->GetInt("ContactSheetThumbSize", 192); }
  // A folder of copies of a few camera JPEGs; false without the test data.
  bool MakeFolder() { return CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"}); }
  // The first sort is left to the test.
  void Bind() { Open(folder); }
  // Runs the cache's needed-items passes until the cell is drawn with its final
  // image, drawing into an offscreen surface each time; false after 20 s.
  bool DrawUntilFinal(cairo_t* cr, uint32_t visibleCell) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      SKCache::GetCache()->QueryNeededItems();
      {
        std::lock_guard<std::recursive_mutex> lock(SKCache::GetCache()->GetMutex());
        if (!sheet->DrawCell(cr, visibleCell)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_F(ContactSheetViewTest, BindsToTheDocumentAndDrawsRealThumbnails) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  EXPECT_EQ(sheet->GetNumItems(), 3u);
  std::vector<uint32_t> ids = doc->GetDocumentIDs();
  EXPECT_EQ(sheet->ViewItems(), ids);
  EXPECT_EQ(sheet->VisibleCellToDocumentCell(2), ids[2]);
  EXPECT_EQ(sheet->VisibleCellToDocumentCell(3), kNoCell);
  EXPECT_EQ(sheet->DocumentCellToVisibleCell(ids[1]), 1u);
  EXPECT_EQ(sheet->DocumentCellToVisibleCell(99999), kNoCell);

  // The document hands the cache the view's cells, on screen first.
  std::vector<DocumentItem> needed;
  doc->QueryNeededDocumentItems(needed);
  ASSERT_EQ(needed.size(), 3u);
  EXPECT_EQ(needed[0].cell, ids[0]);
  EXPECT_EQ(needed[0].document, doc.get());
  std::vector<DocumentItem> ahead;
  doc->QueryPrecachedDocumentItems(ahead);
  EXPECT_EQ(ahead.size(), 3u);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3 * 204 + 10, 700);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0x34 / 255.0, 0x34 / 255.0, 0x34 / 255.0);
  cairo_paint(cr);
  ASSERT_TRUE(DrawUntilFinal(cr, 0));
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The thumbnail's centre holds picture, not background.
  const SKIntRect thumb = sheet->ThumbRectForCell(0, 192, 192);
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  const uint32_t* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  const uint32_t centre = pixels[((thumb.top + thumb.bottom) / 2) * stride + (thumb.left + thumb.right) / 2];
  EXPECT_NE(centre & 0xFFFFFF, 0x343434u);
  // The cell's corner stays background.
  EXPECT_EQ(pixels[2 * stride + 2] & 0xFFFFFF, 0x343434u);
  cairo_surface_destroy(surface);
}

TEST_F(ContactSheetViewTest, CellUpdatesRedrawOrRebuildByReason) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  ASSERT_TRUE(WaitForSort());
  int sorts = 0;
  boost::signals2::scoped_connection connection = sheet->Grid().DidSortSignal()->connect([&] { ++sorts; });

  DocumentNotification note;
  note.name = VT_DocumentCellUpdated;
  note.document = doc.get();
  note.updatedCell = 0x05000000u | doc->GetDocumentIDs()[1];  // one cell, hints 5
  ContactSheetDocumentObservers::Dispatch(note);
  EXPECT_EQ(sorts, 0);
  note.updatedCell = kAllDocumentCells;
  note.updatedCellWhy = 2;  // repaint only
  ContactSheetDocumentObservers::Dispatch(note);
  EXPECT_EQ(sorts, 0);
  note.updatedCellWhy = 1;
  ContactSheetDocumentObservers::Dispatch(note);
  EXPECT_EQ(sorts, 0);
  note.updatedCellWhy = 0;  // the items changed: rebuild
  ContactSheetDocumentObservers::Dispatch(note);
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sorts, 1);
  // Another document's notes do not reach this view.
  CSKDoc other(SettingsStore::Current());
  note.document = &other;
  ContactSheetDocumentObservers::Dispatch(note);
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sorts, 1);

  // A real rescan that finds a new file rebuilds the grid.
  std::filesystem::copy_file(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"), folder + "extra.jpg");
  doc->Rescan(true);
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sorts, 2);
  EXPECT_EQ(sheet->GetNumItems(), 4u);
}

TEST_F(ContactSheetViewTest, BridgesSignalsAndAccessorReachTheView) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  ContactSheetViewRef handle = sheet->Handle();
  EXPECT_EQ(handle->Document(), doc.get());
  EXPECT_EQ(handle->Count(), 3u);
  const std::vector<uint32_t> ids = doc->GetDocumentIDs();
  EXPECT_EQ(handle->VisibleCellToDocumentCell(1), ids[1]);
  EXPECT_EQ(handle->VisibleCellToDocumentCell(7), kGridNoCell);

  doc->SetItemSelection(ids[2], 1);
  doc->SetItemSelection(ids[0], 1);
  EXPECT_EQ(handle->CalcNumItemsSelected(), 2u);
  std::vector<unsigned long> cells;
  handle->SelectedCellsInSortedOrder(&cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{ids[0], ids[2]}));
  handle->AllCellsInSortedOrder(&cells);
  EXPECT_EQ(cells.size(), 3u);

  int selectionChanges = 0;
  unsigned long changedCell = 0;
  boost::signals2::scoped_connection a =
      handle->SelectionDidChangeSignal()->connect([&] { ++selectionChanges; });
  boost::signals2::scoped_connection b =
      handle->DocumentCellDidChangeSignal()->connect([&](unsigned long c) { changedCell = c; });
  handle->FinishSelectionWithCount(2);
  handle->SelectionChanged();
  EXPECT_EQ(selectionChanges, 1);
  sheet->DocumentCellDidChange(ids[1]);
  EXPECT_EQ(changedCell, ids[1]);

  // The accessor follows focus and leaves the registry with its view.
  EXPECT_TRUE(sheet->BecomeFirstResponder());
  DocumentAccessor* accessor = GetFocusedDocumentAccessor();
  ASSERT_EQ(accessor, sheet->GetDocumentAccessor());
  EXPECT_EQ(accessor->GetDocument(), doc.get());
  accessor->GetSelectedCells(&cells);
  EXPECT_EQ(cells, (std::vector<unsigned long>{ids[0], ids[2]}));
  handle->SelectNone();
  EXPECT_EQ(handle->CalcNumItemsSelected(), 0u);

  int closes = 0;
  boost::signals2::connection c = handle->WillCloseSignal()->connect([&] { ++closes; });
  sheet->TabWillClose();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(sheet->IsClosing());
  std::vector<DocumentItem> needed;
  doc->QueryNeededDocumentItems(needed);
  EXPECT_TRUE(needed.empty());  // no longer a viewer
  c.disconnect();
  a.disconnect();
  b.disconnect();
  sheet->FreeResourcesForView();
  EXPECT_EQ(GetFocusedDocumentAccessor(), nullptr);
  // Late notifications after the resources went are ignored.
  DocumentNotification note;
  note.name = VT_DocumentCellUpdated;
  note.document = doc.get();
  ContactSheetDocumentObservers::Dispatch(note);
  EXPECT_EQ(sheet->GetNumItems(), 0u);
}

TEST_F(ContactSheetViewTest, ThumbSizeIsClampedAndWrittenBack) {
  CPreferences::GetPreferences()->SetInt("ContactSheetThumbSize", 1000);
  ViewTestSheet big;
  EXPECT_EQ(big.ThumbSizeNow(), 512u);
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("ContactSheetThumbSize", 0), 512);
  // Labels make room below the thumbnail.
  EXPECT_EQ(big.BottomThumbMargin(), 18u);
}

// A new sheet sorts as stored; a store written before the extended sort types keeps
// its older sort choice, and a first start sorts by file name, not reversed.
TEST_F(ContactSheetViewTest, TheFirstSortIsTheStoredOneOrTheOlderOneWhenOnlyThatIsStored) {
  CPreferences* p = CPreferences::GetPreferences();
  const struct {
    int32_t older, extended;  // -1: not stored
    bool reversed;
    int32_t sorted;
  } kCases[] = {{-1, -1, false, 2}, {4, -1, true, 4}, {4, 1, false, 1}, {-1, 0, true, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "older " << c.older << ", extended " << c.extended);
    p->DeleteValue("ContactSheetSort");
    p->DeleteValue("ContactSheetSortExtended");
    p->DeleteValue("ContactSheetSortReverse");
    if (c.older >= 0) ASSERT_TRUE(p->SetInt("ContactSheetSort", c.older));
    if (c.extended >= 0) ASSERT_TRUE(p->SetInt("ContactSheetSortExtended", c.extended));
    if (c.reversed) ASSERT_TRUE(p->SetBool("ContactSheetSortReverse", true));
    ViewTestSheet fresh;
    EXPECT_EQ(fresh.Grid().SortType(), c.sorted);
    EXPECT_EQ(fresh.Grid().SortReversed(), c.reversed);
  }
  p->DeleteValue("ContactSheetSort");
  p->DeleteValue("ContactSheetSortExtended");
  p->DeleteValue("ContactSheetSortReverse");
}

TEST_F(ContactSheetViewTest, StandsAloneInAWindowAndScrollsWithTheWheel) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  for (int i = 0; i < 12; ++i)
    std::filesystem::copy_file(folder + "Canon_EOS_350D.jpg", folder + "copy" + std::to_string(i) + ".jpg");
  Bind();
  Gtk::Window window;
  window.set_default_size(2 * 204 + 20, 300);
  window.add(*sheet);
  window.show_all();
  sktest::PumpEvents(150);
  EXPECT_EQ(sheet->GetNumItems(), 15u);
  const uint32_t before = sheet->VisibleStart();
  sheet->ScrollWheel(-1, 0);
  EXPECT_GT(sheet->VisibleStart(), before);
  sktest::PumpEvents(50);
  window.remove();
}

}  // namespace
