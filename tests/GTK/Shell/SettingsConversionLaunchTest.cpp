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

// The dialogs that copy their keys themselves: the editors for file types, Select
// Date Range and Copy Photos. Without their copies the first start drops the keys.
TEST(SettingsConversionLaunch, TheFirstStartCarriesTheEditorsTheDateRangeAndTheCopyOptions) {
  const std::string program = sktest::BesideTest("Skarda");
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";

  CPreferences::TerminatePreferences();
  const std::string folder = AppUtils::GetPreferencesFolderPath();
  fs::create_directories(folder);
  for (const std::string& path : {GetPreferencesDBPath(), GetPreferencesDBBackupPath()}) fs::remove(path);
  const std::string editor = sktest::MakeTempDir("Editor") + "/retouch";
  sktest::WriteFile(editor, "#!/bin/sh\n");
  // Every value differs from its default, so only a copy can put it in the database.
  const struct {
    char type;  // s string, i integer, b bool (stored as 1 or 0)
    const char* key;
    std::string value;
  } kOld[] = {
      {'s', "Type_JPEG_Application", editor},
      {'s', "Type_CST3_Application", editor},
      {'i', "SelectDateRangeStyle", "3"},
      {'b', "SelectDateRangeByIPTCTime", "1"},
      {'b', "SelectDateRangeByCaptureTime", "0"},
      {'i', "SelectDateRangeStartYear", "1999"},
      {'i', "SelectDateRangeEndDay", "17"},
      {'i', "CopyDestinationType", "1"},
      {'s', "CopyCreateSubfolderPath", "{year4}/{month0}"},
      {'s', "CopyLastDestPath", "/media/backup/"},
      {'b', "CopyMoveFiles", "1"},
      {'b', "CopyClearMoveSetting", "0"},
      {'b', "CopyOpenDestination", "1"},
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKPreferencesRoot>\n";
  for (const auto& entry : kOld)
    xml += std::string("  <") + entry.key + ">" + entry.value + "</" + entry.key + ">\n";
  sktest::WriteFile(folder + "/" + kOldPreferencesFileName, xml + "</SKPreferencesRoot>\n");

  const sktest::RunResult result = sktest::LaunchAndQuit(program, sktest::MakeTempDir("Photos"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(fs::exists(GetPreferencesDBPath()));

  CPreferences* prefs = CPreferences::GetPreferences();
  for (const auto& entry : kOld) {
    if (entry.type == 'i') EXPECT_EQ(prefs->GetInt(entry.key, -1), std::stoi(entry.value)) << entry.key;
    if (entry.type == 'b') EXPECT_EQ(prefs->GetBool(entry.key, entry.value != "1"), entry.value == "1") << entry.key;
    if (entry.type == 's') EXPECT_EQ(prefs->GetString(entry.key, "<missing>"), entry.value) << entry.key;
  }
  CPreferences::TerminatePreferences();
}

