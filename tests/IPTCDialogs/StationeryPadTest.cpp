/*
 * Exercises the IPTC stationery pad as a dialog and as a record written into selected photos. The
 * dialog cases build a pad, give it a caller's record or let it load the stored one, call
 * OnInitDialog to fill the controls, then work the controls and read back the result. The apply
 * cases open photos on the fixture's sheet, select them, set a value together with its field flag,
 * and run ApplyStationeryToSelection. Messages collect in boxes.asked, and boxes.answers supplies
 * the replies. The stored pad, the general settings and the global sequence string are shared
 * state, so cases set or reset what they rely on.
 */
#include "IPTCDialogs/CIPTCStationeryPad.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "Browser/PasteWorkers.h"
#include "Foundation/CProgressInfo.h"
#include "IPTCInfoFixture.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPNamespaces.h"
#include "PrefsTestSupport.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"
#include "Foundation/ScopedProgramService.h"
#include "SettingsStoreSupport.h"

namespace {

// The sequence button's handler takes a plain function pointer, which cannot carry state, so the
// count lives at file level and a case must zero it before counting.
int gSetSequenceShown = 0;
void CountSetSequence(CSequence* sequence) {
  EXPECT_EQ(sequence, nullptr);  // the global sequence
  ++gSetSequenceShown;
}

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

TEST(StationeryPadRows, EightyNineRowsWithTheirFlagIdentifiers) {
  const auto& rows = IPTCStationeryPadRows();
  ASSERT_EQ(rows.size(), 89u);
  std::set<std::string> identifiers;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Numbers start at 1, so the row at index 51 is number 52; the index checks further down use
    // the index, not the number.
    EXPECT_EQ(rows[i].number, static_cast<int>(i + 1));
    identifiers.insert(rows[i].identifier);
    // Every flag identifier addresses a flag of the record.
    IPTCRec record;
    // A row whose field is 0 has no flag to address and is passed over; for the others a negative
    // result would mean that the field and entry lead to no flag.
    if (rows[i].field) {
      EXPECT_GE(IPTCSetFieldFlag(&record, 1, rows[i].field, rows[i].entry), 0) << i;
    }
  }
  // The set drops repeats, so a size equal to the number of rows proves that no two rows share an
  // identifier.
  EXPECT_EQ(identifiers.size(), 89u);
  EXPECT_EQ(rows[51].field, 0x801D);  // Property Release Status before its IDs
  EXPECT_EQ(rows[52].field, 0x801C);
  EXPECT_EQ(rows[10].entry, 3);
  int merges = 0;
  // Each comparison adds 0 or 1, which counts the rows with a merge box. The first row has a popup
  // instead and is not among the seven.
  for (const IPTCPadRow& row : rows) merges += row.merge == IPTCPadMerge::Box;
  EXPECT_EQ(merges, 7);
  EXPECT_EQ(rows[0].merge, IPTCPadMerge::CaptionPopup);
}

class StationeryPadTest : public iptctest::SheetFixture, protected sktest::OwnSettings {
 protected:
  // The stored pad is a preference: no case may open on another's.
  void SetUp() override {
    // The store is emptied before the base fixture is set up, so the fixture too starts without an
    // earlier case's preferences.
    sktest::StartWithoutPreferences();
    SheetFixture::SetUp();
  }
  void TearDown() override {
    // The case's own progress runner goes first, while the fixture it was used with still stands.
    // In cases that never set one, the reset does nothing.
    stopped.reset();
    SheetFixture::TearDown();
  }
  // Reads the pad from the preferences afresh, so it shows what was really stored and not what a
  // dialog still holds. The check inside is an EXPECT because an ASSERT cannot be used in a
  // function that returns a value; after a failed load the record is returned all the same.
  static IPTCRec StoredPad() {
    IPTCRec pad;
    EXPECT_TRUE(IPTC_XMP_Utils::LoadStationeryPad(Prefs(), &pad));
    return pad;
  }
  // A case's own progress window, until the case ends.
  std::optional<ScopedProgramService<ProgressDialogRunner>> stopped;
};

TEST_F(StationeryPadTest, RecordIntoRowsAndBack) {
  IPTCRec record;
  record.headline = "Head";
  record.keywords = "a, b";
  record.editStatus = "kept";
  // A value and its flag are separate: the text alone does not tick a box, the flag does.
  IPTCSetFieldFlag(&record, 1, kIPTCHeadline, 0);
  IPTCSetFieldFlag(&record, 1, kIPTCKeywords, 0);
  IPTCSetMergeFlag(&record, 1, kIPTCKeywords, 0);
  IPTCSetFieldFlag(&record, 1, kIPTCTimeCreated, 0);
  IPTCSetFieldFlag(&record, 1, kIPTCEditStatus, 0);
  record.colorClassText = "7";
  record.ratingText = "12";
  record.tagText = "{tagged}";
  record.applyRating = true;
  GetGeneralSettings().militaryMode = true;
  CIPTCStationeryPad pad(SettingsStore::Current());
  // The record and the mode must be set before OnInitDialog, which fills the boxes and controls
  // from them.
  pad.SetExternalRecord(&record);
  pad.OnInitDialog();
  EXPECT_TRUE(pad.ApplyBox("Headline")->checked);
  EXPECT_TRUE(pad.MergeBox("Keywords")->checked);
  EXPECT_FALSE(pad.ApplyBox("Edit Status")->checked);  // military: left as it was
  // OnInitDialog works on the caller's record itself: the flag set above is gone from it, not
  // merely hidden in the dialog.
  EXPECT_FALSE(IPTCGetFieldFlag(&record, kIPTCTimeCreated, 0));
  // "7" matches an entry of the list and selects it, so no text box is needed. The rating "12"
  // matches none, so its combo goes to "Evaluate:" and the text appears in the box beside it.
  EXPECT_EQ(pad.m_colorClassCombo.GetCurSel(), 7);
  EXPECT_FALSE(pad.m_colorClassEval.shown);
  EXPECT_EQ(pad.m_ratingCombo.SelectedText(), "Evaluate:");
  EXPECT_EQ(pad.m_ratingEval.text, "12");
  EXPECT_TRUE(pad.m_ratingEval.shown);
  EXPECT_TRUE(pad.ApplyBox("Rating")->checked);
  EXPECT_EQ(pad.m_tagCombo.GetCurSel(), 2);

  pad.ApplyBox("Headline")->SetCheck(0);
  pad.m_ratingCombo.SetCurSel(3);
  // Setting the selection in code does not run the change handler, so the case calls it, as it
  // does for the edits and the date combo elsewhere.
  pad.OnChangeRatingCombo();
  EXPECT_FALSE(pad.m_ratingEval.shown);
  // A new record is filled, so its flags and texts can come only from the controls and not from
  // the record the pad was opened on.
  IPTCRec out;
  bool changed = false, dateChanged = false;
  pad.GetFieldsIntoRecord(&out, changed, dateChanged);
  // The headline's text is still there; unticking its box is enough to drop the flag.
  EXPECT_FALSE(IPTCGetFieldFlag(&out, kIPTCHeadline, 0));
  EXPECT_TRUE(IPTCGetMergeFlag(&out, kIPTCKeywords, 0));
  EXPECT_FALSE(IPTCGetFieldFlag(&out, kIPTCEditStatus, 0));  // military: not stored
  // The newly chosen entry counts, and the "12" from the now hidden text box does not.
  EXPECT_EQ(out.ratingText, "3");
  EXPECT_EQ(out.colorClassText, "7");
  EXPECT_EQ(out.tagText, "{tagged}");
}

TEST_F(StationeryPadTest, TypingTicksClearingNeverUnticks) {
  CIPTCStationeryPad pad(SettingsStore::Current());
  pad.OnInitDialog();
  ASSERT_FALSE(pad.ApplyBox("Headline")->checked);
  // The text is put in directly and the handler told which control changed; the handler finds the
  // matching box from that pointer.
  pad.m_headlineEdit.text = "H";
  pad.OnFieldChanged(&pad.m_headlineEdit);
  EXPECT_TRUE(pad.ApplyBox("Headline")->checked);
  pad.m_headlineEdit.text.clear();
  pad.OnFieldChanged(&pad.m_headlineEdit);
  // A handler that set the tick from whether the text is empty would fail here: clearing a field
  // must not remove a tick.
  EXPECT_TRUE(pad.ApplyBox("Headline")->checked);
  // One part of the location is enough to tick the box for the location as a whole.
  pad.m_locationCityEdit.text = "Oslo";
  pad.OnFieldChanged(&pad.m_locationCityEdit);
  EXPECT_TRUE(pad.ApplyBox("Location Created")->checked);
  // Adding an entry counts as a change by itself, before anything is typed into it.
  pad.OnBnClickedAddLocationShown();
  EXPECT_TRUE(pad.ApplyBox("Location Shown")->checked);
  pad.m_colorClassEval.text = "{rating}";
  pad.OnFieldChanged(&pad.m_colorClassEval);
  EXPECT_TRUE(pad.ApplyBox("Color Class")->checked);
  pad.m_dateCombo.SetCurSel(1);
  pad.OnChangeDateCombo();
  EXPECT_TRUE(pad.ApplyBox("Date")->checked);
  // With this entry chosen the date is not typed by hand, so its control is switched off.
  EXPECT_FALSE(pad.m_dateControl.enabled);
  // A field that was not touched shows that the handlers tick their own box and no other.
  EXPECT_FALSE(pad.ApplyBox("Keywords")->checked);
}

TEST_F(StationeryPadTest, ACallersRecordLeavesTheStoredPadAlone) {
  IPTCRec stored;
  stored.headline = "Stored";
  IPTCSetFieldFlag(&stored, 1, kIPTCHeadline, 0);
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(Prefs(), &stored));
  IPTCRec callers;
  CIPTCStationeryPad pad(SettingsStore::Current());
  pad.SetExternalRecord(&callers);
  pad.OnInitDialog();
  // This pad has a caller's record and no contact sheet view, and the button is off. It is on in
  // the case that sets a view and uses the stored pad.
  EXPECT_FALSE(pad.m_applyToSelectedButton.enabled);
  // The empty text proves that the caller's blank record was opened, since the stored pad would
  // have shown "Stored".
  EXPECT_EQ(pad.m_headlineEdit.text, "");
  pad.m_headlineEdit.text = "Caller";
  pad.OnFieldChanged(&pad.m_headlineEdit);
  pad.OnBnClickedOk();
  EXPECT_EQ(pad.m_modal.result, 1);
  // OK writes into the caller's own record, which must therefore outlive the pad.
  EXPECT_EQ(callers.headline, "Caller");
  EXPECT_TRUE(IPTCGetFieldFlag(&callers, kIPTCHeadline, 0));
  EXPECT_EQ(StoredPad().headline, "Stored");

  // The stored pad: Cancel with changes asks, OK stores.
  CIPTCStationeryPad own(SettingsStore::Current());
  // No record is set this time, so OnInitDialog loads the pad from the preferences.
  own.OnInitDialog();
  EXPECT_EQ(own.m_headlineEdit.text, "Stored");
  // A merge box alone, with no text changed, is enough to count as a change.
  own.MergeBox("Keywords")->SetCheck(1);
  own.OnBnClickedCancel();  // unanswered: Cancel keeps it open
  EXPECT_TRUE(Asked(kIPTCChangesQuestion));
  EXPECT_FALSE(own.m_modal.Ended());
  // The key word stands for the keys held down. The pad reads it in OnTimer, so the timer must run
  // after each change before the button titles follow.
  keys.word = AppUtils::kOptionKeyBit;
  own.OnTimer(kIPTCStationeryPadTimerID);
  EXPECT_EQ(own.m_sequenceButton.title, "Reset");
  EXPECT_EQ(own.m_clearButtonTitle, "Options");
  CSequence::SetGlobalSequenceString("042");
  gSetSequenceShown = 0;
  own.OnBnClickedSequence(&CountSetSequence);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "001");
  EXPECT_EQ(gSetSequenceShown, 0);  // Alt resets without the dialog
  keys.word = 0;
  own.OnTimer(kIPTCStationeryPadTimerID);
  EXPECT_EQ(own.m_sequenceButton.title, "Seqn...");
  CSequence::SetGlobalSequenceString("042");
  // Without the key the handler opens the dialog through the function passed in. That function
  // only counts, so "042" stays in place.
  own.OnBnClickedSequence(&CountSetSequence);
  EXPECT_EQ(gSetSequenceShown, 1);
  own.OnBnClickedSequence(nullptr);  // no window: nothing opens, nothing resets
  EXPECT_EQ(gSetSequenceShown, 1);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "042");
  own.OnBnClickedOk();
  const IPTCRec saved = StoredPad();
  // The merge tick set before the unanswered Cancel is still there: keeping the pad open lost
  // nothing.
  EXPECT_TRUE(IPTCGetMergeFlag(&saved, kIPTCKeywords, 0));
}

// Cancel on a pad nobody touched closes it without a question, whatever the stored
// pad holds; a changed pad still asks.
TEST_F(StationeryPadTest, CancelOnAnUntouchedPadClosesWithoutAQuestion) {
  struct Case {
    const char* name;
    bool stored;
    int dateMode;
    bool dated;
    bool headline;
  };
  const Case cases[] = {
      {"never stored", false, 0, false, false},
      {"stored blank", true, 0, false, false},
      {"own date", true, 0, true, true},
      {"today's date", true, 1, true, true},
      {"capture date without a date", true, 2, false, false},
      {"file date", true, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the case before it stored; without this, "never stored" would be true only as
    // the first row.
    CPreferences::GetPreferences()->DeleteValue("IPTCStationeryPadXMP");
    if (c.stored) {
      IPTCRec stored;
      if (c.headline) {
        stored.headline = "Harbour";
        IPTCSetFieldFlag(&stored, 1, kIPTCHeadline, 0);
      }
      if (c.dated) {
        // A fixed past date differs from today's date, so the rows with a date mode also check
        // that a difference between the stored date and the mode's own is not taken for a change
        // by the user.
        VTDateTime date;
        date.year = 2021;
        date.month = 6;
        date.day = 5;
        IPTCSetDateCreatedDateOnly(&stored, date);
        IPTCSetFieldFlag(&stored, 1, kIPTCDateCreated, 0);
      }
      stored.applyDateType = static_cast<uint16_t>(c.dateMode);
      ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(Prefs(), &stored));
    }
    const std::string before = CPreferences::GetPreferences()->GetString("IPTCStationeryPadXMP", "<none>");
    boxes.asked.clear();
    {
      CIPTCStationeryPad pad(SettingsStore::Current());
      pad.OnInitDialog();
      // A timer tick runs between opening and Cancel, as in a dialog left open for a moment; it
      // must not make the pad look changed.
      pad.OnTimer(kIPTCStationeryPadTimerID);
      pad.OnBnClickedCancel();
      EXPECT_EQ(boxes.asked, std::vector<std::string>{});
      // Cancel ends the dialog with 2, where OK and Apply to Selected end it with 1.
      EXPECT_EQ(pad.m_modal.result, 2);
    }
    EXPECT_EQ(CPreferences::GetPreferences()->GetString("IPTCStationeryPadXMP", "<none>"), before);
    // The same pad with a box ticked asks (unanswered: Cancel keeps it open).
    CIPTCStationeryPad changed(SettingsStore::Current());
    changed.OnInitDialog();
    changed.ApplyBox("Credit")->SetCheck(1);
    changed.OnBnClickedCancel();
    // The whole list is compared, so a second question or a different message would fail as well.
    EXPECT_EQ(boxes.asked, std::vector<std::string>{kIPTCChangesQuestion});
    EXPECT_FALSE(changed.m_modal.Ended());
  }
}

// A window-less progress run whose Stop button is pressed before the first photo.
class NoView : public CProgressView {
 public:
  double GetAlpha() const override { return 1; }
  void SetAlpha(double) override {}
  int GetBarPercent() const override { return 0; }
  void SetBarPercent(int) override {}
  void SetMessageText(const std::string&) override {}
  void SetWindowTitle(const std::string&) override {}
  void EndModalLoop() override { ended = true; }
  // Set when the progress state asks for its window to close; the loop in StoppedRunner waits for
  // nothing else.
  bool ended = false;
};

// Takes the place of the progress dialog and drives the progress state by hand. The abort is set
// before the first Poll, then polling goes on until the state ends the window itself, with a short
// sleep each round so that the wait does not take all the processor's time. The state's error code
// is returned as the dialog's result.
int StoppedRunner(CProgressInfo* info, bool) {
  CProgressState state;
  NoView view;
  state.SetProgressInfo(info, ProgressClockNow(), view);
  state.SetUserAborted(true);
  while (!view.ended) {
    state.Poll(ProgressClockNow(), view);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return state.GetErrorCode();
}

TEST_F(StationeryPadTest, StopLeavesTheRestUntouchedWithoutAMessage) {
  Open(3);
  sheet.Select(sheet.Cells());
  IPTCRec pad;
  pad.headline = "Stopped";
  IPTCSetFieldFlag(&pad, 1, kIPTCHeadline, 0);
  // Put in after the photos are open and just before the run, so that only the apply uses the
  // stopping runner.
  stopped.emplace(&ProgramServices::progressDialog, &StoppedRunner);
  ApplyStationeryToSelection(Prefs(), nullptr, View(), &pad);
  // The first photo is still written in full; the stop keeps the run from going on to the second
  // and third.
  EXPECT_EQ(Exif(0, "IPTC:Headline"), "Stopped");
  EXPECT_EQ(Exif(1, "IPTC:Headline"), "");
  EXPECT_EQ(Exif(2, "IPTC:Headline"), "");
  EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(StationeryPadTest, ApplyToSelectedReservesNumbersAndAsksAboutUnsupportedPhotos) {
  Open(5);
  for (const char* name : {"x.bmp", "y.bmp"}) AddUnsupported(name);  // kinds that take no IPTC
  std::vector<unsigned long> cells;
  for (size_t i = 0; i < 5; ++i) cells.push_back(Cell(i));
  const unsigned long unsupported = CellOf("x.bmp");
  cells.push_back(unsupported);
  // The selection now holds seven cells, five photos and two files that take no IPTC, which gives
  // the "2 of 7" and "remaining 5" of the question.
  cells.push_back(CellOf("y.bmp"));
  sheet.Show(cells);
  sheet.Select(cells);
  IPTCRec pad;
  pad.caption = "Shot {seqn}";
  IPTCSetFieldFlag(&pad, 1, kIPTCCaption, 0);
  CSequence::SetGlobalSequenceString("010");
  // After No, nothing is written and no numbers are used: the sequence is still "010" below.
  boxes.answers = {kIPTCAnswerNo};
  ApplyStationeryToSelection(Prefs(), nullptr, View(), &pad);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0],
            "2 of 7 of the selected photos cannot be captioned\nbecause they are in a format that cannot be "
            "updated\nby this version of Skarda.  Would you like to\nApply the IPTC Stationery Pad to the "
            "remaining 5 photos?");
  EXPECT_EQ(Exif(0, "IPTC:Caption-Abstract"), "");
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "010");

  boxes.answers = {kIPTCAnswerYes};
  ApplyStationeryToSelection(Prefs(), nullptr, View(), &pad);
  // Five photos take 010 to 014, one each in selection order, and the next free number is 015. The
  // two unsupported files use none, or the string would end at 017.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Exif(i, "IPTC:Caption-Abstract"), "Shot 01" + std::to_string(i));
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "015");
  // The sheet is updated once for the whole run, not once per photo, and the declined run added no
  // update.
  EXPECT_EQ(sheet.updates, 1);

  // With nothing left to write there is no choice to offer, so a statement appears instead of the
  // question.
  sheet.Select({unsupported});
  boxes.asked.clear();
  ApplyStationeryToSelection(Prefs(), nullptr, View(), &pad);
  ASSERT_EQ(boxes.asked.size(), 1u);
  // The photo is named with why after the sentence, as after a run.
  EXPECT_EQ(boxes.asked[0],
            "None of the selected photos are in a format\nthat can be captioned by this version of\nSkarda.\n"
            "\"x.bmp\" was left unchanged: Skarda cannot write IPTC into this kind of file.");
}

TEST_F(StationeryPadTest, ARunStopsAtAFileItCannotWriteAndReportsIt) {
  Open(6);
  sheet.Select(sheet.Cells());
  IPTCRec pad;
  pad.headline = "Batch {seqn}";
  IPTCSetFieldFlag(&pad, 1, kIPTCHeadline, 0);
  if (!MakeReadOnly(Path(3))) SK_SKIP_ENVIRONMENT("cannot make a file read-only for root here");
  // The bytes are kept so that the check after the run shows the file was not touched at all, not
  // even rewritten with the same caption.
  const std::string fourth = sktest::ReadFile(Path(3));
  ApplyStationeryToSelection(Prefs(), nullptr, View(), &pad);
  // Access is given back before the checks, so a failing check does not leave a read-only file
  // behind.
  MakeWritable(Path(3));
  // The photos before the error keep their new headlines; the run is not rolled back.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Exif(i, "IPTC:Headline"), "Batch 00" + std::to_string(i + 1));
  EXPECT_EQ(sktest::ReadFile(Path(3)), fourth);
  EXPECT_EQ(Exif(4, "IPTC:Headline"), "");
  // The photo it stopped at and every one after it, each named with why.
  EXPECT_TRUE(Asked("There were errors during the apply to selected operation.\n"
                    "\"d.jpg\" was left unchanged: the file or its folder may not be changed.\n"
                    "\"e.jpg\" was left unchanged: the apply stopped at the error before it.\n"
                    "\"f.jpg\" was left unchanged: the apply stopped at the error before it."))
      << ::testing::PrintToString(boxes.asked);
  // All six numbers were taken before the first write.
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "007");
}

// A selection with a file it cannot caption: it is named with its reason once the
// others are written, and the run does not count as a full success.
TEST_F(StationeryPadTest, ApplyNamesEveryPhotoItCannotCaption) {
  Open(2);
  sktest::WriteFile(folder + "notes.raw", "not a photo");
  // Setting the path again lists the folder anew; the file was added after Open, so the earlier
  // list does not hold it.
  ASSERT_TRUE(doc->SetDocumentPath(folder));
  {
    const std::vector<uint32_t> ids = doc->GetDocumentIDs();
    sheet.Show(std::vector<unsigned long>(ids.begin(), ids.end()));
  }
  sheet.Select(sheet.Cells());
  IPTCRec pad;
  pad.headline = "Named";
  IPTCSetFieldFlag(&pad, 1, kIPTCHeadline, 0);
  boxes.answers = {kIPTCAnswerYes};
  // False although both photos were written: the result speaks for the whole selection, not for
  // the files that could be captioned.
  EXPECT_FALSE(ApplyStationeryToSelection(Prefs(), View(), &pad));
  EXPECT_EQ(Exif(0, "IPTC:Headline"), "Named");
  EXPECT_EQ(Exif(1, "IPTC:Headline"), "Named");
  // Two messages: the question before the run, answered Yes, and the report after it.
  ASSERT_EQ(boxes.asked.size(), 2u) << ::testing::PrintToString(boxes.asked);
  EXPECT_EQ(boxes.asked[1],
            "1 of 3 of the selected photos was left unchanged:\n"
            "\"notes.raw\" was left unchanged: Skarda cannot read this kind of file.");
  EXPECT_EQ(sktest::ReadFile(folder + "notes.raw"), "not a photo");

  // All of them writable: a full success, and no message.
  std::filesystem::remove(folder + "notes.raw");
  // The folder is listed again after the removal, which also gives new identifiers to show and
  // select.
  ASSERT_TRUE(doc->SetDocumentPath(folder));
  {
    const std::vector<uint32_t> ids = doc->GetDocumentIDs();
    sheet.Show(std::vector<unsigned long>(ids.begin(), ids.end()));
  }
  sheet.Select(sheet.Cells());
  boxes.asked.clear();
  pad.headline = "Again";
  EXPECT_TRUE(ApplyStationeryToSelection(Prefs(), View(), &pad));
  EXPECT_TRUE(boxes.asked.empty()) << ::testing::PrintToString(boxes.asked);
  EXPECT_EQ(Exif(1, "IPTC:Headline"), "Again");
}

// A damaged movie is of a kind that takes a caption: whether a cache worker's read of
// it failed before the apply (a folder still loading) or not, the apply tries it and
// names it with why, and never calls it a kind that cannot be captioned.
TEST_F(StationeryPadTest, ADamagedMovieIsNamedWhetherOrNotItsReadFailedFirst) {
  for (const char* relative : {"damaged/exiv2_issue_2393_poc.mp4", "damaged/exiv2_ghsa_crmj_poc.mov"}) {
    SCOPED_TRACE(relative);
    const std::string from = sktest::TestDataPath(relative);
    if (!std::filesystem::exists(from)) SK_MISSING(relative);
    const std::string name = std::filesystem::path(relative).filename().string();
    // Indexed by readFirst: entry 0 holds the messages of the plain run, entry 1 those of the run
    // after a failed read.
    std::vector<std::string> seen[2];
    for (const bool readFirst : {false, true}) {
      SCOPED_TRACE(readFirst ? "its read failed first" : "as listed");
      boxes.asked.clear();
      const std::string dir = sktest::MakeTempDir("damagedmovie") + "/";  // no record of an earlier pass
      std::filesystem::copy_file(from, dir + name);
      // Kept to show that the attempt left the movie's bytes alone; a later check makes sure that
      // no .xmp file was written beside it either.
      const std::string bytes = sktest::ReadFile(dir + name);
      ASSERT_TRUE(doc->SetDocumentPath(dir));
      const std::vector<uint32_t> ids = doc->GetDocumentIDs();
      ASSERT_EQ(ids.size(), 1u);
      sheet.Show(doc.get(), std::vector<unsigned long>(ids.begin(), ids.end()));
      sheet.Select(sheet.Cells());
      if (readFirst) {
        // The deep read a cache worker makes of a listed file, done before the apply.
        SKImageInfoPtr rec;
        doc->ItemImageInfoPtr(ids[0], rec, Prefs());
        // The empty pointer confirms that the read did fail; if it had succeeded, the two passes
        // would test the same thing.
        EXPECT_FALSE(rec) << "the damaged movie read whole";
      }
      IPTCRec pad;
      pad.headline = "Moving";
      IPTCSetFieldFlag(&pad, 1, kIPTCHeadline, 0);
      EXPECT_FALSE(ApplyStationeryToSelection(Prefs(), View(), &pad));
      EXPECT_EQ(sktest::ReadFile(dir + name), bytes);
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir + name).replace_extension(".xmp")));
      ASSERT_FALSE(boxes.asked.empty());
      EXPECT_EQ(boxes.asked[0].find("None of the selected photos"), std::string::npos) << boxes.asked[0];
      EXPECT_EQ(boxes.asked[0], "1 of 1 of the selected photos was left unchanged:\n\"" + name +
                                    "\" was left unchanged: its IPTC could not be read: the file cannot be read "
                                    "(missing, unreadable, damaged or 4 GB or more).");
      seen[readFirst] = boxes.asked;
    }
    // The messages name the file without its folder, so they can be equal although each pass used
    // its own temporary folder.
    EXPECT_EQ(seen[0], seen[1]);
  }
}

TEST_F(StationeryPadTest, PadApplyToSelectedClosesThenWritesTheSelection) {
  Open(2);
  sheet.Select(sheet.Cells());
  CIPTCStationeryPad pad(SettingsStore::Current());
  // The view is set before OnInitDialog, which decides whether the Apply to Selected button is on.
  pad.SetContactSheetView(View());
  pad.OnInitDialog();
  ASSERT_TRUE(pad.m_applyToSelectedButton.enabled);
  pad.OnBnClickedApplyToSelected();  // nothing ticked: the message, still open
  EXPECT_TRUE(Asked("The IPTC Stationery Pad has no fields set to apply.\nPlease set some \"apply\" checkboxes "
                    "and try again."));
  EXPECT_FALSE(pad.m_modal.Ended());
  // Going through the field handler ticks the City box, and that tick is what lets the second
  // press proceed.
  pad.m_cityEdit.text = "Bergen";
  pad.OnFieldChanged(&pad.m_cityEdit);
  pad.OnBnClickedApplyToSelected();
  EXPECT_EQ(pad.m_modal.result, 1);
  EXPECT_EQ(Exif(0, "IPTC:City"), "Bergen");
  EXPECT_EQ(Exif(1, "IPTC:City"), "Bergen");
  // Applying to the selection also stores the pad, as OK does.
  EXPECT_EQ(StoredPad().city, "Bergen");
}

}  // namespace
