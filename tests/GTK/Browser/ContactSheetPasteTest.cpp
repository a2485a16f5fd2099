#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Browser/ContactSheetViewBridges.h"
#include "Browser/PasteWorkers.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/KIVDefaults.h"
#include "KIV/KIV.h"
#include "KIV/KIVPrefs.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class YesAlerts : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    texts.push_back(text);
    return flags == 4 ? 6 : 1;
  }
  int DoModal(CDialog&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> texts;
};

int FieldPosition(IPTCFieldID id) {
  for (int i = 0; i < kIPTCFieldCount; ++i)
    if (IPTCFieldTable[i] == id) return i;
  return -1;
}

class ContactSheetPasteTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    SetAfxMessageBoxSeam(&alerts);
  }
  void TearDown() override {
    SetAfxMessageBoxSeam(nullptr);
    sheet.reset();
    doc.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  bool MakeFolder() {
    const char* sources[] = {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Casio_EX-Z3.jpg"};
    folder = sktest::MakeTempDir("paste") + "/";
    for (int i = 0; i < 3; ++i) {
      const std::string from = sktest::TestDataPath(std::string("jpeg/exif/") + sources[i]);
      if (from.empty() || !std::filesystem::exists(from)) return false;
      std::filesystem::copy_file(from, folder + "photo" + std::to_string(i) + ".jpg");
    }
    return true;
  }
  void Bind() {
    doc = std::make_unique<CSKDoc>();
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    sheet = std::make_unique<CContactSheetView>();
    sheet->SetFrameSize(3 * 204 + 10, 700);
    sheet->SetDocument(doc.get());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sheet->IsBusy() && std::chrono::steady_clock::now() < deadline) sktest::PumpEvents(10);
    ASSERT_FALSE(sheet->IsBusy());
    ASSERT_EQ(sheet->GetNumItems(), 3u);
  }
  uint32_t Cell(uint32_t visible) { return sheet->VisibleCellToDocumentCell(visible); }
  std::string PathOf(uint32_t visible) { return folder + "photo" + std::to_string(visible) + ".jpg"; }
  void Select(std::initializer_list<uint32_t> visibles) {
    for (uint32_t v = 0; v < 3; ++v) doc->SetItemSelection(Cell(v), 0);
    for (uint32_t v : visibles) doc->SetItemSelection(Cell(v), 1);
    sheet->SetNumItemsSelected(sheet->CalcNumItemsSelected());
  }
  std::string Exif(const std::string& tag, uint32_t visible) {
    doc->FlushIPTCRecords();
    sktest::RunResult r = sktest::Run({"exiftool", "-s3", "-" + tag, PathOf(visible)});
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  bool SetCaption(uint32_t visible, const std::string& caption) {
    IPTCRec* rec = IPTCNewRecord();
    bool ok = doc->LoadItemIntoIPTCRec(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    rec->caption = caption;
    ok = ok && doc->SaveItemIPTCRecord(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    IPTCDisposeRecord(&rec);
    return ok;
  }

  ContactSheetDispatchingHost host;
  YesAlerts alerts;
  std::string folder;
  std::unique_ptr<CSKDoc> doc;
  std::unique_ptr<CContactSheetView> sheet;
};


TEST_F(ContactSheetPasteTest, SnapshotCaptionPastesIntoTheSelectedOthers) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  ASSERT_TRUE(SetCaption(0, "Harbour at dawn"));
  const std::string dateBefore = Exif("DateCreated", 1);
  Select({0});
  sheet->TakeIPTCSnapshot();
  ASSERT_TRUE(HaveIPTCSnapshots());
  EXPECT_EQ(sheet->ContextDocumentCell(), kNoCell);

  Select({1, 2});
  sheet->PasteIPTCSnapshot();  // several selected: no question asked
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_FALSE(sheet->IsBusy());
  EXPECT_EQ(Exif("Caption-Abstract", 1), "Harbour at dawn");
  EXPECT_EQ(Exif("Caption-Abstract", 2), "Harbour at dawn");
  // The paste keeps each photo's own creation date.
  const std::string dateAfter = Exif("DateCreated", 1);
  if (!dateBefore.empty()) EXPECT_EQ(dateAfter, dateBefore);
}

TEST_F(ContactSheetPasteTest, ContextPasteIntoTheSelectionAsksFirst) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  ASSERT_TRUE(SetCaption(0, "Asked first"));
  sheet->SetContextDocumentCell(Cell(0));
  sheet->OnContextTakeSnapshot();
  Select({1, 2});
  sheet->SetContextDocumentCell(Cell(1));
  sheet->OnContextPasteSnapshot(0);
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("IPTC Snapshot to all of the selected photos"), std::string::npos);
  EXPECT_EQ(sheet->ContextDocumentCell(), kNoCell);
  EXPECT_EQ(Exif("Caption-Abstract", 2), "Asked first");
}

TEST_F(ContactSheetPasteTest, StationeryAppliesOnlyItsFlaggedFields) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  IPTCRec* pad = IPTCNewRecord();
  pad->caption = "From the pad";
  pad->headline = "Not applied";
  pad->applyFlags[FieldPosition(kIPTCCaption)] = true;
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), pad));
  IPTCDisposeRecord(&pad);

  Select({});
  sheet->SetContextDocumentCell(Cell(2));
  sheet->OnContextApplyIPTCStationery();
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(Exif("Caption-Abstract", 2), "From the pad");
  EXPECT_EQ(Exif("Headline", 2), "");
  EXPECT_EQ(Exif("Caption-Abstract", 1), "");
}

TEST_F(ContactSheetPasteTest, StationeryWithoutAppliedFieldsOnlyShowsTheMessage) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  IPTCRec* pad = IPTCNewRecord();
  pad->caption = "Nothing flagged";
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), pad));
  IPTCDisposeRecord(&pad);
  Select({0, 1});
  sheet->ApplyStationeryToSelectedPhotos();
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("has no fields set to apply.  Please set some \"apply\""), std::string::npos);
  EXPECT_EQ(Exif("Caption-Abstract", 0), "");
}

TEST_F(ContactSheetPasteTest, CopiedCropPastesOnlyOntoItemsThatTakeCrops) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  crop.left = 0.1;
  crop.top = 0.2;
  crop.right = 0.7;
  crop.bottom = 0.9;
  ASSERT_TRUE(SKDoc_SetItemNormalizedCrop(prefs, doc.get(), Cell(0), &crop, true, true));
  sheet->SetContextDocumentCell(Cell(0));
  sheet->OnContextCopyCrop();
  ASSERT_TRUE(HasDefaultNormalizedCrop());
  EXPECT_DOUBLE_EQ(GetDefaultNormalizedCrop().left, 0.1);

  // Copying from an uncropped photo leaves the clipboard as it was.
  sheet->SetContextDocumentCell(Cell(1));
  sheet->OnContextCopyCrop();
  EXPECT_DOUBLE_EQ(GetDefaultNormalizedCrop().right, 0.7);

  // The worker skips an item without the crop capability; a real JPEG has it.
  ASSERT_TRUE(SKDoc_ItemCapabilities(doc.get(), Cell(1)) & kItemCapabilityCrop);
  Select({1, 2});
  sheet->SetContextDocumentCell(Cell(1));
  sheet->OnContextPasteCropSelected();
  EXPECT_FALSE(sheet->IsBusy());
  for (uint32_t v : {1u, 2u}) {
    KIVNormalizedCrop got = KIVNormalizedCrop::Identity();
    ASSERT_TRUE(SKDoc_ItemNormalizedCrop(prefs, doc.get(), Cell(v), &got, true));
    EXPECT_DOUBLE_EQ(got.left, 0.1) << v;
    EXPECT_DOUBLE_EQ(got.bottom, 0.9) << v;
  }
}

TEST_F(ContactSheetPasteTest, WorkerPassesOverCellsWithoutTheCapability) {
  if (!MakeFolder()) GTEST_SKIP() << "camera test files not present";
  Bind();
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  crop.right = 0.5;
  SetDefaultNormalizedCrop(crop);
  // Cell 99 is no item: it answers no capabilities and is skipped.
  std::vector<uint32_t> cells = {99, Cell(2)};
  PasteCropWorker worker(doc.get(), &cells);
  std::string message;
  worker.GetProgressMessage(message);
  EXPECT_EQ(message, "Setting Crop on 0 of 2");
  EXPECT_TRUE(worker.DoWork());
  EXPECT_EQ(worker.GetPercentComplete(), 50);
  EXPECT_TRUE(worker.DoWork());
  EXPECT_TRUE(worker.IsDone());
  EXPECT_TRUE(worker.DoWork());  // past the end: nothing
  KIVNormalizedCrop got = KIVNormalizedCrop::Identity();
  ASSERT_TRUE(SKDoc_ItemNormalizedCrop(&KIVPrefs::GetGlobalKIVPrefs(), doc.get(), Cell(2), &got, true));
  EXPECT_DOUBLE_EQ(got.right, 0.5);
}

}  // namespace
