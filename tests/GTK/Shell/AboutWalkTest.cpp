// Skarda > About Skarda in a browser window: the About box names the version and
// build, and the "Credits" link under its legal notice (real pointer clicks) shows
// the credits page in the HTML message box, on its white page view.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Foundation/SKLog.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SimpleBrowser.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"
#include "Source_GTK/Framework/SmallControls.h"
#include "Source_GTK/Shell/AboutDialog.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

Gtk::Widget* FindWebView(Gtk::Widget* root) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(root->gobj(), g_type_from_name("WebKitWebView"))) return root;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::Widget* view = FindWebView(child)) return view;
  return nullptr;
}

}  // namespace

class AboutWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(AboutWalkTest, AboutBoxShowsTheVersionAndTheCreditsPage) {
  // It ends its process: among other cases it runs in one of its own.
  if (!sktest::RunsThisCaseAlone()) return;
  ASSERT_NE(SimpleBrowser::Module(), nullptr) << "libskarda-webview.so was not built beside the test";
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::MenuItem* skarda = sktest::FindMenuItem(*bar, "Skarda");
  ASSERT_TRUE(skarda && skarda->get_submenu());
  Gtk::MenuItem* about = sktest::FindMenuItem(*skarda->get_submenu(), "About Skarda");
  ASSERT_NE(about, nullptr);

  const std::string credits = AboutCreditsAddress();
  EXPECT_NE(credits.find("/Credits/credits.html"), std::string::npos) << credits;
  std::string title, version, shownPage;
  int pagesShown = 0;
  sktest::WhenModal([&](Gtk::Window& box) {
    title = box.get_title();
    if (auto* label = dynamic_cast<Gtk::Label*>(SKFindWidgetWithTag(&box, CAboutDlg::kVersionStaticID)))
      version = label->get_text();
    EXPECT_EQ(sktest::FindButton(&box, "Credits"), nullptr) << "a link, not a button";
    auto* link = dynamic_cast<ClickableText*>(SKFindWidgetWithTag(&box, CAboutDlg::kCreditsLinkID));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLabel().get_text(), "Credits");
    // Under the legal notice.
    Gtk::Widget* notice = SKFindWidgetWithTag(&box, CAboutDlg::kCopyrightStaticID);
    ASSERT_NE(notice, nullptr);
    int noticeX = 0, noticeY = 0, linkX = 0, linkY = 0;
    notice->translate_coordinates(box, 0, notice->get_allocated_height(), noticeX, noticeY);
    link->translate_coordinates(box, 0, 0, linkX, linkY);
    EXPECT_GE(linkY, noticeY);
    sktest::PumpEvents(200);
    const int midX = link->get_allocated_width() / 2, midY = link->get_allocated_height() / 2;

    // Pressed (red), dragged off and released there: nothing opens.
    ASSERT_TRUE(sktest::MovePointerTo(*link, midX, midY));
    sktest::Xdotool({"mousedown", "1"});
    EXPECT_EQ(link->CurrentLook(), ClickableText::Look::kTracking);
    // (Under Xvfb the drag's motion reaches the link only with the release, so the
    // look while outside is left to SmallControlsTest.)
    ASSERT_TRUE(sktest::MovePointerTo(*link, midX, link->get_allocated_height() + 40));
    sktest::Xdotool({"mouseup", "1"}, 500);
    EXPECT_EQ(SKModal::Depth(), 1);
    EXPECT_FALSE(link->BeenClicked());
    EXPECT_EQ(link->CurrentLook(), ClickableText::Look::kBasic);

    // A click shows the credits page and leaves the link visited.
    sktest::WhenModal(
        [&](Gtk::Window& page) {
          ++pagesShown;
          Gtk::Widget* view = FindWebView(&page);
          ASSERT_NE(view, nullptr);
          // The page lies on a white view, which shows while the page loads.
          auto* paper = dynamic_cast<PlainBackgroundView*>(view->get_parent());
          ASSERT_NE(paper, nullptr);
          EXPECT_EQ(paper->backgroundColor(), (SKColor{1, 1, 1, 1}));
          const SKWebViewModule* module = SimpleBrowser::Module();
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while ((module->isLoading(view->gobj()) || std::string(module->currentURI(view->gobj())) != credits) &&
                 std::chrono::steady_clock::now() < deadline)
            sktest::PumpEvents(50);
          shownPage = module->currentURI(view->gobj());
          sktest::ClickButton(page, "OK");
        },
        30000, 2);
    ASSERT_TRUE(sktest::ClickAt(*link, midX, midY));
    EXPECT_TRUE(sktest::WaitFor([&] { return pagesShown == 1 && SKModal::Depth() == 1; }, 40));
    EXPECT_TRUE(link->BeenClicked());
    EXPECT_EQ(link->CurrentLook(), ClickableText::Look::kVisited);
    sktest::ClickButton(box, "OK");
  });
  about->activate();
  EXPECT_EQ(title, "About Skarda");
  EXPECT_EQ(version, "Skarda Version 5.0, " + SKGetBuildText());
  EXPECT_EQ(version.rfind("Skarda Version 5.0, build ", 0), 0u) << version;
  EXPECT_EQ(shownPage, credits);
  EXPECT_EQ(pagesShown, 1);
  EXPECT_EQ(SKModal::Depth(), 0);
  // WebKit's threads make the leak checker's exit-time stop-the-world crash, so the
  // process that runs this case alone ends here, as main would.
  sktest::EndProcessAfterCase();
}
