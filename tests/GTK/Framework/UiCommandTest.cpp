/*
 * Runs the sktool program's ui commands as child processes and compares exit code, standard output
 * and standard error with fixed text. Table-driven tests append each row's arguments to a common
 * command. Tests that need real keys or the clipboard go through sh -c, where the argument after
 * the script becomes $0, the tool's path, and the shell hands back the tool's exit status.
 * Preferences and pick lists outlive one process, so some tests read them back with a second run.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

// The answers are the same sorted or not: with --sorted, c ends at row 1 but its answer is still
// 2, the count of rows before it was added.
TEST(UiCommandTest, ListBoxPrintsAnswersThenRows) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {{{"--sorted", "--add", "b,d,c"}, "0\n1\n2\nb\nc\nd\n"}, {{"--add", "b,d,c"}, "0\n1\n2\nb\nd\nc\n"}};
  for (const Row& row : rows) {
    std::vector<std::string> argv = {sktest::SktoolPath(), "ui", "listbox"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    sktest::RunResult result = sktest::Run(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, row.out);
  }
}

TEST(UiCommandTest, ReturnPressesTheDefaultButtonOfTheCodeBuiltDialog) {
  // The loop gives up after 40 rounds of half a second. The kill before wait then stops a dialog
  // that ignored the keys, so wait cannot hang and the nonzero status fails the test. For a dialog
  // that has already ended, kill does nothing and wait returns its own status.
  sktest::RunResult result = sktest::Run(
      {"sh", "-c",
       // The window is searched once it is viewable (focus cannot go to an unmapped one),
       // and Return is pressed until the dialog ends: under load the first key can
       // arrive before GTK has taken the focus. Every wait is bounded.
       "\"$0\" ui controls & pid=$!; "
       "timeout 60 xdotool search --sync --onlyvisible --name '^Controls$' windowfocus --sync; "
       "for i in $(seq 40); do kill -0 $pid 2>/dev/null || break; xdotool key Return; sleep 0.5; done; "
       "kill $pid 2>/dev/null; wait $pid",
       sktest::SktoolPath()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "id=1 code=0\n");
}

// The until loop holds the tool back until the clipboard can be read. The status is saved in rc
// before xclip is killed, otherwise the script would return the status of kill. The pasted newline
// comes out as a space.
TEST(UiCommandTest, OneLineFieldPastesTheXClipboardOnOneLine) {
  // xclip serves the clipboard in the foreground until it is stopped.
  sktest::RunResult result = sktest::Run(
      {"sh", "-c",
       "printf 'a\\nb' | xclip -quiet -selection clipboard >/dev/null 2>&1 & x=$!; "
       "until xclip -o -selection clipboard >/dev/null 2>&1; do :; done; "
       "\"$0\" ui oneline --paste; rc=$?; kill $x; exit $rc",
       sktest::SktoolPath()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "a b\n");
}

// Each refused character is dropped and beeps once: a/b:c leaves abc and two beeps.
TEST(UiCommandTest, RenameFieldRefusesSlashAndColon) {
  sktest::RunResult result = sktest::Run({sktest::SktoolPath(), "ui", "rename", "--type", "a/b:c"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "abc\nbeeps=2\n");
}

// An end of -1 means the end of the text. Positions count UTF-16 units, so the four-byte character
// in the second row takes two: the text is 2 + 3 = 5 long, the selection 2,-1 reads back as 2 5,
// and range 0,3 covers that character and a. The literal is split before abc because those letters
// would continue the hex escape.
TEST(UiCommandTest, EditSelectsAndReadsRanges) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"--text", "abcdef", "--sel", "1,3", "--range", "4,-1"}, "1 3\nef\n"},
      {{"--text", "\xF0\x9F\x93\xB7" "abc", "--sel", "2,-1", "--range", "0,3"}, "2 5\n\xF0\x9F\x93\xB7" "a\n"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {sktest::SktoolPath(), "ui", "edit"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    sktest::RunResult result = sktest::Run(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, row.out);
  }
  EXPECT_EQ(sktest::Run({sktest::SktoolPath(), "ui", "edit", "--text", "a", "--sel", "x"}).exitCode, 2);
}

// Real keys through the X server, as the user types them.
TEST(UiCommandTest, FocusEditReplacesATypedCodeLive) {
  const std::string codes = sktest::TempRoot() + "/codes.txt";
  // Each line is a code, a tab and its replacement. The keys typed are \ny\, and the closing
  // backslash completes the code; both backslashes vanish with it.
  sktest::WriteFile(codes, "ny\tNew York\n");
  sktest::RunResult result = sktest::Run(
      {"sh", "-c",
       "\"$0\" ui focusedit --codes \"$1\" & pid=$!; "
       "timeout 60 xdotool search --sync --onlyvisible --name '^Focus Edit$' windowfocus --sync type --delay 40 '\\ny\\'; "
       "xdotool key Escape; wait $pid",
       sktest::SktoolPath(), codes});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "New York|8\n");
}

TEST(UiCommandTest, FilterStripClickStoredAsDefaultReachesThePreferences) {
  // Digit n of shown is class n, so clicking 3 with all classes on clears the fourth digit. The
  // stored value has ten digits, one more than the nine shown.
  sktest::RunResult result = sktest::Run({sktest::SktoolPath(), "ui", "filterstrip", "--click", "3", "--set-default"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "shown=111011111 active=1 posts=1\n");
  result = sktest::Run({sktest::SktoolPath(), "prefs", "get", "ColorClassDefaults"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("value: 1110111111\n"), std::string::npos) << result.out;
  // A later start takes the stored default; Alt-click then leaves one class.
  result = sktest::Run({sktest::SktoolPath(), "ui", "filterstrip", "--click", "5", "--alt"});
  EXPECT_EQ(result.out, "shown=000001000 active=1 posts=1\n") << result.err;
  result = sktest::Run({sktest::SktoolPath(), "ui", "filterstrip", "--click", "9"});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("colour class 0-8"), std::string::npos) << result.err;
  // Removes the stored default so that later runs do not start from it. The checks since the store
  // are EXPECTs, so this line is reached even if one fails.
  sktest::Run({sktest::SktoolPath(), "prefs", "delete", "ColorClassDefaults", "--flush"});
}

TEST(UiCommandTest, SkinPrintsTheClassOfEachWidgetOfAUiFile) {
  sktest::RunResult result =
      sktest::Run({sktest::SktoolPath(), "ui", "skin", "--dark", sktest::FixturePath("ui/SkinSample.ui"), "--print"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Each line is indented by depth and gives type, name and style class, with - for none. The
  // closing newline keeps a longer class name from matching.
  struct Row {
    const char* line;
  } rows[] = {
      {"GtkWindow window sk-skin-window\n"},
      {"  GtkBox content -\n"},
      {"    GtkLabel plainLabel sk-skin-label\n"},
      {"    GtkEntry editableField sk-skin-textview-field\n"},
      {"    GtkEntry readOnlyField sk-skin-panel-field\n"},
      {"    GtkEntry bezeledUnborderedField -\n"},
      {"    GtkCheckButton checkBox sk-skin-checkbox\n"},
      {"    GtkButton pushButton -\n"},
      {"    GtkComboBoxText comboBox sk-skin-combo\n"},
      {"    GtkFrame box sk-skin-box\n"},
      {"    GtkScrolledWindow oneColumnScroll sk-skin-scroll\n"},
      {"      GtkTreeView oneColumnTable sk-skin-table\n"},
      {"    GtkScrolledWindow twoColumnScroll sk-skin-scroll\n"},
      {"      GtkTreeView twoColumnTable -\n"},
      {"      GtkTextView textView sk-skin-textview\n"},
  };
  for (const Row& row : rows) EXPECT_NE(result.out.find(row.line), std::string::npos) << row.line << result.out;
  result = sktest::Run({sktest::SktoolPath(), "ui", "skin", "/nonexistent.ui"});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("cannot read"), std::string::npos) << result.err;
}

// The harness's IPTC window has the program's pick-list editor behind the fields'
// pop-ups: City's "Edit Cities..." opens it, a city typed with the real keys, Return
// adds it and Return again is OK, and the stored list holds it.
TEST(UiCommandTest, IPTCWindowOpensThePickListEditorFromAFieldsPopup) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string dir = sktest::MakeTempDir("iptc window");
  // The file is two datasets of 7 and 9 bytes. The length 16 is passed explicitly because the zero
  // bytes would otherwise end the string early.
  const std::string ipt = dir + "/bern.ipt", exported = dir + "/cities.txt";
  // Record version, then City (2:90) "Bern".
  sktest::WriteFile(ipt, std::string("\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x5a\x00\x04" "Bern", 16));
  sktest::RunResult result = sktest::Run(
      {"sh", "-c",
       "timeout 120 \"$0\" ui iptc-window --popup '1:Edit Cities...' --press ok \"$1\" & pid=$!; "
       "w=$(timeout 60 xdotool search --sync --onlyvisible --name '^Edit IPTC Lists$' | head -n 1); "
       "if [ -n \"$w\" ]; then timeout 20 xdotool windowfocus --sync \"$w\" type --delay 40 Vaduz; "
       "timeout 20 xdotool key Return; timeout 20 xdotool key Return; else echo 'no pick-list editor' >&2; fi; "
       "wait $pid",
       sktest::SktoolPath(), ipt});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("changed: no\n"), std::string::npos) << result.out;
  // A new process exports the list, which shows that the city was stored and not just held by the
  // window.
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "picklist", "export", "CAT_CITIES", exported}).exitCode, 0);
  const std::string cities = sktest::ReadFile(exported);
  EXPECT_NE(cities.find("Vaduz"), std::string::npos) << cities;
}

TEST(UiCommandTest, WithoutADisplayItSaysSo) {
  // Both variables are removed so that GTK can fall back on neither X11 nor Wayland.
  sktest::RunResult result = sktest::Run({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", sktest::SktoolPath(), "ui", "listbox"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("needs a display"), std::string::npos) << result.err;
}

}  // namespace
