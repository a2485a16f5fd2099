/*
 * Checks static text and progress bar controls by comparing what the wrapper reports with what the
 * GTK widget shows. Labels are made in code through a ControlHost or attached from a builder
 * definition, and hiding blanks the native text while the wrapper keeps the real one. Tables drive
 * most tests; the rows for hiding and for progress share one control, so their order matters,
 * while each style row makes a new label.
 */
#include <gtest/gtest.h>
#include <gtkmm/builder.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <string>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CStatic.h"

namespace {

using sktest::ControlHost;

// Gives the text-bearing widget. For a sunken label this is not the outermost one, which GetView()
// returns.
Gtk::Label* LabelOf(CStatic& label) { return dynamic_cast<Gtk::Label*>(label.GetNativeObject().AsWidget()); }

TEST(StaticTest, HidingBlanksTheTextAndKeepsIt) {
  ControlHost host;
  CStatic label;
  EXPECT_EQ(label.Create("Total", kControlStyleVisible, {0, 0, 99, 19}, &host.wnd, 4), 1);
  Gtk::Label* native = LabelOf(label);
  std::string text;
  // The steps act on one label in turn. Text set while hidden is kept without being shown, so
  // "Sum" appears only at the later show step, and command 1 does not reveal a hidden label.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* shown;
    const char* kept;
  } steps[] = {
      {"created", [] {}, "Total", "Total"},
      {"hide", [&] { EXPECT_EQ(label.ShowWindow(SW_HIDE), 1); }, "", "Total"},
      {"set while hidden", [&] { label.SetWindowText("Sum"); }, "", "Sum"},
      {"command 1", [&] { EXPECT_EQ(label.ShowWindow(1), 1); }, "", "Sum"},
      {"show", [&] { label.ShowWindow(SW_SHOW); }, "Sum", "Sum"},
      {"command 1 shown", [&] { label.ShowWindow(1); }, "Sum", "Sum"},
      {"set shown", [&] { label.SetWindowText("Net"); }, "Net", "Net"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(native->get_text(), step.shown) << step.what;
    label.GetWindowText(text);
    EXPECT_EQ(text, step.kept) << step.what;
    EXPECT_TRUE(native->get_visible()) << step.what << ": a label built in code only goes blank";
  }
}

TEST(StaticTest, CreatedHiddenStartsBlankWithItsText) {
  ControlHost host;
  CStatic label;
  // The style is 0, without kControlStyleVisible, so the label starts out hidden, yet its text
  // must not be lost.
  label.Create("Later", 0, {0, 0, 99, 19}, &host.wnd, 4);
  EXPECT_EQ(LabelOf(label)->get_text(), "");
  std::string text;
  label.GetWindowText(text);
  EXPECT_EQ(text, "Later");
  label.ShowWindow(SW_SHOW);
  EXPECT_EQ(LabelOf(label)->get_text(), "Later");
}

TEST(StaticTest, LabelFromAUiFileStartsFromItsText) {
  sktest::EnsureGtk();
  auto builder = Gtk::Builder::create_from_string(
      "<interface><object class='GtkWindow' id='window'><child>"
      "<object class='GtkLabel' id='tag_5'><property name='label'>From file</property>"
      "<property name='visible'>True</property></object></child></object></interface>");
  Gtk::Label* native = nullptr;
  builder->get_widget("tag_5", native);
  CStatic label;
  // The label already has its text here, and attaching must take it over, or hiding and showing
  // would bring back a blank.
  label.Attach(native);
  std::string text;
  label.GetWindowText(text);
  EXPECT_EQ(text, "From file");
  label.ShowWindow(SW_HIDE);
  EXPECT_EQ(native->get_text(), "");
  EXPECT_FALSE(native->get_visible()) << "a label of a window definition is also hidden natively";
  label.ShowWindow(SW_SHOW);
  EXPECT_EQ(native->get_text(), "From file");
  EXPECT_TRUE(native->get_visible());
  Gtk::Window* window = nullptr;
  builder->get_widget("window", window);
  // A builder does not own its top-level windows in gtkmm, so the caller deletes them, and the
  // label inside goes too.
  delete window;
}

TEST(StaticTest, StyleBitsTable) {
  ControlHost host(true);
  struct Row {
    uint32_t style;
    float xalign;
    // The row with 0x3 aligns to the right exactly as SS_RIGHT does, so the alignment bits are not
    // treated as centring whenever the SS_CENTER row would match.
    bool ellipsizeStart, sunken;
  } rows[] = {{0, 0.0f, false, false},     {SS_CENTER, 0.5f, false, false}, {SS_RIGHT, 1.0f, false, false},
              {0x3, 1.0f, false, false},   {SS_PATHELLIPSIS, 0.0f, true, false},
              {SS_SUNKEN, 0.0f, false, true}};
  for (const Row& row : rows) {
    CStatic label;
    label.Create("Text", row.style | kControlStyleVisible, {0, 0, 99, 19}, &host.wnd, 1);
    Gtk::Label* native = LabelOf(label);
    EXPECT_FLOAT_EQ(native->get_xalign(), row.xalign) << std::hex << row.style;
    EXPECT_EQ(native->get_ellipsize() == Pango::ELLIPSIZE_START, row.ellipsizeStart) << std::hex << row.style;
    // A sunken label is the selectable one, and it is also the one wrapped in a frame.
    EXPECT_EQ(native->get_selectable(), row.sunken) << std::hex << row.style;
    EXPECT_TRUE(sktest::HasClass(native, "sk-label")) << "themed text colour";
    Gtk::Widget* outer = label.GetView().AsWidget();
    EXPECT_EQ(dynamic_cast<Gtk::Frame*>(outer) != nullptr, row.sunken) << std::hex << row.style;
    // It is the outer widget, the frame or else the label itself, that has to sit in the host;
    // moving just the label would leave the frame behind.
    EXPECT_EQ(outer->get_parent(), &host.fixed);
  }
}

TEST(StaticTest, ProgressRangesAndPositions) {
  ControlHost host;
  CProgressCtrl bar;
  EXPECT_EQ(bar.Create(kControlStyleVisible, {0, 0, 199, 11}, &host.wnd, 9), 1);
  EXPECT_EQ(bar.GetDlgCtrlID(), 9u);
  // The id is held by the wrapper alone: GetDlgCtrlID gives 9 while the native widget's tag stays
  // 0.
  EXPECT_EQ(SKGetTag(*bar.GetNativeObject().AsWidget()), 0);
  auto* native = dynamic_cast<Gtk::ProgressBar*>(bar.GetNativeObject().AsWidget());
  ASSERT_NE(native, nullptr);
  int32_t lower = 0, upper = 0;
  struct Row {
    std::function<void()> set;
    // Setting a range resets the position to its lower end and does not clamp it: from 25, the
    // range -5 to 5 gives -5, where clamping would give 5. The 16-bit call wraps 70000 to 70000 -
    // 65536 = 4464, which is why SetRange32 exists as a separate row.
    int32_t lower, upper, pos;
    // The position is kept as given and only the drawn fraction is limited: 140000 of 70000 would
    // be 2.0 but shows 1.0, and -10 shows 0.0.
    double fraction;
  } rows[] = {
      {[&] { bar.SetRange(0, 100); }, 0, 100, 0, 0.0},
      {[&] { bar.SetPos(25); }, 0, 100, 25, 0.25},
      {[&] { bar.SetRange(-5, 5); }, -5, 5, -5, 0.0},
      {[&] { bar.SetRange(0, static_cast<int16_t>(70000)); }, 0, 4464, 0, 0.0},
      {[&] { bar.SetRange32(0, 70000); }, 0, 70000, 0, 0.0},
      {[&] { bar.SetPos(140000); }, 0, 70000, 140000, 1.0},
      {[&] { bar.SetPos(-10); }, 0, 70000, -10, 0.0},
  };
  for (const Row& row : rows) {
    row.set();
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, row.lower);
    EXPECT_EQ(upper, row.upper);
    EXPECT_EQ(bar.GetPos(), row.pos);
    EXPECT_DOUBLE_EQ(native->get_fraction(), row.fraction);
  }
}

}  // namespace
