// The debug switch file "SKDebug.txt": its parsing and its one-time reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ProcessStateForTesting.h"
#include "Foundation/SKDebugSwitches.h"
#include "TestSupport.h"

namespace {
// The folder is made first because a fresh preferences location may lack it. A failed ASSERT
// leaves just this helper, not the calling test.
void WriteSwitchFile(const std::string& text) {
  ASSERT_TRUE(MakeFolderPath(AppUtils::GetPreferencesFolderPath()));
  sktest::WriteFile(AppUtils::GetPreferencesFolderPath() + "SKDebug.txt", text);
}

// The switches are read once per process: each case starts as a fresh run would,
// with no switch file.
class DebugSwitch : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Clears both the file and the remembered switches; either one left behind would carry over into
  // the next case. It runs before and after each test, and removing a file that is not there is no
  // error.
  static void Reset() {
    std::filesystem::remove(AppUtils::GetPreferencesFolderPath() + "SKDebug.txt");
    SKResetDebugSwitchesForTesting();
  }
};
}  // namespace

TEST_F(DebugSwitch, FileTable) {
  // Line ends are mixed on purpose: the lone \r after MIXED_YES has to end the line, or TRUE_UP
  // would be lost as part of it. The last line has no line end at all.
  WriteSwitchFile(
      "\xEF\xBB\xBF"
      "BOM_FIRST on\n"
      "LOWER_ON on\r\n"
      "MIXED_YES yEs\r"
      "TRUE_UP TRUE\n"
      "ONE 1\n"
      "TWO 2\n"
      "COMMENTED //ON\n"
      "   LEADING_BLANKS ON\n"
      "TAB_SEP\tON\n"
      "THIRD_FIELD ON and more words\n"
      "lower_name ON\n"
      "LATER off\n"
      "LATER on\n"
      "EARLIER on\n"
      "EARLIER off\n"
      "NO_VALUE\n"
      "\n"
      "STARTUP_LOGGING On\n"
      "LAST_LINE yes");
  struct Case {
    const char* name;
    bool on;
  };
  // Values ignore case but names do not: lower_name is on, LOWER_NAME is off. For a repeated name
  // the last line wins, so LATER is on and EARLIER is off. "2", "//ON" and a missing value count
  // as off.
  const Case cases[] = {
      {"BOM_FIRST", true},      {"LOWER_ON", true},     {"MIXED_YES", true},   {"TRUE_UP", true},
      {"ONE", true},            {"TWO", false},         {"COMMENTED", false},  {"LEADING_BLANKS", true},
      {"TAB_SEP", true},        {"THIRD_FIELD", true},  {"lower_name", true},  {"LOWER_NAME", false},
      {"LATER", true},          {"EARLIER", false},     {"NO_VALUE", false},   {"LAST_LINE", true},
      {"NOT_IN_FILE", false},   {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SKLogIsActiveFor(string_key(c.name)), c.on) << c.name;
  EXPECT_TRUE(SKLogIsActiveFor(SKDebug::STARTUP_LOGGING));
  EXPECT_FALSE(SKLogIsActiveFor(SKDebug::INGEST_LOGGING));
}

TEST_F(DebugSwitch, ReadOnceAtTheFirstQuery) {
  // Even without a file this query settles the switches, so the file written next goes unnoticed.
  EXPECT_FALSE(SKLogIsActiveFor(SKDebug::STARTUP_LOGGING));  // no file yet
  WriteSwitchFile("STARTUP_LOGGING ON\n");
  EXPECT_FALSE(SKLogIsActiveFor(SKDebug::STARTUP_LOGGING));  // takes effect at the next start
}

TEST_F(DebugSwitch, FileIsReadOnceEvenWhenEditedLater) {
  WriteSwitchFile("VOLUME_LOGGING ON\n");
  EXPECT_TRUE(SKLogIsActiveFor(SKDebug::VOLUME_LOGGING));
  // The file now says OFF, but the answer remembered from the first query stands.
  WriteSwitchFile("VOLUME_LOGGING OFF\n");
  EXPECT_TRUE(SKLogIsActiveFor(SKDebug::VOLUME_LOGGING));
}

TEST_F(DebugSwitch, SktoolSwitch) {
  sktest::RunResult off = sktest::Run({sktest::SktoolPath(), "switch", "STARTUP_LOGGING"});
  EXPECT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(off.out, "0\n");
  WriteSwitchFile("STARTUP_LOGGING on\n");
  // Each run is a new process that reads the file for itself, so the change shows without a reset
  // in the test program.
  sktest::RunResult on = sktest::Run({sktest::SktoolPath(), "switch", "STARTUP_LOGGING"});
  EXPECT_EQ(on.exitCode, 0) << on.err;
  EXPECT_EQ(on.out, "1\n");
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "switch"}).exitCode, 0);
}
