// Help > Skarda Help as a user meets it: its key opens the help window at the
// index, a clicked link shows its page in the same window, Back returns, Escape
// closes the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SimpleBrowser.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"
#include "Source_GTK/Shell/HelpBookWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;
using sktest::Xdotool;

class HelpBookWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(HelpBookWalkTest, SkardaHelpShowsTheIndexFollowsItsLinksAndGoesBack) {
  // It ends its process: among other cases it runs in one of its own.
  if (!sktest::RunsThisCaseAlone()) return;
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  if (!SimpleBrowser::Module())
    SK_MISSING("the web-view module libskarda-webview.so (libwebkit2gtk-4.1-dev at build time)");
  const std::string photos = sktest::MakeTempDir("help");
  ASSERT_NE(controller.NewDocumentFromPath(photos, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode == 0);
  Xdotool({"key", "ctrl+shift+question"});
  HelpBookWindow* help = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    help = HelpBookWindow::Existing();
    return help && help->get_mapped();
  }, 30)) << "Shift+Ctrl+? opened no help window";
  EXPECT_EQ(help->get_title(), "Skarda Help");
  const SKWebViewModule* module = SimpleBrowser::Module();
  auto loaded = [&](const std::string& page) {
    return WaitFor([&] {
      const std::string at = help->CurrentAddress();
      return at.size() > page.size() && at.compare(at.size() - page.size(), page.size(), "/" + page.substr(1)) == 0 &&
             !module->isLoading(help->WebView()->gobj());
    }, 30);
  };
  ASSERT_TRUE(loaded("/index.html")) << help->CurrentAddress();

  // The link's place on the screen, from the page.
  std::string place;
  bool answered = false;
  struct Answer {
    std::string* place;
    bool* answered;
  } answer{&place, &answered};
  module->evaluateScript(
      help->WebView()->gobj(),
      "(function(){var r=document.querySelector('a[href=\"keys.html\"]').getBoundingClientRect();"
      "return Math.round(r.left+r.width/2)+' '+Math.round(r.top+r.height/2);})()",
      [](void* data, int isString, const char* text) {
        auto* a = static_cast<Answer*>(data);
        if (isString && text) *a->place = text;
        *a->answered = true;
      },
      &answer);
  ASSERT_TRUE(WaitFor([&] { return answered; }, 20));
  int x = 0, y = 0;
  ASSERT_EQ(sscanf(place.c_str(), "%d %d", &x, &y), 2) << place;
  ASSERT_TRUE(sktest::ClickAt(*help->WebView(), x, y));
  EXPECT_TRUE(loaded("/keys.html")) << help->CurrentAddress();
  EXPECT_EQ(help->get_title(), "Skarda Help");
  ASSERT_TRUE(help->is_visible());

  // Back returns to the index; Escape closes the window.
  std::vector<Gtk::Button*> buttons;
  sktest::CollectWidgets(help, buttons);
  Gtk::Button* back = nullptr;
  for (Gtk::Button* b : buttons)
    if (b->get_label() == "Back") back = b;
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->get_sensitive());
  sktest::ClickWidget(*back);
  EXPECT_TRUE(loaded("/index.html")) << help->CurrentAddress();
  Xdotool({"windowfocus", "--sync", sktest::XidOf(*help)});
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitFor([&] { return !help->get_visible(); }, 10));
  // WebKit's threads make the leak checker's exit-time stop-the-world crash, so the
  // process that runs this case alone ends here, as main would.
  sktest::EndProcessAfterCase();
}

}  // namespace
