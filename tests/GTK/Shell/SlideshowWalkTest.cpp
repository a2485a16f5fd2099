// The slide show and the photo displayer as a user reaches them in the running
// program: three coloured photos selected in the browser, Ctrl+Alt+L starts the
// show at once (Alt held), Space steps through the colours on the screen, Ctrl+3
// rates the photo shown (read back by exiftool), Escape brings the browser back with
// the main thread's scheduling as before. Image > Photo Displayer with Alt held
// shows a photo dropped into the watched folder and records it in ".skdisp.dat".
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

using Strings = std::vector<std::string>;

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

sktest::RunResult Xdotool(const Strings& arguments) {
  Strings argv{"timeout", "20", "xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return sktest::Run(argv);
}

// The first visible window of that exact name, "" when there is none.
std::string WindowNamed(const std::string& name) {
  sktest::RunResult r = Xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
  return r.exitCode == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// The screen's pixel at (x, y) as the X server has it.
Rgb ScreenPixel(int x, int y) {
  sktest::RunResult r = sktest::Run({"timeout", "20", "import", "-window", "root", "-crop",
                                     "1x1+" + std::to_string(x) + "+" + std::to_string(y), "txt:-"});
  Rgb c;
  const size_t hash = r.out.find('#', r.out.find('\n'));
  if (r.exitCode != 0 || hash == std::string::npos || r.out.size() < hash + 7) return c;
  c.r = std::stoi(r.out.substr(hash + 1, 2), nullptr, 16);
  c.g = std::stoi(r.out.substr(hash + 3, 2), nullptr, 16);
  c.b = std::stoi(r.out.substr(hash + 5, 2), nullptr, 16);
  return c;
}

// Red, green or blue full and the other two channels near zero (JPEG rounding).
bool Is(const Rgb& c, char which) {
  const int hi = 200, lo = 60;
  switch (which) {
    case 'r': return c.r > hi && c.g < lo && c.b < lo;
    case 'g': return c.g > hi && c.r < lo && c.b < lo;
    default: return c.b > hi && c.r < lo && c.g < lo;
  }
}

// The main thread's scheduling policy and real-time priority (/proc stat fields 41, 40).
std::pair<int, int> SchedulingOf(pid_t pid) {
  const std::string stat = sktest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  // After the name the fields start at 3 (state).
  if (fields.size() < 39) return {-1, -1};
  return {std::atoi(fields[40 - 2].c_str()), std::atoi(fields[39 - 2].c_str())};
}

class SlideshowWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    program = sktest::BesideTest("Skarda");
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
    for (const char* tool : {"xdotool", "import", "convert", "exiftool"})
      if (!sktest::HaveProgram(tool)) SK_MISSING(std::string("the program ") + tool);
    root = sktest::MakeTempDir("slides");
    const std::string suppressions = root + "/lsan.supp";
    sktest::WriteFile(suppressions,
                      "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\nleak:libGLX_mesa.so\n"
                      "leak:libLLVM\nleak:swrast_dri.so\nleak:libgallium\nleak:libclutter\nleak:libcogl\n"
                      "leak:libruby-3.1.so\n");
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0:use_sigaltstack=0", 1);
    unsetenv("SKARDA_QUIT_AFTER_LAUNCH");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      pid = -1;
    }
  }
  void Pref(const std::string& verb, const std::string& key, const std::string& value) {
    sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "prefs", verb, key, value, "--flush"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The program on `folder`, its browser window shown and focused.
  void Start(const std::string& folder) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    const std::string name = folder.substr(folder.rfind('/') + 1);
    ASSERT_TRUE(WaitFor([&] { return !(browser = WindowNamed(name)).empty(); }, 120));
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", browser}).exitCode, 0);
  }
  void MakePhoto(const std::string& path, const char* colour) {
    ASSERT_EQ(sktest::Run({"convert", "-size", "640x480", std::string("xc:") + colour, path}).exitCode, 0);
  }

  std::string program, root, browser;
  pid_t pid = -1;
};

TEST_F(SlideshowWalk, CtrlAltLShowsTheColoursInOrderRatesWithCtrl3AndEscapeReturns) {
  if (HasFatalFailure()) return;
  const std::string folder = root + "/ss";
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  const char* colours[] = {"red", "lime", "blue"};
  for (int i = 0; i < 3; ++i) {
    const std::string path = folder + "/" + std::to_string(i + 1) + "-" + colours[i] + ".jpg";
    MakePhoto(path, colours[i]);
    ASSERT_EQ(sktest::Run({"touch", "-d", "2020-01-01 00:00:0" + std::to_string(i), path}).exitCode, 0);
  }
  Pref("set-int", "SlideshowWaitKeyRadio", "1");
  Pref("set-int", "SlideshowDelaySecondsRadio", "0");
  Pref("set-int", "SlideshowFadeCheck", "0");
  Start(folder);
  if (HasFatalFailure()) return;
  const std::pair<int, int> before = SchedulingOf(pid);
  // Select all, then the show's key, which holds Alt and so skips the dialog.
  ASSERT_EQ(Xdotool({"key", "ctrl+a"}).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Xdotool({"key", "ctrl+alt+l"}).exitCode, 0);
  const int x = 800, y = 600;
  Rgb seen;
  EXPECT_TRUE(WaitFor([&] { return Is(seen = ScreenPixel(x, y), 'r'); }, 60))
      << seen.r << "," << seen.g << "," << seen.b;
  ASSERT_FALSE(WindowNamed("Slide Show").empty());
  ASSERT_EQ(Xdotool({"key", "space"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return Is(seen = ScreenPixel(x, y), 'g'); }, 60))
      << seen.r << "," << seen.g << "," << seen.b;
  ASSERT_EQ(Xdotool({"key", "space"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return Is(seen = ScreenPixel(x, y), 'b'); }, 60))
      << seen.r << "," << seen.g << "," << seen.b;
  // With the default colour-class-centric keys Ctrl+3 is three stars.
  ASSERT_EQ(Xdotool({"key", "ctrl+3"}).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Xdotool({"key", "Escape"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return WindowNamed("Slide Show").empty(); }, 30));
  EXPECT_FALSE(WindowNamed("ss").empty());
  const std::string blue = folder + "/3-blue.jpg";
  std::string rating;
  EXPECT_TRUE(WaitFor([&] { return (rating = sktest::ExiftoolValue(blue, "XMP:Rating")) == "3"; }, 30)) << rating;
  EXPECT_EQ(sktest::ExiftoolValue(blue, "XMP-skarda:ColorClass"), "");
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/2-lime.jpg", "XMP:Rating"), "");
  // The show's real-time scheduling is gone again.
  EXPECT_EQ(SchedulingOf(pid), before);
}

TEST_F(SlideshowWalk, PhotoDisplayerWithAltShowsAPhotoDroppedIntoTheFolderAndRemembersIt) {
  if (HasFatalFailure()) return;
  const std::string folder = root + "/browse";
  const std::string watched = root + "/pd";
  ASSERT_EQ(system(("mkdir -p '" + folder + "' '" + watched + "'").c_str()), 0);
  Pref("set-str", "PhotoDisplayerDisplayFolder", watched);
  Start(folder);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Xdotool({"keydown", "alt", "key", "alt+i", "d", "keyup", "alt"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return !WindowNamed("Slide Show").empty(); }, 60));
  // Made elsewhere and moved in whole, as a camera's transfer would leave it.
  MakePhoto(root + "/a.jpg", "red");
  ASSERT_EQ(rename((root + "/a.jpg").c_str(), (watched + "/a.jpg").c_str()), 0);
  Rgb seen;
  EXPECT_TRUE(WaitFor([&] { return Is(seen = ScreenPixel(800, 600), 'r'); }, 60))
      << seen.r << "," << seen.g << "," << seen.b;
  struct stat st {};
  ASSERT_EQ(stat((watched + "/a.jpg").c_str(), &st), 0);
  const std::string resume = watched + "/.skdisp.dat";
  EXPECT_TRUE(WaitFor([&] { return sktest::ReadFile(resume) == std::to_string(st.st_mtime) + "\n"; }, 30))
      << sktest::ReadFile(resume);
  ASSERT_EQ(Xdotool({"key", "Escape"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return WindowNamed("Slide Show").empty(); }, 30));
}

}  // namespace
