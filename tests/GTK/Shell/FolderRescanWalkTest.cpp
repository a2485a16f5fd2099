// Photos another program puts into an open folder show up as a user expects: when
// the program comes back to the front after another program's window had the
// keyboard, unless the debug switch NEVER_RESCAN_ON_RESUME is on or a long
// operation keeps the program busy; and at once with View > Refresh, chosen with
// the pointer or with F5. The other program is a bare X window of a second
// connection to the display; the keyboard goes to it and back with xdotool.
#include <gtest/gtest.h>
#include <gtkmm/menubar.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ProcessStateForTesting.h"
#include "Foundation/ThreadedWorker.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

// Last: its macros would rename words of the headers above.
#include "tests/support/OtherProgramWindow.h"

namespace {

using sktest::WaitFor;
using sktest::Xdotool;

void WriteSwitches(const std::string& text) {
  ASSERT_TRUE(MakeFolderPath(AppUtils::GetPreferencesFolderPath()));
  sktest::WriteFile(AppUtils::GetPreferencesFolderPath() + "SKDebug.txt", text);
  SKResetDebugSwitchesForTesting();
}

class FolderRescanWalk : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("xdotool");
    SK_SKIP_WITHOUT_DISPLAY();
    ShellBrowserFixture::SetUp();
    StartApplicationTimer();
  }
  void TearDown() override {
    app.StopWatchingProgramActivity();
    std::filesystem::remove(AppUtils::GetPreferencesFolderPath() + "SKDebug.txt");
    SKResetDebugSwitchesForTesting();
    ShellBrowserFixture::TearDown();
  }
  // A window over a folder of one photo, with the keyboard; false when the test
  // data is missing or the sheet did not fill.
  bool OpenOnePhoto(const std::string& tag) {
    sheet = OpenPhotoCopies({"Canon_EOS_1000D.jpg"}, tag, folder, doc, window);
    if (!sheet && !sktest::LastMissingTestData().empty()) return false;
    EXPECT_NE(sheet, nullptr);
    if (!sheet) return false;
    EXPECT_EQ(Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
    return true;
  }
  // What another program does: a second photo copied into the folder.
  void CopyInAnotherPhoto() {
    const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
    ASSERT_FALSE(source.empty()) << sktest::LastMissingTestData();
    std::filesystem::copy_file(source, folder + "/Canon_EOS_350D.jpg");
  }
  size_t Cells() { return sheet->IsBusy() ? 0 : sheet->GetNumItems(); }
  bool HasCellFor(const std::string& name) {
    for (uint32_t cell : doc->GetDocumentIDs())
      if (std::filesystem::path(doc->ItemPathToFile(cell)).filename() == name) return true;
    return false;
  }

  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
};

}  // namespace

TEST_F(FolderRescanWalk, ComingBackToTheFrontShowsNewPhotosUnlessSwitchedOffOrBusy) {
  struct Case {
    const char* what;
    const char* switches;
    bool busy;
    bool shows;
  } const cases[] = {
      {"plain", "", false, true},
      {"switched off", "NEVER_RESCAN_ON_RESUME ON\n", false, false},
      {"busy", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSwitches(c.switches);
    if (!OpenOnePhoto(std::string("resume-") + (c.busy ? "busy" : *c.switches ? "off" : "plain"))) {
      if (!sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
      return;
    }
    app.WatchProgramActivity();
    ASSERT_TRUE(WaitFor([&] { return window->is_active(); }, 20));
    CopyInAnotherPhoto();
    sktest::PumpEvents(300);
    ASSERT_EQ(Cells(), 1u) << "the sheet read the folder again by itself";

    {
      sktest::OtherProgramWindow other;
      ASSERT_NE(other.display, nullptr);
      ASSERT_EQ(Xdotool({"windowfocus", "--sync", other.Id()}).exitCode, 0);
      ASSERT_TRUE(WaitFor([&] { return !app.IsProgramActive(); }, 20)) << "the program did not lose the front";
      if (c.busy) AppUtils::SetBusy(true);
      ASSERT_EQ(Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
      ASSERT_TRUE(WaitFor([&] { return app.IsProgramActive(); }, 20)) << "the program did not come back to the front";
    }
    if (c.shows) {
      // A sheet read less than five seconds ago reads again when they are up.
      EXPECT_TRUE(WaitFor([&] { return Cells() == 2u; }, 30)) << Cells() << " cells";
      EXPECT_TRUE(HasCellFor("Canon_EOS_350D.jpg"));
    } else {
      sktest::PumpEvents(7000);
      EXPECT_EQ(Cells(), 1u);
    }
    if (c.busy) AppUtils::SetBusy(false);
    app.StopWatchingProgramActivity();
    CloseAllWindows();
  }
}

TEST_F(FolderRescanWalk, RefreshReadsTheFrontFolderAgainFromTheMenuAndWithF5) {
  for (const char* how : {"menu", "F5"}) {
    SCOPED_TRACE(how);
    if (!OpenOnePhoto(std::string("refresh-") + how)) {
      if (!sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
      return;
    }
    CopyInAnotherPhoto();
    sktest::PumpEvents(300);
    ASSERT_EQ(Cells(), 1u);
    if (std::string(how) == "menu")
      ASSERT_TRUE(sktest::ClickMenuPath(*window, {"View", "Refresh"}));
    else
      Xdotool({"key", "--clearmodifiers", "F5"});
    EXPECT_TRUE(WaitFor([&] { return Cells() == 2u; }, 20)) << Cells() << " cells";
    EXPECT_TRUE(HasCellFor("Canon_EOS_350D.jpg"));
    CloseAllWindows();
  }
}
