// The window skinning: which style class each kind of widget gets, and that the
// theme's CSS carries the colours of those classes.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/calendar.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/SKControlCreation.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemeSkinning.h"

namespace {

// Joins the widget's skin classes with commas and gives "-" when there are none. Comparing with a
// single name therefore also proves that no second class was added: a widget with classes a and b
// would give "a,b".
std::string Classes(Gtk::Widget& widget) {
  std::string out;
  for (const std::string& name : SKSkinClassesOf(widget)) out += (out.empty() ? "" : ",") + name;
  return out.empty() ? "-" : out;
}

TEST(SkinningFlags, TextFieldTreatmentByFlags) {
  using S = SKTextFieldSkin;
  // Each row holds one combination of the five flags, in the order in which they are passed to
  // SKTextFieldSkinForFlags. Neighbouring rows differ by little on purpose: bordered, drawing and
  // selectable gives kPanel, the same without drawing gives kPanelDrawsBackground, and without
  // selectable as well it falls to kUnchanged.
  struct Case {
    bool bezeled, bordered, editable, draws, selectable;
    S expected;
  };
  const Case cases[] = {
      {false, false, false, false, false, S::kLabel},
      {false, false, false, false, true, S::kLabel},  // a selectable label is still a label
      {false, true, false, true, false, S::kTextView},
      {false, true, true, true, true, S::kTextView},
      {false, true, false, true, true, S::kPanel},
      {false, true, false, false, true, S::kPanelDrawsBackground},
      {true, false, true, false, true, S::kUnchanged},  // bezeled, editable, not bordered
      {true, true, true, true, true, S::kUnchanged},
      {false, false, true, true, true, S::kUnchanged},
      {false, true, true, false, true, S::kUnchanged},
      {false, true, false, false, false, S::kUnchanged},
  };
  // The five flags are printed as digits on failure, so 01011 is the bordered, drawing, selectable
  // row.
  for (const Case& c : cases)
    EXPECT_EQ(SKTextFieldSkinForFlags(c.bezeled, c.bordered, c.editable, c.draws, c.selectable), c.expected)
        << c.bezeled << c.bordered << c.editable << c.draws << c.selectable;
}

struct Skinning : sktest::GtkReady, ::testing::Test {
  // gtest builds a new fixture for each test, so the registration call runs before every test
  // body, and each test starts with an empty box in an unskinned window.
  Skinning() {
    SKThemeRegisterAtStartup(true);
    window.add(content);
  }
  Gtk::Window window;
  Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
};

TEST_F(Skinning, ControlsGetTheClassOfTheirKind) {
  Gtk::Label label("Name:");
  Gtk::CheckButton check("Check");
  Gtk::RadioButton radio("Radio");
  Gtk::Button push("Push");
  SKTextField themed;
  Gtk::Calendar calendar;
  Gtk::ScrolledWindow scroll;
  // The viewport is made by hand because a scrolled window would otherwise wrap the label in a
  // viewport of its own, which the test could not name. With null adjustments GTK creates them
  // itself.
  Gtk::Viewport viewport{Glib::RefPtr<Gtk::Adjustment>(), Glib::RefPtr<Gtk::Adjustment>()};
  Gtk::Label inside("Inside");
  viewport.add(inside);
  scroll.add(viewport);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&label, &check, &radio, &push, &themed, &calendar, &scroll})
    content.pack_start(*w);
  // The whole tree has to be packed before this call, because this one walk from the window down
  // sets all the classes checked below.
  SKTheme::skinWindow(window);
  EXPECT_EQ(Classes(window), "sk-skin-window");
  EXPECT_EQ(Classes(label), "sk-skin-label");
  EXPECT_EQ(Classes(check), "sk-skin-checkbox");
  EXPECT_EQ(Classes(radio), "sk-skin-checkbox");
  // Gtk::Button("Push") holds a Gtk::Label as its child. A walk that went into buttons would give
  // that label sk-skin-label.
  EXPECT_EQ(Classes(push), "-");
  // The push button's own label is left alone too.
  ASSERT_NE(push.get_child(), nullptr);
  EXPECT_EQ(Classes(*push.get_child()), "-");
  EXPECT_EQ(Classes(themed), "sk-skin-sktextfield");
  EXPECT_EQ(Classes(calendar), "sk-skin-datepicker");
  EXPECT_EQ(Classes(scroll), "sk-skin-scroll");
  // The shadow type of a new scrolled window is SHADOW_NONE, so SHADOW_IN shows that skinning sets
  // a widget property as well as a class.
  EXPECT_EQ(scroll.get_shadow_type(), Gtk::SHADOW_IN);
  EXPECT_EQ(Classes(viewport), "sk-skin-clip");
  EXPECT_EQ(Classes(inside), "sk-skin-label");  // any other document view is walked
  // A null view has to be accepted; the check is simply that the call returns.
  SKTheme::skinSubviews(nullptr);
}

TEST_F(Skinning, HudPanelKeepsItsBackgroundButItsControlsAreSkinned) {
  // The class has to be on the window before skinWindow runs, since it decides whether the window
  // itself gets sk-skin-window.
  window.get_style_context()->add_class(kHUDControlClass);
  Gtk::CheckButton check("Check");
  Gtk::Label label("Label");
  content.pack_start(check);
  content.pack_start(label);
  SKTheme::skinWindow(window);
  EXPECT_EQ(Classes(window), "-");
  EXPECT_EQ(Classes(check), "sk-skin-checkbox");
  EXPECT_EQ(Classes(label), "sk-skin-label");
}

TEST_F(Skinning, ThemeCssColoursTheSkinClasses) {
  SKTheme* theme = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey);
  ASSERT_NE(theme, nullptr);
  const std::string css = theme->BuildCSS();
  // The rules are looked up as exact substrings, so spacing, selector order and the three decimals
  // of the alpha value all count. A change in how BuildCSS formats a colour fails here even if GTK
  // would read it the same way.
  for (const char* rule : {".sk-skin-window, .sk-skin-clip { background-color: rgba(199,199,199,1.000); }",
                           "label.sk-skin-label, checkbutton.sk-skin-checkbox label",
                           "entry.sk-skin-panel-field { color: rgba(26,26,26,1.000); background-color: rgba(43,43,43,1.000); }",
                           "treeview.sk-skin-table"})
    EXPECT_NE(css.find(rule), std::string::npos) << rule << "\n" << css;
  // The CSS loads.
  auto provider = Gtk::CssProvider::create();
  // load_from_data throws on a CSS parsing error, so this catches bad syntax that the substring
  // search would miss.
  EXPECT_NO_THROW(provider->load_from_data(css));
}

}  // namespace
