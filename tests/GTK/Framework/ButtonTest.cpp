/*
 * Creates CButton controls of various styles on a host window and checks both sides of each: the
 * state CButton reports and the GTK widget behind it. Clicks and key presses are sent to the real
 * widgets, and an ActionRecorder set as the handler collects pairs of control id and action. From
 * these the tests check which button answers Return, when a click is reported, how check and radio
 * states behave, and what style bits, titles and images do to the widget.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/radiobutton.h>

#include <functional>
#include <memory>
#include <string>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CButton.h"
#include "TestSupport.h"

namespace {

using sktest::ActionRecorder;
using sktest::ControlHost;

constexpr uint32_t kVisible = kControlStyleVisible;

TEST(ButtonTest, KindsBecomeTheirNativeControls) {
  ControlHost dark(true);
  // Each row pairs a style with a test for the widget class it must produce. In gtkmm a radio
  // button is a check button, a check button is a toggle button and a toggle button is a button,
  // so a cast to the base class alone would accept the wrong kind; hence the negative casts.
  struct Row {
    uint32_t kind;
    std::function<bool(Gtk::Widget*)> isKind;
    bool hudLook;
  } rows[] = {
      {BS_PUSHBUTTON, [](Gtk::Widget* w) { return dynamic_cast<Gtk::Button*>(w) && !dynamic_cast<Gtk::ToggleButton*>(w); }, true},
      {BS_DEFPUSHBUTTON, [](Gtk::Widget* w) { return dynamic_cast<Gtk::Button*>(w) && !dynamic_cast<Gtk::ToggleButton*>(w); }, true},
      {BS_CHECKBOX, [](Gtk::Widget* w) { return dynamic_cast<Gtk::CheckButton*>(w) && !dynamic_cast<Gtk::RadioButton*>(w); }, true},
      {BS_AUTOCHECKBOX, [](Gtk::Widget* w) { return dynamic_cast<Gtk::CheckButton*>(w) && !dynamic_cast<Gtk::RadioButton*>(w); }, true},
      {BS_RADIOBUTTON, [](Gtk::Widget* w) { return dynamic_cast<Gtk::RadioButton*>(w) != nullptr; }, true},
      {BS_GROUPBOX, [](Gtk::Widget* w) { return dynamic_cast<Gtk::Frame*>(w) != nullptr; }, false},
      {BS_OWNERDRAW, [](Gtk::Widget* w) {
         auto* b = dynamic_cast<Gtk::Button*>(w);
         return b && b->get_relief() == Gtk::RELIEF_NONE;
       }, false},
      {9, [](Gtk::Widget* w) {
         // A kind outside the named ones above still gives an ordinary button with normal relief,
         // but without the dark look.
         auto* b = dynamic_cast<Gtk::Button*>(w);
         return b && !dynamic_cast<Gtk::ToggleButton*>(w) && b->get_relief() == Gtk::RELIEF_NORMAL;
       }, false},
  };
  for (const Row& row : rows) {
    CButton button;
    EXPECT_EQ(button.Create("Caption", row.kind | kVisible, {10, 20, 109, 41}, &dark.wnd, 42), 1);
    Gtk::Widget* widget = button.GetNativeObject().AsWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(row.isKind(widget)) << row.kind;
    EXPECT_EQ(sktest::HasClass(widget, kHUDControlClass), row.hudLook) << row.kind;
    EXPECT_EQ(widget->get_parent(), &dark.fixed);
    int width = 0, height = 0;
    widget->get_size_request(width, height);
    // The rectangle's right and bottom edges are inclusive: 109 - 10 + 1 = 100 wide and 41 - 20 +
    // 1 = 22 high.
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 22);
    std::string title;
    button.GetWindowText(title);
    EXPECT_EQ(title, "Caption") << row.kind;
    // A group box does not keep the id it was created with; both the control id and the widget tag
    // read 0.
    EXPECT_EQ(button.GetDlgCtrlID(), row.kind == BS_GROUPBOX ? 0u : 42u);
    EXPECT_EQ(SKGetTag(*widget), row.kind == BS_GROUPBOX ? 0 : 42);
  }
  // Controls of a window without the dark look keep the plain look.
  ControlHost plain;
  CButton push;
  push.Create("Plain", BS_PUSHBUTTON | kVisible, {0, 0, 9, 9}, &plain.wnd, 1);
  EXPECT_FALSE(sktest::HasClass(push.GetNativeObject().AsWidget(), kHUDControlClass));
}

// Return is the focused push button's, as in any GTK dialog; with the focus
// elsewhere (a check box, or no button) it is the default button's.
TEST(ButtonTest, ReturnPressesTheFocusedPushButtonElseTheDefault) {
  ControlHost host;
  ActionRecorder recorder;
  // The default button is created only halfway through the test, so the first part runs in a
  // window that has none.
  CButton plain, standard, check;
  plain.Create("Plain", BS_PUSHBUTTON | kVisible, {10, 10, 89, 39}, &host.wnd, 5);
  plain.SetWindowActionCallbackHandler(&recorder);
  check.Create("Check", BS_AUTOCHECKBOX | kVisible, {10, 50, 89, 79}, &host.wnd, 7);
  check.SetWindowActionCallbackHandler(&recorder);
  host.Show();
  // No default button: the focused one answers.
  plain.SetFocus();
  sktest::PressKey(*host.window, GDK_KEY_Return);
  sktest::PumpEvents();
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0], std::make_pair(5u, WA_CLICKED));
  // A focused check box does not take Return.
  check.SetFocus();
  sktest::PressKey(*host.window, GDK_KEY_Return);
  sktest::PumpEvents();
  EXPECT_EQ(recorder.reports.size(), 1u);

  // From here on the window has a default button, so Return on the check box, ignored a moment
  // ago, must now reach this one.
  standard.Create("OK", BS_DEFPUSHBUTTON | kVisible, {100, 10, 179, 39}, &host.wnd, 6);
  standard.SetWindowActionCallbackHandler(&recorder);
  EXPECT_EQ(host.window->get_default_widget(), standard.GetNativeObject().AsWidget());
  // The id in the last column tells who answered: a focused push button answers for itself, even
  // with a default present, while focus on the check box passes the key to id 6. The keypad Enter
  // key must act like Return.
  struct Row {
    CButton* focus;
    unsigned key;
    unsigned clicked;
  } rows[] = {
      {&plain, GDK_KEY_Return, 5},    {&plain, GDK_KEY_KP_Enter, 5}, {&standard, GDK_KEY_Return, 6},
      {&check, GDK_KEY_Return, 6},    {&check, GDK_KEY_KP_Enter, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "focus on " << row.focus->GetDlgCtrlID() << " key " << row.key);
    // The recorder is emptied for each row, so that exactly one report proves the key pressed one
    // button and not two.
    recorder.reports.clear();
    row.focus->SetFocus();
    sktest::PressKey(*host.window, row.key);
    sktest::PumpEvents();
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0], std::make_pair(row.clicked, WA_CLICKED));
  }
  // A modifier makes it another key.
  recorder.reports.clear();
  // The focus is still on the check box from the last row, where a bare Return would have pressed
  // the default button.
  sktest::PressKey(*host.window, GDK_KEY_Return, GDK_CONTROL_MASK);
  EXPECT_TRUE(recorder.reports.empty());
}

TEST(ButtonTest, DefaultButtonOfAParentNotYetInAWindow) {
  sktest::EnsureGtk();
  auto* inner = Gtk::manage(new Gtk::Fixed());
  CWnd pane;
  pane.Attach(inner);
  CButton ok;
  // The parent has no window yet, so the button can't become a window's default at this point.
  // That has to happen later, once the parent is put into the host below.
  ok.Create("OK", BS_DEFPUSHBUTTON | kVisible, {0, 0, 79, 29}, &pane, 1);
  ControlHost host;
  ActionRecorder recorder;
  ok.SetWindowActionCallbackHandler(&recorder);
  host.fixed.put(*inner, 0, 0);
  inner->show();
  host.Show();
  sktest::PressKey(*host.window, GDK_KEY_Return);
  EXPECT_EQ(recorder.reports.size(), 1u);
}

// The group box gets a handler while the push button has none at first, so the empty list after
// the first click shows that the click was not reported through its neighbour's handler.
TEST(ButtonTest, ClicksReportOnlyWithAHandler) {
  ControlHost host;
  ActionRecorder recorder;
  CButton button, box;
  button.Create("Go", BS_PUSHBUTTON | kVisible, {0, 0, 49, 19}, &host.wnd, 7);
  box.Create("Group", BS_GROUPBOX | kVisible, {0, 30, 199, 99}, &host.wnd, 8);
  box.SetWindowActionCallbackHandler(&recorder);
  auto* native = dynamic_cast<Gtk::Button*>(button.GetNativeObject().AsWidget());
  native->clicked();
  EXPECT_TRUE(recorder.reports.empty());
  button.SetWindowActionCallbackHandler(&recorder);
  native->clicked();
  // PerformClick must report just as a click on the widget does, which gives two equal entries.
  button.PerformClick();
  EXPECT_EQ(recorder.reports, (std::vector<std::pair<uint32_t, int>>{{7, WA_CLICKED}, {7, WA_CLICKED}}));
  button.ClearWindowActionCallbackHandler();
  // With the handler cleared the widget still takes the click, but the count stays at 2.
  native->clicked();
  EXPECT_EQ(recorder.reports.size(), 2u);
}

TEST(ButtonTest, CheckStatesAndMixedState) {
  ControlHost host;
  ActionRecorder recorder;
  CButton check;
  check.Create("Option", BS_AUTOCHECKBOX | kVisible, {0, 0, 99, 19}, &host.wnd, 3);
  check.SetWindowActionCallbackHandler(&recorder);
  auto* native = dynamic_cast<Gtk::CheckButton*>(check.GetNativeObject().AsWidget());
  // The rows run in order on one check box, and the mixed state leaves the native active flag as
  // it was. So 2 set after 1 reads active, while 2 set after 5 reads inactive. Values other than 1
  // and 2, such as 5 and -1, count as unchecked.
  struct Row {
    int set, read;
    bool active, inconsistent;
  } rows[] = {{1, 1, true, false}, {2, 2, true, true}, {5, 0, false, false}, {2, 2, false, true},
              {0, 0, false, false}, {-1, 0, false, false}};
  for (const Row& row : rows) {
    check.SetCheck(row.set);
    EXPECT_EQ(check.GetCheck(), row.read) << row.set;
    EXPECT_EQ(native->get_active(), row.active) << row.set;
    EXPECT_EQ(native->get_inconsistent(), row.inconsistent) << row.set;
  }
  EXPECT_TRUE(recorder.reports.empty()) << "the program's own changes report nothing";
  // A click on a mixed box settles it.
  check.SetCheck(BST_INDETERMINATE);
  native->clicked();
  // Which of the two plain states the click ends in is left open; it only has to leave the mixed
  // one, with a single report.
  EXPECT_NE(check.GetCheck(), BST_INDETERMINATE);
  EXPECT_EQ(recorder.reports.size(), 1u);
}

TEST(ButtonTest, RadiosOnOneParentWithOneHandlerFormAGroup) {
  ControlHost host;
  ActionRecorder recorder, other;
  CButton a, b, c;
  a.Create("A", BS_RADIOBUTTON | kVisible, {0, 0, 49, 19}, &host.wnd, 11);
  b.Create("B", BS_RADIOBUTTON | kVisible, {0, 20, 49, 39}, &host.wnd, 12);
  c.Create("C", BS_RADIOBUTTON | kVisible, {0, 40, 49, 59}, &host.wnd, 13);
  // A GTK radio button that is alone in its group starts out active, but these must read unchecked
  // until something sets them.
  EXPECT_EQ(a.GetCheck(), 0);
  EXPECT_EQ(b.GetCheck(), 0);
  a.SetWindowActionCallbackHandler(&recorder);
  b.SetWindowActionCallbackHandler(&recorder);
  // All three share a parent, so the handler alone separates c from the group of a and b.
  c.SetWindowActionCallbackHandler(&other);
  // Checked before the clicks below, so that a wrongly shared group would show up as c losing its
  // mark.
  c.SetCheck(1);
  auto click = [](CButton& button) { dynamic_cast<Gtk::Button*>(button.GetNativeObject().AsWidget())->clicked(); };
  click(a);
  EXPECT_EQ(a.GetCheck(), 1);
  click(b);
  EXPECT_EQ(a.GetCheck(), 0);
  EXPECT_EQ(b.GetCheck(), 1);
  EXPECT_EQ(c.GetCheck(), 1) << "another handler, another group";
  EXPECT_EQ(recorder.reports, (std::vector<std::pair<uint32_t, int>>{{11, WA_CLICKED}, {12, WA_CLICKED}}));
  // Unchecking the selected radio must leave the whole group without a selection, which GTK radio
  // groups don't offer by themselves. As a change made by the program it adds no report, so the
  // count stays at 2.
  b.SetCheck(0);
  EXPECT_EQ(a.GetCheck(), 0);
  EXPECT_EQ(b.GetCheck(), 0);
  EXPECT_EQ(recorder.reports.size(), 2u);
}

TEST(ButtonTest, StyleBitsHideAndDisable) {
  ControlHost host;
  // Visibility comes from a style bit that must be present and enabling from one that must be
  // absent: a bare push button style is hidden but enabled. A hidden control is still placed in
  // its parent.
  struct Row {
    uint32_t style;
    bool visible, enabled;
  } rows[] = {{BS_PUSHBUTTON | kVisible, true, true},
              {BS_PUSHBUTTON, false, true},
              {BS_AUTOCHECKBOX | kVisible | kControlStyleDisabled, true, false},
              {BS_GROUPBOX | kControlStyleDisabled, false, false}};
  for (const Row& row : rows) {
    CButton button;
    button.Create("X", row.style, {0, 0, 49, 19}, &host.wnd, 1);
    Gtk::Widget* widget = button.GetNativeObject().AsWidget();
    EXPECT_EQ(widget->get_parent(), &host.fixed);
    EXPECT_EQ(button.IsWindowVisible(), row.visible) << std::hex << row.style;
    EXPECT_EQ(widget->get_sensitive(), row.enabled) << std::hex << row.style;
  }
  host.window->show_all();
  CButton hidden;
  hidden.Create("X", BS_PUSHBUTTON, {0, 0, 49, 19}, &host.wnd, 1);
  // Repeated now that the hidden button exists, since the call above ran before it was created and
  // proves nothing about it.
  host.window->show_all();
  EXPECT_FALSE(hidden.IsWindowVisible()) << "a window's show_all leaves a hidden control hidden";
}

TEST(ButtonTest, TitlesAndImages) {
  ControlHost host;
  CButton empty;
  empty.Create("", BS_PUSHBUTTON | kVisible, {0, 0, 49, 19}, &host.wnd, 1);
  // Starts out non-empty to show that an empty title overwrites the string instead of leaving it
  // alone.
  std::string title = "old";
  empty.GetWindowText(title);
  EXPECT_EQ(title, "");
  CButton box;
  box.Create("Old", BS_GROUPBOX | kVisible, {0, 0, 49, 19}, &host.wnd, 0);
  // A group box is a frame and not a button, so its title takes another route through the native
  // widget and is checked separately.
  box.SetWindowText("New");
  box.GetWindowText(title);
  EXPECT_EQ(title, "New");

  std::string dir = sktest::MakeTempDir("images");
  std::string png = dir + "/dot.png";
  std::string text = dir + "/not.png";
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4);
  // The fill colour is given as RGBA, so this is opaque red.
  gdk_pixbuf_fill(pixbuf, 0xFF0000FF);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr));
  // gdk_pixbuf_new returns a reference owned by the caller, and the pixels are no longer needed
  // once the file is saved.
  g_object_unref(pixbuf);
  // The name ends in .png but the content is text, so loading has to fail on the data and not on
  // the name.
  sktest::WriteFile(text, "not an image");

  CAlphaImageButton image;
  image.Create("Image", BS_PUSHBUTTON | kVisible, {0, 0, 49, 19}, &host.wnd, 2);
  auto* native = dynamic_cast<Gtk::Button*>(image.GetNativeObject().AsWidget());
  // A file that can't be decoded and a file that doesn't exist both return 0, and the button must
  // keep its label and stay without an image. The good file comes last, so that the check for no
  // image means something.
  EXPECT_EQ(image.LoadImageFromFile(text.c_str()), 0);
  EXPECT_EQ(image.LoadImageFromFile((dir + "/missing.png").c_str()), 0);
  EXPECT_EQ(native->get_label(), "Image");
  EXPECT_EQ(native->get_image(), nullptr);
  EXPECT_EQ(image.LoadImageFromFile(png.c_str()), 1);
  EXPECT_NE(native->get_image(), nullptr);
}

}  // namespace
