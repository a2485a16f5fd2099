/*
 * Puts real documents into browser windows as tabs and checks how the window, its tabs and the
 * documents stay in step. A controller is linked to the document of its front tab, so adding,
 * selecting or closing a tab also changes what a lookup by document finds. Closing a tab closes
 * its document, and after the last one a preference decides between closing the window and asking
 * the tab services for a new document. The controllers are reached through static functions and
 * outlive a single call, so the fixture closes and deletes them after each case.
 */
#include "Source_GTK/Browser/ContactSheetWindowController.h"

#include <gtest/gtest.h>
#include <gtkmm/menuitem.h>

#include <chrono>
#include <filesystem>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "tests/support/BrowserWindowFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/SettingsStoreSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Counts the requests and opens nothing, so a case can tell that the window asked for a document.
class CountingTabServices : public ContactSheetTabServices {
 public:
  void NewDocument() override { ++newDocuments; }
  int newDocuments = 0;
};

// Keeps the menu's order, since the cases compare whole lists. A null menu and one without items
// both give an empty list, so a test for null has to look at the pointer itself.
std::vector<std::string> MenuTitles(Gtk::Menu* menu) {
  std::vector<std::string> titles;
  if (!menu) return titles;
  for (Gtk::Widget* child : menu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(item->get_label());
  return titles;
}

}  // namespace

// Each case starts without stored preferences, in a settings store of its own: one
// that keeps windows open past their last tab does not do so for the next.
class TabbedWindowControllerTest : public sktest::BrowserWindowFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    BrowserWindowFixture::SetUp();
    ContactSheetWindowControllerSetTabServices(&tabServices);
  }
  // The windows go first, while the documents and the tab services they may use still exist. The
  // services pointer is reset because it points at a member of this fixture, which is destroyed
  // after the case.
  void TearDown() override {
    ContactSheetWindowController::closeAllWindows();
    ContactSheetWindowController::deleteClosedControllers();
    sktest::PumpEvents();
    ContactSheetWindowControllerSetTabServices(nullptr);
    BrowserWindowFixture::TearDown();
  }
  // A document over copies of `count` camera JPEGs; null without the test data.
  CSKDoc* MakeDocument(int count) {
    switch (count) {
      case 1: return BrowserWindowFixture::MakeDocument({"Canon_EOS_1000D.jpg"}, "tabs");
      case 2: return BrowserWindowFixture::MakeDocument({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"}, "tabs");
      default:
        return BrowserWindowFixture::MakeDocument({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"},
                                                  "tabs");
    }
  }

  static constexpr const char* kCloseOnLastTab = "ContactSheetCloseWindowWhenLastTabClosed";
  CountingTabServices tabServices;
};

TEST_F(TabbedWindowControllerTest, ADocumentPerTabWithItsItemsAndTheFrontTabOwnsTheLink) {
  CSKDoc* first = MakeDocument(3);
  CSKDoc* second = MakeDocument(2);
  if (!first || !second) SK_MISSING_TESTDATA();

  ContactSheetWindowController* controller = ContactSheetWindowController::frontmostWindowController();
  CContactSheetView* one = controller->addTabForNewDocument(first);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(controller->numberOfTabs(), 1);
  EXPECT_TRUE(controller->window()->get_visible());
  // The items are counted only after this wait, when the sheet has been filled and sorted.
  WaitForSort(one);
  EXPECT_EQ(one->Document(), first);
  EXPECT_EQ(one->GetNumItems(), 3u);
  EXPECT_GT(one->BoundsWidth(), 0);
  EXPECT_GT(one->BoundsHeight(), 0);
  EXPECT_EQ(one->TabViewItem(), one);
  std::vector<DocumentItem> needed;
  first->QueryNeededDocumentItems(needed);
  EXPECT_EQ(needed.size(), 3u);

  // The second document goes into the same (frontmost) window, in front.
  ASSERT_EQ(ContactSheetWindowController::frontmostWindowController(), controller);
  CContactSheetView* two = controller->addTabForNewDocument(second);
  WaitForSort(two);
  EXPECT_EQ(controller->numberOfTabs(), 2);
  EXPECT_EQ(controller->window()->selectedContactSheetView(), two);
  EXPECT_EQ(two->GetNumItems(), 2u);
  EXPECT_EQ(controller->document(), second);
  // The lookup sees front tabs only: the first document is still open in its tab, yet no
  // controller is found for it. To reach a document in a tab behind, search the window's tabs by
  // path or identifier, as further down.
  EXPECT_TRUE(ContactSheetWindowController::windowControllersOfDocument(first).empty());
  EXPECT_EQ(ContactSheetWindowController::windowControllersOfDocument(second).size(), 1u);
  EXPECT_EQ(controller->window()->contactSheetViews(), (std::vector<CContactSheetView*>{one, two}));

  // Selecting the first tab moves the link back.
  controller->tabView().set_current_page(0);
  EXPECT_EQ(controller->document(), first);
  EXPECT_EQ(ContactSheetWindowController::windowControllersOfDocument(first).size(), 1u);
  EXPECT_TRUE(ContactSheetWindowController::windowControllersOfDocument(second).empty());
  // Finding tabs for the application object.
  EXPECT_TRUE(controller->window()->selectAndMakeKeyContactSheetTabWithPath(second->PrimaryDocumentPath()));
  EXPECT_EQ(controller->window()->selectedContactSheetView(), two);
  EXPECT_TRUE(controller->window()->selectAndMakeKeyContactSheetTabWithDocumentID(first->DocumentIdentifier()));
  EXPECT_EQ(controller->window()->selectedContactSheetView(), one);
  EXPECT_FALSE(controller->window()->selectAndMakeKeyContactSheetTabWithPath("/nowhere/at/all/"));
}

TEST_F(TabbedWindowControllerTest, ClosingTabsClosesTheirDocumentsAndTheLastOneTheWindow) {
  CSKDoc* first = MakeDocument(1);
  CSKDoc* second = MakeDocument(1);
  if (!first || !second) SK_MISSING_TESTDATA();
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  CContactSheetView* one = controller->addTabForNewDocument(first);
  controller->addTabForNewDocument(second);

  // This tab is behind the other one, so its document must be found from the view and not from the
  // front tab.
  controller->closeTabWithView(one);
  EXPECT_TRUE(first->IsClosed());
  EXPECT_FALSE(second->IsClosed());
  EXPECT_EQ(controller->numberOfTabs(), 1);
  EXPECT_FALSE(controller->isClosed());

  // Closes the front tab, here the last. With no stored preference the window closes with it and
  // no new document is requested.
  controller->performCloseTab();
  EXPECT_TRUE(second->IsClosed());
  EXPECT_TRUE(controller->isClosed());
  EXPECT_EQ(tabServices.newDocuments, 0);
  // The closed controller leaves the list once events have run, so the pointer is not used after
  // this.
  sktest::PumpEvents();
  EXPECT_TRUE(ContactSheetWindowController::allControllers().empty());
}

TEST_F(TabbedWindowControllerTest, WithoutCloseOnLastTabTheWindowAsksForANewEmptyTab) {
  CSKDoc* first = MakeDocument(1);
  if (!first) SK_MISSING_TESTDATA();
  // Set before the last tab closes. With false, closing the tab leaves the controller open and
  // makes one call to NewDocument.
  CPreferences::GetPreferences()->SetBool("ContactSheetCloseWindowWhenLastTabClosed", false);
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  controller->addTabForNewDocument(first);
  controller->closeTabAtIndex(0);
  EXPECT_TRUE(first->IsClosed());
  EXPECT_FALSE(controller->isClosed());
  EXPECT_EQ(tabServices.newDocuments, 1);
  // Out-of-range indexes do nothing.
  controller->closeTabAtIndex(5);
  controller->closeTabAtIndex(-1);
  controller->doCloseTab(nullptr);
}

TEST_F(TabbedWindowControllerTest, TheTabMenuOffersWhatTheTabAllows) {
  CSKDoc* first = MakeDocument(2);
  CSKDoc* second = MakeDocument(1);
  // Handed to docs at once, before the check below can leave the case.
  CSKDoc* empty = new CSKDoc(SettingsStore::Current());
  docs.emplace_back(empty);
  if (!first || !second) SK_MISSING_TESTDATA();
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  CContactSheetView* one = controller->addTabForNewDocument(first);
  CContactSheetView* two = controller->addTabForNewDocument(second);
  WaitForSort(two);

  EXPECT_EQ(MenuTitles(controller->menuForTabViewItem(two)),
            (std::vector<std::string>{"Close this tab", "Close ALL BUT this tab", "Add to Favorites", "Show in File Manager"}));
  // A tab behind: no close-others, no favourites; copy and move only with a selection in front.
  EXPECT_EQ(MenuTitles(controller->menuForTabViewItem(one)),
            (std::vector<std::string>{"Close this tab", "Show in File Manager"}));
  // The selection is in the front tab but changes the menu of the tab behind: the selected items
  // would go from the front sheet into the one whose menu is open.
  two->SelectAll();
  EXPECT_EQ(MenuTitles(controller->menuForTabViewItem(one)),
            (std::vector<std::string>{"Close this tab", "Copy selected items here", "Move selected items here",
                                      "Show in File Manager"}));
  // The reveal submenu lists the folder.
  Gtk::Menu* menu = controller->menuForTabViewItem(one);
  // Relies on the reveal item being the last in the menu; an item added after it would be picked
  // up instead.
  auto* reveal = dynamic_cast<Gtk::MenuItem*>(menu->get_children().back());
  ASSERT_NE(reveal, nullptr);
  EXPECT_EQ(MenuTitles(reveal->get_submenu()), (std::vector<std::string>{first->PrimaryDocumentPath()}));

  // An empty sheet in front: only the close items.
  CContactSheetView* three = controller->addTabForNewDocument(empty);
  EXPECT_EQ(MenuTitles(controller->menuForTabViewItem(three)),
            (std::vector<std::string>{"Close this tab", "Close ALL BUT this tab"}));
  EXPECT_EQ(controller->menuForTabViewItem(nullptr), nullptr);

  controller->onCloseAllButThisTab(three);
  EXPECT_EQ(controller->numberOfTabs(), 1);
  EXPECT_TRUE(first->IsClosed());
  EXPECT_TRUE(second->IsClosed());
  EXPECT_EQ(controller->window()->selectedContactSheetView(), three);
}

TEST_F(TabbedWindowControllerTest, TitleChangesRenameOnlyTheirTab) {
  CSKDoc* first = MakeDocument(1);
  if (!first) SK_MISSING_TESTDATA();
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  CContactSheetView* one = controller->addTabForNewDocument(first);
  // Belongs to no tab, so its new title must not reach the tab of the first document. The same
  // note is then sent with only the document and title changed, which shows that it was the
  // document that made the difference.
  CSKDoc stranger(SettingsStore::Current());
  DocumentNotification note;
  note.name = VT_DocumentTitleChanged;
  note.document = &stranger;
  note.documentTitle = "Stranger";
  ContactSheetDocumentObservers::Dispatch(note);
  EXPECT_NE(controller->toolTipForTabViewItem(one), "Stranger");
  note.document = first;
  note.documentTitle = "Renamed";
  ContactSheetDocumentObservers::Dispatch(note);
  EXPECT_EQ(controller->toolTipForTabViewItem(one), "Renamed");
  EXPECT_EQ(ContactSheetWindowController::accessibilityStringForObjectCount(1), "item");
  EXPECT_EQ(ContactSheetWindowController::accessibilityStringForObjectCount(2), "items");
}
