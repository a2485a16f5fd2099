/*
 * Runs the IPTC Info dialog without a window: a test writes into the control members, calls the
 * button, combo and timer handlers itself, and then checks the dialog's state and the files on
 * disk. Run opens the dialog on one photo of the sheet, and the navigation handlers move it
 * through the photo list that BeginRun built. Questions are answered from the fixture's queue and
 * held keys come from its key word, so both must be set before the handler that reads them.
 * Written metadata is mostly read back with exiftool, independently of the program's own reader.
 * The last tests cover the launcher, the keywords worker and the encoding conversion dialog.
 */
#include "IPTCDialogs/CIPTCInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "CameraCardVolume.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/ThreadedWorker.h"
#include "IPTCDialogs/IPTCDialogWindowHook.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Browser/ContactSheetCommandServices.h"
#include "IPTCDialogs/IPTCEncodingConversion.h"
#include "IPTCDialogs/KeywordsWorker.h"
#include "IPTCInfoFixture.h"
#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCSnapshots.h"
#include "Metadata/XMPNamespaces.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "SettingsStoreSupport.h"

namespace {


class IPTCInfoTest : public iptctest::SheetFixture, protected sktest::OwnSettings {
 protected:
  // The dialog was given a raw pointer to the document, so it goes first; the base class then
  // destroys the document and shuts the cache down.
  void TearDown() override {
    dialog.reset();
    SheetFixture::TearDown();
  }
  // Opens IPTC Info on photo `start` as a window would.
  bool Run(size_t start, iptctest::Viewer* viewer = nullptr) {
    // A second Run in the same test replaces the dialog, so edits left in the old one are dropped
    // without a question. Settings a test changes beforehand are in place when the new dialog
    // opens.
    dialog = std::make_unique<CIPTCInfo>(SettingsStore::Current());
    // When BeginRun refuses the photo, the dialog is left without OnInitDialog, and the caller
    // must not use its controls.
    if (!dialog->BeginRun(doc.get(), View(), viewer, static_cast<uint32_t>(Cell(start)))) return false;
    dialog->OnInitDialog();
    // No window fires the timer here, so one tick is given by hand; the tick is what brings the
    // button titles in line with the held keys.
    dialog->OnTimer(kIPTCInfoTimerID);
    return true;
  }
  // One digit per button in the order previous, save and previous, save and next, next. "0011"
  // therefore means that the dialog can move forward but not back.
  std::string Buttons() const {
    auto on = [](const CIPTCControl& c) { return c.enabled ? '1' : '0'; };
    return {on(dialog->m_prevButton), on(dialog->m_saveAndPrevButton), on(dialog->m_saveAndNextButton),
            on(dialog->m_nextButton)};
  }
  std::unique_ptr<CIPTCInfo> dialog;
};

// With a.jpg, x.bmp, b.jpg, c.jpg and d.jpg shown, x.bmp is position 1. Selecting {1, 2, 4} and
// starting at 4 gives {2, 4}: the selection counts because it holds the start, and the bitmap
// drops out. Selecting {0, 3} and starting at 2 falls back to the whole sheet without the bitmap,
// {0, 2, 3, 4}.
struct ListCase {
  const char* name;
  std::vector<int> selected;  // indexes into the sheet
  int start;
  std::vector<int> expected;  // the photo list
};

TEST_F(IPTCInfoTest, PhotoListIsTheSelectionOnlyWhenItHoldsTwoOrMoreWithTheStart) {
  Open(4);
  const unsigned long unsupported = AddUnsupported("x.bmp");  // shown, but takes no IPTC
  // The bitmap is placed between photos, so leaving it out shifts the list index against the sheet
  // position of the photos behind it.
  sheet.Show({Cell(0), unsupported, Cell(1), Cell(2), Cell(3)});
  const std::vector<unsigned long> shown = sheet.Cells();
  const ListCase cases[] = {
      {"none selected", {}, 2, {0, 2, 3, 4}},
      {"one selected", {3}, 3, {0, 2, 3, 4}},
      {"two with the start", {0, 3}, 3, {0, 3}},
      {"two without the start", {0, 3}, 2, {0, 2, 3, 4}},
      {"unsupported among them", {1, 2, 4}, 4, {2, 4}},
  };
  for (const ListCase& c : cases) {
    std::vector<unsigned long> selected;
    for (int i : c.selected) selected.push_back(shown[static_cast<size_t>(i)]);
    sheet.Select(selected);
    CIPTCInfo info(SettingsStore::Current());
    // BeginRun alone builds the list and sets the current photo, so the cases need no
    // OnInitDialog.
    ASSERT_TRUE(info.BeginRun(doc.get(), View(), nullptr, static_cast<uint32_t>(shown[c.start]))) << c.name;
    std::vector<uint32_t> expected;
    for (int i : c.expected) expected.push_back(static_cast<uint32_t>(shown[static_cast<size_t>(i)]));
    EXPECT_EQ(info.m_items, expected) << c.name;
    EXPECT_EQ(info.m_currentItem, shown[c.start]) << c.name;
    EXPECT_EQ(info.m_items[info.m_currentIndex], info.m_currentItem) << c.name;
  }
  // A start that cannot take IPTC opens nothing, and nothing runs without a window.
  CIPTCInfo info(SettingsStore::Current());
  EXPECT_FALSE(info.BeginRun(doc.get(), View(), nullptr, static_cast<uint32_t>(unsupported)));
  // The refused cell is still recorded as the current item. The return value, not m_currentItem,
  // tells whether the dialog may be opened.
  EXPECT_EQ(info.m_currentItem, unsupported);
  // Without an installed window the result is 2, the same value the dialog ends with when it is
  // cancelled.
  EXPECT_EQ(info.RunOnSelection(doc.get(), View(), nullptr, static_cast<uint32_t>(Cell(0))), 2);
  CIPTCInfo fresh(SettingsStore::Current());
  EXPECT_EQ(fresh.m_currentItem, 0xFFFFFFFFu);
}

// Walks a list of one and then a list of three, with the viewer's wrap setting off and on.
TEST_F(IPTCInfoTest, ButtonStatesAtTheEndsWithAndWithoutWrap) {
  Open(3);
  iptctest::Viewer viewer;
  sheet.Show({Cell(0)});
  ASSERT_TRUE(Run(0, &viewer));
  EXPECT_EQ(Buttons(), "0000");  // a list of one
  viewer.wrap = true;
  // The wrap setting is changed behind the dialog's back, so the buttons have to be recomputed by
  // hand. A list of one stays "0000" even with wrap, as there is no other photo to go to.
  dialog->UpdateNavigationButtons();
  EXPECT_EQ(Buttons(), "0000");

  sheet.Show({Cell(0), Cell(1), Cell(2)});
  viewer.wrap = false;
  ASSERT_TRUE(Run(0, &viewer));
  EXPECT_EQ(Buttons(), "0011");
  dialog->OnBnClickedIptcNextButton();
  dialog->OnBnClickedIptcNextButton();
  EXPECT_EQ(dialog->m_currentItem, Cell(2));
  EXPECT_EQ(Buttons(), "1100");
  EXPECT_EQ(dialog->GetWindowTitle(), "IPTC Info for c.jpg");
  viewer.wrap = true;
  dialog->UpdateNavigationButtons();
  EXPECT_EQ(Buttons(), "1111");
  dialog->OnBnClickedIptcNextButton();  // wraps to the first
  EXPECT_EQ(dialog->m_currentItem, Cell(0));
  // Moving also tells the viewer which cell to bring into view, here the first one after the wrap.
  EXPECT_EQ(viewer.shown.back(), Cell(0));
  dialog->OnBnClickedIptcPrevButton();
  EXPECT_EQ(dialog->m_currentItem, Cell(2));
}

TEST_F(IPTCInfoTest, SequenceAdvancesOncePerSavedPhotoAndUnchangedPhotosAreNotWritten) {
  Open(3);
  sheet.Select(sheet.Cells());
  ASSERT_TRUE(Run(0));
  // The modification time in nanoseconds is kept because it would also give away a rewrite that
  // left the same bytes.
  const int64_t untouched = MTimeNs(Path(2));
  dialog->m_captionEdit.text = "Info {seqn}";
  dialog->OnBnClickedIptcSaveNextButton();
  EXPECT_EQ(dialog->m_currentItem, Cell(1));
  // The variable is typed again because the dialog now shows the second photo's own caption, not
  // the text entered for the first.
  dialog->m_captionEdit.text = "Info {seqn}";
  dialog->OnBnClickedIptcSaveNextButton();
  dialog->OnBnClickedIptcSaveNextButton();  // no changes: moves without writing
  EXPECT_EQ(dialog->m_currentItem, Cell(2));
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(Exif(0, "IPTC:Caption-Abstract"), "Info 001");
  EXPECT_EQ(Exif(1, "IPTC:Caption-Abstract"), "Info 002");
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "003");
  EXPECT_EQ(MTimeNs(Path(2)), untouched);
}

TEST_F(IPTCInfoTest, ReadOnlyPhotoReportsTheErrorAndSaveAndNextRetries) {
  Open(2);
  sheet.Select(sheet.Cells());
  ASSERT_TRUE(Run(0));
  // The file is locked after the dialog has read it, so the save is the step that fails. The
  // checks up to MakeWritable are EXPECTs: an ASSERT there would leave the test early, and for
  // root the file would keep its immutable attribute.
  if (!MakeReadOnly(Path(0))) SK_SKIP_ENVIRONMENT("cannot make a file read-only for root here");
  const std::string before = sktest::ReadFile(Path(0));
  dialog->m_headlineEdit.text = "Locked";
  dialog->OnBnClickedIptcSaveNextButton();
  EXPECT_TRUE(Asked(kIPTCSaveError));
  EXPECT_EQ(dialog->m_currentItem, Cell(0));
  EXPECT_TRUE(dialog->m_mustSave);
  EXPECT_EQ(sktest::ReadFile(Path(0)), before);
  // OK goes through the same failing save, so it must not close the dialog and lose the edit.
  dialog->OnBnClickedOk();
  EXPECT_FALSE(dialog->m_modal.Ended());
  MakeWritable(Path(0));
  // The headline is not typed again: the retry writes the text that survived the two failed saves.
  dialog->OnBnClickedIptcSaveNextButton();
  EXPECT_EQ(dialog->m_currentItem, Cell(1));
  EXPECT_EQ(Exif(0, "IPTC:Headline"), "Locked");
}

TEST_F(IPTCInfoTest, PhotoOnACameraCardIsRefused) {
  Open(1);
  std::filesystem::create_directory(folder + "DCIM");
  sktest::CameraCard card(folder);
  ASSERT_TRUE(Run(0));
  // The volume source is installed after Run, so the photo opens normally and the save is what
  // meets the card.
  DiskUtils::SetVolumeInfoSource(&card);
  const std::string before = sktest::ReadFile(Path(0));
  dialog->m_headlineEdit.text = "On the card";
  dialog->OnBnClickedOk();
  // The source points at a local object, so it is taken out before the checks and well before that
  // object goes out of scope.
  DiskUtils::SetVolumeInfoSource(nullptr);
  EXPECT_TRUE(Asked(kIPTCSaveError));
  EXPECT_FALSE(dialog->m_modal.Ended());
  EXPECT_EQ(sktest::ReadFile(Path(0)), before);
}

// Covers a date that follows the clock, a switch between date modes, and a photo that has no date
// at all.
TEST_F(IPTCInfoTest, DateModesAndAPhotoWithoutADate) {
  Open(2);
  sheet.Select(sheet.Cells());
  // Mode 1: the date follows "now", so a date-only difference asks nothing.
  GetIPTCXMPGroupSettings().infoDateFormat = 1;
  ASSERT_TRUE(Run(0));
  EXPECT_FALSE(dialog->m_dateControl.enabled);
  EXPECT_FALSE(dialog->HasChanges());
  dialog->OnBnClickedIptcNextButton();
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(dialog->m_currentItem, Cell(1));

  // 0 -> 2 -> 0 restores what was typed.
  GetIPTCXMPGroupSettings().infoDateFormat = 0;
  ASSERT_TRUE(Run(0));
  dialog->m_dateControl.value.year = 2001;
  dialog->m_dateControl.value.month = 2;
  dialog->m_dateControl.value.day = 3;
  dialog->m_timeControl.value.hour = 4;
  // Setting the selection does not run the change handler, so the test calls it as a window would.
  // Mode 2 puts another date in the controls, and going back to mode 0 must bring back 2001, day 3
  // and hour 4 from what the dialog kept.
  dialog->m_dateCombo.SetCurSel(2);
  dialog->OnChangeDateCombo();
  EXPECT_NE(dialog->m_dateControl.value.year, 2001);
  dialog->m_dateCombo.SetCurSel(0);
  dialog->OnChangeDateCombo();
  EXPECT_EQ(dialog->m_dateControl.value.year, 2001);
  EXPECT_EQ(dialog->m_dateControl.value.day, 3);
  EXPECT_EQ(dialog->m_timeControl.value.hour, 4);

  // Neither a capture date nor Date Created: opens unchanged, saves no Date Created.
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-all=", Path(1)}).exitCode, 0);
  // exiftool changed the file outside the program, so the document has to read it again before the
  // dialog opens.
  doc->Rescan(true);
  ASSERT_TRUE(Run(1));
  // A missing date must not count as an edit, even though the date control holds some value.
  EXPECT_FALSE(dialog->HasChanges());
  dialog->m_headlineEdit.text = "Undated";
  dialog->OnBnClickedOk();
  EXPECT_TRUE(dialog->m_modal.Ended());
  EXPECT_EQ(Exif(1, "IPTC:Headline"), "Undated");
  EXPECT_EQ(Exif(1, "IPTC:DateCreated"), "");
}

// A Date Created without a time, as other programs write it in the XMP: an edit
// elsewhere or of the date alone writes no time the user did not give.
TEST_F(IPTCInfoTest, ADateWithoutATimeGetsNoneUnlessTheUserGivesOne) {
  // Each case makes one edit in a newly opened dialog. In the last one the user gives just the
  // hour, 10, and the minutes and seconds are written as 00.
  struct Case {
    const char* name;
    std::function<void(CIPTCInfo&)> edit;
    const char* xmp;  // exiftool's reading of the written XMP date
  } cases[] = {
      {"an edit elsewhere", [](CIPTCInfo& d) { d.m_headlineEdit.text = "Elsewhere"; }, "2009:06:24"},
      {"the day edited", [](CIPTCInfo& d) { d.m_dateControl.value.day = 25; }, "2009:06:25"},
      {"a time given", [](CIPTCInfo& d) { d.m_timeControl.value.hour = 10; }, "2009:06:24 10:00:00"},
  };
  Open(1);
  const std::string original = folder + "original.jpg";
  std::filesystem::copy_file(Path(0), original);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the untouched copy, so a date or time written by the case before
    // cannot carry over.
    std::filesystem::copy_file(original, Path(0), std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-all=", "-XMP-photoshop:DateCreated=2009:06:24",
                           Path(0)})
                  .exitCode,
              0);
    doc->Rescan(true);
    ASSERT_TRUE(Run(0));
    EXPECT_FALSE(dialog->HasChanges());
    c.edit(*dialog);
    dialog->OnBnClickedOk();
    EXPECT_TRUE(dialog->m_modal.Ended());
    EXPECT_EQ(Exif(0, "XMP-photoshop:DateCreated").rfind(c.xmp, 0), 0u) << Exif(0, "XMP-photoshop:DateCreated");
    // An expected value of 10 characters, such as "2009:06:24", is a bare date. It must then match
    // exactly, with no time behind it and no IPTC time either. The 19-character value with a time
    // is checked as a prefix, so something like a zone may follow.
    if (std::string(c.xmp).size() == 10) {
      EXPECT_EQ(Exif(0, "XMP-photoshop:DateCreated"), c.xmp);
      EXPECT_EQ(Exif(0, "IPTC:TimeCreated"), "");
    }
  }
}

// The IPTC Extension and PLUS fields the program does not read, on the IPTC's own
// example photos with more of them added, stay as they were through an edit of the
// location created (whose own identifier, name and position it does not read either).
TEST_F(IPTCInfoTest, AnEditOfTheLocationKeepsTheFieldsItDoesNotRead) {
  Open(1);
  for (const char* example : {"jpeg/iptc/iptc-agency-photographer-example.jpg",
                              "jpeg/iptc/iptc-staff-photographer-example.jpg"}) {
    SCOPED_TRACE(example);
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(example));
    std::filesystem::copy_file(sktest::TestDataPath(example), Path(0), std::filesystem::copy_options::overwrite_existing);
    // The identifier, name and latitude are put into the same structure as the city that is edited
    // below, so rewriting that structure from the known fields alone would lose them. The += adds
    // a further location shown to those the example already has.
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP-iptcExt:LocationCreatedLocationId=id-created",
                           "-XMP-iptcExt:LocationCreatedLocationName=Grounds",
                           "-XMP-iptcExt:LocationCreatedGPSLatitude=38.889",
                           "-XMP-iptcExt:LocationShown+={City=Extra,LocationId=id-extra}",
                           "-XMP-iptcExt:DigitalImageGUID=guid-1", "-XMP-iptcExt:EventId=event-1",
                           "-XMP-iptcExt:ImageRegion={RId=r1,Name=Statue}", "-XMP-iptcExt:Genre={CvTermName=Feature}",
                           Path(0)})
                  .exitCode,
              0);
    // Lists the Extension and PLUS fields as exiftool prints them, without the created city, the
    // one field meant to change. Sorting makes the lists before and after the save comparable.
    auto fields = [&] {
      const std::string out =
          sktest::Run({"exiftool", "-G1", "-a", "-s", "-XMP-iptcExt:all", "-XMP-plus:all", Path(0)}).out;
      std::vector<std::string> lines;
      std::istringstream in(out);
      for (std::string line; std::getline(in, line);)
        if (line.find(" LocationCreatedCity ") == std::string::npos) lines.push_back(line);
      // A structure's members have no order.
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    const std::vector<std::string> before = fields();
    // Guards the comparison at the end: if exiftool returned nothing both times, two empty lists
    // would be equal and the test would pass without checking anything.
    ASSERT_GT(before.size(), 20u);
    doc->Rescan(true);
    ASSERT_TRUE(Run(0));
    dialog->m_locationCityEdit.text = "Georgetown";
    dialog->OnBnClickedOk();
    EXPECT_TRUE(dialog->m_modal.Ended());
    EXPECT_EQ(Exif(0, "XMP-iptcExt:LocationCreatedCity"), "Georgetown");
    EXPECT_EQ(fields(), before);
  }
}

TEST_F(IPTCInfoTest, UnicodeQuestionAndMacRomanText) {
  Open(3);
  sheet.Select(sheet.Cells());
  GetMetadataIOSettings().writeEncoding = "MACROMAN";
  ASSERT_TRUE(Run(0));
  EXPECT_FALSE(dialog->m_outputUnicodeCheckbox.GetCheck());
  // Cancel writes nothing and keeps the photo to be saved.
  const std::string before = sktest::ReadFile(Path(0));
  // Mac Roman has the omega but not the Chinese character, so one character that does not fit is
  // enough to raise the question for the whole text.
  dialog->m_captionEdit.text = "\xCE\xA9\xE6\xBC\xA2";  // "Ω漢"
  boxes.answers = {kIPTCAnswerCancel};
  dialog->OnBnClickedOk();
  EXPECT_TRUE(Asked(kIPTCUnicodeQuestion));
  EXPECT_TRUE(dialog->m_mustSave);
  EXPECT_EQ(sktest::ReadFile(Path(0)), before);
  // The cancelled save left the caption in the dialog, so the same text is saved again, now as
  // UTF-8 with its marker.
  boxes.answers = {kIPTCAnswerYes};
  dialog->OnBnClickedOk();
  EXPECT_TRUE(dialog->m_modal.Ended());
  EXPECT_EQ(Exif(0, "IPTC:Caption-Abstract"), "\xCE\xA9\xE6\xBC\xA2");
  EXPECT_EQ(Exif(0, "IPTC:CodedCharacterSet"), "UTF8");

  // Text that Mac Roman holds is written in it, without a question.
  boxes.asked.clear();
  // writeEncoding is still Mac Roman: the Yes given for the first photo did not change the
  // setting, and this photo is written without the UTF-8 marker.
  ASSERT_TRUE(Run(1));
  dialog->m_captionEdit.text = "Caf\xC3\xA9";
  dialog->OnBnClickedOk();
  EXPECT_TRUE(boxes.asked.empty());
  // Read as Mac Roman, the bytes give the text back; no UTF-8 marker.
  const sktest::RunResult macRoman =
      sktest::Run({"exiftool", "-s3", "-charset", "iptc=MacRoman", "-IPTC:Caption-Abstract", Path(1)});
  EXPECT_EQ(macRoman.out, "Caf\xC3\xA9\n");
  EXPECT_EQ(Exif(1, "IPTC:CodedCharacterSet"), "");

  // Another read encoding with unsaved edits, answered No: edits and encoding stay.
  ASSERT_TRUE(Run(2));
  // The selection is remembered before the change, because answering No must put the combo back as
  // well as keep the edits.
  const int encoding = dialog->m_encodingCombo.GetCurSel();
  dialog->m_headlineEdit.text = "Kept";
  dialog->m_encodingCombo.SetCurSel(0);
  boxes.answers = {kIPTCAnswerNo};
  dialog->OnChangeEncodingCombo();
  EXPECT_TRUE(Asked(kIPTCReloadQuestion));
  EXPECT_EQ(dialog->m_headlineEdit.text, "Kept");
  EXPECT_EQ(dialog->m_encodingCombo.GetCurSel(), encoding);
}

// Cancelling the question keeps the dialog open with its edit, while No drops the edit and closes
// with result 2.
TEST_F(IPTCInfoTest, ChangePromptOnCancelAndAPhotoThatCannotBeRead) {
  Open(2);
  sheet.Select(sheet.Cells());
  ASSERT_TRUE(Run(0));
  dialog->m_headlineEdit.text = "Edited";
  boxes.answers = {kIPTCAnswerCancel};
  dialog->OnBnClickedCancel();
  EXPECT_TRUE(Asked(kIPTCChangesQuestion));
  EXPECT_FALSE(dialog->m_modal.Ended());
  boxes.answers = {kIPTCAnswerNo};
  dialog->OnBnClickedCancel();
  EXPECT_EQ(dialog->m_modal.result, 2);

  // A photo deleted meanwhile: the read error, and nothing may be saved over it.
  ASSERT_TRUE(Run(0));
  // The file is removed while the dialog shows the other photo, so the loss comes to light when
  // Next tries to read it.
  std::filesystem::remove(Path(1));
  boxes.asked.clear();
  dialog->OnBnClickedIptcNextButton();
  EXPECT_TRUE(Asked(kIPTCReadCaptionError));
  EXPECT_FALSE(dialog->m_canUpdate);
  EXPECT_FALSE(dialog->m_okButton.enabled);
  EXPECT_FALSE(dialog->m_saveAndPrevButton.enabled);
  dialog->m_headlineEdit.text = "Nothing";
  // True here means that there was nothing to save, not that a file was written. With m_canUpdate
  // false the typed headline is ignored and the deleted photo is not created again.
  EXPECT_TRUE(dialog->SaveCurrentPhoto());
  EXPECT_FALSE(std::filesystem::exists(Path(1)));
}

// Pairs a key word and the presence of a selection with the titles one timer tick must give.
struct TitleCase {
  uint16_t keys;
  bool selection;
  const char* stationery;
  const char* ok;
  const char* clear;
};

TEST_F(IPTCInfoTest, ButtonTitlesFollowTheHeldKeys) {
  Open(2);
  ASSERT_TRUE(Run(0));
  // The plain upload title is set both on the button and in the member that remembers it, since
  // the tick swaps the button to "Upload Options" and needs the remembered text to swap back.
  dialog->m_saveUploadAndAdvanceButton.title = "Save+Upload";
  dialog->m_uploadButtonTitle = "Save+Upload";
  using namespace AppUtils;
  const uint16_t ctrlAlt = kCommandKeyBit | kOptionKeyBit | kControlKeyBit;
  // The full key combination means "Apply to Selected" if something is selected; with no selection
  // it falls back to the copy title that the option key alone gives. The other titles depend on
  // the option key and not on the selection.
  const TitleCase cases[] = {
      {kOptionKeyBit, true, "Copy to Stationery", "Eval", "Options"},
      {kCommandKeyBit, true, "Apply Stationery Pad", "OK", "Clear"},  // Ctrl alone: as none
      {ctrlAlt, true, "Apply to Selected", "Eval", "Options"},
      {0, true, "Apply Stationery Pad", "OK", "Clear"},
      {ctrlAlt, false, "Copy to Stationery", "Eval", "Options"},
  };
  for (const TitleCase& c : cases) {
    sheet.Select(c.selection ? std::vector<unsigned long>{Cell(0)} : std::vector<unsigned long>{});
    keys.word = c.keys;
    dialog->OnTimer(kIPTCInfoTimerID);
    EXPECT_EQ(dialog->m_copyFromStationeryButton.title, c.stationery) << c.keys;
    EXPECT_EQ(dialog->m_okButton.title, c.ok) << c.keys;
    EXPECT_EQ(dialog->m_clearButtonTitle, c.clear) << c.keys;
    EXPECT_EQ(dialog->m_saveUploadAndAdvanceButton.title, c.keys & kOptionKeyBit ? "Upload Options" : "Save+Upload");
    // Releasing the keys and ticking again returns the dialog to its plain titles, so no case
    // starts from the titles of the one before.
    keys.word = 0;
    dialog->OnTimer(kIPTCInfoTimerID);
  }
}

TEST_F(IPTCInfoTest, CopyToStationeryKeepsTheMergeFlagsAndLeavesEmptyFieldsUnflagged) {
  Open(1);
  IPTCRec pad;
  // The stored pad has keywords flagged both for use and for merging. Copying a dialog with empty
  // keywords must clear the first flag and leave the second, which the dialog has no field for.
  IPTCSetMergeFlag(&pad, 1, kIPTCKeywords, 0);
  IPTCSetFieldFlag(&pad, 1, kIPTCKeywords, 0);
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), &pad));
  ASSERT_TRUE(Run(0));
  dialog->m_keywordsEdit.text.clear();
  dialog->m_headlineEdit.text = "To the pad";
  // With the option key held, the stationery button copies the dialog to the pad instead of
  // applying the pad to the dialog.
  keys.word = AppUtils::kOptionKeyBit;
  dialog->OnBnClickedCopyFromStationery();
  keys.word = 0;
  IPTCRec stored;
  ASSERT_TRUE(IPTC_XMP_Utils::LoadStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), &stored));
  EXPECT_EQ(stored.headline, "To the pad");
  EXPECT_TRUE(IPTCGetFieldFlag(&stored, kIPTCHeadline, 0));
  EXPECT_FALSE(IPTCGetFieldFlag(&stored, kIPTCKeywords, 0));
  EXPECT_TRUE(IPTCGetMergeFlag(&stored, kIPTCKeywords, 0));
  EXPECT_FALSE(IPTCGetFieldFlag(&stored, kIPTCDateCreated, 0));
}

TEST_F(IPTCInfoTest, PasteEmptiesTheOtherFieldsAndKeepsThePhotosDate) {
  Open(2);
  sheet.Select(sheet.Cells());
  ASSERT_TRUE(Run(0));
  IPTCRec blank;
  // A blank record empties the fields first, so the copied record holds the caption and nothing
  // left over from the photo.
  dialog->SetFieldsFromRecord(&blank, 0);
  dialog->m_captionEdit.text = "Only a caption";
  dialog->OnBnClickedIptcCopyButton();
  EXPECT_TRUE(dialog->m_pasteButton.enabled);
  dialog->OnBnClickedIptcNextButton();  // no save: answered No
  // The date is taken after moving on, so it belongs to the photo that receives the paste and not
  // to the one copied from.
  const VTDateTime date = dialog->m_dateControl.value;
  dialog->m_headlineEdit.text = "Goes";
  dialog->OnBnClickedIptcPasteButton();
  EXPECT_EQ(dialog->m_captionEdit.text, "Only a caption");
  EXPECT_EQ(dialog->m_headlineEdit.text, "");
  EXPECT_EQ(dialog->m_photographerEdit.text, "");
  EXPECT_EQ(dialog->m_dateControl.value.year, date.year);
  EXPECT_EQ(dialog->m_dateControl.value.day, date.day);
}

TEST_F(IPTCInfoTest, EvalShowsTheNumberAndCancelKeepsTheSequence) {
  Open(1);
  ASSERT_TRUE(Run(0));
  dialog->m_captionEdit.text = "No. {seqn}";
  // With the option key held, OK expands the variables in the fields and leaves the dialog open.
  // The number is shown as 001 but not used up, so the sequence is still at 001 after the cancel.
  keys.word = AppUtils::kOptionKeyBit;
  dialog->OnBnClickedOk();
  keys.word = 0;
  EXPECT_FALSE(dialog->m_modal.Ended());
  EXPECT_EQ(dialog->m_captionEdit.text, "No. 001");
  boxes.answers = {kIPTCAnswerNo};
  dialog->OnBnClickedCancel();
  EXPECT_EQ(dialog->m_modal.result, 2);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "001");
  EXPECT_EQ(Exif(0, "IPTC:Caption-Abstract"), "");
}

TEST_F(IPTCInfoTest, ApplyToSelectedCountsPhotosThatCannotBeRead) {
  Open(3);
  sheet.Select(sheet.Cells());
  ASSERT_TRUE(Run(0));
  // The third photo stays selected after its file is gone, so applying to the selection writes two
  // photos and counts one that could not be read.
  std::filesystem::remove(Path(2));
  dialog->m_headlineEdit.text = "To all";
  using namespace AppUtils;
  keys.word = kCommandKeyBit | kOptionKeyBit | kControlKeyBit;
  dialog->OnBnClickedCopyFromStationery();
  keys.word = 0;
  EXPECT_EQ(Exif(1, "IPTC:Headline"), "To all");
  EXPECT_EQ(Exif(0, "IPTC:Headline"), "To all");
  EXPECT_TRUE(Asked("1 of the selected photos could not be read and were left unchanged."));
  // The dialog shows what was written; the photo as read differs from it.
  EXPECT_EQ(dialog->m_headlineEdit.text, "To all");
}

// The launcher asks the installed window and runs nothing without one.
int gRuns = 0;
// Plays the installed window for the launcher test. The run is counted before the type check, so a
// wrong dialog would still show up in gRuns. A matching one is opened and cancelled at once with
// nothing edited.
int CountingRunner(CIPTCBaseDialog& dialog, bool pad) {
  ++gRuns;
  auto* info = dynamic_cast<CIPTCInfo*>(&dialog);
  if (!info || pad) return 0;
  info->OnInitDialog();
  info->OnBnClickedCancel();
  return info->m_modal.result;
}

TEST_F(IPTCInfoTest, TheGridsCommandReachesTheInstalledWindow) {
  gRuns = 0;  // a repeated run counts afresh
  Open(2);
  // The grid's services over IPTC Info's opener, as the start-up wires them.
  ContactSheetCommandRunners runners;
  runners.iptcInfo = &RunIPTCInfoFromSheet;
  ContactSheetCommandServices services(runners);
  static const IPTCDialogWindowServices counting{&CountingRunner};
  sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &counting);
  services.RunIPTCInfo(View(), static_cast<uint32_t>(Cell(1)), nullptr);
  // With the window taken out again, the second call goes through the same services and the count
  // must stay at 1.
  sktest::SetProgramService(&ProgramServices::iptcDialogWindows, static_cast<const IPTCDialogWindowServices*>(nullptr));
  EXPECT_EQ(gRuns, 1);
  services.RunIPTCInfo(View(), static_cast<uint32_t>(Cell(1)), nullptr);
  EXPECT_EQ(gRuns, 1);
}

}  // namespace

namespace {

// The keywords run and the encoding conversion work with the store they are given:
// the keywords go into a camera JPEG with an XMP packet only where that store's
// image-library snapshot adds one, and the conversion dialog shows and stores that
// store's encodings. The current store keeps its values.
TEST_F(IPTCInfoTest, TheKeywordsAndConversionModelsWorkWithTheStoreTheyAreGiven) {
  Open(5);
  const uint32_t cell = static_cast<uint32_t>(Cell(4));
  // The search text is the signature that marks an XMP packet in a JPEG. The photo must start
  // without one, or the first pass would prove nothing.
  ASSERT_EQ(sktest::ReadFile(Path(4)).find("ns.adobe.com/xap/1.0/"), std::string::npos);
  SettingsStore own;
  KIVPrefs& current = KIVPrefs::GetGlobalKIVPrefs();
  // The pass that adds no packet has to come first, as the file holds one after the other pass.
  // The current store is given the opposite value each time, so a worker that read the wrong store
  // would fail both passes.
  for (const bool add : {false, true}) {
    KIVPrefs::Of(own).standardAddEmbeddedXMP = add;
    current.standardAddEmbeddedXMP = !add;
    const std::vector<uint32_t> cells{cell};
    KeywordsWorker worker(own, doc.get(), cells, add ? "sea" : "sky", true);
    RunThreadedWorker(nullptr, doc.get(), &worker, 0.0f);
    EXPECT_EQ(worker.Failures(), 0u) << worker.FailureMessage();
    EXPECT_EQ(sktest::ReadFile(Path(4)).find("ns.adobe.com/xap/1.0/") != std::string::npos, add) << add;
    EXPECT_EQ(current.standardAddEmbeddedXMP, !add);
  }

  own.application.convertIPTCInputEncoding = "ISO-8859-1";
  own.application.convertIPTCOutputEncoding = "UTF-8";
  const ApplicationSettings fresh;
  CConvertIPTCEncodingsDialog convert(own);
  convert.OnInitDialog();
  EXPECT_EQ(IPTCGetEncodingName(convert.m_inputEncodingCombo.index), "ISO-8859-1");
  EXPECT_EQ(IPTCGetEncodingName(convert.m_outputEncodingCombo.index), "UTF-8");
  // The input encoding is changed and the output left alone; OnOK must store the new choice in the
  // given store, while the current store still equals freshly built settings.
  convert.m_inputEncodingCombo.index = IPTCFindEncoding("CP1252");
  // The photos are handed over beforehand, so the dialog has its selection without a sheet.
  convert.m_presetSelection = BatchSelection{doc.get(), {cell}, 1};
  convert.OnOK();
  EXPECT_EQ(convert.m_lastResult, 0);
  EXPECT_EQ(own.application.convertIPTCInputEncoding, "CP1252");
  EXPECT_EQ(GetApplicationSettings().convertIPTCInputEncoding, fresh.convertIPTCInputEncoding);
  EXPECT_EQ(GetApplicationSettings().convertIPTCOutputEncoding, fresh.convertIPTCOutputEncoding);
}

}  // namespace
