// The browser window's sort pop-up opened with the real pointer: every sort order
// is on screen, "Capture Time" first, whichever order the sheet has; choosing one
// with the pointer sorts the sheet.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/menu.h>

#include <string>

#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"

namespace {

class SortPopupWalkTest : public sktest::ShellBrowserFixture {};

// The item's top on the screen, as the open menu shows it.
int ScreenTop(Gtk::Widget& item) {
  int x = 0, y = 0;
  return sktest::ScreenPointOf(item, 0, 0, x, y) ? y : -100000;
}

TEST_F(SortPopupWalkTest, TheOpenPopUpShowsCaptureTimeFirstAndChoosingItSorts) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"}, "sortpopup", folder, doc, window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  Gtk::ComboBoxText* popup = window->sortPopup();
  ASSERT_NE(popup, nullptr);
  // The window where a new window opens: at the top of the screen.
  EXPECT_TRUE(sktest::MoveWindowTo(*window, 0, 0));

  for (int sortType : {2, 4, 15}) {
    popup->set_active(sortType);
    ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && sheet->SortType() == sortType; }, 30));
    sktest::ClickMiddle(*popup);
    ASSERT_TRUE(sktest::WaitFor([&] { return sktest::MappedMenuOf(*popup) != nullptr; }, 10)) << sortType;
    Gtk::Menu& menu = *sktest::MappedMenuOf(*popup);
    Gtk::MenuItem* first = sktest::FindMenuItem(menu, "Capture Time");
    ASSERT_NE(first, nullptr);
    sktest::PumpEvents(200);
    int menuX = 0, menuY = 0;
    menu.get_toplevel()->get_window()->get_origin(menuX, menuY);
    EXPECT_GE(ScreenTop(*first), menuY) << "sorted by " << sortType << ": Capture Time is scrolled out of the menu";
    EXPECT_GE(ScreenTop(*first), 0) << "sorted by " << sortType << ": Capture Time is above the screen";
    if (sortType != 15) {
      sktest::Xdotool({"key", "Escape"});
      ASSERT_TRUE(sktest::WaitFor([&] { return sktest::MappedMenuOf(*popup) == nullptr; }, 10));
      continue;
    }
    // The last round chooses it with the pointer.
    sktest::ClickMiddle(*first);
    EXPECT_TRUE(sktest::WaitFor([&] { return sktest::MappedMenuOf(*popup) == nullptr; }, 10));
    EXPECT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && sheet->SortType() == 0; }, 30)) << sheet->SortType();
    EXPECT_EQ(popup->get_active_text(), "Capture Time");
  }
}

}  // namespace
