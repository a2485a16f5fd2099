// Sliders, steppers with their buddy fields, and colour wells built in code.
#include <gtest/gtest.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/entry.h>

#include <string>
#include <utility>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CColorButton.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CSliderCtrl.h"
#include "Source_GTK/Framework/CSpinButtonCtrl.h"

namespace {

using sktest::ActionRecorder;
using sktest::ControlHost;
using Reports = std::vector<std::pair<uint32_t, int>>;

constexpr uint32_t kVisible = kControlStyleVisible;

// Replaces the field's text the way typing does (not through the program's setters).
void TypeInto(Gtk::Entry& entry, const std::string& text) {
  // The end position -1 deletes to the end, and the length -1 inserts the whole text. The position
  // is passed by reference and moved past the insertion, so it has to be a variable. Replacing
  // existing text is two edits, so listeners can see an empty field in between.
  entry.delete_text(0, -1);
  int position = 0;
  entry.insert_text(text, -1, position);
}

TEST(ValueControlsTest, SliderTicksPositionAndSteps) {
  ControlHost host;
  host.Show();
  CSliderCtrl slider;
  ASSERT_EQ(slider.Create(kVisible, {10, 10, 209, 41}, &host.wnd, 5), 1);
  auto* native = dynamic_cast<SKSlider*>(slider.GetNativeObject().AsWidget());
  ASSERT_NE(native, nullptr);
  EXPECT_FALSE(native->IsVertical());
  EXPECT_FALSE(native->TickMarksAbove());
  slider.SetRange(0, 100);
  // The count is range / frequency, rounded down, plus one: 100 / 30 gives 3 + 1 = 4, and 1000
  // gives 0 + 1 = 1. Zero and negative frequencies leave the ticks alone, so those rows expect the
  // 4 of the row before them and must stay after it.
  const struct {
    int32_t frequency;
    int ticks;
  } rows[] = {{10, 11}, {30, 4}, {0, 4}, {-5, 4}, {100, 2}, {1000, 1}, {1, 101}};
  for (const auto& row : rows) {
    slider.SetTicFreq(row.frequency);
    EXPECT_EQ(native->NumberOfTickMarks(), row.ticks) << "frequency " << row.frequency;
  }

  slider.SetPos(42);
  EXPECT_EQ(slider.GetPos(), 42);
  // The line and page sizes are handed back to the caller, but the native adjustment keeps the
  // increments saved here.
  const double step = native->get_adjustment()->get_step_increment();
  const double page = native->get_adjustment()->get_page_increment();
  EXPECT_EQ(slider.SetLineSize(7), 7);
  EXPECT_EQ(slider.SetPageSize(25), 25);
  EXPECT_EQ(native->get_adjustment()->get_step_increment(), step);
  EXPECT_EQ(native->get_adjustment()->get_page_increment(), page);
  EXPECT_EQ(slider.GetPos(), 42);
  slider.SetPos(500);
  EXPECT_EQ(slider.GetPos(), 100) << "the position stays inside the range";
  // Lowering the maximum pulls the position from 100 to 60 without a SetPos call.
  slider.SetRangeMax(60);
  EXPECT_EQ(slider.GetPos(), 60);
  slider.SetRangeMin(-20);
  slider.SetPos(-30);
  EXPECT_EQ(slider.GetPos(), -20);

  // Moved by the user, the slider reports nothing: dialogs read it.
  ActionRecorder recorder;
  slider.SetWindowActionCallbackHandler(&recorder);
  native->set_value(10);
  sktest::PumpEvents();
  EXPECT_TRUE(recorder.reports.empty());
  EXPECT_EQ(slider.GetPos(), 10);

  // The direction follows the rectangle: this one is taller than wide and gives a vertical slider,
  // while the first was wider than tall.
  CSliderCtrl upright;
  upright.Create(kVisible | TBS_TOP, {220, 10, 241, 209}, &host.wnd, 6);
  auto* tall = dynamic_cast<SKSlider*>(upright.GetNativeObject().AsWidget());
  ASSERT_NE(tall, nullptr);
  EXPECT_TRUE(tall->IsVertical());
  EXPECT_TRUE(tall->TickMarksAbove());
}

// Builds a field with id 7 and a stepper with id 8 that share one recorder, so the first number of
// a report tells which control sent it. No buddy is set here; each test that needs one calls
// SetBuddy itself.
struct SpinFixture : ::testing::Test {
  void SetUp() override {
    host.Show();
    field.CreateEx(0, nullptr, "", kVisible, {10, 10, 69, 31}, &host.wnd, 7);
    field.SetWindowActionCallbackHandler(&recorder);
    spin.Create(kVisible, {70, 10, 85, 31}, &host.wnd, 8);
    spin.SetWindowActionCallbackHandler(&recorder);
    stepper = dynamic_cast<SKStepper*>(spin.GetNativeObject().AsWidget());
    entry = dynamic_cast<Gtk::Entry*>(field.GetNativeObject().AsWidget());
    ASSERT_TRUE(stepper && entry);
  }
  std::string Text() {
    std::string text;
    field.GetWindowText(text);
    return text;
  }
  // Members are destroyed in reverse order, so the host window and the recorder outlive the
  // controls that point to them. The two raw pointers at the end are views of the controls' native
  // widgets.
  ControlHost host;
  ActionRecorder recorder;
  CEdit field;
  CSpinButtonCtrl spin;
  SKStepper* stepper = nullptr;
  Gtk::Entry* entry = nullptr;
};

TEST_F(SpinFixture, RangesKeepTheirWidthAndLeaveTheValue) {
  spin.SetPos(20);
  // A 32-bit number given to the 16-bit form keeps its low 16 bits.
  int32_t upper = 70000;
  // 70000 - 65536 = 4464, while SetRange32 below keeps the full number.
  spin.SetRange(0, upper);
  EXPECT_EQ(stepper->Maximum(), 4464);
  spin.SetRange32(-5, upper);
  EXPECT_EQ(stepper->Minimum(), -5);
  EXPECT_EQ(stepper->Maximum(), 70000);
  spin.SetRange32(0, 10);
  EXPECT_EQ(spin.GetPos(), 20) << "a new range does not move the value";
  // Starts at 9 so that the 0 read afterwards proves that GetPos32 wrote to it.
  uint8_t flag = 9;
  EXPECT_EQ(spin.GetPos32(&flag), 20);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(spin.GetPos32(nullptr), 20);
  EXPECT_FALSE(stepper->ValueWraps());
}

TEST_F(SpinFixture, SetPosAndClicksShowInTheBuddyAndTheFieldReports) {
  EXPECT_EQ(spin.SetBuddy(&field), 0);
  // SetPos returns the value it replaces: 0 at first, then 12. Each call makes two reports, hence
  // four below.
  EXPECT_EQ(spin.SetPos(12), 0);
  EXPECT_EQ(spin.SetPos(15), 12);
  EXPECT_EQ(Text(), "15");
  // The stepper's own action and the copy after it: the field tells the dialog twice.
  EXPECT_EQ(recorder.reports, (Reports{{7, 768}, {7, 768}, {7, 768}, {7, 768}}));

  recorder.reports.clear();
  stepper->UpButton().clicked();
  EXPECT_EQ(Text(), "16");
  EXPECT_EQ(spin.GetPos(), 16);
  EXPECT_EQ(recorder.reports, (Reports{{7, 768}})) << "the field reports the click, not the stepper";

  // Typing a number in a CEdit buddy moves the stepper.
  recorder.reports.clear();
  // The edit goes through the native entry, so the stepper has to pick it up from the field's
  // change. The number of reports is left open.
  TypeInto(*entry, "42");
  EXPECT_EQ(spin.GetPos(), 42);
  EXPECT_FALSE(recorder.reports.empty());

  // At the ends the value stays.
  spin.SetRange32(0, 43);
  // The first click goes from 42 to 43 and the second is held there, with no wrap to the minimum.
  stepper->UpButton().clicked();
  stepper->UpButton().clicked();
  EXPECT_EQ(spin.GetPos(), 43);
  EXPECT_EQ(Text(), "43");
  spin.SetPos(1);
  stepper->DownButton().clicked();
  stepper->DownButton().clicked();
  EXPECT_EQ(Text(), "0");
}

TEST_F(SpinFixture, AFocusEditBuddyTakesValuesButDoesNotDriveTheStepper) {
  CFocusEdit focus;
  focus.Create(0, kVisible, {10, 40, 109, 61}, &host.wnd, 9);
  focus.SetWindowActionCallbackHandler(&recorder);
  auto* focusEntry = dynamic_cast<Gtk::Entry*>(focus.GetNativeObject().AsWidget());
  ASSERT_NE(focusEntry, nullptr);
  spin.SetBuddy(&focus);
  spin.SetPos(5);
  std::string text;
  focus.GetWindowText(text);
  EXPECT_EQ(text, "5");
  // This must be fatal, since back() on an empty vector is undefined.
  ASSERT_FALSE(recorder.reports.empty());
  EXPECT_EQ(recorder.reports.back(), (std::pair<uint32_t, int>{9, 768}));
  // Unlike the CEdit buddy, typing here leaves the stepper at 5.
  TypeInto(*focusEntry, "8");
  EXPECT_EQ(spin.GetPos(), 5);
}

TEST_F(SpinFixture, NoBuddyMeansNone) {
  spin.SetBuddy(&field);
  // The result is 0 although a buddy was set. From here on neither SetPos nor a click writes to
  // the field or makes a report.
  EXPECT_EQ(spin.SetBuddy(nullptr), 0);
  EXPECT_EQ(spin.BuddyWidget(), nullptr);
  EXPECT_EQ(spin.SetPos(3), 0);
  stepper->UpButton().clicked();
  EXPECT_EQ(spin.GetPos(), 4);
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(recorder.reports.empty());
}

TEST(ValueControlsTest, ColorWellsExchangePackedColours) {
  ControlHost host;
  host.Show();
  CColorButton well;
  ASSERT_EQ(well.Create("not shown", kVisible, {10, 10, 49, 31}, &host.wnd, 3), 1);
  auto* native = dynamic_cast<Gtk::ColorButton*>(well.GetNativeObject().AsWidget());
  ASSERT_NE(native, nullptr);

  // What the user picks comes back packed.
  const struct {
    // Red is the top byte, green the next and blue the lowest, so white packs to 0xFFFF00FF with
    // bits 8-15 zero.
    double r, g, b;
    uint32_t packed;
  } picked[] = {{1, 1, 1, 0xFFFF00FF}, {1, 0, 0, 0xFF000000}, {0, 0, 1, 0x000000FF}, {0, 0, 0, 0}};
  for (const auto& row : picked) {
    Gdk::RGBA color;
    color.set_rgba(row.r, row.g, row.b, 1.0);
    native->set_rgba(color);
    EXPECT_EQ(well.GetColor(), row.packed);
  }

  // Bits 8-15 of what the program sets are ignored.
  const struct {
    uint32_t set, got;
  } exchanged[] = {{0x12345678, 0x12340078}, {0xFFFFFFFF, 0xFFFF00FF}, {0x0000FF00, 0}, {0x80FF4000, 0x80FF0000}};
  for (const auto& row : exchanged) {
    well.SetColor(row.set);
    EXPECT_EQ(well.GetColor(), row.got) << std::hex << row.set;
  }
  // Every byte comes back as it went in (truncating k/255 gave k-1 for some k).
  for (uint32_t k = 0; k < 256; ++k) {
    // Green runs against red and blue, so a mix-up with green shows: k = 1 gives 0x01FE0001.
    const uint32_t packed = k << 24 | (255 - k) << 16 | k;
    well.SetColor(packed);
    EXPECT_EQ(well.GetColor(), packed) << k;
  }
  // Red 0x80 is 128 / 255, which a float holds only roughly, hence the tolerance. 1 and 0 are
  // exact. Alpha stays 1 even though bits 8-15 hold 0x40.
  well.SetColor(0x80FF4000);
  const Gdk::RGBA shown = native->get_rgba();
  // The components go through the program's float unpacking.
  EXPECT_NEAR(shown.get_red(), 128.0 / 255.0, 1e-6);
  EXPECT_DOUBLE_EQ(shown.get_green(), 1.0);
  EXPECT_DOUBLE_EQ(shown.get_blue(), 0.0);
  EXPECT_DOUBLE_EQ(shown.get_alpha(), 1.0);

  // Without a Create call there is no native button to ask, and the colour reads as 0.
  CColorButton unbuilt;
  EXPECT_EQ(unbuilt.GetColor(), 0u);
}

}  // namespace
