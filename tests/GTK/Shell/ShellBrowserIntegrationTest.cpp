// The application object and the real browser windows together: the portable
// code's frontmost contact sheet is the key window's selected tab, and the menu's
// close commands act on the key window only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppUtils.h"
#include "KIV/KIV.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class ControllerDocuments : public CSKDocCacheDocuments {
 public:
  explicit ControllerDocuments(CSKDocumentController& controller) : m_controller(controller) {}
  void GetDocuments(std::vector<CSKDoc*>& out) override { out = m_controller.Documents(); }

 private:
  CSKDocumentController& m_controller;
};

}  // namespace

class ShellBrowserIntegrationTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    SKCacheSetDocuments(&documents);
    InstallShellBrowserAdapter();
    root = sktest::MakeTempDir("integration");
  }
  void TearDown() override {
    ContactSheetWindowController::closeAllWindows();
    ContactSheetWindowController::deleteClosedControllers();
    sktest::PumpEvents();
    UninstallShellBrowserAdapter();
    SKCacheSetDocuments(nullptr);
    SKCache::ShutdownCache();
  }
  CSKDoc* Open(const std::string& name) {
    std::string path = root + "/" + name;
    EXPECT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
    CSKDoc* doc = controller.NewDocumentFromPath(path, nullptr);
    sktest::PumpEvents(50);
    return doc;
  }

  CSKDocumentController controller;
  VORIzu app{controller};
  ControllerDocuments documents{controller};
  std::string root;
};

TEST_F(ShellBrowserIntegrationTest, FrontmostContactSheetIsTheKeyWindowsSelectedTab) {
  EXPECT_EQ(AppUtils::GetFrontmostContactSheet(), nullptr);
  CSKDoc* first = Open("first");
  CSKDoc* second = Open("second");
  ASSERT_TRUE(first && second);

  ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->windowController()->numberOfTabs(), 2);
  CContactSheetView* front = AppUtils::GetFrontmostContactSheet();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front, key->selectedContactSheetView());
  EXPECT_EQ(AppUtils::GetShellSeam().ContactSheetViewDocument(front), second);
  std::vector<ContactSheetWindow*> windows = AppUtils::GetShellSeam().GetContactSheetWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(AppUtils::GetShellSeam().ContactSheetViews(windows[0]).size(), 2u);

  // Selecting the other tab moves the frontmost sheet with it.
  key->tabView().set_current_page(0);
  sktest::PumpEvents(20);
  front = AppUtils::GetFrontmostContactSheet();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->Document(), first);
}

TEST_F(ShellBrowserIntegrationTest, CloseTabClosesOnlyTheSelectedTab) {
  CSKDoc* first = Open("first");
  CSKDoc* second = Open("second");
  ASSERT_TRUE(first && second);
  ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(key, nullptr);
  ContactSheetWindowController* windowController = key->windowController();
  ASSERT_EQ(key->selectedDocument(), second);

  ASSERT_NE(app.GetCloseTabMenuItem(), nullptr);
  app.GetCloseTabMenuItem()->activate();
  sktest::PumpEvents(20);

  EXPECT_FALSE(windowController->isClosed());
  EXPECT_EQ(windowController->numberOfTabs(), 1);
  EXPECT_EQ(key->selectedDocument(), first);
  EXPECT_EQ(controller.Documents(), std::vector<CSKDoc*>{first});
  EXPECT_EQ(AppUtils::GetFrontmostContactSheet(), key->selectedContactSheetView());
}

TEST_F(ShellBrowserIntegrationTest, CloseWindowClosesTheKeyWindowWithItsTab) {
  CSKDoc* only = Open("only");
  ASSERT_NE(only, nullptr);
  ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(key, nullptr);
  ContactSheetWindowController* windowController = key->windowController();

  ASSERT_NE(app.GetCloseWindowMenuItem(), nullptr);
  app.GetCloseWindowMenuItem()->activate();
  EXPECT_TRUE(windowController->isClosed());
  EXPECT_TRUE(controller.Documents().empty());
  sktest::PumpEvents(20);
  EXPECT_EQ(GetShellBrowserSeam().KeyContactSheetWindow(), nullptr);
  EXPECT_EQ(AppUtils::GetFrontmostContactSheet(), nullptr);
}
