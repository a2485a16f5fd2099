// A scripted dialog's scrolling pane walked with the real pointer in each theme,
// the dialog run as `sktool dyndialog --script` runs it: the pane's document is the
// scrolled container in the window's colour, with the controls at their places; a
// click gives the field the keyboard, the wheel scrolls down to the button far
// below, and a click on that button reaches the script.
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Source_GTK/Framework/SKControlCreation.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Scripting/DynDialog.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ScriptedDialogTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

[[maybe_unused]] const testing::Environment* const kBridge = testing::AddGlobalTestEnvironment(new sktest::DialogBridgeEnvironment);

struct Look {
  bool light;
  int windowGrey;  // "WindowBackground" as the screen shows it
};
void PrintTo(const Look& look, std::ostream* out) { *out << (look.light ? "light" : "dark"); }

class ScrollingPaneWalkTest : public testing::TestWithParam<Look>, public sktest::GtkReady {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("xdotool");
    SKThemeRegisterAtStartup(GetParam().light);
    SKGradientThemeRegisterAtStartup(GetParam().light);
    ASSERT_TRUE(SKThemeApplyStoredLook(GetParam().light));
  }
  void TearDown() override { SKThemeRegistry::Clear(); }

  Gtk::Widget* Widget(DynDialog& dialog, const std::string& name) {
    CWnd* control = dialog.ControlFor(Id(dialog, name));
    return control ? control->GetNativeObject().AsWidget() : nullptr;
  }
  long Id(DynDialog& dialog, const std::string& name) {
    return std::atol(dialog.Context().Eval("dlg.controls[:" + name + "].id.to_s").c_str());
  }
};

TEST_P(ScrollingPaneWalkTest, ThePaneScrollsItsPlacedControlsOverTheWindowsColour) {
  DynDialog dialog;
  std::vector<std::pair<long, std::string>> events;
  dialog.eventObserver = [&](uint64_t id, const std::string& event, long) { events.emplace_back(long(id), event); };
  dialog.Context().Eval(sktest::ReadFile(sktest::FixturePath("ruby/scrolling_pane_dialog.skr")));
  dialog.CreateRubyDialog("ScrollingPaneDialog", nullptr);
  const long farId = Id(dialog, "far_button");

  bool walked = false;
  sigc::connection walk = Glib::signal_timeout().connect(
      [&] {
        Gtk::Widget* field = Widget(dialog, "name_edit");
        Gtk::Widget* far = Widget(dialog, "far_button");
        if (!dialog.IsInitialised() || !field || !field->get_mapped()) return true;
        walked = true;
        sktest::PumpEvents(300);
        auto* pane = dynamic_cast<CScrollableChildDialog*>(dialog.ControlFor(Id(dialog, "pane")));
        auto* scroller = pane ? dynamic_cast<Gtk::ScrolledWindow*>(pane->GetNativeObject().AsWidget()) : nullptr;
        Gtk::Widget* view = pane ? pane->GetDocumentView() : nullptr;
        auto* document = dynamic_cast<ArchiveScrolledContainer*>(view);
        EXPECT_NE(scroller, nullptr);
        EXPECT_NE(document, nullptr) << "the pane's document view is no scrolled container";
        if (!scroller || !view || !far) return false;

        // The container in the window's colour holds the controls where the script put them.
        const SKColor* window = SKTheme::ColorFor("WindowBackground");
        EXPECT_NE(window, nullptr);
        if (window && document) {
          EXPECT_EQ(document->backgroundColor().green, window->green);
        }
        EXPECT_TRUE(IsProUI(SKNativeObject(view)));
        EXPECT_EQ(scroller->get_shadow_type(), Gtk::SHADOW_IN);
        EXPECT_TRUE(scroller->get_style_context()->has_class(kHUDControlClass));
        EXPECT_EQ(far->get_parent(), document ? document->positionedChildren() : nullptr);
        RECT rect{};
        dialog.ControlFor(farId)->GetWindowRect(&rect);
        EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{10, 520, 129, 547}));
        // On screen: the window's colour beside the label, inside the pane.
        Gtk::Widget& label = *Widget(dialog, "top_label");
        int beside = -1;
        EXPECT_TRUE(sktest::PumpUntil([&] { return (beside = sktest::ShownGreen(*view, 240, 20)) == GetParam().windowGrey; }, 10))
            << beside;
        EXPECT_EQ(sktest::ShownGreen(label, label.get_allocated_width() + 20, 5), GetParam().windowGrey);

        // A click gives the field the keyboard.
        EXPECT_TRUE(sktest::ClickAt(*field, 20, 12));
        EXPECT_TRUE(sktest::PumpUntil([&] { return field->is_focus(); }, 10));

        auto adjustment = scroller->get_vadjustment();
        // Tab and Shift+Tab move the keyboard between the pane's controls and leave
        // the scrolling to the user, as the plain pane does.
        sktest::Xdotool({"key", "Tab"}, 300);
        EXPECT_TRUE(sktest::PumpUntil([&] { return far->is_focus(); }, 10));
        sktest::Xdotool({"key", "shift+Tab"}, 300);
        EXPECT_TRUE(sktest::PumpUntil([&] { return field->is_focus(); }, 10));
        EXPECT_EQ(adjustment->get_value(), 0);
        // The wheel over the pane scrolls down to the far button.
        EXPECT_GE(adjustment->get_upper(), 600);
        EXPECT_TRUE(sktest::MovePointerTo(*view, 150, 100));
        sktest::Xdotool({"click", "--repeat", "25", "--delay", "30", "5"}, 300);
        EXPECT_TRUE(sktest::PumpUntil([&] { return adjustment->get_value() + adjustment->get_page_size() >= 600; }, 10))
            << adjustment->get_value();
        int fy = 0, fx = 0;
        far->translate_coordinates(*scroller, 0, 0, fx, fy);
        EXPECT_GT(fy, 0);
        EXPECT_LT(fy + 28, scroller->get_allocated_height());
        // Below the first page the container still shows the window's colour.
        EXPECT_EQ(sktest::ShownGreen(*far, far->get_allocated_width() + 30, 10), GetParam().windowGrey);

        // A click on it reaches the script under its own id.
        events.clear();
        EXPECT_TRUE(sktest::ClickAt(*far, 40, 14));
        EXPECT_TRUE(sktest::PumpUntil(
            [&] { return std::count(events.begin(), events.end(), std::make_pair(farId, std::string("click"))) == 1; },
            10));
        // What shows behind the controls is the container's own fill.
        if (document) {
          document->setBackgroundShade(1.0);
          int shown = -1;
          EXPECT_TRUE(sktest::PumpUntil([&] { return (shown = sktest::ShownGreen(*far, far->get_allocated_width() + 30, 10)) == 255; }, 10))
              << shown;
        }
        return false;
      },
      100);
  sigc::connection end = Glib::signal_timeout().connect(
      [&] {
        if (!walked || walk.connected()) return true;
        dialog.Context().Eval("dlg.end_dialog(1)");
        return false;
      },
      100);
  const long okId = Id(dialog, "ok");
  EXPECT_EQ(dialog.RunModal(), 1);
  walk.disconnect();
  end.disconnect();
  EXPECT_TRUE(walked);
  // The script removed every control as the dialog closed, the pane's and those after it.
  for (long id : {farId, okId}) EXPECT_EQ(dialog.ControlFor(id), nullptr) << id;
}

INSTANTIATE_TEST_SUITE_P(Looks, ScrollingPaneWalkTest, testing::Values(Look{true, 199}, Look{false, 43}),
                         [](const testing::TestParamInfo<Look>& info) { return info.param.light ? "Light" : "Dark"; });

}  // namespace
