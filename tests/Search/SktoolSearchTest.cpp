/*
 * These tests start the sktool program as a child process and judge it by its output and exit
 * status. Two of them use sktest::Run and look at the collected result. The live test has to
 * change the folder between two output lines, so it uses RunningTool, which reads the child's
 * output through a pipe while the child runs. There m_pid is positive just as long as a started
 * child has not been waited for, and both WaitForExit and the destructor rely on that.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawn gets it so that the tool inherits the
// test's environment.
extern char** environ;

#include "TestSupport.h"

namespace {

// sktool running beside the test, its standard output read line by line.
class RunningTool {
 public:
  explicit RunningTool(const std::vector<std::string>& args) {
    int fds[2];
    // On failure m_pid and m_out keep their -1, so Started() answers false and the destructor has
    // nothing to do.
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take effect in the child: the pipe's write end becomes its standard output,
    // and its copy of the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> argv = {sktest::SktoolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers refer to the strings inside argv, so argv must not change from here until the
    // spawn call has returned.
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    if (posix_spawn(&m_pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end, or read() would never report end of file after the
    // tool has ended.
    close(fds[1]);
    m_out = fds[0];
  }
  ~RunningTool() {
    if (m_pid > 0) {
      // A child that is still there is asked to end and then waited for, so that no zombie stays
      // behind. WaitForExit sets m_pid to -1 once it has collected the child, which skips this.
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
  }
  bool Started() const { return m_pid > 0; }
  // Reads until a line equals `line`; false after `seconds`.
  bool WaitForLine(const std::string& line, int seconds) {
    // One deadline covers the whole call, however many reads it takes, and the steady clock does
    // not jump when the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      // Complete lines already in the buffer are used up before more is read. What follows a match
      // stays for the next call: with "finished: 1\nupd" the first line matches and "upd" waits
      // for its remainder.
      for (size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
        const std::string got = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        m_lines.push_back(got);
        if (got == line) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd wait{m_out, POLLIN, 0};
      // Zero means the time ran out and a negative result an error; both count as the line not
      // having come.
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      const ssize_t n = read(m_out, chunk, sizeof chunk);
      // Zero is end of file, so a tool that ends early fails the wait at once instead of using up
      // the time.
      if (n <= 0) return false;
      m_buffer.append(chunk, static_cast<size_t>(n));
    }
  }
  // Waits for the tool to end on its own; its exit status, -1 when it did not.
  int WaitForExit(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG makes waitpid return 0 while the child runs, so the loop can look again every 50
      // ms until the deadline.
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // Once collected, the process id may be given to another process, so the destructor must
        // not signal it.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(50 * 1000);
    }
    return -1;
  }
  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_buffer;
  std::vector<std::string> m_lines;
};

TEST(SktoolSearch, PrintsTheMatchesAndTheCount) {
  const std::string iptc = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  const std::string exif = sktest::TestDataPath("jpeg/exif");
  SK_SKIP_WITHOUT_TESTDATA(iptc);
  SK_SKIP_WITHOUT_TESTDATA(exif);
  namespace fs = std::filesystem;
  const std::string root = sktest::MakeTempDir("q");
  fs::create_directories(root + "/sub");
  fs::copy_file(iptc, root + "/a.jpg");
  for (const auto& entry : fs::directory_iterator(exif))
    if (entry.path().extension() == ".jpg") fs::copy_file(entry.path(), root + "/" + entry.path().filename().string());
  const auto run = sktest::Run({sktest::SktoolPath(), "search", "--folder", root, "--query",
                                "((kMDItemDescription == '*moore*'cd)) && (kMDItemContentTypeTree = 'public.image')"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The whole output is compared, so an extra match among the copied EXIF photos would fail here,
  // as would a wrong count.
  EXPECT_EQ(run.out, root + "/a.jpg\nfinished: 1\n");

  // The sub-folder was created empty, so with two folders given the hits have to come from the
  // second one.
  const auto makes = sktest::Run({sktest::SktoolPath(), "search", "--folder", root + "/sub", "--folder", exif,
                                  "--query", "kMDItemAcquisitionMake == 'canon'c && kMDItemISOSpeed > 0"});
  EXPECT_EQ(makes.exitCode, 0) << makes.err;
  EXPECT_NE(makes.out.find("/Canon_EOS_350D.jpg\n"), std::string::npos) << makes.out;
  EXPECT_EQ(makes.out.find("Nikon"), std::string::npos) << makes.out;
}

TEST(SktoolSearch, BadInputFailsWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"search", "--query", "kMDItemISOSpeed > 1"}, "usage"},
      {{"search", "--folder", "/tmp"}, "usage"},
      {{"search", "--folder", "/tmp", "--query", "kMDItemISOSpeed >"}, "refused"},
      {{"search", "--folder", "/tmp", "--query", "kMDItemISOSpeed > 1", "--live", "soon"}, "--live"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {sktest::SktoolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = sktest::Run(argv);
    // Each case needs both the exit code 2 and its own word on the error output, which tells the
    // reasons apart.
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// With --live the search keeps watching: a copy of the match in a sub-folder
// gives "update: 2", and the tool ends by itself when its time is up.
TEST(SktoolSearch, LiveReportsAPhotoCopiedIntoASearchedFolder) {
  const std::string iptc = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  SK_SKIP_WITHOUT_TESTDATA(iptc);
  namespace fs = std::filesystem;
  const std::string root = sktest::MakeTempDir("live");
  fs::create_directories(root + "/sub");
  fs::copy_file(iptc, root + "/a.jpg");
  RunningTool tool({"search", "--folder", root, "--query", "kMDItemDescription == '*moore*'cd", "--live", "12"});
  ASSERT_TRUE(tool.Started());
  ASSERT_TRUE(tool.WaitForLine("finished: 1", 60));
  EXPECT_EQ(tool.Lines().front(), root + "/a.jpg");
  // The copy must wait for "finished: 1"; made earlier, the first search could already have
  // counted it.
  fs::copy_file(iptc, root + "/sub/b.jpg");
  EXPECT_TRUE(tool.WaitForLine("update: 2", 30)) << "got: " << (tool.Lines().empty() ? "" : tool.Lines().back());
  EXPECT_EQ(tool.WaitForExit(40), 0);
}

}  // namespace
