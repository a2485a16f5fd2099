// The application object and the real browser windows together: the portable
// code's frontmost contact sheet is the key window's selected tab, and the menu's
// close commands act on the key window only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtkmm/entry.h>

#include "Browser/FileSysNavigatorViewData.h"
#include "Browser/NavigatorNotifications.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppUtils.h"
#include "KIV/KIV.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

// Drives the application object, the document controller and the browser window together, through
// menu items, notifications, volume events and a key event, then compares what the portable seam,
// the controller and the window report. Open() makes a folder under the test's own temporary root
// and opens it as a document; a second one becomes another tab of the same window. Events are
// pumped where a result comes through the main loop.
class ShellBrowserIntegrationTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    root = sktest::MakeTempDir("integration");
  }
  // EXPECT is used because gtest's fatal assertions cannot stand in a function that returns a
  // value. A null document is passed on for the caller to check.
  CSKDoc* Open(const std::string& name) {
    std::string path = root + "/" + name;
    EXPECT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
    CSKDoc* doc = controller.NewDocumentFromPath(path, nullptr);
    sktest::PumpEvents(50);
    return doc;
  }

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
  CContactSheetView* front = ToSheetView(AppUtils::GetFrontmostContactSheet());
  ASSERT_NE(front, nullptr);
  // The portable handle and the window must name the same sheet. With two tabs open the one opened
  // last is selected, so its document is second.
  EXPECT_EQ(front, key->selectedContactSheetView());
  EXPECT_EQ(AppUtils::GetShellSeam().ContactSheetViewDocument(front), second);
  std::vector<BrowserWindowHandle*> windows = AppUtils::GetShellSeam().GetContactSheetWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(AppUtils::GetShellSeam().ContactSheetViews(windows[0]).size(), 2u);

  // Selecting the other tab moves the frontmost sheet with it.
  key->tabView().set_current_page(0);
  sktest::PumpEvents(20);
  front = ToSheetView(AppUtils::GetFrontmostContactSheet());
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
  // The controller is fetched before the command, as the key window can no longer be asked for
  // once it is closed.
  ContactSheetWindowController* windowController = key->windowController();

  ASSERT_NE(app.GetCloseWindowMenuItem(), nullptr);
  app.GetCloseWindowMenuItem()->activate();
  // These two hold as soon as the command returns, before the main loop runs again. Only after
  // that are events pumped and the key window looked up once more.
  EXPECT_TRUE(windowController->isClosed());
  EXPECT_TRUE(controller.Documents().empty());
  sktest::PumpEvents(20);
  EXPECT_EQ(GetShellBrowserSeam().KeyContactSheetWindow(), nullptr);
  EXPECT_EQ(AppUtils::GetFrontmostContactSheet(), nullptr);
}

// The navigator's open requests: open in new once per folder, replacing swaps the
// front sheet's folder.
TEST_F(ShellBrowserIntegrationTest, NavigatorOpenRequestsOpenOrBringForward) {
  const std::string a = root + "/a", b = root + "/b";
  ASSERT_EQ(system(("mkdir -p '" + a + "' '" + b + "'").c_str()), 0);
  NavigatorOpenRequest request;
  request.path = a;
  SKNotificationCenter::PostNotification(VT_NavigatorNodeOpenInNew, &request);
  sktest::PumpEvents(50);
  ASSERT_EQ(controller.Documents().size(), 1u);
  CSKDoc* doc = controller.Documents()[0];
  EXPECT_TRUE(doc->ContainsPath(a));
  // The same request a second time must find the open document, so the count stays at 1 instead of
  // going to 2.
  SKNotificationCenter::PostNotification(VT_NavigatorNodeOpenInNew, &request);
  sktest::PumpEvents(50);
  EXPECT_EQ(controller.Documents().size(), 1u);

  request.path = b;
  SKNotificationCenter::PostNotification(VT_NavigatorNodeOpenReplacing, &request);
  sktest::PumpEvents(50);
  ASSERT_EQ(controller.Documents().size(), 1u);
  // The document object is kept and its folder changes, so the pointer taken before the swap
  // serves to check that b is in and a is out.
  EXPECT_TRUE(doc->ContainsPath(b));
  EXPECT_FALSE(doc->ContainsPath(a));
}

// A volume mounted and unmounted reaches the window's navigator pane as a top-level row.
TEST_F(ShellBrowserIntegrationTest, VolumeEventsReachTheNavigatorPane) {
  // The list is shared with the source below, so a later change to it is what the navigator gets
  // when it next asks for the volumes.
  auto places = std::make_shared<std::vector<NavigatorPlace>>();
  FileSysNavigatorViewData::Sources sources;
  sources.volumes = [places] { return *places; };
  sources.sidebarItems = [](std::vector<NavigatorPlace>&) { return true; };
  // Made before the window opens, so that its pane starts on these sources: no volumes and no
  // sidebar items, hence 0 rows. Nothing here keeps the pointer; the terminate call at the end
  // goes with it.
  new FileSysNavigatorViewData(sources);
  ASSERT_NE(Open("sheet"), nullptr);
  ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_TRUE(key && key->navigatorPane());
  FileSysNavigatorView& view = key->navigatorPane()->view();
  EXPECT_EQ(view.numberOfRows(), 0);

  const std::string card = root + "/CARD";
  ASSERT_EQ(system(("mkdir -p '" + card + "/DCIM'").c_str()), 0);
  // The list is changed before the event is posted, so that the source already names the card when
  // the event is handled.
  places->push_back({"CARD", card});
  app.PostVolumeEvent(card, true);
  sktest::PumpEvents(100);
  ASSERT_EQ(view.numberOfRows(), 1);
  EXPECT_EQ(view.rowForPath(card), 0);
  const int16_t reference = app.VolumeReference(card);
  EXPECT_GT(reference, 0);

  places->clear();
  ASSERT_EQ(system(("rm -rf '" + card + "'").c_str()), 0);
  app.PostVolumeEvent(card, false);
  sktest::PumpEvents(100);
  EXPECT_EQ(view.numberOfRows(), 0);
  EXPECT_EQ(app.VolumeReference(card), reference);  // the same number for the run
  FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
}

// The key filter hands Alt and Shift combinations to the focused field before the
// menus; Ctrl combinations go to the menus' accelerators first.
TEST_F(ShellBrowserIntegrationTest, KeyFilterGivesAltKeysToTheFocusedFieldFirst) {
  Gtk::Window window;
  Gtk::Entry entry;
  window.add(entry);
  window.show_all();
  entry.grab_focus();
  std::vector<guint> seen;
  // The false connects this handler ahead of the entry's own, and returning true ends the emission
  // there, so the key is recorded without the entry acting on it.
  entry.signal_key_press_event().connect(
      [&seen](GdkEventKey* event) {
        seen.push_back(event->keyval);
        return true;
      },
      false);
  gtk_grab_add(GTK_WIDGET(entry.gobj()));
  struct Case {
    guint state;
    bool consumed;
  } cases[] = {{GDK_MOD1_MASK, true}, {GDK_SHIFT_MASK, true}, {GDK_CONTROL_MASK, false}, {0, false}};
  // With Alt held the filter returns true and the entry has seen 1 key; with Ctrl it returns false
  // and the entry has seen 0. A key with no modifier is not consumed here either.
  for (const Case& c : cases) {
    seen.clear();
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event needs one of its own;
    // without it the window's count would fall by one in each case.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window.gobj()))));
    event->key.state = c.state;
    event->key.keyval = GDK_KEY_y;  // not x, c or v: those edit while the program starts up
    EXPECT_EQ(app.FilterKeyEvent(&event->key), c.consumed) << c.state;
    EXPECT_EQ(seen.size(), c.consumed ? 1u : 0u) << c.state;
    gdk_event_free(event);
  }
  gtk_grab_remove(GTK_WIDGET(entry.gobj()));
  window.remove();
}
