// Details of the IPTC forms as a user meets them: the military IPTC Info (the I key)
// and pad (Image menu) keep their window frames apart from the classic ones; the
// classic IPTC Info keeps the photo's date whatever date mode the current form was
// left in; a table column's pop-up in the pad shows
// its "select a row" note greyed out.
#include <gtest/gtest.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/textview.h>

#include <filesystem>
#include <string>

#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "IPTCDialogs/IPTCPickListMenus.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/ClassicIPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using sktest::WaitFor;

// Every box answered OK, its text kept.
class RecordingBoxes : public AfxMessageBoxSeam {
 public:
  // The wrapped seam is kept by reference, so it has to outlive this object; the fixture passes in
  // the seam that was in place before this one.
  explicit RecordingBoxes(AfxMessageBoxSeam& inner) : m_inner(inner) {}
  // The text is noted and 1 returned without going to the wrapped seam, so no box opens that would
  // wait for an answer.
  int AfxMessageBox(const std::string& text, int, int) override {
    asked.push_back(text);
    return 1;
  }
  // Dialogs and the run-loop questions still go to the wrapped seam; only plain message boxes are
  // answered here.
  int DoModal(WindowHandle& dialog) override { return m_inner.DoModal(dialog); }
  bool IsModalRunLoop() override { return m_inner.IsModalRunLoop(); }
  bool IsEventTrackingRunLoop() override { return m_inner.IsEventTrackingRunLoop(); }
  std::vector<std::string> asked;

 private:
  AfxMessageBoxSeam& m_inner;
};

}  // namespace

// Each case calls OpenFolder first, which fills in the folder, photo, window and sheet. It then
// registers a WhenModal handler, opens an IPTC window, and waits until that window has come and
// gone before it checks what was kept.
class IPTCFormDetailsWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    IPTCDialogsWindowsInstall();
    sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
    // Read before the recorder goes in, so that the recorder forwards to the earlier seam and
    // TearDown can put that one back.
    m_inner = &GetAfxMessageBoxSeam();
    m_boxes = std::make_unique<RecordingBoxes>(*m_inner);
    sktest::SetProgramService(&ProgramServices::messageBox, m_boxes.get());
  }
  void TearDown() override {
    // The recorder is taken out while m_boxes still owns it, so the service never points at a
    // destroyed object.
    sktest::SetProgramService(&ProgramServices::messageBox, m_inner);
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }
  // A copy of a camera photo with a caption and a creation date, its folder open and
  // the photo selected in the grid, which has the keys.
  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    if (nikon.empty()) return false;
    folder = sktest::MakeTempDir("formdetails");
    photo = folder + "/Nikon_D90.jpg";
    std::filesystem::copy_file(nikon, photo);
    // The caption, date and time are written before the folder is opened, so the browser first
    // meets the photo with these values in it.
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn",
                 "-IPTC:DateCreated=2011:04:05", "-IPTC:TimeCreated=10:20:30", photo});
    if (!controller.NewDocumentFromPath(folder, nullptr)) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    // The copied photo is the folder's one picture, so one item in an idle sheet means that the
    // listing is done and SelectAll below takes just this photo.
    if (!sheet || !WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; })) return false;
    sheet->SelectAll();
    // The cases press "i" through the X server, which sends keys to the window with the input
    // focus; the grid's own focus, set next, matters only once the window has it.
    if (sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}, 100).exitCode != 0) return false;
    sheet->SetFocus();
    sktest::PumpEvents(100);
    return WaitFor([&] { return window->is_active(); }, 30);
  }
  // Moves the open window somewhere new and closes it with its Cancel button.
  static void MoveAndCancel(Gtk::Window& dialog, int x) {
    // The move waits for the window to be on screen, since its place there is what the case later
    // looks for in the saved frame.
    ASSERT_TRUE(WaitFor([&] { return dialog.get_mapped(); }, 30));
    EXPECT_TRUE(sktest::MoveWindowTo(dialog, x, 40)) << "the window never got to " << x << ", 40";
    sktest::ClickButton(dialog, "Cancel");
  }

  AfxMessageBoxSeam* m_inner = nullptr;
  std::unique_ptr<RecordingBoxes> m_boxes;
  std::string folder, photo;
  // Not owned here. Both pointers stay null until OpenFolder has found them, so a case uses them
  // only after asserting that it returned true.
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
};

TEST_F(IPTCFormDetailsWalkTest, MilitaryWindowsKeepTheirFramesApartFromTheClassicOnes) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  GetGeneralSettings().militaryMode = true;
  struct Case {
    const char* own;
    const char* classic;
    bool pad;
  } cases[] = {{"IPTCInfoMilitaryDialog", "IPTCClassicInfoDialog", false},
               {"IPTCStationeryPadMilitaryDialog", "IPTCClassicStationeryPadDialog", true}};
  for (const Case& c : cases) {
    // Read anew for each case before its window opens, so the comparison at the end covers just
    // this opening and closing.
    const std::string classicBefore = sktest::SavedWindowFrame(c.classic);
    bool shown = false;
    // Registered before the window is opened, because the handler has to act while the modal loop
    // runs.
    sktest::WhenModal([&](Gtk::Window& dialog) {
      shown = true;
      MoveAndCancel(dialog, 220);
    });
    if (c.pad) {
      Gtk::MenuItem* item = sktest::MenuBarItem(window, "Image", "IPTC Stationery Pad…");
      ASSERT_NE(item, nullptr);
      item->activate();
    } else {
      ASSERT_EQ(sktest::Xdotool({"key", "i"}, 0).exitCode, 0);
    }
    // Both halves are needed: the depth is also zero before the window opens, and shown turns true
    // while it is still up. Waiting for both also keeps the captured locals alive until the
    // handler is done.
    ASSERT_TRUE(WaitFor([&] { return shown && !SKModal::Depth(); }, 60)) << c.own;
    // Kept where the user left it, and the classic window's frame untouched.
    const std::string own = sktest::SavedWindowFrame(c.own);
    // The text up to the first space is the x position: a frame that begins "220 40" gives "220",
    // the x that MoveAndCancel asked for.
    EXPECT_EQ(own.substr(0, own.find(' ')), "220") << c.own << ": " << own;
    EXPECT_EQ(sktest::SavedWindowFrame(c.classic), classicBefore) << c.own;
  }
}

TEST_F(IPTCFormDetailsWalkTest, ClassicIPTCInfoKeepsThePhotosDateWhateverTheCurrentFormsDateMode) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  GetAccessibilitySettings().useClassicIPTC = true;
  // The current form was left on "Current Date".
  GetIPTCXMPGroupSettings().infoDateFormat = 1;
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& info) {
    shown = true;
    ClassicIPTCDialogWindow* current = ClassicIPTCDialogWindow::Current();
    ASSERT_NE(current, nullptr);
    auto* caption = dynamic_cast<Gtk::TextView*>(current->FieldWidget("m_captionEdit"));
    ASSERT_NE(caption, nullptr);
    // The typed keys go to whichever widget has the focus, so the caption must have it first.
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == caption; }));
    caption->get_buffer()->set_text("");
    sktest::Xdotool({"type", "--delay", "40", "Quay"}, 0);
    // OK is clicked only after all four letters have arrived; sooner, it could save a part such as
    // "Qu".
    ASSERT_TRUE(WaitFor([&] { return caption->get_buffer()->get_text() == "Quay"; }, 30));
    sktest::ClickWidget(*sktest::FindButton(&info, "OK"), 1, 0);
  });
  ASSERT_EQ(sktest::Xdotool({"key", "i"}, 0).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return shown && !SKModal::Depth(); }, 60));
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract"), "Quay\n");
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:DateCreated"), "2011:04:05\n");
  // Only the first eight characters are compared, as exiftool may add a time zone:
  // "10:20:30+02:00" is cut to "10:20:30".
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:TimeCreated").substr(0, 8), "10:20:30");
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(m_boxes->asked.empty()) << m_boxes->asked.front();
}

TEST_F(IPTCFormDetailsWalkTest, ATableColumnsPopUpShowsItsNoteGreyedOut) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& pad) {
    shown = true;
    // A failed ASSERT returns from the function it stands in. Inside this inner lambda it ends the
    // checks alone, and the Cancel click after it still runs.
    [&] {
      IPTCDialogWindow* current = IPTCDialogWindow::Current();
      ASSERT_NE(current, nullptr);
      // The Image Creators table's name column, no row in the table.
      PopupMenuButton* names = current->PopupButton(IPTCPopupControlID(46, 0));
      ASSERT_NE(names, nullptr);
      names->Button().set_active(true);
      ASSERT_TRUE(WaitFor([&] { return names->Menu().get_mapped(); }, 30));
      Gtk::MenuItem* note = sktest::FindMenuItem(names->Menu(), kIPTCNoteAddRowFirst);
      EXPECT_NE(note, nullptr);
      // Tested again because EXPECT_NE carries on after a failure; a missing note is reported
      // without being dereferenced, and the menu is still closed.
      if (note) EXPECT_FALSE(note->get_sensitive());
      // The pop-up is put away and its events handled before the pad itself is cancelled.
      names->Menu().popdown();
      sktest::PumpEvents(50);
    }();
    // Closed however the checks went, so that a failure cannot hold the modal loop.
    sktest::ClickButton(pad, "Cancel");
  });
  Gtk::MenuItem* item = sktest::MenuBarItem(window, "Image", "IPTC Stationery Pad…");
  ASSERT_NE(item, nullptr);
  item->activate();
  EXPECT_TRUE(WaitFor([&] { return shown && !SKModal::Depth(); }, 60));
}
