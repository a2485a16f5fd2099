// The contact sheet's drawing over a real document: cells and whole-view states
// checked at the pixels that show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Browser/FileTransferQueueSeam.h"
#include "Cache/SKCache.h"
#include "Foundation/ColorClasses.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "tests/support/CacheWorkersPause.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kWidth = 3 * 204 + 10;
constexpr int kHeight = 700;

class TestSheet : public CContactSheetView {
 public:
  uint32_t& LastCellOver() { return m_lastCellOver; }
  _UnsRect Rect(uint32_t cell) const {
    _UnsRect r;
    DrawingRectForCell(&r, cell);
    return r;
  }
};

// An offscreen picture of the view.
struct Picture {
  Picture() : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)), cr(cairo_create(surface)) {}
  ~Picture() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface))[y * stride + x] & 0xFFFFFF;
  }
  // Pixels in the box for which the test holds.
  int Count(int x0, int y0, int w, int h, const std::function<bool(int r, int g, int b)>& test) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const uint32_t p = At(x, y);
        if (test(p >> 16, (p >> 8) & 0xFF, p & 0xFF)) ++n;
      }
    return n;
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

uint32_t Rgb(uint32_t packed) { return ((packed >> 24) << 16) | (((packed >> 16) & 0xFF) << 8) | (packed & 0xFF); }

FileTransferStatus SentForUid(uint32_t uid);
uint32_t gSentUid = 0;
FileTransferStatus SentForUid(uint32_t uid) {
  FileTransferStatus status;
  if (uid == gSentUid) status.state = 3;
  return status;
}

class ContactSheetCellsTest : public sktest::ContactSheetFixture<TestSheet> {
 protected:
  void SetUp() override {
    // Cells take their default size: a case that narrows them stores the size in
    // the global preferences.
    sktest::StartWithoutPreferences();
    ContactSheetFixture::SetUp();
    FeedTheCache();
  }
  void TearDown() override {
    FileTransferQueue::SetItemTransferStatusLookup(nullptr);
    ContactSheetFixture::TearDown();
  }
  bool MakeFolder() {
    return CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"}, {}, "cells");
  }
  // The grid draws once the first sort is done.
  void Bind(const std::string& path) {
    Open(path, kWidth, kHeight);
    ASSERT_TRUE(WaitForSort());
  }
  // Loads every item's full information and final thumbnail; false after 20 s.
  bool LoadAll() {
    for (uint32_t cell : doc->GetDocumentIDs()) {
      SKImageInfoPtr info;
      doc->ItemImageInfoPtr(cell, info, &KIVPrefs::GetGlobalKIVPrefs());
    }
    Picture scratch;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      SKCache::GetCache()->QueryNeededItems();
      bool pending = false;
      {
        std::lock_guard<std::recursive_mutex> lock(SKCache::GetCache()->GetMutex());
        for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) pending |= sheet->DrawCell(scratch.cr, v);
      }
      if (!pending) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void DrawAll(Picture& picture) { sheet->DrawRect(picture.cr, SKViewRect{0, 0, double(kWidth), double(kHeight)}); }
};

TEST_F(ContactSheetCellsTest, CellsShowSelectionTagStarsColourClassAndUpload) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind(folder);
  ASSERT_EQ(sheet->GetNumItems(), 3u);
  ASSERT_TRUE(LoadAll());
  const std::vector<uint32_t> ids = doc->GetDocumentIDs();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t item0 = sheet->VisibleCellToDocumentCell(0), item1 = sheet->VisibleCellToDocumentCell(1);
  const uint32_t item2 = sheet->VisibleCellToDocumentCell(2);
  doc->SetItemSelection(item0, 1);
  doc->SetItemTag(item0, true, prefs);
  doc->SetItemRating(item1, 3, false, prefs);
  doc->SetItemColorClass(item2, 1, prefs);
  gSentUid = doc->ItemUniqueID(item2);
  FileTransferQueue::SetItemTransferStatusLookup(&SentForUid);
  ASSERT_TRUE(WaitForSort());

  Picture picture;
  DrawAll(picture);
  const _UnsRect r0 = sheet->Rect(0), r1 = sheet->Rect(1), r2 = sheet->Rect(2);

  // Selection: the box of the selected cell, beside the thumbnail square.
  EXPECT_EQ(picture.At(r0.left + 1, r0.top + 100), Rgb(0xF5FE00B5u));
  EXPECT_EQ(picture.At(r1.left + 1, r1.top + 100), Rgb(0x56560056u));
  // Between cells: the view's background.
  EXPECT_EQ(picture.At(r1.left - 1, r1.top + 40), Rgb(0x34340034u));

  // Tag box in the bottom-right corner: the check mark only on the tagged item.
  auto green = [](int r, int g, int b) { return g > 100 && r < 60 && b < 60; };
  EXPECT_GT(picture.Count(r0.right - 20, r0.bottom - 16, 14, 14, green), 5);
  EXPECT_EQ(picture.Count(r1.right - 20, r1.bottom - 16, 14, 14, green), 0);

  // Stars: gold only in the first three of the five places of the strip.
  auto gold = [](int r, int g, int b) { return r > 200 && g > 150 && b < 80; };
  const int centre1 = (r1.left + r1.right) / 2;
  const int stripY = r1.bottom - 15;
  EXPECT_GT(picture.Count(centre1 - 30, stripY, 36, 12, gold), 30);
  EXPECT_EQ(picture.Count(centre1 + 6, stripY, 24, 12, gold), 0);
  EXPECT_EQ(picture.Count((r0.left + r0.right) / 2 - 30, r0.bottom - 15, 60, 12, gold), 0);

  // Colour class: the box left of the stars in the class's colour; without a class the empty box colour.
  EXPECT_EQ(picture.At(r2.left + 30, r2.bottom - 9), Rgb(GetColorClassColor(1)));
  EXPECT_EQ(picture.At(r1.left + 30, r1.bottom - 9), Rgb(0x31310031u));

  // Upload bar: a full green bar in the top-right corner of the sent item only.
  EXPECT_EQ(picture.At(r2.right - 14, r2.top + 12), 0x00FF00u);
  EXPECT_NE(picture.At(r1.right - 14, r1.top + 12), 0x00FF00u);
}

// A JPEG that holds metadata and no picture shows the card of a file without one, in
// grey with its words, never something that looks like a photo; the photo beside it
// shows its picture.
// Red names only the files that could not be read: while the cells load, every
// name shows in the sheet's text colour; once loaded, the raw the program cannot
// read is named in red and the photo beside it is not.
TEST_F(ContactSheetCellsTest, OnlyAFileThatCouldNotBeReadIsNamedInRed) {
  if (!CopyFiles({{"jpeg/exif/Canon_EOS_350D.jpg", "a.jpg"}, {"testdata2/damaged/raf_header_only.raf", "b.raf"}},
                 "namesred"))
    SK_MISSING_TESTDATA();
  // The cache's workers wait, so both cells are still loading when first drawn.
  sktest::CacheWorkersPause workers;
  Bind(folder);
  ASSERT_EQ(sheet->GetNumItems(), 2u);
  auto redInNames = [&](Picture& picture, uint32_t v) {
    const _UnsRect r = sheet->Rect(v);
    const int h = r.bottom - r.top;
    // The strip under the thumbnail, where the name stands.
    return picture.Count(r.left, r.bottom - h / 4, r.right - r.left, h / 4,
                         [](int red, int green, int blue) { return red > 200 && green < 90 && blue < 90; });
  };
  int loadingCells = 0;
  {
    Picture loading;
    DrawAll(loading);
    for (uint32_t v = 0; v < 2; ++v) {
      SCOPED_TRACE(doc->ItemName(sheet->VisibleCellToDocumentCell(v)));
      Picture scratch;
      std::lock_guard<std::recursive_mutex> lock(SKCache::GetCache()->GetMutex());
      EXPECT_TRUE(sheet->DrawCell(scratch.cr, v));
      EXPECT_FALSE(sheet->LastCellFailed());
      ++loadingCells;
      EXPECT_EQ(redInNames(loading, v), 0) << "a cell that is loading is not named in red";
    }
  }
  EXPECT_EQ(loadingCells, 2);
  workers.Resume();
  // Loaded: the photo's final thumbnail, the raw's failed read.
  for (uint32_t cell : doc->GetDocumentIDs()) {
    SKImageInfoPtr info;
    doc->ItemImageInfoPtr(cell, info, &KIVPrefs::GetGlobalKIVPrefs());
  }
  const uint32_t rawCell = doc->ItemName(sheet->VisibleCellToDocumentCell(0)) == "b.raf" ? 0 : 1;
  auto loaded = [&] {
    SKCache::GetCache()->QueryNeededItems();
    Picture scratch;
    std::lock_guard<std::recursive_mutex> lock(SKCache::GetCache()->GetMutex());
    const bool photoPending = sheet->DrawCell(scratch.cr, 1 - rawCell);
    sheet->DrawCell(scratch.cr, rawCell);
    return !photoPending && sheet->LastCellFailed();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!loaded() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(loaded());
  Picture picture;
  DrawAll(picture);
  for (uint32_t v = 0; v < 2; ++v) {
    const std::string name = doc->ItemName(sheet->VisibleCellToDocumentCell(v));
    SCOPED_TRACE(name);
    if (name == "b.raf") EXPECT_GT(redInNames(picture, v), 10) << "the file that could not be read is named in red";
    else EXPECT_EQ(redInNames(picture, v), 0);
  }
}

TEST_F(ContactSheetCellsTest, AJPEGWithoutAPictureShowsACardSayingSo) {
  if (!CopyPhotos({"Canon_EOS_350D.jpg"}, {"a.jpg"}, "frameless")) SK_MISSING_TESTDATA();
  std::filesystem::copy_file(sktest::FixturePath("jpeg/metadata-only.jpg"), folder + "b.jpg");
  Bind(folder);
  ASSERT_EQ(sheet->GetNumItems(), 2u);
  ASSERT_TRUE(LoadAll());
  Picture picture;
  DrawAll(picture);
  for (uint32_t v = 0; v < 2; ++v) {
    const std::string name = doc->ItemName(sheet->VisibleCellToDocumentCell(v));
    SCOPED_TRACE(name);
    const _UnsRect r = sheet->Rect(v);
    // The thumbnail's middle band, and the lower part of the thumbnail where the card's
    // words stand (above the name).
    const int x = r.left + 30, w = r.right - r.left - 60, mid = (r.top + r.bottom) / 2, h = r.bottom - r.top;
    const int coloured = picture.Count(x, mid - 20, w, 40, [](int red, int green, int blue) {
      return std::max({red, green, blue}) - std::min({red, green, blue}) > 24;
    });
    const int white = picture.Count(x, mid, w, h * 72 / 100 - h / 2,
                                    [](int red, int green, int blue) { return red > 150 && green > 150 && blue > 150; });
    if (name == "b.jpg") {
      EXPECT_EQ(coloured, 0) << "the card of a file without a picture is grey";
      EXPECT_GT(white, 20) << "the card says the file has no image";
    } else {
      EXPECT_GT(coloured, 100) << "the photo shows its picture";
    }
  }
}

TEST_F(ContactSheetCellsTest, NarrowCellsDropColourClassAndHoverButtonsReturnAfterRedraw) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  CPreferences::GetPreferences()->SetInt("ContactSheetThumbSize", 96);
  Bind(folder);
  ASSERT_TRUE(LoadAll());
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  doc->SetItemColorClass(sheet->VisibleCellToDocumentCell(0), 1, prefs);
  doc->SetItemTag(sheet->VisibleCellToDocumentCell(1), true, prefs);
  ASSERT_TRUE(WaitForSort());
  {
    Picture picture;
    DrawAll(picture);
    const _UnsRect r0 = sheet->Rect(0), r1 = sheet->Rect(1);
    if (getenv("SK_DUMP")) cairo_surface_write_to_png(picture.surface, "/tmp/hcells/narrow.png");
    ASSERT_LT(r0.right - r0.left, 128u);
    EXPECT_NE(picture.At(r0.left + 30, r0.bottom - 9), Rgb(GetColorClassColor(1)));
    // The tag box stays.
    EXPECT_GT(picture.Count(r1.right - 20, r1.bottom - 16, 14, 14,
                            [](int r, int g, int b) { return g > 100 && r < 60 && b < 60; }),
              5);
    // Without hover buttons the thumbnail's top-left corner is picture, not a button.
    sheet->LastCellOver() = 0;
    Picture withButtons;
    DrawAll(withButtons);
    int differing = 0;
    for (int y = r0.top + 3; y < int(r0.top) + 23; ++y)
      for (int x = r0.left + 3; x < int(r0.left) + 23; ++x) differing += picture.At(x, y) != withButtons.At(x, y);
    EXPECT_GT(differing, 20);
  }
}

TEST_F(ContactSheetCellsTest, WholeViewMessagesForEmptySheetSearchAndDelete) {
  auto textPixels = [](Picture& p) {
    return p.Count(kWidth / 4, kHeight / 2 - 40, kWidth / 2, 80, [](int r, int g, int b) {
      return r > 0x60 && g > 0x60 && b > 0x60;
    });
  };
  // A new sheet without folders shows the instructions in the middle.
  Bind("");
  Picture empty;
  DrawAll(empty);
  EXPECT_GT(textPixels(empty), 50);
  EXPECT_EQ(empty.At(5, 5), Rgb(0x34340034u));

  // A sheet on an empty folder: plain background, then the search message while it runs.
  const std::string emptyFolder = sktest::MakeTempDir("nothing") + "/";
  Bind(emptyFolder);
  ASSERT_EQ(sheet->GetNumItems(), 0u);
  Picture idle;
  DrawAll(idle);
  EXPECT_EQ(textPixels(idle), 0);
  sheet->SearchDidStart();
  Picture searching;
  DrawAll(searching);
  EXPECT_GT(textPixels(searching), 50);
  sheet->SearchDidFinish();

  // Deleting marked items replaces the grid with its message; other busy states draw nothing.
  sheet->SetModalOperationInProgress(kContactSheetBusyDeletingMarked);
  Picture deleting;
  DrawAll(deleting);
  EXPECT_GT(textPixels(deleting), 50);
  sheet->SetModalOperationInProgress(kContactSheetBusySorting);
  Picture untouched;
  cairo_set_source_rgb(untouched.cr, 1, 0, 0);
  cairo_paint(untouched.cr);
  DrawAll(untouched);
  EXPECT_EQ(untouched.At(kWidth / 2, kHeight / 2), 0xFF0000u);
  sheet->SetModalOperationInProgress(0);
}

}  // namespace
