// The fixture the contact-sheet GUI tests share: one document over copies of real
// photos and one sheet showing it. `Sheet` is the view class under test (often a
// subclass that opens protected state to the test).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace sktest {

template <class Sheet = CContactSheetView>
class ContactSheetFixture : public ::testing::Test, public GtkReady {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
  }
  void TearDown() override {
    sheet.reset();
    doc.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }

  // Copies camera files of the test data (relative to jpeg/exif) into a new folder,
  // under `names` when given; false when the test data is missing.
  bool CopyPhotos(const std::vector<std::string>& sources, const std::vector<std::string>& names = {},
                  const std::string& folderName = "sheet") {
    folder = MakeTempDir(folderName) + "/";
    for (size_t i = 0; i < sources.size(); ++i) {
      const std::string from = TestDataPath("jpeg/exif/" + sources[i]);
      if (from.empty() || !std::filesystem::exists(from)) return false;
      std::filesystem::copy_file(from, folder + (i < names.size() ? names[i] : sources[i]));
    }
    return true;
  }
  // Opens the folder in a sheet `columns` cells wide and waits for its first sort.
  void Bind(uint32_t expectedItems, int columns = 3) {
    doc = std::make_unique<CSKDoc>();
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    sheet = std::make_unique<Sheet>();
    sheet->SetFrameSize(columns * 204 + 10, 700);
    sheet->SetDocument(doc.get());
    ASSERT_TRUE(WaitForSort());
    ASSERT_EQ(sheet->GetNumItems(), expectedItems);
  }
  bool WaitForSort() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sheet->IsBusy()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      PumpEvents(10);
    }
    return true;
  }
  uint32_t Cell(uint32_t visible) { return sheet->VisibleCellToDocumentCell(visible); }
  // Exactly these visible cells selected.
  void Select(std::initializer_list<uint32_t> visibles) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) doc->SetItemSelection(Cell(v), 0);
    for (uint32_t v : visibles) doc->SetItemSelection(Cell(v), 1);
    sheet->SetNumItemsSelected(sheet->CalcNumItemsSelected());
  }
  // A point on the thumbnail of visible cell v, in view coordinates.
  std::pair<double, double> CellCentre(uint32_t v) {
    _UnsRect r;
    sheet->DrawingRectForCell(&r, v);
    return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0 + 10};
  }

  ContactSheetDispatchingHost host;
  std::string folder;
  std::unique_ptr<CSKDoc> doc;
  std::unique_ptr<Sheet> sheet;
};

}  // namespace sktest
