// What the program says on screen is this desktop's: the photo's context menu
// offers "Show in File Manager", the cache-folder question at start-up names the
// desktop's file search and its settings, and no start-up message names the
// platform the program once came from.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <unistd.h>

#include <algorithm>
#include <gtkmm/menu.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Shell/X11DisplayProfiles.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIVICCProfiles.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

// Matched as case-sensitive substrings. "Displays icon" is listed with its second word so that a
// message may still use the plain word "Displays".
const char* const kOtherPlatformWords[] = {"Finder", "Mac OS", "OS X", "System Preferences", "Spotlight",
                                           "Millions of colors", "Displays icon"};

// Each word found is a failure of its own and the test goes on, so one run reports them all. Empty
// text passes, which is why the callers also look for a phrase that must be there.
void ExpectThisDesktopsWords(const std::string& text) {
  for (const char* word : kOtherPlatformWords) EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
}

// Ends each label's text with a newline, so a phrase can be found only when it lies within a
// single label.
std::string LabelsOf(Gtk::Widget& root) {
  std::vector<Gtk::Label*> labels;
  sktest::CollectWidgets(&root, labels);
  std::string text;
  for (Gtk::Label* label : labels) text += label->get_text() + "\n";
  return text;
}

// Stands in for the desktop's notifier and keeps the description of each post, in order, so a test
// can read the words and count the notices.
struct RecordingNotifier : SKDesktopNotifier {
  std::vector<std::string> notices;
  void Post(const std::string&, const std::string& description, const std::string&, int, bool) override {
    notices.push_back(description);
  }
};

class PlatformWordsWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(PlatformWordsWalkTest, ThePhotosContextMenuShowsItInTheFileManager) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Nikon_D90.jpg"}, "words", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);

  // A right click on the photo, with the real pointer.
  _UnsRect cell;
  // The click goes to the middle of the first cell: edges at 10 and 110 would give 60. Button 3 is
  // the right one.
  sheet->DrawingRectForCell(&cell, 0);
  ASSERT_TRUE(sktest::ClickAt(sheet->DrawingArea(), (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, 3));
  Gtk::Menu* menu = nullptr;
  // The menu maps only once events have run, hence the wait; the predicate also stores the menu
  // for the loop below.
  ASSERT_TRUE(WaitFor([&] { return (menu = sktest::MappedMenuOf(sheet->DrawingArea())) != nullptr; }, 10));
  std::vector<std::string> titles;
  for (Gtk::Widget* child : menu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(item->get_label());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Show in File Manager"), titles.end());
  for (const std::string& title : titles) ExpectThisDesktopsWords(title);
  sktest::Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitFor([&] { return sktest::MappedMenuOf(sheet->DrawingArea()) == nullptr; }, 5));
}

TEST_F(PlatformWordsWalkTest, TheStartUpMessagesNameThisDesktopsCounterparts) {
  const std::vector<std::string> messages = CSKDocumentController::StartupMessages(time(nullptr));
  // Fatal, because fixed positions in the list are read below.
  ASSERT_EQ(messages.size(), 5u);
  for (const std::string& message : messages) ExpectThisDesktopsWords(message);
  EXPECT_NE(messages[1].find("Date & Time settings of your desktop"), std::string::npos) << messages[1];
  EXPECT_NE(messages[3].find("24-bit color"), std::string::npos) << messages[3];

  // The cache-folder question as it shows on screen.
  const std::string elsewhere = sktest::MakeTempDir("elsewhere");
  SKLibUtils::SetDiskCachePath(elsewhere);
  GetNativeGeneralSettings().cachePathWarned = false;
  std::string shown;
  // Set up before CheckCacheFolder, which does not return until its question is answered. The text
  // is taken before the click, while the window still exists. If no question came up, `shown`
  // would stay empty and the two phrase checks below would fail.
  sktest::WhenModal([&](Gtk::Window& alert) {
    shown = LabelsOf(alert);
    sktest::ClickButton(alert, "No");
  });
  EXPECT_TRUE(controller.CheckCacheFolder());
  SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
  ExpectThisDesktopsWords(shown);
  EXPECT_NE(shown.find("file search (Tracker on GNOME, Baloo on KDE Plasma)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("desktop's Settings"), std::string::npos) << shown;

  // A display without a colour profile: the notice names the desktop's colour settings.
  auto notifier = std::make_shared<RecordingNotifier>();
  SKSetDesktopNotifier(notifier);
  // The process id makes a property name that no one else sets, such as one ending in 4242, so no
  // profile is found whatever the real display has.
  X11DisplayProfiles source("_SK_TEST_NO_ICC_PROFILE_" + std::to_string(getpid()));
  source.Start();
  KIVSetDisplayProfileSource(&source);
  CColorManagement::DisplayProfilesChanged();
  EXPECT_TRUE(CSKDocumentController::CheckDisplayProfile());
  // The source is a local passed by raw pointer, so it is taken out before it goes out of scope.
  // The fatal check on the notices comes after this cleanup, since it would return early and skip
  // it.
  KIVSetDisplayProfileSource(nullptr);
  CColorManagement::Shutdown();
  SKSetDesktopNotifier(nullptr);
  ASSERT_EQ(notifier->notices.size(), 1u);
  ExpectThisDesktopsWords(notifier->notices[0]);
  EXPECT_NE(notifier->notices[0].find("open your desktop's Settings, go to Color"), std::string::npos)
      << notifier->notices[0];
}

}  // namespace
