/*
 * Moves values between dialog members and GTK controls through the DDX_ functions and checks both
 * directions. The fixture loads a new window from a UI file for a test, and controls are then
 * found in it by integer tag. A CDataExchange built with true reads a control into a variable; one
 * built with false writes the variable to the control. The last tests run a whole dialog through
 * UpdateData and try the leading-number parsers without any control.
 */
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinbutton.h>

#include <cfloat>
#include <climits>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CDataExchange.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "TestSupport.h"

namespace {

// GtkReady comes first among the bases, so it is constructed before the members and before SetUp
// loads widgets. googletest makes a new fixture object for a test, so no control state carries
// over.
class DataExchangeTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    controller = std::make_unique<SKWindowController>(sktest::FixturePath("gtk/TestDialog.ui"));
    controller->SetDialog(new CDialog());
    dialog = controller->GetDialog();
  }
  template <typename W>
  W& Control(int tag) {
    auto* w = dynamic_cast<W*>(controller->GetOutletWithTag(tag));
    EXPECT_NE(w, nullptr) << tag;
    return *w;
  }
  CDataExchange Save() { return CDataExchange(true, dialog); }
  CDataExchange Load() { return CDataExchange(false, dialog); }
  std::unique_ptr<SKWindowController> controller;
  CDialog* dialog = nullptr;
};

TEST_F(DataExchangeTest, TextIntoIntegersParsesTheLeadingNumber) {
  struct Case {
    // Parsing stops at the first character that does not fit: +3.9 gives 3. Numbers beyond 32 bits
    // are clamped to the nearest limit, and text without a number gives 0.
    const char* text;
    int32_t expected;
  } cases[] = {{"12abc", 12}, {"  -7", -7}, {"abc", 0}, {"+3.9", 3}, {"", 0},
               {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
  auto& entry = Control<Gtk::Entry>(10);
  for (const Case& c : cases) {
    entry.set_text(c.text);
    int32_t value = -1;
    CDataExchange dx = Save();
    DDX_Text(&dx, 10, value);
    EXPECT_EQ(value, c.expected) << c.text;
  }
  int32_t value = -42;
  CDataExchange dx = Load();
  DDX_Text(&dx, 10, value);
  EXPECT_EQ(entry.get_text(), "-42");
  // A label carries a number as well.
  CDataExchange save = Save();
  // value still holds -42 here, so the 42 must come from the label.
  DDX_Text(&save, 16, value);
  EXPECT_EQ(value, 42);
}

TEST_F(DataExchangeTest, UnsignedAndDoubleTextsRoundTrip) {
  auto& entry = Control<Gtk::Entry>(11);
  uint32_t big = 4000000000u;
  CDataExchange load = Load(), save = Save();
  DDX_Text(&load, 11, big);
  EXPECT_EQ(entry.get_text(), "4000000000");
  big = 0;
  DDX_Text(&save, 11, big);
  EXPECT_EQ(big, 4000000000u);
  // A minus sign wraps modulo 2^32 instead of clamping to 0, so -1 becomes 4294967295.
  entry.set_text("-1");
  DDX_Text(&save, 11, big);
  EXPECT_EQ(big, 0xFFFFFFFFu);

  // The comparison is exact, so the text must hold enough digits to parse back to the same double.
  for (double d : {0.1, -2.5e-8, 1234567.125, DBL_MAX}) {
    double value = d;
    DDX_Text(&load, 11, value);
    value = 0;
    DDX_Text(&save, 11, value);
    EXPECT_EQ(value, d) << entry.get_text();
  }
  entry.set_text("2.5e1x");
  double value = 0;
  DDX_Text(&save, 11, value);
  EXPECT_EQ(value, 25.0);
  // Hexadecimal is not understood: the 0 is read and the x ends the number.
  entry.set_text("0x10");
  DDX_Text(&save, 11, value);
  EXPECT_EQ(value, 0.0);
  // A spin button exchanges its value, not its text.
  value = 12.25;
  DDX_Text(&load, 15, value);
  EXPECT_DOUBLE_EQ(Control<Gtk::SpinButton>(15).get_value(), 12.25);
  value = 0;
  DDX_Text(&save, 15, value);
  EXPECT_DOUBLE_EQ(value, 12.25);
}

TEST_F(DataExchangeTest, ChecksIncludingTheMixedState) {
  auto& check = Control<Gtk::CheckButton>(12);
  CDataExchange load = Load(), save = Save();
  int32_t state = -1;
  DDX_Check(&load, 12, state);
  EXPECT_TRUE(check.get_inconsistent());
  // 5 is no check state, so the read has to replace it.
  state = 5;
  DDX_Check(&save, 12, state);
  EXPECT_EQ(state, -1);
  bool on = false;
  DDX_Check(&save, 12, on);
  EXPECT_TRUE(on);  // mixed reads as true
  on = false;
  // Writing a bool clears the mixed mark as well as the tick.
  DDX_Check(&load, 12, on);
  EXPECT_FALSE(check.get_inconsistent());
  EXPECT_FALSE(check.get_active());
  state = 1;
  DDX_Check(&load, 12, state);
  EXPECT_TRUE(check.get_active());
  DDX_Check(&save, 12, on);
  EXPECT_TRUE(on);
}

TEST_F(DataExchangeTest, RadioGroupExchangesCellTagsNotIndices) {
  CDataExchange load = Load(), save = Save();
  int32_t value = 9;
  DDX_Radio(&load, 20, value);
  EXPECT_TRUE(dynamic_cast<Gtk::RadioButton*>(controller->GetOutlet("cell_20_9"))->get_active());
  value = 0;
  DDX_Radio(&save, 20, value);
  EXPECT_EQ(value, 9);
  // No cell carries 6: the selection stays and reads back as it is.
  value = 6;
  DDX_Radio(&load, 20, value);
  // value goes in as 6, so reading 9 shows that the write neither selected nor cleared a cell.
  DDX_Radio(&save, 20, value);
  EXPECT_EQ(value, 9);
}

TEST_F(DataExchangeTest, ComboIndexAndSlider) {
  CDataExchange load = Load(), save = Save();
  int32_t index = 2;
  DDX_CBIndex(&load, 13, index);
  EXPECT_EQ(Control<Gtk::ComboBoxText>(13).get_active_text(), "Third");
  index = -1;
  DDX_CBIndex(&load, 13, index);
  index = 7;
  DDX_CBIndex(&save, 13, index);
  EXPECT_EQ(index, -1);

  int32_t position = 37;
  DDX_Slider(&load, 14, position);
  EXPECT_DOUBLE_EQ(Control<Gtk::Scale>(14).get_value(), 37);
  Control<Gtk::Scale>(14).set_value(63.8);
  // The fraction is cut off, not rounded: 63.8 gives 63.
  DDX_Slider(&save, 14, position);
  EXPECT_EQ(position, 63);
}

TEST_F(DataExchangeTest, MissingOrMismatchedControlsLeaveTheMember) {
  CDataExchange load = Load(), save = Save();
  int32_t value = 17;
  double d = 1.5;
  bool b = true;
  for (CDataExchange* dx : {&load, &save}) {
    DDX_Text(dx, 999, value);
    DDX_Text(dx, 999, d);
    DDX_Check(dx, 999, b);
    DDX_Radio(dx, 10, value);    // an entry is no radio group
    DDX_CBIndex(dx, 10, value);  // nor a combo box
    DDX_Slider(dx, 12, value);   // a check box is no slider
  }
  EXPECT_EQ(value, 17);
  EXPECT_EQ(d, 1.5);
  EXPECT_TRUE(b);
  CDataExchange none(true, nullptr);
  DDX_Text(&none, 10, value);
  EXPECT_EQ(value, 17);
}

class MembersDialog : public CDialog {
 public:
  // One function serves both directions, because dx carries the direction into the DDX_ calls.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 10, count);
    DDX_Check(dx, 12, flag);
    DDX_Radio(dx, 20, choice);
  }
  int32_t count = 3;
  bool flag = true;
  int32_t choice = 7;
};

TEST_F(DataExchangeTest, UpdateDataRunsDoDataExchangeBothWays) {
  SKWindowController c(sktest::FixturePath("gtk/TestDialog.ui"));
  auto* d = new MembersDialog;
  c.SetDialog(d);
  EXPECT_TRUE(d->UpdateData(false));
  EXPECT_EQ(dynamic_cast<Gtk::Entry*>(c.GetOutletWithTag(10))->get_text(), "3");
  dynamic_cast<Gtk::Entry*>(c.GetOutletWithTag(10))->set_text("8");
  dynamic_cast<Gtk::CheckButton*>(c.GetOutletWithTag(12))->set_active(false);
  // Activating cell 5 also releases cell 7, since radio buttons of one group exclude each other.
  dynamic_cast<Gtk::RadioButton*>(c.GetOutlet("cell_20_5"))->set_active(true);
  EXPECT_TRUE(d->UpdateData(true));
  EXPECT_EQ(d->count, 8);
  EXPECT_FALSE(d->flag);
  EXPECT_EQ(d->choice, 5);
}

TEST(LeadingNumberTest, Parsing) {
  EXPECT_EQ(SKParseLeadingInteger("\t 42 apples", INT32_MIN, INT32_MAX), 42);
  EXPECT_EQ(SKParseLeadingInteger("-", INT32_MIN, INT32_MAX), 0);
  // The limits are arguments, so the same parser serves unsigned values; the result type must be
  // wider than 32 bits.
  EXPECT_EQ(SKParseLeadingInteger("4294967295", INT32_MIN, UINT32_MAX), 4294967295LL);
  EXPECT_DOUBLE_EQ(SKParseLeadingDouble(" -1.5e-3 "), -1.5e-3);
  EXPECT_DOUBLE_EQ(SKParseLeadingDouble(".5"), 0.5);
  // An exponent without digits is dropped, leaving 3.
  EXPECT_DOUBLE_EQ(SKParseLeadingDouble("3e"), 3);
  EXPECT_DOUBLE_EQ(SKParseLeadingDouble("inf"), 0);
  // The short form is expected; 17 significant digits would give 0.10000000000000001.
  EXPECT_EQ(SKFormatDouble(0.1), "0.1");
}

}  // namespace
