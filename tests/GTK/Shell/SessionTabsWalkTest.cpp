// What the quit keeps of the open tabs and the next start brings back, with the
// sorting done by hand: three folders open as tabs, the middle one brought to the
// front with Ctrl+Page Up and sorted by name descending with the pointer (the sort
// pop-up and the Reverse box); kept as the quit keeps it, the windows closed, and
// brought back as the start-up does: the same tabs in the same order, the middle one
// in front and sorted as it was, the others as new sheets sort.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Browser/ContactSheetSort.h"
#include "Document/CSKDoc.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;
using sktest::Xdotool;

class SessionTabsWalk : public sktest::ShellBrowserFixture {};

// The folders of the window's tabs in order.
std::vector<std::string> TabFolders(ContactSheetWindow& window) {
  std::vector<std::string> folders;
  for (CContactSheetView* view : GetShellBrowserSeam().ContactSheetViews(&window)) {
    std::string path = view->Document() ? view->Document()->PrimaryDocumentPath() : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    folders.push_back(std::filesystem::path(path).filename().string());
  }
  return folders;
}

}  // namespace

TEST_F(SessionTabsWalk, TheTabsComeBackInOrderWithTheFrontOneInFrontAndItsSort) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string root = sktest::MakeTempDir("sessiontabs");
  const std::vector<std::string> names{"Harbour", "Market", "Station"};
  for (const std::string& name : names) {
    std::filesystem::create_directories(root + "/" + name);
    for (const char* file : {"a.txt", "b.txt"}) sktest::WriteFile(root + "/" + name + "/" + file, "not a photo");
    ASSERT_NE(controller.NewDocumentFromPath(root + "/" + name, nullptr), nullptr);
  }
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(TabFolders(*window), names);
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return window->tabView().get_current_page() == 2; }, 10));
  Xdotool({"key", "--clearmodifiers", "ctrl+Page_Up"});
  ASSERT_TRUE(WaitFor([&] { return window->tabView().get_current_page() == 1; }, 10));
  CContactSheetView* market = window->selectedContactSheetView();
  ASSERT_NE(market, nullptr);
  const int defaultSort = market->SortType();
  // A sort other than the one new sheets get, then descending.
  const int chosen = defaultSort == kSortByFilename ? kSortByModificationTime : kSortByFilename;
  Gtk::ComboBoxText* popup = window->sortPopup();
  ASSERT_NE(popup, nullptr);
  sktest::ClickMiddle(*popup);
  ASSERT_TRUE(WaitFor([&] { return sktest::MappedMenuOf(*popup) != nullptr; }, 10));
  Gtk::MenuItem* item =
      sktest::FindMenuItem(*sktest::MappedMenuOf(*popup), chosen == kSortByFilename ? "Filename" : "Modification Time");
  ASSERT_NE(item, nullptr);
  sktest::PumpEvents(200);
  sktest::ClickMiddle(*item);
  ASSERT_TRUE(WaitFor([&] { return !market->IsBusy() && market->SortType() == chosen; }, 30)) << market->SortType();
  Gtk::CheckButton* reverse = window->reverseCheckbox();
  ASSERT_NE(reverse, nullptr);
  ASSERT_FALSE(market->IsSortReversed());
  sktest::ClickMiddle(*reverse);
  ASSERT_TRUE(WaitFor([&] { return market->IsSortReversed(); }, 10));

  // The quit keeps what the windows show; the next start opens it again.
  controller.SaveSession();
  CloseAllWindows();
  ASSERT_TRUE(GetShellBrowserSeam().ContactSheetWindows().empty());
  ASSERT_TRUE(controller.RestoreSession());
  sktest::PumpEvents(300);
  window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetShellBrowserSeam().ContactSheetWindows().size(), 1u);
  EXPECT_EQ(TabFolders(*window), names);
  EXPECT_EQ(window->tabView().get_current_page(), 1);
  EXPECT_EQ(window->get_title(), "Market");
  const std::vector<CContactSheetView*> views = GetShellBrowserSeam().ContactSheetViews(window);
  ASSERT_EQ(views.size(), 3u);
  for (size_t n = 0; n < views.size(); ++n) {
    SCOPED_TRACE(names[n]);
    EXPECT_EQ(views[n]->SortType(), n == 1 ? chosen : defaultSort);
    EXPECT_EQ(views[n]->IsSortReversed(), n == 1);
  }
  // The window's controls show the front tab's sort.
  EXPECT_EQ(window->sortPopup()->get_active_row_number(), chosen);
  EXPECT_TRUE(window->reverseCheckbox()->get_active());
}
