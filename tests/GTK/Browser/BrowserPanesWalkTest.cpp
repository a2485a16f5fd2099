// The browser window as a user meets the pieces of the themed panes: the colour
// strip of the filter bar (clicks, a drag and its context menu), the tab boxes of
// the left column, and the panes' preferences dialog from the navigator's menu; a
// folder dropped on another in the navigator is copied, one dropped on the
// favourites becomes a favourite that follows its folder's rename. The window
// shows the dark look in both themes, its texts readable on what is behind them; the
// Tasks list lies on its pane's colour.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>

#include "Browser/ContactSheetViewBridges.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Cache/SKCache.h"
#include "Document/FileSysNode.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Browser/FavoritesView.h"
#include "Source_GTK/Browser/FavoritesViewDataSource.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"
#include "Source_GTK/Browser/TasksView.h"
#include "Foundation/AppUtils.h"
#include "Source_GTK/Framework/CStatic.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "tests/support/BrowserWindowFixture.h"
#include "tests/support/CopyMoveTestSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// A button or motion event at (x, y) of the widget's own window, through GTK's dispatch.
void SendPointer(Gtk::Widget& widget, GdkEventType type, double x, double y, unsigned button, unsigned state = 0) {
  GdkEvent* event = gdk_event_new(type);
  GdkWindow* window = widget.get_window()->gobj();
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (type == GDK_MOTION_NOTIFY) {
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = state;
    event->motion.time = GDK_CURRENT_TIME;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.x = x;
    event->button.y = y;
    event->button.button = button;
    event->button.state = state;
    event->button.time = GDK_CURRENT_TIME;
  }
  if (seat && gdk_seat_get_pointer(seat)) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
  sktest::PumpEvents();
}

class BrowserPanesWalkTest : public sktest::BrowserWindowFixture, protected sktest::OwnSettings {
 protected:
  void TearDown() override {
    BrowserWindowFixture::TearDown();
    FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
  }
  bool OpenTwoPhotos() { return (doc = MakeDocument({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"}, "walk")); }

  CSKDoc* doc = nullptr;
};

// Alt (Option) held: a drag within one volume copies.
struct OptionHeld : AppNativeSeam {
  uint16_t ReadModifierWord() override { return AppUtils::kOptionKeyBit; }
};

TEST_F(BrowserPanesWalkTest, StripBoxesAndPanePreferences) {
  const std::string vol = sktest::MakeTempDir("Vol");
  ASSERT_TRUE(std::filesystem::create_directories(vol + "/alpha"));
  ASSERT_FALSE(sktest::MakeSampleTree(vol, "shoot").empty());
  ASSERT_FALSE(sktest::MakeSampleTree(vol, "pristine").empty());
  FileSysNavigatorViewData::Sources sources;
  sources.volumes = [vol] { return std::vector<NavigatorPlace>{{"Vol", vol}}; };
  sources.sidebarItems = [](std::vector<NavigatorPlace>&) { return true; };
  new FileSysNavigatorViewData(sources);
  if (!OpenTwoPhotos()) SK_MISSING_TESTDATA();
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  CContactSheetView* sheet = controller->addTabForNewDocument(doc);
  ContactSheetWindow* window = controller->window();
  window->present();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!window->is_active() && std::chrono::steady_clock::now() < deadline) sktest::PumpEvents(10);
  ASSERT_TRUE(window->is_active());
  WaitForSort(sheet);
  ASSERT_EQ(sheet->GetNumItems(), 2u);

  // The left column: the panes are tab boxes, their lists under the title strips.
  FileSysNavigatorPane* navigator = window->navigatorPane();
  ASSERT_NE(navigator, nullptr);
  EXPECT_EQ(navigator->scrollView().get_allocated_height(), navigator->get_allocated_height() - 21);
  FavoritesPane* favorites = window->favoritesPane();
  ASSERT_NE(favorites, nullptr);
  EXPECT_EQ(favorites->scrollView().get_allocated_height(), std::max(0, favorites->get_allocated_height() - 22));
  TasksTabBox& tasks = window->tasksBox();
  EXPECT_TRUE(tasks.tasksView().is_ancestor(tasks.scrollView()));
  EXPECT_EQ(tasks.scrollView().get_allocated_height(), std::max(0, tasks.get_allocated_height() - 21));

  // Both filter bars sit in the gradient box, which darkens downwards beside them.
  CGradientBox& bars = window->filterBarsBox();
  EXPECT_TRUE(window->colorClassFilterView().is_ancestor(bars));
  EXPECT_TRUE(window->fiveStarRatingFilterView().is_ancestor(bars));
  const int barX = bars.get_allocated_width() - 3, barH = bars.get_allocated_height();
  int top = -1, bottom = -1;
  EXPECT_TRUE(sktest::PumpUntil([&] {
    top = sktest::ShownGreen(bars, barX, 1);
    bottom = sktest::ShownGreen(bars, barX, barH - 2);
    return top > bottom + 30;
  }, 10)) << top << " over " << bottom;
  EXPECT_NEAR(top, 102, 12);    // grey 0.4
  EXPECT_NEAR(bottom, 19, 12);  // grey 0.075

  // The strip: the photos have no colour class; a click on "none" (the ninth
  // segment) empties the sheet, a drag from class 1 across class 2 changes nothing more.
  Gtk::DrawingArea& strip = window->colorClassFilterView().getStripArea();
  ASSERT_EQ(strip.get_allocated_width(), 144);
  const double y = strip.get_allocated_height() / 2.0;
  SendPointer(strip, GDK_BUTTON_PRESS, 136, y, 1);
  SendPointer(strip, GDK_BUTTON_RELEASE, 136, y, 1);
  WaitForSort(sheet);
  EXPECT_FALSE(window->colorClassFilterView().isColorClassActive(0));
  EXPECT_EQ(sheet->GetNumItems(), 0u);
  SendPointer(strip, GDK_BUTTON_PRESS, 8, y, 1);
  SendPointer(strip, GDK_MOTION_NOTIFY, 24, y, 0, GDK_BUTTON1_MASK);
  SendPointer(strip, GDK_BUTTON_RELEASE, 24, y, 1);
  EXPECT_FALSE(window->colorClassFilterView().isColorClassActive(1));
  EXPECT_FALSE(window->colorClassFilterView().isColorClassActive(2));

  // Its context menu restores the defaults: everything shown again.
  SendPointer(strip, GDK_BUTTON_PRESS, 60, y, 3);
  Gtk::Menu* menu = window->colorClassFilterView().menuForEvent();
  ASSERT_NE(menu, nullptr);
  for (Gtk::Widget* child : menu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "Restore default values")
      item->activate();
  menu->popdown();
  WaitForSort(sheet);
  EXPECT_TRUE(window->colorClassFilterView().areAllColorClassesActive());
  EXPECT_EQ(sheet->GetNumItems(), 2u);

  // The navigator's context menu opens the panes' preferences; OK keeps the choice.
  sktest::PumpEvents(100);
  FileSysNode* node = navigator->view().itemAtRow(0);
  ASSERT_NE(node, nullptr);
  std::unique_ptr<Gtk::Menu> rowMenu(navigator->dataSource().contextMenuForItem(node));
  ASSERT_NE(rowMenu, nullptr);
  Gtk::MenuItem* preferences = nullptr;
  for (Gtk::Widget* child : rowMenu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "Preferences...") preferences = item;
  ASSERT_NE(preferences, nullptr);
  bool shown = false;
  sktest::WhenModal([&shown](Gtk::Window& w) {
    shown = w.get_title() == "Favorites and Navigator Preferences";
    std::function<void(Gtk::Widget&)> untick = [&](Gtk::Widget& widget) {
      const char* id = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj()));
      if (id && std::string(id) == "m_alwaysCheckFoldersForSubfoldersOnServers")
        dynamic_cast<Gtk::CheckButton&>(widget).set_active(true);
      if (auto* c = dynamic_cast<Gtk::Container*>(&widget))
        for (Gtk::Widget* child : c->get_children()) untick(*child);
    };
    untick(w);
    sktest::ClickButton(w, "OK");
  });
  const int colorChanges = window->favNavColorBox().colorChanges();
  EXPECT_TRUE(window->favNavColorBox().observing());
  preferences->activate();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(GetFavoritesNavigatorSettings().searchForChildFoldersOnServers);

  // "shoot" dragged onto "alpha" with Alt held is copied there whole.
  navigator->view().expandItem(navigator->view().itemAtRow(0));
  sktest::PumpEvents(50);
  auto row = [&](const std::string& name) -> FileSysNode* {
    for (int r = 0; r < navigator->view().numberOfRows(); ++r)
      if (FileSysNode* n = navigator->view().itemAtRow(r); n && n->itemName() == name) return n;
    return nullptr;
  };
  ASSERT_NE(row("alpha"), nullptr);
  SKOutlineDrop drop;
  drop.paths = {vol + "/shoot"};
  drop.source = &navigator->view();
  drop.sourceMask = kNavigatorDragCopy | kNavigatorDragMove;
  OptionHeld option;
  AppNativeSeam* keyboard = GetProgramServices().native;
  sktest::SetProgramService(&ProgramServices::native, &option);
  EXPECT_EQ(navigator->dataSource().validateDrop(drop, row("alpha"), -1), kNavigatorDragCopy);
  EXPECT_TRUE(navigator->dataSource().acceptDrop(drop, row("alpha"), -1));
  sktest::SetProgramService(&ProgramServices::native, keyboard);
  EXPECT_TRUE(sktest::SameTrees(vol + "/pristine", vol + "/alpha/shoot"));
  EXPECT_TRUE(sktest::SameTrees(vol + "/pristine", vol + "/shoot"));

  // "alpha" dropped on the favourites is a favourite that finds it renamed.
  drop.paths = {vol + "/alpha"};
  ASSERT_EQ(favorites->dataSource().validateDrop(drop, nullptr, -1), kNavigatorDragCopy);
  EXPECT_TRUE(favorites->dataSource().acceptDrop(drop, nullptr, -1));
  sktest::PumpEvents(50);
  FileSysNode* favourite = nullptr;
  for (int r = 0; r < favorites->view().numberOfRows(); ++r)
    if (FileSysNode* n = favorites->view().itemAtRow(r); n && n->pathName() == vol + "/alpha") favourite = n;
  ASSERT_NE(favourite, nullptr);
  std::filesystem::rename(vol + "/alpha", vol + "/beta");
  EXPECT_EQ(favourite->pathName(), vol + "/beta");
  // The box behind both panes heard OK's one announcement.
  EXPECT_EQ(window->favNavColorBox().colorChanges(), colorChanges + 1);
  EXPECT_EQ(window->favoritesBox().get_parent()->get_parent(), &window->favNavColorBox());
}

// The grey (0-255) a style context gives a widget's text.
int TextGrey(Gtk::Widget& widget) {
  auto context = widget.get_style_context();
  return static_cast<int>(context->get_color(context->get_state()).get_green() * 255 + 0.5);
}

TEST_F(BrowserPanesWalkTest, EveryViewInsideShowsTheDarkLookAndItsTextsStayReadable) {
  CSKDoc* second = MakeDocument({"Canon_EOS_350D.jpg"}, "second");
  if (!OpenTwoPhotos() || !second) SK_MISSING_TESTDATA();
  ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
  CContactSheetView* hidden = controller->addTabForNewDocument(doc);
  CContactSheetView* front = controller->addTabForNewDocument(second);
  ContactSheetWindow* window = controller->window();
  window->present();
  WaitForSort(front);

  // The dark-look test finds the window for any view in it, a tab not shown too.
  ASSERT_NE(controller->tabView().get_current_page(), controller->tabView().page_num(*hidden));
  for (Gtk::Widget* view : std::initializer_list<Gtk::Widget*>{window, &window->statusText(), hidden,
                                                               &window->colorClassFilterView(), window->sortPopup()})
    EXPECT_TRUE(IsProUI(SKNativeObject(view))) << view->get_name();
  // A control the framework builds into one of its views takes the themed look.
  CWnd pane;
  pane.Attach(SKNativeObject(&window->favoritesBox()));
  CStatic label;
  ASSERT_EQ(label.Create("x", 0x10000000, RECT{0, 0, 40, 16}, &pane, 7), 1);
  EXPECT_TRUE(label.GetNativeObject().AsWidget()->get_style_context()->has_class("sk-label"));
  label.DestroyWindow();

  // Each look: the window's background under the status line and the toolbar, the
  // texts in its label colour there, a raised button's title in its own colour.
  Gtk::Label& status = window->statusText();
  Gtk::Widget& toolbar = *window->reverseCheckbox()->get_parent()->get_parent();
  Gtk::ToggleButton* segment = window->cursorModeSegment(0);
  ASSERT_NE(segment, nullptr);
  struct Look {
    bool light;
    int background, text;
  } looks[] = {{true, 199, 26}, {false, 43, 196}};
  for (const Look& look : looks) {
    SKThemeRegisterAtStartup(look.light);
    SKGradientThemeRegisterAtStartup(look.light);
    ASSERT_TRUE(SKThemeApplyStoredLook(look.light));
    int behindStatus = -1, behindTools = -1, behindTasks = -1;
    // The Tasks list lies on its pane's colour (grey 0.17 in both looks), not on a white list.
    Gtk::Widget& tasks = window->tasksBox().scrollView();
    EXPECT_TRUE(sktest::PumpUntil([&] {
      behindStatus = sktest::ShownGreen(status, status.get_allocated_width() - 2, 1);
      behindTools = sktest::ShownGreen(toolbar, 1, 1);
      behindTasks = sktest::ShownGreen(tasks, tasks.get_allocated_width() / 2, tasks.get_allocated_height() / 2);
      return behindStatus == look.background && behindTools == look.background && behindTasks == 43;
    }, 10)) << look.light << ": " << behindStatus << ", " << behindTools << ", " << behindTasks;
    EXPECT_EQ(TextGrey(status), look.text);
    EXPECT_EQ(TextGrey(*window->reverseCheckbox()->get_child()), look.text);
    if (auto* title = dynamic_cast<Gtk::Label*>(segment->get_child())) {
      const int face = sktest::ShownGreen(*segment, 4, 4);
      EXPECT_GT(std::abs(TextGrey(*title) - face), 100) << look.light << ": " << TextGrey(*title) << " on " << face;
    }
  }
  SKThemeRegistry::Clear();
}

}  // namespace
