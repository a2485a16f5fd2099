// The HTML message box: its navigation decisions as a table with a fake opener,
// and a real web view under Xvfb that loads a local page and hands a clicked link
// to the opener while the page stays.
#include <gtest/gtest.h>
#include <glibmm/spawn.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/HTMLBrowserMessageBox.h"
#include "Source_GTK/Framework/SimpleBrowser.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"
#include "TestSupport.h"

namespace {

struct HTMLBoxTest : sktest::GtkReady, ::testing::Test {
  std::vector<std::string> opened;
  void SetUp() override {
    SimpleBrowser4HTML::SetURLOpener([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override { SimpleBrowser4HTML::SetURLOpener(nullptr); }
};

}  // namespace

TEST_F(HTMLBoxTest, NavigationPolicy) {
  SimpleBrowser4HTML browser("file:///opt\\skarda\\Credits\\credits.html");
  EXPECT_EQ(browser.PageAddress(), "file:///opt/skarda/Credits/credits.html");
  struct Case {
    bool linkClicked;
    const char* address;
    bool loads;
    bool opened;
  };
  const Case cases[] = {
      {false, "file:///opt/skarda/Credits/credits.html", true, false},  // the first load is shown
      {false, "https://tiles.example.com/map", true, false},            // any load that is no click
      {true, "https://www.example.com/thanks", false, true},
      {true, "http://www.example.com/", false, true},
      {true, "mailto:credits@example.com", false, true},
      {true, "about:blank", true, false},
      {true, "file:///opt/skarda/Credits/credits.html", true, false},
      {true, "file:///opt\\skarda\\Credits\\credits.html", true, false},
      {true, "credits.html", true, false},  // the page's own name ends its address
      {true, "file:///etc/passwd", false, false},
      {true, "smb://server/share/photo.jpg", false, false},
      {true, "skarda-custom:open?x=1", false, false},
      {true, "javascript:alert(1)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    opened.clear();
    EXPECT_EQ(browser.ShouldLoad(c.linkClicked, c.address), c.loads);
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
    if (c.opened && !opened.empty()) {
      EXPECT_EQ(opened[0], c.address);
    }
  }
  // The base browser loads nothing that was clicked.
  SimpleBrowser plain;
  EXPECT_FALSE(plain.ShouldLoad(true, "https://www.example.com/"));
  EXPECT_TRUE(plain.ShouldLoad(false, "https://www.example.com/"));
}

TEST_F(HTMLBoxTest, WebViewLoadsALocalPageAndHandsAClickedLinkToTheOpener) {
  // It ends its process: among other cases it runs in one of its own.
  if (!sktest::RunsThisCaseAlone()) return;
  ASSERT_NE(SimpleBrowser::Module(), nullptr) << "libskarda-webview.so was not built beside the test";
  const std::string folder = sktest::MakeTempDir("credits");
  const std::string page = "file://" + folder + "/credits.html";
  std::ofstream(folder + "/credits.html")
      << "<html><body style='margin:0'><a id='l' href='https://www.example.com/thanks' "
         "style='display:block;width:100%;height:2000px;font-size:40px'>Thanks</a></body></html>";
  std::string loaded, afterClick;
  sktest::WhenModal(
      [&](Gtk::Window& window) {
        const SKWebViewModule* module = SimpleBrowser::Module();
        Gtk::Widget* view = nullptr;
        std::vector<Gtk::Widget*> stack = {&window};
        while (!stack.empty() && !view) {
          Gtk::Widget* w = stack.back();
          stack.pop_back();
          if (G_TYPE_CHECK_INSTANCE_TYPE(w->gobj(), g_type_from_name("WebKitWebView"))) view = w;
          if (auto* container = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : container->get_children()) stack.push_back(child);
        }
        ASSERT_NE(view, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((module->isLoading(view->gobj()) || std::string(module->currentURI(view->gobj())) != page) &&
               std::chrono::steady_clock::now() < deadline)
          sktest::PumpEvents(50);
        sktest::PumpEvents(500);
        loaded = module->currentURI(view->gobj());
        // A real click in the middle of the view, where the link is.
        int ox = 0, oy = 0, wx = 0, wy = 0;
        view->translate_coordinates(window, view->get_allocated_width() / 2, 30, wx, wy);
        window.get_window()->get_origin(ox, oy);
        const std::vector<std::string> argv = {"xdotool", "mousemove", "--sync", std::to_string(ox + wx),
                                               std::to_string(oy + wy), "click", "1"};
        int status = -1;
        Glib::spawn_sync("", argv, Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
        EXPECT_EQ(status, 0) << "xdotool failed";
        for (int i = 0; i < 200 && opened.empty(); ++i) sktest::PumpEvents(25);
        sktest::PumpEvents(300);
        afterClick = module->currentURI(view->gobj());
        sktest::ClickButton(window, "OK");
      },
      30000);
  ShowHTMLMessageBox(page);
  EXPECT_EQ(loaded, page);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://www.example.com/thanks");
  EXPECT_EQ(afterClick, page);
  EXPECT_EQ(SKModal::Depth(), 0);
  // WebKit's threads make the leak checker's exit-time stop-the-world crash, so the
  // process that runs this case alone ends here, as main would.
  sktest::EndProcessAfterCase();
}
