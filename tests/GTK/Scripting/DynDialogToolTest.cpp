// sktool dyndialog runs a scripted dialog on a real window and prints each event:
// Escape reaches the script as a click of its Cancel button, Ctrl+W as
// close_and_save, which ends the dialog.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

TEST(DynDialogToolTest, KeysReachTheScriptAsItsEvents) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string script = sktest::FixturePath("ruby/echo_dialog.skr");
  const std::string walk =
      "\"$0\" dyndialog --script \"$1\" --class EchoDialog & "
      // Only a viewable window takes the focus: found earlier, the focus and the
      // Escape went nowhere.
      "w=$(timeout 60 xdotool search --sync --onlyvisible --name '^Echo$' | head -n 1); "
      "for i in 1 2 3 4 5 6 7 8 9 10; do timeout 5 xdotool windowfocus --sync \"$w\" && break; sleep 0.5; done; "
      "xdotool key Escape; "
      "sleep 1; xdotool key ctrl+w; wait";
  const sktest::RunResult run = sktest::Run({"timeout", "120", "sh", "-c", walk, sktest::SktoolPath(), script});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const size_t click = run.out.find("click cancel\n");
  const size_t close = run.out.find("close_and_save\n");
  ASSERT_NE(click, std::string::npos) << run.out << run.err;
  ASSERT_NE(close, std::string::npos) << run.out << run.err;
  EXPECT_LT(click, close);
  EXPECT_EQ(run.out.find("init_dialog\nresize\n"), 0u) << run.out;
  EXPECT_NE(run.out.find("destroy_dialog!\nended 1\n"), std::string::npos) << run.out;
}

}  // namespace
