// The program's questions answered with the keyboard, as a user does: Tab puts the
// focus ring on a button, and Return or Space then does what that button says;
// Return with the focus left where the question put it is the default button, and
// Return in a one-line field confirms its dialog. Each row reaches its question by
// the user's path (keys through the X server), and the photo is read back with
// exiftool where the answer decides what is written. A quit the user agreed to in
// a job's window asks nothing more once the job is done.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "Foundation/ScopedProgramService.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "Metadata/IPTCSnapshots.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/Browser/IPTCFieldsBox.h"
#include "Source_GTK/Framework/CProgressDialog.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Variables/CSequence.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/IPTCWindowsFixture.h"
#include "tests/support/PhotographersDaySupport.h"
#include "SettingsStoreSupport.h"

namespace {

using sktest::WaitFor;

std::string Caption(const std::string& path) {
  return sktest::ExiftoolValue(path, "IPTC:Caption-Abstract", {"-charset", "iptc=UTF8"});
}

// How a row answers: Tab until the focus ring is on `button` ("" leaves the focus
// where the question put it), then `key`.
struct Answer {
  const char* button;
  const char* key;
};

class QuestionAnswersWalkTest : public sktest::IPTCWindowsFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_DISPLAY();
    for (const char* tool : {"xdotool", "exiftool"})
      if (!sktest::HaveProgram(tool)) SK_MISSING(std::string("the program ") + tool);
    IPTCWindowsFixture::SetUp();
    InstallPhotoOutput();
  }

  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    if (nikon.empty()) return false;
    folder = sktest::MakeTempDir("answers");
    photo = folder + "/Nikon_D90.jpg";
    std::filesystem::copy_file(nikon, photo);
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn", photo});
    return ShowFolder(1);
  }
  // The folder in a browser window, once its `items` photos are in.
  bool ShowFolder(uint32_t items) {
    if (!controller.NewDocumentFromPath(folder, nullptr)) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    return sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == items; }, 60);
  }

  void FocusBrowser() {
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)});
    ASSERT_TRUE(WaitFor([&] { return window->is_active(); }, 10));
    sheet->Grid().SelectNone();
    sheet->Grid().SelectRangeFromThrough(0, 0);
    sheet->SetFocus();
    sktest::PumpEvents(100);
  }

  // Answers the question that `ask` brings up, as the row says; the words it asked.
  std::string AnswerQuestion(const Answer& answer, int depth, const std::function<void()>& ask) {
    std::string asked;
    sktest::WhenModal([&](Gtk::Window& box) { asked = sktest::day::AnswerWithKeys(box, answer.button, answer.key); },
        60000, depth);
    ask();
    return asked;
  }

  // A right click with the real pointer on the sheet's cell `v`, then the pointer
  // through the context menu's `path` (a submenu's item, then its item…).
  void ChooseFromContextMenu(uint32_t v, const std::vector<std::string>& path) {
    _UnsRect cell;
    sheet->DrawingRectForCell(&cell, v);
    ASSERT_TRUE(sktest::ClickAt(sheet->DrawingArea(), (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, 3));
    Gtk::Menu* menu = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (menu = sktest::MappedMenuOf(sheet->DrawingArea())) != nullptr; }, 10));
    for (size_t at = 0; at < path.size(); ++at) {
      Gtk::MenuItem* item = sktest::FindMenuItem(*menu, path[at]);
      ASSERT_NE(item, nullptr) << "no item " << path[at];
      ASSERT_TRUE(WaitFor([&] { return item->get_mapped() && item->get_allocated_height() > 1; }, 10));
      if (at + 1 == path.size()) {
        sktest::PumpEvents(100);
        sktest::ClickWidget(*item, 1, 0);
        return;
      }
      sktest::MovePointerTo(*item, item->get_allocated_width() / 2, item->get_allocated_height() / 2);
      ASSERT_TRUE(WaitFor([&] { return item->get_submenu() && item->get_submenu()->get_mapped(); }, 10));
      menu = item->get_submenu();
    }
  }

  std::string folder, photo;
};

// IPTC Info's "save your changes?" on Escape after a typed caption: Yes writes it,
// No leaves the photo as it was, Cancel keeps the window with the typed caption.
TEST_F(QuestionAnswersWalkTest, SaveChangesOnClosingIPTCInfo) {
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  struct Row {
    Answer answer;
    bool saved;  // the typed caption is in the photo
    bool stays;  // IPTC Info is still open after the answer
  } rows[] = {
      {{"No", "Return"}, false, false},    {{"No", "space"}, false, false}, {{"Cancel", "Return"}, false, true},
      {{"Cancel", "space"}, false, true}, {{"Yes", "space"}, true, false}, {{"", "Return"}, true, false},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.answer.button) + " " + row.answer.key);
    const std::string typed = "Gulls " + std::to_string(++round);
    const std::string before = Caption(photo);
    FocusBrowser();
    bool stayed = false;
    sktest::WhenModal(
        [&](Gtk::Window& info) {
          IPTCDialogWindow* current = IPTCDialogWindow::Current();
          ASSERT_NE(current, nullptr);
          auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
          SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
          ASSERT_NE(caption, nullptr);
          sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(info)});
          ASSERT_TRUE(WaitFor([&] { return info.get_focus() == caption && caption->get_buffer()->get_has_selection(); }));
          // BackSpace clears the selected caption, then the new one is typed.
          sktest::Xdotool({"key", "BackSpace"}, 50);
          ASSERT_TRUE(WaitFor([&] { return caption->get_buffer()->get_text().empty(); }, 10));
          ASSERT_TRUE(sktest::day::TypeIntoView(*caption, typed));
          ASSERT_EQ(caption->get_buffer()->get_text(), typed);
          const std::string asked =
              AnswerQuestion(row.answer, 2, [] { sktest::Xdotool({"key", "Escape"}, 100); });
          EXPECT_EQ(asked, "Changes have been made.  Do you want to save your changes?");
          stayed = WaitFor([&] { return !info.get_visible(); }, 3) == false;
          if (stayed) {
            EXPECT_EQ(caption->get_buffer()->get_text(), typed);
            // Leave without saving, with the pointer.
            AnswerQuestion({"", "n"}, 2, [&] { sktest::ClickButton(info, "Cancel"); });
          }
        },
        60000);
    sktest::Xdotool({"key", "i"}, 100);
    EXPECT_TRUE(WaitFor([&] { return IPTCDialogWindow::Current() == nullptr; }, 30));
    EXPECT_EQ(stayed, row.stays);
    EXPECT_EQ(Caption(photo), row.saved ? typed : before);
  }
}

// "Are you sure you want to quit?" on Ctrl+Q: No, by Return or Space on it, keeps
// the program and its window.
TEST_F(QuestionAnswersWalkTest, QuitQuestionNoKeepsTheProgram) {
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  for (const Answer& answer : {Answer{"No", "Return"}, Answer{"No", "space"}}) {
    SCOPED_TRACE(std::string(answer.button) + " " + answer.key);
    FocusBrowser();
    const std::string asked = AnswerQuestion(answer, 1, [] { sktest::Xdotool({"key", "ctrl+q"}, 100); });
    EXPECT_EQ(asked, "Are you sure you want to quit Skarda?");
    sktest::PumpEvents(300);
    EXPECT_FALSE(VORIzu::IsQuitting());
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(GetShellBrowserSeam().KeyContactSheetWindow(), window);
  }
}

// Ctrl+Q in the window of a running Save As, Yes to "quit as soon as it has
// finished": once the job is done the program quits with no second question,
// though the preference asks before a quit, and every photo it wrote is whole.
TEST_F(QuestionAnswersWalkTest, YesToQuitWhenTheSaveAsIsDoneAsksNothingMore) {
  // Large camera photos saved at their full size: the job runs for seconds.
  const std::string large = sktest::TestDataPath("jpeg/exif/Google_Pixel_IMG_20180725_163423.jpg");
  if (large.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  SK_SKIP_WITHOUT_PROGRAM("identify");
  folder = sktest::MakeTempDir("quitjob");
  constexpr int kPhotos = 8;
  for (int i = 1; i <= kPhotos; ++i) std::filesystem::copy_file(large, folder + "/Pier " + std::to_string(i) + ".jpg");
  ASSERT_TRUE(ShowFolder(kPhotos));
  ASSERT_TRUE(GetAccessibilitySettings().askOnQuit) << "the preference to ask before quitting is on";
  // The job's window, as the program's start-up installs it.
  ScopedProgramService<ProgressDialogRunner> progress{&ProgramServices::progressDialog, CProgressDialog::Runner()};
  GetSaveAsSettings() = SaveAsSettings();
  GetSaveAsSettings().destinationType = 1;
  GetSaveAsSettings().createSubfolderPath = "saved";
  GetSaveAsSettings().openDestination = false;
  // A quit that an earlier round left standing (the program here outlives it) is
  // taken back as a user does: Ctrl+Q, No.
  if (VORIzu::IsQuitting()) {
    FocusBrowser();
    AnswerQuestion({"No", "Return"}, 1, [] { sktest::Xdotool({"key", "ctrl+q"}, 100); });
    ASSERT_FALSE(VORIzu::IsQuitting());
  }
  FocusBrowser();
  sktest::Xdotool({"key", "ctrl+a"}, 100);
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == kPhotos; }, 10));

  // What shows, in turn: Save As (Save), the job's window (Ctrl+Q), its question
  // (Yes); any question after that is recorded and answered No.
  enum { kSaveAs, kJob, kJobQuestion, kAfter } stage = kSaveAs;
  std::string jobQuestion;
  std::vector<std::string> later;
  bool typed = false;
  // A window answered, or with its click still to come, is not seen again (by its
  // X window: the next question may take the same address).
  std::vector<std::string> answered;
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        Gtk::Window* top = SKModal::InnermostWindow();
        if (!top || !top->get_visible() || std::ranges::count(answered, sktest::XidOf(*top)) > 0)
          return true;
        auto* box = dynamic_cast<Gtk::MessageDialog*>(top);
        const std::string text = box ? std::string(box->property_secondary_text().get_value()) : "";
        // Each click from a source of its own: the window it opens runs its loop
        // inside that click, and this watch must go on seeing what shows.
        auto click = [&, top, text](const char* label) {
          answered.push_back(sktest::XidOf(*top));
          Glib::signal_timeout().connect_once(
              [top, text, label] {
                sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*top)});
                Gtk::Button* button = sktest::FindButton(top, label);
                if (!button) {
                  ADD_FAILURE() << "no button " << label << " in \"" << text << "\"";
                  SKModal::AbortInnermost();
                  return;
                }
                sktest::ClickWidget(*button, 1, 100);
              },
              0);
        };
        if (stage == kSaveAs && top->get_title() == "Save As") {
          stage = kJob;
          click("Save");
        } else if (stage == kJob && top->get_title() == "Saving selected Photos..." && top->get_mapped() &&
                   top->get_window() && top->get_window()->is_viewable()) {
          stage = kJobQuestion;
          answered.push_back(sktest::XidOf(*top));
          // The key goes to the window once the X server has given it the focus.
          for (int attempt = 0; attempt < 20 && !top->is_active(); ++attempt) {
            sktest::Xdotool({"windowfocus", sktest::XidOf(*top)}, 0);
            WaitFor([&] { return top->is_active(); }, 1);
          }
          if (top->is_active())
            Glib::signal_timeout().connect_once(
                [&typed] { typed = sktest::Xdotool({"key", "ctrl+q"}, 0).exitCode == 0; }, 0);
        } else if (stage == kJobQuestion && box) {
          stage = kAfter;
          jobQuestion = text;
          click("Yes");
        } else if (stage == kAfter && box) {
          later.push_back(text);
          click("No");
        }
        return true;
      },
      20);
  sktest::Xdotool({"key", "ctrl+s"}, 0);
  const bool quit = sktest::WaitForStep("the program quits once the job is done", [&] {
    return (stage == kAfter && SKModal::Depth() == 0 && VORIzu::IsQuitting()) || !later.empty();
  }, 150);
  // A second question is answered within the watch; the program stays.
  sktest::WaitForStep("no window left open", [&] { return SKModal::Depth() == 0; }, 30);
  sktest::PumpEvents(300);
  watch.disconnect();
  EXPECT_TRUE(typed) << "Ctrl+Q did not reach the job's window while it ran (stage " << stage << ")";
  EXPECT_NE(jobQuestion.find("Quit Skarda as soon as it has finished?"), std::string::npos) << jobQuestion;
  EXPECT_TRUE(quit && later.empty() && VORIzu::IsQuitting())
      << "after Yes the program asked again: " << (later.empty() ? std::string("(nothing)") : later[0]);
  // What the job wrote before the program quit: every photo, whole.
  for (int i = 1; i <= kPhotos; ++i) {
    const std::string saved = folder + "/saved/Pier " + std::to_string(i) + ".JPG";
    SCOPED_TRACE(saved);
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(sktest::ExiftoolValue(saved, "FileType"), "JPEG");
    EXPECT_EQ(sktest::ExiftoolValue(saved, "Warning"), sktest::ExiftoolValue(large, "Warning"));
    const sktest::RunResult read = sktest::Run({"identify", "-regard-warnings", "-format", "%w %h", saved});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, sktest::Run({"identify", "-format", "%w %h", large}).out);
  }
  // The program here outlives its quit: it is left as it was found (Ctrl+Q, No).
  if (VORIzu::IsQuitting()) {
    FocusBrowser();
    AnswerQuestion({"No", "Return"}, 1, [] { sktest::Xdotool({"key", "ctrl+q"}, 100); });
  }
}

// "Paste the IPTC Snapshot to all of the selected photos?", asked when the context
// menu's IPTC Snapshot > Paste is chosen on one of two selected photos: Yes, by
// Return or Space on it (or Return where the question put the focus), writes the
// snapshot's caption into the photo; No leaves it as it was.
TEST_F(QuestionAnswersWalkTest, PastingASnapshotOnTheSelectedPhotosDoesWhatTheAnswerSays) {
  const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  if (nikon.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const struct Row {
    Answer answer;
    bool pasted;
  } rows[] = {
      {{"No", "Return"}, false}, {{"No", "space"}, false}, {{"Yes", "Return"}, true},
      {{"Yes", "space"}, true},  {{"", "Return"}, true},
  };
  constexpr uint32_t kRows = sizeof rows / sizeof rows[0];
  // "A.jpg", whose snapshot is pasted, and a photo of its own for each row.
  folder = sktest::MakeTempDir("pastesnapshot");
  auto target = [&](uint32_t row) { return folder + "/B" + std::to_string(row + 1) + ".jpg"; };
  std::filesystem::copy_file(nikon, folder + "/A.jpg");
  sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn", folder + "/A.jpg"});
  for (uint32_t row = 0; row < kRows; ++row) {
    std::filesystem::copy_file(nikon, target(row));
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Gulls " + std::to_string(row + 1),
                 target(row)});
  }
  ASSERT_TRUE(ShowFolder(kRows + 1));
  // The one snapshot of this program run, taken from A's context menu.
  ClearIPTCSnapshotsForTesting();
  FocusBrowser();
  ChooseFromContextMenu(0, {"IPTC Snapshot", "Take"});
  ASSERT_TRUE(WaitFor([] { return GetIPTCSnapshotCount() == 1; }, 10));
  for (uint32_t row = 0; row < kRows; ++row) {
    const Row& r = rows[row];
    SCOPED_TRACE(std::string(r.answer.button[0] ? r.answer.button : "(the focus where the question put it)") + " " +
                 r.answer.key);
    const std::string before = Caption(target(row));
    // A is selected; Ctrl and a click add the row's photo, as a hand does.
    FocusBrowser();
    ASSERT_EQ(sheet->Document()->ItemName(sheet->VisibleCellToDocumentCell(row + 1)),
              std::filesystem::path(target(row)).filename().string());
    _UnsRect cell;
    sheet->DrawingRectForCell(&cell, row + 1);
    sktest::Xdotool({"keydown", "ctrl"}, 50);
    sktest::ClickAt(sheet->DrawingArea(), (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, 1, 200);
    sktest::Xdotool({"keyup", "ctrl"}, 100);
    ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 2; }, 10));
    const std::string asked = AnswerQuestion(r.answer, 1, [&] { ChooseFromContextMenu(row + 1, {"IPTC Snapshot", "Paste"}); });
    EXPECT_EQ(asked, "Are you sure you want to paste the fields captured in the IPTC Snapshot to all of the selected "
                     "photos?");
    EXPECT_TRUE(WaitFor([&] { return SKModal::Depth() == 0; }, 30));
    if (r.pasted) {
      EXPECT_TRUE(WaitFor([&] { return Caption(target(row)) == "Harbour at dawn"; }, 30))
          << "the snapshot was not pasted: " << Caption(target(row));
    } else {
      sktest::PumpEvents(500);
      EXPECT_EQ(Caption(target(row)), before);
    }
  }
}

// Tools > Set Sequence…: a typed "050" and Return set the sequence to 050.
TEST_F(QuestionAnswersWalkTest, ReturnInSetSequenceKeepsTheTypedNumber) {
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  FocusBrowser();
  std::string shown;
  bool closed = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)});
    auto* entry = dynamic_cast<Gtk::Entry*>(dialog.get_focus());
    ASSERT_NE(entry, nullptr) << "the field has the focus";
    sktest::Xdotool({"key", "ctrl+a", "BackSpace"}, 50);
    ASSERT_TRUE(WaitFor([&] { return entry->get_text().empty(); }, 10));
    sktest::Xdotool({"type", "--delay", "40", "050"}, 50);
    ASSERT_TRUE(WaitFor([&] { return entry->get_text() == "050"; }, 10)) << entry->get_text();
    sktest::Xdotool({"key", "Return"}, 50);
    closed = WaitFor([&] { return !SKModal::IsRunningFor(&dialog); }, 10);
    shown = entry->get_text();
    if (!closed) sktest::ClickButton(dialog, "Cancel");
  });
  ASSERT_TRUE(sktest::day::ChooseFromMenuBar(*window, "Tools", "Set Sequence…"));
  EXPECT_TRUE(WaitFor([&] { return SKModal::Depth() == 0; }, 30));
  EXPECT_TRUE(closed) << "Return left Set Sequence open";
  EXPECT_EQ(shown, "050");
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "050");
}

// IPTC Info: Return in the one-line City field is the OK button's: the city is
// written and the window closes.
TEST_F(QuestionAnswersWalkTest, ReturnInAOneLineFieldOfIPTCInfoIsOK) {
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  FocusBrowser();
  bool closed = false;
  sktest::WhenModal([&](Gtk::Window& info) {
    [&] {
      IPTCDialogWindow* current = IPTCDialogWindow::Current();
      ASSERT_NE(current, nullptr);
      auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
      SKTextView* city = current->TextViewOf(dialog.m_cityEdit);
      ASSERT_NE(city, nullptr);
      ASSERT_TRUE(city->IsFieldEditor());
      sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(info)});
      IPTCFieldsBox::MakeViewVisible(city);
      ASSERT_TRUE(WaitFor([&] { return city->get_mapped() && city->get_allocated_height() > 1; }, 10));
      sktest::ClickWidget(*city, 1, 100);
      ASSERT_TRUE(WaitFor([&] { return info.get_focus() == city; }, 10));
      ASSERT_TRUE(sktest::day::TypeIntoView(*city, "Gdansk"));
      sktest::Xdotool({"key", "Return"}, 50);
      closed = WaitFor([&] { return !SKModal::IsRunningFor(&info); }, 10);
      EXPECT_EQ(city->get_buffer()->get_text(), "Gdansk") << "Return typed into the field";
    }();
    // A window Return left open is left without saving.
    if (SKModal::IsRunningFor(&info)) AnswerQuestion({"", "n"}, 2, [&] { sktest::ClickButton(info, "Cancel"); });
  });
  sktest::Xdotool({"key", "i"}, 100);
  EXPECT_TRUE(WaitFor([&] { return IPTCDialogWindow::Current() == nullptr; }, 30));
  EXPECT_TRUE(closed) << "Return left IPTC Info open";
  EXPECT_EQ(sktest::ExiftoolValue(photo, "IPTC:City"), "Gdansk");
}

}  // namespace
