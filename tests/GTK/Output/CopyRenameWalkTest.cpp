// The Copy and Rename commands walked as a user does, from a browser window on a
// folder of camera photos: Photos > Copy Photos… opens "Copy Options", a sub-folder
// template {year4} sends six photos of two years into two folders, and the two
// destinations open as one sheet "Copy Destinations (2)" (found by xdotool);
// Photos > Rename Photos… with "{seqn}" renames the files and the sheet shows the
// new names; Alt+Copy before any copy opens the dialog, after one copies at once.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Cache/CCachedImageServices.h"
#include "Output/CRenamePhotos.h"
#include "Output/CopyFile.h"
#include "Output/CopyPhotosThread.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Output/CopyOptionsDialogController.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Output/RenamePhotosDialogController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Capture years 2008 (four) and 2006 (two).
const char* const kPhotos[] = {"Canon_EOS_1000D.jpg", "Kodak_Z1012_IS.jpg", "Kodak_DX6490.jpg",
                               "Samsung_S730.jpg",    "Canon_EOS_350D.jpg", "Nikon_D40.jpg"};

// Fixture shared by the walks. The sequence, the preferences, the job flags and the option key
// hook live outside the object, so SetUp gives them known values and TearDown removes the hooks a
// later test would otherwise inherit. A test calls OpenFolder first, since that call supplies the
// document and window the other helpers use.
class CopyRenameWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    InstallPhotoOutput();
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
    CCachedImageSetServices(&GetCopyFileServices());
    // A message box nobody answers would hang the run: end any modal window still
    // open long after the walk should be done.
    m_watchdog = WatchModalWindows(120);
    CSequence::InitGlobalSequence();
    // Start 1 and width 3 make the first {seqn} "001". The rename walk relies on this: its six
    // photos take 001 to 006 and leave 007 as the next value.
    CSequence::SetSequence(nullptr, "", 1, 3);
    // Turns a renamed photo's ".jpg" into ".JPG", which the names expected by the rename walk
    // include.
    GetFileHandlingSettings().useUppercaseExtensions = true;
    // Both calls return references to flags that outlive a test. Clearing them lets the Alt+Copy
    // walk start as if nothing had been copied, whichever test ran before it in the process.
    CopyJobSucceeded() = false;
    RenameJobSucceeded() = false;
    CPreferences* p = CPreferences::GetPreferences();
    p->SetBool("CopyRenameCopiedFiles", false);
    p->SetBool("CopyApplyIPTC", false);
    p->SetBool("CopyOpenDestination", false);
    // Starts from a value other than the 1 that the copy walk expects once the sub-folder choice
    // has been stored.
    p->SetInt("CopyDestinationType", 0);
  }
  // Undoes the hooks before the base class tears down its own part. An option key function left in
  // place would make later tests behave as if Alt were held.
  void TearDown() override {
    m_watchdog.disconnect();
    OutputDialogWindow::OptionKeyForTests() = nullptr;
    CCachedImageSetServices(nullptr);
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, nullptr);
    SetOpenCopyDestinations(nullptr);
    ShellBrowserFixture::TearDown();
  }
  // A browser window on a fresh folder of the six photos, every photo selected.
  CContactSheetView* OpenFolder(std::string& folder) {
    return OpenPhotoCopies({std::begin(kPhotos), std::end(kPhotos)}, "walk", folder, m_doc, m_window);
  }
  void Choose(const std::string& title) { ChooseMenuItem(m_window, "Photos", title); }
  // Visible cells are mapped to document cells before the names are looked up, and the result is
  // sorted, so a comparison does not depend on the sheet's sort order.
  std::vector<std::string> SheetNames(CContactSheetView* sheet) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < sheet->GetNumItems(); ++i) names.push_back(m_doc->ItemName(sheet->VisibleCellToDocumentCell(i)));
    std::sort(names.begin(), names.end());
    return names;
  }

  // Null until OpenFolder passes them to OpenPhotoCopies to be filled in; the fixture never
  // deletes them.
  CSKDoc* m_doc = nullptr;
  ContactSheetWindow* m_window = nullptr;
  sigc::connection m_watchdog;
};

// Gives null for a null controller and also when the outlet is not a T, because the cast is
// checked at run time.
template <typename T>
T* Outlet(SKWindowController* controller, const std::string& id) {
  return controller ? dynamic_cast<T*>(controller->GetOutlet(id)) : nullptr;
}

TEST_F(CopyRenameWalkTest, CopyIntoYearFoldersOpensTheDestinationsSheet) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CContactSheetView* sheet = OpenFolder(folder);
  // A null sheet with a named missing file is reported as missing test data; a null sheet without
  // one falls through to the assertion and fails.
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->NumItemsSelected(), 6u);

  std::string title, okLabel, examples;
  // The handler has to be registered before the menu choice, which does not return until the
  // dialog closes. A failed ASSERT inside it leaves only the lambda, so the dialog would then stay
  // open until the watchdog ends it.
  sktest::WhenModal([&](Gtk::Window& dialog) {
    CopyOptionsDialogController* copy = GetRunningCopyOptionsDialog();
    ASSERT_NE(copy, nullptr);
    title = dialog.get_title();
    Outlet<Gtk::ToggleButton>(copy, "m_createSubfolderRadio")->set_active(true);
    Outlet<Gtk::Entry>(copy, "m_createSubfolderEdit")->set_text("{year4}");
    Outlet<Gtk::ToggleButton>(copy, "m_openDestinationCheck")->set_active(true);
    // Move is switched on just long enough to read the button's label, then off again. The
    // originals must stay for the byte comparison below, and the click needs the button to read
    // "Copy".
    Outlet<Gtk::ToggleButton>(copy, "m_movePhotosCheck")->set_active(true);
    okLabel = Outlet<Gtk::Button>(copy, "tag_1")->get_label();
    Outlet<Gtk::ToggleButton>(copy, "m_movePhotosCheck")->set_active(false);
    EXPECT_FALSE(Outlet<Gtk::Widget>(copy, "m_renameEdit")->get_visible());
    sktest::ClickButton(dialog, "Copy");
  });
  Choose("Copy Photos…");
  EXPECT_EQ(title, "Copy Options");
  EXPECT_EQ(okLabel, "Move");
  EXPECT_EQ(GetRunningCopyOptionsDialog(), nullptr);
  EXPECT_EQ(SKModal::Depth(), 0);
  for (const char* name : kPhotos) {
    // Only names holding "350D" or "D40" belong to 2006. "Kodak_DX6490.jpg" contains neither, so
    // it is expected under 2008.
    const std::string year = std::string(name).find("350D") != std::string::npos ||
                                     std::string(name).find("D40") != std::string::npos
                                 ? "2006"
                                 : "2008";
    const std::string copy = folder + "/" + year + "/" + name;
    ASSERT_TRUE(fs::exists(copy)) << copy << "\n" << sktest::Run({"find", folder}).out;
    EXPECT_EQ(sktest::Run({"cmp", folder + "/" + name, copy}).exitCode, 0) << copy;
  }
  // The fallback 3 differs from the expected 1, so a preference that was never stored fails here
  // too.
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("CopyDestinationType", 3), 1);
  std::string titles;
  EXPECT_TRUE(WaitFor(
      [&] {
        // Rebuilt on each poll, so a timeout prints the windows and documents of the last attempt
        // only.
        titles.clear();
        for (Gtk::Window* window : sktest::VisibleWindows()) titles += "[" + window->get_title() + "]";
        for (CSKDoc* doc : controller.Documents()) titles += "{" + doc->DisplayName() + "}";
        return titles.find("[Copy Destinations (2)]") != std::string::npos;
      },
      20))
      << titles;
  // Looks the window up through the X server instead of GTK's own list. The name is a regular
  // expression, hence the escaped parentheses, and the timeout bounds the search.
  const sktest::RunResult found =
      sktest::Run({"timeout", "20", "xdotool", "search", "--onlyvisible", "--name", "^Copy Destinations \\(2\\)$"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_FALSE(found.out.empty());

  // Alt+Copy now copies at once with those settings: no dialog, numbered copies.
  OutputDialogWindow::OptionKeyForTests() = [] { return true; };
  // Keeps the second copy from opening its destinations; the sub-folder template stays as the
  // dialog left it.
  CPreferences::GetPreferences()->SetBool("CopyOpenDestination", false);
  bool dialogOpened = false;
  // Polls every 20 ms while the copy runs. A dialog that appeared would be noted and cancelled, so
  // the test fails instead of waiting on it. Returning true keeps the timer going until it is
  // disconnected.
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        if (CopyOptionsDialogController* open = GetRunningCopyOptionsDialog()) {
          dialogOpened = true;
          open->Dialog()->OnCancel();
        }
        return true;
      },
      20);
  GetContactSheetCommandServices().CopyPhotos(sheet->Handle(), 0xFFFFFFFFu);
  watch.disconnect();
  EXPECT_FALSE(dialogOpened);
  // Nikon_D40.jpg is already in 2006 from the first copy, so the second one gets an "A" before the
  // extension.
  EXPECT_TRUE(fs::exists(folder + "/2006/Nikon_D40A.jpg"));
}

TEST_F(CopyRenameWalkTest, AltCopyRightAfterStartOpensTheDialog) {
  std::string folder;
  CContactSheetView* sheet = OpenFolder(folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  OutputDialogWindow::OptionKeyForTests() = [] { return true; };
  std::string title, button;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    // Alt turns the sequence button into the reset button.
    CopyOptionsDialogController* copy = GetRunningCopyOptionsDialog();
    // The label changes some time after the dialog opens. The result of the wait is ignored
    // because the label is read again and checked after the dialog closes.
    WaitFor([&] { return Outlet<Gtk::Button>(copy, "m_setSequenceButton")->get_label() == "Reset {seqn} variable"; },
            30);
    button = Outlet<Gtk::Button>(copy, "m_setSequenceButton")->get_label();
    sktest::ClickButton(dialog, "Cancel");
  });
  Choose("Copy Photos…");
  EXPECT_EQ(title, "Copy Options");
  EXPECT_EQ(button, "Reset {seqn} variable");
  EXPECT_EQ(SKModal::Depth(), 0);
  // The listing includes folders, so a count of six shows that cancelling left neither a copy nor
  // a year folder behind.
  Strings left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left.size(), 6u);
}

TEST_F(CopyRenameWalkTest, RenameWithTheSequenceRenamesTheFilesAndTheSheet) {
  std::string folder;
  CContactSheetView* sheet = OpenFolder(folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  // Contents are compared as sorted lists because the walk does not assume which photo receives
  // which number.
  std::vector<std::string> before;
  for (const char* name : kPhotos) before.push_back(sktest::ReadFile(folder + "/" + name));
  std::sort(before.begin(), before.end());

  std::string title, preview;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    RenamePhotosDialogController* rename = GetRunningRenamePhotosDialog();
    ASSERT_NE(rename, nullptr);
    title = dialog.get_title();
    Outlet<Gtk::Entry>(rename, "m_renameEdit")->set_text("{seqn}");
    preview = Outlet<Gtk::Label>(rename, "m_example4Static")->get_text();
    EXPECT_TRUE(Outlet<Gtk::ToggleButton>(rename, "m_sequenceCheck")->get_active());
    sktest::ClickButton(dialog, "Rename");
  });
  Choose("Rename Photos…");
  EXPECT_EQ(title, "Rename Photos");
  // Searching backwards from position 0 makes this a prefix test. The fourth example line shows
  // the sixth and last photo, which becomes 006.JPG.
  EXPECT_EQ(preview.rfind("6.  \"", 0), 0u) << preview;
  EXPECT_NE(preview.find("will become \"006.JPG\""), std::string::npos) << preview;
  const Strings expected{"001.JPG", "002.JPG", "003.JPG", "004.JPG", "005.JPG", "006.JPG"};
  Strings listing;
  for (const auto& entry : fs::directory_iterator(folder)) listing.push_back(entry.path().filename().string());
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, expected);
  // The sheet catches up with the files after the command returns, so this polls, and names are
  // read only once the sheet is no longer busy.
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && SheetNames(sheet) == expected; }, 30));
  // The bytes are those of the photos, only the names changed.
  std::vector<std::string> after;
  for (const std::string& name : listing) after.push_back(sktest::ReadFile(folder + "/" + name));
  std::sort(after.begin(), after.end());
  EXPECT_TRUE(after == before);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "007");
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("RenameString", ""), "{seqn}");
}

}  // namespace
