// The first start over an old XML preferences file: the real program converts it
// into the settings database, and the keys the windows copy themselves arrive
// there too: the favourites list, the browser window's splitter and the preview's
// strip size. The favourites must also survive the quit that follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "tests/support/LaunchSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

TEST(SettingsConversionLaunch, TheFirstStartCarriesTheFavouritesAndTheWindowLayouts) {
  const std::string program = sktest::BesideTest("Skarda");
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
  ASSERT_TRUE(getenv("XDG_CONFIG_HOME") && getenv("XDG_CACHE_HOME"));

  // No database yet, only the old file.
  CPreferences::TerminatePreferences();
  const std::string folder = AppUtils::GetPreferencesFolderPath();
  fs::create_directories(folder);
  for (const std::string& path : {GetPreferencesDBPath(), GetPreferencesDBBackupPath()}) fs::remove(path);
  const std::string favourite = sktest::MakeTempDir("Favourite");
  sktest::WriteFile(folder + "/" + kOldPreferencesFileName,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKPreferencesRoot>\n"
                    "  <ContactSheetSplitterWidth>230.000000</ContactSheetSplitterWidth>\n"
                    "  <PreviewContainerHeight>150.000000</PreviewContainerHeight>\n"
                    "  <FavoritePaths>\n    <item_00000000>" + favourite + "/</item_00000000>\n  </FavoritePaths>\n"
                    "</SKPreferencesRoot>\n");

  const std::string root = sktest::MakeTempDir("Photos");
  const sktest::RunResult result = sktest::LaunchAndQuit(program, root);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(fs::exists(GetPreferencesDBPath()));

  CPreferences* prefs = CPreferences::GetPreferences();
  std::vector<std::string> favourites;
  ASSERT_TRUE(prefs->GetStringArray("FavoritePaths", favourites)) << "no favourites list in the database";
  ASSERT_EQ(favourites.size(), 1u) << ::testing::PrintToString(favourites);
  EXPECT_EQ(favourites[0].rfind(favourite, 0), 0u) << favourites[0];
  EXPECT_EQ(prefs->GetDouble("ContactSheetSplitterWidth", 0), 230);
  EXPECT_EQ(prefs->GetDouble("PreviewContainerHeight", 0), 150);
  CPreferences::TerminatePreferences();
}
