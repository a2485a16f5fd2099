// Walks IPTC Info and the Stationery Pad as a user does: a folder open in the
// browser window, "I" on the selected photo opens IPTC Info on its caption, typing
// and Ctrl+N save it and move on, the close box with changes asks; the pad from the
// Image menu ticks the rows typed into, OK keeps it and the menu's Apply IPTC
// Stationery writes it into the selected photos. exiftool reads the files back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GuiWalkSupport.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCInfoControls.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogFrameButtons.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/SnapshotTestSupport.h"
#include "tests/support/TestSupport.h"

// From gdk/gdkx.h, which cannot come after the glibmm headers (Xlib's macros).
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;

// Records the questions; answers from the queue (Cancel when it is empty).
class ScriptedBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    asked.push_back(text);
    if ((flags & 0xF) == 0) return 1;
    if (answers.empty()) return 2;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  int DoModal(CDialog&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
  std::deque<int> answers;
};

std::string ExifCaption(const std::string& path, const char* tag = "-IPTC:Caption-Abstract") {
  sktest::RunResult r = sktest::Run({"exiftool", "-s3", tag, path});
  return r.out;
}

// Types the text into the window's focused widget key by key.
void Type(Gtk::Window& window, const std::string& text) {
  for (char c : text) sktest::PressKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
}

// The grid takes keys only in the key window: give it the X focus (xdotool).
bool MakeKeyWindow(Gtk::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
  if (!gdkWindow) return false;
  sktest::RunResult r =
      sktest::Run({"timeout", "20", "xdotool", "windowfocus", "--sync", std::to_string(gdk_x11_window_get_xid(gdkWindow))});
  return r.exitCode == 0 && WaitFor([&] { return window.is_active(); });
}

void ChooseSnapshot(IPTCDialogWindow& window, const std::string& title) {
  ASSERT_NE(window.FrameButtons(), nullptr);
  sktest::ChooseSnapshot(window.FrameButtons()->SnapshotWidget(), title);
}


}  // namespace

class IPTCWindowsWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    IPTCDialogsWindowsInstall();
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
  }
  void TearDown() override {
    SetAfxMessageBoxSeam(nullptr);
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }

  // Copies the two sample photos, opens their folder and waits for both cells.
  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    const std::string pentax = sktest::TestDataPath("jpeg/exif/Pentax_istD.jpg");
    if (nikon.empty() || pentax.empty()) return false;
    folder = sktest::MakeTempDir("walk");
    first = folder + "/Nikon_D90.jpg";
    second = folder + "/Pentax_istD.jpg";
    std::filesystem::copy_file(nikon, first);
    std::filesystem::copy_file(pentax, second);
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn", first});
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    return sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 2; });
  }

  // The first photo alone selected and the grid the key window's focus, so that
  // "I" opens IPTC Info on it.
  bool FocusOnFirstPhoto() {
    sheet->SelectNone();
    sheet->SelectRangeFromThrough(0, 0);
    if (!MakeKeyWindow(*window)) return false;
    sheet->SetFocus();
    sktest::PumpEvents();
    return true;
  }

  std::string folder, first, second;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
};

TEST_F(IPTCWindowsWalkTest, TheIKeyOpensIPTCInfoWhoseNextKeySavesAndMovesOn) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  ScriptedBoxes boxes;
  SetAfxMessageBoxSeam(&boxes);
  sheet->SelectNone();
  sheet->SelectRangeFromThrough(0, 0);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(MakeKeyWindow(*window));
  sheet->SetFocus();
  sktest::PumpEvents();

  bool shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
        // Titled with the photo's name once on screen.
        EXPECT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; })) << info.get_title();
        ASSERT_TRUE(WaitFor([&] { return info.get_focus() == current->TextViewOf(dialog.m_captionEdit); }));
        SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
        EXPECT_EQ(caption->get_buffer()->get_text(), "Harbour at dawn");
        EXPECT_TRUE(caption->get_buffer()->get_has_selection());
        // The navigation buttons follow the dialog: nothing before the first photo.
        Gtk::Button* previous = sktest::FindButton(&info, "Previous");
        Gtk::Button* next = sktest::FindButton(&info, "Next");
        ASSERT_TRUE(previous && next);
        EXPECT_FALSE(previous->get_sensitive());
        EXPECT_TRUE(next->get_sensitive());

        sktest::PressKey(info, GDK_KEY_End);
        Type(info, ", calm");
        EXPECT_EQ(dialog.m_captionEdit.text, "Harbour at dawn, calm");
        // The date row: "Current Date" locks the pickers, "Date Created" gives them back.
        Gtk::ComboBoxText* dateMode = current->ComboOf(dialog.m_dateCombo);
        SKDatePicker* date = current->DateOf(dialog.m_dateControl);
        ASSERT_TRUE(dateMode && date);
        EXPECT_TRUE(date->get_sensitive());
        dateMode->set_active(1);
        EXPECT_FALSE(date->get_sensitive());
        dateMode->set_active(0);
        EXPECT_TRUE(date->get_sensitive());
        sktest::PressKey(info, GDK_KEY_n, GDK_CONTROL_MASK);
        EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
        EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
        EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");
        EXPECT_TRUE(previous->get_sensitive());

        // Ctrl+B saves without asking and goes back; a key without Ctrl is typed.
        caption->SelectText();
        Type(info, "Gull n");
        EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
        sktest::PressKey(info, GDK_KEY_b, GDK_CONTROL_MASK);
        EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg");
        EXPECT_TRUE(boxes.asked.empty());
        EXPECT_EQ(ExifCaption(second), "Gull n\n");
        // Ctrl+Shift+N with changes asks first; not saving leaves the file alone.
        caption->SelectText();
        Type(info, "Lost");
        sktest::PressKey(info, GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
        EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0], "Changes have been made.  Do you want to save your changes?");
        EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");

        // The close box with changes asks; Cancel keeps the window, No closes it unsaved.
        caption->SelectText();
        Type(info, "Tern");
        info.close();
        sktest::PumpEvents();
        EXPECT_EQ(boxes.asked.size(), 2u);
        EXPECT_TRUE(info.get_visible());
        boxes.answers = {7};
        info.close();
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  EXPECT_TRUE(shown);
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  EXPECT_EQ(boxes.asked.size(), 3u);
  EXPECT_EQ(ExifCaption(second), "Gull n\n");
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");
}

TEST_F(IPTCWindowsWalkTest, ThePadFromTheMenuTicksWhatIsTypedAndItsApplyWritesTheSelection) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sheet->SelectAll();
  sktest::PumpEvents();
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* image = sktest::OpenMenu(*bar, "Image");
  ASSERT_NE(image, nullptr);
  Gtk::MenuItem* padItem = sktest::FindMenuItem(*image, "IPTC Stationery Pad…");
  Gtk::MenuItem* applyItem = sktest::FindMenuItem(*image, "Apply IPTC Stationery");
  bar->cancel();
  ASSERT_TRUE(padItem && applyItem);

  bool shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& padWindow) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& pad = dynamic_cast<CIPTCStationeryPad&>(current->Dialog());
        EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad");
        // The date row stays inside its column (450 wide, the second starts at 482).
        SKDatePicker* datePicker = current->DateOf(pad.m_dateControl);
        ASSERT_NE(datePicker, nullptr);
        Gtk::Widget* fixed = datePicker->get_parent();
        int pickerX = 0, pickerY = 0;
        datePicker->translate_coordinates(*fixed, 0, 0, pickerX, pickerY);
        const int column = pickerX >= 482 ? 482 : 0;
        EXPECT_LE(pickerX + datePicker->get_allocated_width(), column + 450)
            << pickerX << " + " << datePicker->get_allocated_width();
        Gtk::CheckButton* headlineBox = current->CheckOf(*pad.ApplyBox("Headline"));
        Gtk::CheckButton* urgencyBox = current->CheckOf(*pad.ApplyBox("Urgency"));
        ASSERT_TRUE(headlineBox && urgencyBox);
        EXPECT_FALSE(headlineBox->get_active());
        // Typing ticks the row; clearing the text again does not untick it.
        SKTextView* headline = current->TextViewOf(pad.m_headlineEdit);
        ASSERT_NE(headline, nullptr);
        headline->grab_focus();
        Type(padWindow, "Xa");
        EXPECT_TRUE(headlineBox->get_active());
        sktest::PressKey(padWindow, GDK_KEY_BackSpace);
        sktest::PressKey(padWindow, GDK_KEY_BackSpace);
        EXPECT_TRUE(headlineBox->get_active());
        Type(padWindow, "Regatta");
        // A choice in a pop-up ticks its row too.
        Gtk::ComboBoxText* urgency = current->ComboOf(pad.m_urgencyCombobox);
        ASSERT_NE(urgency, nullptr);
        urgency->set_active(2);
        EXPECT_TRUE(urgencyBox->get_active());
        // The colour class's evaluate field shows only with its evaluate choice.
        SKTextView* eval = current->TextViewOf(pad.m_colorClassEval);
        ASSERT_NE(eval, nullptr);
        EXPECT_FALSE(eval->get_parent()->get_visible());
        current->ComboOf(pad.m_colorClassCombo)->set_active(static_cast<int>(pad.m_colorClassCombo.items.size()) - 1);
        EXPECT_TRUE(eval->get_parent()->get_visible());
        // Typing into an evaluate field ticks its row.
        Gtk::CheckButton* colourBox = current->CheckOf(*pad.ApplyBox("Color Class"));
        ASSERT_NE(colourBox, nullptr);
        colourBox->set_active(false);
        eval->grab_focus();
        Type(padWindow, "3");
        EXPECT_TRUE(colourBox->get_active());
        colourBox->set_active(false);
        // Only City's box has a red title.
        auto* cityTitle = dynamic_cast<Gtk::Label*>(current->CheckOf(*pad.ApplyBox("City"))->get_child());
        ASSERT_NE(cityTitle, nullptr);
        EXPECT_NE(std::string(gtk_label_get_label(cityTitle->gobj())).find("foreground"), std::string::npos);
        auto* headlineTitle = dynamic_cast<Gtk::Label*>(headlineBox->get_child());
        ASSERT_NE(headlineTitle, nullptr);
        EXPECT_EQ(std::string(gtk_label_get_label(headlineTitle->gobj())).find("foreground"), std::string::npos);
        sktest::ClickButton(padWindow, "OK");
      },
      60000);
  padItem->activate();
  ASSERT_TRUE(shown);
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);

  applyItem->activate();
  EXPECT_TRUE(WaitFor([&] { return ExifCaption(first, "-IPTC:Headline") == "Regatta\n" &&
                                   ExifCaption(second, "-IPTC:Headline") == "Regatta\n"; }))
      << ExifCaption(first, "-IPTC:Headline") << ExifCaption(second, "-IPTC:Headline");
  EXPECT_EQ(ExifCaption(first, "-IPTC:Urgency"), "3\n");
  // Only ticked rows are applied: the caption stays the photo's own.
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn\n");
}

// A snapshot saved in IPTC Info carries its fields into the pad (the folder is one
// for both): the pad shows them ticked, and both titles take the snapshot's name.
// Job opens the user, client and job variables; Variables shows the palette.
TEST_F(IPTCWindowsWalkTest, ASnapshotOfIPTCInfoLoadsIntoThePadWhoseJobAndVariablesButtonsOpenTheirWindows) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sktest::AnsweringBoxes boxes;
  SetAfxMessageBoxSeam(&boxes);
  sktest::NamedSnapshots names;
  names.name = "harbour";
  SetSnapshotMenuServices(&names);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());
  const std::string before = sktest::Run({"exiftool", "-s", "-IPTC:all", first}).out;

  bool infoShown = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        infoShown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
        ASSERT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
        SKTextView* headline = current->TextViewOf(dialog.m_headlineEdit);
        ASSERT_NE(headline, nullptr);
        headline->grab_focus();
        Type(info, "Gulls");
        ChooseSnapshot(*current, "Save...");
        EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg : harbour");
        // The next tick keeps the snapshot's name in the title.
        sktest::PumpEvents(250);
        EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg : harbour");
        sktest::ClickButton(info, "Cancel");
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  ASSERT_TRUE(infoShown);
  // Cancel wrote nothing.
  EXPECT_EQ(sktest::Run({"exiftool", "-s", "-IPTC:all", first}).out, before);

  Gtk::MenuItem* padItem = sktest::MenuBarItem(window, "Image", "IPTC Stationery Pad…");
  ASSERT_NE(padItem, nullptr);
  bool padShown = false, jobShown = false;
  sktest::WhenModal(
      [&](Gtk::Window& padWindow) {
        padShown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& pad = dynamic_cast<CIPTCStationeryPad&>(current->Dialog());
        ChooseSnapshot(*current, "harbour");
        EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad : harbour");
        EXPECT_EQ(current->TextViewOf(pad.m_headlineEdit)->get_buffer()->get_text(), "Gulls");
        EXPECT_EQ(current->TextViewOf(pad.m_captionEdit)->get_buffer()->get_text(), "Harbour at dawn");
        EXPECT_TRUE(current->CheckOf(*pad.ApplyBox("Headline"))->get_active());
        EXPECT_TRUE(current->CheckOf(*pad.ApplyBox("Description/Caption"))->get_active());
        EXPECT_FALSE(current->CheckOf(*pad.ApplyBox("City"))->get_active());

        sktest::WhenModal(
            [&](Gtk::Window& job) {
              jobShown = true;
              EXPECT_EQ(job.get_title(), "User/Client Variables");
              sktest::ClickButton(job, "Cancel");
            },
            30000, 2);
        current->FrameButtons()->JobWidget()->clicked();
        EXPECT_TRUE(jobShown);
        current->FrameButtons()->VariablesWidget()->clicked();
        EXPECT_TRUE(WaitFor([] { return VariablesPaletteController::IsShown(); }));
        sktest::ClickButton(padWindow, "Cancel");
      },
      60000);
  padItem->activate();
  EXPECT_TRUE(padShown);
  SetSnapshotMenuServices(nullptr);
  if (VariablesPaletteController* palette = VariablesPaletteController::Shared())
    if (palette->GetWindow()) palette->GetWindow()->hide();
}

// Copy takes the photo's fields, Paste puts them into the next photo, whose OK
// writes them; the pad's Apply to Selected writes its ticked rows into every
// selected photo behind the progress window. exiftool reads the files.
TEST_F(IPTCWindowsWalkTest, CopyAndPasteCarryTheFieldsOnAndThePadAppliesToTheSelection) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sktest::AnsweringBoxes boxes;
  SetAfxMessageBoxSeam(&boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());

  bool shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
        ASSERT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
        sktest::ClickButton(info, "Copy");
        sktest::ClickButton(info, "Next");
        EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
        SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->get_buffer()->get_text(), "");
        Gtk::Button* paste = sktest::FindButton(&info, "Paste");
        ASSERT_NE(paste, nullptr);
        EXPECT_TRUE(paste->get_sensitive());
        paste->clicked();
        sktest::PumpEvents(20);
        EXPECT_EQ(caption->get_buffer()->get_text(), "Harbour at dawn");
        sktest::ClickButton(info, "OK");
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  ASSERT_TRUE(shown);
  EXPECT_EQ(ExifCaption(second), "Harbour at dawn\n");
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn\n");

  sheet->SelectAll();
  sktest::PumpEvents();
  Gtk::MenuItem* padItem = sktest::MenuBarItem(window, "Image", "IPTC Stationery Pad…");
  ASSERT_NE(padItem, nullptr);
  bool padShown = false;
  sktest::WhenModal(
      [&](Gtk::Window& padWindow) {
        padShown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& pad = dynamic_cast<CIPTCStationeryPad&>(current->Dialog());
        SKTextView* headline = current->TextViewOf(pad.m_headlineEdit);
        ASSERT_NE(headline, nullptr);
        headline->grab_focus();
        headline->SelectText();
        Type(padWindow, "Ferry");
        EXPECT_TRUE(current->CheckOf(*pad.ApplyBox("Headline"))->get_active());
        Gtk::Button* apply = sktest::FindButton(&padWindow, pad.m_applyToSelectedButton.title);
        ASSERT_NE(apply, nullptr) << pad.m_applyToSelectedButton.title;
        EXPECT_TRUE(apply->get_sensitive());
        apply->clicked();
      },
      60000);
  padItem->activate();
  ASSERT_TRUE(padShown);
  EXPECT_TRUE(WaitFor([&] { return ExifCaption(first, "-IPTC:Headline") == "Ferry\n" &&
                                   ExifCaption(second, "-IPTC:Headline") == "Ferry\n"; }))
      << ExifCaption(first, "-IPTC:Headline") << ExifCaption(second, "-IPTC:Headline");
  EXPECT_EQ(ExifCaption(second), "Harbour at dawn\n");
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

// The encoding pop-up reads the photo again in the chosen encoding; with edits it
// asks first, and No keeps both the edits and the encoding. Nothing is written.
TEST_F(IPTCWindowsWalkTest, TheEncodingPopUpReadsThePhotoAgainAndAsksFirstWhenThereAreEdits) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  // The caption's bytes are 43 61 66 8E: "Café" in Mac Roman, "CafŽ" in Windows Latin 1.
  sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=MacRoman", "-IPTC:Caption-Abstract=Café",
               first});
  const std::string bytes = sktest::ReadFile(first);
  sktest::AnsweringBoxes boxes;
  SetAfxMessageBoxSeam(&boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());

  bool shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
        SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
        Gtk::ComboBoxText* encoding = current->ComboOf(dialog.m_encodingCombo);
        ASSERT_TRUE(caption && encoding);
        EXPECT_EQ(caption->get_buffer()->get_text(), "Café");
        auto indexOf = [&](const std::string& label) {
          for (size_t i = 0; i < dialog.m_encodingCombo.items.size(); ++i)
            if (dialog.m_encodingCombo.items[i] == label) return static_cast<int>(i);
          return -1;
        };
        const int macRoman = indexOf("Mac Roman"), windowsLatin = indexOf("Microsoft Latin1+Euro");
        ASSERT_GE(macRoman, 0);
        ASSERT_GE(windowsLatin, 0);
        EXPECT_EQ(encoding->get_active_row_number(), macRoman);

        encoding->set_active(windowsLatin);
        sktest::PumpEvents(20);
        EXPECT_EQ(caption->get_buffer()->get_text(), "CafŽ");
        // Unedited: read again without asking.
        EXPECT_EQ(std::count(boxes.asked.begin(), boxes.asked.end(), std::string(kIPTCReloadQuestion)), 0);

        caption->grab_focus();
        caption->SelectText();
        Type(info, "Quay");
        encoding->set_active(macRoman);
        sktest::PumpEvents(20);
        EXPECT_EQ(std::count(boxes.asked.begin(), boxes.asked.end(), std::string(kIPTCReloadQuestion)), 1);
        EXPECT_EQ(encoding->get_active_row_number(), windowsLatin);
        EXPECT_EQ(caption->get_buffer()->get_text(), "Quay");
        // Cancel with the edits: "Changes have been made", answered No.
        sktest::ClickButton(info, "Cancel");
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  ASSERT_TRUE(shown);
  EXPECT_EQ(boxes.asked.back(), "Changes have been made.  Do you want to save your changes?");
  EXPECT_TRUE(sktest::ReadFile(first) == bytes) << "the photo was rewritten";
}
