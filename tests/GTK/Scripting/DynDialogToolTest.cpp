// sktool dyndialog runs a scripted dialog on a real window and prints each event:
// Escape reaches the script as a click of its Cancel button, Ctrl+W as
// close_and_save, which ends the dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

// Runs the script's dialog class with the tool, waits for its window (titled
// `title`) and focuses it, then runs the walk's own commands ($w is the window)
// and waits for the tool to end.
sktest::RunResult WalkScriptedDialog(const std::string& fixture, const std::string& className, const std::string& title,
                                     const std::string& steps) {
  const std::string walk =
      "\"$0\" dyndialog --script \"$1\" --class " + className + " & "
      // Only a viewable window takes the focus: found earlier, the focus and the
      // Escape went nowhere.
      "w=$(timeout 60 xdotool search --sync --onlyvisible --name '^" + title + "$' | head -n 1); "
      "for i in 1 2 3 4 5 6 7 8 9 10; do timeout 5 xdotool windowfocus --sync \"$w\" && break; sleep 0.5; done; " +
      steps + "; wait";
  return sktest::Run({"timeout", "120", "sh", "-c", walk, sktest::SktoolPath(), sktest::FixturePath(fixture)});
}

TEST(DynDialogToolTest, KeysReachTheScriptAsItsEvents) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const sktest::RunResult run =
      WalkScriptedDialog("ruby/echo_dialog.skr", "EchoDialog", "Echo", "xdotool key Escape; sleep 1; xdotool key ctrl+w");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const size_t click = run.out.find("click cancel\n");
  const size_t close = run.out.find("close_and_save\n");
  ASSERT_NE(click, std::string::npos) << run.out << run.err;
  ASSERT_NE(close, std::string::npos) << run.out << run.err;
  EXPECT_LT(click, close);
  EXPECT_EQ(run.out.find("init_dialog\nresize\n"), 0u) << run.out;
  EXPECT_NE(run.out.find("destroy_dialog!\nended 1\n"), std::string::npos) << run.out;
}

// The screen's pixel where the walk read it: the green of "srgb(r,g,b)", −1 without one.
int ReadGreen(const std::string& out, const std::string& tag) {
  const size_t at = out.find(tag + " ");
  const size_t rgb = at == std::string::npos ? at : out.find("srgb(", at);
  int r = -1, g = -1, b = -1;
  if (rgb == std::string::npos || std::sscanf(out.c_str() + rgb, "srgb(%d,%d,%d)", &r, &g, &b) != 3) return -1;
  return g;
}

// A script's own dialog with a scrolling pane (at 20, 20, 300 by 200 in its window;
// a button at 10, 520 in a 600-high content): the pane shows the window's colour
// behind its controls, the wheel over it brings the button into view and a click
// on the button reaches the script.
TEST(DynDialogToolTest, AScriptsScrollingPaneScrollsToItsFarButtonAndPassesTheClick) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("import");
  const sktest::RunResult run = WalkScriptedDialog(
      "ruby/scrolling_pane_dialog.skr", "ScrollingPaneDialog", "Scrolling Pane",
      "sleep 1; eval $(xdotool getwindowgeometry --shell \"$w\"); "
      // Beside the label inside the pane, and the window outside it.
      "printf 'pane '; import -window root -crop 1x1+$((X + 261))+$((Y + 41)) txt:- | tail -n 1; "
      "printf 'window '; import -window root -crop 1x1+$((X + 8))+$((Y + 8)) txt:- | tail -n 1; "
      "xdotool mousemove $((X + 170)) $((Y + 120)) sleep 0.3 click --repeat 25 --delay 30 5; sleep 1; "
      // Scrolled to the end (402 of 600), the button's middle is 150 down the window.
      "xdotool mousemove $((X + 70)) $((Y + 152)) sleep 0.3 click 1; sleep 1; xdotool key ctrl+w");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const int pane = ReadGreen(run.out, "pane"), window = ReadGreen(run.out, "window");
  EXPECT_NE(pane, -1) << run.out;
  EXPECT_EQ(pane, window) << run.out;
  EXPECT_NE(run.out.find("click far_button\n"), std::string::npos) << run.out << run.err;
  EXPECT_NE(run.out.find("ended 1\n"), std::string::npos) << run.out;
}

}  // namespace
