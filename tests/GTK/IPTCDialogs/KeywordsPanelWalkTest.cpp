// Walks the floating keywords panel as a user does: a folder open in the browser,
// Image > IPTC Keywords shows the panel with the master keywords, hiding and showing
// keep its rows, selection and edit text, the selected rows make the example text,
// and Apply adds them to the selected photos behind the progress window; exiftool
// reads the files back.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "Document/CSKDoc.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Metadata/IIMDataSets.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/IPTCDialogs/KeywordsPanelController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks the condition before the deadline, so one that already holds returns at once, and a wait
// of 0 seconds still tests it once. The pump between checks lets the GTK main loop run. This code
// sits on the thread that loop needs, so without the pump a condition that depends on widgets or
// timers could not change.
bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    sktest::PumpEvents(20);
  }
  return true;
}

// Starts exiftool anew on each call, so the answer is what the file holds on disk now. -s3 prints
// bare values and -sep joins the list, so a file with keywords a and b gives "a, b\n". The newline
// belongs to the result and callers compare with it.
std::string Keywords(const std::string& path) {
  return sktest::Run({"exiftool", "-s3", "-sep", ", ", "-IPTC:Keywords", path}).out;
}

}  // namespace

class KeywordsPanelWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    // The call hands back the separator it replaces. TearDown puts that one back, so the comma set
    // here does not carry over into other tests.
    m_separator = IPTCSetFieldSeparator(',');
  }
  void TearDown() override {
    // TearDown also runs after a case that skipped or failed before the panel was opened, hence
    // the test of the pointer.
    if (IPTCKeywordsPanelController* panel = GetIPTCKeywordsPanelController()) panel->GetWindow()->hide();
    IPTCSetFieldSeparator(m_separator);
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }
  char m_separator = ',';
};

TEST_F(KeywordsPanelWalkTest, TheMenuShowsThePanelWhoseApplyAddsTheSelectedKeywords) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  const std::string pentax = sktest::TestDataPath("jpeg/exif/Pentax_istD.jpg");
  ASSERT_FALSE(nikon.empty() || pentax.empty()) << sktest::LastMissingTestData();
  const std::string folder = sktest::MakeTempDir("panel");
  const std::string first = folder + "/Nikon_D90.jpg", second = folder + "/Pentax_istD.jpg";
  // Work on copies: exiftool and Apply both write into the files, and the test data must stay as
  // it is.
  std::filesystem::copy_file(nikon, first);
  std::filesystem::copy_file(pentax, second);
  // Both photos start with a and b. Since b is also selected in the panel later, the final "a, b,
  // c" shows that a keyword already present is not added twice.
  sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=a", "-IPTC:Keywords=b", first, second});
  CIPTCStationeryLists::ClearList("CAT_KEYWORDS");
  // These become rows 0, 1 and 2. The third, "harbour", is left unselected and must not turn up in
  // the photos.
  for (const char* k : {"b", "c", "harbour"}) CIPTCStationeryLists::AddToList(k, "CAT_KEYWORDS");

  ASSERT_NE(controller.NewDocumentFromPath(folder, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  CContactSheetView* sheet = window ? window->selectedContactSheetView() : nullptr;
  // The folder is read in the background. Selecting before both items are there would leave a
  // photo out of the selection that Apply works on.
  ASSERT_TRUE(sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 2; }));
  sheet->SelectAll();
  sheet->BecomeFirstResponder();
  sktest::PumpEvents();

  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* image = sktest::OpenMenu(*bar, "Image");
  ASSERT_NE(image, nullptr);
  Gtk::MenuItem* item = sktest::FindMenuItem(*image, "IPTC Keywords");
  // Closed before the assertion, so a missing entry does not leave the menu open behind the
  // failure.
  bar->cancel();
  ASSERT_NE(item, nullptr);
  item->activate();
  sktest::PumpEvents(50);
  IPTCKeywordsPanelController* panel = GetIPTCKeywordsPanelController();
  ASSERT_NE(panel, nullptr);
  Gtk::Window& panelWindow = *panel->GetWindow();
  ASSERT_TRUE(panelWindow.get_visible());
  EXPECT_EQ(panelWindow.get_type_hint(), Gdk::WINDOW_TYPE_HINT_UTILITY);
  CIPTCKeywordsPanel& logic = *panel->Panel();
  Gtk::TreeView* table = logic.m_masterKeywordsList.Table();
  ASSERT_TRUE(table && logic.m_masterKeywordsEdit && logic.m_exampleKeywordsEdit);
  EXPECT_EQ(table->get_model()->children().size(), 3u);

  // Rows b and c selected: the example text joins them in list order.
  for (const char* row : {"1", "0"}) table->get_selection()->select(Gtk::TreeModel::Path(row));
  // Row 1 was selected before row 0, so a text built in the order of selection would read "c, b".
  sktest::PumpEvents(20);
  EXPECT_EQ(logic.m_exampleKeywordsEdit->get_text(), "b, c");
  // Typed but not added to the list, so it exists nowhere but in the edit and shows whether hiding
  // the panel loses it.
  logic.m_masterKeywordsEdit->set_text("draft");

  // Hidden by the menu and by the close box, shown again as it was.
  item->activate();
  sktest::PumpEvents(20);
  EXPECT_FALSE(panelWindow.get_visible());
  item->activate();
  sktest::PumpEvents(20);
  EXPECT_TRUE(panelWindow.get_visible());
  // The lines below go on using the same window, table and edits without fetching them again, so
  // closing must hide the panel and not destroy it.
  panelWindow.close();
  sktest::PumpEvents(20);
  EXPECT_FALSE(panelWindow.get_visible());
  item->activate();
  sktest::PumpEvents(20);
  EXPECT_TRUE(panelWindow.get_visible());
  EXPECT_EQ(table->get_selection()->count_selected_rows(), 2);
  EXPECT_EQ(logic.m_masterKeywordsEdit->get_text(), "draft");
  EXPECT_EQ(logic.m_exampleKeywordsEdit->get_text(), "b, c");

  Gtk::Button* apply = sktest::FindButton(&panelWindow, "Apply");
  ASSERT_NE(apply, nullptr);
  apply->clicked();
  // Apply's work goes on after the click, so the files are polled. From a, b in the file and b, c
  // selected, c alone is new and goes to the end. The second file is read once the first one
  // matches. On failure the message reads both files again.
  EXPECT_TRUE(WaitFor([&] { return Keywords(first) == "a, b, c\n" && Keywords(second) == "a, b, c\n"; }))
      << Keywords(first) << Keywords(second);
}
