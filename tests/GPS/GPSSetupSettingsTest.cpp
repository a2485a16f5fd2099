// The GPS tools' settings set up outside the program: a first start's values, each
// stored value read, and what the tools make of them.
#include <gtest/gtest.h>

#include <memory>

#include "GPS/GPSLogReader.h"
#include "GPS/GPSMapTiles.h"
#include "GPS/GPSSetupSettings.h"
#include "PrefsTestSupport.h"
#include "Settings/CPreferences.h"

namespace {

TEST(GPSSetupSettings, AFirstStartReadsTheDefaultsAndEveryStoredValueIsRead) {
  std::unique_ptr<CPreferences> empty(CPreferences::CreateXMLPreferences());
  // No preferences at all and preferences without any values must give the same settings.
  for (const GPSSetupSettings& s : {LoadGPSSetupSettings(nullptr), LoadGPSSetupSettings(empty.get())}) {
    EXPECT_EQ(s.converterPath, "");
    EXPECT_EQ(s.mapServerAddress, "");
    // Empty means that no server was chosen; the default address is not filled in here.
    EXPECT_EQ(s.tileServer, "");
    EXPECT_EQ(s.tileAttribution, "");
    EXPECT_EQ(s.tileCacheMB, 100);
  }
  std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
  // Each value differs from its default, so a key that is not read shows up.
  p->SetString("GPSBabelPath", "/opt/gps/bin/gpsbabel");
  p->SetString("GPSMapServerAddress", "http://127.0.0.1:9/maps");
  p->SetString("GPSMapTileServer", "http://127.0.0.1:9/{z}/{x}/{y}.png");
  p->SetString("GPSMapTileAttribution", "Tiles: a test");
  p->SetInt("GPSMapTileCacheMB", 7);
  const GPSSetupSettings s = LoadGPSSetupSettings(p.get());
  EXPECT_EQ(s.converterPath, "/opt/gps/bin/gpsbabel");
  EXPECT_EQ(s.mapServerAddress, "http://127.0.0.1:9/maps");
  EXPECT_EQ(s.tileServer, "http://127.0.0.1:9/{z}/{x}/{y}.png");
  EXPECT_EQ(s.tileAttribution, "Tiles: a test");
  EXPECT_EQ(s.tileCacheMB, 7);
}

// The program's preferences: the converter only by an absolute path, the cache at
// least a megabyte.
TEST(GPSSetupSettings, TheToolsTakeTheProgramsValues) {
  // Must come first, since the getters below read the preferences shared by the whole process.
  sktest::StartWithoutPreferences();
  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_TRUE(prefs);
  EXPECT_EQ(GPSConverterPath(), "/usr/bin/gpsbabel");
  // The setting is in megabytes and the limit in bytes: 100 shifted by 20 bits is 104,857,600.
  EXPECT_EQ(GPSTileCacheLimit(), uint64_t(100) << 20);
  // Each row sets both values. A relative or empty path falls back to /usr/bin/gpsbabel, and 0 or
  // -5 megabytes is raised to 1, or 1,048,576 bytes.
  struct Case {
    const char* path;
    const char* used;
    int megabytes;
    uint64_t limit;
  } cases[] = {{"/opt/gpsbabel", "/opt/gpsbabel", 3, uint64_t(3) << 20},
               {"bin/gpsbabel", "/usr/bin/gpsbabel", 0, uint64_t(1) << 20},
               {"", "/usr/bin/gpsbabel", -5, uint64_t(1) << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    prefs->SetString("GPSBabelPath", c.path);
    prefs->SetInt("GPSMapTileCacheMB", c.megabytes);
    // Nothing is reloaded in between: a changed preference counts from the next call.
    EXPECT_EQ(GPSConverterPath(), c.used);
    EXPECT_EQ(GPSTileCacheLimit(), c.limit);
  }
  // Clears the last row's values so that later tests in the same process do not see them.
  sktest::StartWithoutPreferences();
}

}  // namespace
