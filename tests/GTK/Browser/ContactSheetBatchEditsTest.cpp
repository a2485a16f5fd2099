// Batch edits of a contact sheet's selection over a real folder: colour class,
// rating (read back with exiftool) and tag, rotation, deletion to the Trash, and a
// damaged file in the middle of the selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Foundation/DiskUtilsTrash.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Keeps the status texts in the order the sheet sends them, so a case can look back from the end.
class StatusHooks : public ContactSheetViewWindowHooks {
 public:
  void SetStatusText(ContactSheetWindow*, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// The hooks are made before the sheet, which is handed them as its window.
struct StatusHooksHolder {
  StatusHooks hooks;
};

// Base classes are built in the order listed and destroyed in reverse, so the hooks are ready
// before the sheet receives their address and outlive it. As a plain member they would be built
// after the sheet.
class StatusSheet : private StatusHooksHolder, public CContactSheetView {
 public:
  StatusSheet() : CContactSheetView(&this->StatusHooksHolder::hooks) {}
  StatusHooks& Status() { return StatusHooksHolder::hooks; }
};

class ContactSheetBatchEditsTest : public sktest::ContactSheetFixture<StatusSheet> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    // The setting is global, so it is set for each case instead of being taken over from an
    // earlier one.
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    FeedTheCache();
  }
  // Returns false when the photos can't be copied, and the case then stops as lacking test data.
  // Needed before Bind, which expects these four files.
  bool MakeFolder() {
    return CopyPhotos({"Apple_iPhone_6.jpg", "Canon_EOS_1000D.jpg", "Casio_EX-Z3.jpg", "Canon_EOS_350D.jpg"},
                      {"A.jpg", "B.jpg", "C.jpg", "D.jpg"}, "batch");
  }
  void Bind() { ContactSheetFixture::Bind(4); }
  // Goes from the name to the present visible position and on to the document cell. It is looked
  // up afresh on each call, so no position is kept across an edit.
  uint32_t Cell(const std::string& name) { return ContactSheetFixture::Cell(VisibleNamed(name)); }
  // Replaces the selection: every cell is cleared before the named ones are set. The flags go
  // straight to the document, so the sheet is asked to update its status afterwards.
  void Select(std::initializer_list<const char*> names) {
    for (uint32_t cell : doc->GetDocumentIDs()) doc->SetItemSelection(cell, 0);
    for (const char* name : names) doc->SetItemSelection(Cell(name), 1);
    sheet->UpdateStatusSelected();
  }
  // Reads the file itself, whereas ItemRating asks the document; only both together show that the
  // edit was also written out.
  std::string Rating(const std::string& file) { return Exif("XMP:Rating", file); }
  // A batch edit marks both the sheet and the application as busy. Either mark left set would
  // outlast the edit.
  void ExpectBracketClosed() {
    EXPECT_FALSE(sheet->ModalOperationInProgress() & kContactSheetBusyBatchEdit);
    EXPECT_FALSE(AppUtils::IsBusy());
  }
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
};

TEST_F(ContactSheetBatchEditsTest, ColourClassRatingAndTagGoToTheWholeSelection) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  // B.jpg stays out as the control that no edit may touch.
  Select({"A.jpg", "C.jpg", "D.jpg"});
  sheet->Grid().SetSelectionColorClass(3);
  ExpectBracketClosed();
  sheet->Grid().SetSelectionRating(4);
  ExpectBracketClosed();
  sheet->Grid().TagSelected(true);
  ExpectBracketClosed();
  for (const char* name : {"A.jpg", "C.jpg", "D.jpg"}) {
    EXPECT_EQ(doc->ItemColorClass(Cell(name), prefs), 3) << name;
    EXPECT_EQ(doc->ItemRating(Cell(name), prefs), 4) << name;
    EXPECT_TRUE(doc->ItemTag(Cell(name), prefs)) << name;
    EXPECT_EQ(Rating(name), "4") << name;
  }
  EXPECT_EQ(doc->ItemColorClass(Cell("B.jpg"), prefs), 0);
  EXPECT_FALSE(doc->ItemTag(Cell("B.jpg"), prefs));
  // Only a rating of 4 would betray a stray write; whatever the photo came with, or no rating, is
  // accepted.
  EXPECT_NE(Rating("B.jpg"), "4");
  sheet->Grid().TagSelected(false);
  EXPECT_FALSE(doc->ItemTag(Cell("A.jpg"), prefs));

  // Nothing selected: the run goes over an empty list and changes nothing.
  Select({});
  // Differs from the 4 already stored, so a write to A.jpg would show.
  sheet->Grid().SetSelectionRating(1);
  ExpectBracketClosed();
  EXPECT_EQ(doc->ItemRating(Cell("A.jpg"), prefs), 4);
}

TEST_F(ContactSheetBatchEditsTest, RotationTurnsTheSelectedPhotosAndWraps) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  // The photos may start with a rotation of their own, so every check is relative to these values.
  const int16_t a0 = doc->ItemRotation(Cell("A.jpg"), prefs), b0 = doc->ItemRotation(Cell("B.jpg"), prefs);
  const int16_t c0 = doc->ItemRotation(Cell("C.jpg"), prefs);
  Select({"A.jpg", "B.jpg"});
  sheet->DoRotateSelectedPhotosClockwise(true);
  ExpectBracketClosed();
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), (a0 + 1) % 4);
  EXPECT_EQ(doc->ItemRotation(Cell("B.jpg"), prefs), (b0 + 1) % 4);
  EXPECT_EQ(doc->ItemRotation(Cell("C.jpg"), prefs), c0);
  const std::vector<std::string>& texts = sheet->Status().texts;
  // Guards the index below: with fewer than two texts, size() - 2 would wrap around. The count is
  // the last text but one, as another status text follows it.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Rotated 2 of 2");
  // Turned back and forth, the quarter turns wrap both ways.
  for (int i = 0; i < 2; ++i) sheet->DoRotateSelectedPhotosClockwise(false);
  // One turn forward and two back leave a0 - 1, which is a0 + 3 modulo 4: from 0 the steps are 1,
  // 0, 3.
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), (a0 + 3) % 4);
  for (int i = 0; i < 5; ++i) sheet->DoRotateSelectedPhotosClockwise(true);
  // Five more turns make a0 + 8, again a0: from 3 they run 0, 1, 2, 3, 0.
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), a0);
  // The hover button turns only its own photo without Option.
  sheet->RotateCellCW(sheet->DocumentCellToVisibleCell(Cell("C.jpg")));
  EXPECT_EQ(doc->ItemRotation(Cell("C.jpg"), prefs), (c0 + 1) % 4);
  EXPECT_EQ(doc->ItemRotation(Cell("A.jpg"), prefs), a0);
}

TEST_F(ContactSheetBatchEditsTest, DeletingMovesTheMarkedPhotosToTheTrash) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  CPreferences::GetPreferences()->SetBool("NeverWarnWhenDeleting", true);
  DiskUtils::SetMoveDeletedToRecycleBin(true);
  Bind();
  Select({"B.jpg", "C.jpg"});
  // Taken while all four photos are present; after the deletion the selection must land on this
  // same cell, the one following the deleted pair.
  const uint32_t after = Cell("D.jpg");
  sheet->RunDeletePhotos();
  EXPECT_EQ(sheet->DocumentCellForSelection(), after);
  EXPECT_FALSE(sheet->ModalOperationInProgress() & kContactSheetBusyDeletingMarked);
  EXPECT_FALSE(fs::exists(folder + "B.jpg"));
  EXPECT_FALSE(fs::exists(folder + "C.jpg"));
  EXPECT_TRUE(fs::exists(folder + "A.jpg"));
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Building a std::string from a null pointer is undefined, so the case stops here if the
  // variable is unset.
  ASSERT_NE(dataHome, nullptr);
  EXPECT_TRUE(fs::exists(std::string(dataHome) + "/Trash/files/B.jpg"));
  EXPECT_TRUE(fs::exists(std::string(dataHome) + "/Trash/files/C.jpg"));
}

TEST_F(ContactSheetBatchEditsTest, AFailedWriteMidSelectionIsSkippedAndTheOthersStayWhole) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  Select({"A.jpg", "B.jpg", "C.jpg", "D.jpg"});
  // The third file is replaced by a folder, so no write can reach it.
  fs::remove(folder + "C.jpg");
  // Done after binding and selecting, so the sheet still holds a cell for C.jpg and the batch
  // really comes to it.
  fs::create_directory(folder + "C.jpg");
  sheet->Grid().SetSelectionRating(2);
  ExpectBracketClosed();
  EXPECT_FALSE(sheet->IsBusy());
  EXPECT_TRUE(fs::is_directory(folder + "C.jpg"));
  // D.jpg comes after the damaged entry, so its new rating shows that the run went on past the
  // failure.
  for (const char* name : {"A.jpg", "B.jpg", "D.jpg"}) {
    EXPECT_EQ(Rating(name), "2") << name;
    const auto r = sktest::Run({"exiftool", "-validate", "-warning", "-a", folder + name});
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << name;
  }
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) ++files;
  // C.jpg is now a directory and isn't counted, which leaves A, B and D; a leftover temporary
  // would make four.
  EXPECT_EQ(files, 3u);  // no temporary left behind
}

}  // namespace
