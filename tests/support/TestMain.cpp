// Every test process gets its own empty HOME and XDG folders before anything of
// the program can look at them, and loses them at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Under SK_REQUIRE_TESTDATA=1 a skip means lost coverage: the test fails with the
// skip's own words, unless the skip names a property of the machine.
class RequireAllListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { mSkips.clear(); }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.skipped()) return;
    const std::string message = result.message() ? result.message() : "";
    if (message.find(sktest::kEnvironmentSkip) == std::string::npos) mSkips.push_back(message);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    for (const std::string& skip : mSkips) ADD_FAILURE() << "skipped under SK_REQUIRE_TESTDATA=1: " << skip;
    mSkips.clear();
  }
  std::vector<std::string> mSkips;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string& root = sktest::TempRoot();
  for (const char* sub : {"home", "config", "cache", "data"})
    std::filesystem::create_directories(root + "/" + sub);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  // Where the tests find their inputs; the caller's values win.
  setenv("SK_TESTDATA", SK_TESTDATA_DIR, 0);
  setenv("SK_FIXTURES", SK_FIXTURES_DIR, 0);
  setenv("SK_SOURCE_DIR", SK_SOURCE_DIR, 0);
  setenv("SKTOOL", SKTOOL_PATH, 0);
  // GUI tests: the X11 backend, a fixed theme, no accessibility bus, no dconf.
  setenv("GDK_BACKEND", "x11", 0);
  setenv("GTK_THEME", "Adwaita", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);

  testing::InitGoogleTest(&argc, argv);
  if (sktest::RequireAll()) testing::UnitTest::GetInstance()->listeners().Append(new RequireAllListener);
  int rc = RUN_ALL_TESTS();
  if (!getenv("SK_KEEP_TEST_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return rc;
}
