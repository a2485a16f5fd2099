// The crash-signal handlers with the real crash reporter: a fatal signal ends the
// process with 255 and leaves a whole report that names the signal and carries the
// end of the log; replacing a handler keeps the signal's mask and flags.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/CrashSignals.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Reporter() { return sktest::BesideTest("skarda-crash-reporter"); }

// With the error_code overload a missing folder yields an empty list instead of an exception. The
// waiting loop below depends on this, as the report folder may not exist yet.
std::vector<std::string> Reports(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) found.push_back(entry.path().string());
  return found;
}

// Does nothing; its address is what the replacement test looks for.
void Noted(int) {}

}  // namespace

TEST(CrashSignals, AFatalSignalStartsTheReporterAndEndsTheProgram) {
  struct Case {
    int signalNumber;
    const char* named;
  };
  // The numbers are those of Linux. Each text stops after the signal's short name, which leaves
  // the rest of the line free.
  const Case cases[] = {{SIGSEGV, "Signal: 11 (SIGSEGV"}, {SIGFPE, "Signal: 8 (SIGFPE"}, {SIGBUS, "Signal: 7 (SIGBUS"}};
  for (const Case& c : cases) {
    const std::string reports = sktest::MakeTempDir("reports") + "/CrashReports";
    const std::string log = sktest::MakeTempDir("log") + "/SK.log";
    sktest::WriteFile(log, "first line\nthe last words before the crash\n");
    // The statement runs in a child process, so neither the handlers nor the signal touch the test
    // program. A failed installation leaves with 3 and cannot be mistaken for the expected 255,
    // which also shows that the handler ended the process by an exit and not by the signal.
    EXPECT_EXIT(
        {
          if (!InstallCrashSignalHandlers(Reporter(), log, reports)) _exit(3);
          raise(c.signalNumber);
        },
        testing::ExitedWithCode(255), "fatal signal")
        << c.named;
    // The reporter runs on after the program ended; wait for its report.
    std::vector<std::string> found;
    // Waits at most 1200 times 50 ms, about one minute, and stops at the first report.
    for (int i = 0; i < 1200 && found.empty(); ++i) {
      found = Reports(reports);
      if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(found.size(), 1u) << c.named;
    EXPECT_EQ(fs::path(found[0]).extension(), ".crash");
    // Read as soon as the name appears, so the reporter must not show the file under its folder
    // before the text is complete.
    const std::string text = sktest::ReadFile(found[0]);
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(text.find("the last words before the crash"), std::string::npos) << text;
  }
}

TEST(CrashSignals, ReplacingAHandlerKeepsItsMaskAndFlags) {
  struct sigaction before = {};
  before.sa_handler = SIG_DFL;
  sigemptyset(&before.sa_mask);
  // SIGUSR2 in the mask and SA_RESTART in the flags are marks: they survive only if
  // SetSignalHandler takes over the old action and changes just the handler.
  sigaddset(&before.sa_mask, SIGUSR2);
  before.sa_flags = SA_RESTART;
  ASSERT_EQ(sigaction(SIGUSR1, &before, nullptr), 0);
  SetSignalHandler(SIGUSR1, Noted);
  struct sigaction after = {};
  ASSERT_EQ(sigaction(SIGUSR1, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, &Noted);
  EXPECT_TRUE(after.sa_flags & SA_RESTART);
  EXPECT_EQ(sigismember(&after.sa_mask, SIGUSR2), 1);
  // Puts the default action back, so that Noted does not stay installed for later tests in this
  // process.
  signal(SIGUSR1, SIG_DFL);
}

TEST(CrashSignals, TheReporterRefusesBadArgumentsAndWritesNothingHalf) {
  const std::string reports = sktest::MakeTempDir("bad");
  // In turn: no arguments, a signal that is no number, a process id with text after the digits,
  // and a relative report folder. Each must end with 2 and write nothing.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{Reporter()}, {Reporter(), "--signal", "x", "--pid", "1", "--reports", reports},
        {Reporter(), "--signal", "11", "--pid", "1; rm", "--reports", reports},
        {Reporter(), "--signal", "11", "--pid", "1", "--reports", "relative"}}) {
    EXPECT_EQ(sktest::Run(argv).exitCode, 2) << argv.size();
  }
  EXPECT_TRUE(Reports(reports).empty());
  // A folder that cannot be made: status 1, no report anywhere.
  const std::string blocked = reports + "/file";
  // A plain file in the path's place makes creating a folder below it fail, whatever rights the
  // user has.
  sktest::WriteFile(blocked, "x");
  EXPECT_EQ(sktest::Run({Reporter(), "--signal", "11", "--pid", "1", "--reports", blocked + "/r"}).exitCode, 1);
}

TEST(CrashSignals, TheHandlerWritesItsOwnCrashLog) {
  const std::string folder = sktest::MakeTempDir("state") + "/Skarda/CrashReporter";
  const std::string reports = sktest::MakeTempDir("reports2") + "/CrashReports";
  // The log named here does not exist, which shows that the handler's own crash log does not
  // depend on it.
  EXPECT_EXIT(
      {
        if (!SetCrashLogFolder(folder, "Skarda version 5.0.0.0 build 7 (abc)")) _exit(3);
        if (!InstallCrashSignalHandlers(Reporter(), "/nonexistent/SK.log", reports)) _exit(4);
        raise(SIGSEGV);
      },
      testing::ExitedWithCode(255), "fatal signal");
  // The handler wrote it before it ended: no wait needed.
  const std::vector<std::string> found = Reports(folder);
  ASSERT_EQ(found.size(), 1u);
  const std::string name = fs::path(found[0]).filename().string();
  // Skarda_yyyy-mm-dd-HHMMSS.crash
  ASSERT_EQ(name.size(), std::string("Skarda_2026-01-01-000000.crash").size()) << name;
  EXPECT_EQ(name.rfind("Skarda_20", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 6), ".crash");
  const std::string text = sktest::ReadFile(found[0]);
  // rfind with position 0 can match only at the start, so this tests a prefix: the signal line
  // first, then the version text given to SetCrashLogFolder.
  EXPECT_EQ(text.rfind("Skarda crashed on signal 11 (SIGSEGV)\nSkarda version 5.0.0.0 build 7 (abc)\n", 0), 0u) << text;
  EXPECT_NE(text.find("Stack:\n"), std::string::npos);
  // "Stack:\n" is 7 characters long, so a size above its position plus 8 means that at least two
  // more characters follow the heading.
  EXPECT_GT(text.size(), text.find("Stack:\n") + 8) << "no frames";
}
