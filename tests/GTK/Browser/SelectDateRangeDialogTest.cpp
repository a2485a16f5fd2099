/*
 * Opens the date range dialog as a modal window and checks its controls and what it leaves in the
 * preferences. The control pointers are fetched by tag before the run, and the checks made while
 * the dialog is open sit in a callback given to sktest::WhenModal. RunModalDialog then runs the
 * dialog until the callback clicks a button, and its result names that button. What was stored is
 * read from the preferences after that, for OK in one case and for Cancel in the other.
 */
#include "Source_GTK/Browser/SelectDateRangeDialogController.h"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>

#include "Foundation/MessageBoxQueue.h"
#include "Settings/CPreferences.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/PrefsTestSupport.h"

namespace {

// Each case starts without stored settings: the dialog opens with what the one
// before it stored.
class SelectDateRangeDialogTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override { sktest::StartWithoutPreferences(); }
};

// Gives null both for a tag without an outlet and for an outlet of another class, so one
// ASSERT_TRUE over the pointers catches either before they are used.
template <class T>
T* Control(SelectDateRangeDialogController& controller, int32_t tag) {
  return dynamic_cast<T*>(controller.GetOutletWithTag(tag));
}

TEST_F(SelectDateRangeDialogTest, ControlsFollowTheKindsAndThePeriodAndOkStoresTheSettings) {
  SelectDateRangeDialogController controller;
  ASSERT_NE(controller.GetWindow(), nullptr);
  SelectDateRangeDialog* dialog = controller.Dialog();
  auto* capture = Control<Gtk::CheckButton>(controller, SelectDateRangeDialog::kCaptureDateCheckboxID);
  auto* modification = Control<Gtk::CheckButton>(controller, SelectDateRangeDialog::kModificationDateCheckboxID);
  auto* period = Control<Gtk::ComboBoxText>(controller, SelectDateRangeDialog::kDateStyleComboboxID);
  auto* start = Control<SKDatePicker>(controller, SelectDateRangeDialog::kStartDateCtrlID);
  auto* end = Control<SKDatePicker>(controller, SelectDateRangeDialog::kEndDateCtrlID);
  auto* ok = controller.GetOutletWithTag(IDOK);
  ASSERT_TRUE(capture && modification && period && start && end && ok);

  // Handed over before RunModalDialog, which does not return until the dialog ends. Capturing by
  // reference works because the locals outlive that call.
  sktest::WhenModal([&](Gtk::Window& window) {
    // The defaults: capture date, the last seven days, no dates shown.
    EXPECT_TRUE(capture->get_active());
    EXPECT_FALSE(modification->get_active());
    EXPECT_EQ(period->get_active_row_number(), 0);
    EXPECT_TRUE(ok->get_sensitive());
    EXPECT_FALSE(start->get_visible());
    EXPECT_FALSE(end->get_visible());

    capture->set_active(false);
    EXPECT_FALSE(ok->get_sensitive());  // no kind chosen
    modification->set_active(true);
    EXPECT_TRUE(ok->get_sensitive());
    // Row 3 is the period that takes its own dates: both pickers appear here, while rows 0 and 1
    // hide them.
    period->set_active(3);
    EXPECT_TRUE(start->get_visible() && start->get_sensitive());
    EXPECT_TRUE(end->get_visible());
    // The start is chosen in its calendar (months count from 0), the end typed in its fields.
    ASSERT_NE(start->Calendar(), nullptr);
    start->Calendar()->select_month(2, 2020);
    start->Calendar()->select_day(10);
    // The fields run year, month, day, and the month is typed counting from 1.
    end->Fields()[0]->set_value(2020);
    end->Fields()[1]->set_value(3);
    end->Fields()[2]->set_value(12);
    period->set_active(1);  // the dates are saved whatever the period
    EXPECT_FALSE(start->get_visible());
    sktest::ClickButton(window, "OK");
  });
  EXPECT_EQ(AppUtils::RunModalDialog(dialog), IDOK);

  CPreferences* prefs = CPreferences::GetPreferences();
  // Each default is a value the check rejects, so a key that was never written fails too: a
  // missing capture key would read as true here. The style uses -1 because 0 is a real row.
  EXPECT_FALSE(prefs->GetBool("SelectDateRangeByCaptureTime", true));
  EXPECT_FALSE(prefs->GetBool("SelectDateRangeByCreationTime", true));
  EXPECT_TRUE(prefs->GetBool("SelectDateRangeByModificationTime", false));
  EXPECT_FALSE(prefs->GetBool("SelectDateRangeByIPTCTime", true));
  EXPECT_EQ(prefs->GetInt("SelectDateRangeStyle", -1), 1);
  EXPECT_EQ(prefs->GetInt("SelectDateRangeStartYear", 0), 2020);
  // March was picked as month 2 in the calendar and is stored as 3; the end month was typed as 3
  // and is stored unchanged.
  EXPECT_EQ(prefs->GetInt("SelectDateRangeStartMonth", 0), 3);
  EXPECT_EQ(prefs->GetInt("SelectDateRangeStartDay", 0), 10);
  EXPECT_EQ(prefs->GetInt("SelectDateRangeEndYear", 0), 2020);
  EXPECT_EQ(prefs->GetInt("SelectDateRangeEndMonth", 0), 3);
  EXPECT_EQ(prefs->GetInt("SelectDateRangeEndDay", 0), 12);
}

TEST_F(SelectDateRangeDialogTest, TheNextOpeningShowsTheStoredSettingsAndCancelSavesNothing) {
  // Writes the settings without a dialog, and before the controller exists, so they are in place
  // whenever it reads them.
  CSelectDateRangeDialog stored;
  stored.m_captureDate = false;
  stored.m_iptcDate = true;
  stored.m_dateStyle = 3;
  stored.m_startYear = 2001, stored.m_startMonth = 2, stored.m_startDay = 3;
  stored.m_endYear = 2004, stored.m_endMonth = 5, stored.m_endDay = 6;
  stored.SaveSettings(CPreferences::GetPreferences());

  SelectDateRangeDialogController controller;
  ASSERT_NE(controller.GetWindow(), nullptr);
  auto* capture = Control<Gtk::CheckButton>(controller, SelectDateRangeDialog::kCaptureDateCheckboxID);
  auto* iptc = Control<Gtk::CheckButton>(controller, SelectDateRangeDialog::kIptcDateCheckboxID);
  auto* period = Control<Gtk::ComboBoxText>(controller, SelectDateRangeDialog::kDateStyleComboboxID);
  auto* start = Control<SKDatePicker>(controller, SelectDateRangeDialog::kStartDateCtrlID);
  auto* end = Control<SKDatePicker>(controller, SelectDateRangeDialog::kEndDateCtrlID);
  ASSERT_TRUE(capture && iptc && period && start && end);
  sktest::WhenModal([&](Gtk::Window& window) {
    EXPECT_FALSE(capture->get_active());
    EXPECT_TRUE(iptc->get_active());
    EXPECT_EQ(period->get_active_row_number(), 3);
    EXPECT_TRUE(start->get_visible());
    // The time parts start at -1 so that the zeros expected below must come from GetDateValue.
    int y = 0, m = 0, d = 0, hh = -1, mm = -1, ss = -1;
    start->GetDateValue(y, m, d, hh, mm, ss);
    EXPECT_EQ(std::vector<int>({y, m, d, hh, mm, ss}), std::vector<int>({2001, 2, 3, 0, 0, 0}));
    end->GetDateValue(y, m, d, hh, mm, ss);
    EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({2004, 5, 6}));
    EXPECT_EQ(start->Fields()[1]->get_value_as_int(), 2) << "the month field shows the stored month";
    // A change that OK would have stored: the saved value is false, and it must still be false
    // after Cancel.
    capture->set_active(true);
    sktest::ClickButton(window, "Cancel");
  });
  EXPECT_EQ(AppUtils::RunModalDialog(controller.Dialog()), IDCANCEL);
  EXPECT_FALSE(CPreferences::GetPreferences()->GetBool("SelectDateRangeByCaptureTime", true));
}

}  // namespace
