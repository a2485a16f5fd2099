#include "Source_GTK/Browser/ContactSheetWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Browser/FavoritesView.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Document/FileSysNode.h"
#include "tests/support/BrowserWindowFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/TestSupport.h"

// Each case starts without preferences: a layout an earlier case stored (a
// collapsed navigator column, say) would otherwise open the next window.
class ContactSheetWindowTest : public sktest::BrowserWindowFixture {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    BrowserWindowFixture::SetUp();
  }
};

TEST_F(ContactSheetWindowTest, FilterBarsReachOnlyTheFrontTabAndFollowIt) {
  CSKDoc* first = MakeDocument();
  CSKDoc* second = MakeDocument();
  if (!first || !second) SK_MISSING_TESTDATA();
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  CContactSheetView* one = controller->addTabForNewDocument(first);
  CContactSheetView* two = controller->addTabForNewDocument(second);
  WaitForSort(one);
  WaitForSort(two);
  ASSERT_EQ(two->GetNumItems(), 2u);
  ContactSheetWindow* window = controller->window();

  // The photos have no colour class: hiding "none" empties the front sheet only.
  window->colorClassFilterView().setColorClassInactive(0);
  WaitForSort(two);
  EXPECT_EQ(two->GetNumItems(), 0u);
  EXPECT_EQ(one->GetNumItems(), 2u);

  // Each sheet keeps its own copy: the bar shows the front tab's.
  controller->tabView().set_current_page(0);
  EXPECT_TRUE(window->colorClassFilterView().isColorClassActive(0));
  controller->tabView().set_current_page(1);
  EXPECT_FALSE(window->colorClassFilterView().isColorClassActive(0));

  // A bar of another window does not reach this one.
  ContactSheetWindowController* other = ContactSheetWindowController::createWindowController();
  other->window()->colorClassFilterView().setAllColorClassesActive();
  WaitForSort(two);
  EXPECT_EQ(two->GetNumItems(), 0u);

  // The star bar: showing only five stars hides the unrated photos of the front sheet.
  controller->tabView().set_current_page(0);
  window->fiveStarRatingFilterView().setRatingActive(5);
  WaitForSort(one);
  EXPECT_EQ(one->GetNumItems(), 0u);
}

TEST_F(ContactSheetWindowTest, TheStoredLayoutIsRestoredAndStoredAgain) {
  CSKDoc* first = MakeDocument();
  if (!first) SK_MISSING_TESTDATA();
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetDouble("ContactSheetSplitterWidth", -210);
  prefs->SetDouble("ContactSheetWidth", 900);
  prefs->SetDouble("ContactSheetHeight", 640);
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  controller->addTabForNewDocument(first);
  ContactSheetWindow* window = controller->window();
  sktest::PumpEvents(100);
  EXPECT_TRUE(window->madeKeyAlready());
  EXPECT_TRUE(window->isNavigatorColumnCollapsed());
  EXPECT_EQ(window->leftPixels(), 210);
  int width = 0, height = 0;
  window->get_size(width, height);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 640);

  // A double click on the divider brings the column back at its width.
  window->splitViewDidDoubleClickInDivider();
  EXPECT_FALSE(window->isNavigatorColumnCollapsed());
  window->splitViewDidDoubleClickInDivider();
  controller->closeWindow(true);
  EXPECT_DOUBLE_EQ(prefs->GetDouble("ContactSheetSplitterWidth", 0), -210);
  EXPECT_DOUBLE_EQ(prefs->GetDouble("ContactSheetWidth", 0), 900);
  EXPECT_DOUBLE_EQ(prefs->GetDouble("ContactSheetHeight", 0), 640);
}

TEST_F(ContactSheetWindowTest, PlacementRules) {
  const SKFrame V{0, 30, 1600, 1170};
  // Cascades right and down.
  EXPECT_EQ(ContactSheetWindow::cascadeFrame({100, 100, 800, 600}, V), (SKFrame{122, 122, 800, 600}));
  // Near the bottom: shrinks, unless that leaves less than 500, then the top at x 0.
  EXPECT_EQ(ContactSheetWindow::cascadeFrame({100, 600, 800, 600}, V), (SKFrame{122, 622, 800, 578}));
  EXPECT_EQ(ContactSheetWindow::cascadeFrame({100, 700, 800, 600}, V), (SKFrame{0, 30, 800, 600}));
  // Near the right edge: narrower, unless under 600 wide.
  EXPECT_EQ(ContactSheetWindow::cascadeFrame({900, 100, 800, 600}, V), (SKFrame{922, 122, 678, 600}));
  EXPECT_EQ(ContactSheetWindow::cascadeFrame({1100, 100, 800, 600}, V), (SKFrame{0, 30, 800, 600}));
  // Saved sizes at the top-left of the work area, else three quarters of it.
  EXPECT_EQ(ContactSheetWindow::savedOrProportionalFrame(V, 900, 700), (SKFrame{0, 30, 900, 700}));
  EXPECT_EQ(ContactSheetWindow::savedOrProportionalFrame(V, -1, 700), (SKFrame{0, 30, 1200, 877.5}));
  const std::vector<SKScreen> screens{{{0, 0, 1600, 1200}, V}, {{1600, 0, 1024, 768}, {1600, 0, 1024, 740}}};
  EXPECT_EQ(ContactSheetWindow::targetScreenIndex(screens, true, 1600, 0), 1);
  EXPECT_EQ(ContactSheetWindow::targetScreenIndex(screens, true, 5, 5), 0);
  EXPECT_EQ(ContactSheetWindow::targetScreenIndex(screens, false, 1600, 0), 0);
  EXPECT_EQ(ContactSheetWindow::targetScreenIndex({}, true, 0, 0), -1);
}

TEST_F(ContactSheetWindowTest, ToolbarTabsAndLayoutKeys) {
  CSKDoc* first = MakeDocument();
  CSKDoc* second = MakeDocument();
  if (!first || !second) SK_MISSING_TESTDATA();
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  CContactSheetView* one = controller->addTabForNewDocument(first);
  ContactSheetWindow* window = controller->window();
  EXPECT_FALSE(window->validateMenuItem("selectNextTab"));
  EXPECT_FALSE(window->validateMenuItem("printDocument"));
  controller->addTabForNewDocument(second);
  EXPECT_TRUE(window->validateMenuItem("selectNextTab"));
  window->selectNextTab();
  EXPECT_EQ(window->tabView().get_current_page(), 0);
  window->selectPreviousTab();
  EXPECT_EQ(window->tabView().get_current_page(), 1);

  // The slider follows the sheet's thumbnail size; a removed control is left alone.
  controller->tabView().set_current_page(0);
  ASSERT_NE(window->thumbSizeSlider(), nullptr);
  EXPECT_DOUBLE_EQ(window->thumbSizeSlider()->get_value(), (one->ThumbSize() - 64) / 32.0);
  window->toolbarDidRemoveItem("SortPopupIdentifier");
  EXPECT_EQ(window->sortPopup(), nullptr);
  window->adjustSortPopup();
  ASSERT_NE(window->viewByPopup(), nullptr);
  EXPECT_EQ(window->viewByPopup()->get_active_id(), "0");

  auto swatch = ContactSheetWindow::colorClassImageWithColorRef(0xFF000000u);
  ASSERT_TRUE(swatch);
  EXPECT_EQ(swatch->get_width(), 22);
  EXPECT_EQ(swatch->get_height(), 15);

  std::unique_ptr<CPreferences> source(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> target(CPreferences::CreateXMLPreferences());
  source->SetDouble("ContactSheetSplitterWidth", -300);
  source->SetBool("ContactSheetLastScreenValid", true);
  ContactSheetWindow::importExportPreferencesFrom(source.get(), target.get());
  EXPECT_DOUBLE_EQ(target->GetDouble("ContactSheetSplitterWidth", 0), -300);
  EXPECT_TRUE(target->GetBool("ContactSheetLastScreenValid", false));
  EXPECT_DOUBLE_EQ(target->GetDouble("ArchiveSplitterWidth", 0), 250);
  EXPECT_DOUBLE_EQ(target->GetDouble("ContactSheetHeight", 0), -1);
}

// The left column holds the favourites over the navigator; the navigator's rows
// survive a rescan that drops folders the rows show (under AddressSanitizer a row
// that still pointed at a freed node would stop the test).
TEST_F(ContactSheetWindowTest, LeftColumnPanesSurviveRescansThatDropFolders) {
  const std::string vol = sktest::MakeTempDir("Vol");
  for (const char* dir : {"/alpha/inner/deep", "/beta/one", "/gamma"})
    ASSERT_TRUE(std::filesystem::create_directories(vol + dir));
  FileSysNavigatorViewData::Sources sources;
  sources.volumes = [vol] { return std::vector<NavigatorPlace>{{"Vol", vol}}; };
  sources.sidebarItems = [](std::vector<NavigatorPlace>&) { return true; };
  new FileSysNavigatorViewData(sources);

  auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
  ASSERT_TRUE(doc->SetDocumentPath(sktest::MakeTempDir("empty")));
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  controller->addTabForNewDocument(doc.get());
  ContactSheetWindow* window = controller->window();
  sktest::PumpEvents(50);
  ASSERT_NE(window->navigatorPane(), nullptr);
  ASSERT_NE(window->favoritesPane(), nullptr);
  EXPECT_EQ(window->navigatorControl(), window->navigatorPane());
  EXPECT_EQ(window->favoritesControl(), window->favoritesPane());
  auto* split = dynamic_cast<Gtk::Paned*>(window->favoritesBox().get_parent());
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->get_child1(), &window->favoritesBox());
  EXPECT_EQ(split->get_child2(), &window->navigatorBox());
  // Mapped once the X server has shown the window.
  sktest::PumpUntil([&] { return window->navigatorPane()->get_mapped(); }, 10);
  EXPECT_TRUE(window->navigatorPane()->get_mapped());

  FileSysNavigatorView& view = window->navigatorPane()->view();
  auto names = [&view] {
    std::vector<std::string> out;
    for (int r = 0; r < view.numberOfRows(); ++r)
      if (FileSysNode* node = view.itemAtRow(r)) out.push_back(node->itemName());
    return out;
  };
  auto expandNamed = [&](const std::string& name) {
    for (int r = 0; r < view.numberOfRows(); ++r)
      if (FileSysNode* node = view.itemAtRow(r); node && node->itemName() == name) view.expandItem(node);
    sktest::PumpEvents(150);
  };
  expandNamed("Vol");
  expandNamed("alpha");
  expandNamed("inner");
  expandNamed("beta");
  ASSERT_EQ(names(), (std::vector<std::string>{"Vol", "alpha", "inner", "deep", "beta", "one", "gamma"}));

  // The Refresh command: "alpha" goes while its row and its children's rows stand.
  std::filesystem::remove_all(vol + "/alpha");
  view.viewRefreshView();
  sktest::PumpEvents(150);
  EXPECT_EQ(names(), (std::vector<std::string>{"Vol", "beta", "one", "gamma"}));

  // The model's refresh (what moving a folder to the Trash asks for).
  std::filesystem::remove_all(vol + "/beta");
  FileSysNavigatorViewData::sharedInstanceIfAny()->refresh();
  sktest::PumpEvents(150);
  EXPECT_EQ(names(), (std::vector<std::string>{"Vol", "gamma"}));

  controller->closeWindow(true);
  ContactSheetWindowController::deleteClosedControllers();
  sktest::PumpEvents();
  FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
}
