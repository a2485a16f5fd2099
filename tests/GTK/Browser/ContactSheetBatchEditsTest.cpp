// Batch edits of a contact sheet's selection over a real folder: colour class,
// rating (read back with exiftool) and tag, rotation, deletion to the Trash, and a
// damaged file in the middle of the selection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "Cache/SKCache.h"
#include "Foundation/DiskUtilsTrash.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "KIV/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class OneDocument : public CSKDocCacheDocuments {
 public:
  void GetDocuments(std::vector<CSKDoc*>& out) override {
    out.clear();
    if (doc) out.push_back(doc);
  }
  CSKDoc* doc = nullptr;
};

class StatusHooks : public ContactSheetViewWindowHooks {
 public:
  void SetStatusText(ContactSheetWindow*, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class ContactSheetBatchEditsTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    SKCache::GetCache();
    CSKDocSetHost(&host);
    SKCacheSetDocuments(&documents);
    CContactSheetViewSetWindowHooks(&hooks);
  }
  void TearDown() override {
    CContactSheetViewSetWindowHooks(nullptr);
    sheet.reset();
    doc.reset();
    SKCacheSetDocuments(nullptr);
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  bool MakeFolder(const char* third = "jpeg/exif/Casio_EX-Z3.jpg") {
    folder = sktest::MakeTempDir("batch") + "/";
    const std::pair<const char*, const char*> files[] = {
        {"jpeg/exif/Apple_iPhone_6.jpg", "A.jpg"},
        {"jpeg/exif/Canon_EOS_1000D.jpg", "B.jpg"},
        {third, "C.jpg"},
        {"jpeg/exif/Canon_EOS_350D.jpg", "D.jpg"},
    };
    for (const auto& [from, to] : files) {
      const std::string path = sktest::TestDataPath(from);
      if (path.empty() || !fs::exists(path)) return false;
      fs::copy_file(path, folder + to);
    }
    return true;
  }
  void Bind() {
    doc = std::make_unique<CSKDoc>();
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    documents.doc = doc.get();
    sheet = std::make_unique<CContactSheetView>();
    sheet->SetFrameSize(3 * 204 + 10, 700);
    sheet->SetDocument(doc.get());
    ASSERT_TRUE(WaitForSort());
    ASSERT_EQ(sheet->GetNumItems(), 4u);
  }
  bool WaitForSort() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sheet->IsBusy()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sktest::PumpEvents(10);
    }
    return true;
  }
  uint32_t Cell(const std::string& name) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) {
      const uint32_t d = sheet->VisibleCellToDocumentCell(v);
      if (doc->ItemName(d) == name) return d;
    }
    return kNoCell;
  }
  void Select(std::initializer_list<const char*> names) {
    for (uint32_t cell : doc->GetDocumentIDs()) doc->SetItemSelection(cell, 0);
    for (const char* name : names) doc->SetItemSelection(Cell(name), 1);
    sheet->UpdateStatusSelected();
  }
  std::string Rating(const std::string& file) {
    std::string out = sktest::Run({"exiftool", "-s3", "-XMP:Rating", folder + file}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  void ExpectBracketClosed() {
    EXPECT_FALSE(sheet->ModalOperationInProgress() & kContactSheetBusyBatchEdit);
    EXPECT_FALSE(AppUtils::IsBusy());
  }
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  ContactSheetDispatchingHost host;
  OneDocument documents;
  StatusHooks hooks;
  std::string folder;
  std::unique_ptr<CSKDoc> doc;
  std::unique_ptr<CContactSheetView> sheet;
};

TEST_F(ContactSheetBatchEditsTest, ColourClassRatingAndTagGoToTheWholeSelection) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  Select({"A.jpg", "C.jpg", "D.jpg"});
  sheet->SetSelectionColorClass(3);
  ExpectBracketClosed();
  sheet->SetSelectionRating(4);
  ExpectBracketClosed();
  sheet->DoTagUntagSelectedPhotos(true);
  ExpectBracketClosed();
  for (const char* name : {"A.jpg", "C.jpg", "D.jpg"}) {
    EXPECT_EQ(doc->ItemColorClass(Cell(name), prefs), 3) << name;
    EXPECT_EQ(doc->ItemRating(Cell(name), prefs), 4) << name;
    EXPECT_TRUE(doc->ItemTag(Cell(name), prefs)) << name;
    EXPECT_EQ(Rating(name), "4") << name;
  }
  EXPECT_EQ(doc->ItemColorClass(Cell("B.jpg"), prefs), 0);
  EXPECT_FALSE(doc->ItemTag(Cell("B.jpg"), prefs));
  EXPECT_NE(Rating("B.jpg"), "4");
  sheet->DoTagUntagSelectedPhotos(false);
  EXPECT_FALSE(doc->ItemTag(Cell("A.jpg"), prefs));

  // Nothing selected: the run goes over an empty list and changes nothing.
  Select({});
  sheet->SetSelectionRating(1);
  ExpectBracketClosed();
  EXPECT_EQ(doc->ItemRating(Cell("A.jpg"), prefs), 4);
}

TEST_F(ContactSheetBatchEditsTest, RotationTurnsTheSelectedPhotosAndWraps) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  const int16_t a0 = doc->ItemRotation(Cell("A.jpg"), prefs), b0 = doc->ItemRotation(Cell("B.jpg"), prefs);
  const int16_t c0 = doc->ItemRotation(Cell("C.jpg"), prefs);
  Select({"A.jpg", "B.jpg"});
  sheet->DoRotateSelectedPhotosClockwise(true);
  ExpectBracketClosed();
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), (a0 + 1) % 4);
  EXPECT_EQ(doc->ItemRotation(Cell("B.jpg"), prefs), (b0 + 1) % 4);
  EXPECT_EQ(doc->ItemRotation(Cell("C.jpg"), prefs), c0);
  ASSERT_GE(hooks.texts.size(), 2u);
  EXPECT_EQ(hooks.texts[hooks.texts.size() - 2], "Rotated 2 of 2");
  // Turned back and forth, the quarter turns wrap both ways.
  for (int i = 0; i < 2; ++i) sheet->DoRotateSelectedPhotosClockwise(false);
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), (a0 + 3) % 4);
  for (int i = 0; i < 5; ++i) sheet->DoRotateSelectedPhotosClockwise(true);
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), a0);
  // The hover button turns only its own photo without Option.
  sheet->RotateCellCW(sheet->DocumentCellToVisibleCell(Cell("C.jpg")));
  EXPECT_EQ(doc->ItemRotation(Cell("C.jpg"), prefs), (c0 + 1) % 4);
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), a0);
}

TEST_F(ContactSheetBatchEditsTest, DeletingMovesTheMarkedPhotosToTheTrash) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  CPreferences::GetPreferences()->SetBool("NeverWarnWhenDeleting", true);
  DiskUtils::SetMoveDeletedToRecycleBin(true);
  Bind();
  Select({"B.jpg", "C.jpg"});
  const uint32_t after = Cell("D.jpg");
  sheet->RunDeletePhotos();
  EXPECT_EQ(sheet->DocumentCellForSelection(), after);
  EXPECT_FALSE(sheet->ModalOperationInProgress() & kContactSheetBusyDeletingMarked);
  EXPECT_FALSE(fs::exists(folder + "B.jpg"));
  EXPECT_FALSE(fs::exists(folder + "C.jpg"));
  EXPECT_TRUE(fs::exists(folder + "A.jpg"));
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(dataHome, nullptr);
  EXPECT_TRUE(fs::exists(std::string(dataHome) + "/Trash/files/B.jpg"));
  EXPECT_TRUE(fs::exists(std::string(dataHome) + "/Trash/files/C.jpg"));
}

TEST_F(ContactSheetBatchEditsTest, AFailedWriteMidSelectionIsSkippedAndTheOthersStayWhole) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  Select({"A.jpg", "B.jpg", "C.jpg", "D.jpg"});
  // The third file is replaced by a folder, so no write can reach it.
  fs::remove(folder + "C.jpg");
  fs::create_directory(folder + "C.jpg");
  sheet->SetSelectionRating(2);
  ExpectBracketClosed();
  EXPECT_FALSE(sheet->IsBusy());
  EXPECT_TRUE(fs::is_directory(folder + "C.jpg"));
  for (const char* name : {"A.jpg", "B.jpg", "D.jpg"}) {
    EXPECT_EQ(Rating(name), "2") << name;
    const auto r = sktest::Run({"exiftool", "-validate", "-warning", "-a", folder + name});
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << name;
  }
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 3u);  // no temporary left behind
}

}  // namespace
