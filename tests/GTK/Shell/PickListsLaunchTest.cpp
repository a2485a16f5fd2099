// The real program loads the IPTC pick lists and the field sets at start-up and
// saves them at quit: a list filled only under its "_MIL" key comes back under its
// own key, the country codes get their defaults, and a field set the user emptied
// stays empty while a missing one is written with its defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "tests/support/LaunchSupport.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> Stored(const std::string& key) {
  std::vector<std::string> values;
  if (!CPreferences::GetPreferences()->GetStringArray(key, values)) return {"<missing>"};
  return values;
}

}  // namespace

TEST(PickListsLaunch, StartUpLoadsTheListsAndQuitSavesThem) {
  const std::string program = sktest::BesideTest("Skarda");
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
  const char* config = getenv("XDG_CONFIG_HOME");
  const char* cache = getenv("XDG_CACHE_HOME");
  ASSERT_TRUE(config && cache);

  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetStringArray("CAT_CITIES", {});
  prefs->SetStringArray("CAT_CITIES_MIL", {"Zanzibar"});
  prefs->SetStringArray("CAT_EVENT", {"Gala", "Gala"});
  prefs->SetStringArray("IPTCFindFields", {});
  CPreferences::TerminatePreferences();
  sktest::WriteFile(std::string(config) + "/Skarda/SKDebug.txt", "STARTUP_LOGGING ON\n");

  const std::string root = sktest::MakeTempDir();
  const sktest::RunResult result = sktest::LaunchAndQuit(program, root);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::string log = sktest::ReadFile(std::string(cache) + "/Skarda/SK.log");
  EXPECT_NE(log.find("doStartup CIPTCStationeryLists::InitializeIPTCStationeryLists()"), std::string::npos) << log;
  EXPECT_EQ(Stored("CAT_CITIES"), (std::vector<std::string>{"Zanzibar"}));
  EXPECT_EQ(Stored("CAT_EVENT"), (std::vector<std::string>{"Gala", "Gala"}));
  EXPECT_EQ(Stored("CAT_COUNTRY_CODES").size(), 259u);
  EXPECT_EQ(Stored("IPTCFindFields"), std::vector<std::string>{});
  EXPECT_EQ(Stored("IPTCInfoClearFields").size(), 70u);
  CPreferences::TerminatePreferences();
}
