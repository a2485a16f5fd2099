// Walks from a browser window over copies of photos: Photos > Rotate JPEGs
// Losslessly on a soft-rotated JPEG (the file then decodes as jpegtran's lossless
// rotation, orientation 1), Photos > Adjust Capture Times by an offset (exiftool
// reads the new dates) and by its pickers, the Extract Previews and Convert RAW to
// DNG dialogs (the progress counting the photos), Save As's Watermark… button opening
// the watermark dialog, and Save As drawing a TIFF logo through its transparent part.
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GuiWalkSupport.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "Output/Watermarker.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"
#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"
#include "Source_GTK/BatchTools/RawToolsDialogs.h"
#include "Source_GTK/BatchTools/WatermarkingDialog.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "tests/support/ProgramServiceOverride.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using sktest::WaitFor;

namespace fs = std::filesystem;

// Fixture for walks over real windows. A test opens copies of photos, queues a WhenModal handler,
// then chooses the menu item: the handler has to be in place before the dialog runs, since it
// presses the dialog's buttons. Handlers write to locals of the test, which are checked once
// SKModal::Depth() is back to 0.
class CaptureRawToolsWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    InstallCaptureAndRawTools();
    sktest::SetProgramService(&ProgramServices::watermarkDialog, &WatermarkingDialogServices());
    // The capture-times dialog keeps its offsets in the preferences: each case starts from none.
    for (const char* key : {"AdjustCaptureYears", "AdjustCaptureMonths", "AdjustCaptureDays", "AdjustCaptureHours",
                            "AdjustCaptureMinutes", "AdjustCaptureSeconds"})
      CPreferences::GetPreferences()->SetDouble(key, 0);
    // A box nobody answers would hang the run.
    m_watchdog = WatchModalWindows(120);
  }
  void TearDown() override {
    // Disconnected first, so the watchdog is gone before the base fixture takes its windows down.
    m_watchdog.disconnect();
    ShellBrowserFixture::TearDown();
  }
  // A browser window over copies of the photos, all selected.
  CContactSheetView* OpenFolder(const std::vector<std::string>& names, std::string& folder) {
    // Also fills m_doc and m_window, which Choose depends on. A null result has two meanings for
    // the callers: with LastMissingTestData() set a test file is missing, otherwise opening
    // failed.
    return OpenPhotoCopies(names, "walk", folder, m_doc, m_window);
  }
  // Needs m_window, so an opener must have run, or the test must have set it itself.
  void Choose(const std::string& title) { ChooseMenuItem(m_window, "Photos", title); }
  // Depth-first search, the widget itself before its children. Type and name must both match: a
  // widget with the right name but another type is passed over and its children are still
  // searched. A null widget gives null, and of several matches the first in child order wins.
  template <typename T = Gtk::Widget>
  static T* FindNamed(Gtk::Widget* widget, const std::string& name) {
    if (auto* found = dynamic_cast<T*>(widget); found && found->get_name() == name) return found;
    if (auto* container = dynamic_cast<Gtk::Container*>(widget))
      for (Gtk::Widget* child : container->get_children())
        if (T* found = FindNamed<T>(child, name)) return found;
    return nullptr;
  }
  // Matches the whole text of a label, not a part of it: looking for "5%" does not find a label
  // reading "25%".
  static Gtk::Label* FindLabel(Gtk::Widget* widget, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_text() == text) return label;
    if (auto* container = dynamic_cast<Gtk::Container*>(widget))
      for (Gtk::Widget* child : container->get_children())
        if (Gtk::Label* found = FindLabel(child, text)) return found;
    return nullptr;
  }
  // Puts each label on its own line in tree order, so a message can be searched for without
  // knowing which label of a box holds it. A phrase split over two labels would not be found.
  static std::string AllLabelText(Gtk::Widget* widget) {
    std::string out;
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out += label->get_text() + "\n";
    if (auto* container = dynamic_cast<Gtk::Container*>(widget))
      for (Gtk::Widget* child : container->get_children()) out += AllLabelText(child);
    return out;
  }
  static Gtk::SpinButton* FindSpin(Gtk::Widget* widget, const std::string& name) {
    return FindNamed<Gtk::SpinButton>(widget, name);
  }
  // A browser window over copies of files of the test data, all selected.
  CContactSheetView* OpenCopies(const std::vector<std::pair<std::string, std::string>>& files, std::string& folder) {
    // Each pair is a test data path and the name its copy gets, so one source can serve as several
    // photos. The folder is handed back even when opening fails later.
    folder = sktest::MakeTempDir("walk") + "/photos";
    fs::create_directories(folder);
    for (const auto& [data, name] : files) {
      const std::string source = sktest::TestDataPath(data);
      // Stops before any document is opened; the callers then report the missing file by its name.
      if (source.empty()) return nullptr;
      // copy_file throws if the target exists, so the names in one call must differ.
      fs::copy_file(source, folder + "/" + name);
    }
    m_doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!m_doc) return nullptr;
    m_window = GetShellBrowserSeam().KeyContactSheetWindow();
    CContactSheetView* sheet = m_window ? m_window->selectedContactSheetView() : nullptr;
    // Waits for the item count as well as for idleness: a sheet that has not begun to list the
    // folder could also look idle. Selecting earlier could miss photos that are still to come.
    if (!sheet || !WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == files.size(); }, 60))
      return nullptr;
    sheet->SelectAll();
    sktest::PumpEvents();
    return sheet;
  }

  // Set by OpenFolder, OpenCopies or the test itself, and not deleted here.
  CSKDoc* m_doc = nullptr;
  ContactSheetWindow* m_window = nullptr;
  sigc::connection m_watchdog;
};

TEST_F(CaptureRawToolsWalkTest, AdjustCaptureTimesShiftsTheSelection) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  CContactSheetView* sheet = OpenFolder({"Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"}, folder);
  // Tells missing test data from a real failure: null with a recorded file name is reported here,
  // null without one fails at the assertion below.
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    shown = &window == GetRunningAdjustCaptureTimesWindow();
    // The widget names include the colon of the field's caption; without it the lookup returns
    // null.
    Gtk::SpinButton* hours = FindSpin(&window, "offset_Hours:");
    Gtk::SpinButton* days = FindSpin(&window, "offset_Days:");
    // Inside a lambda ASSERT_TRUE leaves only the lambda. The test itself goes on, with the dialog
    // still open and no button pressed.
    ASSERT_TRUE(hours && days);
    // The two offsets pull in opposite directions, so a lost sign or a skipped field shows in the
    // result: 2006-10-06 15:13:54 less 3 hours is 12:13:54, and one day more makes it the 7th.
    hours->set_value(-3);
    days->set_value(1);
    sktest::ClickButton(window, "Adjust");
  });
  Choose("Adjust Capture Times…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  // Proves that the window handled was the capture times dialog and not some other modal box.
  EXPECT_TRUE(shown);
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/Canon_EOS_350D.jpg", "DateTimeOriginal"), "2006:10:07 12:13:54");
  // The second photo has its own date, so this shows that the offset is added to each photo's time
  // rather than one time being written to the whole selection.
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/Apple_iPhone_6.jpg", "DateTimeOriginal"), "2014:09:17 11:05:12");
}

TEST_F(CaptureRawToolsWalkTest, MenuRotatesTheSoftRotatedJpeg) {
  SK_SKIP_WITHOUT_PROGRAM("jpegtran");
  SK_SKIP_WITHOUT_PROGRAM("djpeg");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string source = sktest::TestDataPath("jpeg/exif/Casio_EX-Z3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string folder = sktest::MakeTempDir("walk") + "/photos";
  fs::create_directories(folder);
  fs::copy_file(source, folder + "/r.jpg");
  CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
  ASSERT_NE(doc, nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  CContactSheetView* sheet = window->selectedContactSheetView();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }, 60));
  sheet->SelectAll();
  sktest::PumpEvents();
  // The document's rotation calls take a document cell, which need not equal the visible position,
  // hence the conversion.
  const uint32_t cell = sheet->VisibleCellToDocumentCell(0);
  // Turns the photo in the program only. One step clockwise is a rotation of 1, which is why the
  // reference below is made with -rotate 90.
  doc->RotateItemCW(cell, &KIVPrefs::GetGlobalKIVPrefs());
  ASSERT_EQ(doc->ItemRotation(cell, &KIVPrefs::GetGlobalKIVPrefs()), 1);

  std::string question;
  sktest::WhenModal([&](Gtk::Window& box) {
    question = box.get_title();
    sktest::ClickButton(box, "OK");
  });
  // Goes through the menu by hand instead of Choose, so that the item's sensitivity can be read
  // while the menu is open. The menu is cancelled before the item is activated, so the question
  // box does not come up over an open menu.
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* photos = sktest::OpenMenu(*bar, "Photos");
  ASSERT_NE(photos, nullptr);
  Gtk::MenuItem* item = sktest::FindMenuItem(*photos, "Rotate JPEGs Losslessly");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->get_sensitive());
  bar->cancel();
  item->activate();
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));

  const std::string scratch = sktest::MakeTempDir("jt") + "/want.jpg";
  // The reference is made from the untouched source, as r.jpg has been rewritten by now. With
  // -perfect jpegtran fails if edge blocks cannot be turned exactly, so exit code 0 also shows
  // that the photo's size suits a lossless turn.
  ASSERT_EQ(sktest::Run({"jpegtran", "-rotate", "90", "-perfect", "-outfile", scratch, source}).exitCode, 0);
  // Compares decoded pixels, since the files may differ in their metadata. The comparison sits
  // inside EXPECT_TRUE, so a mismatch does not print two whole images.
  EXPECT_TRUE(sktest::Run({"djpeg", "-pnm", folder + "/r.jpg"}).out == sktest::Run({"djpeg", "-pnm", scratch}).out);
  // With -n exiftool prints the number itself instead of a description in words.
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/r.jpg", "Orientation", {"-n"}), "1");
  // The soft rotation must drop back to 0 once the pixels are turned; left at 1, the photo would
  // be shown turned twice.
  EXPECT_EQ(doc->ItemRotation(cell, &KIVPrefs::GetGlobalKIVPrefs()), 0);
}

TEST_F(CaptureRawToolsWalkTest, ThePickersWorkTheOffsetsOutFieldByField) {
  std::string folder;
  CContactSheetView* sheet = OpenFolder({"Canon_EOS_350D.jpg"}, folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  CPreferences::GetPreferences()->SetDouble("AdjustCaptureHours", 0);
  std::vector<int> afterTime, afterDate;
  sktest::WhenModal([&](Gtk::Window& window) {
    auto* time = FindNamed<SKDatePicker>(&window, "m_adjustAbsoluteTimePicker");
    auto* date = FindNamed<SKDatePicker>(&window, "m_adjustAbsoluteDatePicker");
    ASSERT_TRUE(time && date);
    // Reads the six offsets from years down to seconds, the order of the expected vectors at the
    // end of the test.
    auto offsets = [&] {
      std::vector<int> v;
      for (const char* n : {"offset_Years:", "offset_Months:", "offset_Days:", "offset_Hours:", "offset_Minutes:",
                            "offset_Seconds:"})
        v.push_back(FindSpin(&window, n)->get_value_as_int());
      return v;
    };
    // Captured 2006-10-06 15:13:54: the picked 16:00:54 is +1 h -13 min.
    time->Fields()[0]->set_value(16);
    // The offset is the difference of each field by itself: hours 16 - 15 = 1, minutes 0 - 13 =
    // -13. It is not the 47 minutes that lie between the two times.
    time->Fields()[1]->set_value(0);
    afterTime = offsets();
    // The 8th, then the 1st of the month before: +2 days, then -1 month -5 days.
    date->Fields()[2]->set_value(8);
    // Month fields count from 1, so 9 is September: 9 - 10 = -1 month. The day is then set to 1,
    // and 1 - 6 = -5 replaces the +2 that picking the 8th gave.
    date->Fields()[1]->set_value(9);
    date->Fields()[2]->set_value(1);
    afterDate = offsets();
    int y, mo, d, h, mi, se;
    // Reads the date back from the picker, to show that it rests on the picked day after three
    // changes. Only year, month and day are compared.
    date->GetDateValue(y, mo, d, h, mi, se);
    EXPECT_EQ(std::vector<int>({y, mo, d}), std::vector<int>({2006, 9, 1}));
    sktest::ClickButton(window, "Cancel");
  });
  Choose("Adjust Capture Times…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  EXPECT_EQ(afterTime, std::vector<int>({0, 0, 0, 1, -13, 0}));
  // The time offsets from the first step are still there: changing the date leaves the hours and
  // minutes alone.
  EXPECT_EQ(afterDate, std::vector<int>({0, -1, -5, 1, -13, 0}));
  // Cancel keeps the stored offsets.
  EXPECT_EQ(CPreferences::GetPreferences()->GetDouble("AdjustCaptureHours", 0), 0);
}

TEST_F(CaptureRawToolsWalkTest, ExtractPreviewsDialogWritesThePreviewBesideTheRaw) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  std::string folder;
  CContactSheetView* sheet = OpenCopies({{"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", "IMG_1.CR2"}}, folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("raw test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  // Both preferences start as the opposite of what the handler picks, so the checks at the end can
  // pass only if the dialog stored its choices.
  CPreferences::GetPreferences()->SetBool("ExtractToSourceFolder", false);
  CPreferences::GetPreferences()->SetBool("ExtractCopyIPTC", true);
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    shown = &window == GetRunningRawToolDialog() && window.get_title() == "Extract Previews";
    Gtk::Button* source = sktest::FindButton(&window, "Extract to the source folder");
    Gtk::Button* iptc = sktest::FindButton(&window, "Copy IPTC/XMP");
    ASSERT_TRUE(source && iptc);
    // FindButton returns a plain Gtk::Button, so the cast is needed to reach the check state.
    dynamic_cast<Gtk::CheckButton*>(source)->set_active(true);
    dynamic_cast<Gtk::CheckButton*>(iptc)->set_active(false);
    sktest::ClickButton(window, "Extract");
  });
  Choose("Extract Previews…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  EXPECT_TRUE(shown);
  const std::string jpeg = folder + "/IMG_1.jpg";
  const std::string upper = folder + "/IMG_1.JPG";
  // Accepts either case of the extension. If neither file exists this names the upper-case one,
  // and the next assertion fails.
  const std::string written = fs::exists(jpeg) ? jpeg : upper;
  ASSERT_TRUE(fs::exists(written));
  // With -b exiftool writes the preview's raw bytes, so the captured output is itself a JPEG file.
  const sktest::RunResult want = sktest::Run({"exiftool", "-b", "-PreviewImage", folder + "/IMG_1.CR2"});
  // The EXIF is carried over, so the bytes differ from the embedded preview's; the image does not.
  const std::string preview = sktest::MakeTempDir("pv") + "/preview.jpg";
  sktest::WriteFile(preview, want.out);
  // The format gives file type, size and ImageMagick's signature of the pixel data, so the images
  // are compared without regard to their metadata.
  EXPECT_EQ(sktest::Run({"identify", "-format", "%m %wx%h %#", written}).out,
            sktest::Run({"identify", "-format", "%m %wx%h %#", preview}).out);
  // The fallback passed to each getter is the opposite of the expected value, so a preference that
  // was never stored fails the check.
  EXPECT_TRUE(CPreferences::GetPreferences()->GetBool("ExtractToSourceFolder", false));
  EXPECT_FALSE(CPreferences::GetPreferences()->GetBool("ExtractCopyIPTC", true));
}

TEST_F(CaptureRawToolsWalkTest, ConvertToDngDialogRunsTheConverterWithTheChosenOptions) {
  std::string folder;
  // The space in the name tests that the path reaches the converter as a single argument.
  CContactSheetView* sheet = OpenCopies({{"raw/canon/Canon_EOS_350D_stub.cr2", "IMG 1.CR2"}}, folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("raw test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  const std::string converter = sktest::MakeTempDir("conv") + "/conv";
  // Stands in for the converter: it writes each argument on a line of its own to a log beside the
  // script. The log is overwritten by each run, which suits the single photo here.
  sktest::WriteFile(converter, "#!/bin/sh\nfor a; do echo \"$a\"; done > \"$0.log\"\n");
  // The program has to run the script, so it needs the execute permission.
  fs::permissions(converter, fs::perms::owner_all);
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetString("ConvertDngConverterLocation", converter);
  prefs->SetBool("ConvertDngToSourceFolder", true);
  // Compression and preview size start different from what the handler picks, so the later checks
  // show that the dialog stored them.
  prefs->SetBool("ConvertDngAsCompressed", true);
  prefs->SetString("ConvertDngPreviewSize", "LARGE");
  bool enabled = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    Gtk::Button* convert = sktest::FindButton(&window, "Convert");
    ASSERT_NE(convert, nullptr);
    enabled = convert->get_sensitive();
    dynamic_cast<Gtk::CheckButton*>(sktest::FindButton(&window, "Compressed (lossless)"))->set_active(false);
    dynamic_cast<Gtk::CheckButton*>(sktest::FindButton(&window, "Linear (demosaiced)"))->set_active(true);
    // The first row is the medium size: it is stored as MEDIUM and reaches the converter as -p1.
    FindNamed<Gtk::ComboBoxText>(&window, "previewSizeCombo")->set_active(0);
    convert->clicked();
  });
  Choose("Convert RAW to DNG…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  EXPECT_TRUE(enabled);
  // With compression off there is no -c, linear gives -l, and the path stays whole on one line
  // despite its space.
  EXPECT_EQ(sktest::ReadFile(converter + ".log"), "-l\n-p1\n" + folder + "/IMG 1.CR2\n");
  EXPECT_FALSE(prefs->GetBool("ConvertDngAsCompressed", true));
  EXPECT_EQ(prefs->GetString("ConvertDngPreviewSize", ""), "MEDIUM");
}

// The progress window counts the photos as the converter works through them.
TEST_F(CaptureRawToolsWalkTest, ConvertToDngProgressCountsThePhotos) {
  std::string folder;
  CContactSheetView* sheet = OpenCopies(
      {{"raw/canon/Canon_EOS_350D_stub.cr2", "A.CR2"}, {"raw/canon/Canon_EOS_350D_stub.cr2", "B.CR2"}}, folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("raw test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  // Each run of the converter waits (at most 60 s) until the test lets it go on.
  const std::string converter = sktest::MakeTempDir("conv") + "/conv";
  // Each run waits for a .go file and removes it before ending, so the next run needs a new one.
  // The log is appended to, one line per run with the arguments joined by spaces, which keeps the
  // order of the runs.
  sktest::WriteFile(converter,
                    "#!/bin/sh\nn=0\nwhile [ ! -e \"$0.go\" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n"
                    "rm -f \"$0.go\"\necho \"$@\" >> \"$0.log\"\n");
  fs::permissions(converter, fs::perms::owner_all);
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetString("ConvertDngConverterLocation", converter);
  prefs->SetBool("ConvertDngToSourceFolder", true);
  prefs->SetBool("ConvertDngAsCompressed", true);
  prefs->SetBool("ConvertDngAsLinear", false);
  prefs->SetBool("ConvertDngEmbedOriginal", false);
  prefs->SetString("ConvertDngPreviewSize", "LARGE");
  std::vector<std::string> seen;
  // Polls from the main loop, which keeps running while the dialogs are up. A text is recorded
  // only when it differs from the last one seen, so many ticks on "1 of 2" make one entry and one
  // .go file. As a run is released only after its text was seen, no count can go by unnoticed.
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        for (Gtk::Window* window : sktest::VisibleWindows())
          for (const char* text : {"Converting from RAW to DNG on 1 of 2 photos",
                                   "Converting from RAW to DNG on 2 of 2 photos"})
            if (FindLabel(window, text) && (seen.empty() || seen.back() != text)) {
              seen.push_back(text);
              // The script tests only whether the file exists, so its content does not matter.
              sktest::WriteFile(converter + ".go", "");
            }
        // Returning true keeps the timer connected for the second photo.
        return true;
      },
      20);
  sktest::WhenModal([&](Gtk::Window& window) { sktest::ClickButton(window, "Convert"); });
  Choose("Convert RAW to DNG…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  // The timer's lambda refers to locals of this test, so it must stop before they go.
  watch.disconnect();
  EXPECT_EQ(seen, (std::vector<std::string>{"Converting from RAW to DNG on 1 of 2 photos",
                                            "Converting from RAW to DNG on 2 of 2 photos"}));
  // Two lines mean one converter run per photo, in order, each with the full options. LARGE
  // arrives as -p2.
  EXPECT_EQ(sktest::ReadFile(converter + ".log"),
            "-c -p2 " + folder + "/A.CR2\n-c -p2 " + folder + "/B.CR2\n");
}

TEST_F(CaptureRawToolsWalkTest, SaveAsWatermarkButtonEditsTheStoredWatermark) {
  std::string folder;
  CContactSheetView* sheet = OpenFolder({"Canon_EOS_350D.jpg"}, folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  InstallPhotoOutput();
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  GetSaveAsSettings().watermarkData = "";
  // afterCancel starts with a marker text, so the check on it cannot pass if the handler never
  // ran.
  std::string afterCancel = "untouched", afterOK, message;
  bool keptOpen = false, defaultsShown = false, textOffDisables = false, scaleFollowsAnchors = false;
  // Three modal windows nest here: Save As, the watermark dialog over it, and a message box over
  // that. The last argument of WhenModal follows the nesting, 2 for the watermark dialog and 3 for
  // the box.
  sktest::WhenModal([&](Gtk::Window& saveAs) {
    Gtk::Button* button = sktest::FindButton(&saveAs, "Watermark…");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->get_sensitive());
    // First round: a missing logo keeps the dialog open, and Cancel then changes nothing.
    sktest::WhenModal(
        [&](Gtk::Window& dialog) {
          ASSERT_EQ(&dialog, GetRunningWatermarkingDialog());
          auto* text = FindNamed<Gtk::CheckButton>(&dialog, "m_renderTextCheck");
          auto* logo = FindNamed<Gtk::CheckButton>(&dialog, "m_drawLogoCheck");
          auto* path = FindNamed<Gtk::Entry>(&dialog, "m_logoPathEdit");
          auto* pixels = FindNamed(&dialog, "m_widthPixelsEdit");
          auto* matrix = FindNamed(&dialog, "m_textPositionMatrix");
          auto* scale = FindNamed<Gtk::ComboBoxText>(&dialog, "m_scaleLogoCombo");
          ASSERT_TRUE(text && logo && path && pixels && matrix && scale);
          // A new watermark has text on and logo off. The logo path is greyed out while the logo
          // is off, the width in pixels is hidden, and position 6 is chosen.
          defaultsShown = text->get_active() && !logo->get_active() && !path->get_sensitive() &&
                          !pixels->get_visible() && FindLabel(&dialog, "40%") != nullptr &&
                          FindLabel(&dialog, "5%") != nullptr &&
                          FindNamed<Gtk::RadioButton>(&dialog, "position_6")->get_active();
          // Turning the text off must grey out both the pixel width and the position matrix. It is
          // turned on again afterwards, so that only the logo can make OK fail.
          text->set_active(false);
          textOffDisables = !pixels->get_sensitive() && !matrix->get_sensitive();
          text->set_active(true);
          logo->set_active(true);
          FindNamed<Gtk::CheckButton>(&dialog, "m_drawLogoULCheck")->set_active(true);
          // With one corner ticked the scale can be chosen. Row 2 is picked so that the next step
          // has something to undo: a second corner must disable the combo and put it back to row
          // 0.
          const bool oneAnchor = scale->get_sensitive();
          scale->set_active(2);
          FindNamed<Gtk::CheckButton>(&dialog, "m_drawLogoLRCheck")->set_active(true);
          scaleFollowsAnchors = oneAnchor && !scale->get_sensitive() && scale->get_active_row_number() == 0;
          path->set_text("/nonexistent/logo.png");
          // Queued before OK is clicked, because the box comes up during that click and has to be
          // answered for the click to return.
          sktest::WhenModal(
              [&](Gtk::Window& box) {
                message = AllLabelText(&box);
                sktest::ClickButton(box, "OK");
              },
              20000, 3);
          sktest::ClickButton(dialog, "OK");
          // Asked after the message box is gone: the dialog must still be running, as OK was
          // refused.
          keptOpen = SKModal::IsRunningFor(&dialog);
          sktest::ClickButton(dialog, "Cancel");
        },
        20000, 2);
    // clicked() returns only once the watermark dialog has closed, so the settings can be read on
    // the next line.
    button->clicked();
    afterCancel = GetSaveAsSettings().watermarkData;
    // Second round: the lower-right position, taken at OK.
    sktest::WhenModal(
        [&](Gtk::Window& dialog) {
          FindNamed<Gtk::RadioButton>(&dialog, "position_8")->set_active(true);
          sktest::ClickButton(dialog, "OK");
        },
        20000, 2);
    button->clicked();
    // Read before Save As is cancelled: OK in the watermark dialog stores the watermark at once,
    // without waiting for the save.
    afterOK = GetSaveAsSettings().watermarkData;
    sktest::ClickButton(saveAs, "Cancel");
  });
  Choose("Save Photos As…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  // Clears both hooks, so that they do not carry over into later tests of the same process.
  SetOpenSaveAsDestinations(nullptr);
  SetOpenCopyDestinations(nullptr);
  EXPECT_TRUE(defaultsShown);
  EXPECT_TRUE(textOffDisables);
  EXPECT_TRUE(scaleFollowsAnchors);
  EXPECT_NE(message.find("Image set for Watermarking logo does not exist"), std::string::npos) << message;
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(afterCancel, "");
  // The number in the button's name is the one stored: position_8 gives 8, where the default was
  // 6.
  EXPECT_NE(afterOK.find("<Position>8</Position>"), std::string::npos) << afterOK;
  EXPECT_NE(afterOK.find("<Text>Copyright {copyright}</Text>"), std::string::npos) << afterOK;
}

// The mean red, green and blue (0-255) of a region of an image, as ImageMagick reads it.
std::string MeanColour(const std::string& image, const WatermarkRect& r) {
  // The region is passed as WxH+X+Y, so a 14 by 14 square at 13,3 becomes 14x14+13+3. +repage
  // drops the crop's offset. The means run from 0 to 1 and are scaled to 255, and the callers read
  // the three numbers back with sscanf.
  return sktest::Run({"convert", image, "-crop",
                      std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
                          std::to_string(r.y),
                      "+repage", "-format", "%[fx:round(mean.r*255)] %[fx:round(mean.g*255)] %[fx:round(mean.b*255)]",
                      "info:"})
      .out;
}

// Save Photos As… with a TIFF logo whose right half is transparent: the left half
// covers the photo in red, through the right half the photo shows as it does
// without the watermark.
TEST_F(CaptureRawToolsWalkTest, SaveAsDrawsATiffLogoThroughItsTransparentPart) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  // Needed because Save is pressed with the real pointer here, not through the button's signal.
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  // A small photo keeps the two saves cheap.
  const std::string folder = sktest::MakeTempDir("walk") + "/photos";
  fs::create_directories(folder);
  // The gradient runs from top to bottom, so colours depend on the row. The two saves can
  // therefore be compared only over the same rectangle.
  ASSERT_EQ(sktest::Run({"convert", "-size", "300x200", "gradient:navy-gold", "-quality", "95", folder + "/photo.jpg"})
                .exitCode,
            0);
  m_doc = controller.NewDocumentFromPath(folder, nullptr);
  ASSERT_NE(m_doc, nullptr);
  m_window = GetShellBrowserSeam().KeyContactSheetWindow();
  CContactSheetView* sheet = m_window ? m_window->selectedContactSheetView() : nullptr;
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }, 60));
  sheet->SelectAll();
  sktest::PumpEvents();
  InstallPhotoOutput();
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  const std::string logo = sktest::MakeTempDir("logo") + "/logo.tif";
  // The corners of a rectangle are inclusive, so 0,0 to 19,19 paints columns 0-19 red and leaves
  // columns 20-39 transparent.
  ASSERT_EQ(sktest::Run({"convert", "-size", "40x20", "xc:none", "-fill", "red", "-draw", "rectangle 0,0 19,19", logo})
                .exitCode,
            0);
  // Serves twice: its XML becomes the watermark of the save, and its LogoRects later tells where
  // the logo was drawn. One object for both keeps the measured place in step with the settings.
  Watermarker mark;
  mark.drawText = 0;
  mark.drawImageLogo = 1;
  mark.imageLogoPath = logo;
  mark.imageLogoOpacity = 255;
  // A single anchor, so LogoRects must report one rectangle and rects[0] is the only one used.
  mark.anchors[0] = 1;
  std::string xml;
  mark.SaveToXMLString(xml);
  std::string outputs[2];
  // Saves the photo twice, first without and then with the watermark. Only the subfolder and
  // renderWatermark differ, so any difference in the images comes from the watermark.
  for (int marked = 0; marked < 2; ++marked) {
    SaveAsSettings& settings = GetSaveAsSettings();
    settings.destinationType = 1;
    settings.createSubfolderPath = marked ? "marked" : "plain";
    settings.openDestination = false;
    settings.scaleType = 0;
    settings.renderWatermark = marked != 0;
    settings.watermarkData = xml;
    sktest::WhenModal([&](Gtk::Window& saveAs) {
      Gtk::Button* save = sktest::FindButton(&saveAs, "Save");
      ASSERT_NE(save, nullptr);
      // Off the button first: a pointer already in place makes the synced move wait.
      sktest::Xdotool({"mousemove", "0", "0"}, 50);
      sktest::ClickWidget(*save);
    });
    Choose("Save Photos As…");
    ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
    // Finds the saved photo by its folder, whatever its file name is. The second pass also meets
    // the first pass's file, but its parent folder does not match.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().parent_path().filename() == (marked ? "marked" : "plain")) outputs[marked] = entry.path();
  }
  SetOpenSaveAsDestinations(nullptr);
  SetOpenCopyDestinations(nullptr);
  // An empty path means that the save left no file in its subfolder.
  ASSERT_FALSE(outputs[0].empty());
  ASSERT_FALSE(outputs[1].empty());
  // The size comes from the saved file, since the logo's place is worked out from the size of the
  // output.
  const std::string size = sktest::Run({"identify", "-format", "%w %h", outputs[1]}).out;
  int width = 0, height = 0;
  ASSERT_EQ(sscanf(size.c_str(), "%d %d", &width, &height), 2) << size;
  WatermarkRect rects[9];
  ASSERT_EQ(mark.LogoRects(width, height, 40, 20, rects), 1);
  // A width of 40 shows that the logo was drawn unscaled, so its halves meet 20 pixels in. The
  // squares below then cover columns 3-16 of the red half and 23-36 of the clear one, which leaves
  // 3 pixels free on each side.
  ASSERT_EQ(rects[0].w, 40);
  // A pixel in from the halves' edges, past the JPEG blocks' ringing.
  const WatermarkRect opaque{rects[0].x + 3, rects[0].y + 3, 14, 14}, clear{rects[0].x + 23, rects[0].y + 3, 14, 14};
  int r = 0, g = 0, b = 0, pr = 0, pg = 0, pb = 0;
  ASSERT_EQ(sscanf(MeanColour(outputs[1], opaque).c_str(), "%d %d %d", &r, &g, &b), 3);
  // Not exactly 255, 0, 0, because the output is compressed with loss.
  EXPECT_TRUE(r >= 240 && g <= 16 && b <= 16) << r << " " << g << " " << b;
  ASSERT_EQ(sscanf(MeanColour(outputs[1], clear).c_str(), "%d %d %d", &r, &g, &b), 3);
  ASSERT_EQ(sscanf(MeanColour(outputs[0], clear).c_str(), "%d %d %d", &pr, &pg, &pb), 3);
  // Both files are compressed separately, and the red half beside this region affects only one of
  // them, so a difference of up to 4 in 255 per channel is allowed.
  EXPECT_LE(std::max({std::abs(r - pr), std::abs(g - pg), std::abs(b - pb)}), 4)
      << r << " " << g << " " << b << " against " << pr << " " << pg << " " << pb;
}

TEST_F(CaptureRawToolsWalkTest, SendPhotosWatermarkButtonEditsTheDialogsWatermark) {
  std::string folder;
  CContactSheetView* sheet = OpenFolder({"Canon_EOS_350D.jpg"}, folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  InstallPhotoOutput();
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  bool opened = false, textOffKept = false;
  sktest::WhenModal([&](Gtk::Window& send) {
    Gtk::Button* button = sktest::FindButton(&send, "Watermark…");
    ASSERT_TRUE(button && button->get_sensitive());
    sktest::WhenModal(
        [&](Gtk::Window& dialog) {
          opened = &dialog == GetRunningWatermarkingDialog();
          // Text is on by default, so turning it off is a change that the second opening can
          // recognise.
          FindNamed<Gtk::CheckButton>(&dialog, "m_renderTextCheck")->set_active(false);
          sktest::ClickButton(dialog, "OK");
        },
        20000, 2);
    button->clicked();
    // Opened again, the dialog shows what the first OK took.
    sktest::WhenModal(
        [&](Gtk::Window& dialog) {
          textOffKept = !FindNamed<Gtk::CheckButton>(&dialog, "m_renderTextCheck")->get_active();
          sktest::ClickButton(dialog, "Cancel");
        },
        20000, 2);
    // The second handler is queued only after the first click has returned. Both wait for a window
    // at nesting 2, so queuing them together could let both act on the first opening.
    button->clicked();
    // Cancelled, so the test sends nothing.
    sktest::ClickButton(send, "Cancel");
  });
  Choose("Send Photos via Email…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  SetOpenSaveAsDestinations(nullptr);
  SetOpenCopyDestinations(nullptr);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(textOffKept);
}

}  // namespace
