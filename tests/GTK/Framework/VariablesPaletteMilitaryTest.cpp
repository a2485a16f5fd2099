// The catalogue the palette shows is chosen by MilitaryMode once per process: a
// test program of its own, so that the first use is this test's.
#include <gtest/gtest.h>

#include <string>

#include "GtkTestSupport.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Variables/VariableCodeTable.h"

namespace {

void ExpectMilitaryRows(VariablesPaletteController& palette) {
  EXPECT_EQ(palette.Table(), kMilitaryVariableCodeTable);
  ASSERT_EQ(palette.numberOfRowsInTableView(), 285);
  ASSERT_EQ(palette.descriptionsArray().size(), 285u);
  Glib::RefPtr<Gtk::TreeModel> model = palette.VariablesTable()->get_model();
  ASSERT_TRUE(model);
  ASSERT_EQ(model->children().size(), 285u);
  int row = 0;
  for (const Gtk::TreeRow& shown : model->children()) {
    Glib::ustring names;
    shown.get_value(0, names);
    EXPECT_EQ(names, kMilitaryVariableCodeTable[row].names) << "row " << row;
    EXPECT_EQ(palette.descriptionsArray()[row], kMilitaryVariableCodeTable[row].description) << "row " << row;
    ++row;
  }
}

TEST(VariablesPaletteMilitaryTest, MilitaryModeAtFirstUseHoldsForTheRun) {
  sktest::EnsureGtk();
  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_NE(prefs, nullptr);
  prefs->SetBool("MilitaryMode", true);
  VariablesPaletteController::showVariablesPalette();
  VariablesPaletteController* palette = VariablesPaletteController::Shared();
  ASSERT_TRUE(palette && palette->VariablesTable());
  ExpectMilitaryRows(*palette);

  // Turning the setting off later changes nothing until the program starts again.
  prefs->SetBool("MilitaryMode", false);
  palette->GetWindow()->close();
  sktest::PumpEvents(50);
  VariablesPaletteController::showVariablesPalette();
  EXPECT_EQ(VariablesPaletteController::Shared(), palette);
  palette->setupVariables();
  ExpectMilitaryRows(*palette);
}

}  // namespace
