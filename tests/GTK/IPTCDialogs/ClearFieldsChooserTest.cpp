// The clear-fields chooser on screen: its rows under the layout's labels, Clear
// None and Clear All with OK, Cancel, the two kinds' sets apart, and Alt-click on
// Clear reaching it without clearing anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "GtkTestSupport.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

using Strings = std::vector<std::string>;

// Reports the Option bit as held on every read and leaves the rest of the seam as inherited, so a
// case can take the Alt branch without a real key press.
struct AltKey : AppNativeSeam {
  uint16_t ReadModifierWord() override { return AppUtils::kOptionKeyBit; }
};

class ClearFieldsChooserTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    // The sets start at their defaults: a case's OK stores its sets in the global
    // preferences, which the next case would load.
    sktest::StartWithoutPreferences();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    prefs = CPreferences::GetPreferences();
    IPTCDialogsWindowsInstall();
    sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
  }
  // Runs the chooser of a kind; `action` works on the open window.
  int Run(bool stationery, std::function<void(CCustomClearIPTCFieldsDialog&, Gtk::Window&)> action) {
    // The dialog belongs to this call: it is released below once the modal run has ended, so
    // `action` must not keep the reference it is given.
    CDialog* dialog = CCustomClearIPTCFieldsDialog::CreateDialog(stationery);
    EXPECT_NE(dialog, nullptr);
    // -1 is neither IDOK nor IDCANCEL, so the caller's comparison fails as well.
    if (!dialog) return -1;
    auto* chooser = static_cast<CCustomClearIPTCFieldsDialog*>(dialog);
    // Queued before the modal run because RunModalDialog blocks until the window closes. The
    // action therefore has to end by clicking OK or Cancel. Capturing locals by reference is fine,
    // as they outlive the blocking call.
    sktest::WhenModal([&](Gtk::Window& window) { action(*chooser, window); });
    const int result = AppUtils::RunModalDialog(dialog);
    CCustomClearIPTCFieldsDialog::ReleaseDialog(dialog);
    return result;
  }
  static std::string Label(CCustomClearIPTCFieldsDialog& d, const std::string& identifier) {
    for (size_t i = 0; i < d.m_logic.rows.size(); ++i)
      if (d.m_logic.IdentifierOfRow(i) == identifier) {
        CLabeledMultiColumnCheckboxTable::Row row;
        d.m_checkListTable.GetItem(row, static_cast<int>(i));
        return row.label;
      }
    return "<none>";
  }
  CPreferences* prefs = nullptr;
};

TEST_F(ClearFieldsChooserTest, RowsTakeTheLayoutsLabelsAndOkStoresExactlyWhatIsTicked) {
  // Taken before the first run, to show later that neither the other kind's OK nor a cancelled pad
  // run alters the pad's set.
  const Strings padBefore = GetIPTCFieldSetMembers("IPTCStationeryClearFields");
  EXPECT_EQ(Run(false,
                [](CCustomClearIPTCFieldsDialog& d, Gtk::Window& w) {
                  EXPECT_EQ(d.m_checkListTable.GetItemCount(), 69);
                  EXPECT_EQ(Label(d, "Headline"), "Headline:");
                  EXPECT_EQ(Label(d, "Time and Date"), "Time and Date:");
                  EXPECT_EQ(Label(d, "Date"), "<none>");
                  // Ticked at the start, so finding kAllUneditableFields absent after OK shows
                  // that Clear None reaches this box as well as the rows.
                  EXPECT_EQ(d.m_clearAllOthersCheck.GetCheck(), 1);
                  sktest::ClickButton(w, "Clear None");
                  sktest::ClickButton(w, "OK");
                }),
            IDOK);
  EXPECT_TRUE(GetIPTCFieldSetMembers("IPTCInfoClearFields").empty());
  // The store was saved: reading it again keeps the set empty.
  LoadIPTCClearFields(prefs, false);
  EXPECT_TRUE(GetIPTCFieldSetMembers("IPTCInfoClearFields").empty());
  EXPECT_FALSE(IsIPTCClearField(kAllUneditableFields, false));
  EXPECT_EQ(GetIPTCFieldSetMembers("IPTCStationeryClearFields"), padBefore);

  // Cancel after unticking changes nothing; an empty layout shows the identifiers.
  IPTCFieldLayout empty;
  // Saved before the pad's chooser is created, so its rows have no layout labels to take:
  // "Headline:" above becomes plain "Headline" here.
  SaveCustomizedIPTCLayout(empty, kCustomizedIPTCStationerySettings);
  EXPECT_EQ(Run(true,
                [](CCustomClearIPTCFieldsDialog& d, Gtk::Window& w) {
                  EXPECT_EQ(Label(d, "Headline"), "Headline");
                  EXPECT_EQ(Label(d, "Date"), "Date");
                  EXPECT_EQ(d.m_checkListTable.Table()->get_column(2)->get_title(), "Clear Apply");
                  // A real change to the table, without which Cancel would have nothing to discard
                  // and the comparison below would prove little.
                  d.m_checkListTable.Table()->setObjectValue(false, 1, 0);
                  sktest::ClickButton(w, "Cancel");
                }),
            IDCANCEL);
  EXPECT_EQ(GetIPTCFieldSetMembers("IPTCStationeryClearFields"), padBefore);

  EXPECT_EQ(Run(true,
                [](CCustomClearIPTCFieldsDialog&, Gtk::Window& w) {
                  sktest::ClickButton(w, "Clear All");
                  sktest::ClickButton(w, "OK");
                }),
            IDOK);
  // One member more than the 69 in the apply set; kAllUneditableFields is among the 70, as the
  // next line checks.
  EXPECT_EQ(GetIPTCFieldSetMembers("IPTCStationeryClearFields").size(), 70u);
  EXPECT_TRUE(IsIPTCClearField(kAllUneditableFields, true));
  EXPECT_EQ(GetIPTCFieldSetMembers("IPTCStationeryClearApplyCheckboxes").size(), 69u);
  // Still empty from the first run: the pad's Clear All did not leak into the other kind's set.
  EXPECT_TRUE(GetIPTCFieldSetMembers("IPTCInfoClearFields").empty());
}

TEST_F(ClearFieldsChooserTest, AltClickOnClearOpensTheChooserAndClearsNothing) {
  ClearIPTCClearFields(false);
  // City is the one field marked for clearing and also the one given text below, so an actual
  // clear would show up as lost text.
  AddIPTCClearField("City", false);
  CIPTCHeadlessDialog info(SettingsStore::Current(), false);
  info.OnInitDialog();
  // Set after OnInitDialog, so nothing the initialisation loads can replace it.
  info.m_cityEdit.text = "Kept";
  // The window that shows the dialog gives it the chooser.
  EXPECT_EQ(info.m_clearChooser, nullptr);
  IPTCDialogWindow window(info, false);
  EXPECT_EQ(info.m_clearChooser, &RunCustomClearIPTCFieldsChooser);
  AltKey alt;
  // Kept so it can be put back: `alt` is a local, and the service pointer would dangle after this
  // case.
  AppNativeSeam* native = GetProgramServices().native;
  sktest::SetProgramService(&ProgramServices::native, &alt);
  bool opened = false;
  sktest::WhenModal([&](Gtk::Window& w) {
    opened = true;
    sktest::ClickButton(w, "OK");
  });
  // With Alt reported, this has to run the chooser modally before returning, since `opened` is
  // checked straight afterwards.
  info.ClearFields();
  // Put back before the second half, so that the direct call below opens the chooser without the
  // Alt override.
  sktest::SetProgramService(&ProgramServices::native, native);
  EXPECT_TRUE(opened);
  EXPECT_EQ(info.m_cityEdit.text, "Kept");
  // OK was clicked with no row touched, so the stored set must come back with City still in it.
  EXPECT_TRUE(IsIPTCClearField("City", false));

  // The right-click road opens the same chooser.
  opened = false;
  sktest::WhenModal([&](Gtk::Window& w) {
    opened = true;
    sktest::ClickButton(w, "Cancel");
  });
  info.RunClearFieldsChooser();
  EXPECT_TRUE(opened);
  EXPECT_EQ(info.m_cityEdit.text, "Kept");
}

}  // namespace
