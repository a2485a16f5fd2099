// Skarda > Preferences… > Check for QW Data Update… as a user takes it: with the
// news-agency features on and the update address on Python's file server at
// 127.0.0.1, the scripted dialog asks, downloads, has the file checked and installed,
// and says where it went; Close ends it. The button follows the features switch.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>

#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "NewsAgency/QWCustomData.h"
#include "Scripting/RubyBridge.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/NewsAgency/QWCustomWindows.h"
#include "Source_GTK/Scripting/DynDialog.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/NewsAgency/QWFileServer.h"
#include "tests/NewsAgency/QWTestData.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// Walks the widget tree depth first, a parent before its children, and keeps descending below a
// hit, so the first element is the first match in child order. It appends to `out` without
// clearing it. T is deduced from the vector that is passed in.
template <typename T>
void Collect(Gtk::Widget* widget, std::vector<T*>& out) {
  if (auto* hit = dynamic_cast<T*>(widget)) out.push_back(hit);
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children()) Collect(child, out);
}

// Joins the contents of the window's text views with nothing between them. Text held in labels or
// entries is not included.
std::string AllText(Gtk::Window& window) {
  std::vector<Gtk::TextView*> views;
  Collect(&window, views);
  std::string text;
  for (Gtk::TextView* view : views) text += view->get_buffer()->get_text();
  return text;
}

}  // namespace

class QWUpdateWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  // The cache folder is made before its path is handed over. The bridge reports success as an
  // empty string; anything else fails the assertion, and then gtest skips the test body but still
  // runs TearDown.
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    MakeFolderPath(GetDiskCacheFolder());
    SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    ASSERT_EQ(RubyBridge::StartAndVerify(), "");
    InstallNewsAgencyWindows();
    sktest::SetProgramService(&ProgramServices::writeIns, &QWWriteInWindows());
    CPreferences::GetPreferences();
  }
  // Takes things down in the reverse order: write-ins are saved and released while the Ruby bridge
  // still runs, and the shell fixture goes last.
  void TearDown() override {
    QWCustom::SaveWriteInsAndRelease();
    terminate_ruby_bridge();
    ShellBrowserFixture::TearDown();
  }
};

TEST_F(QWUpdateWalkTest, ThePreferencesButtonDownloadsAndInstallsNewerData) {
  SK_SKIP_WITHOUT_PROGRAM("zip");
  const std::string served = sktest::MakeTempDir("served");
  qwtest::MakeArchive(served, "qw.zip", "mulbiron", {{"data.xml", qwtest::FixtureXML()}});
  qwtest::FileServer server(served);
  ASSERT_GT(server.Port(), 0);
  ApplicationSettings& settings = GetApplicationSettings();
  settings.qwCustomFeaturesEnabled = true;
  settings.qwCustomUpdateURL = server.URL("qw.zip");
  // Emptied so that a path found here at the end can only come from this run.
  settings.qwCustomDataPath.clear();

  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::MenuItem* skarda = sktest::FindMenuItem(*bar, "Skarda");
  ASSERT_TRUE(skarda && skarda->get_submenu());
  Gtk::MenuItem* item = sktest::FindMenuItem(*skarda->get_submenu(), "Preferences…");
  ASSERT_NE(item, nullptr);

  std::string said;
  bool updated = false, followed = false;
  // Registered before the menu item is activated, because the dialog's modal loop runs inside
  // activate(). The locals captured by reference stay alive through that call.
  sktest::WhenModal([&](Gtk::Window& prefs) {
    std::vector<Gtk::ComboBoxText*> menus;
    Collect(&prefs, menus);
    ASSERT_FALSE(menus.empty());
    menus.front()->set_active_id("Accessibility");
    // Lets the pane chosen above come up before its button is looked for.
    sktest::PumpEvents(50);
    Gtk::Button* button = sktest::FindButton(&prefs, "Check for QW Data Update…");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->get_sensitive());
    sktest::WhenModal(
        [&](Gtk::Window& update) {
          updated = true;
          EXPECT_EQ(update.get_title(), "QW Data Update");
          // The result of the wait is ignored: after a timeout the text is still copied and the
          // dialog still closed, so the checks at the end fail and print what it said.
          sktest::WaitFor([&] { return AllText(update).find("installed") != std::string::npos; }, 30);
          said = AllText(update);
          sktest::ClickButton(update, "Close");
        },
        30000, 2);
    button->clicked();
    // Written straight into the settings with the dialog still open, so the button has to pick up
    // the change by itself.
    settings.qwCustomFeaturesEnabled = false;
    followed = sktest::WaitFor([&] { return !button->get_sensitive(); }, 5);
    sktest::ClickButton(prefs, "Cancel");
  });
  item->activate();
  EXPECT_TRUE(updated);
  EXPECT_TRUE(followed) << "the button stays enabled with the features off";
  EXPECT_EQ(SKModal::Depth(), 0);
  // rfind with start 0 tries only the first position, so this is a starts-with test: 0 when the
  // path lies in the database folder, npos otherwise.
  EXPECT_EQ(settings.qwCustomDataPath.rfind(QWGetDatabaseFolderPath() + "/", 0), 0u) << settings.qwCustomDataPath;
  EXPECT_NE(said.find(settings.qwCustomDataPath), std::string::npos) << said;
  ASSERT_TRUE(QWCustom::IsLoaded());
  QWPathList found;
  QWCustom::GetQWCustom()->root()->find("harb", false, found);
  EXPECT_EQ(found.size(), 1u);
}
