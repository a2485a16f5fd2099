// A caption longer than its IIM field, pasted into IPTC Info as a user does: OK
// names the field and the bytes IIM keeps before anything is written; going on
// writes the whole text to XMP and its first whole characters to IIM, going back
// leaves the file as it was. exiftool reads the file back.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/VariablesInstall.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/IPTCWindowsFixture.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

// Drives the IPTC Info window with real X key events on a copy of a photo and judges each save by
// what outside tools read from the file. RunInfo opens the window from the contact sheet and runs
// a check inside it; the test does this twice on the same photo, first with a caption too long for
// IIM, then with a short one. The scripted message boxes record each question and supply the
// answers.
class IIMLengthWalkTest : public sktest::IPTCWindowsFixture {
 protected:
  // The scripted boxes are a local of the test body and are gone by now, even after an ASSERT
  // ended it early. The service pointer is therefore cleared before the base class tears down the
  // windows.
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    IPTCWindowsFixture::TearDown();
  }

  // "I" on the selected photo opens IPTC Info; `action` runs while it is up.
  bool RunInfo(const std::function<void(Gtk::Window&, IPTCDialogWindow&, CIPTCInfo&)>& action) {
    // Set before the checks, because a failing ASSERT inside the lambda leaves only the lambda.
    // False therefore means that the window never came up.
    bool shown = false;
    // Registered before the key press: the window is modal, so the code after PressKey runs only
    // once it has closed.
    sktest::WhenModal(
        [&](Gtk::Window& info) {
          shown = true;
          IPTCDialogWindow* current = IPTCDialogWindow::Current();
          ASSERT_NE(current, nullptr);
          action(info, *current, dynamic_cast<CIPTCInfo&>(current->Dialog()));
        },
        60000);
    sktest::PressKey(*window, GDK_KEY_i);
    return shown;
  }
};

TEST_F(IIMLengthWalkTest, APastedCaptionOverTheIIMLengthIsNamedAndCutOnlyInIIM) {
  SK_SKIP_WITHOUT_PEERS();
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CContactSheetView* sheet = OpenPhotoCopies({"Nikon_D90.jpg"}, "iimlength", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  const std::string photo = folder + "/Nikon_D90.jpg";
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn",
                         "-XMP-dc:Description=Harbour at dawn", photo})
                .exitCode,
            0);
  // xdotool sends its keys to whichever window holds the X focus, so the browser must have it
  // before any typing.
  ASSERT_TRUE(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}, 0).exitCode == 0);
  ASSERT_TRUE(WaitFor([&] { return window->is_active(); }, 10));
  sheet->SetFocus();
  sktest::PumpEvents();
  sktest::ScriptedBoxes boxes;
  boxes.runDialogs = true;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);

  // 2,101 bytes: the 2,000th byte is the first half of an "é".
  std::string caption = "a";
  // Each "é" is two bytes: 1 + 2 × 1050 = 2101. After the single "a" they start at even bytes, so
  // one covers bytes 2000 and 2001 and the last whole one ends at 1999. Without the "a", a cut at
  // 2000 would split nothing.
  for (int i = 0; i < 1050; ++i) caption += "\xC3\xA9";
  const std::string before = sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract", true);

  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    SKTextView* text = w.TextViewOf(dialog.m_captionEdit);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == text; }, 20));
    // With the old caption selected, the paste replaces it instead of adding to it.
    text->SelectText();
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(caption);
    sktest::Xdotool({"key", "ctrl+v"}, 0);
    // The key arrives through the X server and this process also serves the clipboard, so the text
    // appears only while events are being handled.
    ASSERT_TRUE(WaitFor([&] { return text->get_buffer()->get_text() == caption; }, 20));

    // Going back to edit writes nothing and keeps the window.
    sktest::ClickButton(info, "OK");
    // No answer has been scripted yet, so this first question ends in going back. ASSERT guards
    // the index below.
    ASSERT_EQ(boxes.asked.size(), 1u);
    const std::string& warning = boxes.asked[0];
    EXPECT_NE(warning.find("Nikon_D90.jpg"), std::string::npos) << warning;
    EXPECT_NE(warning.find("Description/Caption is 2101 bytes long, more than the 2000 bytes of its IIM field: "
                           "IIM keeps the first 1999 bytes, XMP the whole text."),
              std::string::npos)
        << warning;
    EXPECT_TRUE(info.get_visible());
    EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract", true), before);

    // Answer 1 is the one that goes on with the save.
    boxes.answers = {1};
    sktest::ClickButton(info, "OK");
  }));
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[1], boxes.asked[0]);
  // The files are read only once the sheet has finished its work.
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy(); }, 30));
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-XMP-dc:Description", true), caption);
  // 1999 bytes are the "a" and 999 whole "é".
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract", true), caption.substr(0, 1999));
  // A second reader confirms the cut; exiv2 ends the value with a newline.
  EXPECT_EQ(sktest::Run({"exiv2", "-q", "-g", "Iptc.Application2.Caption", "-Pv", photo}).out,
            caption.substr(0, 1999) + "\n");

  // A caption within the IIM length saves without a word.
  boxes.asked.clear();
  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    SKTextView* text = w.TextViewOf(dialog.m_captionEdit);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == text; }, 20));
    text->SelectText();
    sktest::Xdotool({"type", "--delay", "30", "Gull"}, 0);
    ASSERT_TRUE(WaitFor([&] { return text->get_buffer()->get_text() == "Gull"; }, 20));
    sktest::ClickButton(info, "OK");
  }));
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy(); }, 30));
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract", true), "Gull");
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-XMP-dc:Description", true), "Gull");
}

}  // namespace
