// The in-cell controls of a contact sheet over a real folder (tag box, stars) and
// the inline rename of a raw+JPEG pair, with its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Foundation/AfxMessageBoxSeam.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/RecordingAlerts.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// TestTagBox takes a point but no cell and relies on m_cellOver, so the tests set the hovered cell
// here instead of sending pointer motion.
class InCellSheet : public CContactSheetView {
 public:
  void SetCellOver(uint32_t v) { m_cellOver = v; }
};

using sktest::RecordingAlerts;

namespace fs = std::filesystem;

class ContactSheetInCellTest : public sktest::ContactSheetFixture<InCellSheet> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    FeedTheCache();
    // Message boxes now land in alerts.texts, which the rename test reads to check the wording of
    // each refusal.
    sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  }
  void TearDown() override {
    // The service points at a member of this fixture, so it is cleared before the fixture is
    // destroyed; otherwise a later message box would go through a dangling pointer.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    ContactSheetFixture::TearDown();
  }
  bool MakeFolder() { return CopyPhotosWithRawPair("incell"); }
  // This hides the base Bind and its count. A test whose folder does not give three cells must
  // call ContactSheetFixture::Bind by its qualified name, as the colon test does with 1.
  void Bind() { ContactSheetFixture::Bind(3); }

  RecordingAlerts alerts;
};

TEST_F(ContactSheetInCellTest, TagBoxClickTogglesTheTag) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  const uint32_t v = VisibleNamed("A.jpg");
  ASSERT_NE(v, kNoCell);
  // The sheet's calls take the visible index v, while the document's calls take d; the two can
  // differ once the sheet is sorted or filtered.
  const uint32_t d = sheet->VisibleCellToDocumentCell(v);
  _UnsRect r;
  sheet->DrawingRectForCell(&r, v);
  GdkPixbuf* box = CContactSheetView::ClassImage("TagUnchecked.tif");
  const uint32_t w = box ? gdk_pixbuf_get_width(box) : 0, h = box ? gdk_pixbuf_get_height(box) : 0;
  // The centre of the tag box, which sits 6 pixels from the cell's right edge and 2 from its
  // bottom. With a 16 by 16 image and right and bottom at 200, the point is (186, 190).
  const _UnsPoint inBox{r.right - 6 - w / 2, r.bottom - 2 - h / 2};
  const _UnsPoint outside{r.left + 2, r.top + 2};
  // With no hovered cell even a point inside the box must miss.
  sheet->SetCellOver(kNoCell);
  EXPECT_FALSE(sheet->TestTagBox(inBox));
  sheet->SetCellOver(v);
  EXPECT_TRUE(sheet->TestTagBox(inBox));
  EXPECT_FALSE(sheet->TestTagBox(outside));

  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  ASSERT_FALSE(doc->ItemTag(d, prefs));
  sheet->TagBoxClickedAtCell(v);
  EXPECT_TRUE(doc->ItemTag(d, prefs));
  sheet->TagBoxClickedAtCell(v);
  EXPECT_FALSE(doc->ItemTag(d, prefs));
}

TEST_F(ContactSheetInCellTest, ThirdStarRatesThreeAndReleaseWritesTheFile) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  GdkPixbuf* star = CContactSheetView::ClassImage("OneStar.tif");
  ASSERT_NE(star, nullptr) << "the star image is not among the program's images";
  const uint32_t v = VisibleNamed("A.jpg");
  ASSERT_NE(v, kNoCell);
  const uint32_t d = sheet->VisibleCellToDocumentCell(v);
  _UnsRect r;
  sheet->DrawingRectForCell(&r, v);
  ASSERT_GE(r.right - r.left, 128u);
  const double s = gdk_pixbuf_get_width(star);
  // Left edge of a strip of five stars centred in the cell, rounded down to a whole pixel. With a
  // cell from 0 to 200 and a star 17 wide, 100 - 42.5 gives 57; the third star then spans 91 to
  // 108 and the point below falls at 99, in its middle.
  const double x0 = std::trunc(r.left + (r.right - r.left) * 0.5 - 2.5 * s);
  const _UnsPoint third{static_cast<uint32_t>(x0 + 2.5 * s), r.bottom - 9};
  const _UnsPoint leftOfStrip{static_cast<uint32_t>(x0 - s / 2), r.bottom - 9};
  sheet->SetCellOver(v);
  // Starting from 9 shows that a miss also writes the value, as -1. A point just left of the strip
  // is a hit instead, with value 0, which is how a rating is cleared.
  int16_t value = 9;
  EXPECT_FALSE(sheet->TestRatingArea(third, kNoCell, &value, false));
  EXPECT_EQ(value, -1);
  ASSERT_TRUE(sheet->TestRatingArea(third, v, &value, false));
  EXPECT_EQ(value, 3);
  ASSERT_TRUE(sheet->TestRatingArea(leftOfStrip, v, &value, false));
  EXPECT_EQ(value, 0);
  // Relaxed, only the horizontal position counts.
  EXPECT_TRUE(sheet->TestRatingArea(_UnsPoint{third.x, 0}, v, &value, true));

  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // ItemRating reads the document and Exif reads A.jpg itself, so the press and the release are
  // each checked in both places.
  sheet->ClickOnRatingsAtCell(v, third);
  EXPECT_EQ(doc->ItemRating(d, prefs), 3);
  EXPECT_NE(Exif("XMP:Rating", "A.jpg"), "3");  // not written while the mouse is held
  sheet->RatingReleasedAtCell(v, third);
  EXPECT_EQ(doc->ItemRating(d, prefs), 3);
  EXPECT_EQ(Exif("XMP:Rating", "A.jpg"), "3");
}

TEST_F(ContactSheetInCellTest, RenameMovesThePairAndRefusesBadNames) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  // The pair fills one cell, which may be listed under either the raw or the JPEG name.
  const uint32_t v = VisibleNamed("C.CR2") != kNoCell ? VisibleNamed("C.CR2") : VisibleNamed("C.JPG");
  ASSERT_NE(v, kNoCell);
  const uint32_t d = sheet->VisibleCellToDocumentCell(v);
  ASSERT_TRUE(doc->ItemHasCompanion(d));

  sheet->RenameVisibleCell(v);
  ASSERT_EQ(sheet->RenameDocumentCell(), d);
  EXPECT_TRUE(sheet->ModalOperationInProgress() & kContactSheetBusyRenaming);
  EXPECT_EQ(sheet->RenameTextField()->get_text(), "C");
  // The field refuses a typed or pasted text holding "/" or ":" whole, with a beep.
  InlineRenameTextField& field = *sheet->RenameTextField();
  int beeps = 0;
  // The beeper captures a local by reference. Keep only EXPECT checks until it is reset, because a
  // failing ASSERT would return early and leave it pointing at a dead counter.
  SKSetBeeper([&] { ++beeps; });
  for (const char* refused : {"/", ":", "Be/ach", "x:y"}) {
    // Inserting after the "C" tells a whole refusal from a filtered one: dropping just the slash
    // from "Be/ach" would leave "CBeach".
    int position = 1;
    field.insert_text(refused, -1, position);
    EXPECT_EQ(field.get_text(), "C") << refused;
  }
  EXPECT_EQ(beeps, 4);
  field.delete_text(0, -1);
  int position = 0;
  field.insert_text("Beach", -1, position);
  EXPECT_EQ(field.get_text(), "Beach");
  EXPECT_EQ(beeps, 4);
  SKSetBeeper(nullptr);
  // Ending with 16 carries the rename out; the last step of this test ends with 0 and the name
  // stays.
  sheet->ControlTextDidEndEditing(16);
  EXPECT_EQ(sheet->RenameDocumentCell(), kNoCell);
  EXPECT_FALSE(sheet->ModalOperationInProgress() & kContactSheetBusyRenaming);
  EXPECT_TRUE(fs::exists(folder + "Beach.cr2") || fs::exists(folder + "Beach.CR2"));
  EXPECT_TRUE(fs::exists(folder + "Beach.jpg") || fs::exists(folder + "Beach.JPG"));
  EXPECT_FALSE(fs::exists(folder + "C.CR2"));
  EXPECT_FALSE(fs::exists(folder + "C.JPG"));
  ASSERT_TRUE(WaitForSort());

  // An existing name is refused and both files stay whole under their names.
  const std::string jpegName = fs::exists(folder + "Beach.JPG") ? "Beach.JPG" : "Beach.jpg";
  // Contents are compared as well as names, since an overwritten file would still exist under its
  // name.
  const std::string before = sktest::ReadFile(folder + "A.jpg");
  const std::string taken = sktest::ReadFile(folder + jpegName);
  const uint32_t a = VisibleNamed("A.jpg");
  ASSERT_NE(a, kNoCell);
  sheet->RenameVisibleCell(a);
  sheet->RenameTextField()->set_text("Beach");
  sheet->ControlTextDidEndEditing(16);
  ASSERT_TRUE(WaitForSort());
  // The library gives the restored name the extension case of the preference.
  const std::string aName = fs::exists(folder + "A.jpg") ? "A.jpg" : "A.JPG";
  EXPECT_EQ(sktest::ReadFile(folder + aName), before);
  ASSERT_NE(VisibleNamed(aName), kNoCell);
  EXPECT_EQ(sktest::ReadFile(folder + jpegName), taken);

  // A leading full stop and an empty name are refused with their messages.
  const struct {
    const char* typed;
    const char* message;
  } refusals[] = {{".hidden", "Error: Filenames cannot begin with a period ( . ) or they will be hidden."},
                  {"", "Error: Filenames cannot be zero length."}};
  for (const auto& c : refusals) {
    // Cleared each round, so a size of 1 means exactly one message for this name.
    alerts.texts.clear();
    sheet->RenameVisibleCell(VisibleNamed(aName));
    sheet->RenameTextField()->set_text(c.typed);
    sheet->ControlTextDidEndEditing(16);
    ASSERT_EQ(alerts.texts.size(), 1u) << c.typed;
    EXPECT_EQ(alerts.texts[0], c.message);
    EXPECT_EQ(sheet->RenameDocumentCell(), kNoCell);
    EXPECT_TRUE(fs::exists(folder + aName));
  }

  // Any other end of editing leaves the name.
  sheet->RenameVisibleCell(VisibleNamed(aName));
  sheet->RenameTextField()->set_text("Elsewhere");
  sheet->ControlTextDidEndEditing(0);
  EXPECT_TRUE(fs::exists(folder + aName));
  ASSERT_TRUE(WaitForSort());
  EXPECT_FALSE(sheet->IsBusy());
}

// A name on disk may hold ":" (only typing may not add one): the field shows it
// whole; Escape ends the rename through the field's delegate and renames nothing.
TEST_F(ContactSheetInCellTest, ANameHoldingAColonShowsWholeAndEscapeLeavesIt) {
  if (!CopyFiles({{"jpeg/exif/Apple_iPhone_6.jpg", "Ti:me.jpg"}}, "colon")) SK_MISSING_TESTDATA();
  ContactSheetFixture::Bind(1);
  const uint32_t v = VisibleNamed("Ti:me.jpg");
  ASSERT_NE(v, kNoCell);
  Gtk::Window window;
  window.add(*sheet);
  window.show_all();
  // The window has to be shown and its events handled before the rename field can take the focus.
  sktest::PumpEvents(50);
  sheet->RenameVisibleCell(v);
  ASSERT_NE(sheet->RenameDocumentCell(), kNoCell);
  EXPECT_EQ(sheet->RenameTextField()->get_text(), "Ti:me");
  // The shown name is no step to undo.
  EXPECT_FALSE(sheet->RenameTextField()->UndoManager().CanUndo());
  // The key is sent to the window, which passes it to the focused widget, so without focus Escape
  // would not reach the field.
  ASSERT_TRUE(sheet->RenameTextField()->is_focus());
  sktest::PressKey(window, GDK_KEY_Escape);
  EXPECT_EQ(sheet->RenameDocumentCell(), kNoCell);
  EXPECT_FALSE(sheet->RenameTextField()->get_visible());
  // Detaches the fixture's sheet before the local window is destroyed, as the checks below and the
  // teardown still use it.
  window.remove();
  ASSERT_TRUE(WaitForSort());
  EXPECT_TRUE(fs::exists(folder + "Ti:me.jpg"));
  EXPECT_EQ(VisibleNamed("Ti:me.jpg"), v);
}

}  // namespace
