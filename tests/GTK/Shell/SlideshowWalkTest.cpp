// The slide show and the photo displayer as a user reaches them in the running
// program: three coloured photos selected in the browser, Ctrl+Alt+L starts the
// show at once (Alt held), Space steps through the colours on the screen, Ctrl+3
// rates the photo shown (read back by exiftool), Escape brings the browser back with
// the main thread's scheduling as before. Image > Photo Displayer and Start
// show a photo dropped into the watched folder and records it in ".skdisp.dat".
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

bool WaitFor(const std::function<bool()>& done, int seconds) { return sktest::WaitUntil(done, seconds); }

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
  // "0,0: (65278,0,0)  #FEFE00000000  srgb(254,0,0)"
  const size_t at = r.out.rfind("srgb(");
  if (r.exitCode != 0 || at == std::string::npos) return c;
  if (std::sscanf(r.out.c_str() + at, "srgb(%d,%d,%d)", &c.r, &c.g, &c.b) != 3) c = Rgb();
  return c;
}

// Waits (at most 60 s) until the screen's pixel at (x, y) is that colour, looking
// once a second: each look reads the whole screen, which must not starve the show.
bool ScreenBecomes(int x, int y, char which, Rgb* seen);

// Red, green or blue full and the other two channels near zero (JPEG rounding).
bool Is(const Rgb& c, char which) {
  const int hi = 200, lo = 60;
  switch (which) {
    case 'r': return c.r > hi && c.g < lo && c.b < lo;
    case 'g': return c.g > hi && c.r < lo && c.b < lo;
    default: return c.b > hi && c.r < lo && c.g < lo;
  }
}

bool ScreenBecomes(int x, int y, char which, Rgb* seen) {
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (Is(*seen = ScreenPixel(x, y), which)) return true;
  }
  return false;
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
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Mesa's software renderer allocates a great deal: slow unwinding on every
    // allocation would hold the first frame for minutes. Leaks are the launch
    // tests' business; this one walks the show.
    setenv("ASAN_OPTIONS", "detect_leaks=0:use_sigaltstack=0", 1);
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
  EXPECT_TRUE(ScreenBecomes(x, y, 'r', &seen))
      << seen.r << "," << seen.g << "," << seen.b;
  ASSERT_FALSE(WindowNamed("Slide Show").empty());
  ASSERT_EQ(Xdotool({"key", "space"}).exitCode, 0);
  EXPECT_TRUE(ScreenBecomes(x, y, 'g', &seen))
      << seen.r << "," << seen.g << "," << seen.b;
  ASSERT_EQ(Xdotool({"key", "space"}).exitCode, 0);
  EXPECT_TRUE(ScreenBecomes(x, y, 'b', &seen))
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
  // Not colour class 3, which a plain 3 would have set.
  const std::string colorClass = sktest::ExiftoolValue(blue, "XMP-skarda:ColorClass");
  EXPECT_TRUE(colorClass == "" || colorClass == "0") << colorClass;
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/2-lime.jpg", "XMP:Rating"), "");
  // The show's real-time scheduling is gone again.
  EXPECT_EQ(SchedulingOf(pid), before);
}

TEST_F(SlideshowWalk, PhotoDisplayerShowsAPhotoDroppedIntoTheFolderAndRemembersIt) {
  if (HasFatalFailure()) return;
  const std::string folder = root + "/browse";
  const std::string watched = root + "/pd";
  ASSERT_EQ(system(("mkdir -p '" + folder + "' '" + watched + "'").c_str()), 0);
  Pref("set-str", "PhotoDisplayerDisplayFolder", watched);
  Start(folder);
  if (HasFatalFailure()) return;
  // Image > Photo Displayer… from the keyboard, then Start (Return) in its dialog.
  // (Alt cannot be held into an open menu: its items ignore mnemonics typed with Alt.)
  ASSERT_EQ(Xdotool({"key", "alt+i"}).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Xdotool({"key", "d"}).exitCode, 0);
  std::string dialog;
  ASSERT_TRUE(WaitFor([&] { return !(dialog = WindowNamed("Photo Displayer")).empty(); }, 60));
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", dialog}).exitCode, 0);
  ASSERT_EQ(Xdotool({"key", "Return"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return !WindowNamed("Slide Show").empty(); }, 60));
  // Made elsewhere and moved in whole, as a camera's transfer would leave it.
  MakePhoto(root + "/a.jpg", "red");
  ASSERT_EQ(rename((root + "/a.jpg").c_str(), (watched + "/a.jpg").c_str()), 0);
  Rgb seen;
  EXPECT_TRUE(ScreenBecomes(800, 600, 'r', &seen))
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
