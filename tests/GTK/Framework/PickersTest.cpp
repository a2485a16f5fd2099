// The choosers' side of the navigation agent protocol, against a stand-in agent
// started as a real child process: the argument vectors it receives, how its
// answer lines are read, and the in-process panels with the preference off.
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/Pickers.h"
#include "SettingsStoreSupport.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "TestSupport.h"

using Strings = std::vector<std::string>;

namespace {

struct PickersTest : sktest::GtkReady, ::testing::Test, protected sktest::OwnSettings {
  void SetUp() override {
    folder = sktest::MakeTempDir("stub");
    argsLog = folder + "/args";
    answerFile = folder + "/answer";
    setenv("SK_STUB_ARGS_LOG", argsLog.c_str(), 1);
    setenv("SK_STUB_ANSWER", answerFile.c_str(), 1);
    // A cancel is the starting answer, so a test that looks at nothing but the arguments needs no
    // script of its own.
    Answer("CANCEL\n");
    Pickers::SetAgentPath(sktest::BesideTest("sk_navigation_agent_stub"));
  }
  // The agent path is set through a static call and would outlive the fixture, so it is reset
  // here.
  void TearDown() override { Pickers::SetAgentPath(""); }

  void Answer(const std::string& text) { sktest::WriteFile(answerFile, text); }
  // The arguments the stand-in received, in order.
  Strings ReceivedArguments() {
    const std::string log = sktest::ReadFile(argsLog);
    Strings out;
    size_t start = 0;
    // Each argument ends with a NUL in the log, since an argument may hold a line break but never
    // a NUL. "-chDir\0-pr:T\0" gives two entries; a tail without its closing NUL is dropped.
    for (size_t zero; (zero = log.find('\0', start)) != std::string::npos; start = zero + 1)
      out.push_back(log.substr(start, zero - start));
    return out;
  }
  // The paths a worker reads from the scripted answer; false when nothing was chosen.
  bool WorkerReads(const std::string& answer, Strings& paths) {
    Answer(answer);
    // Built directly rather than through Pickers, so the paths are seen before any chooser reworks
    // them.
    SKNavigationAgentWorker worker({"-chList"}, sktest::BesideTest("sk_navigation_agent_stub"));
    // DoWork is expected to return true for a cancel or an error as well; whether something was
    // chosen is told by GetChosenPaths alone.
    EXPECT_TRUE(worker.DoWork());
    EXPECT_TRUE(worker.IsDone());
    return worker.GetChosenPaths(paths);
  }

  std::string folder, argsLog, answerFile;
};

}  // namespace

TEST_F(PickersTest, ArgumentVectorsOneSwitchPerArgumentInOrder) {
  // This folder has to exist: a start folder that is missing costs the call its -dp: switch, as
  // the "missing start folder" row shows.
  const std::string dir = sktest::MakeTempDir("start dir");
  // Nothing in a title may be taken apart or expanded on its way.
  const std::string tricky = "Say \"cheese\" $HOME `ls`; rm -rf x\nsecond 'line' \\ ,";
  const Strings jpgTif{"jpg", "tif"};
  // An empty type list must produce no -tp: switch at all, just as a null list does.
  const Strings none;
  // The empty middle piece must keep its comma, giving "jpg,,tif" and not "jpg,tif".
  const Strings emptyPieces{"jpg", "", "tif"};
  std::string path;
  Strings paths;
  struct Case {
    const char* name;
    // Held as a function so that the chooser runs inside the loop, after the previous row's log
    // has been removed.
    std::function<void()> call;
    // An empty title, folder or name leaves its switch out entirely. saveFile takes no flag for
    // -anf and sends it in both of its rows.
    Strings expected;
  } cases[] = {
      {"folder", [&] { Pickers::chooseDirectory(path, dir, "Title", true); },
       {"-chDir", "-dp:" + dir, "-pr:Title", "-anf"}},
      {"missing start folder", [&] { Pickers::chooseDirectory(path, dir + "/gone", "", false); }, {"-chDir"}},
      {"folders", [&] { Pickers::chooseDirectories(paths, dir, "T", false); },
       {"-chDirList", "-dp:" + dir, "-pr:T"}},
      {"application", [&] { Pickers::chooseApplication(path, "Pick an application"); },
       {"-chApp", "-pr:Pick an application"}},
      {"file", [&] { Pickers::chooseFile(path, dir, tricky, &jpgTif, true); },
       {"-chFile", "-dp:" + dir, "-pr:" + tricky, "-anf", "-tp:jpg,tif"}},
      {"file starting with one type", [&] { Pickers::chooseFile(path, dir, "T", &jpgTif, false, "tif"); },
       {"-chFile", "-dp:" + dir, "-pr:T", "-tp:jpg,tif", "-de:tif"}},
      {"empty pieces stay", [&] { Pickers::chooseFile(path, "", "", &emptyPieces, false); },
       {"-chFile", "-tp:jpg,,tif"}},
      {"files without types", [&] { Pickers::chooseFiles(paths, "/no/such", "T", &none, false); },
       {"-chList", "-pr:T"}},
      {"save", [&] { Pickers::saveFile(path, dir, "name with $pace.jpg", "Save", &jpgTif); },
       {"-svFile", "-dp:" + dir, "-pr:Save", "-dn:name with $pace.jpg", "-anf", "-tp:jpg,tif"}},
      {"save bare", [&] { Pickers::saveFile(path, "", "", "", nullptr); }, {"-svFile", "-anf"}},
  };
  for (Case& c : cases) {
    // Without this, a row whose agent never ran could be compared with the arguments of the row
    // before.
    unlink(argsLog.c_str());
    c.call();
    EXPECT_EQ(ReceivedArguments(), c.expected) << c.name;
  }
}

TEST_F(PickersTest, AnswerLinesAreReadWhole) {
  // The path is 1 + 4000 + 10 = 4011 bytes long, so its answer line cannot fit a 2047-byte buffer.
  // The file need not exist, as the worker just reports the text.
  const std::string longPath = "/" + std::string(4000, 'p') + "/photo.jpg";
  // The rows fix the reading rules: a line counts when it begins with exactly "CHOSEN:", in
  // capitals; a carriage return before the line feed is dropped, while other blanks stay; the last
  // line counts even without a line feed.
  struct Case {
    const char* name;
    std::string answer;
    bool chosen;
    Strings paths;
  } cases[] = {
      {"cancel", "CANCEL\n", false, {}},
      {"error", "ERROR\n", false, {}},
      {"no output", "", false, {}},
      {"two lines", "CHOSEN:/a/one.jpg\nCHOSEN:/a/two.jpg\n", true, {"/a/one.jpg", "/a/two.jpg"}},
      {"crlf", "CHOSEN:/a/crlf.jpg\r\n", true, {"/a/crlf.jpg"}},
      {"other lines ignored", "hello\nCHOSEN:/a/x/\nchosen:/lower\n", true, {"/a/x/"}},
      {"longer than 2047 bytes", "CHOSEN:" + longPath + "\n", true, {longPath}},
      {"blanks kept", "CHOSEN:  /a/ lead and trail \t\n", true, {"  /a/ lead and trail \t"}},
      {"no final newline", "CHOSEN:/a/last", true, {"/a/last"}},
      {"utf-8", "CHOSEN:/a/Bj\xc3\xb6rk \xe2\x80\x93 1.jpg\n", true, {"/a/Bj\xc3\xb6rk \xe2\x80\x93 1.jpg"}},
  };
  for (const Case& c : cases) {
    // The old entry proves that the worker replaces the list, and empties it when nothing was
    // chosen.
    Strings paths{"stale"};
    EXPECT_EQ(WorkerReads(c.answer, paths), c.chosen) << c.name;
    EXPECT_EQ(paths, c.paths) << c.name;
  }
}

TEST_F(PickersTest, ResultsArePostProcessedPerChooser) {
  std::string path = "before";
  Answer("CHOSEN:/Users/a/Pictures\n");
  ASSERT_TRUE(Pickers::chooseDirectory(path, "", "", false));
  // chooseDirectory adds the closing slash when it is missing; the next answer already has one and
  // must not get a second.
  EXPECT_EQ(path, "/Users/a/Pictures/");
  Answer("CHOSEN:/x/\n");
  ASSERT_TRUE(Pickers::chooseDirectory(path, "", "", false));
  EXPECT_EQ(path, "/x/");

  Answer("CHOSEN:/a/one.jpg\nCHOSEN:/a/two.jpg\n");
  // The agent answered with two files, and a chooser for a single file takes the first.
  ASSERT_TRUE(Pickers::chooseFile(path, "", "", nullptr, false));
  EXPECT_EQ(path, "/a/one.jpg");
  Strings paths{"old"};
  ASSERT_TRUE(Pickers::chooseFiles(paths, "", "", nullptr, false));
  EXPECT_EQ(paths, (Strings{"/a/one.jpg", "/a/two.jpg"}));
  // Folders come back as printed.
  Answer("CHOSEN:/a\nCHOSEN:/b/\n");
  ASSERT_TRUE(Pickers::chooseDirectories(paths, "", "", false));
  EXPECT_EQ(paths, (Strings{"/a", "/b/"}));

  const std::string real = sktest::MakeTempDir("apps") + "/viewer.desktop";
  sktest::WriteFile(real, "[Desktop Entry]\n");
  const std::string link = folder + "/link.desktop";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  Answer("CHOSEN:" + link + "\n");
  ASSERT_TRUE(Pickers::chooseApplication(path, ""));
  // The link must come back as its target. The expected value is resolved too, because the
  // temporary folder may itself lie behind a link.
  EXPECT_EQ(path, ResolveAliasesAndSymlinks(real));

  Answer("CANCEL\n");
  // On a cancel the single-path choosers leave the caller's string alone, whereas the list chooser
  // below empties its list.
  path = "kept";
  EXPECT_FALSE(Pickers::chooseFile(path, "", "", nullptr, false));
  EXPECT_EQ(path, "kept");
  EXPECT_FALSE(Pickers::saveFile(path, "", "", "", nullptr));
  EXPECT_EQ(path, "kept");
  paths = {"old"};
  EXPECT_FALSE(Pickers::chooseFiles(paths, "", "", nullptr, false));
  EXPECT_TRUE(paths.empty());
}

TEST_F(PickersTest, AnAgentThatCannotStartChoosesNothing) {
  Pickers::SetAgentPath(folder + "/no-such-agent");
  std::string path = "kept";
  EXPECT_FALSE(Pickers::chooseFile(path, "", "", nullptr, false));
  EXPECT_EQ(path, "kept");

  SKNavigationAgentWorker worker({"-chDir"}, folder + "/no-such-agent");
  // A failed start is not reported by DoWork: it still returns true and the job counts as done,
  // with nothing chosen.
  EXPECT_TRUE(worker.DoWork());
  EXPECT_TRUE(worker.IsDone());
  EXPECT_FALSE(worker.GetChosenPath(path));
  // Unlike Pickers::chooseFile above, which kept the caller's string, the worker's own getter
  // clears it.
  EXPECT_EQ(path, "");
  std::string message;
  worker.GetProgressMessage(message);
  EXPECT_EQ(message, "Please interact with the Navigation Services dialog");
}

TEST_F(PickersTest, DefaultAgentLiesBesideTheProgram) {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  // readlink writes no terminating NUL, so the length has to come from its return value.
  std::string self(buffer, static_cast<size_t>(n));
  EXPECT_EQ(SKNavigationAgentWorker::DefaultAgentPath(),
            self.substr(0, self.rfind('/') + 1) + kNavigationAgentName);
}

TEST_F(PickersTest, InProcessPanelsWithThePreferenceOff) {
  ASSERT_TRUE(CPreferences::GetPreferences()->SetBool("RunNavServicesDialogsInSeparateProcess", false));
  const std::string dir = sktest::MakeTempDir("inprocess");
  std::string path = "kept";
  // Registered before the chooser is called, because that call does not return until its panel has
  // been answered.
  sktest::WhenModal([](Gtk::Window& window) {
    auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_title(), "Where to?");
    dialog->response(Gtk::RESPONSE_CANCEL);
  });
  EXPECT_FALSE(Pickers::chooseDirectory(path, dir, "Where to?", true));
  EXPECT_EQ(path, "kept");
  EXPECT_NE(access(argsLog.c_str(), F_OK), 0);  // the agent was not started

  sktest::WhenModal([](Gtk::Window& window) {
    auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(&window);
    ASSERT_NE(dialog, nullptr);
    // GTK loads the chooser's folder asynchronously, so the panel gets time to settle before it is
    // accepted.
    sktest::PumpEvents(100);
    dialog->response(Gtk::RESPONSE_ACCEPT);
  });
  ASSERT_TRUE(Pickers::chooseDirectory(path, dir, "", false));
  // Nothing was selected by hand: accepting gives the start folder, with the closing slash added
  // as for an agent's answer.
  EXPECT_EQ(path, dir + "/");
}

// With no folder to start in, the toolkit would open on "Recent", where a folder can
// be neither chosen nor typed: the panels start in the given folder, else the given
// file's folder, else the home folder.
TEST_F(PickersTest, InProcessPanelsStartInAFolder) {
  ASSERT_TRUE(CPreferences::GetPreferences()->SetBool("RunNavServicesDialogsInSeparateProcess", false));
  const std::string dir = sktest::MakeTempDir("startin");
  sktest::WriteFile(dir + "/photo.jpg", "x");
  const std::string home = g_get_home_dir();
  struct Case {
    std::string given, startsIn;
  };
  // In the last row the parent folder is missing too, and the panel goes home rather than to the
  // nearest folder that exists.
  for (const Case& c : {Case{dir, dir}, Case{dir + "/photo.jpg", dir}, Case{"", home},
                        Case{dir + "/gone/deeper", home}}) {
    SCOPED_TRACE("given \"" + c.given + "\"");
    for (int kind = 0; kind < 3; ++kind) {
      // Stays "none" when no panel opens, so the comparison below fails instead of passing on a
      // leftover value.
      std::string startedIn = "none";
      sktest::WhenModal([&](Gtk::Window& window) {
        auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(&window);
        ASSERT_NE(dialog, nullptr);
        sktest::PumpEvents(50);
        startedIn = dialog->get_current_folder();
        dialog->response(Gtk::RESPONSE_CANCEL);
      });
      std::string out;
      if (kind == 0) EXPECT_FALSE(Pickers::chooseDirectory(out, c.given, "Folder", false));
      if (kind == 1) EXPECT_FALSE(Pickers::chooseFile(out, c.given, "File", nullptr, false));
      if (kind == 2) EXPECT_FALSE(Pickers::saveFile(out, c.given, "new.jpg", "Save", nullptr));
      EXPECT_EQ(startedIn, c.startsIn) << "panel " << kind;
    }
  }
}
