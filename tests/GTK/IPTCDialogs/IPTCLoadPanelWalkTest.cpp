// The IPTC Stationery Pad's Load... button as a user meets it: clicked with the
// pointer, the file panel starts with the kind of file loaded last (IIM ".IPT"
// until an ".XMP" is loaded), the other kind and both together a choice away; the
// file typed into the panel loads into the pad, and the kind is kept with the IPTC
// settings.
//
// The toolkit's own file panel runs in this process: GIO keeps a few small blocks
// of its folder listing (its thread pool's) past the program's end, which the leak
// check leaves to the library here.
#define SK_TEST_LSAN_SUPPRESSIONS "leak:libgio-2.0.so\n"
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/VariablesInstall.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/IPTCWindowsFixture.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/SettingsStoreSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

using sktest::WaitFor;

namespace {

// Answers the file panel as a user does: the panel found on the screen by its title
// and given the keyboard, then Ctrl+L, the path typed and Return; without a path,
// Escape.
void AnswerWithKeys(Gtk::FileChooserDialog& panel, const std::string& file) {
  // Until the panel is mapped on the server, xdotool cannot find it.
  ASSERT_TRUE(WaitFor([&] { return panel.get_mapped(); }, 20));
  const sktest::RunResult found = sktest::Xdotool(
      {"search", "--sync", "--onlyvisible", "--name", "^" + std::string(panel.get_title()) + "$"}, 50);
  ASSERT_EQ(found.exitCode, 0) << found.err;
  const std::string id = sktest::XidOf(panel);
  ASSERT_NE(found.out.find(id + "\n"), std::string::npos) << "the panel is not on the screen: " << found.out;
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", id}, 0).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return panel.has_toplevel_focus(); }, 20)) << "the panel did not take the keyboard";
  if (file.empty()) {
    sktest::Xdotool({"key", "Escape"}, 0);
  } else {
    sktest::Xdotool({"key", "ctrl+l"}, 0);
    sktest::Xdotool({"type", "--delay", "20", file}, 300);
    // The panel looks the typed path up while the loop runs; Return before that finds
    // Open still greyed out and does nothing, as it would for a user.
    Gtk::Widget* open = panel.get_widget_for_response(Gtk::RESPONSE_ACCEPT);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(WaitFor([&] { return open->is_sensitive(); }, 20)) << "Open stayed greyed out for " << file;
    sktest::Xdotool({"key", "Return"}, 0);
  }
  // The panel hides once this case's step has returned to its loop; answered, its
  // loop has been told to end.
  EXPECT_TRUE(WaitFor([&] { return !SKModal::IsRunningFor(&panel); }, 20)) << "the panel stayed open";
}

}  // namespace

class IPTCLoadPanelWalkTest : public sktest::IPTCWindowsFixture, protected sktest::OwnSettings {
 protected:
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    IPTCWindowsFixture::TearDown();
  }

  // Opens a folder holding one sample photo in the browser and waits for its cell.
  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    if (nikon.empty()) return false;
    folder = sktest::MakeTempDir("walk");
    std::filesystem::copy_file(nikon, folder + "/Nikon_D90.jpg");
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    return sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; });
  }

  std::string folder;
};

TEST_F(IPTCLoadPanelWalkTest, TheLoadPanelStartsWithTheKindOfFileLoadedLast) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder());
  ASSERT_NE(DiskUtils::GetChooserPanels(), nullptr);
  ASSERT_TRUE(CPreferences::GetPreferences()->SetBool("RunNavServicesDialogsInSeparateProcess", false));
  GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT = true;
  // The files sit in the case's own home and are typed as "~/…": the panel's entry
  // lists each folder of a typed path to complete it, and the toolkit loses the rows
  // of entries that go while listed, as those of the shared /tmp come and go all the
  // time beside other test programs (the leak check then fails the program).
  const std::string pads = std::string(getenv("HOME")) + "/pads";
  std::filesystem::create_directories(pads);
  const std::string ipt = pads + "/bern.ipt", xmp = pads + "/lyon.xmp";
  // Record version, then City (2:90) "Bern".
  sktest::WriteFile(ipt, std::string("\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x5a\x00\x04" "Bern", 16));
  sktest::Run({"exiftool", "-q", "-o", xmp, "-XMP-photoshop:City=Lyon"});
  ASSERT_TRUE(std::filesystem::exists(xmp));
  sktest::AnsweringBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);

  RunPad(window, [&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
    Gtk::Button* load = sktest::FindButton(&padWindow, "Load...");
    ASSERT_NE(load, nullptr);
    // Clicks Load..., notes the panel's filters and, with `file`, opens it, else cancels.
    auto loadWith = [&](const std::string& file, std::string& startsWith,
                        std::vector<std::string>& offered) {
      bool answered = false;
      sktest::WhenModal(
          [&](Gtk::Window& window) {
            answered = true;
            auto* panel = dynamic_cast<Gtk::FileChooserDialog*>(&window);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->get_title(), "Choose a file:");
            if (Glib::RefPtr<Gtk::FileFilter> filter = panel->get_filter()) startsWith = filter->get_name();
            for (const Glib::RefPtr<Gtk::FileFilter>& filter : panel->list_filters())
              offered.push_back(filter->get_name());
            AnswerWithKeys(*panel, file);
            // A panel the keys did not answer is closed, so the case goes on to its checks.
            if (SKModal::IsRunningFor(panel)) panel->response(Gtk::RESPONSE_CANCEL);
          },
          60000, 2);
      sktest::ClickWidget(*load, 1, 0);
      ASSERT_TRUE(WaitFor([&] { return answered && SKModal::Depth() == 1; }, 30));
    };
    const std::vector<std::string> all = {"IPT and XMP files (*.IPT; *.XMP)", "IPT files (*.IPT)",
                                          "XMP files (*.XMP)"};
    std::string startsWith;
    std::vector<std::string> offered;
    loadWith("~/pads/bern.ipt", startsWith, offered);
    EXPECT_EQ(startsWith, "IPT files (*.IPT)");
    EXPECT_EQ(offered, all);
    EXPECT_TRUE(WaitFor([&] { return sktest::ShownText(w, pad.m_cityEdit) == "Bern"; }, 10)) << sktest::ShownText(w, pad.m_cityEdit);
    EXPECT_TRUE(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT);

    startsWith.clear();
    offered.clear();
    loadWith("~/pads/lyon.xmp", startsWith, offered);
    EXPECT_EQ(startsWith, "IPT files (*.IPT)");
    EXPECT_TRUE(WaitFor([&] { return sktest::ShownText(w, pad.m_cityEdit) == "Lyon"; }, 10)) << sktest::ShownText(w, pad.m_cityEdit);
    EXPECT_FALSE(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT);

    startsWith.clear();
    offered.clear();
    loadWith("", startsWith, offered);
    EXPECT_EQ(startsWith, "XMP files (*.XMP)");
    EXPECT_EQ(offered, all);
    EXPECT_EQ(sktest::ShownText(w, pad.m_cityEdit), "Lyon");
    sktest::ClickButton(padWindow, "OK");
  });
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
  // Kept with the IPTC settings for the next start.
  std::unique_ptr<CPreferences> stored(CPreferences::CreateXMLPreferences());
  SaveIPTCXMPPreferences(stored.get());
  EXPECT_FALSE(stored->GetBool("LastIPTCLoadTypeWasIPT", true));
}
