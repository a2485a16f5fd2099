// What every test program's own main gives its cases (tests/support/TestMain.cpp):
// a session bus of the process's own with nothing to start on it, whatever bus the
// caller had; stand-ins for the desktop's openers; a watchdog that ends a hung case
// with everything it started; and cases that must end their process run in one of
// their own, so that the cases after them still run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppUtils.h"
#include "TestSupport.h"

namespace {

std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The pid that owns `name` on the session bus, 0 when none.
pid_t OwnerOnTheBus(const std::string& name) {
  const sktest::RunResult r =
      sktest::Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name});
  const size_t at = r.out.find("uint32 ");
  return r.exitCode == 0 && at != std::string::npos ? std::atoi(r.out.c_str() + at + 7) : 0;
}

// The parent of a process, 0 when it is not there.
pid_t ParentOf(pid_t pid) {
  const std::string stat = sktest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos ? 0 : std::atoi(stat.c_str() + close + 4);
}

// Starts a child as older tests did: not tied to this process, its output this
// process's own; a start that fails is a child that ends with 127.
pid_t StartPlain(const std::vector<std::string>& argv, bool deafToTerm = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (deafToTerm) signal(SIGTERM, SIG_IGN);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<pid_t> PidsIn(const std::string& file) {
  std::vector<pid_t> pids;
  std::istringstream in(sktest::ReadFile(file));
  for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
  return pids;
}

void Append(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::app) << text; }

// --- The process's own session bus -------------------------------------------------

// Run below by a parent case with the caller's environment it names; it writes what
// it has to SK_TEST_REPORT.
TEST(PrivateBus, DISABLED_Report) {
  const std::string bus = Env("DBUS_SESSION_BUS_ADDRESS"), runtime = Env("XDG_RUNTIME_DIR");
  EXPECT_EQ(bus.rfind("unix:path=" + sktest::TempRoot() + "/runtime/bus,", 0), 0u) << bus;
  EXPECT_EQ(runtime, sktest::TempRoot() + "/runtime");
  struct stat info = {};
  ASSERT_EQ(stat(runtime.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const char* gone : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"})
    EXPECT_EQ(getenv(gone), nullptr) << gone;
  // The bus is this process's, and nothing on it starts on demand.
  const pid_t daemon = OwnerOnTheBus("org.freedesktop.DBus");
  EXPECT_GT(daemon, 0);
  EXPECT_EQ(ParentOf(daemon), getpid());
  const sktest::RunResult names =
      sktest::Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.ListActivatableNames"});
  ASSERT_EQ(names.exitCode, 0) << names.err;
  EXPECT_EQ(names.out.find("string \"org.freedesktop.secrets\""), std::string::npos) << names.out;
  EXPECT_EQ(names.out.find("string \"", names.out.find("string \"org.freedesktop.DBus\"") + 1), std::string::npos)
      << names.out;
  const sktest::RunResult secrets =
      sktest::Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                   "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer.Ping"});
  EXPECT_NE(secrets.exitCode, 0);
  EXPECT_NE(secrets.err.find("ServiceUnknown"), std::string::npos) << secrets.err;
  Append(Env("SK_TEST_REPORT"), bus + "\n");
}

// Whatever bus, runtime folder and desktop the caller has, each test process gets a
// bus of its own.
TEST(PrivateBus, EachProcessHasABusOfItsOwnWhateverTheCallerHas) {
  SK_SKIP_WITHOUT_PROGRAM("dbus-send");
  struct Caller {
    const char* what;
    std::vector<std::string> environment;
  };
  const std::string report = sktest::MakeTempDir("report") + "/buses.txt";
  const Caller callers[] = {
      {"no session", {}},
      {"a desktop session",
       {"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus", "XDG_RUNTIME_DIR=/run/user/0",
        "XDG_CURRENT_DESKTOP=GNOME", "DESKTOP_SESSION=gnome", "AT_SPI_BUS_ADDRESS=unix:path=/tmp/a11y",
        "SESSION_MANAGER=local/host:@/tmp/.ICE-unix/1"}},
      {"an unset address with a runtime folder", {"-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=/run/user/0"}},
  };
  for (const Caller& caller : callers) {
    SCOPED_TRACE(caller.what);
    std::vector<std::string> environment = caller.environment;
    environment.push_back("SK_TEST_REPORT=" + report);
    const sktest::RunResult run = sktest::RunThisProgram("PrivateBus.DISABLED_Report", environment);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  }
  // Three buses, none this process's.
  std::istringstream lines(sktest::ReadFile(report));
  std::vector<std::string> buses;
  for (std::string line; std::getline(lines, line);) buses.push_back(line);
  ASSERT_EQ(buses.size(), 3u);
  EXPECT_NE(buses[0], buses[1]);
  EXPECT_NE(buses[1], buses[2]);
  EXPECT_NE(buses[0], buses[2]);
  for (const std::string& bus : buses) EXPECT_NE(bus, Env("DBUS_SESSION_BUS_ADDRESS"));
}

// Run below: a secret service started on the process's bus, as a keyring test does;
// its pid goes to SK_TEST_REPORT.
TEST(PrivateBus, DISABLED_StartAKeyring) {
  // The daemon it leaves running keeps what it was given as its output.
  const sktest::RunResult started = sktest::Run(
      {"sh", "-c", "exec gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1"}, "a known password");
  ASSERT_EQ(started.exitCode, 0) << started.err;
  pid_t keyring = 0;
  ASSERT_TRUE(sktest::WaitUntil([&] { return (keyring = OwnerOnTheBus("org.freedesktop.secrets")) > 0; }, 30));
  Append(Env("SK_TEST_REPORT"), std::to_string(keyring) + "\n" + std::to_string(OwnerOnTheBus("org.freedesktop.DBus")) +
                                    "\n");
}

// A keyring a case starts on the process's bus (it leaves its parent and runs on as
// a daemon) ends with the process, and so does the bus.
TEST(PrivateBus, AKeyringStartedOnTheBusEndsWithTheProcess) {
  SK_SKIP_WITHOUT_PROGRAM("dbus-send");
  SK_SKIP_WITHOUT_PROGRAM("gnome-keyring-daemon");
  const std::string report = sktest::MakeTempDir("report") + "/keyring.txt";
  const sktest::RunResult run = sktest::RunThisProgram("PrivateBus.DISABLED_StartAKeyring", {"SK_TEST_REPORT=" + report});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<pid_t> pids = PidsIn(report);
  ASSERT_EQ(pids.size(), 2u) << sktest::ReadFile(report);
  for (pid_t pid : pids) EXPECT_TRUE(Gone(pid)) << pid;
}

// --- The watchdog and what a case leaves running ---------------------------------------

// Run below: starts a stand-in that ignores SIGTERM and keeps the run's output open,
// and a daemon that leaves its parent for a session of its own, writes their pids,
// its bus's and its folder to SK_TEST_REPORT, then hangs or returns (SK_TEST_HANG).
TEST(Leftovers, DISABLED_StartAndLeave) {
  const std::string report = Env("SK_TEST_REPORT");
  const pid_t standIn = StartPlain({"sleep", "1000"}, true);
  ASSERT_GT(standIn, 0);
  const std::string daemonPid = sktest::TempRoot() + "/daemon.pid";
  const pid_t starter = StartPlain({"sh", "-c", "setsid sh -c 'echo $$ > \"$0\"; exec sleep 1000' \"$1\" &", "sh", daemonPid});
  ASSERT_GT(starter, 0);
  int status = 0;
  ASSERT_EQ(waitpid(starter, &status, 0), starter);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(sktest::WaitUntil([&] { return !sktest::ReadFile(daemonPid).empty(); }, 30));
  Append(report, std::to_string(standIn) + "\n" + sktest::ReadFile(daemonPid) +
                     std::to_string(OwnerOnTheBus("org.freedesktop.DBus")) + "\n");
  Append(report + ".root", sktest::TempRoot());
  if (Env("SK_TEST_HANG") == "1") {
    sktest::NoteStep("sleep for good", std::source_location::current());
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

// A case that hangs ends at the watchdog, naming the step it waited at, with a
// failing status; a case that returns passes. Either way nothing it started (a
// stand-in deaf to SIGTERM, a daemon in a session of its own), nor the bus, nor its
// folder, is left behind.
TEST(Leftovers, NothingACaseStartedOutlivesItsProcess) {
  SK_SKIP_WITHOUT_PROGRAM("dbus-send");
  SK_SKIP_WITHOUT_PROGRAM("setsid");
  struct Case {
    const char* what;
    bool hang;
  };
  for (const Case& c : {Case{"a hang", true}, Case{"a case that returns", false}}) {
    SCOPED_TRACE(c.what);
    const std::string folder = sktest::MakeTempDir("leftovers");
    const std::string report = folder + "/pids.txt", output = folder + "/output.txt";
    // Its output goes to a file: a leftover holding a pipe open would hang this case.
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    const pid_t pid = sktest::SpawnTied(
        {"env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_OUTPUT",
         // Time enough for the case's start on a loaded machine.
         std::string("SK_TEST_WATCHDOG=") + (c.hang ? "3" : "60"), std::string("SK_TEST_HANG=") + (c.hang ? "1" : "0"), "SK_TEST_REPORT=" + report, sktest::BesideTest(""),
         "--gtest_also_run_disabled_tests", "--gtest_filter=Leftovers.DISABLED_StartAndLeave"},
        out, out);
    close(out);
    ASSERT_GT(pid, 0);
    int status = 0;
    const bool ended = sktest::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << sktest::ReadFile(output);
    const std::string text = sktest::ReadFile(output);
    if (c.hang) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status << text;
      EXPECT_NE(text.find("watchdog: Leftovers.DISABLED_StartAndLeave still runs after 3 s; the last step it noted: "
                          "sleep for good at tests/TestProcess/TestProcessTest.cpp:"),
                std::string::npos)
          << text;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << text;
    }
    const std::vector<pid_t> pids = PidsIn(report);
    ASSERT_EQ(pids.size(), 3u) << sktest::ReadFile(report) << text;
    for (pid_t left : pids) EXPECT_TRUE(Gone(left)) << left << " still runs\n" << text;
    const std::string root = sktest::ReadFile(report + ".root");
    ASSERT_FALSE(root.empty());
    EXPECT_FALSE(std::filesystem::exists(root)) << root;
  }
}

// --- Cases that end their process ---------------------------------------------------------

// Run below, shuffled: one case ends its process when it is done (as the WebKit walks
// do), failing when SK_TEST_FAIL=1; the other notes that it ran.
TEST(OwnProcess, DISABLED_EndsItsProcess) {
  if (!sktest::RunsThisCaseAlone()) return;
  Append(Env("SK_TEST_REPORT"), "ends\n");
  EXPECT_NE(Env("SK_TEST_FAIL"), "1") << "the case that ends its process fails";
  sktest::EndProcessAfterCase();
}
TEST(OwnProcess, DISABLED_RunsToo) { Append(Env("SK_TEST_REPORT"), "runs\n"); }

// In a shuffled run the case that ends its process runs in one of its own: the other
// case runs whatever the order, and the first one's failure is the program's.
TEST(OwnProcess, ACaseThatEndsItsProcessLeavesTheOthersToRun) {
  for (const bool fail : {false, true}) {
    for (int seed : {1, 2, 3, 4}) {
      SCOPED_TRACE(std::string(fail ? "failing" : "passing") + ", seed " + std::to_string(seed));
      const std::string report = sktest::MakeTempDir("report") + "/ran.txt";
      const sktest::RunResult run = sktest::Run(
          {"env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_OUTPUT",
           "SK_TEST_REPORT=" + report, std::string("SK_TEST_FAIL=") + (fail ? "1" : "0"), sktest::BesideTest(""),
           "--gtest_also_run_disabled_tests", "--gtest_filter=OwnProcess.DISABLED_*", "--gtest_shuffle",
           "--gtest_random_seed=" + std::to_string(seed)});
      std::string ran = sktest::ReadFile(report);
      EXPECT_TRUE(ran == "ends\nruns\n" || ran == "runs\nends\n") << ran << run.out;
      EXPECT_EQ(run.exitCode, fail ? 1 : 0) << run.out << run.err;
      EXPECT_NE(run.out.find(fail ? "[  FAILED  ] OwnProcess.DISABLED_EndsItsProcess"
                                  : "[       OK ] OwnProcess.DISABLED_EndsItsProcess"),
                std::string::npos)
          << run.out;
    }
  }
}

// --- The desktop's openers --------------------------------------------------------------------

// A web address, a folder and a mail message the program hands to the desktop reach
// the process's stand-ins, never the machine's browser, file manager or mail client.
TEST(DesktopStandIns, OpenedThingsAreRecordedInsteadOfStarted) {
  const std::string opened = Env("SK_TEST_OPENED");
  ASSERT_FALSE(opened.empty());
  const std::string folder = sktest::MakeTempDir("reveal");
  sktest::WriteFile(folder + "/photo.jpg", "x");
  AppUtils::LaunchURL("https://www.example.com/help");
  AppUtils::RevealPathInFinder(folder + "/photo.jpg");
  std::vector<std::string> expected = {"sk-test-open https://www.example.com/help",
                                       "sk-test-open " + folder};
  if (sktest::HaveProgram("xdg-email")) {
    EXPECT_EQ(sktest::Run({"xdg-email", "someone@example.com"}).exitCode, 0);
    expected.push_back("xdg-email-hook.sh mailto:someone@example.com");
  }
  EXPECT_EQ(sktest::Run({"xdg-open", "https://www.example.com/"}).exitCode, 0);
  expected.push_back("xdg-open https://www.example.com/");
  auto lines = [&] {
    std::vector<std::string> all;
    std::istringstream in(sktest::ReadFile(opened));
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  };
  EXPECT_TRUE(sktest::WaitUntil([&] { return lines().size() >= expected.size(); }, 30)) << sktest::ReadFile(opened);
  std::vector<std::string> got = lines();
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
