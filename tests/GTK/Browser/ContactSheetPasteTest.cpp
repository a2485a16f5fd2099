/*
 * Runs the contact sheet's metadata commands (IPTC snapshot, stationery pad, crop copy and paste)
 * on a three-photo folder and checks what reaches the photos. Each test copies the photos, binds a
 * sheet and drives it through a selection, a context cell or both; one test steps the crop worker
 * by hand. Captions and other tags are read back from the files after the document is flushed,
 * crops through the document. Message boxes go to a recorder, so a test can tell whether a command
 * asked or stayed silent.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Browser/ContactSheetViewBridges.h"
#include "Browser/PasteWorkers.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/KIVDefaults.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace {

// Answers at once and keeps each text, so a command that puts up a message runs to its end without
// a window.
class YesAlerts : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    texts.push_back(text);
    // The whole flags value is compared: 4 answers 6, but 4 combined with another bit, such as 4 |
    // 32 = 36, answers 1.
    return flags == 4 ? 6 : 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> texts;
};

// Apply flags are indexed by a field's place in IPTCFieldTable, not by its id, so the id has to be
// looked up first. An id that is not in the table gives -1.
int FieldPosition(IPTCFieldID id) {
  for (int i = 0; i < kIPTCFieldCount; ++i)
    if (IPTCFieldTable[i] == id) return i;
  return -1;
}

class ContactSheetPasteTest : public sktest::ContactSheetFixture<> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  }
  void TearDown() override {
    // The recorder is a member and dies with the fixture, so the service must stop pointing at it
    // here.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    ContactSheetFixture::TearDown();
  }
  // The new names end in the number of the visible cell that shows them, which is how Exif turns a
  // cell into a file name. Renaming the copies so that they sort differently would make it read
  // the wrong photo.
  bool MakeFolder() {
    return CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Casio_EX-Z3.jpg"},
                      {"photo0.jpg", "photo1.jpg", "photo2.jpg"}, "paste");
  }
  void Bind() { ContactSheetFixture::Bind(3); }
  // A tag of the photo in visible cell v, after the document has written its records.
  std::string Exif(const std::string& tag, uint32_t visible) {
    doc->FlushIPTCRecords();
    return ContactSheetFixture::Exif(tag, "photo" + std::to_string(visible) + ".jpg");
  }
  // Loads the whole record before changing the caption, so the save carries the photo's other
  // fields along. A failed load skips the save through the &&, and the record is disposed of
  // either way.
  bool SetCaption(uint32_t visible, const std::string& caption) {
    IPTCRec* rec = IPTCNewRecord();
    bool ok = doc->LoadItemIntoIPTCRec(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    rec->caption = caption;
    ok = ok && doc->SaveItemIPTCRecord(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    IPTCDisposeRecord(&rec);
    return ok;
  }

  // GoogleTest builds a new fixture object for each test, so the texts start empty every time.
  YesAlerts alerts;
};

TEST_F(ContactSheetPasteTest, SnapshotCaptionPastesIntoTheSelectedOthers) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  ASSERT_TRUE(SetCaption(0, "Harbour at dawn"));
  // Has to be read before the paste, as the baseline for the date check at the end.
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
  // A photo that had no creation date to begin with gives nothing to compare, so the check is left
  // out.
  if (!dateBefore.empty()) {
    EXPECT_EQ(dateAfter, dateBefore);
  }
}

TEST_F(ContactSheetPasteTest, ContextPasteIntoTheSelectionAsksFirst) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  ASSERT_TRUE(SetCaption(0, "Asked first"));
  sheet->SetContextDocumentCell(Cell(0));
  sheet->OnContextTakeSnapshot();
  Select({1, 2});
  sheet->SetContextDocumentCell(Cell(1));
  // Context cell 1 belongs to the selection {1, 2}, so the command covers the whole selection and
  // asks. Checking the caption on cell 2, which was not the context cell, shows that the paste
  // went beyond the clicked photo.
  sheet->OnContextPasteSnapshot(0);
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("IPTC Snapshot to all of the selected photos"), std::string::npos);
  EXPECT_EQ(sheet->ContextDocumentCell(), kNoCell);
  EXPECT_EQ(Exif("Caption-Abstract", 2), "Asked first");
}

TEST_F(ContactSheetPasteTest, StationeryAppliesOnlyItsFlaggedFields) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  IPTCRec* pad = IPTCNewRecord();
  pad->caption = "From the pad";
  pad->headline = "Not applied";
  pad->applyFlags[FieldPosition(kIPTCCaption)] = true;
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), pad));
  IPTCDisposeRecord(&pad);

  // With nothing selected the context cell is the only target: photo 2 gets the caption and photo
  // 1 stays without one.
  Select({});
  sheet->SetContextDocumentCell(Cell(2));
  sheet->OnContextApplyIPTCStationery();
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(Exif("Caption-Abstract", 2), "From the pad");
  // The pad holds a headline but its flag is unset, so the value alone must not be enough to write
  // it.
  EXPECT_EQ(Exif("Headline", 2), "");
  EXPECT_EQ(Exif("Caption-Abstract", 1), "");
}

TEST_F(ContactSheetPasteTest, StationeryWithoutAppliedFieldsOnlyShowsTheMessage) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  IPTCRec* pad = IPTCNewRecord();
  // No apply flag is set here, so the caption must not be used although it has a value.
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
  if (!MakeFolder()) SK_MISSING_TESTDATA();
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
  if (!MakeFolder()) SK_MISSING_TESTDATA();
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
  // One call handles one cell, and a skipped cell still returns true, so a bad cell does not end
  // the run.
  EXPECT_TRUE(worker.DoWork());
  // The skipped cell counts as progress: 1 of 2 cells is 50 percent.
  EXPECT_EQ(worker.GetPercentComplete(), 50);
  EXPECT_TRUE(worker.DoWork());
  EXPECT_TRUE(worker.IsDone());
  EXPECT_TRUE(worker.DoWork());  // past the end: nothing
  KIVNormalizedCrop got = KIVNormalizedCrop::Identity();
  ASSERT_TRUE(SKDoc_ItemNormalizedCrop(&KIVPrefs::GetGlobalKIVPrefs(), doc.get(), Cell(2), &got, true));
  EXPECT_DOUBLE_EQ(got.right, 0.5);
}

}  // namespace
