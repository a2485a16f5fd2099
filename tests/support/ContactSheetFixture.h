// The fixture the contact-sheet GUI tests share: one document over copies of real
// photos and one sheet showing it. `Sheet` is the view class under test (often a
// subclass that opens protected state to the test).
#pragma once

#include <gtest/gtest.h>

#include <boost/signals2/connection.hpp>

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
#include "Document/CSKDocCacheOneDocument.h"
#include "KIV/KIV.h"
#include "Settings/SettingsStore.h"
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
    connection.disconnect();
    sheet.reset();
    documents.doc = nullptr;
    doc.reset();
    SKCacheSetDocuments(nullptr);
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // The cache's pump loads this test's document; without it the pump sees none.
  void FeedTheCache() { SKCacheSetDocuments(&documents); }

  // Copies files of the test data (paths relative to it) into a new folder under the
  // names paired with them; false when the test data is missing.
  bool CopyFiles(const std::vector<std::pair<std::string, std::string>>& files,
                 const std::string& folderName = "sheet") {
    folder = MakeTempDir(folderName) + "/";
    for (const auto& [from, to] : files) {
      const std::string path = TestDataPath(from);
      if (path.empty() || !std::filesystem::exists(path)) return false;
      std::filesystem::copy_file(path, folder + to);
    }
    return true;
  }
  // Copies camera files of the test data (relative to jpeg/exif) into a new folder,
  // under `names` when given; false when the test data is missing.
  bool CopyPhotos(const std::vector<std::string>& sources, const std::vector<std::string>& names = {},
                  const std::string& folderName = "sheet") {
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < sources.size(); ++i)
      files.emplace_back("jpeg/exif/" + sources[i], i < names.size() ? names[i] : sources[i]);
    return CopyFiles(files, folderName);
  }
  // A.jpg and B.jpg, and a raw file with its JPEG (C.CR2 and C.JPG, one item).
  bool CopyPhotosWithRawPair(const std::string& folderName) {
    return CopyFiles({{"jpeg/exif/Apple_iPhone_6.jpg", "A.jpg"},
                      {"jpeg/exif/Canon_EOS_1000D.jpg", "B.jpg"},
                      {"raw/canon/Canon_EOS_350D_stub.cr2", "C.CR2"},
                      {"jpeg/exif/Canon_EOS_350D.jpg", "C.JPG"}},
                     folderName);
  }
  // A new sheet of that frame (three cells wide by default) on a new document of
  // `path` (of no folder when empty); its first sort is still to run.
  void Open(const std::string& path, int width = 3 * 204 + 10, int height = 700) {
    sheet.reset();  // the view goes before the document it shows
    documents.doc = nullptr;
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!path.empty()) {
      ASSERT_TRUE(doc->SetDocumentPath(path));
    }
    documents.doc = doc.get();
    sheet = std::make_unique<Sheet>();
    sheet->SetFrameSize(width, height);
    sheet->SetDocument(doc.get());
  }
  // Opens the folder in a sheet `columns` cells wide and waits for its first sort.
  void Bind(uint32_t expectedItems, int columns = 3, int height = 700) {
    Open(folder, columns * 204 + 10, height);
    ASSERT_TRUE(WaitForSort());
    ASSERT_EQ(sheet->GetNumItems(), expectedItems);
  }
  // The rebuild runs on the sort timer: runs the main loop until it has ended; false after 20 s.
  bool WaitForSort() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sheet->IsBusy()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      PumpEvents(10);
    }
    return true;
  }
  // From now on selectionSignals counts the sheet's selection changes.
  void CountSelectionSignals() {
    selectionSignals = 0;
    connection = sheet->Grid().SelectionDidChangeSignal()->connect([this] { ++selectionSignals; });
  }
  uint32_t Cell(uint32_t visible) { return sheet->VisibleCellToDocumentCell(visible); }
  // The visible cell of the item of that name; kNoCell when none.
  uint32_t VisibleNamed(const std::string& name) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
      if (doc->ItemName(Cell(v)) == name) return v;
    return kNoCell;
  }
  // Exactly these visible cells selected.
  void Select(std::initializer_list<uint32_t> visibles) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) doc->SetItemSelection(Cell(v), 0);
    for (uint32_t v : visibles) doc->SetItemSelection(Cell(v), 1);
    sheet->SetNumItemsSelected(sheet->Grid().CalcNumItemsSelected());
  }
  // A point on the thumbnail of visible cell v, in view coordinates.
  std::pair<double, double> CellCentre(uint32_t v) {
    _UnsRect r;
    sheet->DrawingRectForCell(&r, v);
    return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0 + 10};
  }
  // A tag of a file in the folder as exiftool reads it, without the line end.
  std::string Exif(const std::string& tag, const std::string& file) {
    std::string out = sktest::Run({"exiftool", "-s3", "-" + tag, folder + file}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  ContactSheetDispatchingHost host;
  CSKDocCacheOneDocument documents;
  std::string folder;
  std::unique_ptr<CSKDoc> doc;
  std::unique_ptr<Sheet> sheet;
  int selectionSignals = 0;
  boost::signals2::scoped_connection connection;
};

}  // namespace sktest
