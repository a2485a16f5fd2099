// Walks the Print dialog as a user does: a folder opens in a browser window, its
// photos are selected, File > Print… opens the dialog, rows and columns change the
// page count, and Print writes the pages through GTK's print operation into a PDF
// (exported, so no print dialog waits for a click).
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/notebook.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Print/PrintSettingsDialogController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

// Generates plain JPEGs, opens them in a browser window and reaches the print dialog through the
// window's own menu item, then judges it by its named widgets, the exported PDF and the stored
// preferences. OpenPhotos has to come before ChoosePrint, because it sets the window whose menu is
// searched. The dialog pointer comes from PrintSettingsDialogController::Current(), and once Print
// or Cancel has been clicked the tests wait for LiveCount() to reach zero and leave that pointer
// alone. Preferences outlive a single test, so SetUp deletes the keys that these tests depend on.
Gtk::MenuItem* FindItem(Gtk::Widget* widget, const std::string& label) {
  if (auto* item = dynamic_cast<Gtk::MenuItem*>(widget)) {
    // The raw label is compared, mnemonic underscore included, so callers must pass "_Print…" and
    // not "Print…".
    if (item->get_label() == label) return item;
    // A submenu is attached to its item and is not one of its container children, so the loop
    // below would never reach it. Without this step only the titles in the menu bar could be
    // found.
    if (Gtk::Menu* sub = item->get_submenu())
      if (Gtk::MenuItem* found = FindItem(sub, label)) return found;
  }
  // The search is depth first and the first match wins. A null widget fails both casts and gives
  // null.
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::MenuItem* found = FindItem(child, label)) return found;
  return nullptr;
}

// Returns -1 when pdfinfo prints no page line, for instance because the PDF was never written, so
// a comparison with a real count fails.
int PdfPages(const std::string& pdf) {
  const std::string info = sktest::Run({"pdfinfo", pdf}).out;
  const size_t at = info.find("Pages:");
  // "Pages:" has six characters, so the number is parsed from just behind the colon; stoi skips
  // the padding and stops at the line end, and "Pages:   3" gives 3.
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class PrintDialogWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    sktest::UseVariablesEngine();  // the program's start-up installs the variables engine
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    CPreferences* prefs = CPreferences::GetPreferences();
    // With these keys gone, GetInt(key, -1) returns -1 until the dialog saves something, which is
    // how the tests tell a saved value from none. It also keeps an earlier test's tab, grid or
    // units from shaping the next dialog.
    for (const char* key : {"PrintSettingsLastTab", "PrintContactSheetNumRows", "PrintContactSheetNumColumns",
                            "PrintSettingsUnitsAreInches", "PrintSettingsMarginLeft", "PrintSettingsICCItem"})
      prefs->DeleteValue(key);
  }
  void TearDown() override {
    PrintSettingsDialogController::SetExportFileName("");
    // Some tests finish with the dialog still open, and a failed ASSERT can leave it open too. It
    // is cancelled and waited for before the base fixture takes the browser window down.
    if (PrintSettingsDialogController* open = PrintSettingsDialogController::Current()) open->onCancel();
    WaitFor([] { return PrintSettingsDialogController::LiveCount() == 0; }, 30);
    ShellBrowserFixture::TearDown();
  }
  // A browser window on `count` photos larger than their cells; all selected when asked.
  CContactSheetView* OpenPhotos(int count, bool selectAll) {
    const std::string folder = sktest::MakeTempDir("print-walk");
    for (int i = 0; i < count; ++i) {
      const std::string path = folder + "/photo" + std::to_string(i) + ".jpg";
      // EXPECT is used because gtest's ASSERT macros can't appear in a function that returns a
      // value; the helper reports hard failures by returning null, which the tests assert on.
      EXPECT_EQ(sktest::Run({"convert", "-size", "600x400", "xc:#447799", path}).exitCode, 0);
    }
    if (!controller.NewDocumentFromPath(folder, nullptr)) return nullptr;
    // Kept in the fixture because ChoosePrint later searches this window's menus.
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    if (!window) return nullptr;
    CContactSheetView* sheet = window->selectedContactSheetView();
    // Both conditions are needed: the sheet may be idle before loading starts, or hold all its
    // items while still working on them.
    if (!sheet || !WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == static_cast<uint32_t>(count); }, 60))
      return nullptr;
    if (selectAll) {
      // The selection is waited for as well, since the dialog counts pages from the selected
      // photos.
      sheet->PerformMenuAction("selectAll", 0);
      EXPECT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == static_cast<uint32_t>(count); }, 30));
    }
    return sheet;
  }
  // File > Print… in the window's menu bar.
  PrintSettingsDialogController* ChoosePrint() {
    Gtk::MenuItem* item = FindItem(window, "_Print…");
    EXPECT_NE(item, nullptr) << "File > Print…";
    if (!item) return nullptr;
    item->activate();
    // Lets pending events run so that the dialog is up before Current() is read; the result is
    // null if none opened.
    sktest::PumpEvents();
    return PrintSettingsDialogController::Current();
  }
  // Looks a widget up by its outlet id and casts it to the expected class. A failed lookup is
  // reported with the id and returns null, while most callers use the result straight away, so ids
  // and widget classes must match the dialog's.
  template <class T>
  T* Get(PrintSettingsDialogController* dialog, const char* id) {
    T* widget = dynamic_cast<T*>(dialog->Outlet(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  // The same label carries the page count and the error text, so a test can compare either with
  // this one call.
  std::string Pages(PrintSettingsDialogController* dialog) {
    return Get<Gtk::Label>(dialog, "csNumPagesText")->get_text();
  }
  // Both steppers are set before events are pumped, so the label and the Print button are read
  // only after the dialog has handled the new grid.
  void SetGrid(PrintSettingsDialogController* dialog, int rows, int columns) {
    Get<Gtk::SpinButton>(dialog, "csNumRowsStepper")->set_value(rows);
    Get<Gtk::SpinButton>(dialog, "csNumColumnsStepper")->set_value(columns);
    sktest::PumpEvents();
  }
  // The export name has to be set before the click, as printing starts from the click. When this
  // returns the controller should be gone, so the dialog pointer must not be used again.
  void PrintAndWait(PrintSettingsDialogController* dialog, const std::string& pdf) {
    PrintSettingsDialogController::SetExportFileName(pdf);
    Get<Gtk::Button>(dialog, "printButton")->clicked();
    EXPECT_TRUE(WaitFor([] { return PrintSettingsDialogController::LiveCount() == 0; }, 60));
  }

  // Not owned here; null until OpenPhotos succeeds.
  ContactSheetWindow* window = nullptr;
};

TEST_F(PrintDialogWalkTest, RowsAndColumnsDecideThePagesThatPrint) {
  ASSERT_NE(OpenPhotos(5, true), nullptr);
  PrintSettingsDialogController* dialog = ChoosePrint();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->window()->get_visible());
  EXPECT_TRUE(dialog->window()->get_modal());
  Get<Gtk::Notebook>(dialog, "tabView")->set_current_page(0);
  // Two rows of one column hold 2 photos a page, so 5 photos fill 2 pages and leave 1 for a third.
  SetGrid(dialog, 2, 1);
  EXPECT_EQ(Pages(dialog), "3 pages");
  EXPECT_TRUE(dialog->PrintEnabled());
  // Ten columns squeeze the cells below what the dialog accepts: the error replaces the count and
  // Print goes insensitive.
  SetGrid(dialog, 2, 10);
  EXPECT_EQ(Pages(dialog), "Error: thumbnail size is too small.");
  EXPECT_FALSE(dialog->PrintEnabled());
  // Back to a grid that can print, now with 4 photos a page, so 5 photos take 2 pages. This is the
  // grid that the PDF and the saved column count are checked against.
  SetGrid(dialog, 2, 2);
  EXPECT_EQ(Pages(dialog), "2 pages");

  const std::string pdf = sktest::MakeTempDir("print-out") + "/sheet.pdf";
  PrintAndWait(dialog, pdf);
  EXPECT_EQ(PdfPages(pdf), 2);
  // The "-" makes pdftotext write to standard output. The file names made by OpenPhotos, photo0 to
  // photo4, must all be on the sheets.
  const std::string text = sktest::Run({"pdftotext", pdf, "-"}).out;
  for (int i = 0; i < 5; ++i) EXPECT_NE(text.find("photo" + std::to_string(i)), std::string::npos) << i;
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("PrintContactSheetNumColumns", -1), 2) << "Print saves";
}

TEST_F(PrintDialogWalkTest, ProofsPrintAPagePerPhoto) {
  ASSERT_NE(OpenPhotos(3, true), nullptr);
  PrintSettingsDialogController* dialog = ChoosePrint();
  ASSERT_NE(dialog, nullptr);
  Get<Gtk::Notebook>(dialog, "tabView")->set_current_page(1);
  sktest::PumpEvents();
  EXPECT_TRUE(dialog->PrintEnabled());
  const std::string pdf = sktest::MakeTempDir("print-out") + "/proofs.pdf";
  PrintAndWait(dialog, pdf);
  // Proofs ignore the contact sheet grid: 3 selected photos give 3 pages.
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_NE(sktest::Run({"pdftotext", pdf, "-"}).out.find("Caption:"), std::string::npos);
  // Page 1 of the notebook was current when Print was clicked, and its index is what gets stored.
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("PrintSettingsLastTab", -1), 1);
}

TEST_F(PrintDialogWalkTest, NoSelectionDisablesPrintAndCancelSavesNothing) {
  ASSERT_NE(OpenPhotos(2, false), nullptr);
  PrintSettingsDialogController* dialog = ChoosePrint();
  ASSERT_NE(dialog, nullptr);
  Get<Gtk::Notebook>(dialog, "tabView")->set_current_page(0);
  SetGrid(dialog, 4, 4);
  // A 4 by 4 grid is valid in itself, so it is the missing selection that gives zero pages and
  // disables Print.
  EXPECT_EQ(Pages(dialog), "0 pages");
  EXPECT_FALSE(dialog->PrintEnabled());
  Get<Gtk::Notebook>(dialog, "tabView")->set_current_page(1);
  sktest::PumpEvents();
  EXPECT_FALSE(dialog->PrintEnabled()) << "no proofs without photos either";
  Get<Gtk::Button>(dialog, "cancelButton")->clicked();
  EXPECT_TRUE(WaitFor([] { return PrintSettingsDialogController::LiveCount() == 0; }, 30));
  // The steppers stood at 4 rows, but SetUp deleted the key and Cancel wrote nothing, so the
  // fallback comes back.
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("PrintContactSheetNumRows", -1), -1);
}

TEST_F(PrintDialogWalkTest, ProofTextsAreFramedTheVariablesButtonShowsThePaletteAndTheFrameIsKept) {
  ASSERT_NE(OpenPhotos(1, true), nullptr);
  PrintSettingsDialogController* dialog = ChoosePrint();
  ASSERT_NE(dialog, nullptr);
  for (const char* id : {"proofsHeaderEdit", "proofsFooterEdit"}) {
    auto* text = Get<Gtk::TextView>(dialog, id);
    ASSERT_NE(text, nullptr);
    // The text view sits in a scroller and the scroller in the frame, hence two steps up; the null
    // check covers a view without a parent.
    Gtk::Widget* scroller = text->get_parent();
    EXPECT_NE(dynamic_cast<SKTextViewFrame*>(scroller ? scroller->get_parent() : nullptr), nullptr) << id;
  }
  Get<Gtk::Notebook>(dialog, "tabView")->set_current_page(1);
  sktest::PumpEvents();
  Get<Gtk::Button>(dialog, "variablesButton")->clicked();
  EXPECT_TRUE(VariablesPaletteController::IsShown());
  Get<Gtk::TextView>(dialog, "proofsHeaderEdit")->grab_focus();
  // The answer depends on which widget has the focus in the dialog: a header text accepts
  // variables, a number field on the next tab doesn't.
  EXPECT_TRUE(VariablesPaletteController::canPasteIntoFirstResponderForWindow(dialog->window()));
  Get<Gtk::Notebook>(dialog, "tabView")->set_current_page(2);
  sktest::PumpEvents();
  if (auto* resolution = dynamic_cast<Gtk::Widget*>(dialog->Outlet("resolutionEdit"))) resolution->grab_focus();
  EXPECT_FALSE(VariablesPaletteController::canPasteIntoFirstResponderForWindow(dialog->window()))
      << "number fields take no variables";
  // The palette is shared and separate from the dialog, so it is closed here and not left open for
  // later tests.
  if (VariablesPaletteController* palette = VariablesPaletteController::Shared()) palette->WindowShouldClose();
  EXPECT_TRUE(sktest::MoveWindowTo(*dialog->window(), 63, 29));
  Get<Gtk::Button>(dialog, "cancelButton")->clicked();
  EXPECT_TRUE(WaitFor([] { return PrintSettingsDialogController::LiveCount() == 0; }, 30));
  // rfind with position 0 is a prefix test. The trailing space keeps "63 290" from matching, and
  // whatever follows the position in the saved frame is ignored.
  EXPECT_EQ(sktest::SavedWindowFrame("PrintSettingsDialog").rfind("63 29 ", 0), 0u)
      << sktest::SavedWindowFrame("PrintSettingsDialog");
  // The next opening comes back there.
  dialog = ChoosePrint();
  ASSERT_NE(dialog, nullptr);
  // The window system may place the window some time after it is shown, so the position is polled.
  EXPECT_TRUE(WaitFor([&] {
    int x = 0, y = 0;
    dialog->window()->get_position(x, y);
    return x == 63 && y == 29;
  }, 10));
  Get<Gtk::Button>(dialog, "cancelButton")->clicked();
  EXPECT_TRUE(WaitFor([] { return PrintSettingsDialogController::LiveCount() == 0; }, 30));
}

TEST_F(PrintDialogWalkTest, CentimetresShowTheStoredInches) {
  // Stored before the dialog opens, because the controls are filled from the preferences at that
  // point.
  CPreferences::GetPreferences()->SetBool("PrintSettingsUnitsAreInches", false);
  CPreferences::GetPreferences()->SetDouble("PrintSettingsMarginLeft", 1.0);
  ASSERT_NE(OpenPhotos(1, true), nullptr);
  PrintSettingsDialogController* dialog = ChoosePrint();
  ASSERT_NE(dialog, nullptr);
  // The preference holds inches whatever unit is shown: 1.0 inch appears as 1.0 × 2.54 = 2.54 cm.
  EXPECT_NEAR(Get<Gtk::SpinButton>(dialog, "pageMarginLeftEdit")->get_value(), 2.54, 1e-9);
  EXPECT_EQ(Get<Gtk::Label>(dialog, "csThumbMarginUnitsStatic")->get_text(), "cm");
  Get<Gtk::RadioButton>(dialog, "unitsInches")->set_active(true);
  sktest::PumpEvents();
  // Switching units converts the shown number back, 2.54 / 2.54 = 1; the tolerance allows for
  // rounding on the way.
  EXPECT_NEAR(Get<Gtk::SpinButton>(dialog, "pageMarginLeftEdit")->get_value(), 1.0, 1e-3);
  EXPECT_EQ(Get<Gtk::Label>(dialog, "csThumbMarginUnitsStatic")->get_text(), "inch");
}

TEST_F(PrintDialogWalkTest, AContactSheetSnapshotInCentimetresSwitchesTheDialog) {
  ASSERT_NE(OpenPhotos(1, true), nullptr);
  PrintSettingsDialogController* dialog = ChoosePrint();
  ASSERT_NE(dialog, nullptr);
  XMLDocument snapshot;
  PrintSettingsValues cm;
  // The margins below are therefore centimetres, and loading the snapshot must switch the radio
  // button too, not just the numbers.
  cm.unitsAreInches = false;
  cm.marginLeft = 2.54;
  cm.thumbMarginH = 0.5;
  cm.csHeader = "";
  SavePrintSnapshot(cm, kPrintContactSheetSnapshot, snapshot);
  ASSERT_TRUE(dialog->LoadSnapshot(snapshot, kPrintContactSheetSnapshot));
  EXPECT_NEAR(Get<Gtk::SpinButton>(dialog, "pageMarginLeftEdit")->get_value(), 2.54, 1e-6);
  EXPECT_NEAR(Get<Gtk::SpinButton>(dialog, "csThumbMarginHorizontalEdit")->get_value(), 0.5, 1e-6);
  EXPECT_TRUE(Get<Gtk::RadioButton>(dialog, "unitsCentimetres")->get_active());
  EXPECT_EQ(dialog->ReadControls().csHeader, "");
  XMLDocument back;
  ASSERT_TRUE(dialog->SaveSnapshot(back, kPrintContactSheetSnapshot));
  xmlNodePtr left = back.FindChild(back.GetRootElement(), "LeftMargin");
  ASSERT_NE(left, nullptr);
  // The snapshot's margin is in inches although the dialog shows centimetres: 2.54 cm is written
  // as 1 with six decimals.
  EXPECT_EQ(XMLDocument::GetContent(left), "1.000000");
}

}  // namespace
