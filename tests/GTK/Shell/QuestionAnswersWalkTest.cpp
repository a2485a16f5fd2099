// The program's questions answered with the keyboard, as a user does: Tab puts the
// focus ring on a button, and Return or Space then does what that button says;
// Return with the focus left where the question put it is the default button, and
// Return in a one-line field confirms its dialog. Each row reaches its question by
// the user's path (keys through the X server), and the photo is read back with
// exiftool where the answer decides what is written.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include <filesystem>
#include <functional>
#include <string>

#include "IPTCDialogs/CIPTCInfo.h"
#include "Source_GTK/Browser/IPTCFieldsBox.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Variables/CSequence.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/IPTCWindowsFixture.h"
#include "tests/support/PhotographersDaySupport.h"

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

class QuestionAnswersWalkTest : public sktest::IPTCWindowsFixture {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_DISPLAY();
    for (const char* tool : {"xdotool", "exiftool"})
      if (!sktest::HaveProgram(tool)) SK_MISSING(std::string("the program ") + tool);
    IPTCWindowsFixture::SetUp();
  }
  void TearDown() override {
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }

  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    if (nikon.empty()) return false;
    folder = sktest::MakeTempDir("answers");
    photo = folder + "/Nikon_D90.jpg";
    std::filesystem::copy_file(nikon, photo);
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn", photo});
    if (!controller.NewDocumentFromPath(folder, nullptr)) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    return sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; });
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
    sktest::WhenModal(
        [&](Gtk::Window& box) {
          auto* alert = dynamic_cast<Gtk::MessageDialog*>(&box);
          ASSERT_NE(alert, nullptr) << box.get_title();
          asked = alert->property_secondary_text().get_value();
          sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(box)});
          ASSERT_TRUE(WaitFor([&] { return box.is_active(); }, 10));
          if (*answer.button) {
            Gtk::Button* wanted = sktest::FindButton(&box, answer.button);
            ASSERT_NE(wanted, nullptr) << answer.button;
            for (int tabs = 0; tabs < 6 && box.get_focus() != wanted; ++tabs) sktest::Xdotool({"key", "Tab"}, 150);
            ASSERT_EQ(box.get_focus(), wanted) << "Tab never reached " << answer.button;
          }
          sktest::Xdotool({"key", answer.key}, 100);
          EXPECT_TRUE(WaitFor([&] { return !SKModal::IsRunningFor(&box); }, 10)) << "the question stays after " << answer.key;
        },
        60000, depth);
    ask();
    return asked;
  }

  std::string folder, photo;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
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
