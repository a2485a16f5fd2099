// The upload transfer status as the running program uses it: the grid draws each
// cell's upload bar from the status map, the application timer redraws the
// documents whose items changed, and items clear their marks through the cache's
// services.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtils.h"
#include "Records/KIVPrefs.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Upload/FTPTransferInterfaces.h"
#include "tests/support/ContactSheetFixture.h"
#include "Foundation/ScopedProgramService.h"

namespace {

class TestSheet : public CContactSheetView {
 public:
  _UnsRect Rect(uint32_t cell) const {
    _UnsRect r;
    DrawingRectForCell(&r, cell);
    return r;
  }
};

// Records the redraws the timer asks for.
struct RecordingShell : AppShellSeam {
  std::vector<DocumentHandle*> documents;
  std::vector<std::pair<DocumentHandle*, uint32_t>> updates;
  std::vector<DocumentHandle*> GetDocuments() override { return documents; }
  void MessageUpdateItem(DocumentHandle* doc, uint32_t cell, int reason) override {
    if (reason == 2) updates.emplace_back(doc, cell);
  }
};

int64_t gNow = 5000;

class UploadMarksTest : public sktest::ContactSheetFixture<TestSheet> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    FeedTheCache();
    FileTransferQueue::InstallTransferStatus();
    shellScope.emplace(&ProgramServices::shell, &shell);
    AppUtils::SetTimerClock([] { return gNow; });
  }
  void TearDown() override {
    shellScope.reset();
    AppUtils::SetTimerClock(nullptr);
    SKSeams::SetUpload(nullptr);
    FileTransferQueue::SetItemTransferStatusLookup(nullptr);
    CCachedImageSetTransferStatusClearer(nullptr);
    ContactSheetFixture::TearDown();
  }
  // Loads every item's information and final thumbnail (the bar sits on the
  // thumbnail); false after 20 s.
  bool LoadAll() {
    for (uint32_t cell : doc->GetDocumentIDs()) {
      SKImageInfoPtr info;
      doc->ItemImageInfoPtr(cell, info, &KIVPrefs::GetGlobalKIVPrefs());
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* cr = cairo_create(surface);
    bool pending = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pending && std::chrono::steady_clock::now() < deadline) {
      SKCache::GetCache()->QueryNeededItems();
      pending = false;
      {
        std::lock_guard<std::recursive_mutex> lock(SKCache::GetCache()->GetMutex());
        for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) pending |= sheet->DrawCell(cr, v);
      }
      if (pending) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return !pending;
  }
  // The pixel at the upload bar's place in the cell's top-right corner.
  uint32_t BarPixel(uint32_t visible, int fromRight) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3 * 204 + 10, 700);
    cairo_t* cr = cairo_create(surface);
    sheet->DrawRect(cr, SKViewRect{0, 0, 3 * 204 + 10.0, 700.0});
    cairo_surface_flush(surface);
    const _UnsRect r = sheet->Rect(visible);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    const uint32_t pixel =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface))[(r.top + 12) * stride + r.right - fromRight] &
        0xFFFFFF;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixel;
  }
  RecordingShell shell;
  std::optional<ScopedProgramService<AppShellSeam*>> shellScope;
};

TEST_F(UploadMarksTest, SentItemsShowTheirBarUntilCleared) {
  if (!CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"}, {}, "marks"))
    SK_MISSING("camera test files");
  Bind(3u);
  ASSERT_TRUE(LoadAll());
  const uint32_t uid = doc->ItemUniqueID(Cell(2));
  EXPECT_NE(BarPixel(2, 14), 0x00FF00u);

  FileTransferQueue::SetItemTransferStatus(uid, 3, 100.0);
  EXPECT_EQ(FileTransferQueue::GetItemTransferStatus(uid).state, 3);
  EXPECT_EQ(BarPixel(2, 14), 0x00FF00u);
  EXPECT_NE(BarPixel(1, 14), 0x00FF00u);

  // The timer redraws the document that shows the changed item, once.
  shell.documents = {doc.get()};
  AppUtils::ApplicationTimerTick();
  ASSERT_EQ(shell.updates.size(), 1u);
  EXPECT_EQ(shell.updates[0].first, doc.get());
  EXPECT_EQ(shell.updates[0].second, 0xFFFFFFFFu);
  gNow += 2;
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(shell.updates.size(), 1u);

  // The item's own clearing goes through the cache's services.
  CCachedImageGetServices().ClearItemTransferStatus(uid);
  EXPECT_EQ(FileTransferQueue::GetItemTransferStatus(uid).state, 0);
  EXPECT_NE(BarPixel(2, 14), 0x00FF00u);
}

}  // namespace
