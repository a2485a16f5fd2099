// View > Show Info Tooltips in a browser window over three camera JPEGs, with the
// real pointer (xdotool): the tip shows the photo under the resting pointer beside
// its cell, follows the pointer from photo to photo, goes when the pointer leaves
// the grid, and goes at once when the tips are turned off.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "Settings/PreferencesAccessibility.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The info tip on screen: its window, or null when none shows.
Gtk::Window* ShownTip() {
  for (Gtk::Window* window : sktest::VisibleWindows())
    if (window->get_name() == "SKInfoTooltip" && window->get_mapped()) return window;
  return nullptr;
}

std::string TipText() {
  Gtk::Window* tip = ShownTip();
  auto* label = tip ? dynamic_cast<Gtk::Label*>(tip->get_child()) : nullptr;
  return label ? std::string(label->get_text()) : std::string();
}

class InfoTipWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    // The tip's template needs the variables, as start-up installs them.
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    StartApplicationTimer();
    GetProxySettings().contactSheetShowTooltips = false;
  }
  // The middle of the visible cell in the drawing area (the three photos fill the
  // first row, which is never scrolled away).
  static void CellMiddle(CContactSheetView& sheet, uint32_t visible, int& x, int& y) {
    _UnsRect r;
    sheet.DrawingRectForCell(&r, visible);
    x = static_cast<int>((r.left + r.right) / 2);
    y = static_cast<int>((r.top + r.bottom) / 2);
  }
};

TEST_F(InfoTipWalkTest, ThePointerOnAPhotoShowsItsInfoBesideTheCell) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet =
      OpenPhotoCopies({"Canon_EOS_350D.jpg", "Nikon_D40.jpg", "Olympus_E-P3.jpg"}, "tips", folder, doc, window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  sheet->Grid().SelectNone();
  // The tip shows what the deep read of each photo found.
  ASSERT_TRUE(sktest::WaitFor(
      [&] {
        for (uint32_t visible = 0; visible < 3; ++visible)
          if (!doc->ItemHasDeepImageInfo(sheet->VisibleCellToDocumentCell(visible))) return false;
        return true;
      },
      60));
  std::vector<std::string> models;
  for (uint32_t visible = 0; visible < 3; ++visible) {
    const std::string path = doc->ItemPathToFile(sheet->VisibleCellToDocumentCell(visible));
    models.push_back(sktest::ExiftoolValue(path, "Model"));
    ASSERT_FALSE(models.back().empty()) << path;
  }
  ASSERT_NE(models[0], models[1]);
  ASSERT_TRUE(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode == 0);
  sktest::PumpEvents(200);
  Gtk::DrawingArea& grid = sheet->DrawingArea();

  // Off (the default): no tip over a photo.
  int x = 0, y = 0;
  CellMiddle(*sheet, 0, x, y);
  ASSERT_TRUE(sktest::MovePointerTo(grid, x, y, 500));
  EXPECT_EQ(ShownTip(), nullptr) << TipText();

  // On, the pointer still: the tip of the photo under it, beside its cell.
  ChooseMenuItem(window, "View", "Show Info Tooltips");
  EXPECT_TRUE(GetProxySettings().contactSheetShowTooltips);
  ASSERT_TRUE(sktest::WaitFor([] { return ShownTip() != nullptr; }, 5));
  EXPECT_NE(TipText().find("Model: " + models[0] + "\n"), std::string::npos) << TipText();
  _UnsRect cell;
  sheet->DrawingRectForCell(&cell, 0);
  int cellRight = 0, cellY = 0, tipX = 0, tipY = 0;
  sktest::ScreenPointOf(grid, static_cast<int>(cell.right), 0, cellRight, cellY);
  ShownTip()->get_position(tipX, tipY);
  EXPECT_GE(tipX, cellRight);

  // Each photo its own tip.
  for (uint32_t visible : {1u, 2u, 0u}) {
    CellMiddle(*sheet, visible, x, y);
    ASSERT_TRUE(sktest::MovePointerTo(grid, x, y, 300));
    EXPECT_TRUE(sktest::WaitFor(
        [&] { return TipText().find("Model: " + models[visible] + "\n") != std::string::npos; }, 5))
        << visible << ": " << TipText();
  }

  // Off the grid the tip goes; back on a photo it comes again.
  ASSERT_TRUE(sktest::MovePointerTo(grid, x, grid.get_allocated_height() + 60, 300));
  EXPECT_TRUE(sktest::WaitFor([] { return ShownTip() == nullptr; }, 5));
  ASSERT_TRUE(sktest::MovePointerTo(grid, x, y, 300));
  ASSERT_TRUE(sktest::WaitFor([] { return ShownTip() != nullptr; }, 5));

  // Off from the menu, the pointer still: the tip goes without a move (the menu's
  // grab takes the pointer from the grid and gives it back, which rechecks the tip).
  ChooseMenuItem(window, "View", "Show Info Tooltips");
  EXPECT_FALSE(GetProxySettings().contactSheetShowTooltips);
  EXPECT_TRUE(sktest::WaitFor([] { return ShownTip() == nullptr; }, 5)) << TipText();
  sktest::PumpEvents(300);
  EXPECT_EQ(ShownTip(), nullptr);
}

}  // namespace
