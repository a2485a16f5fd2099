// sktool prefs init and save-group, checked from outside with sqlite3 and xmllint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Runs sktool as a child process on an old preferences file copied into the config folder, then
// judges it by exit codes, the log, the database rows and the XML it prints. The order matters:
// the old file must be in place before the first init, and the group is saved from what init
// converted.
std::string ConfigFolder() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Skarda/"; }

sktest::RunResult Sktool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{sktest::SktoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv);
}

}  // namespace

TEST(PrefsGroupsSktool, PrefsInitConvertsAnOldFileOnceAndSaveGroupWritesOneRow) {
  std::filesystem::create_directories(ConfigFolder());
  std::filesystem::copy_file(sktest::FixturePath("old-prefs/com.vantrell.Skarda.prefs"),
                             ConfigFolder() + "com.vantrell.Skarda.prefs");
  // The second run must also succeed, yet leave the conversion message in the log only once.
  for (int run = 0; run < 2; ++run) {
    auto r = Sktool({"prefs", "init"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const std::string log = sktest::ReadFile(std::string(std::getenv("XDG_CACHE_HOME")) + "/Skarda/SK.log");
  size_t lines = 0;
  // Each search restarts one character past the last hit, so repeated messages are counted, not
  // just found.
  for (size_t at = log.find("Performing Database Preferences Conversion"); at != std::string::npos;
       at = log.find("Performing Database Preferences Conversion", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
  const std::string db = ConfigFolder() + "com.vantrell.Skarda.prefsdb";
  auto q = sktest::Run({"sqlite3", db, "select count(*) from key_value where key like 'IPTCInfoClearFlag%'"});
  EXPECT_EQ(q.out, "40\n") << q.err;

  auto g = Sktool({"prefs", "save-group", "Preferences:Contact Sheet"});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  // The group arrives on standard output, so it is put in a file for xmllint to read.
  const std::string xml = sktest::MakeTempDir("group") + "/g.xml";
  sktest::WriteFile(xml, g.out);
  auto x = sktest::Run({"xmllint", "--xpath", "string(/SKPreferencesRoot/ContactSheetThumbSize)", xml});
  EXPECT_EQ(x.out, "256\n");  // converted from the old file
  x = sktest::Run({"xmllint", "--xpath", "string(/SKPreferencesRoot/HaveContactSheetPreferences)", xml});
  EXPECT_EQ(x.out, "true\n");

  // A refused group name and a missing one both end with 2, not 0.
  EXPECT_EQ(Sktool({"prefs", "save-group", "Preferences:Nothing"}).exitCode, 2);
  EXPECT_EQ(Sktool({"prefs", "save-group", "IPTC:Keywords Popup"}).exitCode, 2);
  EXPECT_EQ(Sktool({"prefs", "save-group"}).exitCode, 2);
}
