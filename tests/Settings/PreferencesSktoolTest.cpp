// sktool preferences, checked from outside with sqlite3 and xmllint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// XDG_CONFIG_HOME must be set, since a std::string cannot be made from the null pointer getenv
// gives for a missing variable. The slash at the end lets callers append a file name directly.
std::string ConfigFolder() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Skarda/"; }

// The program's path goes first and the arguments follow one by one, as sktest::Run expects a
// whole argument list.
sktest::RunResult Sktool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{sktest::SktoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv);
}

// Each case starts sktool on a preferences folder no earlier case has written.
class PreferencesSktool : public ::testing::Test {
 protected:
  // remove_all accepts a folder that does not exist, so this also works before the very first run.
  void SetUp() override { std::filesystem::remove_all(ConfigFolder()); }
  void TearDown() override { std::filesystem::remove_all(ConfigFolder()); }
};

}  // namespace

// Each run of sktool is a full start and quit. The first leaves a database without a backup, the
// second finds that database and copies it.
TEST_F(PreferencesSktool, InitTwiceLeavesTheDatabaseAndItsBackup) {
  const std::string db = ConfigFolder() + "com.vantrell.Skarda.prefsdb";
  auto r = Sktool({"preferences", "init"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(db));
  EXPECT_FALSE(std::filesystem::exists(db + ".bak"));
  r = Sktool({"preferences", "init"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(db + ".bak"));
  for (const std::string& path : {db, db + ".bak"}) {
    auto q = sktest::Run({"sqlite3", path, "pragma integrity_check"});
    EXPECT_EQ(q.out, "ok\n") << q.err;
  }
  // The older harness command reads the same database.
  r = Sktool({"prefs", "get", "StartupOperation"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("value: 3"), std::string::npos) << r.out;
}

TEST_F(PreferencesSktool, DumpXmlIsASettingsDocument) {
  auto r = Sktool({"preferences", "dump-xml"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string file = sktest::MakeTempDir("xml") + "/p.xml";
  sktest::WriteFile(file, r.out);
  auto lint = sktest::Run({"xmllint", "--noout", file});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  auto x = sktest::Run({"xmllint", "--xpath", "string(/SKPreferencesRoot/StartupOperation)", file});
  EXPECT_EQ(x.out, "3\n");
  x = sktest::Run({"xmllint", "--xpath", "string(/SKPreferencesRoot/ColorClass3Color/@green)", file});
  // The default colour has 0x7F as its green byte, and 127 / 255 is written as 0.498039.
  EXPECT_EQ(x.out, "0.498039\n");

  auto load = Sktool({"preferences", "load-xml", file});
  ASSERT_EQ(load.exitCode, 0) << load.err;
  // The way back needs rounding: 0.498039 * 255 is slightly below 127, and cutting it off would
  // give 7E.
  EXPECT_NE(load.out.find("ColorClass3: FF7F0000 Superior"), std::string::npos) << load.out;
}

TEST_F(PreferencesSktool, BadInput) {
  // Three kinds of bad call share exit code 2: no subcommand, an unknown one and a file that does
  // not exist.
  EXPECT_EQ(Sktool({"preferences"}).exitCode, 2);
  EXPECT_EQ(Sktool({"preferences", "frobnicate"}).exitCode, 2);
  EXPECT_EQ(Sktool({"preferences", "load-xml", "/nonexistent/p.xml"}).exitCode, 2);
  const std::string bad = sktest::MakeTempDir("bad") + "/bad.xml";
  // The inner element is never closed, so the text is not well-formed XML.
  sktest::WriteFile(bad, "<SKPreferencesRoot><open></SKPreferencesRoot>");
  auto r = Sktool({"preferences", "load-xml", bad});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("not a settings document"), std::string::npos);
}
