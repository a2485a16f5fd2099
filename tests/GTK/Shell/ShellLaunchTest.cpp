// Starts the real program on a folder with fresh settings and caches and checks
// that it comes up, opens the folder and shuts down cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "tests/support/TestSupport.h"

TEST(ShellLaunch, ComesUpOpensTheFolderAndShutsDownCleanly) {
  std::string program = sktest::BesideTest("Skarda");
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";

  std::string root = sktest::MakeTempDir();
  std::string photos = root + "/photos";
  ASSERT_EQ(system(("mkdir -p '" + photos + "'").c_str()), 0);
  sktest::WriteFile(photos + "/notes.txt", "not a photo");
  const char* config = getenv("XDG_CONFIG_HOME");
  const char* cache = getenv("XDG_CACHE_HOME");
  ASSERT_TRUE(config && cache);
  std::string prefsFolder = std::string(config) + "/Skarda";
  ASSERT_EQ(system(("mkdir -p '" + prefsFolder + "'").c_str()), 0);
  sktest::WriteFile(prefsFolder + "/SKDebug.txt", "STARTUP_LOGGING ON\n");
  // Fontconfig keeps its caches until exit; only the program's own leaks count.
  std::string suppressions = root + "/lsan.supp";
  sktest::WriteFile(suppressions, "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\n");
  // The accessibility bridge keeps its D-Bus connection until exit.
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
  // GLib has no frame pointers: only full stacks reach the start-up frame that
  // names GLib's first quark block.
  setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
  setenv("SKARDA_QUIT_AFTER_LAUNCH", "1", 1);

  sktest::RunResult result = sktest::Run({program, photos});
  EXPECT_EQ(result.exitCode, 0) << result.err;

  std::string log = sktest::ReadFile(std::string(cache) + "/Skarda/SK.log");
  size_t enter = log.find("doStartup enter");
  size_t kivInit = log.find("doStartup KIVInit()");
  size_t thumbs = log.find("doStartup CThumbfileCache::GetThumbfileCache()");
  size_t timer = log.find("doStartup startAppTimer");
  size_t exitLine = log.find("doStartup exit");
  size_t shutdown = log.find("cache: shutdown complete");
  ASSERT_NE(enter, std::string::npos) << log;
  ASSERT_NE(exitLine, std::string::npos) << log;
  EXPECT_LT(enter, kivInit);
  EXPECT_LT(kivInit, thumbs);
  EXPECT_LT(thumbs, timer);
  EXPECT_LT(timer, exitLine);
  EXPECT_NE(shutdown, std::string::npos) << log;
  EXPECT_LT(exitLine, shutdown);
  // The folder became a document with its tab in a browser window.
  EXPECT_NE(log.find("browser: tab for '" + photos), std::string::npos) << log;
  // The preferences were written on the way out.
  EXPECT_EQ(access((prefsFolder + "/com.vantrell.Skarda.prefsdb").c_str(), F_OK), 0);
}
